// The .syx loader: a refused or failed load leaves the record unchanged; a
// taken one holds a frame format the synthesizer has.
#include "fuzz_support.h"
#include "model/error.h"
#include "model/sysex.h"

using namespace vocalith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TFSeq marked = fuzz::MarkedRecord();
    TFSeq doc = marked;
    bool taken = false;
    try {
        taken = bool(FSeqLoadSysex(doc, fuzz::InputFile(data, size, "input.syx")));
    } catch (const Error&) {
    }
    if (!taken)
        fuzz::Check(doc == marked, "a refused .syx changed the record");
    else
        fuzz::Check(FSeqGetHeader(doc, HeaderField::FrameFormat) <= 3, "a taken .syx holds a frame format above 3");
    return 0;
}

// The text-dump importer (.txt, .sy): a refused file leaves the record unchanged.
#include "fuzz_support.h"
#include "model/error.h"
#include "model/importers.h"

using namespace vocalith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TFSeq marked = fuzz::MarkedRecord();
    TFSeq doc = marked;
    try {
        FSeqImportText(doc, fuzz::InputFile(data, size, "input.txt"));
    } catch (const Error&) {
        fuzz::Check(doc == marked, "a refused text dump changed the record");
    }
    return 0;
}

// The tracker-module importer (.mod): a refused file leaves the record unchanged.
#include "fuzz_support.h"
#include "model/error.h"
#include "model/importers.h"

using namespace vocalith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TFSeq marked = fuzz::MarkedRecord();
    TFSeq doc = marked;
    try {
        FSeqImportModule(doc, fuzz::InputFile(data, size, "input.mod"));
    } catch (const Error&) {
        fuzz::Check(doc == marked, "a refused module changed the record");
    }
    return 0;
}

// The four readers of the analysis results, one program each (the reader is
// chosen at compile time by VOCALITH_READER): a refused or damaged file leaves
// the record unchanged. The first input byte picks the reader's options, so
// every road of a reader is reached.
#include "fuzz_support.h"
#include "model/error.h"
#include "model/praat_readers.h"

using namespace vocalith;

namespace {

void Read(TFSeq& doc, const std::filesystem::path& file, std::uint8_t options)
{
#if VOCALITH_READER == 1
    FSeqReadFormantFile(doc, file, options & 1, options & 2);
#elif VOCALITH_READER == 2
    (void)options;
    FSeqReadPitchFile(doc, file);
#elif VOCALITH_READER == 3
    FSeqReadAmplitudeFile(doc, file, 1 + (options & 7), (options >> 3) * 10, options & 1, options & 2);
#elif VOCALITH_READER == 4
    FSeqReadVoicingFile(doc, file, (options & 15) * 15, (options >> 4) * 15);
#else
#error "VOCALITH_READER picks the reader: 1 formant, 2 pitch, 3 intensity, 4 voicing"
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TFSeq marked = fuzz::MarkedRecord();
    if (size < 1)
        return 0;
    TFSeq doc = marked;
    try {
        Read(doc, fuzz::InputFile(data + 1, size - 1, "input.txt"), data[0]);
    } catch (const Error&) {
        fuzz::Check(doc == marked, "a refused analysis file changed the record");
    }
    return 0;
}

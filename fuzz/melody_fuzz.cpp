// Melodies: the input read as a MIDI file and as note text. Either refuses
// with an Error, or gives notes of positive, finite lengths within the MIDI
// range whose pitch curve stays within the pitch values.
#include "fuzz_support.h"
#include "model/error.h"
#include "model/melody.h"

#include <cmath>
#include <string_view>

using namespace vocalith;

namespace {

void CheckMelody(const Melody& melody)
{
    bool any = false;
    for (const MelodyNote& n : melody) {
        fuzz::Check(std::isfinite(n.seconds) && n.seconds > 0, "a note of no length or an endless one");
        fuzz::Check(!n.note || (*n.note >= -12 && *n.note <= 115), "a note outside the MIDI range");
        any = any || n.note.has_value();
    }
    fuzz::Check(any, "a melody without notes was accepted");
    TFSeq doc = fuzz::MarkedRecord();
    FSeqSetMelodyPitch(doc, melody);
    for (int i = 0; i < FSeqFrameCount(doc); ++i)
        fuzz::Check(FSeqGetPitch(doc, i) > 0 && FSeqGetPitch(doc, i) < kMaxPitch, "a pitch value at an end of its range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        CheckMelody(ReadMelodyFile(fuzz::InputFile(data, size, "input.mid")));
    } catch (const Error&) {
    }
    try {
        CheckMelody(ParseMelody(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const Error&) {
    }
    return 0;
}

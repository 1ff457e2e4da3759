// The .mid export on any loaded dump: a whole Standard MIDI File of the
// program's nine tracks every time.
#include "dump_overlay.h"
#include "model/midi_export.h"

#include <fstream>
#include <iterator>

using namespace vocalith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TFSeq doc = fuzz::OverlaidRecord(data, size);
    const auto file = fuzz::WorkDir() / "out.mid";
    MidiData midi;
    ExportMidiFile(doc, file, midi);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzz::Check(bytes.size() >= 14 && bytes.compare(0, 4, "MThd") == 0, "the export is not a MIDI file");
    fuzz::Check(static_cast<unsigned char>(bytes[10]) == 0 && static_cast<unsigned char>(bytes[11]) == kMidiExportTracks,
                "the export does not hold its nine tracks");
    std::size_t at = 14;
    int tracks = 0;
    while (at + 8 <= bytes.size() && bytes.compare(at, 4, "MTrk") == 0) {
        const std::size_t length = (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 4])) << 24) |
                                   (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 5])) << 16) |
                                   (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 6])) << 8) |
                                   static_cast<unsigned char>(bytes[at + 7]);
        at += 8 + length;
        ++tracks;
    }
    fuzz::Check(at == bytes.size() && tracks == kMidiExportTracks, "the export's track chunks do not fill the file");
    return 0;
}

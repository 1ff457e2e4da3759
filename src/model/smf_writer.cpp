#include "model/smf_writer.h"

#include "model/error.h"
#include "model/file_io.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vocalith {

namespace {

void PutU16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutU32(Bytes& out, std::uint32_t v)
{
    PutU16(out, v >> 16);
    PutU16(out, v & 0xFFFF);
}

// Seven bits per byte, most significant first; every byte but the last has bit 7 set.
void PutVarLen(Bytes& out, std::uint32_t v)
{
    std::uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void PutChunkTag(Bytes& out, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

void MidiData::Reset(int tracks, int division)
{
    if (tracks < 0 || tracks > 0xFFFF)
        throw std::invalid_argument("MidiData: track count out of range");
    // Bit 15 set would mean SMPTE timing, which this writer does not produce.
    if (division < 1 || division > 0x7FFF)
        throw std::invalid_argument("MidiData: division out of range");
    ppqn_ = division;
    tracks_.assign(static_cast<std::size_t>(tracks), {});
}

void MidiData::InsertEvent(int track, std::uint32_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (track < 0 || track >= TrackCount())
        throw std::out_of_range("MidiData: no such track");
    if (tick > kMaxTick)
        throw std::invalid_argument("MidiData: tick out of range");
    // A status byte below 0x80, or a data byte above 0x7F, would break the file.
    if (status < 0x80 || status >= 0xF0 || data1 > 0x7F || data2 > 0x7F)
        throw std::invalid_argument("MidiData: not a three-byte channel event");
    auto& events = tracks_[static_cast<std::size_t>(track)];
    const auto at = std::upper_bound(events.begin(), events.end(), tick,
                                     [](std::uint32_t t, const Event& e) { return t < e.tick; });
    events.insert(at, Event{tick, {status, data1, data2}});
}

const std::vector<MidiData::Event>& MidiData::TrackEvents(int track) const
{
    if (track < 0 || track >= TrackCount())
        throw std::out_of_range("MidiData: no such track");
    return tracks_[static_cast<std::size_t>(track)];
}

Bytes MidiData::Serialize() const
{
    Bytes out;
    PutChunkTag(out, "MThd");
    PutU32(out, 6);
    PutU16(out, 1);
    PutU16(out, static_cast<unsigned>(tracks_.size()));
    PutU16(out, static_cast<unsigned>(ppqn_));

    for (const auto& events : tracks_) {
        PutChunkTag(out, "MTrk");
        const std::size_t lengthPos = out.size();
        PutU32(out, 0);
        std::uint32_t now = 0;
        for (const Event& e : events) {
            PutVarLen(out, e.tick - now);
            now = e.tick;
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
        // End of track, at the time of the last event.
        PutVarLen(out, 0);
        out.insert(out.end(), {0xFF, 0x2F, 0x00});
        const auto length = static_cast<std::uint32_t>(out.size() - lengthPos - 4);
        for (int i = 0; i < 4; ++i)
            out[lengthPos + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    return out;
}

void MidiData::SaveToFile(const std::filesystem::path& file) const
{
    WriteFileAtomic(file, Serialize());
}

}  // namespace vocalith

#include "model/melody.h"

#include "model/error.h"
#include "model/file_io.h"
#include "model/note_text.h"
#include "model/praat_readers.h"
#include "model/synth_law.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vocalith {
namespace {

// The notes a MIDI file can hold, C-1 to G9, as the program counts them.
constexpr int kLowestNote = -12;
constexpr int kHighestNote = 115;
// A longer note is surely a slip; it keeps the sums far from overflow.
constexpr double kLongestNoteSeconds = 3600;

[[noreturn]] void BadToken(std::string_view token, const std::string& why)
{
    throw Error("the note " + Quoted(token) + " " + why);
}

MelodyNote ParseToken(std::string_view token)
{
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos)
        BadToken(token, "lacks its length (NOTE:SECONDS, e.g. C4:0.5)");
    const std::string_view name = token.substr(0, colon);
    const auto seconds = ParseDecimal(token.substr(colon + 1));
    MelodyNote result;
    if (!seconds || !(*seconds > 0) || *seconds > kLongestNoteSeconds)
        BadToken(token, "does not give its length as seconds above 0 (at most 3600)");
    result.seconds = static_cast<double>(*seconds);
    if (name == "R" || name == "r")
        return result;
    // Semitones above C of the letters A to G.
    constexpr int kFromC[] = {9, 11, 0, 2, 4, 5, 7};
    const char letter = name.empty() ? 0 : static_cast<char>(name[0] & ~0x20);
    if (letter < 'A' || letter > 'G')
        BadToken(token, "does not name a note (A to G, an optional # or b, an octave -1 to 9; R for a rest)");
    int note = kFromC[letter - 'A'];
    std::size_t at = 1;
    if (at < name.size() && (name[at] == '#' || name[at] == 'b'))
        note += name[at++] == '#' ? 1 : -1;
    int octave = 0;
    const char* first = name.data() + at;
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, octave);
    if (first == last || ec != std::errc() || end != last || octave < -1 || octave > 9)
        BadToken(token, "does not name a note (A to G, an optional # or b, an octave -1 to 9; R for a rest)");
    note += 12 * octave;
    if (note < kLowestNote || note > kHighestNote)
        BadToken(token, "lies outside the notes C-1 to G9");
    result.note = note;
    return result;
}

// ---- Standard MIDI File ------------------------------------------------

struct NoteEvent {
    std::uint64_t tick;
    int note;   // MIDI's numbering
    bool on;
};

struct TempoEvent {
    std::uint64_t tick;
    std::uint32_t microsPerQuarter;
};

struct Track {
    std::vector<NoteEvent> notes;
    std::uint64_t endTick = 0;
};

class SmfReader {
public:
    SmfReader(const std::filesystem::path& file, const Bytes& bytes) : file_(file), b_(bytes) {}

    [[noreturn]] void Fail(const std::string& why) const { throw Error(QuotedName(file_) + ": " + why); }

    std::uint32_t Big(std::size_t at, int count) const
    {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v = v << 8 | b_[at + static_cast<std::size_t>(i)];
        return v;
    }

    // A variable-length number of at most four bytes within [at, end).
    std::uint32_t Vlq(std::size_t& at, std::size_t end, int track) const
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= end)
                Fail("track " + std::to_string(track) + " is cut short");
            const std::uint8_t byte = b_[at++];
            v = v << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                return v;
        }
        Fail("track " + std::to_string(track) + " holds a number longer than four bytes at byte " + std::to_string(at - 1));
    }

    Track ReadTrack(std::size_t at, std::size_t end, int number, std::vector<TempoEvent>& tempos) const
    {
        Track track;
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        const std::string where = "track " + std::to_string(number);
        auto need = [&](std::size_t count) {
            if (end - at < count)
                Fail(where + " is cut short");
        };
        while (at < end) {
            tick += Vlq(at, end, number);
            need(1);
            std::uint8_t status = b_[at];
            if (status & 0x80)
                ++at;
            else if (running)
                status = running;
            else
                Fail(where + " has a data byte without a status at byte " + std::to_string(at));
            if (status == 0xFF) {
                need(1);
                const std::uint8_t type = b_[at++];
                const std::uint32_t length = Vlq(at, end, number);
                need(length);
                if (type == 0x2F) {
                    track.endTick = tick;
                    return track;
                }
                if (type == 0x51) {
                    if (length != 3)
                        Fail(where + " has a tempo of " + std::to_string(length) + " bytes instead of 3");
                    const std::uint32_t tempo = Big(at, 3);
                    if (tempo == 0)
                        Fail(where + " sets a tempo of 0");
                    tempos.push_back({tick, tempo});
                }
                at += length;
                running = 0;
            } else if (status == 0xF0 || status == 0xF7) {
                const std::uint32_t length = Vlq(at, end, number);
                need(length);
                at += length;
                running = 0;
            } else if (status > 0xF0) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", status);
                Fail(where + " has the status byte " + hex + ", which no MIDI file holds, at byte " + std::to_string(at - 1));
            } else {
                const std::size_t count = (status & 0xE0) == 0xC0 ? 1 : 2;
                need(count);
                for (std::size_t i = 0; i < count; ++i)
                    if (b_[at + i] & 0x80)
                        Fail(where + " has a data byte above 127 at byte " + std::to_string(at + i));
                const int kind = status & 0xF0;
                if (kind == 0x90 || kind == 0x80)
                    track.notes.push_back({tick, b_[at], kind == 0x90 && b_[at + 1] > 0});
                at += count;
                running = status;
            }
        }
        track.endTick = tick;   // no end-of-track event: the last event ends it
        return track;
    }

    std::vector<Track> ReadTracks(std::vector<TempoEvent>& tempos, std::uint16_t& division) const
    {
        if (b_.size() < 14 || !std::equal(b_.begin(), b_.begin() + 4, "MThd"))
            Fail("not a Standard MIDI File (it does not begin with MThd)");
        const std::uint32_t headerLength = Big(4, 4);
        if (headerLength < 6 || headerLength > b_.size() - 8)
            Fail("the file header is damaged (its length reads " + std::to_string(headerLength) + ")");
        const std::uint32_t format = Big(8, 2), count = Big(10, 2);
        division = static_cast<std::uint16_t>(Big(12, 2));
        if (format == 2)
            Fail("a MIDI file of format 2 (independent sequences) holds no single melody; save it as format 0 or 1");
        if (format > 2)
            Fail("unknown MIDI file format " + std::to_string(format));
        if (count == 0 || (format == 0 && count != 1))
            Fail("a MIDI file of format " + std::to_string(format) + " with " + std::to_string(count) + " tracks");
        if (division == 0)
            Fail("the file header gives 0 ticks per quarter note");
        std::vector<Track> tracks;
        std::size_t at = 8 + headerLength;
        while (tracks.size() < count) {
            if (b_.size() - at < 8)
                Fail("the file announces " + std::to_string(count) + (count == 1 ? " track" : " tracks") + " but holds " +
                     std::to_string(tracks.size()));
            const std::uint32_t length = Big(at + 4, 4);
            const bool isTrack = std::equal(b_.begin() + static_cast<std::ptrdiff_t>(at),
                                            b_.begin() + static_cast<std::ptrdiff_t>(at + 4), "MTrk");
            at += 8;
            if (length > b_.size() - at)
                Fail(isTrack ? "track " + std::to_string(tracks.size() + 1) + " is cut short"
                             : std::string("a chunk is cut short at byte ") + std::to_string(at - 8));
            if (isTrack)   // chunks of other kinds are skipped, as readers of the format must
                tracks.push_back(ReadTrack(at, at + length, static_cast<int>(tracks.size()) + 1, tempos));
            at += length;
        }
        return tracks;
    }

private:
    const std::filesystem::path& file_;
    const Bytes& b_;
};

// Ticks to seconds along the tempo map (or the fixed frame rate of a time-code
// division).
class TickClock {
public:
    TickClock(std::vector<TempoEvent> tempos, std::uint16_t division) : division_(division)
    {
        std::stable_sort(tempos.begin(), tempos.end(),
                         [](const TempoEvent& a, const TempoEvent& b) { return a.tick < b.tick; });
        // Half a second per quarter until the first tempo.
        tempos_.push_back({0, 500000, 0.0});
        for (const TempoEvent& t : tempos) {
            const Tempo& last = tempos_.back();
            const double at = last.seconds + Span(t.tick - last.tick, last.micros);
            if (t.tick == last.tick)
                tempos_.back() = {t.tick, t.microsPerQuarter, at};
            else
                tempos_.push_back({t.tick, t.microsPerQuarter, at});
        }
    }

    double Seconds(std::uint64_t tick) const
    {
        if (division_ & 0x8000) {
            // Frames per second (29 stands for 29.97) times ticks per frame.
            const int fps = -static_cast<std::int8_t>(division_ >> 8);
            const double rate = (fps == 29 ? 29.97 : fps) * (division_ & 0xFF);
            return static_cast<double>(tick) / rate;
        }
        auto t = std::upper_bound(tempos_.begin(), tempos_.end(), tick,
                                  [](std::uint64_t k, const Tempo& e) { return k < e.tick; });
        --t;
        return t->seconds + Span(tick - t->tick, t->micros);
    }

private:
    struct Tempo {
        std::uint64_t tick;
        std::uint32_t micros;
        double seconds;
    };
    double Span(std::uint64_t ticks, std::uint32_t micros) const
    {
        return static_cast<double>(ticks) * micros / 1e6 / division_;
    }
    std::uint16_t division_;
    std::vector<Tempo> tempos_;
};

}  // namespace

double MelodySeconds(const Melody& melody)
{
    double total = 0;
    for (const MelodyNote& n : melody)
        total += n.seconds;
    return total;
}

Melody ParseMelody(std::string_view text)
{
    Melody melody;
    constexpr std::string_view kBlanks = " \t\r\n";
    for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;
         at = text.find_first_not_of(kBlanks, at)) {
        const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
        melody.push_back(ParseToken(text.substr(at, end - at)));
        at = end;
    }
    if (std::none_of(melody.begin(), melody.end(), [](const MelodyNote& n) { return n.note.has_value(); }))
        throw Error("the melody has no notes (give NOTE:SECONDS, e.g. C4:0.5 E4:0.5 G4:1)");
    return melody;
}

Melody ReadMelodyFile(const std::filesystem::path& file)
{
    const Bytes bytes = ReadFileBytes(file, 16u << 20);
    const SmfReader reader(file, bytes);
    const auto badDivision = [&](std::uint16_t division) {
        if (!(division & 0x8000))
            return false;
        const int fps = -static_cast<std::int8_t>(division >> 8);
        return (fps != 24 && fps != 25 && fps != 29 && fps != 30) || (division & 0xFF) == 0;
    };
    std::vector<TempoEvent> tempos;
    std::uint16_t division = 0;
    const std::vector<Track> tracks = reader.ReadTracks(tempos, division);
    if (badDivision(division))
        reader.Fail("the file header gives an unknown time-code division");
    const auto chosen = std::find_if(tracks.begin(), tracks.end(), [](const Track& t) {
        return std::any_of(t.notes.begin(), t.notes.end(), [](const NoteEvent& e) { return e.on; });
    });
    if (chosen == tracks.end())
        reader.Fail("no track holds notes");
    const TickClock clock(std::move(tempos), division);

    // The latest started of the held notes sounds; each change ends a stretch.
    struct Stretch {
        std::uint64_t from, to;
        std::optional<int> note;
    };
    std::vector<Stretch> stretches;
    std::vector<int> held;   // in the order they started, each key once (so at most 128)
    bool started = false;
    std::uint64_t from = 0;
    auto sounding = [&]() { return held.empty() ? std::optional<int>() : std::optional<int>(held.back()); };
    for (const NoteEvent& e : chosen->notes) {
        if (!started && !e.on)
            continue;
        const std::optional<int> before = sounding();
        // A key struck again while held starts anew; its next note-off ends it.
        if (auto h = std::find(held.begin(), held.end(), e.note); h != held.end())
            held.erase(h);
        if (e.on)
            held.push_back(e.note);
        if (!started) {
            started = true;
            from = e.tick;
        } else if (sounding() != before) {
            stretches.push_back({from, e.tick, before});
            from = e.tick;
        }
    }
    if (!held.empty())   // notes never ended ring to the end of the track
        stretches.push_back({from, std::max(from, chosen->endTick), sounding()});

    Melody melody;
    for (const Stretch& s : stretches) {
        const double seconds = clock.Seconds(s.to) - clock.Seconds(s.from);
        if (seconds > 0)
            melody.push_back({s.note ? std::optional<int>(*s.note - 12) : std::nullopt, seconds});
    }
    if (std::none_of(melody.begin(), melody.end(), [](const MelodyNote& n) { return n.note.has_value(); }))
        reader.Fail("no track holds notes that last");
    return melody;
}

void FSeqSetMelodyPitch(TFSeq& fseq, const Melody& melody)
{
    const double total = MelodySeconds(melody);
    const auto firstNote = std::find_if(melody.begin(), melody.end(), [](const MelodyNote& n) { return n.note.has_value(); });
    if (!(total > 0) || firstNote == melody.end())
        return;
    const int frames = FSeqFrameCount(fseq);
    int held = *firstNote->note;
    std::size_t k = 0;
    if (melody[0].note)
        held = *melody[0].note;
    double stretchEnd = melody[0].seconds;
    for (int i = 0; i < frames; ++i) {
        const double t = (i + 0.5) * total / frames;
        while (k + 1 < melody.size() && t >= stretchEnd) {
            ++k;
            stretchEnd += melody[k].seconds;
            if (melody[k].note)
                held = *melody[k].note;
        }
        FSeqSetPitch(fseq, i, HzToSynthValueClamped(NoteToHz(held), kMaxPitch));
    }
}

}  // namespace vocalith

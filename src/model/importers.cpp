#include "model/importers.h"

#include "model/error.h"
#include "model/file_io.h"
#include "model/int_text.h"
#include "model/praat_readers.h"
#include "model/note_text.h"
#include "model/rounding.h"
#include "model/synth_law.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>
#include <charconv>
#include <string>
#include <string_view>

namespace vocalith {

namespace {

// Fixed columns of a text dump record (byte offsets from 0).
struct Column {
    int pos, width;
    const char* label;
};
constexpr Column kF0{2, 3, "F0"};
constexpr std::array<Column, 4> kFormant{{{5, 5, "F1"}, {15, 5, "F2"}, {25, 5, "F3"}, {35, 5, "F4"}}};
constexpr std::array<Column, 4> kAmplitude{{{10, 5, "A1"}, {20, 5, "A2"}, {30, 5, "A3"}, {40, 5, "A4"}}};
constexpr int kAmplitudePoint = 3;   // the decimal point's place inside an amplitude field
constexpr Column kVoicing{50, 5, "voicing"};

// Amiga period of each note from note 36 (two octaves below middle C) up.
constexpr std::array<int, 96> kPeriods{
    1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1078, 1018, 961, 907,
    856,  808,  763,  720,  679,  641,  605,  571,  539,  509,  480, 453,
    428,  404,  381,  360,  340,  321,  303,  286,  270,  254,  240, 227,
    214,  202,  191,  180,  170,  160,  151,  143,  135,  127,  120, 113,
    107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57,
    53,   50,   48,   45,   42,   40,   38,   36,   34,   32,   30,  28,
    27,   25,   24,   22,   21,   20,   19,   18,   17,   16,   15,  14,
    13,   13,   12,   11,   11,   10,   10,   9,    8,    8,    7,   7};
constexpr int kFirstPeriodNote = 36;
constexpr int kNoteBelowTable = 96;
constexpr int kEffectSetVolume = 12;
constexpr int kModuleRows = 64;
constexpr int kModuleChannels = 4;
constexpr int kFramesPerRow = 4;

class TextRecord {
public:
    TextRecord(const std::string& fileName, const std::uint8_t* data, int line)
        : fileName_(fileName), data_(reinterpret_cast<const char*>(data)), line_(line)
    {
    }

    std::string_view Field(const Column& c) const { return {data_ + c.pos, static_cast<std::size_t>(c.width)}; }

    // An integer column, kept to 16 bits as the frequency conversion takes it.
    std::uint16_t Hz(const Column& c) const
    {
        const auto v = ReadInteger(Field(c), kFieldInteger);
        if (!v)
            Fail(c);
        return Wrap16(*v);
    }

    // Whatever stands at the point's place is read as the point, so a decimal
    // comma reads the same.
    long double Amplitude(const Column& c) const
    {
        std::string s(Field(c));
        s[kAmplitudePoint] = '.';
        const auto v = ParseDecimal(s);
        if (!v)
            Fail(c);
        return *v;
    }

    long double Number(const Column& c) const
    {
        const auto v = ParseDecimal(Field(c));
        if (!v)
            Fail(c);
        return *v;
    }

private:
    [[noreturn]] void Fail(const Column& c) const
    {
        std::string shown;
        for (char ch : Field(c))
            shown += (ch >= ' ' && ch < 127) ? ch : '?';
        throw Error("Cannot read " + Quoted(fileName_) + ": line " + std::to_string(line_) + " holds \"" + shown +
                    "\" in columns " + std::to_string(c.pos + 1) + "-" + std::to_string(c.pos + c.width) + " (" +
                    c.label + ") where a number is expected.");
    }

    const std::string& fileName_;
    const char* data_;
    int line_;
};

int ModLevel(long long level)
{
    return static_cast<int>(level < 0 ? 0 : (level > kMaxLevel ? kMaxLevel : level));
}

}  // namespace

std::uint16_t ModNoteToFreqValue(int note) { return NoteToFreqValue(note); }

void FSeqImportText(TFSeq& fseq, const std::filesystem::path& file)
{
    const std::string name = file.string();
    // Records past the last frame are never read, so neither are their bytes.
    const Bytes data = ReadFileStart(file, static_cast<std::size_t>(kTextRecordSize) * (1 + kMaxFrames));
    const std::size_t records = data.size() / kTextRecordSize;   // a short last record is not read
    if (records < 2)
        throw Error("Cannot read " + Quoted(name) + ": it holds no frame records after its heading.");

    TFSeq scratch = fseq;
    const int frames = FSeqFrameCount(scratch);
    std::vector<std::optional<std::uint16_t>> pitch;
    for (std::size_t r = 1; r < records && static_cast<int>(r) - 1 < frames; ++r) {
        const int frame = static_cast<int>(r) - 1;
        const TextRecord rec(name, data.data() + r * kTextRecordSize, static_cast<int>(r) + 1);
        // F0 0 marks a frame without a pitch.
        const std::uint16_t f0 = rec.Hz(kF0);
        pitch.push_back(f0 > 0 ? std::optional(HzToFreqValue(f0)) : std::nullopt);
        const bool voiced = rec.Number(kVoicing) == 0;
        for (int k = 0; k < 4; ++k) {
            const std::uint16_t freq = HzToFreqValue(rec.Hz(kFormant[k]));
            // Amplitudes are decibels; the synthesizer attenuates 0.753 dB per level step.
            const long long steps = RoundHalfEven(rec.Amplitude(kAmplitude[k]) / kLevelStepDb);
            const int level = kMaxLevel - static_cast<int>(std::clamp<long long>(steps, 0, kMaxLevel));
            FSeqSetVFreq(scratch, frame, k, freq);
            FSeqSetUFreq(scratch, frame, k, freq);
            FSeqSetVLevel(scratch, frame, k, voiced ? level : kMaxLevel);
            FSeqSetULevel(scratch, frame, k, voiced ? kMaxLevel : level);
        }
    }
    // Frames without a pitch take it from their neighbours; a dump without any
    // leaves the pitch as it was.
    if (const auto bridged = BridgeUnvoiced(pitch)) {
        for (std::size_t frame = 0; frame < bridged->size(); ++frame)
            FSeqSetPitch(scratch, static_cast<int>(frame), (*bridged)[frame]);
    }
    fseq = std::move(scratch);
}

void FSeqImportModule(TFSeq& fseq, const std::filesystem::path& file)
{
    const std::string name = file.string();
    // The samples after the first pattern are never read.
    const Bytes data = ReadFileStart(file, kModuleBlockSize);
    if (data.size() < static_cast<std::size_t>(kModuleBlockSize))
        throw Error("Cannot read " + Quoted(name) + ": it is " + std::to_string(data.size()) +
                    " bytes long, too short for a tracker module (at least " + std::to_string(kModuleBlockSize) +
                    " bytes).");

    // The four letters before the pattern table name a four-channel module;
    // any other file (text, zeros, a module of more channels, whose pattern
    // cells lie otherwise) is not one this reader knows.
    constexpr std::size_t kSignaturePos = kModuleHeaderSize - 4;
    const std::string_view signature(reinterpret_cast<const char*>(data.data()) + kSignaturePos, 4);
    if (signature != "M.K." && signature != "M!K!" && signature != "FLT4" && signature != "4CHN")
        throw Error("Cannot read " + Quoted(name) + ": it is not a four-channel tracker module (it lacks the "
                    "\"M.K.\" mark at offset " + std::to_string(kSignaturePos) + ").");

    TFSeq scratch = fseq;
    std::array<int, kModuleChannels> note{};
    std::array<int, kModuleChannels> level{};
    for (int row = 0; row < kModuleRows; ++row) {
        for (int c = 0; c < kModuleChannels; ++c) {
            const std::uint8_t* cell = data.data() + kModuleHeaderSize + 4 * (row * kModuleChannels + c);
            const int period = ((cell[0] & 0x0F) << 8) | cell[1];
            const int effect = cell[2] & 0x0F;
            if (period != 0) {
                note[c] = kNoteBelowTable;
                for (int i = 95; i >= 0; --i) {
                    if (kPeriods[i] >= period) {
                        note[c] = kFirstPeriodNote + i;
                        break;
                    }
                }
            }
            if (effect == kEffectSetVolume)
                level[c] = ModLevel(127 - 2 * static_cast<long long>(cell[3]));
            const std::uint16_t freq = ModNoteToFreqValue(note[c]);
            for (int f = kFramesPerRow * row; f < kFramesPerRow * (row + 1); ++f) {
                FSeqSetPitch(scratch, f, freq);
                FSeqSetVFreq(scratch, f, c, freq);
                FSeqSetVLevel(scratch, f, c, level[c]);
            }
        }
    }
    fseq = std::move(scratch);
}

}  // namespace vocalith

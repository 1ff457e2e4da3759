#include "model/stored_dumps.h"

#include "model/sysex.h"

#include <array>

namespace vocalith {

std::vector<std::uint8_t> BuildBulkDump(std::uint8_t high, std::uint8_t mid, std::uint8_t low,
                                        std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> dump;
    dump.reserve(data.size() + 11);
    dump.insert(dump.end(), {0xF0, 0x43, 0x00, 0x5E,
                             static_cast<std::uint8_t>((data.size() >> 7) & 0x7F),
                             static_cast<std::uint8_t>(data.size() & 0x7F), high, mid, low});
    dump.insert(dump.end(), data.begin(), data.end());
    dump.push_back(SysexChecksum(dump.data() + 4, dump.data() + dump.size()));
    dump.push_back(0xF7);
    return dump;
}

namespace {

using Data = std::vector<std::uint8_t>;

void PutName(Data& data, std::size_t at, std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        data[at + i] = static_cast<std::uint8_t>(name[i]);
}

// 14-bit value, high 7 bits first.
void Put14(Data& data, std::size_t at, int value)
{
    data[at] = static_cast<std::uint8_t>((value >> 7) & 0x7F);
    data[at + 1] = static_cast<std::uint8_t>(value & 0x7F);
}

// ---- voice ----------------------------------------------------------------

constexpr std::size_t kVoiceCommonSize = 112;
constexpr std::size_t kOperatorSize = 62;      // voiced 35, unvoiced 27
constexpr std::size_t kVoicedSize = 35;

// Voice common.
constexpr std::size_t kVcLfo1Speed = 0x11;
constexpr std::size_t kVcLfo2Speed = 0x19;
constexpr std::size_t kVcNoteShift = 0x1E;        // 24 = no shift
constexpr std::size_t kVcPitchEgLevels = 0x1F;    // five levels, 50 = no pitch change
constexpr std::size_t kVcVoicedFseqOp8 = 0x29;    // bit 0: operator 8 follows the FSeq
constexpr std::size_t kVcVoicedFseqOp1to7 = 0x2A; // bits 0..6: operators 1..7
constexpr std::size_t kVcUnvoicedFseqOp8 = 0x2B;
constexpr std::size_t kVcUnvoicedFseqOp1to7 = 0x2C;
constexpr std::size_t kVcAlgorithm = 0x2D;

// Voiced part of an operator.
constexpr std::size_t kOpTranspose = 0x01;        // 24 = none
constexpr std::size_t kOpCoarse = 0x03;
constexpr std::size_t kOpEgLevels = 0x0D;         // four levels
constexpr std::size_t kOpEgTimes = 0x11;          // four times
constexpr std::size_t kOpLevel = 0x17;
// Unvoiced part, from the start of the unvoiced block.
constexpr std::size_t kUnTranspose = 0x00;
constexpr std::size_t kUnLevel = 0x0D;
constexpr std::size_t kUnEgLevels = 0x0F;
constexpr std::size_t kUnEgTimes = 0x13;

Data RobotVoiceData()
{
    Data data(kVoiceDataSize, 0);
    PutName(data, 0, kRobotVoiceName);
    // Slow, idle LFOs (all their depths stay 0), no note shift, a flat pitch EG.
    data[kVcLfo1Speed] = 35;
    data[kVcLfo2Speed] = 35;
    data[kVcNoteShift] = 24;
    for (std::size_t i = 0; i < 5; ++i)
        data[kVcPitchEgLevels + i] = 50;
    // Every operator takes frequency and level from the FSeq: the voice is
    // nothing but the sequence, which is what an FSeq editor wants to hear.
    data[kVcVoicedFseqOp8] = 0x01;
    data[kVcVoicedFseqOp1to7] = 0x7F;
    data[kVcUnvoicedFseqOp8] = 0x01;
    data[kVcUnvoicedFseqOp1to7] = 0x7F;
    data[kVcAlgorithm] = 0;

    // Organ-like envelopes: instant attack, full sustain, short release, so
    // the FSeq's levels alone shape the sound.
    constexpr std::array<std::uint8_t, 4> levels{99, 99, 99, 0};
    constexpr std::array<std::uint8_t, 4> times{0, 0, 0, 20};
    for (std::size_t op = 0; op < 8; ++op) {
        const std::size_t voiced = kVoiceCommonSize + op * kOperatorSize;
        const std::size_t unvoiced = voiced + kVoicedSize;
        data[voiced + kOpTranspose] = 24;
        data[voiced + kOpCoarse] = 1;
        data[voiced + kOpLevel] = 99;
        data[unvoiced + kUnTranspose] = 24;
        data[unvoiced + kUnLevel] = 99;
        for (std::size_t i = 0; i < 4; ++i) {
            data[voiced + kOpEgLevels + i] = levels[i];
            data[voiced + kOpEgTimes + i] = times[i];
            data[unvoiced + kUnEgLevels + i] = levels[i];
            data[unvoiced + kUnEgTimes + i] = times[i];
        }
    }
    return data;
}

// ---- performance ------------------------------------------------------------

constexpr std::size_t kPerfCommonSize = 80;
constexpr std::size_t kEffectSize = 112;
constexpr std::size_t kPartSize = 52;

// Performance common; the FSeq settings sit at the addresses the part
// parameters panel sends to (0x10 0x00 nn is common byte nn).
constexpr std::size_t kPcVolume = 0x10;
constexpr std::size_t kPcPan = 0x11;              // 64 = centre
constexpr std::size_t kPcNoteShift = 0x12;        // 24 = no shift
constexpr std::size_t kPcFseqPart = 0x15;
constexpr std::size_t kPcFseqBank = 0x16;
constexpr std::size_t kPcFseqNumber = 0x17;
constexpr std::size_t kPcFseqSpeed = 0x18;        // two bytes
constexpr std::size_t kPcFseqLoopEnd = 0x1E;      // two bytes
constexpr std::size_t kPcFseqMode = 0x21;         // 1 = fseq
constexpr std::size_t kPcFseqPitch = 0x23;        // 0 = the FSeq's own pitch
constexpr std::size_t kPcFseqTrigger = 0x24;      // 0 = first

// The effect block holds the reverb, variation and insertion types at the
// addresses "Effects Off" writes (0x10 0x01 nn is effect byte nn); type 0 is
// "No Effect" / "Thru". The whole block stays 0.

// A part.
constexpr std::size_t kPtNoteReserve = 0x00;
constexpr std::size_t kPtBank = 0x01;             // 1 = internal
constexpr std::size_t kPtReceiveChannelMax = 0x03;
constexpr std::size_t kPtReceiveChannel = 0x04;   // 0..15 = channel 1..16, 0x7F = off
constexpr std::size_t kPtPolyMode = 0x05;         // 1 = poly
constexpr std::size_t kPtNoteShift = 0x08;        // 24 = no shift
constexpr std::size_t kPtOffsetsFirst = 0x09;     // detune .. balance, 64 = no change
constexpr std::size_t kPtVolume = 0x0B;
constexpr std::size_t kPtVelocityDepth = 0x0C;
constexpr std::size_t kPtVelocityOffset = 0x0D;
constexpr std::size_t kPtPan = 0x0E;
constexpr std::size_t kPtNoteLimitHigh = 0x10;
constexpr std::size_t kPtDryLevel = 0x11;
constexpr std::size_t kPtOffsetsFrom = 0x15;      // LFO, filter, EG, formant, FM, pitch EG offsets
constexpr std::size_t kPtOffsetsTo = 0x23;        // inclusive; 64 = no change
constexpr std::size_t kPtBendHigh = 0x26;
constexpr std::size_t kPtBendLow = 0x27;
constexpr std::size_t kPtVelocityLimitLow = 0x2A;
constexpr std::size_t kPtVelocityLimitHigh = 0x2B;
constexpr std::size_t kPtSustainSwitch = 0x2D;

Data DefaultPerformanceData()
{
    Data data(kPerformanceDataSize, 0);
    PutName(data, 0, kDefaultPerformanceName);
    data[kPcVolume] = 100;
    data[kPcPan] = 64;
    data[kPcNoteShift] = 24;
    // Part 1 plays the first internal FSeq at 100% (1000 tenths), in FSeq
    // mode with the FSeq's own pitch, started by the first key.
    data[kPcFseqPart] = 1;
    data[kPcFseqBank] = 0;
    data[kPcFseqNumber] = 0;
    Put14(data, kPcFseqSpeed, 1000);
    Put14(data, kPcFseqLoopEnd, 511);
    data[kPcFseqMode] = 1;
    data[kPcFseqPitch] = 0;
    data[kPcFseqTrigger] = 0;

    // Part 1 receives channel 1 and holds all the voices; parts 2 to 4 are
    // off so that only the FSeq part sounds.
    for (std::size_t part = 0; part < 4; ++part) {
        const std::size_t at = kPerfCommonSize + kEffectSize + part * kPartSize;
        const bool first = part == 0;
        data[at + kPtNoteReserve] = first ? 32 : 0;
        data[at + kPtBank] = first ? 1 : 0;
        data[at + kPtReceiveChannelMax] = 0x0F;
        data[at + kPtReceiveChannel] = first ? 0x00 : 0x7F;
        data[at + kPtPolyMode] = 1;
        data[at + kPtNoteShift] = 24;
        data[at + kPtOffsetsFirst] = 64;
        data[at + kPtOffsetsFirst + 1] = 64;
        data[at + kPtVolume] = first ? 100 : 0;
        data[at + kPtVelocityDepth] = 64;
        data[at + kPtVelocityOffset] = 64;
        data[at + kPtPan] = 64;
        data[at + kPtNoteLimitHigh] = 127;
        data[at + kPtDryLevel] = 127;
        for (std::size_t i = kPtOffsetsFrom; i <= kPtOffsetsTo; ++i)
            data[at + i] = 64;
        data[at + kPtBendHigh] = 66;   // +2 semitones
        data[at + kPtBendLow] = 62;    // -2 semitones
        data[at + kPtVelocityLimitLow] = 1;
        data[at + kPtVelocityLimitHigh] = 127;
        data[at + kPtSustainSwitch] = 1;
    }
    return data;
}

}  // namespace

const std::vector<std::uint8_t>& RobotVoiceDump()
{
    static const std::vector<std::uint8_t> dump = BuildBulkDump(0x40, 0x00, 0x00, RobotVoiceData());
    return dump;
}

const std::vector<std::uint8_t>& DefaultPerformanceDump()
{
    static const std::vector<std::uint8_t> dump = BuildBulkDump(0x10, 0x00, 0x00, DefaultPerformanceData());
    return dump;
}

}  // namespace vocalith

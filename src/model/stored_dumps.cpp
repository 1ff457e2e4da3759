#include "model/stored_dumps.h"

#include "model/fs1r_addresses.h"
#include "model/sysex.h"

#include <algorithm>
#include <array>

namespace vocalith {

std::vector<std::uint8_t> BuildBulkDump(std::uint8_t high, std::uint8_t mid, std::uint8_t low,
                                        std::span<const std::uint8_t> data)
{
    // The message header, byte count and address made at construction: GCC 12
    // sees an overflow in an insert of them into a reserved empty vector.
    std::vector<std::uint8_t> dump{0xF0, 0x43, 0x00, 0x5E, static_cast<std::uint8_t>((data.size() >> 7) & 0x7F),
                                   static_cast<std::uint8_t>(data.size() & 0x7F), high, mid, low};
    dump.reserve(data.size() + 11);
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
// The formant form's skirt shares a byte with the oscillator mode (bit 6) and
// the FSeq track (bits 0..2): it takes bits 3..5. The next byte is the
// form's width, the bandwidth.
constexpr std::size_t kOpSkirt = 0x05;
constexpr int kOpSkirtShift = 3;
constexpr std::size_t kOpBandwidth = 0x06;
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

// The performance's layout and addresses are described in model/fs1r_addresses.h.
std::size_t CommonByte(PerformanceSetting s) { return PerformanceAddress(s); }

Data DefaultPerformanceData()
{
    Data data(kPerformanceDataSize, 0);
    PutName(data, 0, kDefaultPerformanceName);
    using S = PerformanceSetting;
    data[CommonByte(S::Volume)] = 100;
    data[CommonByte(S::Pan)] = 64;
    data[CommonByte(S::NoteShift)] = 24;
    // Part 1 plays the first internal FSeq at 100% (1000 tenths), in FSeq
    // mode with the FSeq's own pitch, started by the first key.
    data[CommonByte(S::FSeqPart)] = 1;
    data[CommonByte(S::FSeqBank)] = 0;
    data[CommonByte(S::FSeqNumber)] = 0;
    Put14(data, CommonByte(S::FSeqSpeed), 1000);
    Put14(data, CommonByte(S::LoopEnd), 511);
    data[CommonByte(S::FSeqMode)] = kFSeqModeFSeq;
    data[CommonByte(S::VelToLevel)] = kVelToLevelCentre;   // velocity leaves the level alone
    data[CommonByte(S::PitchMode)] = 0;
    data[CommonByte(S::KeyOnTrigger)] = 0;

    // The effect block stays 0: every effect type is "No Effect" / "Thru".

    // Part 1 receives channel 1 and holds all the voices; parts 2 to 4 are
    // off so that only the FSeq part sounds.
    for (std::size_t p = 0; p < 4; ++p) {
        const std::size_t at = kPerformanceCommonSize + kPerformanceEffectSize + p * kPerformancePartSize;
        const bool first = p == 0;
        data[at + part::kNoteReserve] = first ? 32 : 0;
        data[at + part::kBank] = first ? 1 : 0;
        data[at + part::kReceiveChannelMax] = 0x0F;
        data[at + part::kReceiveChannel] = first ? 0x00 : 0x7F;
        data[at + part::kPolyMode] = 1;
        data[at + part::kNoteShift] = 24;
        data[at + part::kOffsetsFirst] = 64;
        data[at + part::kOffsetsFirst + 1] = 64;
        data[at + part::kVolume] = first ? 100 : 0;
        data[at + part::kVelocityDepth] = 64;
        data[at + part::kVelocityOffset] = 64;
        data[at + part::kPan] = 64;
        data[at + part::kNoteLimitHigh] = 127;
        data[at + part::kDryLevel] = 127;
        for (std::size_t i = part::kOffsetsFrom; i <= part::kOffsetsTo; ++i)
            data[at + i] = 64;
        data[at + part::kBendHigh] = 66;   // +2 semitones
        data[at + part::kBendLow] = 62;    // -2 semitones
        data[at + part::kVelocityLimitLow] = 1;
        data[at + part::kVelocityLimitHigh] = 127;
        data[at + part::kSustainSwitch] = 1;
    }
    return data;
}

}  // namespace

const std::vector<std::uint8_t>& RobotVoiceDump()
{
    static const std::vector<std::uint8_t> dump = BuildBulkDump(kVoiceBlock, 0x00, 0x00, RobotVoiceData());
    return dump;
}

std::vector<std::uint8_t> RobotVoiceDump(int bandwidth, int skirt)
{
    Data data = RobotVoiceData();
    for (std::size_t op = 0; op < 8; ++op) {
        const std::size_t voiced = kVoiceCommonSize + op * kOperatorSize;
        data[voiced + kOpSkirt] = static_cast<std::uint8_t>((data[voiced + kOpSkirt] & ~(7 << kOpSkirtShift)) |
                                                            ((std::clamp(skirt, 0, 7)) << kOpSkirtShift));
        data[voiced + kOpBandwidth] = static_cast<std::uint8_t>(std::clamp(bandwidth, 0, 127));
    }
    return BuildBulkDump(kVoiceBlock, 0x00, 0x00, data);
}

const std::vector<std::uint8_t>& DefaultPerformanceDump()
{
    static const std::vector<std::uint8_t> dump = BuildBulkDump(kPerformanceBlock, kPerformanceCommon, 0x00, DefaultPerformanceData());
    return dump;
}

}  // namespace vocalith

#pragma once

// The voice and the performance the keyboard window loads into the
// synthesizer's edit buffers: FS1R bulk dumps built here, framed and
// checksummed like every bulk dump the program sends.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vocalith {

// F0 43 00 5E, the byte count of data (two 7-bit bytes), the three address
// bytes, the data, the checksum over byte count to data, F7.
std::vector<std::uint8_t> BuildBulkDump(std::uint8_t high, std::uint8_t mid, std::uint8_t low,
                                        std::span<const std::uint8_t> data);

inline constexpr std::size_t kVoiceDataSize = 608;        // common 112 + 8 operators of 62
inline constexpr std::size_t kPerformanceDataSize = 400;  // common 80 + effects 112 + 4 parts of 52
inline constexpr std::string_view kRobotVoiceName = "FseqBase10";
inline constexpr std::string_view kDefaultPerformanceName = "FSeqTest    ";

// "Robot Voice": a voice whose eight voiced and eight unvoiced operators all
// follow the FSeq, sent to the voice edit buffer of part 1 (40 00 00). 619 bytes.
const std::vector<std::uint8_t>& RobotVoiceDump();
// The same voice with the voiced operators' bandwidth (0..127) and skirt
// (0..7) of their formant form set; nothing else differs.
std::vector<std::uint8_t> RobotVoiceDump(int bandwidth, int skirt);

// "Default Performance": part 1 playing the FSeq at 100% speed, effects off,
// sent to the performance edit buffer (10 00 00). 411 bytes.
const std::vector<std::uint8_t>& DefaultPerformanceDump();

}  // namespace vocalith

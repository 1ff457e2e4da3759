#include "model/synth_law.h"

#include "model/rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vocalith {

namespace {

// Weight of each Speed Adjust value in the synthesizer's frame clock, read off
// a real unit. The period is (w × 84 × 100 / ratio + 2884) ticks of 32/28000 ms.
constexpr std::array<std::uint8_t, 128> kSpeedWeight = {
    255, 192, 184, 176, 168, 162, 158, 153, 149, 145, 141, 137, 134, 131, 128, 125,
    123, 120, 117, 115, 112, 110, 107, 105, 103, 101, 99,  97,  95,  93,  92,  90,
    88,  86,  85,  83,  82,  81,  80,  78,  77,  75,  74,  73,  71,  70,  69,  67,
    66,  65,  64,  63,  61,  60,  59,  58,  57,  56,  55,  54,  53,  51,  50,  49,
    48,  47,  46,  45,  44,  42,  41,  40,  39,  38,  37,  36,  35,  34,  33,  32,
    31,  31,  30,  29,  28,  27,  26,  25,  25,  24,  23,  22,  22,  21,  20,  19,
    18,  18,  17,  16,  15,  15,  14,  13,  13,  12,  12,  11,  11,  10,  9,   9,
    8,   8,   7,   7,   6,   6,   5,   4,   4,   3,   3,   2,   2,   1,   1,   0,
};

}  // namespace

double SynthValueToHz(double value)
{
    return 440.0 * std::exp2((2.0 * value - 26861.0) / 1024.0);
}

double HzToSynthValue(double hz)
{
    return (1024.0 * std::log2(hz / 440.0) + 26861.0) / 2.0;
}

int HzToSynthValueClamped(double hz, int maxValue)
{
    if (!(hz > 0.0))
        return 0;
    const double v = HzToSynthValue(hz);
    if (v <= 0.0)
        return 0;
    if (v >= maxValue)
        return maxValue;
    return static_cast<int>(RoundHalfEven(v));
}

double FramePeriodMs(int speedAdjust, double speedRatioPercent)
{
    const double w = kSpeedWeight[static_cast<std::size_t>(std::clamp(speedAdjust, 0, 127))];
    const double ratio = std::clamp(speedRatioPercent, 10.0, 500.0);
    return (w * 84.0 * 100.0 / ratio + 2884.0) * 32.0 / 28000.0;
}

}  // namespace vocalith

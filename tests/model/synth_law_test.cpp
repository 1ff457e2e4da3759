#include "model/synth_law.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vocalith {
namespace {

TEST(SynthLaw, ValuesAndHertzAreEachOthersInverse)
{
    EXPECT_DOUBLE_EQ(SynthValueToHz(13430.5), 440.0);
    EXPECT_NEAR(SynthValueToHz(16383), 23982.0, 30.0);   // the top value measured on a unit
    for (double hz : {27.5, 110.0, 220.0, 440.0, 880.0, 3520.0, 12000.0})
        EXPECT_NEAR(SynthValueToHz(HzToSynthValue(hz)), hz, hz * 1e-12) << hz;
    // 512 values an octave.
    EXPECT_NEAR(HzToSynthValue(880.0) - HzToSynthValue(440.0), 512.0, 1e-9);
}

TEST(SynthLaw, ClampedValuesStayInRange)
{
    struct Case { double hz; int max; int want; };
    const Case cases[] = {
        {0.0, 16383, 0}, {-5.0, 16383, 0}, {NAN, 16383, 0}, {1e-9, 16383, 0},
        {440.0, 16383, 13430},   // 13430.5 rounds to the even neighbour
        {1e6, 16383, 16383}, {1e6, 16128, 16128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HzToSynthValueClamped(c.hz, c.max), c.want) << c.hz;
}

TEST(SynthLaw, FramePeriodFollowsTheMeasuredTable)
{
    struct Case { int speedAdjust; double ratio; double ms; };
    const Case cases[] = {
        {0, 100, 27.776}, {1, 100, 21.728}, {26, 100, 12.800}, {63, 100, 8.000},
        {64, 100, 7.904}, {127, 100, 3.296}, {64, 200, 5.600},
        {-3, 100, 27.776}, {200, 100, 3.296},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FramePeriodMs(c.speedAdjust, c.ratio), c.ms, c.ms * 0.001) << c.speedAdjust;
}

}  // namespace
}  // namespace vocalith

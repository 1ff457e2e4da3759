// The source's spectrogram: finding the spectral peak a drawn frequency snaps to.

#include "import/spectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vocalith {
namespace {

// Two steady tones, at 700 and 2000 Hz, for a second; silence after them.
std::vector<float> TwoTones(int rate)
{
    std::vector<float> x(static_cast<std::size_t>(rate) * 3 / 2, 0.0f);
    for (int i = 0; i < rate; ++i) {
        const double t = static_cast<double>(i) / rate;
        x[static_cast<std::size_t>(i)] = static_cast<float>(0.4 * std::sin(2 * M_PI * 700 * t) + 0.2 * std::sin(2 * M_PI * 2000 * t));
    }
    return x;
}

double Semitones(double a, double b) { return 12 * std::log2(a / b); }

TEST(SpectrogramPeak, NearestPeakWithinASemitone)
{
    struct Case {
        double seconds;
        double hz;          // where the pointer is
        double expected;    // the peak it snaps to; 0 for none
    };
    const Case cases[] = {
        {0.5, 700, 700},
        {0.5, 700 * std::exp2(0.9 / 12), 700},    // just inside a semitone above
        {0.5, 700 * std::exp2(-0.9 / 12), 700},   // and below
        {0.2, 2000 * std::exp2(0.5 / 12), 2000},
        {0.5, 700 * std::exp2(1.5 / 12), 0},      // too far from either tone
        {0.5, 1200, 0},
        {1.3, 700, 0},                             // in the silence
        {-1.0, 700, 0},                            // outside the clip
        {9.0, 700, 0},
    };
    for (const int rate : {22050, 44100}) {
        const std::vector<float> clip = TwoTones(rate);
        const Spectrogram sg = ComputeSpectrogram(clip.data(), clip.size(), rate);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << rate << " Hz rate, " << c.seconds << " s, " << c.hz << " Hz");
            const auto peak = NearestPeakHz(sg, c.seconds, c.hz);
            if (c.expected == 0) {
                EXPECT_FALSE(peak) << *peak;
            } else {
                ASSERT_TRUE(peak);
                // The bins lie 21.5 or 43 Hz apart; the refined peak lies far closer.
                EXPECT_LT(std::abs(Semitones(*peak, c.expected)), 0.1) << *peak;
            }
        }
    }
    EXPECT_FALSE(NearestPeakHz(Spectrogram(), 0.5, 700));
}

}  // namespace
}  // namespace vocalith

// A note typed in the tracker sounds at its own pitch in the renderer: the
// note texts and the renderer share the synthesizer's law.

#include "model/transforms.h"
#include "synth/render.h"
#include "test_support.h"
#include "tracker/pattern.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using namespace vocalith;

namespace {

// The strongest frequency of the samples, refined between bins by a parabola
// through the log power of the peak and its neighbours.
double PeakHz(const std::vector<float>& x, std::size_t first, std::size_t size, double rate)
{
    std::vector<double> in(size);
    std::vector<fftw_complex> out(size / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(size), in.data(), out.data(), FFTW_ESTIMATE);
    for (std::size_t i = 0; i < size; ++i)
        in[i] = x[first + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / size));
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> db(out.size());
    for (std::size_t k = 0; k < out.size(); ++k)
        db[k] = 10.0 * std::log10(out[k][0] * out[k][0] + out[k][1] * out[k][1] + 1e-30);
    std::size_t peak = 1;
    for (std::size_t k = 1; k + 1 < db.size(); ++k)
        if (db[k] > db[peak])
            peak = k;
    const double a = db[peak - 1], b = db[peak], c = db[peak + 1];
    return (peak + 0.5 * (a - c) / (a - 2 * b + c)) * rate / size;
}

}  // namespace

TEST(TrackerPitch, TypedNotesPlayTheirPitch)
{
    for (const auto& [note, octave, hz] : {std::tuple{"A ", "4", 440.0}, {"C ", "4", 261.6256}, {"A ", "2", 110.0}}) {
        SCOPED_TRACE(std::string(note) + octave);
        TFSeq f = test::TemplateFSeq();
        FSeqSetHeader(f, HeaderField::FrameFormat, 3);
        FSeqSetHeader(f, HeaderField::EndPoint, 511);
        FSeqSetHeader(f, HeaderField::SpeedAdjust, 64);
        FSeqClearFrames(f, 0, 511);

        // The pitch and operator 1's formant on the same note, operator 1 at
        // full level: the fundamental is the strongest partial.
        TrackerPattern grid;
        OpenFromFSeq(grid, f, 1);
        for (int col : {1, 3}) {
            grid.setCell(col, 1, note);
            grid.setCell(col + 1, 1, octave);
        }
        grid.setCell(5, 1, "127");
        SaveToFSeq(grid, f, 1);

        RenderOptions options;
        options.firstFrame = 0;
        options.lastFrame = 63;
        const std::vector<float> x = RenderFSeqSound(f, options);
        ASSERT_GT(x.size(), 20000u);
        const double heard = PeakHz(x, 2000, 16384, options.sampleRate);
        EXPECT_NEAR(1200 * std::log2(heard / hz), 0, 5) << heard << " Hz";
    }
}

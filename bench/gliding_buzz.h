#pragma once

// A test sound for the spectrogram benchmarks: two formant-like tones gliding
// slowly around 600 and 1300 Hz, with a little noise, so every cell of a
// spectrogram holds something. The same seed gives the same samples.

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace vocalith::bench {

inline std::vector<float> GlidingBuzz(double seconds, int rate)
{
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    double p1 = 0, p2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        p1 += 2 * M_PI * (600 + 200 * std::sin(t)) / rate;
        p2 += 2 * M_PI * (1300 + 300 * std::sin(0.7 * t)) / rate;
        x[i] = static_cast<float>(0.4 * std::sin(p1) + 0.2 * std::sin(p2)) + noise(random);
    }
    return x;
}

}  // namespace vocalith::bench

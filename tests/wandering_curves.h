#pragma once

// A busy FSeq for pictures and timings: every one of the 33 curves wanders
// over all 512 frames from a seeded random start, frequencies by up to 400
// units a frame and levels by up to 4, optionally with a jump to a random
// frequency every fifty frames or so.

#include "model/fseq.h"
#include "model/transforms.h"

#include <algorithm>
#include <random>

namespace vocalith::test {

inline void FillWanderingCurves(TFSeq& doc, unsigned seed, bool jumps)
{
    std::mt19937 rng(seed);
    for (int c = 0; c < kCurveCount; ++c) {
        const Curve curve = CurveFromNumber(c);
        int v = static_cast<int>(rng() % 8192) + 8192;
        int l = static_cast<int>(rng() % 128);
        for (int f = 0; f < kMaxFrames; ++f) {
            v = std::clamp(v + static_cast<int>(rng() % 801) - 400, 0, 16383);
            l = std::clamp(l + static_cast<int>(rng() % 9) - 4, 0, 127);
            if (jumps && rng() % 50 == 0)
                v = static_cast<int>(rng() % 16384);
            SetCurveValue(doc, curve, f, IsLevel(curve) ? l : v);
        }
    }
}

}  // namespace vocalith::test

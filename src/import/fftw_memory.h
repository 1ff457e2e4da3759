#pragma once

// FFTW's buffers and plans as owned pointers. FFTW's planner keeps global
// state of its own, so plans are made and destroyed one at a time in the
// whole program (the source view computes its spectrogram on a thread of its
// own while an import may run).

#include <fftw3.h>

#include <memory>
#include <mutex>

namespace vocalith {

// Held while a plan is made or destroyed.
std::mutex& FftwPlannerLock();

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};
struct FftwPlanDestroy {
    void operator()(fftwf_plan_s* p) const
    {
        const std::lock_guard lock(FftwPlannerLock());
        fftwf_destroy_plan(p);
    }
};
using FftwPlan = std::unique_ptr<fftwf_plan_s, FftwPlanDestroy>;

}  // namespace vocalith

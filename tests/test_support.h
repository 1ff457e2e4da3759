#pragma once

#include "model/fseq.h"

#include <filesystem>
#include <string>

namespace vocalith::test {

// A fresh, empty folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::filesystem::path FixturePath(const std::string& name);
std::filesystem::path BinDir();
std::string ReadText(const std::filesystem::path& file);
void WriteText(const std::filesystem::path& file, const std::string& text);
// The loudest sample of a 16-bit .wav file, as a fraction of full scale.
float WavPeak(const std::filesystem::path& file);

// The template FSeq as the editor's New loads it.
TFSeq TemplateFSeq();

// An FSeq of the given frame format whose 512 frames all hold recognisable
// values (pitch 1111, frequencies 2222 voiced / 3333 unvoiced, the given
// levels), so that untouched parts can be checked.
TFSeq MarkedFSeq(int format, int voicedLevel, int unvoicedLevel);

}  // namespace vocalith::test

#include <vector>

namespace vocalith::test {

struct ProcessResult {
    int status = -1;   // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs a program with an argument vector (no shell) and collects its output.
ProcessResult RunProgram(const std::vector<std::string>& argv);

// True when a program of that name is on PATH.
bool HaveProgram(const std::string& name);

}  // namespace vocalith::test

#include <chrono>
#include <thread>

namespace vocalith::test {

// Checks pred until it holds or the timeout has passed; returns whether it
// held. Between checks runs `between`: a short sleep by default, the event
// loop in widget tests (pass [] { QTest::qWait(5); }). The last check comes
// after the timeout, so a slow machine that got there late still passes.
inline void ShortSleep() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

template <typename Pred, typename Between = void (*)()>
bool WaitFor(std::chrono::milliseconds timeout, Pred pred, Between between = &ShortSleep)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end)
            return pred();
        between();
    }
    return true;
}

}  // namespace vocalith::test

#include <cstddef>

namespace vocalith::test {

// The lag of the strongest repetition of x between minLag and maxLag samples,
// over count samples from first, to a fraction of a sample (parabolic peak).
inline double PeriodSamples(const std::vector<float>& x, std::size_t first, std::size_t count, int minLag, int maxLag)
{
    std::vector<double> r(maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
        for (std::size_t i = first; i < first + count; ++i)
            r[lag] += double(x[i]) * x[i + lag];
    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[lag] > r[best])
            best = lag;
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    return best + 0.5 * (a - c) / (a - 2 * b + c);
}

}  // namespace vocalith::test

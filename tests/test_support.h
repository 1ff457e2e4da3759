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

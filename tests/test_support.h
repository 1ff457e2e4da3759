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

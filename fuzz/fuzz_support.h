#pragma once

// Shared by the fuzz targets: the input as a file (the loaders read files, so
// the fuzzer goes the same road as a user), a recognisable record, and the
// check that ends a run on a finding.

#include "model/fseq.h"
#include "model/template.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vocalith::fuzz {

// A private folder for this process, in memory where the system has one.
inline const std::filesystem::path& WorkDir()
{
    static const std::filesystem::path dir = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        auto d = base / ("vocalith-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] { std::filesystem::remove_all(WorkDir()); });
        return d;
    }();
    return dir;
}

// Writes the input to the named file in the work folder and returns its path.
inline std::filesystem::path InputFile(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const auto file = WorkDir() / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

// A full 512-frame record with every curve holding something, so a partial
// write by a refused load shows.
inline TFSeq MarkedRecord()
{
    TFSeq f = MakeTemplateFSeq();
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        FSeqSetPitch(f, frame, static_cast<std::uint16_t>(1000 + frame));
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVFreq(f, frame, op, static_cast<std::uint16_t>(2000 + op));
            FSeqSetUFreq(f, frame, op, static_cast<std::uint16_t>(3000 + op));
            FSeqSetVLevel(f, frame, op, 40 + op);
            FSeqSetULevel(f, frame, op, 60 + op);
        }
    }
    return f;
}

[[noreturn]] inline void Finding(const char* what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

inline void Check(bool ok, const char* what)
{
    if (!ok)
        Finding(what);
}

}  // namespace vocalith::fuzz

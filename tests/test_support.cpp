#include "test_support.h"

#include "model/template.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace vocalith::test {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "vocalith-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path FixturePath(const std::string& name) { return std::filesystem::path(VOCALITH_FIXTURES) / name; }
std::filesystem::path BinDir() { return VOCALITH_BIN_DIR; }

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
}

float WavPeak(const std::filesystem::path& file)
{
    const std::string bytes = ReadText(file);
    const auto data = bytes.find("data");
    float peak = 0.0f;
    if (data == std::string::npos)
        return peak;
    for (std::size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(v / 32768.0f));
    }
    return peak;
}

TFSeq TemplateFSeq() { return MakeTemplateFSeq(); }

TFSeq MarkedFSeq(int format, int voicedLevel, int unvoicedLevel)
{
    TFSeq f = TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 3);
    for (int i = 0; i < kMaxFrames; ++i) {
        FSeqSetPitch(f, i, 1111);
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVFreq(f, i, op, 2222);
            FSeqSetUFreq(f, i, op, 3333);
            FSeqSetVLevel(f, i, op, voicedLevel);
            FSeqSetULevel(f, i, op, unvoicedLevel);
        }
    }
    FSeqSetHeader(f, HeaderField::FrameFormat, format);
    return f;
}

}  // namespace vocalith::test

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vocalith::test {

ProcessResult RunProgram(const std::vector<std::string>& argv)
{
    TempDir dir;
    const std::string outFile = (dir / "out").string();
    const std::string errFile = (dir / "err").string();
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    ProcessResult result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(devnull, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(outFile);
    result.err = ReadText(errFile);
    return result;
}

bool HaveProgram(const std::string& name)
{
    return RunProgram({"sh", "-c", "command -v \"$0\" >/dev/null", name}).status == 0;
}

}  // namespace vocalith::test

// The converter with analyzers that misbehave (tests/fixtures/analyzers) and
// with signals sent to it while it analyses: it ends the analyzer and all it
// started, removes its working folder, and leaves the old output as it was.

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vocalith {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path Fake(const char* name) { return fs::path(VOCALITH_SOURCE_DIR) / "tests" / "fixtures" / "analyzers" / name; }

// The header of a mono 16-bit WAV file at 22050 Hz whose data chunk
// announces `bytes` bytes.
std::string WavHeaderAnnouncing(std::uint32_t bytes)
{
    std::string w;
    auto le = [&w](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            w += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    w += "RIFF";
    le(36 + bytes, 4);
    w += "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(22050, 4);
    le(44100, 4);
    le(2, 2);
    le(16, 2);
    w += "data";
    le(bytes, 4);
    return w;
}

// A process that is gone or only waits to be reaped.
bool Alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class ConvertAnalyzer : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(bin);
        fs::create_directory(tmp);
        for (const char* f : {"vocalith-convert", "EMPTY.SYX", "PRESET.ini", "analyse.psc", "tofseq.psc", "tofseq2.psc",
                              "vocoder.psc", "analysis_common.praat"})
            fs::copy_file(test::BinDir() / f, bin / f);
        test::WriteText(dir / "a.wav", "RIFF what the analyzer reads does not matter here");
        test::WriteText(out, kOld);
    }

    void UseAnalyzer(const char* name)
    {
        test::WriteText(bin / "Vocalith.ini", "[Import]\nAnalyzer=" + Fake(name).string() + "\n");
    }

    // Starts the converter on a.wav with its temporary folder in tmp.
    pid_t Start(std::vector<std::string> extra = {}, const fs::path& input = {})
    {
        std::vector<std::string> argv{(bin / "vocalith-convert").string(), (input.empty() ? dir / "a.wav" : input).string(),
                                      out.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::setenv("VOCALITH_FAKE_PIDS", pids.c_str(), 1);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, 2);
            std::vector<char*> args;
            for (auto& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        return pid;
    }

    // Waits for the converter; its exit status, -1 when it did not exit within the bound.
    static int Wait(pid_t pid, std::chrono::seconds bound = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The processes the analyzer wrote down, once it has.
    std::vector<pid_t> AnalyzerPids(std::chrono::seconds bound = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        std::vector<pid_t> found;
        while (found.empty() && std::chrono::steady_clock::now() < end) {
            std::ifstream in(pids);
            std::string line;
            if (std::getline(in, line)) {
                std::istringstream s(line);
                for (pid_t p; s >> p;)
                    found.push_back(p);
            }
            if (found.empty())
                std::this_thread::sleep_for(20ms);
        }
        return found;
    }

    void ExpectCleanEnd(const std::vector<pid_t>& analyzer)
    {
        // A signalled process takes a moment to go; an orphan would stay for minutes.
        for (pid_t p : analyzer) {
            const auto end = std::chrono::steady_clock::now() + 5s;
            while (Alive(p) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(20ms);
            EXPECT_FALSE(Alive(p)) << "process " << p << " outlived the converter";
        }
        EXPECT_TRUE(fs::is_empty(tmp)) << "the working folder is left in " << tmp;
        EXPECT_EQ(test::ReadText(out), kOld);
    }

    std::string Err() { return test::ReadText(errFile); }

    static constexpr const char* kOld = "the old output, which must stay as it is";
    test::TempDir dir;
    fs::path bin = dir / "program";
    fs::path tmp = dir / "tmp";
    fs::path out = dir / "out.syx";
    fs::path pids = dir / "pids";
    fs::path errFile = dir / "err";
};

TEST_F(ConvertAnalyzer, HangingAnalyzerIsStoppedAtTheTimeoutWithEverythingItStarted)
{
    for (const char* fake : {"hang.sh", "ignore_term.sh"}) {
        SCOPED_TRACE(fake);
        UseAnalyzer(fake);
        fs::remove(pids);
        const pid_t pid = Start({"--timeout", "2"});
        const auto analyzer = AnalyzerPids();
        ASSERT_EQ(analyzer.size(), 2u);
        EXPECT_EQ(Wait(pid), 1);
        const std::string err = Err();
        EXPECT_NE(err.find("took longer than 2 seconds and was stopped"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        ExpectCleanEnd(analyzer);
    }
}

TEST_F(ConvertAnalyzer, EndingSignalsEndTheAnalyzerRemoveTheFolderAndExitWith128PlusTheSignal)
{
    UseAnalyzer("ignore_term.sh");
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(sig));
        fs::remove(pids);
        const pid_t pid = Start();
        const auto analyzer = AnalyzerPids();
        ASSERT_EQ(analyzer.size(), 2u);
        ::kill(pid, sig);
        EXPECT_EQ(Wait(pid), 128 + sig);
        ExpectCleanEnd(analyzer);
    }
}

// Killed outright, the converter can end nothing itself: the analyzer goes
// with it, and the next run removes the working folder it left, but not the
// folder of a run that still lives, nor anything else in the temporary folder.
TEST_F(ConvertAnalyzer, KilledConverterTakesItsAnalyzerAlongAndTheNextRunRemovesItsFolder)
{
    UseAnalyzer("exec_hang.sh");
    const pid_t pid = Start();
    const auto analyzer = AnalyzerPids();
    ASSERT_EQ(analyzer.size(), 1u);
    ::kill(pid, SIGKILL);
    EXPECT_EQ(Wait(pid), -1);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (Alive(analyzer[0]) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(Alive(analyzer[0])) << "the analyzer outlived the killed converter";
    ASSERT_FALSE(fs::is_empty(tmp));

    // A run that lives holds its folder's lock.
    const fs::path live = tmp / "vocalith-analysis-live";
    fs::create_directory(live);
    test::WriteText(live / ".lock", "");
    const int held = ::open((live / ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    test::WriteText(tmp / "someone-else", "kept");

    UseAnalyzer("no_results.sh");
    fs::remove(pids);
    EXPECT_EQ(Wait(Start()), 1);
    ::close(held);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"someone-else", "vocalith-analysis-live"}));
    EXPECT_EQ(test::ReadText(out), kOld);
}

TEST_F(ConvertAnalyzer, FloodedErrorOutputAndMissingResultsGiveOneLineThatNamesTheCause)
{
    struct Case {
        const char* fake;
        std::string shown;
    } cases[] = {
        {"flood.sh", "\\x1b[31mred\\x1b[0m last words"},
        {"no_results.sh", "ended without writing its results"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fake);
        UseAnalyzer(c.fake);
        fs::remove(pids);
        const pid_t pid = Start();
        EXPECT_EQ(Wait(pid), 1);
        const std::string err = Err();
        EXPECT_NE(err.find(c.shown), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_LT(err.size(), 2000u);
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << "outside text reaches the terminal raw";
        EXPECT_EQ(err.find(tmp.string()), std::string::npos) << "the message names a temporary path: " << err;
        ExpectCleanEnd(AnalyzerPids());
    }
}

// Sounds that are broken or lie about themselves, through the real Praat:
// one line on standard error (the sound library's decoder says nothing of
// its own there), naming the file as the user gave it, never a path in the
// private folder.
TEST_F(ConvertAnalyzer, BrokenSoundsGiveOneLineNamingTheFileAsGiven)
{
    std::string noise(6000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    const struct {
        const char* name;
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"broken.mp3", noise, "cannot read"},
        {"caf\xe9 \xff.mp3", noise, "cannot read"},
        {"lies.wav", std::string(), "is cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / c.name;
        if (c.bytes.empty())
            test::WriteText(input, WavHeaderAnnouncing(10'000'000) + std::string(2000, '\x10'));
        else
            test::WriteText(input, c.bytes);
        const pid_t pid = Start({}, input);
        EXPECT_EQ(Wait(pid), 1);
        const std::string err = Err();
        EXPECT_NE(err.find(c.shown), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.find(tmp.string()), std::string::npos) << "the message names a temporary path: " << err;
        EXPECT_EQ(err.find("sound.mp3"), std::string::npos) << err;
        EXPECT_TRUE(fs::is_empty(tmp));
        EXPECT_EQ(test::ReadText(out), kOld);
    }
}

// A preset file that cannot be read is named with the reason, not reported
// as a missing preset; nothing runs and nothing is written.
TEST_F(ConvertAnalyzer, UnreadablePresetFileIsNamedWithItsCause)
{
    UseAnalyzer("hang.sh");
    const fs::path presets = bin / "PRESET.ini";
    const struct {
        const char* what;
        void (*make)(const fs::path&);
        const char* cause;
    } cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "PRESET.ini"},
        {"NUL byte", [](const fs::path& p) { test::WriteText(p, std::string("[Male]\nMaxFF=5000\n\0x", 20)); }, "binary"},
        {"UTF-16", [](const fs::path& p) { test::WriteText(p, std::string("\xff\xfe[\0M\0", 6)); }, "binary"},
        {"pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, "PRESET.ini"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "PRESET.ini"},
        {"over 4 MiB", [](const fs::path& p) { test::WriteText(p, "[Male]\n" + std::string(5u << 20, ';')); }, "longer than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(presets);
        c.make(presets);
        fs::remove(pids);
        const pid_t pid = Start({"--preset", "Male"});
        EXPECT_EQ(Wait(pid), 1);
        const std::string err = Err();
        EXPECT_NE(err.find(c.cause), std::string::npos) << err;
        EXPECT_EQ(err.find("no preset"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(fs::exists(pids)) << "the analyzer ran";
        EXPECT_EQ(test::ReadText(out), kOld);
    }
    fs::remove_all(presets);
}

}  // namespace
}  // namespace vocalith

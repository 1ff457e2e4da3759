// Both programs follow the command-line conventions of the desktop: --help
// and --version print and end with 0, a wrong command line is told on
// standard error and ends with 2, and every message starts with the
// program's name.

#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vocalith::test {
namespace {

std::string Program(const char* name) { return (BinDir() / name).string(); }

// Lines of --help stay within 80 columns.
void ExpectWrapped(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_LE(line.size(), 80u) << line;
}

TEST(CommandLine, HelpAndVersionPrintAndEnd)
{
    struct Case {
        std::vector<std::string> args;
        std::string mustHold;
    } cases[] = {
        {{Program("vocalith-convert"), "--version"}, std::string("vocalith-convert ") + VOCALITH_VERSION + "\n"},
        {{Program("vocalith"), "--version"}, std::string("vocalith ") + VOCALITH_VERSION + "\n"},
        {{Program("vocalith"), "-v"}, std::string("vocalith ") + VOCALITH_VERSION + "\n"},
        {{Program("vocalith-convert"), "--help"}, "Usage: vocalith-convert [OPTION]... INPUT OUTPUT"},
        {{Program("vocalith"), "--help"}, "Usage: vocalith [options] [file]"},
        {{Program("vocalith"), "-h"}, "Usage: vocalith [options] [file]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // No display: help and version must not need one.
        std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult r = RunProgram(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_NE(r.out.find(c.mustHold), std::string::npos) << r.out;
        ExpectWrapped(r.out);
    }
    // Every option of the converter is explained in its help.
    const ProcessResult help = RunProgram({Program("vocalith-convert"), "--help"});
    for (const char* option : {"--frames", "--name", "--rate", "--info", "--help", "--version", "--preset", "--set",
                               "--vocoder", "--no-pitch", "--shift-oct", "--no-normalise", "--text", "--voice", "--wpm",
                               "--pitch", "--range"})
        EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos) << option;
}

TEST(CommandLine, AWrongCommandLineIsToldOnStandardErrorWithStatusTwo)
{
    struct Case {
        std::vector<std::string> args;
        std::string prefix;
    } cases[] = {
        {{Program("vocalith-convert")}, "vocalith-convert: "},
        {{Program("vocalith-convert"), "--bogus", "a.syx", "b.syx"}, "vocalith-convert: "},
        {{Program("vocalith-convert"), "a.syx"}, "vocalith-convert: "},
        {{Program("vocalith-convert"), "a.syx", "b.syx", "--frames"}, "vocalith-convert: "},
        {{Program("vocalith"), "--bogus"}, "vocalith: "},
        {{Program("vocalith"), "a.syx", "b.syx"}, "vocalith: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult r = RunProgram(argv);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind(c.prefix, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace vocalith::test

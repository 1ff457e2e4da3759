#include "settings/settings_store.h"

#include "model/error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vocalith {
namespace {

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir.path());
        Globals().CurrentTool = "Select";
        LoadGlobals();
    }
    std::filesystem::path ini() const { return dir / "Vocalith.ini"; }

    test::TempDir dir;
};

TEST_F(SettingsStore, NoFileGivesDefaultsAndNamesBothFiles)
{
    const TGlobals& g = Globals();
    EXPECT_FALSE(SettingsFileExists());
    EXPECT_EQ(g.midiinport, "");
    EXPECT_EQ(g.midioutport, "");
    EXPECT_EQ(g.DumpInterval, 10);
    EXPECT_EQ(g.BlockSize, 256);
    EXPECT_FALSE(g.ShowHintField);
    EXPECT_TRUE(g.HighQualityDisplay);
    EXPECT_EQ(g.CurrentTool, "Select");
    EXPECT_EQ(g.IniFileName, (dir / "Vocalith.ini").string());
    EXPECT_EQ(g.PresetFileName, (dir / "PRESET.ini").string());
    EXPECT_EQ(ReadIniString("MRU", "MRU1", "none"), "none");
    EXPECT_TRUE(LoadRecentFiles().empty());
}

TEST_F(SettingsStore, ReadsKeysWithoutRegardToCase)
{
    test::WriteText(ini(), "[MIDI]\nMIDIIN=Keys:in\nmidiOut = FS1R:in\ndumpinterval=40\nBLOCKSIZE=128\n"
                           "[ui]\nshowhintfield=1\nhighqualitydisplay=0\n");
    LoadGlobals();
    const TGlobals& g = Globals();
    EXPECT_EQ(g.midiinport, "Keys:in");
    EXPECT_EQ(g.midioutport, "FS1R:in");
    EXPECT_EQ(g.DumpInterval, 40);
    EXPECT_EQ(g.BlockSize, 128);
    EXPECT_TRUE(g.ShowHintField);
    EXPECT_FALSE(g.HighQualityDisplay);
    EXPECT_EQ(ReadIniString("Midi", "MIDIin", ""), "Keys:in");
}

TEST_F(SettingsStore, UnparsableValuesReadAsDefault)
{
    struct Case {
        const char* text;
        int expected;   // default 7
    };
    const Case cases[] = {
        {"12", 12}, {"-4", -4}, {"+5", 5}, {" 9 ", 9}, {"", 7}, {"abc", 7}, {"12abc", 7},
        {"1.5", 7}, {"99999999999", 7}, {"-", 7}, {"0x10", 7},
    };
    for (const auto& c : cases) {
        test::WriteText(ini(), std::string("[midi]\nBlockSize=") + c.text + "\n");
        EXPECT_EQ(ReadIniInteger("midi", "BlockSize", 7), c.expected) << '"' << c.text << '"';
    }
    // Any integer but 0 is true; text that is no integer is the default.
    for (const auto& [text, expected] : {std::pair{"2", true}, {"-1", true}, {"0", false}, {"true", false}, {"yes", false}}) {
        test::WriteText(ini(), std::string("[UI]\nShowHintField=") + text + "\n");
        EXPECT_EQ(ReadIniBool("UI", "ShowHintField", false), expected) << text;
    }
    test::WriteText(ini(), "[UI]\nHighQualityDisplay=on\n");
    LoadGlobals();
    EXPECT_TRUE(Globals().HighQualityDisplay);
}

TEST_F(SettingsStore, EveryWriteReachesTheFileAtOnceAndRefreshesTheRecord)
{
    Globals().CurrentTool = "LineDraw";
    WriteIniInteger("midi", "BlockSize", 2048);
    EXPECT_TRUE(SettingsFileExists());
    EXPECT_EQ(Globals().BlockSize, 2048);
    EXPECT_EQ(test::ReadText(ini()), "[midi]\nBlockSize=2048\n");

    WriteIniBool("UI", "HighQualityDisplay", false);
    EXPECT_FALSE(Globals().HighQualityDisplay);
    EXPECT_EQ(Globals().CurrentTool, "LineDraw");
    WriteIniBool("ui", "highqualitydisplay", true);
    EXPECT_TRUE(Globals().HighQualityDisplay);
    // The key keeps one entry whatever case the writer uses.
    const std::string written = test::ReadText(ini());
    EXPECT_NE(written.find("\nHighQualityDisplay=1\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("ighqualitydisplay"), std::string::npos) << written;
    EXPECT_EQ(written.find("=0"), std::string::npos) << written;

    // A file edited by hand between writes is read back, not overwritten from memory.
    test::WriteText(ini(), "; my comment\n[midi]\nMidiOut=FS1R\nBlockSize=64\n[Other]\nx=y\n");
    WriteSetting(kDumpInterval, 15);
    EXPECT_EQ(Globals().BlockSize, 64);
    EXPECT_EQ(Globals().DumpInterval, 15);
    const std::string text = test::ReadText(ini());
    EXPECT_NE(text.find("; my comment"), std::string::npos);
    EXPECT_NE(text.find("x=y"), std::string::npos);

    WriteIniString("MRU", "MRU1", "/a b/c.syx");
    EXPECT_EQ(ReadIniString("mru", "mru1", ""), "/a b/c.syx");
    DeleteIniKey("MRU", "mru1");
    EXPECT_EQ(ReadIniString("MRU", "MRU1", "gone"), "gone");
}

// An older file names the ports by their list positions. They are read once,
// turned into the names of the devices at those positions now, and stored so.
TEST_F(SettingsStore, PortPositionsOfAnOlderFileBecomeNamesOnce)
{
    const std::vector<std::string> inputs{"Keys:out", "FS1R:out"};
    const std::vector<std::string> outputs{"FS1R:in", "Other:in"};
    struct Case {
        const char* file;
        const char* input;    // names afterwards
        const char* output;
        bool rewritten;       // the positions replaced by names in the file
    };
    const Case cases[] = {
        {"[midi]\nmidiinport=2\nmidioutport=1\n", "FS1R:out", "FS1R:in", true},
        {"[midi]\nmidiinport=0\nmidioutport=3\n", "", "", true},          // beyond the list: none
        {"[midi]\nmidioutport=-1\n", "", "", false},
        {"[midi]\nMidiIn=Keys:out\nmidioutport=2\n", "Keys:out", "Other:in", true},
        {"[midi]\nMidiOut=Gone:in\nmidioutport=1\n", "", "Gone:in", false},   // a name wins
    };
    for (const auto& c : cases) {
        test::WriteText(ini(), c.file);
        LoadGlobals();
        AdoptPortPositions(inputs, outputs);
        EXPECT_EQ(Globals().midiinport, c.input) << c.file;
        EXPECT_EQ(Globals().midioutport, c.output) << c.file;
        const std::string text = test::ReadText(ini());
        EXPECT_EQ(text.find("port=") == std::string::npos, c.rewritten) << text;
        // Read back from the file, and never turned again.
        LoadGlobals();
        EXPECT_EQ(Globals().midioutport, c.output) << c.file;
        EXPECT_EQ(Globals().midioutPosition, 0) << c.file;
    }

    // A file that cannot be written keeps the names for this run and says so once.
    test::WriteText(ini(), "[midi]\nmidioutport=2\n");
    LoadGlobals();
    std::filesystem::permissions(ini(), std::filesystem::perms::owner_read);
    EXPECT_THROW(AdoptPortPositions(inputs, outputs), Error);
    EXPECT_EQ(Globals().midioutport, "Other:in");
    EXPECT_EQ(test::ReadText(ini()), "[midi]\nmidioutport=2\n");
    std::filesystem::permissions(ini(), std::filesystem::perms::owner_all);
}

TEST_F(SettingsStore, RecentFilesKeepTheirOrderAndDropKeysBeyondTheList)
{
    std::vector<std::string> eight;
    for (int i = 1; i <= 8; ++i)
        eight.push_back("/music/f" + std::to_string(i) + ".syx");
    StoreRecentFiles(eight);
    EXPECT_EQ(LoadRecentFiles(), eight);
    EXPECT_EQ(ReadIniString("MRU", "MRU8", ""), "/music/f8.syx");

    const std::vector<std::string> three{"/x/c.syx", "/x/b.wav", "/x/a.mod"};
    StoreRecentFiles(three);
    EXPECT_EQ(LoadRecentFiles(), three);
    for (int n = 4; n <= 8; ++n)
        EXPECT_EQ(ReadIniString("MRU", "MRU" + std::to_string(n), "absent"), "absent") << n;

    // Empty keys are no entries; the list closes up behind them.
    test::WriteText(ini(), "[MRU]\nMRU1=/a.syx\nMRU2=\nMRU3=/c.syx\nMRU9=/i.syx\n");
    EXPECT_EQ(LoadRecentFiles(), (std::vector<std::string>{"/a.syx", "/c.syx"}));

    // A name with a line break would forge a line of its own; it is not stored.
    StoreRecentFiles({"/ok.syx", "/evil\n[midi]\nMidiOut=evil.syx", "/fine.syx"});
    EXPECT_EQ(LoadRecentFiles(), (std::vector<std::string>{"/ok.syx", "/fine.syx"}));
    EXPECT_EQ(Globals().midioutport, "");
    EXPECT_THROW(WriteIniString("MRU", "MRU1", "a\rb"), Error);
}

// Where the settings and the shipped files are looked for: beside the
// program, or installed as bin/ and share/vocalith/; settings in the user's
// folder stay there.
TEST_F(SettingsStore, FoldersOfAnInstalledAndAPortableProgram)
{
    test::TempDir root;
    const auto bin = root / "bin";
    const auto share = root / "share" / "vocalith";
    const auto user = root / "user";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(share);
    std::filesystem::create_directories(user);
    test::WriteText(share / "EMPTY.SYX", "x");
    test::WriteText(share / "PRESET.ini", "[Male]\nMaxFF=5000\n");
    SetProgramDir(bin);
    SetUserConfigDir(user);

    EXPECT_EQ(DataDir(), share);
    EXPECT_EQ(ConfigDir(), bin) << "a writable program folder keeps its settings";
    test::WriteText(user / "Vocalith.ini", "[midi]\nBlockSize=48\n");
    EXPECT_EQ(ConfigDir(), user) << "settings in the user's folder stay there";
    LoadGlobals();
    EXPECT_EQ(Globals().BlockSize, 48);
    EXPECT_EQ(test::ReadText(user / "PRESET.ini"), "[Male]\nMaxFF=5000\n") << "the shipped presets are copied";
    test::WriteText(bin / "Vocalith.ini", "");
    EXPECT_EQ(ConfigDir(), bin) << "a settings file beside the program wins";

    test::WriteText(bin / "EMPTY.SYX", "x");
    EXPECT_EQ(DataDir(), bin) << "files beside the program win";
    SetProgramDir(root / "gone");
    EXPECT_EQ(ConfigDir(), user);

    SetUserConfigDir({});
    SetProgramDir(dir.path());
    LoadGlobals();
}

// Settings beside a program whose folder cannot be written move to the
// user's configuration folder, where they can change; the file beside the
// program is kept as it is. The program runs as a user who may not write
// into its folder (run as root, as another user: root may write anywhere).
TEST_F(SettingsStore, SettingsBesideAReadOnlyProgramMoveToTheUsersFolder)
{
    test::TempDir root;
    const auto bin = root / "bin";
    const auto user = root / "user" / "Vocalith";
    std::filesystem::create_directories(bin);
    const std::string shipped = "[midi]\nBlockSize=48\n[MRU]\nMRU1=/a.syx\n";
    test::WriteText(bin / "Vocalith.ini", shipped);
    test::WriteText(bin / "EMPTY.SYX", "x");
    test::WriteText(bin / "PRESET.ini", "[Male]\nMaxFF=5000\n");
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        for (const auto& p : {root.path(), bin})
            ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(bin.c_str(), 0555), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        if (asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        SetProgramDir(bin);
        SetUserConfigDir(user);
        LoadGlobals();
        bool ok = Globals().IniFileName == (user / "Vocalith.ini").string() && Globals().BlockSize == 48;
        try {
            WriteIniInteger("midi", "DumpInterval", 20);
        } catch (...) {
            ok = false;
        }
        ok = ok && Globals().DumpInterval == 20 && LoadRecentFiles() == std::vector<std::string>{"/a.syx"};
        ::_exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string moved = test::ReadText(user / "Vocalith.ini");
    EXPECT_NE(moved.find("BlockSize=48"), std::string::npos) << moved;
    EXPECT_NE(moved.find("DumpInterval=20"), std::string::npos) << moved;
    EXPECT_EQ(test::ReadText(user / "PRESET.ini"), "[Male]\nMaxFF=5000\n");
    EXPECT_EQ(test::ReadText(bin / "Vocalith.ini"), shipped);
    ::chmod(bin.c_str(), 0755);
}

TEST_F(SettingsStore, UnwritableFileIsReportedAndChangesNothing)
{
    WriteIniInteger("midi", "BlockSize", 32);
    const std::string before = test::ReadText(ini());

    // The settings file is in the way as a folder: the record stays as it was.
    {
        test::TempDir blocked;
        std::filesystem::create_directory(blocked / "Vocalith.ini");
        SetProgramDir(blocked.path());
        const std::string path = (blocked / "Vocalith.ini").string();
        try {
            WriteIniInteger("midi", "BlockSize", 99);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Unable to write to " + path + ": ", 0), 0u) << e.what();
        }
        EXPECT_EQ(Globals().BlockSize, 32);
        EXPECT_EQ(Globals().IniFileName, ini().string());
        EXPECT_THROW(StoreRecentFiles({"/a.syx"}), Error);
        EXPECT_EQ(ReadIniInteger("midi", "BlockSize", 5), 5);
    }
    // A program folder that does not exist sends the settings to the user's
    // configuration folder; one that cannot be made either is an error.
    SetProgramDir(dir / "missing");
    SetUserConfigDir("/proc/vocalith-none");
    EXPECT_THROW(WriteIniBool("UI", "ShowHintField", true), Error);
    SetUserConfigDir({});
    EXPECT_FALSE(Globals().ShowHintField);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    SetProgramDir(dir.path());
    EXPECT_EQ(test::ReadText(ini()), before);
}

// A damaged or read-only settings file is kept byte for byte: the write is
// refused with its reason and the file stays as it was.
TEST_F(SettingsStore, DamagedOrReadOnlyFilesAreKeptAndTheWriteSaysWhy)
{
    const struct {
        const char* what;
        std::string bytes;
        bool readOnly;
        const char* why;
    } cases[] = {
        {"a NUL byte", std::string("[midi]\nBlockSize=32\n\0[UI]\nGeometry=abc\n", 36), false, "binary"},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0", 12), false, "binary"},
        {"UTF-16", std::string("\xff\xfe[\0m\0i\0d\0i\0]\0", 14), false, "binary"},
        {"read-only", "[midi]\nBlockSize=32\n", true, "read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(ini());
        test::WriteText(ini(), c.bytes);
        if (c.readOnly)
            std::filesystem::permissions(ini(), std::filesystem::perms::owner_read);
        try {
            WriteIniInteger("midi", "BlockSize", 99);
            ADD_FAILURE() << "written";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
        EXPECT_EQ(test::ReadText(ini()), c.bytes);
        std::filesystem::permissions(ini(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

// Two programs writing at once: each write re-reads the file under the
// folder's lock, so no update of either is lost.
TEST_F(SettingsStore, ConcurrentWritersLoseNothing)
{
    constexpr int kWrites = 150;
    // Made without string concatenation, which GCC 12 at -O3 takes for an
    // overlapping copy (a false -Wrestrict, GCC bug 105651).
    const auto key = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "k%d", i);
        return std::string(text);
    };
    const pid_t child = ::fork();
    if (child == 0) {
        int failures = 0;
        for (int i = 0; i < kWrites; ++i) {
            try {
                WriteIniInteger("child", key(i), i);
            } catch (...) {
                ++failures;
            }
        }
        ::_exit(failures == 0 ? 0 : 1);
    }
    for (int i = 0; i < kWrites; ++i)
        WriteIniInteger("parent", key(i), i);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(ReadIniInteger("parent", key(i), -1), i);
        EXPECT_EQ(ReadIniInteger("child", key(i), -1), i);
    }
}

// An empty preset file (what a copy onto a full disk leaves) is replaced by
// the shipped one at the next start.
TEST_F(SettingsStore, EmptyPresetFileIsReplacedByTheShippedOne)
{
    test::TempDir root;
    const auto bin = root / "bin";
    const auto share = root / "share" / "vocalith";
    const auto user = root / "user";
    for (const auto& d : {bin, share, user})
        std::filesystem::create_directories(d);
    test::WriteText(share / "EMPTY.SYX", "x");
    test::WriteText(share / "PRESET.ini", "[Male]\nMaxFF=5000\n");
    test::WriteText(user / "Vocalith.ini", "[midi]\nBlockSize=48\n");
    test::WriteText(user / "PRESET.ini", "");
    SetProgramDir(bin);
    SetUserConfigDir(user);
    LoadGlobals();
    EXPECT_EQ(test::ReadText(user / "PRESET.ini"), "[Male]\nMaxFF=5000\n");
    SetUserConfigDir({});
    SetProgramDir(dir.path());
    LoadGlobals();
}

}  // namespace
}  // namespace vocalith

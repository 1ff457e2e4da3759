#include "model/file_io.h"
#include "model/fseq.h"
#include "model/importers.h"
#include "model/praat_readers.h"
#include "model/sysex.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace vocalith;
namespace fs = std::filesystem;

namespace {

std::string Convert() { return (test::BinDir() / "vocalith-convert").string(); }

test::ProcessResult RunConvert(std::vector<std::string> args)
{
    args.insert(args.begin(), Convert());
    return test::RunProgram(args);
}

TFSeq Load(const fs::path& file)
{
    TFSeq f = test::TemplateFSeq();
    EXPECT_TRUE(FSeqLoadSysex(f, file)) << file;
    return f;
}

// A module whose first pattern plays period 428 (note 60) on channel 1 with
// volume 32 at row 0, and period 856 (note 48) on channel 4 at row 1.
Bytes SmallModule()
{
    Bytes mod(5180, 0);
    std::copy_n("M.K.", 4, mod.begin() + 1080);
    auto cell = [&](int row, int channel, int period, int effect, int param) {
        std::uint8_t* c = &mod[1084 + (row * 4 + channel) * 4];
        c[0] = static_cast<std::uint8_t>((period >> 8) & 0x0F);
        c[1] = static_cast<std::uint8_t>(period & 0xFF);
        c[2] = static_cast<std::uint8_t>(effect & 0x0F);
        c[3] = static_cast<std::uint8_t>(param);
    };
    cell(0, 0, 428, 12, 32);
    cell(1, 3, 856, 0, 0);
    return mod;
}

// Fixed 62-byte records: heading, then F0 100 Hz, F1 440 Hz at 30.0 dB, voiced.
std::string TextDump(int records)
{
    auto record = [](const std::string& body) {
        std::string r = body;
        r.resize(60, ' ');
        return r + "\r\n";
    };
    std::string text = record("  F0   F1   A1   F2   A2   F3   A3   F4   A4        V");
    for (int i = 0; i < records; ++i)
        text += record("  100  440 30.0  990 20.0 2500 10.0 3500  5.0         0");
    return text;
}

}  // namespace

TEST(Convert, SyxOfEachFrameCountRoundTripsAndInfoReportsIt)
{
    test::TempDir dir;
    for (int format = 0; format < 4; ++format) {
        TFSeq f = test::TemplateFSeq();
        FSeqSetHeader(f, HeaderField::FrameFormat, format);
        FSeqSetName(f, "Round" + std::to_string(format));
        FSeqSetHeader(f, HeaderField::LoopStart, 5);
        FSeqSetPitch(f, 3, 9000 + format);
        const fs::path in = dir / ("in" + std::to_string(format) + ".syx");
        FSeqSaveSysex(f, in);

        const fs::path out = dir / ("out" + std::to_string(format) + ".syx");
        const auto r = RunConvert({in.string(), out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty());
        EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(in)) << "format " << format;

        const auto info = RunConvert({"--info", out.string()});
        ASSERT_EQ(info.status, 0) << info.err;
        const int frames = 128 * (format + 1);
        EXPECT_NE(info.out.find("\"name\": \"Round" + std::to_string(format) + "  \""), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("\"frames\": " + std::to_string(frames)), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("\"frameFormat\": " + std::to_string(format)), std::string::npos);
        EXPECT_NE(info.out.find("\"loopStart\": 5"), std::string::npos);
        EXPECT_NE(info.out.find("\"address\": [96, 0, 0]"), std::string::npos);
        EXPECT_NE(info.out.find("\"checksumOk\": true"), std::string::npos);
    }
}

// ".fsq" is the same bulk dump under another name, as the editor saves it.
TEST(Convert, FsqOutputIsTheBulkDump)
{
    test::TempDir dir;
    TFSeq f = test::TemplateFSeq();
    FSeqSetName(f, "Fsq");
    FSeqSaveSysex(f, dir / "in.syx");
    const auto r = RunConvert({(dir / "in.syx").string(), (dir / "out.FSQ").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(dir / "out.FSQ"), ReadFileBytes(dir / "in.syx"));
}

TEST(Convert, InfoPrintsEveryHeaderKeyAsJson)
{
    if (!test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "python3 missing";
    test::TempDir dir;
    TFSeq f = test::TemplateFSeq();
    FSeqSetAddress(f, 0x61, 0, 2);
    std::vector<std::uint8_t> msg(static_cast<std::size_t>(SysexLength(f)));
    FSeqToSysex(f, msg.data());
    msg[msg.size() - 2] ^= 1;   // a damaged checksum is reported, not refused
    WriteFileAtomic(dir / "mem3.syx", Bytes(msg.begin(), msg.end()));

    const auto info = RunConvert({"--info", (dir / "mem3.syx").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    test::WriteText(dir / "info.json", info.out);
    const auto check = test::RunProgram({"/usr/bin/python3", "-c",
        "import json,sys; d=json.load(open(sys.argv[1]));"
        "keys=['name','frames','loopStart','loopEnd','loopMode','speedAdjust','velToSpeed','pitchMode',"
        "'noteAssign','tune','delay','frameFormat','endPoint','device','address','checksum','checksumOk',"
        "'message','messages','unlisted'];"
        "assert set(d)==set(keys), sorted(d);"
        "assert d['name']=='untitled' and d['frames']==512 and d['loopEnd']==511 and d['tune']==63, d;"
        "assert d['address']==[97,0,2] and d['checksumOk'] is False, d;"
        "assert d['message']==1 and len(d['messages'])==1 and d['messages'][0]['fseq'] is True, d",
        (dir / "info.json").string()});
    EXPECT_EQ(check.status, 0) << check.err << info.out;
}

// A bank: --info lists every message and reads the FSeq --index names; a
// conversion takes the same --index. A damaged dump stops a conversion with
// its warning on standard error unless --force.
TEST(Convert, SeveralDumpsTakeAnIndexAndADamagedOneNeedsForce)
{
    test::TempDir dir;
    auto message = [](const char* name, int format) {
        TFSeq f = test::TemplateFSeq();
        FSeqSetName(f, name);
        FSeqSetHeader(f, HeaderField::FrameFormat, format);
        FSeqSetAddress(f, 0x61, 0, static_cast<std::uint8_t>(format));
        Bytes b(static_cast<std::size_t>(SysexLength(f)));
        FSeqToSysex(f, b.data());
        return b;
    };
    const Bytes one = message("One", 0);
    const Bytes two = message("Two", 1);
    const Bytes parameter{0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x16, 0x00, 0x01, 0xF7};
    Bytes bank = one;
    bank.insert(bank.end(), parameter.begin(), parameter.end());
    bank.insert(bank.end(), two.begin(), two.end());
    WriteFileAtomic(dir / "bank.syx", bank);

    auto info = RunConvert({"--info", (dir / "bank.syx").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"name\": \"One     \""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"message\": 1,"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"text\": \"parameter change, 10 bytes: skipped\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"text\": \"FSeq \\\"Two\\\", 256 frames, internal FSeq 2\""), std::string::npos) << info.out;
    info = RunConvert({"--info", (dir / "bank.syx").string(), "--index", "2"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"name\": \"Two     \""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"message\": 3,"), std::string::npos) << info.out;

    auto r = RunConvert({(dir / "bank.syx").string(), (dir / "two.syx").string(), "--index", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes expected = two;
    expected[kPosAddressHigh] = 0x60;   // saved to the edit buffer
    expected[kPosAddressLow] = 0;
    expected[expected.size() - 2] = static_cast<std::uint8_t>((expected[expected.size() - 2] + 0x61 - 0x60 + 1) & 0x7F);
    EXPECT_EQ(ReadFileBytes(dir / "two.syx"), expected);
    r = RunConvert({(dir / "bank.syx").string(), (dir / "three.syx").string(), "--index", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the file holds 2 FSeqs"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "three.syx"));

    Bytes damaged = one;
    damaged[500] ^= 0x01;
    WriteFileAtomic(dir / "damaged.syx", damaged);
    r = RunConvert({(dir / "damaged.syx").string(), (dir / "out.syx").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the checksum does not match: the file may be damaged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.syx"));
    r = RunConvert({(dir / "damaged.syx").string(), (dir / "out.syx").string(), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: FSeq \"One\""), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / "out.syx"));
}

TEST(Convert, ImportsGetTheHeaderStepAndOptions)
{
    test::TempDir dir;
    WriteFileAtomic(dir / "TrackerSong.mod", SmallModule());
    test::WriteText(dir / "vowel.txt", TextDump(600));

    {
        const auto r = RunConvert({(dir / "TrackerSong.mod").string(), (dir / "m.syx").string(), "--frames", "256"});
        ASSERT_EQ(r.status, 0) << r.err;
        const TFSeq f = Load(dir / "m.syx");
        EXPECT_EQ(FSeqFrameCount(f), 256);
        EXPECT_EQ(FSeqGetName(f), "TrackerS");
        EXPECT_EQ(FSeqGetHeader(f, HeaderField::Delay), 0);
        EXPECT_EQ(FSeqGetHeader(f, HeaderField::EndPoint), 255);
        EXPECT_EQ(FSeqGetHeader(f, HeaderField::LoopEnd), 255);
        EXPECT_EQ(FSeqGetVFreq(f, 0, 0), ModNoteToFreqValue(60));
        EXPECT_EQ(FSeqGetVLevel(f, 0, 0), 63);
        EXPECT_EQ(FSeqGetPitch(f, 4), ModNoteToFreqValue(48));
    }
    {
        const auto r = RunConvert({(dir / "vowel.txt").string(), (dir / "t.syx").string(), "--name", "Ahh"});
        ASSERT_EQ(r.status, 0) << r.err;
        const TFSeq f = Load(dir / "t.syx");
        EXPECT_EQ(FSeqGetName(f), "Ahh     ");
        EXPECT_EQ(FSeqFrameCount(f), 512);
        EXPECT_EQ(FSeqGetVFreq(f, 0, 0), HzToFreqValue(std::uint16_t{440}));
        // 30 dB, 39.8 steps of 0.753 dB.
        EXPECT_EQ(FSeqGetVLevel(f, 511, 0), 127 - 40) << "600 records fill every frame, the last one included";
    }
}

TEST(Convert, MidiOutputIsAStandardMidiFile)
{
    test::TempDir dir;
    TFSeq f = test::TemplateFSeq();
    FSeqSaveSysex(f, dir / "in.syx");
    const auto r = RunConvert({(dir / "in.syx").string(), (dir / "out.mid").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes mid = ReadFileBytes(dir / "out.mid");
    ASSERT_GE(mid.size(), 14u);
    EXPECT_EQ(std::string(mid.begin(), mid.begin() + 4), "MThd");
    EXPECT_EQ(mid[9], 1);    // format 1
    EXPECT_EQ(mid[11], 9);   // nine tracks
    EXPECT_EQ(mid[12] * 256 + mid[13], 180);
}

TEST(Convert, BadInputFailsWithOneLineAndWritesNothing)
{
    test::TempDir dir;
    TFSeq f = test::TemplateFSeq();
    FSeqSaveSysex(f, dir / "good.syx");
    Bytes voice = ReadFileBytes(dir / "good.syx");
    voice[6] = 0x51;
    WriteFileAtomic(dir / "voice.syx", voice);
    WriteFileAtomic(dir / "short.syx", Bytes(voice.begin(), voice.begin() + 3000));
    WriteFileAtomic(dir / "short.mod", Bytes(100, 0));
    test::WriteText(dir / "bad.txt", TextDump(1).substr(0, 62) + "  1x0  440 30.0  990 20.0 2500 10.0 3500  5.0         0" + std::string(5, ' ') + "\r\n");
    test::WriteText(dir / "song.xyz", "?");

    struct Case {
        std::vector<std::string> args;
        std::string mustName;   // text the error line must hold
        int status = 1;         // 2 for a wrong command line
    } cases[] = {
        {{(dir / "voice.syx").string(), (dir / "o1.syx").string()}, "voice.syx"},
        {{(dir / "missing.syx").string(), (dir / "o2.syx").string()}, "missing.syx"},
        {{(dir / "short.syx").string(), (dir / "o3.syx").string()}, "short.syx"},
        {{(dir / "short.mod").string(), (dir / "o4.syx").string()}, "short.mod"},
        {{(dir / "bad.txt").string(), (dir / "o5.syx").string()}, "bad.txt"},
        {{(dir / "song.xyz").string(), (dir / "o6.syx").string()}, "song.xyz"},
        {{(dir / "good.syx").string(), (dir / "o7.txt").string()}, "o7.txt", 2},
        {{(dir / "good.syx").string(), (dir / "no-such-dir" / "o8.syx").string()}, "o8.syx"},
        {{(dir / "good.syx").string(), (dir / "o9.syx").string(), "--frames", "100"}, "--frames", 2},
        {{"--info", (dir / "voice.syx").string()}, "voice.syx"},
    };
    for (const auto& c : cases) {
        const auto r = RunConvert(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.mustName), std::string::npos) << r.err;
    }
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("o", 0), std::string::npos) << entry.path();
}

// ---- hostile inputs, odd names and special targets ----------------------------

namespace {

// Runs the converter inside a folder, for relative names.
test::ProcessResult RunConvertIn(const fs::path& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), {"sh", "-c", "cd \"$0\" && exec \"$@\"", dir.string(), Convert()});
    return test::RunProgram(args);
}

void ExpectOneLineNaming(const test::ProcessResult& r, const std::string& shown, int status = 1)
{
    EXPECT_EQ(r.status, status);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
}

}  // namespace

TEST(Convert, PipesDevicesAndHugeFilesAreRefusedWithoutReadingThem)
{
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.syx").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.syx");
    fs::create_symlink("/dev/zero", dir / "zero.txt");
    {
        // Sparse: 2 GiB long, no disk space taken.
        std::ofstream huge(dir / "huge.syx");
        huge.seekp((std::streamoff{1} << 31) - 1);
        huge.put('\0');
    }
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {{(dir / "pipe.syx").string(), (dir / "o1.syx").string()}, "pipe.syx\". It is a named pipe"},
        {{"--info", (dir / "pipe.syx").string()}, "pipe.syx\". It is a named pipe"},
        {{(dir / "pipe.wav").string(), (dir / "o2.syx").string()}, "pipe.wav\". It is a named pipe"},
        {{(dir / "zero.syx").string(), (dir / "o3.syx").string()}, "zero.syx\". It is a device"},
        {{(dir / "zero.txt").string(), (dir / "o4.syx").string()}, "zero.txt\". It is a device"},
        {{(dir / "huge.syx").string(), (dir / "o5.syx").string()}, "huge.syx\". It is longer than the 4194304 bytes"},
        {{"--info", (dir / "huge.syx").string()}, "huge.syx\". It is longer than the 4194304 bytes"},
        {{dir.path().string(), (dir / "o6.syx").string()}, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        ExpectOneLineNaming(RunConvert(c.args), c.shown);
    }
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string()[0], 'o') << entry.path();
}

// Targets that are no regular file are refused with one line and stay as
// they were: a pipe, a device node behind a link (a private copy of
// /dev/null's node), and links that loop.
TEST(Convert, OddTargetsAreRefusedAndKept)
{
    test::TempDir dir;
    TFSeq f = test::TemplateFSeq();
    FSeqSaveSysex(f, dir / "in.syx");
    ASSERT_EQ(::mkfifo((dir / "pipe.syx").c_str(), 0600), 0);
    fs::create_symlink("pipe.syx", dir / "to-pipe.mid");
    const bool haveNode = ::mknod((dir / "node").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    fs::create_symlink("node", dir / "to-node.syx");
    fs::create_symlink("loop-b.syx", dir / "loop-a.syx");
    fs::create_symlink("loop-a.syx", dir / "loop-b.syx");
    for (const char* target : {"pipe.syx", "to-pipe.mid", "to-node.syx", "loop-a.syx"}) {
        SCOPED_TRACE(target);
        if (std::string(target) == "to-node.syx" && !haveNode)
            continue;
        const auto r = RunConvert({(dir / "in.syx").string(), (dir / target).string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(target), std::string::npos) << r.err;
    }
    struct stat st {};
    EXPECT_EQ(::lstat((dir / "pipe.syx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (haveNode) {
        EXPECT_EQ(::lstat((dir / "node").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a.syx"));
    EXPECT_TRUE(fs::is_symlink(dir / "loop-b.syx"));
}

TEST(Convert, SavingOverATargetKeepsItsRightsOwnerAndLinks)
{
    test::TempDir dir;
    TFSeq f = test::TemplateFSeq();
    FSeqSaveSysex(f, dir / "in.syx");
    const Bytes expected = ReadFileBytes(dir / "in.syx");
    auto mode = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st;
    };

    // A private target stays private, and keeps its owner where we may set it.
    for (const char* name : {"private.syx", "private.mid"}) {
        test::WriteText(dir / name, "old");
        ASSERT_EQ(::chmod((dir / name).c_str(), 0600), 0);
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown((dir / name).c_str(), 65534, 65534), 0);
        }
        const auto r = RunConvert({(dir / "in.syx").string(), (dir / name).string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const struct stat st = mode(dir / name);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
        if (root) {
            EXPECT_EQ(st.st_uid, 65534u) << name;
            EXPECT_EQ(st.st_gid, 65534u) << name;
        }
        EXPECT_NE(test::ReadText(dir / name), "old");
    }

    // A symlinked target is written through; the link stays a link.
    fs::create_directory(dir / "real");
    test::WriteText(dir / "real" / "target.syx", "old");
    ASSERT_EQ(::chmod((dir / "real" / "target.syx").c_str(), 0640), 0);
    fs::create_symlink("real/target.syx", dir / "link.syx");
    {
        const auto r = RunConvert({(dir / "in.syx").string(), (dir / "link.syx").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(dir / "link.syx"));
        EXPECT_EQ(ReadFileBytes(dir / "real" / "target.syx"), expected);
        EXPECT_EQ(mode(dir / "real" / "target.syx").st_mode & 07777, 0640u);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator{}), 1)
            << "no temporary file is left beside the target";
    }

    // A new file gets 0666 less the umask, set without changing the umask.
    {
        const mode_t mask = ::umask(027);
        const auto r = RunConvert({(dir / "in.syx").string(), (dir / "new.syx").string()});
        ::umask(mask);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(mode(dir / "new.syx").st_mode & 07777, 0640u);
    }

    // Names up to the file system's 255 bytes, though the temporary name is longer.
    for (std::size_t length : {248u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".syx";
        const auto r = RunConvert({(dir / "in.syx").string(), (dir / name).string()});
        ASSERT_EQ(r.status, 0) << length << ": " << r.err;
        EXPECT_EQ(ReadFileBytes(dir / name), expected);
    }
}

// A save killed before its rename leaves its hidden temporary file; the next
// save of the same target removes it. A temporary file that a living save
// holds stays, and so do files of other targets and names of another form.
TEST(Convert, KilledSavesLeaveNoTemporaryFilesBehindTheNextSave)
{
    test::TempDir dir;
    TFSeq f = test::TemplateFSeq();
    FSeqSaveSysex(f, dir / "in.syx");
    for (const char* name : {".out.syx.Ab3dE9", ".out.syx.zzzzzz", ".out.syx.held00", ".other.syx.Ab3dE9",
                             ".out.syx.toolong7", ".out.syx.a-b_cd"})
        test::WriteText(dir / name, "left by a killed save");
    const int held = ::open((dir / ".out.syx.held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const auto r = RunConvert({(dir / "in.syx").string(), (dir / "out.syx").string()});
    ::close(held);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".other.syx.Ab3dE9", ".out.syx.a-b_cd", ".out.syx.held00",
                                              ".out.syx.toolong7", "in.syx", "out.syx"}));
}

// A file of 4 MiB: F0 bytes and one dump. --info says what the junk is in
// one entry, and lists a bounded number of other messages with a count of
// the rest, so its output stays a few kilobytes.
TEST(Convert, InfoSumsUpJunkAndBoundsTheList)
{
    test::TempDir dir;
    TFSeq f = test::TemplateFSeq();
    Bytes dump(static_cast<std::size_t>(SysexLength(f)));
    FSeqToSysex(f, dump.data());
    // As much junk as the file may hold beside the dump.
    Bytes junk((4u << 20) - dump.size(), 0xF0);
    junk.insert(junk.end(), dump.begin(), dump.end());
    WriteFileAtomic(dir / "junk.syx", junk);
    auto info = RunConvert({"--info", (dir / "junk.syx").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_LT(info.out.size(), 4096u);
    EXPECT_NE(info.out.find("\"text\": \"4,168,661 bytes of unterminated messages: skipped\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"message\": 2,"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"unlisted\": 0}"), std::string::npos) << info.out;

    // Two dumps, each followed by 64 small messages of another instrument.
    Bytes many;
    for (int d = 0; d < 2; ++d) {
        many.insert(many.end(), dump.begin(), dump.end());
        for (int i = 0; i < 64; ++i)
            many.insert(many.end(), {0xF0, 0x41, static_cast<std::uint8_t>(i), 0xF7});
    }
    WriteFileAtomic(dir / "many.syx", many);
    info = RunConvert({"--info", (dir / "many.syx").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    std::size_t listed = 0;
    for (auto at = info.out.find("manufacturer 41"); at != std::string::npos; at = info.out.find("manufacturer 41", at + 1))
        ++listed;
    EXPECT_EQ(listed, 100u);
    EXPECT_EQ(std::count(info.out.begin(), info.out.end(), '\n'), 1);
    EXPECT_NE(info.out.find("\"unlisted\": 28}"), std::string::npos) << info.out;
}

TEST(Convert, MessagesShowEveryByteOfANameQuoted)
{
    test::TempDir dir;
    TFSeq f = test::TemplateFSeq();
    FSeqSaveSysex(f, dir / "in.syx");
    fs::create_directory(dir / "taken\r.mid");
    struct Case {
        std::vector<std::string> args;
        std::string shown;
        int status = 1;   // 2: an output name of no known type is a wrong command line
    } cases[] = {
        {{(dir / "no\nsuch.syx").string(), (dir / "o.syx").string()}, "/no\\nsuch.syx\": no such file"},
        {{(dir / "esc\x1b[2J.txt").string(), (dir / "o.syx").string()}, "/esc\\x1b[2J.txt\""},
        {{"--info", (dir / "a\"b\\c.syx").string()}, "/a\\\"b\\\\c.syx\""},
        {{(dir / "in.syx").string(), (dir / "gone" / "x\n.mid").string()}, "Cannot create file \"" + (dir / "gone").string() + "/x\\n.mid\""},
        {{(dir / "in.syx").string(), (dir / "taken\r.mid").string()}, "/taken\\r.mid\""},
        {{(dir / "in.syx").string(), (dir / "bad\xc2\x9b.mid\xff").string()}, "/bad\\xc2\\x9b.mid\\xff\"", 2},
        // Bidirectional controls would show the name reordered: "txt.exe" as "exe.txt".
        {{(dir / "a\xe2\x80\xaetxt.exe").string(), (dir / "o.syx").string()}, "/a\\xe2\\x80\\xaetxt.exe\""},
        {{(dir / "b\xe2\x81\xa6" "c\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c.syx").string(), (dir / "o.syx").string()},
         "/b\\xe2\\x81\\xa6c\\xe2\\x81\\xa9\\xe2\\x80\\x8f\\xd8\\x9c.syx\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ExpectOneLineNaming(RunConvert(c.args), c.shown, c.status);
    }
}

TEST(Convert, DoubleDashEndsTheOptions)
{
    test::TempDir dir;
    test::WriteText(dir / "-x.txt", TextDump(10));
    {
        const auto r = RunConvertIn(dir.path(), {"-x.txt", "out.syx"});
        ExpectOneLineNaming(r, "unknown option \"-x.txt\"", 2);
    }
    {
        const auto r = RunConvertIn(dir.path(), {"--frames", "128", "--", "-x.txt", "--name"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("\"--name\": unknown output type"), std::string::npos) << r.err;
    }
    const auto r = RunConvertIn(dir.path(), {"--frames", "128", "--", "-x.txt", "-out.syx"});
    ASSERT_EQ(r.status, 0) << r.err;
    const TFSeq out = Load(dir / "-out.syx");
    EXPECT_EQ(FSeqFrameCount(out), 128);
    EXPECT_EQ(FSeqGetName(out), "-x      ");
    const auto info = RunConvertIn(dir.path(), {"--info", "--", "-out.syx"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"frames\": 128"), std::string::npos) << info.out;
}

TEST(Convert, NamesTakeOneQuestionMarkPerCharacter)
{
    test::TempDir dir;
    struct Case {
        std::string file, name;
    } cases[] = {
        {"h\xc3\xa9llo.txt", "h?llo   "},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\xa3\xb0.txt", "?????   "},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.txt", "????????"},
        {"\xf0\x9f\x8e\xb5 song.txt", "? song  "},
        {"lat\xe9n.txt", "lat?n   "},   // Latin-1, no UTF-8: one '?' per byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteText(dir / c.file, TextDump(4));
        const auto r = RunConvert({(dir / c.file).string(), (dir / "out.syx").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(FSeqGetName(Load(dir / "out.syx")), c.name);
    }
    const auto r = RunConvert({(dir / "h\xc3\xa9llo.txt").string(), (dir / "out.syx").string(), "--name", "\xc3\xa0 la f\xc3\xaate"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FSeqGetName(Load(dir / "out.syx")), "? la f?t");
}

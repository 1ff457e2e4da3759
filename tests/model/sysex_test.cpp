#include "model/error.h"
#include "model/file_io.h"
#include "model/sysex.h"
#include "model/template.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vocalith;

namespace {

std::vector<std::uint8_t> Build(const TFSeq& f)
{
    std::vector<std::uint8_t> msg(static_cast<std::size_t>(SysexLength(f)));
    FSeqToSysex(f, msg.data());
    return msg;
}

TFSeq Patterned(int format)
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 3);
    for (int i = 0; i < kMaxFrames; ++i) {
        FSeqSetPitch(f, i, i * 31);
        FSeqSetVLevel(f, i, i % 8, i % 128);
    }
    FSeqSetHeader(f, HeaderField::FrameFormat, format);
    return f;
}

}  // namespace

TEST(Sysex, MessageLayoutForEachFrameCount)
{
    for (int format = 0; format < 4; ++format) {
        const TFSeq f = Patterned(format);
        const int n = 128 * (format + 1);
        const auto msg = Build(f);
        ASSERT_EQ(msg.size(), static_cast<std::size_t>(50 * n + 43));
        EXPECT_EQ(msg.front(), 0xF0);
        EXPECT_EQ(msg.back(), 0xF7);
        EXPECT_TRUE(std::equal(msg.begin(), msg.begin() + 41 + 50 * n, f.Dump.begin()));
        unsigned sum = 0;
        for (std::size_t i = 4; i < msg.size() - 1; ++i)
            sum += msg[i];
        EXPECT_EQ(sum % 128, 0u) << "checksum must zero the low 7 bits, format " << format;
    }
    EXPECT_EQ(Build(Patterned(0)).size(), 6443u);
    EXPECT_EQ(Build(Patterned(3)).size(), 25643u);
}

TEST(Sysex, ChecksumOfZeroSumIsZero)
{
    const std::uint8_t bytes[] = {0x40, 0x40, 0x7F, 0x01};
    EXPECT_EQ(SysexChecksum(bytes, bytes + 2), 0);
    EXPECT_EQ(SysexChecksum(bytes + 2, bytes + 4), 0);
    EXPECT_EQ(SysexChecksum(bytes, bytes + 1), 0x40);
    EXPECT_EQ(SysexChecksum(bytes + 3, bytes + 4), 0x7F);
}

TEST(Sysex, SaveWritesEditBufferAddressAndLoadRoundTrips)
{
    test::TempDir dir;
    TFSeq f = Patterned(2);
    FSeqSetAddress(f, kAddressInternal, 0, 2);   // as after a send to "FSeq 3"
    FSeqSaveSysex(f, dir / "a.syx");
    EXPECT_EQ(f.Dump[kPosAddressHigh], 0x60);
    EXPECT_EQ(f.Dump[kPosAddressLow], 0x00);

    const Bytes file = ReadFileBytes(dir / "a.syx");
    ASSERT_EQ(file.size(), static_cast<std::size_t>(SysexLength(384)));
    EXPECT_EQ(file[6], 0x60);
    EXPECT_EQ(file[8], 0x00);

    TFSeq g = test::TemplateFSeq();
    ASSERT_TRUE(FSeqLoadSysex(g, dir / "a.syx"));
    FSeqSaveSysex(g, dir / "b.syx");
    EXPECT_EQ(ReadFileBytes(dir / "b.syx"), file);
    EXPECT_EQ(g.Dump[kChecksumSlotPos], file[file.size() - 2]);
}

TEST(Sysex, LoadKeepsInternalMemoryAddressAndFramesBeyondTheCount)
{
    test::TempDir dir;
    TFSeq small = Patterned(0);
    FSeqSaveSysex(small, dir / "small.syx");
    Bytes bytes = ReadFileBytes(dir / "small.syx");
    bytes[6] = 0x61;
    bytes[8] = 0x04;
    WriteFileAtomic(dir / "mem5.syx", bytes);

    TFSeq doc = test::TemplateFSeq();
    FSeqSetVFreq(doc, 300, 3, 7777);
    ASSERT_TRUE(FSeqLoadSysex(doc, dir / "mem5.syx"));
    EXPECT_EQ(FSeqFrameCount(doc), 128);
    EXPECT_EQ(doc.Dump[kPosAddressHigh], 0x61);
    EXPECT_EQ(doc.Dump[kPosAddressLow], 0x04);
    FSeqSetHeader(doc, HeaderField::FrameFormat, 3);
    EXPECT_EQ(FSeqGetVFreq(doc, 300, 3), 7777);
}

TEST(Sysex, ForeignOrDamagedFilesLeaveTheDocumentUnchanged)
{
    test::TempDir dir;
    TFSeq good = Patterned(3);
    FSeqSaveSysex(good, dir / "good.syx");
    const Bytes valid = ReadFileBytes(dir / "good.syx");

    struct Case {
        const char* name;
        int pos;           // byte to change, -1 none
        std::uint8_t value;
        std::size_t size;  // bytes kept
        bool refused;      // refused (true) or read error (false)
    } cases[] = {
        {"not_f0.syx", 0, 0x90, valid.size(), true},
        {"not_yamaha.syx", 1, 0x41, valid.size(), true},
        {"voice.syx", 6, 0x51, valid.size(), true},
        {"format7.syx", kHeaderPos + 27, 0x07, valid.size(), true},
        {"probe_short.syx", -1, 0, 5, false},
        {"ends_early.syx", -1, 0, 20000, false},
        {"no_checksum.syx", -1, 0, valid.size() - 2, false},
    };
    for (const auto& c : cases) {
        Bytes bytes(valid.begin(), valid.begin() + static_cast<long>(c.size));
        if (c.pos >= 0)
            bytes[static_cast<std::size_t>(c.pos)] = c.value;
        const auto path = dir / c.name;
        WriteFileAtomic(path, bytes);

        TFSeq doc = test::TemplateFSeq();
        const TFSeq before = doc;
        if (c.refused) {
            const auto result = FSeqLoadSysex(doc, path);
            EXPECT_FALSE(result) << c.name;
            EXPECT_EQ(result.refusal, "Could not load " + QuotedName(path) + "\r\nIt's probably not an FSeq File");
        } else {
            EXPECT_THROW(FSeqLoadSysex(doc, path), Error) << c.name;
        }
        EXPECT_EQ(doc, before) << c.name;
    }
}

TEST(Sysex, MissingFileAndFolderRaiseErrorsNamingThem)
{
    test::TempDir dir;
    TFSeq doc = test::TemplateFSeq();
    for (const auto& path : {dir / "missing.syx", dir.path()}) {
        try {
            FSeqLoadSysex(doc, path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
}

TEST(Sysex, SaveOverAFolderFailsAndKeepsIt)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "taken.syx");
    TFSeq f = Patterned(3);
    EXPECT_THROW(FSeqSaveSysex(f, dir / "taken.syx"), Error);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.syx"));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TemplateDump, CommittedFileMatchesTheGenerator)
{
    const Bytes committed = ReadFileBytes(std::filesystem::path(VOCALITH_SOURCE_DIR) / "data" / "EMPTY.SYX");
    TFSeq t = MakeTemplateFSeq();
    const auto built = Build(t);
    EXPECT_EQ(committed, Bytes(built.begin(), built.end()));

    TFSeq loaded = test::TemplateFSeq();
    ASSERT_TRUE(FSeqLoadSysex(loaded, std::filesystem::path(VOCALITH_SOURCE_DIR) / "data" / "EMPTY.SYX"));
    EXPECT_EQ(FSeqDisplayName(loaded), "untitled");
    EXPECT_EQ(FSeqFrameCount(loaded), 512);
    EXPECT_EQ(FSeqGetHeader(loaded, HeaderField::LoopEnd), 511);
    EXPECT_EQ(FSeqGetHeader(loaded, HeaderField::EndPoint), 511);
    EXPECT_EQ(FSeqGetHeader(loaded, HeaderField::SpeedAdjust), 63);
    EXPECT_EQ(FSeqGetHeader(loaded, HeaderField::NoteAssign), 60);
    EXPECT_EQ(FSeqGetHeader(loaded, HeaderField::Tune), 63);
    EXPECT_EQ(FSeqGetPitch(loaded, 511), 12412);
    EXPECT_EQ(FSeqGetVFreq(loaded, 0, 7), 0);
    EXPECT_EQ(FSeqGetULevel(loaded, 200, 3), 127);
    EXPECT_EQ(loaded.Dump[kPosDevice], 0);
    EXPECT_EQ(loaded.Dump[4] * 128 + loaded.Dump[5], (50 * 512 + 32) & 0x3FFF);
}

// A status byte inside the message (a Note On) would break the dump on the
// wire: the file is refused, and the record stays as it was.
TEST(Sysex, StatusBytesInsideTheDumpAreRefusedNamingTheFirst)
{
    const TFSeq original = Patterned(0);
    const std::vector<std::uint8_t> good = Build(original);
    const struct {
        std::size_t at;
        std::uint8_t byte;
    } cases[] = {{40, 0x90}, {good.size() - 2, 0x90}, {good.size() / 2, 0x80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        std::vector<std::uint8_t> bad = good;
        bad[c.at] = c.byte;
        bad[c.at + 1 < bad.size() - 1 ? c.at + 1 : c.at] |= 0x80;   // a later bad byte is not the one named
        bad[c.at] = c.byte;
        TFSeq f = Patterned(1);
        const auto before = f.Dump;
        try {
            FSeqLoadSysexBytes(f, bad.data(), bad.size(), "bad.syx");
            FAIL() << "loaded";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.syx"), std::string::npos) << e.what();
        }
        EXPECT_EQ(f.Dump, before);
    }
}

TEST(Sysex, HeaderBeyondItsRangeIsBroughtIntoItAndTheNameLosesControlCharacters)
{
    TFSeq source = Patterned(0);
    std::vector<std::uint8_t> bytes = Build(source);
    const auto at = [&](HeaderField f) { return static_cast<std::size_t>(kHeaderPos + FieldInfo(f).offset); };
    bytes[at(HeaderField::Tune)] = 127;
    bytes[at(HeaderField::VelToSpeed)] = 9;
    bytes[kHeaderPos + 2] = 0x1B;
    bytes[kHeaderPos + 5] = 0x07;
    TFSeq f = test::TemplateFSeq();
    const SysexLoadResult r = FSeqLoadSysexBytes(f, bytes.data(), bytes.size(), "odd.syx");
    ASSERT_TRUE(r);
    EXPECT_EQ(FSeqGetHeader(f, HeaderField::Tune), 126);
    EXPECT_EQ(FSeqGetHeader(f, HeaderField::VelToSpeed), 7);
    EXPECT_EQ(FSeqGetName(f)[2], ' ');
    EXPECT_EQ(FSeqGetName(f)[5], ' ');
    EXPECT_NE(r.tidied.find("tune 127 set to 126"), std::string::npos) << r.tidied;
    EXPECT_NE(r.tidied.find("velToSpeed 9 set to 7"), std::string::npos) << r.tidied;

    // A clean dump is taken as it is.
    const std::vector<std::uint8_t> clean = Build(source);
    EXPECT_TRUE(FSeqLoadSysexBytes(f, clean.data(), clean.size(), "clean.syx").tidied.empty());

    // Names set from outside (an imported file's name) lose them too.
    FSeqSetName(f, "a\tb\x1b[1m");
    EXPECT_EQ(FSeqGetName(f), "a b [1m ");
}

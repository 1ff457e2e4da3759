#include "model/error.h"
#include "model/importers.h"
#include "model/note_text.h"
#include "model/praat_readers.h"
#include "damaged_input.h"
#include "model/synth_law.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vocalith;

namespace {

TFSeq Marked(int format) { return test::MarkedFSeq(format, 44, 55); }

std::string Right(const std::string& s, std::size_t width)
{
    return std::string(width - s.size(), ' ') + s;
}

struct Row {
    std::string f0 = "110";
    std::string f[4] = {"500", "1500", "2500", "3500"};
    std::string a[4] = {"40.0", "30.0", "20.0", "10.0"};
    std::string voicing = "0";
};

// One 62-byte record: 60 columns and CR LF.
std::string Record(const Row& r)
{
    std::string s = "  " + Right(r.f0, 3);
    for (int k = 0; k < 4; ++k)
        s += Right(r.f[k], 5) + Right(r.a[k], 5);
    s += "     " + Right(r.voicing, 5) + "     \r\n";
    return s;
}

const std::string kHeading = std::string(" F0   F1   A1   F2   A2   F3   A3   F4   A4        V") + std::string(8, ' ') + "\r\n";

std::string Dump(const std::vector<Row>& rows)
{
    std::string s = kHeading;
    for (const Row& r : rows)
        s += Record(r);
    return s;
}

// A module block with the given cells (row, channel 0-3, four bytes) set.
struct Cell {
    int row, channel;
    int period, sample, effect, param;
};

std::string Module(const std::vector<Cell>& cells, std::size_t size = kModuleBlockSize)
{
    std::string m(size, '\0');
    if (size >= static_cast<std::size_t>(kModuleHeaderSize))
        m.replace(kModuleHeaderSize - 4, 4, "M.K.");
    for (const Cell& c : cells) {
        const std::size_t at = kModuleHeaderSize + 4 * static_cast<std::size_t>(c.row * 4 + c.channel);
        m[at] = static_cast<char>((c.sample & 0xF0) | (c.period >> 8));
        m[at + 1] = static_cast<char>(c.period & 0xFF);
        m[at + 2] = static_cast<char>(((c.sample & 0x0F) << 4) | c.effect);
        m[at + 3] = static_cast<char>(c.param);
    }
    return m;
}

}  // namespace

// ---- text dumps ----------------------------------------------------------------

TEST(TextImport, ColumnsBecomeFrameValues)
{
    Row voiced;
    voiced.f0 = "220";
    voiced.f[0] = "440";
    voiced.a[0] = "45,3";   // a decimal comma reads as a point
    Row unvoiced;
    unvoiced.voicing = "2";
    unvoiced.a[1] = "63.5";
    Row silentF0;
    silentF0.f0 = "0";

    test::TempDir dir;
    test::WriteText(dir / "dump.sy", Dump({voiced, unvoiced, silentF0}));
    TFSeq f = Marked(0);
    FSeqImportText(f, dir / "dump.sy");

    // Hertz by the synthesizer's law (440 Hz at 13430.5), decibels at 0.753 dB a level step.
    EXPECT_EQ(FSeqGetPitch(f, 0), 12918);
    EXPECT_EQ(FSeqGetVFreq(f, 0, 0), 13430);
    EXPECT_EQ(FSeqGetUFreq(f, 0, 0), 13430);
    EXPECT_EQ(FSeqGetVLevel(f, 0, 0), 127 - 60);   // 45.3 dB, 60.2 steps
    EXPECT_EQ(FSeqGetULevel(f, 0, 0), 127);
    EXPECT_EQ(FSeqGetVFreq(f, 0, 3), HzToFreqValue(std::uint16_t{3500}));

    EXPECT_EQ(FSeqGetVLevel(f, 1, 1), 127);
    EXPECT_EQ(FSeqGetULevel(f, 1, 1), 127 - 84);   // 63.5 dB
    EXPECT_EQ(FSeqGetULevel(f, 1, 0), 127 - 53);   // 40 dB

    // F0 0 is a frame without a pitch: it keeps the last one heard, never the top value.
    EXPECT_EQ(FSeqGetPitch(f, 2), 12406);

    // Operators 5 to 8 and the frames after the dump are left alone.
    EXPECT_EQ(FSeqGetVFreq(f, 0, 4), 2222);
    EXPECT_EQ(FSeqGetULevel(f, 2, 7), 55);
    EXPECT_EQ(FSeqGetPitch(f, 3), 1111);
}

TEST(TextImport, FillsUpToTheFrameCountAndSkipsAShortTail)
{
    std::vector<Row> rows(600);
    for (int i = 0; i < 600; ++i)
        rows[static_cast<std::size_t>(i)].f0 = std::to_string(100 + i % 400);
    test::TempDir dir;
    test::WriteText(dir / "long.txt", Dump(rows));
    TFSeq f = Marked(3);
    FSeqImportText(f, dir / "long.txt");
    EXPECT_EQ(FSeqGetPitch(f, 510), HzToFreqValue(std::uint16_t{210}));
    EXPECT_EQ(FSeqGetPitch(f, 511), HzToFreqValue(std::uint16_t{211}));   // the last frame too

    std::string shortTail = Dump({Row{}, Row{}});
    shortTail += Record(Row{}).substr(0, 61);
    test::WriteText(dir / "tail.txt", shortTail);
    TFSeq g = Marked(0);
    FSeqImportText(g, dir / "tail.txt");
    EXPECT_EQ(FSeqGetPitch(g, 1), HzToFreqValue(std::uint16_t{110}));
    EXPECT_EQ(FSeqGetPitch(g, 2), 1111);
}

TEST(TextImport, BadFilesLeaveTheRecordAlone)
{
    Row bad;
    bad.f[1] = "x12";
    Row badAmp;
    badAmp.a[3] = "4a.5";
    Row badVoicing;
    badVoicing.voicing = "V";
    struct Case {
        const char* what;
        std::string content;
        std::string fragment;
    };
    // A voicing field that starts like an infinity or a NaN once made the
    // number parser read past the end of the file's buffer.
    auto withVoicing = [](const std::string& field) {
        std::string text = Dump({Row{}});
        text.replace(text.size() - 62 + 50, 5, field);
        return text;
    };
    const std::vector<Case> cases{
        {"infinity as voicing", withVoicing("inf  "), "(voicing)"},
        {"NaN as voicing", withVoicing("NaN  "), "(voicing)"},
        {"bad frequency in the third record", Dump({Row{}, Row{}, bad}), "line 4 holds \"  x12\" in columns 16-20 (F2)"},
        {"bad amplitude", Dump({badAmp}), "columns 41-45 (A4)"},
        {"bad voicing figure", Dump({badVoicing}), "(voicing)"},
        {"heading only", kHeading, "no frame records"},
        {"empty", "", "no frame records"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "dump.txt";
        test::WriteText(file, c.content);
        test::ExpectRefusedAndUnchanged(Marked(3), file, c.fragment, [](TFSeq& f, const auto& p) { FSeqImportText(f, p); });
    }
}

// ---- tracker modules --------------------------------------------------------------

TEST(ModuleImport, NotesPlayTheirOwnPitch)
{
    EXPECT_EQ(ModNoteToFreqValue(57), 13430);   // A4, 440 Hz at 13430.5
    EXPECT_EQ(ModNoteToFreqValue(60), 13558);
    EXPECT_EQ(ModNoteToFreqValue(48), 13046);
    EXPECT_EQ(ModNoteToFreqValue(0), 10998);
    for (int note = 0; note <= 96; ++note)
        EXPECT_NEAR(1200 * std::log2(SynthValueToHz(ModNoteToFreqValue(note)) / NoteToHz(note)), 0, 1.18) << note;
}

TEST(ModuleImport, FirstPatternFillsFourFramesPerRow)
{
    const std::vector<Cell> cells{
        // row 0: periods to notes; sample nibbles must not leak into period or effect
        {0, 0, 428, 0x1F, 0, 0},
        {0, 1, 856, 0x00, 0, 0},
        {0, 2, 420, 0x21, 0, 0},
        {0, 3, 2000, 0x00, 0, 0},
        // row 1: volume effects, channel 4 without a new note keeps note 96
        {1, 0, 0, 0x00, 12, 0},
        {1, 1, 0, 0x00, 12, 32},
        {1, 2, 0, 0x00, 12, 64},
        {1, 3, 0, 0x00, 12, 200},
        // row 2: another effect leaves the level as it was
        {2, 1, 1712, 0x00, 10, 5},
    };
    test::TempDir dir;
    test::WriteText(dir / "song.mod", Module(cells) + std::string(3000, '\x55'));
    TFSeq f = Marked(3);
    FSeqImportModule(f, dir / "song.mod");

    const int note[4] = {60, 48, 60, 96};
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(FSeqGetPitch(f, frame), ModNoteToFreqValue(96));   // the pitch follows channel 4
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(FSeqGetVFreq(f, frame, c), ModNoteToFreqValue(note[c]));
            EXPECT_EQ(FSeqGetVLevel(f, frame, c), 0);   // no volume set yet: full level
        }
    }
    const int level[4] = {127, 63, 0, 0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(FSeqGetVLevel(f, 7, c), level[c]);
        EXPECT_EQ(FSeqGetVFreq(f, 7, c), ModNoteToFreqValue(note[c]));
    }
    EXPECT_EQ(FSeqGetVFreq(f, 8, 1), ModNoteToFreqValue(36));
    EXPECT_EQ(FSeqGetVLevel(f, 8, 1), 63);
    EXPECT_EQ(FSeqGetVFreq(f, 255, 0), ModNoteToFreqValue(60));

    // Frames 256 on, the unvoiced side and operators 5 to 8 stay as they were.
    EXPECT_EQ(FSeqGetPitch(f, 256), 1111);
    EXPECT_EQ(FSeqGetVFreq(f, 256, 0), 2222);
    EXPECT_EQ(FSeqGetUFreq(f, 0, 0), 3333);
    EXPECT_EQ(FSeqGetULevel(f, 0, 0), 55);
    EXPECT_EQ(FSeqGetVFreq(f, 0, 4), 2222);
    EXPECT_EQ(FSeqGetVLevel(f, 0, 7), 44);
}

TEST(ModuleImport, SilentChannelFourLeavesTheLowestPitch)
{
    test::TempDir dir;
    test::WriteText(dir / "quiet.mod", Module({{0, 0, 428, 0, 0, 0}}));
    TFSeq f = Marked(0);   // 128 frames: rows past 31 fall outside and are dropped
    FSeqImportModule(f, dir / "quiet.mod");
    for (int frame : {0, 64, 127})
        EXPECT_EQ(FSeqGetPitch(f, frame), ModNoteToFreqValue(0));
    FSeqSetHeader(f, HeaderField::FrameFormat, 3);
    EXPECT_EQ(FSeqGetPitch(f, 128), 1111);
}

TEST(ModuleImport, FilesWithoutTheFourChannelMarkAreRefused)
{
    test::TempDir dir;
    const std::string zeros(kModuleBlockSize, '\0');
    std::string text;
    while (text.size() < static_cast<std::size_t>(kModuleBlockSize))
        text += "this is a text file, not a module\n";
    std::string eight = Module({{0, 0, 428, 0, 0, 0}});
    eight.replace(kModuleHeaderSize - 4, 4, "8CHN");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"zeros", zeros}, {"text", text}, {"eight channels", eight}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "odd.mod";
        test::WriteText(file, c.bytes);
        TFSeq f = Marked(3);
        const TFSeq before = f;
        try {
            FSeqImportModule(f, file);
            ADD_FAILURE() << "imported";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("not a four-channel tracker module"), std::string::npos) << e.what();
        }
        EXPECT_EQ(f, before);
    }
    for (const char* mark : {"M.K.", "M!K!", "FLT4", "4CHN"}) {
        std::string m = Module({{0, 0, 428, 0, 0, 0}});
        m.replace(kModuleHeaderSize - 4, 4, mark);
        test::WriteText(dir / "ok.mod", m);
        TFSeq f = Marked(3);
        EXPECT_NO_THROW(FSeqImportModule(f, dir / "ok.mod")) << mark;
    }
}

TEST(ModuleImport, ShortFileIsRefused)
{
    test::TempDir dir;
    const auto file = dir / "short.mod";
    test::WriteText(file, Module({{0, 0, 428, 0, 0, 0}}, kModuleBlockSize - 1));
    test::ExpectRefusedAndUnchanged(Marked(3), file, "too short", [](TFSeq& f, const auto& p) { FSeqImportModule(f, p); });
    TFSeq f = Marked(3);
    EXPECT_THROW(FSeqImportModule(f, dir / "missing.mod"), Error);
}

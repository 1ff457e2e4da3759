#include "model/note_text.h"
#include "test_support.h"
#include "tracker/pattern.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace vocalith;
using vocalith::test::MarkedFSeq;

namespace {

// A value on the note grid, so that note text carries it exactly.
int GridFreq(int semitone) { return NoteTextToFreq(FreqToNoteText(12924 + semitone * 43)); }

// Every frame different in every curve, all values on the note grid.
TFSeq VariedFSeq()
{
    TFSeq f = MarkedFSeq(3, 0, 0);
    for (int i = 0; i < kMaxFrames; ++i) {
        FSeqSetPitch(f, i, GridFreq(i % 24 - 12));
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVFreq(f, i, op, GridFreq((i + op) % 30 - 20));
            FSeqSetUFreq(f, i, op, GridFreq((i * 3 + op) % 17 - 5));
            FSeqSetVLevel(f, i, op, (i + 7 * op) % 128);
            FSeqSetULevel(f, i, op, (i * 5 + op) % 128);
        }
    }
    return f;
}

TrackerPattern Opened(const TFSeq& f, int pattern)
{
    TrackerPattern grid;
    OpenFromFSeq(grid, f, pattern);
    return grid;
}

}  // namespace

TEST(TrackerPattern, PatternAndRowAddressFrames)
{
    struct Case { int pattern, row, frame; } cases[] = {
        {1, 1, 0}, {1, 64, 63}, {2, 1, 64}, {3, 10, 137}, {8, 64, 511},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatternFrame(c.pattern, c.row), c.frame) << c.pattern << "/" << c.row;

    // Pattern 2 row 1 shows frame 64, pattern 8 row 64 frame 511.
    TFSeq f = MarkedFSeq(3, 10, 20);
    FSeqSetVLevel(f, 64, 0, 100);
    FSeqSetULevel(f, 511, 7, 90);
    EXPECT_EQ(Opened(f, 2).cell(5, 1), "27");     // 127 - 100
    EXPECT_EQ(Opened(f, 8).cell(50, 64), "37");   // 127 - 90
}

TEST(TrackerPattern, ColumnsAndHeaders)
{
    struct Case { int col; CellKind kind; ColumnCurve curve; int op; const char* header; int width; const char* group; const char* brief; } cases[] = {
        {0, CellKind::RowNumber, ColumnCurve::Pitch, 0, "", 16, "", ""},
        {1, CellKind::Note, ColumnCurve::Pitch, 0, "N", 16, "Pitch", "P"},
        {2, CellKind::Octave, ColumnCurve::Pitch, 0, "O", 16, "Pitch", "P"},
        {3, CellKind::Note, ColumnCurve::Voiced, 0, "N", 16, "Voiced 1", "V1"},
        {5, CellKind::Level, ColumnCurve::Voiced, 0, "V", 20, "Voiced 1", "V1"},
        {26, CellKind::Level, ColumnCurve::Voiced, 7, "V", 20, "Voiced 8", "V8"},
        {27, CellKind::Note, ColumnCurve::Unvoiced, 0, "N", 16, "Unvoiced 1", "U1"},
        {49, CellKind::Octave, ColumnCurve::Unvoiced, 7, "O", 16, "Unvoiced 8", "U8"},
        {50, CellKind::Level, ColumnCurve::Unvoiced, 7, "V", 20, "Unvoiced 8", "U8"},
    };
    for (const auto& c : cases) {
        const TrackerColumnInfo info = TrackerColumn(c.col);
        EXPECT_EQ(info.kind, c.kind) << c.col;
        EXPECT_EQ(info.curve, c.curve) << c.col;
        EXPECT_EQ(info.op, c.op) << c.col;
        EXPECT_STREQ(ColumnHeader(c.col), c.header) << c.col;
        EXPECT_EQ(ColumnWidth(c.col), c.width) << c.col;
        EXPECT_EQ(ColumnGroupLabel(c.col, false), c.group) << c.col;
        EXPECT_EQ(ColumnGroupLabel(c.col, true), c.brief) << c.col;
        EXPECT_EQ(StartsColumnGroup(c.col), c.kind == CellKind::Note) << c.col;
    }
}

TEST(TrackerPattern, OpenShowsOnlyChanges)
{
    TFSeq f = MarkedFSeq(3, 10, 20);
    // An equal pattern: row 1 holds every value, the rest is empty.
    const TrackerPattern same = Opened(f, 1);
    EXPECT_EQ(same.cell(1, 1), FreqToNoteName(1111));
    EXPECT_EQ(same.cell(2, 1), std::to_string(FreqToOctave(1111)));
    EXPECT_EQ(same.cell(3, 1), FreqToNoteName(2222));
    EXPECT_EQ(same.cell(5, 1), "117");
    EXPECT_EQ(same.cell(27, 1), FreqToNoteName(3333));
    EXPECT_EQ(same.cell(50, 1), "107");
    for (int row = 2; row <= 64; ++row)
        for (int col = 1; col <= 50; ++col)
            ASSERT_EQ(same.cell(col, row), "") << col << "/" << row;

    // One frame of operator 3's voiced level changes and changes back; a
    // pitch that moves within the same note shows nothing.
    FSeqSetVLevel(f, 64 + 5, 2, 60);
    FSeqSetPitch(f, 64 + 9, 1112);
    const TrackerPattern changed = Opened(f, 2);
    EXPECT_EQ(changed.cell(11, 6), "67");
    EXPECT_EQ(changed.cell(11, 7), "117");
    EXPECT_EQ(changed.cell(11, 8), "");
    EXPECT_EQ(changed.cell(1, 10), "");
    EXPECT_EQ(changed.cell(10, 6), "");
}

TEST(TrackerPattern, OpenThenSaveKeepsTheFSeq)
{
    const TFSeq f = VariedFSeq();
    for (int pattern = 1; pattern <= 8; ++pattern) {
        TFSeq saved = f;
        SaveToFSeq(Opened(f, pattern), saved, pattern);
        EXPECT_EQ(saved, f) << pattern;
    }
    // Frequency 0 (an operator switched off) shows as "--" and "-" and comes
    // back as 0; two-digit negative octaves of other values read whole.
    TFSeq silent = MarkedFSeq(3, 10, 20);
    for (int frame = 0; frame < 64; ++frame)
        FSeqSetUFreq(silent, frame, 3, frame < 32 ? 0 : 1);
    const TrackerPattern offGrid = Opened(silent, 1);
    EXPECT_EQ(offGrid.cell(kFirstUnvoicedColumn + 9, 1), "--");
    EXPECT_EQ(offGrid.cell(kFirstUnvoicedColumn + 10, 1), "-");
    EXPECT_EQ(offGrid.cell(kFirstUnvoicedColumn + 10, 33), "-22");
    EXPECT_FALSE(CellHz(offGrid, kFirstUnvoicedColumn + 9, 1));
    TFSeq savedSilent = silent;
    SaveToFSeq(offGrid, savedSilent, 1);
    EXPECT_EQ(FSeqGetUFreq(savedSilent, 10, 3), 0);
    EXPECT_EQ(FSeqGetUFreq(savedSilent, 40, 3), NoteTextToFreq("F#-22"));

    // Off the note grid a value moves to its note; a second round changes nothing.
    TFSeq marked = MarkedFSeq(3, 10, 20);
    SaveToFSeq(Opened(marked, 1), marked, 1);
    EXPECT_EQ(FSeqGetPitch(marked, 0), NoteTextToFreq(FreqToNoteText(1111)));
    EXPECT_EQ(FSeqGetPitch(marked, 64), 1111);
    const TFSeq once = marked;
    SaveToFSeq(Opened(marked, 1), marked, 1);
    EXPECT_EQ(marked, once);
}

TEST(TrackerPattern, SaveFillsEmptyCellsFromAbove)
{
    const TFSeq base = MarkedFSeq(3, 10, 20);
    struct Case { int col, row; const char* text; int frameFirst; } cases[] = {
        {5, 10, "100", 9},    // voiced level of operator 1 from row 10 on
        {50, 64, "0", 63},    // last row of the last column
        {2, 33, "7", 32},     // pitch octave from row 33 on
    };
    for (const auto& c : cases) {
        TrackerPattern grid = Opened(base, 1);
        grid.setCell(c.col, c.row, c.text);
        TFSeq f = base;
        SaveToFSeq(grid, f, 1);
        for (int frame = 0; frame < 64; ++frame) {
            const bool after = frame >= c.frameFirst;
            if (c.col == 5)
                EXPECT_EQ(FSeqGetVLevel(f, frame, 0), after ? 27 : 10) << frame;
            else if (c.col == 50)
                EXPECT_EQ(FSeqGetULevel(f, frame, 7), after ? 127 : 20) << frame;
            else
                EXPECT_EQ(FSeqGetPitch(f, frame), NoteTextToFreq(FreqToNoteName(1111) + (after ? "7" : std::to_string(FreqToOctave(1111)))))
                    << frame;
        }
        EXPECT_EQ(FSeqGetVLevel(f, 64, 0), 10);   // the next pattern is untouched
    }
}

TEST(TrackerPattern, LevelTextsAndBadCells)
{
    const TFSeq base = MarkedFSeq(3, 10, 20);
    // Levels: integers from 0 to 127; out of range is refused below.
    struct Level { const char* text; int stored; } levels[] = {
        {"0", 127}, {"127", 0}, {"64", 63}, {" 5", 122}, {"+5", 122},
    };
    for (const auto& c : levels) {
        TrackerPattern grid = Opened(base, 1);
        grid.setCell(29, 1, c.text);
        TFSeq f = base;
        SaveToFSeq(grid, f, 1);
        EXPECT_EQ(FSeqGetULevel(f, 0, 0), c.stored) << c.text;
        EXPECT_EQ(FSeqGetULevel(f, 63, 0), c.stored) << c.text;
    }

    // A cell that cannot be stored names itself and nothing is written,
    // even where cells before it in storing order were fine.
    struct Bad { int col, row; const char* text; int badCol, badRow; const char* message; } bad[] = {
        {5, 10, "abc", 5, 10, "'abc' is not a valid integer value"},
        {5, 1, "", 5, 1, "'' is not a valid integer value"},                  // deleted with nothing above
        {29, 1, "12x", 29, 1, "'12x' is not a valid integer value"},
        {50, 64, "99999999999", 50, 64, "'99999999999' is not a valid integer value"},
        {50, 64, "5 ", 50, 64, "'5 ' is not a valid integer value"},
        {4, 20, "x", 4, 20, "'x' is not a valid integer value"},               // octave of operator 1
        {2, 1, "", 2, 1, "'' is not a valid integer value"},
        {29, 1, "500", 29, 1, "Level 500 is out of range: levels run from 0 (silent) to 127 (loudest)"},
        {50, 64, "128", 50, 64, "Level 128 is out of range: levels run from 0 (silent) to 127 (loudest)"},
        {5, 10, "-5", 5, 10, "Level -5 is out of range: levels run from 0 (silent) to 127 (loudest)"},
    };
    for (const auto& c : bad) {
        TrackerPattern grid = Opened(base, 1);
        grid.setCell(1, 1, "C ");   // would change the pitch of every frame
        grid.setCell(c.col, c.row, c.text);
        TFSeq f = base;
        try {
            SaveToFSeq(grid, f, 1);
            ADD_FAILURE() << c.text << " was stored";
        } catch (const BadCellError& e) {
            EXPECT_EQ(e.col, c.badCol) << c.text;
            EXPECT_EQ(e.row, c.badRow) << c.text;
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(f, base) << c.text;
    }
}

TEST(TrackerPattern, PatternsBeyondTheFrameCountShowZerosAndStoreNothing)
{
    const TFSeq base = MarkedFSeq(0, 10, 20);   // 128 frames: patterns 1 and 2
    EXPECT_FALSE(PatternBeyondFSeq(base, 2));
    EXPECT_TRUE(PatternBeyondFSeq(base, 3));
    const TrackerPattern grid = Opened(base, 3);
    EXPECT_EQ(grid.cell(1, 1), "--");
    EXPECT_EQ(grid.cell(5, 1), "127");
    EXPECT_EQ(grid.cell(5, 2), "");
    TrackerPattern edited = Opened(base, 1);
    TFSeq f = base;
    SaveToFSeq(edited, f, 3);
    EXPECT_EQ(f, base);
}

TEST(TrackerPattern, ClearKeepsRowOneNotesAndSilencesThePattern)
{
    const TFSeq base = VariedFSeq();
    TrackerPattern grid = Opened(base, 2);
    const TrackerPattern before = grid;
    ClearPattern(grid);
    for (int col = 1; col <= 50; ++col) {
        const bool level = ColumnKind(col) == CellKind::Level;
        EXPECT_EQ(grid.cell(col, 1), level ? "0" : before.cell(col, 1)) << col;
        for (int row = 2; row <= 64; ++row)
            ASSERT_EQ(grid.cell(col, row), "") << col << "/" << row;
    }
    TFSeq f = base;
    SaveToFSeq(grid, f, 2);
    for (int frame = 64; frame < 128; ++frame) {
        EXPECT_EQ(FSeqGetPitch(f, frame), FSeqGetPitch(base, 64));
        EXPECT_EQ(FSeqGetUFreq(f, frame, 5), FSeqGetUFreq(base, 64, 5));
        EXPECT_EQ(FSeqGetVLevel(f, frame, 3), 127);
        EXPECT_EQ(FSeqGetULevel(f, frame, 7), 127);
    }
    EXPECT_EQ(FSeqGetVLevel(f, 63, 3), FSeqGetVLevel(base, 63, 3));
}

TEST(TrackerPattern, KeyEntry)
{
    struct Case {
        int col, row;
        TrackerKey key;
        int step;
        const char* before;                       // text of the cell beforehand
        std::vector<std::pair<int, std::string>> cells;   // column -> text afterwards, same row
        int movesTo;                              // 0: the key is not the tracker's
    } cases[] = {
        // Note columns: note and octave, operators step on, the pitch stays.
        {3, 1, {'Q'}, 4, "", {{3, "C "}, {4, "1"}}, 5},
        {1, 1, {'2'}, 4, "", {{1, "C#"}, {2, "1"}}, 1},
        {27, 62, {'Z'}, 4, "", {{27, "C "}, {28, "0"}}, 62},   // row 66 does not exist
        {48, 10, {'P'}, 1, "", {{48, "E "}, {49, "2"}}, 11},
        {3, 10, {'M'}, -3, "", {{3, "B "}, {4, "0"}}, 7},
        {3, 10, {'I'}, 0, "", {{3, "C "}, {4, "2"}}, 10},
        {3, 1, {'A'}, 4, "D ", {{3, "D "}}, 0},
        {3, 1, {'2', true}, 4, "D ", {{3, "D "}}, 0},          // keypad digits play no note
        // Octave columns: digits write and move 4, +/= and - step and stay.
        {2, 1, {'7'}, 4, "", {{2, "7"}}, 5},
        {4, 61, {'3', true}, 4, "", {{4, "3"}}, 61},
        {4, 60, {'3'}, 4, "", {{4, "3"}}, 64},
        {2, 5, {'+', true}, 4, "", {{2, "1"}}, 5},
        {2, 5, {'='}, 4, "3", {{2, "4"}}, 5},
        {2, 5, {'-'}, 4, "0", {{2, "-1"}}, 5},
        {2, 5, {'-', true}, 4, "-20", {{2, "-21"}}, 5},
        {2, 5, {'Q'}, 4, "3", {{2, "3"}}, 0},
        // Level columns type in place: not the tracker's keys.
        {5, 1, {'Q'}, 4, "12", {{5, "12"}}, 0},
        {5, 1, {'7'}, 4, "12", {{5, "12"}}, 0},
    };
    for (const auto& c : cases) {
        TrackerPattern grid;
        grid.setCell(c.col, c.row, c.before);
        const auto moved = EnterKey(grid, c.col, c.row, c.key, c.step);
        const std::string label = std::string(1, c.key.ch) + " in column " + std::to_string(c.col);
        EXPECT_EQ(moved.value_or(0), c.movesTo) << label;
        for (const auto& [col, text] : c.cells)
            EXPECT_EQ(grid.cell(col, c.row), text) << label;
    }

    // The whole piano: Z S X D C V G B H N J M, then Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P.
    const std::string keys = "ZSXDCVGBHNJMQ2W3ER5T6Y7UI9O0P";
    for (std::size_t n = 0; n < keys.size(); ++n) {
        TrackerPattern grid;
        EnterKey(grid, 1, 1, {keys[n]}, 4);
        EXPECT_EQ(grid.cell(1, 1), kKeyNotes[n % 12]) << keys[n];
        EXPECT_EQ(grid.cell(2, 1), std::to_string(n / 12)) << keys[n];
    }
    for (char key : std::string("AFKL18-=+"))
        EXPECT_FALSE(KeyNoteIndex(key)) << key;

    TrackerPattern grid;
    grid.setCell(2, 1, "x");
    EXPECT_THROW(EnterKey(grid, 2, 1, {'+'}, 4), Error);
    EXPECT_EQ(grid.cell(2, 1), "x");
}

TEST(TrackerPattern, CopyPasteAndDelete)
{
    const TrackerPattern source = Opened(VariedFSeq(), 1);

    // A 3 x 2 block pasted at column 49 keeps the columns that fit.
    const TSGClipBoard clip = CopyCells(source, {5, 3, 3, 4});   // ends in either order
    EXPECT_EQ(clip.LastCol, 2);
    EXPECT_EQ(clip.LastRow, 1);
    EXPECT_EQ(clip.Cells[0][1], source.cell(3, 4));
    TrackerPattern grid;
    PasteCells(grid, clip, 49, 64);
    TrackerPattern expected;
    expected.setCell(49, 64, source.cell(3, 3));
    expected.setCell(50, 64, source.cell(4, 3));
    EXPECT_EQ(grid, expected);

    // A whole pattern copies and pastes onto itself unchanged.
    TrackerPattern whole;
    PasteCells(whole, CopyCells(source, {1, 1, 50, 64}), 1, 1);
    EXPECT_EQ(whole, source);

    // Nothing copied pastes nothing; any buffer stays inside the grid.
    TrackerPattern untouched = source;
    PasteCells(untouched, TSGClipBoard{}, 1, 1);
    EXPECT_EQ(untouched, source);
    TSGClipBoard wild;
    wild.LastCol = INT32_MAX;
    wild.LastRow = INT32_MAX;
    wild.Cells[51][63] = "x";
    PasteCells(untouched, wild, INT_MIN, INT_MAX);
    PasteCells(untouched, wild, INT_MAX, 1);
    EXPECT_EQ(untouched, source);
    PasteCells(untouched, wild, -50, -62);
    EXPECT_EQ(untouched.cell(1, 1), "x");

    TrackerPattern deleted = source;
    DeleteCells(deleted, {4, 2, 3, 1});
    for (int col = 3; col <= 4; ++col)
        for (int row = 1; row <= 2; ++row)
            EXPECT_EQ(deleted.cell(col, row), "");
    deleted.setCell(3, 1, source.cell(3, 1));
    deleted.setCell(4, 1, source.cell(4, 1));
    deleted.setCell(3, 2, source.cell(3, 2));
    deleted.setCell(4, 2, source.cell(4, 2));
    EXPECT_EQ(deleted, source);
}

TEST(TrackerPattern, FrequencyCellsTellTheHertzTheyPlay)
{
    TrackerPattern grid;
    grid.setCell(1, 1, "A ");
    grid.setCell(2, 1, "4");
    grid.setCell(3, 1, "C ");
    grid.setCell(4, 1, "99");   // above every frequency: plays the top value
    grid.setCell(2, 9, "x");
    const struct {
        int col, row;
        double hz;
    } cases[] = {{1, 1, 440}, {2, 8, 440}, {1, 8, 440}, {4, 1, 16960.8}};
    for (const auto& c : cases) {
        const auto hz = CellHz(grid, c.col, c.row);
        ASSERT_TRUE(hz) << c.col << " " << c.row;
        EXPECT_NEAR(1200 * std::log2(*hz / c.hz), 0, 1.2) << c.col << " " << c.row;
    }
    EXPECT_FALSE(CellHz(grid, 5, 1));   // a level
    EXPECT_FALSE(CellHz(grid, 1, 9));   // octave "x"
    EXPECT_FALSE(CellHz(grid, 0, 1));
}

// A pattern opened from a recording holds values off the note grid and
// silent operators at 0 Hz; storing a few typed cells writes those cells and
// the rows that repeat them, and leaves every other byte as it was.
TEST(TrackerPattern, StoringChangedCellsLeavesTheRestAsItWas)
{
    TFSeq base = VariedFSeq();
    for (int i = 0; i < kMaxFrames; ++i) {
        FSeqSetPitch(base, i, FSeqGetPitch(base, i) + 7);   // off the note grid
        FSeqSetVFreq(base, i, 2, FSeqGetVFreq(base, i, 2) + 11);
        FSeqSetUFreq(base, i, 6, 0);                          // unused operators
        FSeqSetUFreq(base, i, 7, 0);
    }
    const TrackerPattern opened = Opened(base, 2);
    // The column's next text below a cell, where the typed value stops.
    auto nextText = [&](int col, int row) {
        int r = row + 1;
        while (r <= 64 && opened.cell(col, r).empty())
            ++r;
        return r;
    };
    struct Edit { int col, row; const char* text; } edits[] = {
        {5, 10, "100"},   // voiced level of operator 1
        {1, 20, "A "},    // pitch note
        {9, 3, "C "},     // voiced note of operator 3 (the off-grid one)
        {10, 3, "1"},     // and its octave
        {50, 60, "0"},    // unvoiced level of operator 8
        {48, 40, "G "},   // unvoiced note of operator 8 (silent)
    };
    TrackerPattern grid = opened;
    for (const Edit& e : edits)
        grid.setCell(e.col, e.row, e.text);
    TFSeq f = base;
    StorePattern(f, 2, ReadPattern(grid), ChangedValues(grid, opened));

    auto within = [&](int col, int row) {
        for (const Edit& e : edits)
            if (e.col == col && row >= e.row && row < nextText(col, e.row))
                return true;
        return false;
    };
    int changed = 0;
    for (int row = 1; row <= 64; ++row) {
        const int frame = 64 + row - 1;
        auto expectKept = [&](bool written, int now, int was, const char* what) {
            if (written)
                ++changed;
            else
                EXPECT_EQ(now, was) << what << " frame " << frame;
        };
        expectKept(within(1, row), FSeqGetPitch(f, frame), FSeqGetPitch(base, frame), "pitch");
        for (int op = 0; op < kOperators; ++op) {
            const int v = 3 + 3 * op, u = 27 + 3 * op;
            expectKept(within(v, row) || within(v + 1, row), FSeqGetVFreq(f, frame, op), FSeqGetVFreq(base, frame, op), "vfreq");
            expectKept(within(v + 2, row), FSeqGetVLevel(f, frame, op), FSeqGetVLevel(base, frame, op), "vlevel");
            expectKept(within(u, row) || within(u + 1, row), FSeqGetUFreq(f, frame, op), FSeqGetUFreq(base, frame, op), "ufreq");
            expectKept(within(u + 2, row), FSeqGetULevel(f, frame, op), FSeqGetULevel(base, frame, op), "ulevel");
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(FSeqGetVLevel(f, 64 + 9, 0), 27);
    // The other patterns and the header are untouched.
    for (int frame : {0, 63, 128, 511})
        EXPECT_EQ(FSeqGetPitch(f, frame), FSeqGetPitch(base, frame)) << frame;

    // Nothing changed: nothing written, off-grid values and all.
    TFSeq same = base;
    StorePattern(same, 2, ReadPattern(opened), ChangedValues(opened, opened));
    EXPECT_EQ(same, base);
}

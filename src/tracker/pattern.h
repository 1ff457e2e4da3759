#pragma once

// The tracker's pattern: 64 frames of the FSeq as a grid of texts, one row
// per frame, notes as note name and octave, levels as numbers shown as
// 127 - level. A value is written only where it changes; an empty cell
// repeats the nearest text above it.
//
// Grid coordinates are those of the window: column 0 holds the row numbers,
// row 0 the headers; data lies in columns 1..50 and rows 1..64.

#include "model/error.h"
#include "model/fseq.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vocalith {

constexpr int kTrackerColumns = 51;
constexpr int kTrackerRows = 65;
constexpr int kLastTrackerColumn = kTrackerColumns - 1;
constexpr int kPatternRows = 64;
constexpr int kPatternCount = 8;

// Column 1 and 2 hold the pitch; then three columns (note, octave, level)
// per voiced operator from column 3, per unvoiced operator from column 27.
constexpr int kFirstVoicedColumn = 3;
constexpr int kFirstUnvoicedColumn = 27;

enum class CellKind { RowNumber, Note, Octave, Level };
enum class ColumnCurve { Pitch, Voiced, Unvoiced };

struct TrackerColumnInfo {
    CellKind kind;
    ColumnCurve curve;
    int op;   // operator 0..7; 0 for the pitch
};

TrackerColumnInfo TrackerColumn(int col);
inline CellKind ColumnKind(int col) { return TrackerColumn(col).kind; }
// Header texts "N", "O", "V" (none over the row numbers) and widths in pixels.
const char* ColumnHeader(int col);
int ColumnWidth(int col);
// The curve a column belongs to, for the header line over its three
// columns: "Pitch", "Voiced 1" .. "Voiced 8", "Unvoiced 1" .. "Unvoiced 8";
// short forms "P", "V1", "U1" where the long one does not fit.
std::string ColumnGroupLabel(int col, bool brief);
// True for the first column of a group (the note column).
bool StartsColumnGroup(int col);

// A frequency of 0 (an operator switched off) shows as this note with the
// octave kOffOctave, and reads back as 0.
inline constexpr std::string_view kOffNote = "--";
inline constexpr std::string_view kOffOctave = "-";

// Pattern 1..8, row 1..64.
constexpr int PatternFrame(int pattern, int row) { return (pattern - 1) * kPatternRows + (row - 1); }
// A pattern whose frames all lie beyond the FSeq's frame count: it shows
// zeros and storing it changes nothing.
bool PatternBeyondFSeq(const TFSeq& fseq, int pattern);

// The note cells the keyboard types, from C.
inline constexpr std::array<std::string_view, 12> kKeyNotes{
    "C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};

// The computer keyboard as a piano: the lower letter row plays C to B
// (n 0..11), the upper letter row with the digits above it from the next C
// up to the E two octaves up (n 12..28). key is an upper-case letter or a
// digit of the main row; none for every other key.
std::optional<int> KeyNoteIndex(char key);

// A key the tracker handles itself before the grid does.
struct TrackerKey {
    char ch = 0;          // upper-case letter, digit, '+', '=' or '-'
    bool keypad = false;  // from the numeric keypad
};

struct CellRect {
    int left, top, right, bottom;   // inclusive
};

// The texts of one pattern. Cells outside the data area read empty and
// ignore writes.
class TrackerPattern {
public:
    static bool Inside(long long col, long long row)
    {
        return col >= 1 && col < kTrackerColumns && row >= 1 && row < kTrackerRows;
    }
    const std::string& cell(int col, int row) const;
    void setCell(int col, int row, std::string text);

    bool operator==(const TrackerPattern&) const = default;

private:
    std::array<std::string, kTrackerColumns * kTrackerRows> cells_{};
};

// Reads the pattern's 64 frames into the grid; each column shows a text only
// where it differs from the last one shown above it.
void OpenFromFSeq(TrackerPattern& grid, const TFSeq& fseq, int pattern);

// The hertz the synthesizer plays for the note shown at (col, row) of a note
// or octave column: that row's note and octave, an empty cell taking the
// nearest text above it. None for other columns or a text that is no note.
std::optional<double> CellHz(const TrackerPattern& grid, int col, int row);

// Empties rows 2..64 and sets row 1's levels to "0" (full loudness); row
// 1's note and octave cells stay as they are.
void ClearPattern(TrackerPattern& grid);

// A cell whose text cannot be stored; the message is the one the user reads.
class BadCellError : public Error {
public:
    BadCellError(int col, int row, const std::string& message) : Error(message), col(col), row(row) {}
    int col, row;
};

// The values of one pattern, read and checked in full before any is stored.
struct PatternFrameValues {
    int pitch = 0;
    std::array<int, kOperators> vfreq{}, vlevel{}, ufreq{}, ulevel{};
};
using PatternValues = std::array<PatternFrameValues, kPatternRows>;

// Fills each column down (an empty cell takes the text above it) and turns
// every cell into its value. Throws BadCellError for the first cell, in
// storing order, that is not a note text with an integer octave or a
// level from 0 to 127.
PatternValues ReadPattern(const TrackerPattern& grid);
// Which values of each frame a store writes.
struct PatternFrameMask {
    bool pitch = false;
    std::array<bool, kOperators> vfreq{}, vlevel{}, ufreq{}, ulevel{};
};
using PatternMask = std::array<PatternFrameMask, kPatternRows>;

// The values the user changed: every cell whose text differs from the
// pattern as it was opened, and below each the rows that repeat it (down to
// the next cell with a text in that column). A note or octave cell stands
// for its frequency, a level cell for its level.
PatternMask ChangedValues(const TrackerPattern& grid, const TrackerPattern& opened);
PatternMask EveryValue();

// Writes the masked values into the pattern's frames: pitch first, then per
// operator voiced frequency, voiced level, unvoiced frequency, unvoiced
// level; every other byte stays as it was. The setters drop frames beyond
// the frame count.
void StorePattern(TFSeq& fseq, int pattern, const PatternValues& values, const PatternMask& mask = EveryValue());
// ReadPattern then StorePattern: a bad cell stores nothing.
void SaveToFSeq(const TrackerPattern& grid, TFSeq& fseq, int pattern);

// What a key does in the cell (col, row): in a note column it writes the
// note and, beside it, its octave (0, 1 or 2) and in an operator's note
// column moves stepSize rows; in an octave column a digit writes itself and
// moves 4 rows, '+'/'=' and '-' step the number and stay. Returns the row
// the current cell moves to, or none when the key is not the tracker's.
// Throws Error when '+' or '-' meets a cell that is no integer.
std::optional<int> EnterKey(TrackerPattern& grid, int col, int row, TrackerKey key, int stepSize);

// The tracker's own copy buffer: copied texts by column offset, then row
// offset from the selection's top-left cell. LastCol and LastRow are the
// copied width and height minus one; -1 while nothing has been copied.
struct TSGClipBoard {
    std::int32_t LastCol = -1;
    std::int32_t LastRow = -1;
    // Strings start empty without "{}", which clang 14 cannot compile here.
    std::array<std::array<std::string, kPatternRows>, 52> Cells;
};

TSGClipBoard CopyCells(const TrackerPattern& grid, CellRect selection);
// Writes the buffer with its top-left cell at (left, top); cells that fall
// outside the grid are dropped. Any LastCol and LastRow are safe.
void PasteCells(TrackerPattern& grid, const TSGClipBoard& clip, int left, int top);
void DeleteCells(TrackerPattern& grid, CellRect selection);

}  // namespace vocalith

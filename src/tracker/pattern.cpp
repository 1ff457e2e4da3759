#include "tracker/pattern.h"

#include "model/int_text.h"
#include "model/note_text.h"
#include "model/synth_law.h"

#include <algorithm>
#include <utility>

namespace vocalith {

namespace {

constexpr int kOpColumns = 3;   // note, octave, level

int VoicedColumn(int op) { return kFirstVoicedColumn + kOpColumns * op; }
int UnvoicedColumn(int op) { return kFirstUnvoicedColumn + kOpColumns * op; }

const std::string kEmpty;

// Stored level bytes run opposite to loudness; the grid shows loudness.
int ShownLevel(int level) { return kMaxLevel - level; }

}  // namespace

TrackerColumnInfo TrackerColumn(int col)
{
    static constexpr CellKind kRoles[] = {CellKind::Note, CellKind::Octave, CellKind::Level};
    if (col <= 0)
        return {CellKind::RowNumber, ColumnCurve::Pitch, 0};
    if (col < kFirstVoicedColumn)
        return {kRoles[col - 1], ColumnCurve::Pitch, 0};
    if (col < kFirstUnvoicedColumn)
        return {kRoles[(col - kFirstVoicedColumn) % kOpColumns], ColumnCurve::Voiced, (col - kFirstVoicedColumn) / kOpColumns};
    return {kRoles[(col - kFirstUnvoicedColumn) % kOpColumns], ColumnCurve::Unvoiced,
            (col - kFirstUnvoicedColumn) / kOpColumns};
}

const char* ColumnHeader(int col)
{
    switch (ColumnKind(col)) {
    case CellKind::Note: return "N";
    case CellKind::Octave: return "O";
    case CellKind::Level: return "V";
    case CellKind::RowNumber: break;
    }
    return "";
}

int ColumnWidth(int col) { return ColumnKind(col) == CellKind::Level ? 20 : 16; }

std::string ColumnGroupLabel(int col, bool brief)
{
    const TrackerColumnInfo info = TrackerColumn(col);
    if (info.kind == CellKind::RowNumber)
        return {};
    const std::string op = std::to_string(info.op + 1);
    switch (info.curve) {
    case ColumnCurve::Pitch: return brief ? "P" : "Pitch";
    case ColumnCurve::Voiced: return (brief ? "V" : "Voiced ") + op;
    case ColumnCurve::Unvoiced: return (brief ? "U" : "Unvoiced ") + op;
    }
    return {};
}

bool StartsColumnGroup(int col) { return ColumnKind(col) == CellKind::Note; }

bool PatternBeyondFSeq(const TFSeq& fseq, int pattern) { return PatternFrame(pattern, 1) >= FSeqFrameCount(fseq); }

std::optional<int> KeyNoteIndex(char key)
{
    // White keys on the letters, black keys between and above them.
    static constexpr std::pair<char, int> kKeys[] = {
        {'Z', 0},  {'S', 1},  {'X', 2},  {'D', 3},  {'C', 4},  {'V', 5},  {'G', 6},  {'B', 7},
        {'H', 8},  {'N', 9},  {'J', 10}, {'M', 11}, {'Q', 12}, {'2', 13}, {'W', 14}, {'3', 15},
        {'E', 16}, {'R', 17}, {'5', 18}, {'T', 19}, {'6', 20}, {'Y', 21}, {'7', 22}, {'U', 23},
        {'I', 24}, {'9', 25}, {'O', 26}, {'0', 27}, {'P', 28},
    };
    for (const auto& [k, n] : kKeys)
        if (k == key)
            return n;
    return std::nullopt;
}

const std::string& TrackerPattern::cell(int col, int row) const
{
    return Inside(col, row) ? cells_[static_cast<std::size_t>(row * kTrackerColumns + col)] : kEmpty;
}

void TrackerPattern::setCell(int col, int row, std::string text)
{
    if (Inside(col, row))
        cells_[static_cast<std::size_t>(row * kTrackerColumns + col)] = std::move(text);
}

// ---- pattern and FSeq ------------------------------------------------------

namespace {

int ColumnValue(const TFSeq& fseq, int frame, const TrackerColumnInfo& info)
{
    const bool level = info.kind == CellKind::Level;
    switch (info.curve) {
    case ColumnCurve::Pitch: return GetCurveValue(fseq, PitchCurve(), frame);
    case ColumnCurve::Voiced: return GetCurveValue(fseq, OpCurve(level ? CurveKind::VLevel : CurveKind::VFreq, info.op), frame);
    case ColumnCurve::Unvoiced: return GetCurveValue(fseq, OpCurve(level ? CurveKind::ULevel : CurveKind::UFreq, info.op), frame);
    }
    return 0;
}

std::string CellText(int value, CellKind kind)
{
    switch (kind) {
    case CellKind::Note: return value == 0 ? std::string(kOffNote) : FreqToNoteName(value);
    case CellKind::Octave: return value == 0 ? std::string(kOffOctave) : std::to_string(FreqToOctave(value));
    case CellKind::Level: return std::to_string(ShownLevel(value));
    case CellKind::RowNumber: break;
    }
    return {};
}

}  // namespace

void OpenFromFSeq(TrackerPattern& grid, const TFSeq& fseq, int pattern)
{
    for (int col = 1; col < kTrackerColumns; ++col) {
        const TrackerColumnInfo info = TrackerColumn(col);
        std::string last;
        for (int row = 1; row < kTrackerRows; ++row) {
            std::string text = CellText(ColumnValue(fseq, PatternFrame(pattern, row), info), info.kind);
            if (text != last) {
                last = text;
                grid.setCell(col, row, std::move(text));
            } else {
                grid.setCell(col, row, {});
            }
        }
    }
}

std::optional<double> CellHz(const TrackerPattern& grid, int col, int row)
{
    if (!TrackerPattern::Inside(col, row))
        return std::nullopt;
    const CellKind kind = ColumnKind(col);
    if (kind != CellKind::Note && kind != CellKind::Octave)
        return std::nullopt;
    const int noteCol = kind == CellKind::Note ? col : col - 1;
    auto shown = [&](int c) {
        for (int r = row; r >= 1; --r)
            if (!grid.cell(c, r).empty())
                return grid.cell(c, r);
        return std::string();
    };
    std::string note = shown(noteCol).substr(0, 2);
    if (note == kOffNote)
        return std::nullopt;
    note.resize(2, ' ');
    try {
        // Stored as the frame stores keep it.
        const int top = TrackerColumn(col).curve == ColumnCurve::Pitch ? kMaxPitch : kMaxFreq;
        return SynthValueToHz(std::min<int>(NoteTextToFreq(note + shown(noteCol + 1)), top));
    } catch (const Error&) {
        return std::nullopt;
    }
}

void ClearPattern(TrackerPattern& grid)
{
    for (int col = 1; col < kTrackerColumns; ++col) {
        for (int row = 2; row < kTrackerRows; ++row)
            grid.setCell(col, row, {});
        if (ColumnKind(col) == CellKind::Level)
            grid.setCell(col, 1, "0");
    }
}

namespace {

// The grid with every empty cell filled from the nearest text above it.
TrackerPattern FilledDown(const TrackerPattern& grid)
{
    TrackerPattern filled = grid;
    for (int col = 1; col < kTrackerColumns; ++col)
        for (int row = 2; row < kTrackerRows; ++row)
            if (filled.cell(col, row).empty())
                filled.setCell(col, row, filled.cell(col, row - 1));
    return filled;
}

// A note column with its octave column to the right. The note text is the
// two-character note cell followed directly by the octave, so that octave
// text reads whole for every octave a frequency can have (-22 to 10). A
// failed conversion lies in the octave, so that is the cell named. The off
// note is 0 whatever its octave says.
int ReadNote(const TrackerPattern& grid, int col, int row)
{
    std::string note = grid.cell(col, row).substr(0, 2);
    if (note == kOffNote)
        return 0;
    note.resize(2, ' ');
    // A note typed over an operator that was off counts from octave 0, as
    // an empty octave cell does for + and -.
    const std::string& octave = grid.cell(col + 1, row);
    try {
        return NoteTextToFreq(note + (octave == kOffOctave ? std::string("0") : octave));
    } catch (const Error& e) {
        throw BadCellError(col + 1, row, e.what());
    }
}

int ReadLevel(const TrackerPattern& grid, int col, int row)
{
    const std::string& text = grid.cell(col, row);
    const auto shown = ParseInteger(text);
    if (!shown)
        throw BadCellError(col, row, NotAnIntegerMessage(text));
    // A level out of range is refused rather than stored as a different one.
    if (*shown < 0 || *shown > kMaxLevel)
        throw BadCellError(col, row, "Level " + text + " is out of range: levels run from 0 (silent) to " +
                                         std::to_string(kMaxLevel) + " (loudest)");
    return kMaxLevel - static_cast<int>(*shown);
}

}  // namespace

PatternValues ReadPattern(const TrackerPattern& grid)
{
    const TrackerPattern filled = FilledDown(grid);
    PatternValues values;
    for (int row = 1; row < kTrackerRows; ++row) {
        PatternFrameValues& v = values[static_cast<std::size_t>(row - 1)];
        v.pitch = ReadNote(filled, 1, row);
        for (int k = 0; k < kOperators; ++k) {
            v.vfreq[k] = ReadNote(filled, VoicedColumn(k), row);
            v.vlevel[k] = ReadLevel(filled, VoicedColumn(k) + 2, row);
            v.ufreq[k] = ReadNote(filled, UnvoicedColumn(k), row);
            v.ulevel[k] = ReadLevel(filled, UnvoicedColumn(k) + 2, row);
        }
    }
    return values;
}

PatternMask EveryValue()
{
    PatternFrameMask all;
    all.pitch = true;
    all.vfreq.fill(true);
    all.vlevel.fill(true);
    all.ufreq.fill(true);
    all.ulevel.fill(true);
    PatternMask mask;
    mask.fill(all);
    return mask;
}

PatternMask ChangedValues(const TrackerPattern& grid, const TrackerPattern& opened)
{
    PatternMask mask{};
    for (int col = 1; col < kTrackerColumns; ++col) {
        const TrackerColumnInfo info = TrackerColumn(col);
        for (int row = 1; row < kTrackerRows; ++row) {
            if (grid.cell(col, row) == opened.cell(col, row))
                continue;
            // The changed cell and the empty cells below it, which repeat it.
            for (int r = row; r < kTrackerRows && (r == row || grid.cell(col, r).empty()); ++r) {
                PatternFrameMask& m = mask[static_cast<std::size_t>(r - 1)];
                const auto op = static_cast<std::size_t>(info.op);
                const bool level = info.kind == CellKind::Level;
                switch (info.curve) {
                case ColumnCurve::Pitch: m.pitch = true; break;
                case ColumnCurve::Voiced: (level ? m.vlevel : m.vfreq)[op] = true; break;
                case ColumnCurve::Unvoiced: (level ? m.ulevel : m.ufreq)[op] = true; break;
                }
            }
        }
    }
    return mask;
}

void StorePattern(TFSeq& fseq, int pattern, const PatternValues& values, const PatternMask& mask)
{
    for (int row = 1; row < kTrackerRows; ++row) {
        const int f = PatternFrame(pattern, row);
        const auto i = static_cast<std::size_t>(row - 1);
        const PatternFrameValues& v = values[i];
        const PatternFrameMask& m = mask[i];
        if (m.pitch)
            SetCurveValue(fseq, PitchCurve(), f, v.pitch);
        for (int k = 0; k < kOperators; ++k) {
            if (m.vfreq[k])
                SetCurveValue(fseq, OpCurve(CurveKind::VFreq, k), f, v.vfreq[k]);
            if (m.vlevel[k])
                SetCurveValue(fseq, OpCurve(CurveKind::VLevel, k), f, v.vlevel[k]);
            if (m.ufreq[k])
                SetCurveValue(fseq, OpCurve(CurveKind::UFreq, k), f, v.ufreq[k]);
            if (m.ulevel[k])
                SetCurveValue(fseq, OpCurve(CurveKind::ULevel, k), f, v.ulevel[k]);
        }
    }
}

void SaveToFSeq(const TrackerPattern& grid, TFSeq& fseq, int pattern)
{
    StorePattern(fseq, pattern, ReadPattern(grid));
}

// ---- key entry ---------------------------------------------------------------

namespace {

std::optional<int> RowIfExists(long long row)
{
    return row >= 1 && row < kTrackerRows ? std::optional<int>(static_cast<int>(row)) : std::nullopt;
}

}  // namespace

std::optional<int> EnterKey(TrackerPattern& grid, int col, int row, TrackerKey key, int stepSize)
{
    if (!TrackerPattern::Inside(col, row))
        return std::nullopt;
    switch (ColumnKind(col)) {
    case CellKind::Note: {
        if (key.keypad)
            return std::nullopt;
        const auto n = KeyNoteIndex(key.ch);
        if (!n)
            return std::nullopt;
        grid.setCell(col, row, std::string(kKeyNotes[static_cast<std::size_t>(*n % 12)]));
        grid.setCell(col + 1, row, std::to_string(*n / 12));
        // The pitch column takes one note at a time; operators step on.
        if (col == 1)
            return row;
        return RowIfExists(static_cast<long long>(row) + stepSize).value_or(row);
    }
    case CellKind::Octave: {
        if (key.ch >= '0' && key.ch <= '9') {
            grid.setCell(col, row, std::string(1, key.ch));
            return RowIfExists(row + 4).value_or(row);
        }
        int step = 0;
        if (key.ch == '+' || key.ch == '=')
            step = 1;
        else if (key.ch == '-')
            step = -1;
        else
            return std::nullopt;
        const std::string& text = grid.cell(col, row);
        const auto n = text.empty() || text == kOffOctave ? std::optional<int>(0) : ParseInteger(text);
        if (!n)
            throw Error(NotAnIntegerMessage(text));
        grid.setCell(col, row, std::to_string(static_cast<long long>(*n) + step));
        return row;
    }
    case CellKind::Level:
    case CellKind::RowNumber:
        break;
    }
    return std::nullopt;
}

// ---- copy buffer -------------------------------------------------------------

namespace {

// The part of a selection that lies in the data area, ends in order.
CellRect DataPart(CellRect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    r.left = std::max(r.left, 1);
    r.top = std::max(r.top, 1);
    r.right = std::min(r.right, kTrackerColumns - 1);
    r.bottom = std::min(r.bottom, kTrackerRows - 1);
    return r;
}

}  // namespace

TSGClipBoard CopyCells(const TrackerPattern& grid, CellRect selection)
{
    const CellRect r = DataPart(selection);
    TSGClipBoard clip;
    if (r.left > r.right || r.top > r.bottom)
        return clip;
    clip.LastCol = r.right - r.left;
    clip.LastRow = r.bottom - r.top;
    for (int c = r.left; c <= r.right; ++c)
        for (int row = r.top; row <= r.bottom; ++row)
            clip.Cells[static_cast<std::size_t>(c - r.left)][static_cast<std::size_t>(row - r.top)] = grid.cell(c, row);
    return clip;
}

void PasteCells(TrackerPattern& grid, const TSGClipBoard& clip, int left, int top)
{
    const int lastCol = std::min<std::int32_t>(clip.LastCol, static_cast<std::int32_t>(clip.Cells.size()) - 1);
    const int lastRow = std::min<std::int32_t>(clip.LastRow, kPatternRows - 1);
    for (int j = 0; j <= lastCol; ++j) {
        const long long col = static_cast<long long>(left) + j;
        for (int i = 0; i <= lastRow; ++i) {
            const long long row = static_cast<long long>(top) + i;
            if (TrackerPattern::Inside(col, row))
                grid.setCell(static_cast<int>(col), static_cast<int>(row),
                             clip.Cells[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]);
        }
    }
}

void DeleteCells(TrackerPattern& grid, CellRect selection)
{
    const CellRect r = DataPart(selection);
    for (int c = r.left; c <= r.right; ++c)
        for (int row = r.top; row <= r.bottom; ++row)
            grid.setCell(c, row, {});
}

}  // namespace vocalith

// The tracker's copy buffer pasted anywhere, then the pattern stored: any
// buffer pastes safely, and a pattern with a bad cell stores nothing.
//
// Input: four bytes (left, top, LastCol, LastRow, as signed bytes), a byte
// for the pattern number, then cell texts separated by newlines, first the
// buffer's cells column by column, then the grid's row by row.
#include "fuzz_support.h"
#include "tracker/pattern.h"

#include <array>
#include <string_view>

using namespace vocalith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TFSeq marked = fuzz::MarkedRecord();
    if (size < 5)
        return 0;
    const auto s8 = [&](std::size_t i) { return static_cast<int>(static_cast<std::int8_t>(data[i])); };
    const int left = s8(0), top = s8(1);
    TSGClipBoard clip;
    clip.LastCol = s8(2);
    clip.LastRow = s8(3);
    const int pattern = 1 + data[4] % 8;

    std::string_view rest(reinterpret_cast<const char*>(data + 5), size - 5);
    auto next = [&]() -> std::string {
        const auto nl = rest.find('\n');
        std::string text(rest.substr(0, nl));
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        return text;
    };
    for (auto& column : clip.Cells)
        for (auto& cell : column)
            if (!rest.empty())
                cell = next();
    // Opening a pattern costs more than the rest of a run; each is opened once.
    static const std::array<TrackerPattern, 8> opened = [] {
        std::array<TrackerPattern, 8> grids;
        for (int p = 1; p <= 8; ++p)
            OpenFromFSeq(grids[static_cast<std::size_t>(p - 1)], marked, p);
        return grids;
    }();
    TrackerPattern grid = opened[static_cast<std::size_t>(pattern - 1)];
    for (int row = 1; row < kTrackerRows && !rest.empty(); ++row)
        for (int col = 1; col < kTrackerColumns && !rest.empty(); ++col)
            grid.setCell(col, row, next());

    PasteCells(grid, clip, left, top);
    TFSeq doc = marked;
    try {
        SaveToFSeq(grid, doc, pattern);
    } catch (const Error&) {
        fuzz::Check(doc == marked, "a pattern with a bad cell changed the record");
    }
    return 0;
}

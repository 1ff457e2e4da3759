#include "model/note_text.h"

#include "model/error.h"
#include "model/int_text.h"
#include "model/rounding.h"

#include <algorithm>
#include <cmath>

namespace vocalith {

namespace {

constexpr int kGridBase = 124;      // value of semitone 0
constexpr int kOctaveOffset = 20;   // semitone 0 lies in octave -20

// Cell index for any integer; values below the grid wrap into the table
// instead of reading before it.
std::string_view Cell(long long k)
{
    const auto i = static_cast<std::size_t>(((k % 12) + 12) % 12);
    return kNoteCells.substr(2 * i, 2);
}

long long Semitone(int value)
{
    return RoundHalfEven((value - kGridBase) * 3.0L / 128);
}

// Same semitone counted from one octave higher, which keeps the rounded
// number positive for every value of 0 or more.
long long CellIndex(int value)
{
    return RoundHalfEven((value + 512 - kGridBase) * 3.0L / 128) % 12;
}

int ParseOctave(std::string_view text)
{
    if (const auto n = ParseInteger(text))
        return *n;
    throw Error(NotAnIntegerMessage(text));
}

}  // namespace

std::string NoteName(int note)
{
    std::string_view cell = Cell(note + 3);
    if (cell[1] == ' ')
        cell = cell.substr(0, 1);
    return std::string(cell) + std::to_string(note / 12);
}

std::string FreqToNoteText(int value)
{
    return FreqToNoteName(value) + std::to_string(FreqToOctave(value));
}

std::string FreqToNoteName(int value)
{
    return std::string(Cell(CellIndex(value)));
}

int FreqToOctave(int value)
{
    return static_cast<int>(Semitone(value) / 12 - kOctaveOffset);
}

std::uint16_t NoteTextToFreq(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');

    int k = 0;
    const std::string_view head = std::string_view(upper).substr(0, 2);
    for (int i = 0; i < 12; ++i) {
        if (head == kNoteCells.substr(2 * i, 2)) {
            k = i;
            break;
        }
    }
    const int octave = ParseOctave(text.substr(std::min<std::size_t>(2, text.size()), 3));
    return Wrap16(512LL * (octave + kOctaveOffset) + RoundHalfEven(k * 128.0L / 3) + kGridBase);
}

double NoteToHz(int note)
{
    const long double semitone = std::pow(2.0L, 1.0L / 12);
    return static_cast<double>(std::pow(semitone, static_cast<long double>(note - 21)) * 55);
}

}  // namespace vocalith

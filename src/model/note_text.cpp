#include "model/note_text.h"

#include "model/error.h"
#include "model/int_text.h"
#include "model/rounding.h"
#include "model/synth_law.h"

#include <algorithm>
#include <cmath>

namespace vocalith {

namespace {

// Note 57 is A4, 440 Hz, which the synthesizer plays at value 13430.5; a
// semitone is 128/3 values.
constexpr int kA4Note = 57;
constexpr long double kA4Value = 13430.5L;

// Cell index for any integer; values below the grid wrap into the table
// instead of reading before it.
std::string_view Cell(long long k)
{
    const auto i = static_cast<std::size_t>(((k % 12) + 12) % 12);
    return kNoteCells.substr(2 * i, 2);
}

// Octaves begin at C, as in the note names: note n lies in octave n / 12
// rounded down.
long long OctaveOf(long long note) { return note >= 0 ? note / 12 : -((11 - note) / 12); }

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
    return std::string(cell) + std::to_string(OctaveOf(note) - 1);
}

long long FreqToNote(int value)
{
    return kA4Note + RoundHalfEven((value - kA4Value) * 3 / 128);
}

std::uint16_t NoteToFreqValue(long long note)
{
    const long double v = kA4Value + static_cast<long double>(note - kA4Note) * 128 / 3;
    return static_cast<std::uint16_t>(std::clamp<long long>(RoundHalfEven(v), 0, 0xFFFF));
}

std::string FreqToNoteText(int value)
{
    return FreqToNoteName(value) + std::to_string(FreqToOctave(value));
}

std::string FreqToNoteName(int value)
{
    return std::string(Cell(FreqToNote(value) + 3));
}

int FreqToOctave(int value)
{
    return static_cast<int>(OctaveOf(FreqToNote(value)));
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
    // Cell k counts from A; within an octave the notes count from C.
    return NoteToFreqValue(12LL * octave + (k + 9) % 12);
}

double NoteToHz(int note)
{
    const long double semitone = std::pow(2.0L, 1.0L / 12);
    return static_cast<double>(std::pow(semitone, static_cast<long double>(note - 21)) * 55);
}

}  // namespace vocalith

#include "model/error.h"
#include "model/note_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace vocalith;

TEST(NoteText, NoteNamesCountFromC)
{
    struct Case { int note; const char* name; } cases[] = {
        {60, "C5"}, {61, "C#5"}, {59, "B4"}, {69, "A5"}, {12, "C1"}, {0, "C0"}, {11, "B0"}, {127, "G10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteName(c.note), c.name) << c.note;
}

TEST(NoteText, FrequencyValuesToText)
{
    struct Case { int value; const char* text; } cases[] = {
        {12924, "A 5"},
        {12924 + 43, "A#5"},
        {12924 - 21, "A 5"},    // nearest semitone, below
        {12924 + 22, "A#5"},    // nearest semitone, above
        {16128, "C 11"},
        {8192, "F#-5"},         // the lowest value the curve display shows
        {188, "B -20"},         // semitone 1.5 rounds to the even 2
        {316, "C#-20"},         // semitone 4.5 rounds to the even 4, not 5
        {0, "F#-20"},           // semitone -3, octave by truncating division
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FreqToNoteText(c.value), c.text) << c.value;
        const std::string text = c.text;
        EXPECT_EQ(FreqToNoteName(c.value), text.substr(0, 2)) << c.value;
        EXPECT_EQ(FreqToOctave(c.value), std::stoi(text.substr(2))) << c.value;
    }
}

TEST(NoteText, TextToFrequencyValues)
{
    struct Case { const char* text; int value; } cases[] = {
        {"A 5", 12924},
        {"C#5", 12924 + 171},
        {"c#5", 12924 + 171},
        {"G#5", 12924 + 469},
        {"F#-5", 8188},         // the grid value; 8192 rounds to this note
        {"C 11", 16124},
        {"C55", 12924},         // "C5" is no cell: counts as A, octave from character 3
        {"xx5", 12924},
        {"A  5", 12924},        // leading blanks before the octave are allowed
        {"A 999", (512 * 1019 + 124) & 0xFFFF},  // kept to 16 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteTextToFreq(c.text), c.value) << c.text;
}

TEST(NoteText, TextAndValueRoundTripOnTheGrid)
{
    EXPECT_EQ(kNoteCells, "A A#B C C#D D#E F F#G G#");
    for (int octave = -5; octave <= 10; ++octave) {
        for (int cell = 0; cell < 12; ++cell) {
            std::string text(kNoteCells.substr(2 * cell, 2));
            text += std::to_string(octave);
            EXPECT_EQ(FreqToNoteText(NoteTextToFreq(text)), text);
        }
    }
}

TEST(NoteText, OctaveThatIsNoNumberIsRefused)
{
    struct Case { const char* text; const char* message; } cases[] = {
        {"A xyz", "'xyz' is not a valid integer value"},
        {"A 5x", "'5x' is not a valid integer value"},
        {"A -", "'-' is not a valid integer value"},
        {"A ", "'' is not a valid integer value"},
        {"C5", "'' is not a valid integer value"},   // a natural note needs its blank
        {"", "'' is not a valid integer value"},
        {"A 5 ", "'5 ' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            NoteTextToFreq(c.text);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(NoteText, NotesToHertz)
{
    EXPECT_DOUBLE_EQ(NoteToHz(21), 55.0);
    EXPECT_DOUBLE_EQ(NoteToHz(33), 110.0);
    EXPECT_DOUBLE_EQ(NoteToHz(69), 880.0);
    EXPECT_DOUBLE_EQ(NoteToHz(9), 27.5);
    EXPECT_NEAR(NoteToHz(22), 58.2705, 1e-4);
}

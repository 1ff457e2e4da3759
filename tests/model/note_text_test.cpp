#include "model/error.h"
#include "model/fseq.h"
#include "model/note_text.h"
#include "model/synth_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace vocalith;

// MIDI notes and frequency values share one naming: 60 is C4, the note of
// 261.6 Hz, and A4 is 440 Hz.
TEST(NoteText, NoteNamesCountFromCWithMiddleCAsC4)
{
    struct Case { int note; const char* name; } cases[] = {
        {60, "C4"}, {61, "C#4"}, {59, "B3"}, {69, "A4"}, {12, "C0"}, {0, "C-1"}, {11, "B-1"}, {127, "G9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteName(c.note), c.name) << c.note;
    for (int note = 0; note <= 127; ++note) {
        const std::string text = FreqToNoteText(NoteToFreqValue(note - kMidiNoteOffset));
        const std::string name = NoteName(note);
        const bool sharp = name.size() > 1 && name[1] == '#';
        EXPECT_EQ(text, sharp ? name : name.substr(0, 1) + " " + name.substr(1)) << note;
    }
}

TEST(NoteText, FrequencyValuesNameTheNoteThatPlays)
{
    // The synthesizer plays 440 Hz at value 13430.5; a semitone is 128/3 values.
    struct Case { int value; const char* text; } cases[] = {
        {13430, "A 4"},
        {13431, "A 4"},
        {13410, "A 4"},         // nearest semitone, below
        {13409, "G#4"},
        {13451, "A 4"},         // nearest semitone, above
        {13452, "A#4"},
        {13516, "B 4"},         // octaves begin at C, as in the note names
        {13558, "C 5"},
        {12924, "A 3"},         // 221.6 Hz
        {16128, "C 10"},
        {16383, "F#10"},        // about 24 kHz
        {8192, "F#-6"},         // the lowest value the curve display shows
        {0, "F#-22"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FreqToNoteText(c.value), c.text) << c.value;
        const std::string text = c.text;
        EXPECT_EQ(FreqToNoteName(c.value), text.substr(0, 2)) << c.value;
        EXPECT_EQ(FreqToOctave(c.value), std::stoi(text.substr(2))) << c.value;
    }
    // Every value is named after the note nearest to the pitch it plays.
    for (int value = 0; value <= kMaxPitch; ++value) {
        const double note = 57 + 12 * std::log2(SynthValueToHz(value) / 440);
        ASSERT_LE(std::abs(note - static_cast<double>(FreqToNote(value))), 0.5) << value;
    }
}

TEST(NoteText, TextStoresTheValueThatPlaysTheNote)
{
    struct Case { const char* text; int value; } cases[] = {
        {"A 4", 13430},
        {"C#5", 13601},
        {"c#5", 13601},
        {"G#4", 13388},
        {"F#-6", 8182},         // 8182.5 halves to even
        {"C 10", 16118},
        {"C55", 13942},         // "C5" is no cell: counts as A, octave from character 3
        {"xx5", 13942},
        {"A  5", 13942},        // leading blanks before the octave are allowed
        {"A 999", 0xFFFF},      // kept to 16 bits
        {"A -99", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteTextToFreq(c.text), c.value) << c.text;
    // "A 4" plays 440 Hz, and every note its own pitch, within half a value (1.2 cents).
    for (int note = 0; note < 128; ++note) {
        const int value = NoteToFreqValue(note);
        EXPECT_NEAR(1200 * std::log2(SynthValueToHz(value) / NoteToHz(note)), 0, 1.18) << note;
        EXPECT_EQ(NoteTextToFreq(std::string(kNoteCells.substr(2 * ((note + 3) % 12), 2)) + std::to_string(note / 12)),
                  value)
            << note;
    }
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
    EXPECT_DOUBLE_EQ(NoteToHz(57), 440.0);
    EXPECT_DOUBLE_EQ(NoteToHz(69), 880.0);
    EXPECT_DOUBLE_EQ(NoteToHz(9), 27.5);
    EXPECT_NEAR(NoteToHz(22), 58.2705, 1e-4);
}

// Which road a file takes by its extension, opening and saving.

#include "model/open_file.h"

#include <gtest/gtest.h>

namespace vocalith {
namespace {

TEST(OpenFile, SaveKindFollowsTheExtensionInAnyCase)
{
    const std::pair<const char*, SaveKind> cases[] = {
        {"a.syx", SaveKind::Sysex},     {"A.SYX", SaveKind::Sysex},      {"dir.mid/a.fsq", SaveKind::Sysex},
        {"a.Fsq", SaveKind::Sysex},     {"a.mid", SaveKind::MidiFile},   {"a.wav", SaveKind::Wave},
        {"a.WAV", SaveKind::Wave},      {"a.txt", SaveKind::Unknown},    {"a", SaveKind::Unknown},
        {"syx", SaveKind::Unknown},     {"a.syx.bak", SaveKind::Unknown}, {"a.midi", SaveKind::Unknown},
    };
    for (const auto& [file, kind] : cases)
        EXPECT_EQ(SaveKindFor(file), kind) << file;
}

}  // namespace
}  // namespace vocalith

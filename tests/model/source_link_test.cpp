#include "model/error.h"
#include "model/source_link.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vocalith {
namespace {

namespace fs = std::filesystem;

TEST(SourceLink, TextRoundTripsAndFramesMapToTheStretch)
{
    const SourceLink links[] = {
        {"/home/a/voice.wav", 0, 2.5, 512, true},
        {"/tmp/dir with spaces/é = ; x.flac", 1.25, 0.3333333333333333, 128, false},
        {"/x.wav", 0, 0, 0, false},
    };
    for (const SourceLink& link : links) {
        const SourceLink back = ParseSourceLink(SourceLinkText(link), "x");
        EXPECT_EQ(back, link) << link.file;
    }
    const SourceLink link{"/a.wav", 1.0, 2.0, 400, true};
    EXPECT_DOUBLE_EQ(SourceSecondsAt(link, 0), 1.0);
    EXPECT_DOUBLE_EQ(SourceSecondsAt(link, 200), 2.0);
    EXPECT_DOUBLE_EQ(SourceSecondsAt(link, 400), 3.0);
    EXPECT_DOUBLE_EQ(SourceFrameAt(link, 2.5), 300);
}

TEST(SourceLink, DamagedTextIsRefusedWithItsLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"[Source]\nfile=/a.wav\nstart=abc\n", "line 3 holds no number of seconds."},
        {"[Source]\nfile=/a.wav\nlength=-1\n", "line 3 holds no number of seconds."},
        {"[Source]\nfile=/a.wav\nframes=12x\n", "line 3 holds no frame count."},
        {"[Source]\nfile=/a.wav\ntiming=slow\n", "line 3 names no timing"},
        {"[Source]\nfile\n", "line 2 has no \"=\"."},
        {"[Source]\nstart=1\n", "names no sound."},
    };
    for (const auto& c : cases) {
        try {
            ParseSourceLink(c.text, "voice.syx.vocalith");
            ADD_FAILURE() << c.text;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("\"voice.syx.vocalith\""), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(SourceLinkText({"/a\nb.wav", 0, 1, 1, false}), Error);
}

// The dump beside the sidecar is never touched; an empty link removes an old
// sidecar; a link planted in the sidecar's place is replaced, not written through.
TEST(SourceLink, SidecarBesideTheDump)
{
    test::TempDir dir;
    const fs::path dump = dir / "voice.syx";
    const std::string bytes("\xF0\x43\x00\x5E rest of a dump \xF7", 21);
    test::WriteText(dump, bytes);
    EXPECT_EQ(SourceSidecarPath(dump), dir / "voice.syx.vocalith");
    EXPECT_FALSE(ReadSourceSidecar(dump));

    const SourceLink link{(dir / "voice.wav").string(), 0.5, 1.5, 256, true};
    WriteSourceSidecar(dump, link, std::nullopt);
    EXPECT_EQ(ReadSourceSidecar(dump), link);
    EXPECT_EQ(test::ReadText(dump), bytes);

    const fs::path victim = dir / "victim.txt";
    test::WriteText(victim, "keep");
    fs::remove(SourceSidecarPath(dump));
    fs::create_symlink(victim, SourceSidecarPath(dump));
    WriteSourceSidecar(dump, link, std::nullopt);
    EXPECT_EQ(test::ReadText(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(SourceSidecarPath(dump)));
    EXPECT_EQ(ReadSourceSidecar(dump), link);

    WriteSourceSidecar(dump, {}, std::nullopt);
    EXPECT_FALSE(fs::exists(SourceSidecarPath(dump)));
    EXPECT_FALSE(ReadSourceSidecar(dump));
    EXPECT_EQ(test::ReadText(dump), bytes);

    test::WriteText(SourceSidecarPath(dump), "[Source]\nfile=/a.wav\nstart=x\n");
    EXPECT_THROW(ReadSourceSidecar(dump), Error);
}

// The voice to play a document with shares the sidecar: with a link, alone,
// or not at all (a sidecar from before reads as it did).
TEST(SourceLink, SidecarKeepsTheVoice)
{
    test::TempDir dir;
    const fs::path dump = dir / "voice.syx";
    test::WriteText(dump, "dump");
    const SourceLink link{(dir / "voice.wav").string(), 0.5, 1.5, 256, true};
    const VoiceShape voice{48, 1};

    WriteSourceSidecar(dump, link, voice);
    EXPECT_EQ(ReadSourceSidecar(dump), link);
    EXPECT_EQ(ReadVoiceSidecar(dump), voice);
    EXPECT_NE(test::ReadText(SourceSidecarPath(dump)).find("[Voice]\nbandwidth=48\nskirt=1\n"), std::string::npos);

    WriteSourceSidecar(dump, {}, VoiceShape{99, 7});
    EXPECT_FALSE(ReadSourceSidecar(dump));
    EXPECT_EQ(ReadVoiceSidecar(dump), (VoiceShape{99, 7}));

    WriteSourceSidecar(dump, link, std::nullopt);
    EXPECT_EQ(ReadSourceSidecar(dump), link);
    EXPECT_FALSE(ReadVoiceSidecar(dump));

    // Written by an earlier version, and one from a later version with more to say.
    test::WriteText(SourceSidecarPath(dump), "[Source]\nfile=/a.wav\nstart=1\n");
    EXPECT_EQ(ReadSourceSidecar(dump)->file, "/a.wav");
    EXPECT_FALSE(ReadVoiceSidecar(dump));
    test::WriteText(SourceSidecarPath(dump), "[Source]\nfile=/a.wav\n\n[Voice]\nbandwidth=56\nskirt=2\nform=7\n[Later]\nfile=x\n");
    EXPECT_EQ(ReadSourceSidecar(dump)->file, "/a.wav");
    EXPECT_EQ(ReadVoiceSidecar(dump), (VoiceShape{56, 2}));

    const struct {
        const char* text;
        const char* message;
    } damaged[] = {
        {"[Voice]\nbandwidth=128\nskirt=0\n", "line 2 holds no bandwidth (0 to 127)."},
        {"[Voice]\nbandwidth=40\nskirt=8\n", "line 3 holds no skirt (0 to 7)."},
        {"[Voice]\nbandwidth=4x\nskirt=1\n", "line 2 holds no bandwidth"},
        {"[Voice]\nbandwidth=40\n", "names no skirt."},
        {"[Voice]\nskirt=1\n", "names no bandwidth."},
    };
    for (const auto& c : damaged) {
        test::WriteText(SourceSidecarPath(dump), c.text);
        try {
            ReadVoiceSidecar(dump);
            ADD_FAILURE() << c.text;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(test::ReadText(dump), "dump");
}

}  // namespace
}  // namespace vocalith

// A settings file that cannot be written: the program starts with what it
// could read, says once that settings will not be kept, and keeps the file as
// it was.

#include "app/main_window.h"
#include "app/startup.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "ui/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vocalith;
namespace fs = std::filesystem;

namespace {

struct Blocked {
    const char* what;
    void (*make)(const fs::path& ini);
};

void Folder(const fs::path& ini) { fs::create_directory(ini); }
void Oversized(const fs::path& ini) { test::WriteText(ini, "[midi]\nBlockSize=77\n" + std::string(4u << 20, ';')); }
void Binary(const fs::path& ini) { test::WriteText(ini, std::string("[midi]\nBlockSize=77\n\0\x01\x02garbage", 30)); }
void ReadOnly(const fs::path& ini)
{
    test::WriteText(ini, "[midi]\nBlockSize=77\n");
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

std::string Contents(const fs::path& p)
{
    if (fs::is_directory(p))
        return "<folder>";
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsAtStart, UnwritableSettingsFileIsToldOnceAndKept)
{
    const Blocked cases[] = {
        {"a folder in its place", Folder},
        {"over the size cap", Oversized},
        {"binary", Binary},
        {"read-only", ReadOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        fs::copy_file(test::BinDir() / "EMPTY.SYX", dir / "EMPTY.SYX");
        SetProgramDir(dir.path());
        RecordingMessages messages;
        SetAppMessages(&messages);
        const fs::path ini = dir / "Vocalith.ini";
        c.make(ini);
        const std::string before = Contents(ini);

        auto app = StartVocalith([] { return MidiPorts{}; });
        ASSERT_TRUE(app);
        ASSERT_EQ(messages.shown.size(), 1u) << messages.lastText();
        EXPECT_EQ(messages.lastText().rfind("Settings will not be kept. Unable to write to " + ini.string() + ": ", 0),
                  0u)
            << messages.lastText();
        // Layout and recent files at the close are not told again.
        app->main->close();
        EXPECT_EQ(messages.shown.size(), 1u) << messages.lastText();
        EXPECT_EQ(Contents(ini), before);
        app.reset();
        SetAppMessages(nullptr);
        fs::permissions(dir.path(), fs::perms::owner_all);
        if (fs::exists(ini) && !fs::is_directory(ini))
            fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    }
}

}  // namespace

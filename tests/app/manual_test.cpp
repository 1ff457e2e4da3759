// The manual names the menus, their items and their keys as the window has
// them: every "Menu > Item" it mentions is in the menu bar, every key it
// gives such an item is one of the item's shortcuts, and every shortcut of
// the menus appears in it.

#include "app/main_window.h"
#include "app/startup.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "ui/messages.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

using namespace vocalith;
namespace fs = std::filesystem;

namespace {

std::string Plain(QString text) { return text.remove('&').toStdString(); }

// "File > Save As..." → the item's shortcuts as Qt writes them.
std::map<std::string, std::set<std::string>> MenuItems(QMenuBar* bar)
{
    std::map<std::string, std::set<std::string>> items;
    for (QAction* top : bar->actions()) {
        if (!top->menu())
            continue;
        for (QAction* item : top->menu()->actions()) {
            if (item->isSeparator())
                continue;
            auto& keys = items[Plain(top->text()) + " > " + Plain(item->text())];
            for (const QKeySequence& key : item->shortcuts())
                keys.insert(key.toString(QKeySequence::PortableText).toStdString());
        }
    }
    return items;
}

TEST(Manual, NamesTheMenusAndKeysTheWindowHas)
{
    const test::TempDir dir;
    fs::copy_file(test::BinDir() / "EMPTY.SYX", dir / "EMPTY.SYX");
    test::WriteText(dir / "Vocalith.ini", "[midi]\nBlockSize=256\n");
    SetProgramDir(dir.path());
    RecordingMessages messages;
    SetAppMessages(&messages);
    auto app = StartVocalith([] { return MidiPorts{}; });
    ASSERT_TRUE(app);
    auto* bar = app->main->findChild<QMenuBar*>("MainMenu");
    ASSERT_NE(bar, nullptr);
    const auto items = MenuItems(bar);
    ASSERT_GT(items.size(), 30u);

    const std::string manual = test::ReadText(fs::path(VOCALITH_SOURCE_DIR) / "data/help/index.html");
    // <b>Midi &gt; Send</b> (<kbd>Ctrl+Shift+Return</kbd>, or ...)
    const std::regex mention(R"(<b>([^<]+?) &gt; ([^<]+?)</b>(\s*\(([^)]*)\))?)");
    const std::regex kbd(R"(<kbd>([^<]+)</kbd>)");
    int mentions = 0;
    for (auto m = std::sregex_iterator(manual.begin(), manual.end(), mention); m != std::sregex_iterator(); ++m) {
        const std::string name = (*m)[1].str() + " > " + std::regex_replace((*m)[2].str(), std::regex(R"(\s+)"), " ");
        ++mentions;
        const auto item = items.find(name);
        if (item == items.end()) {
            ADD_FAILURE() << "the manual names \"" << name << "\", which the menus do not hold";
            continue;
        }
        const std::string keys = (*m)[4].str();
        for (auto k = std::sregex_iterator(keys.begin(), keys.end(), kbd); k != std::sregex_iterator(); ++k)
            EXPECT_TRUE(item->second.count((*k)[1].str()))
                << "the manual gives \"" << name << "\" the key " << (*k)[1].str();
    }
    EXPECT_GT(mentions, 20);

    std::set<std::string> manualKeys;
    for (auto k = std::sregex_iterator(manual.begin(), manual.end(), kbd); k != std::sregex_iterator(); ++k)
        manualKeys.insert((*k)[1].str());
    for (const auto& [name, keys] : items)
        for (const std::string& key : keys)
            EXPECT_TRUE(manualKeys.count(key)) << "the manual does not give the key " << key << " of \"" << name << "\"";

    app.reset();
    SetAppMessages(nullptr);
}

}  // namespace

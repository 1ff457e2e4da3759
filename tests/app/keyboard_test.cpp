// The program driven from the keyboard: menu letters, the keys of the
// commands, Space and the focus of the curve area, and the manual's keys.

#include "editing_fixture.h"

#include "app/help_window.h"
#include "app/tracker_controller.h"
#include "tracker/tracker_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTextBrowser>

#include <map>
#include <set>

namespace vocalith::test {
namespace {

class KeyboardTest : public EditingTest {};

// The letter after a single '&', upper case; none for "&&" or no letter.
std::optional<QChar> Mnemonic(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return std::nullopt;
}

// Every item of every menu has a letter of its own in that menu, and the
// letters that work anywhere in a window (menu bar titles, buttons, labels
// of fields) are not shared inside that window.
TEST_F(KeyboardTest, EveryMenuItemHasALetterAndNoLetterHasTwoOwners)
{
    Start();
    main->tracker().window()->show();   // the tool windows exist once shown
    std::set<QMenu*> menus;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(top))
            menus.insert(m);
        for (QMenu* m : top->findChildren<QMenu*>())
            menus.insert(m);
    }
    ASSERT_GT(menus.size(), 5u);
    for (QMenu* menu : menus) {
        std::map<QChar, QStringList> owners;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || a->text().isEmpty() || !a->isVisible())
                continue;
            const auto letter = Mnemonic(a->text());
            EXPECT_TRUE(letter) << a->text().toStdString() << " in " << menu->title().toStdString() << " "
                                << menu->objectName().toStdString();
            if (letter)
                owners[*letter] << a->text();
        }
        for (const auto& [letter, texts] : owners)
            EXPECT_EQ(texts.size(), 1) << "Alt+" << QString(letter).toStdString() << " in "
                                       << menu->title().toStdString() << menu->objectName().toStdString() << ": "
                                       << texts.join(", ").toStdString();
    }

    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(top))
            continue;
        std::map<QChar, QStringList> owners;
        auto add = [&](const QString& text) {
            if (const auto letter = Mnemonic(text))
                owners[*letter] << text;
        };
        for (QMenuBar* bar : top->findChildren<QMenuBar*>())
            for (QAction* a : bar->actions())
                add(a->text());
        for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
            if (b->window() == top)
                add(b->text());
        for (QLabel* l : top->findChildren<QLabel*>())
            if (l->window() == top && l->buddy())
                add(l->text());
        for (const auto& [letter, texts] : owners)
            EXPECT_EQ(texts.size(), 1) << "Alt+" << QString(letter).toStdString() << " in "
                                       << top->objectName().toStdString() << ": " << texts.join(", ").toStdString();
    }
}

TEST_F(KeyboardTest, CommandsHaveTheKeysADesktopUserExpects)
{
    Start();
    struct Key { const char* action; const char* key; } keys[] = {
        {"MidiSend", "Ctrl+Shift+Return"}, {"FileSaveAs", "Ctrl+Shift+S"}, {"FileExit", "Ctrl+Q"},
        {"FileSave", "Ctrl+S"},           {"FileOpen", "Ctrl+O"},         {"MidiPlay", "Space"},
        {"TbSelect", "Ctrl+1"},           {"tbScratch", "Ctrl+4"},
    };
    for (const Key& k : keys) {
        QAction* a = main->findChild<QAction*>(k.action);
        ASSERT_TRUE(a) << k.action;
        EXPECT_EQ(a->shortcut(), QKeySequence(k.key)) << k.action;
        // The menus show the key beside the item.
        bool inAMenu = false;
        for (QObject* o : a->associatedObjects())
            inAMenu = inAMenu || qobject_cast<QMenu*>(o);
        EXPECT_TRUE(inAMenu) << k.action;
    }
    // F10 belongs to the desktop (the menu bar), not to a 45-second transfer.
    for (QAction* a : main->findChildren<QAction*>())
        EXPECT_FALSE(a->shortcuts().contains(QKeySequence(Qt::Key_F10))) << a->objectName().toStdString();
}

// Space plays and Shift+Space plays the source from wherever the keys are
// in the main window: a focused check box or button does not take them. A
// text field does, so a space can be typed there.
TEST_F(KeyboardTest, SpaceAndShiftSpacePlayFromAnywhereButATextField)
{
    Start();
    ActivateWindow(main);
    QSignalSpy played(Action("MidiPlay"), &QAction::triggered);
    QSignalSpy sourced(Action("PlaySource"), &QAction::triggered);

    QCheckBox* box = nullptr;
    for (QCheckBox* b : main->findChildren<QCheckBox*>())
        if (b->isVisible() && b->focusPolicy() & Qt::TabFocus)
            box = b;
    ASSERT_TRUE(box);
    QWidget* button = Find<QWidget>("btnAllOsc");
    QWidget* gauge = Find<QWidget>("gLoopStart");
    ASSERT_TRUE(button && gauge);
    const bool was = box->isChecked();
    int plays = 0;
    for (QWidget* w : {static_cast<QWidget*>(box), button, gauge, static_cast<QWidget*>(view)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->setFocus();
        ASSERT_TRUE(w->hasFocus());
        QTest::keyClick(w, Qt::Key_Space);
        EXPECT_EQ(played.count(), ++plays);
        QTest::keyClick(w, Qt::Key_Space, Qt::ShiftModifier);
        EXPECT_EQ(sourced.count(), plays);
    }
    EXPECT_EQ(box->isChecked(), was);
    messages.shown.clear();   // no sound card here, no source

    auto* name = Find<QLineEdit>("edName");
    ASSERT_TRUE(name);
    name->setFocus();
    name->setText("ab");
    QTest::keyClick(name, Qt::Key_Space);
    QTest::keyClick(name, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(name->text(), "ab  ");
    EXPECT_EQ(played.count(), plays);
    EXPECT_EQ(sourced.count(), plays);

    // A click in the curve area gives it the keys.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
    EXPECT_TRUE(view->hasFocus());

    // Shift with the arrows moves the selection's free end frame by frame.
    const int start = main->state().SelEnd;
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(main->state().SelEnd, start + 3);
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(main->state().SelEnd, start + 2);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(main->state().SelEnd, FSeqFrameCount(Doc()) - 1);
}

TEST_F(KeyboardTest, TheManualClosesWithEscapeAndSearchesWithCtrlF)
{
    test::WriteText(dir / "manual.html", "<html><body><p>First the curves.</p><p>Then the tracker.</p>"
                                         "<p>The tracker again.</p></body></html>");
    TfrmHelp help;
    ASSERT_TRUE(help.showManual(dir / "manual.html"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    help.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));

    QTest::keySequence(&help, QKeySequence::Find);
    auto* find = help.findChild<QLineEdit*>("edFind");
    ASSERT_TRUE(find);
    EXPECT_TRUE(find->hasFocus());
    QTest::keyClicks(find, "tracker");
    EXPECT_EQ(help.browser()->textCursor().selectedText(), "tracker");
    const int first = help.browser()->textCursor().position();
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_GT(help.browser()->textCursor().position(), first);
    QTest::keyClick(find, Qt::Key_Return);   // round the end to the first again
    EXPECT_EQ(help.browser()->textCursor().position(), first);
    QTest::keyClicks(find, "zebra");
    EXPECT_FALSE(help.findText());

    QTest::keyClick(help.browser(), Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());
}

}  // namespace
}  // namespace vocalith::test

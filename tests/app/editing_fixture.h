#pragma once

// The started program with an output port that records what it is given,
// for the tests of the parameter panel, the pointer tools and the edit
// commands. Mouse input goes through the window, as the platform delivers it.

#include "app/editing_controller.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "editor/curve_view.h"
#include "../settings/fake_ports.h"
#include "midi/midi_port.h"
#include "midi/recording_out.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#ifdef VOCALITH_HAVE_JACK_RIG
#include "midi/jack_rig.h"
#include "midi/rtmidi_port.h"
#endif

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vocalith::test {

using Message = std::vector<std::uint8_t>;

inline Message ParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, int value)
{
    return {0xF0, 0x43, 0x10, 0x5E, high, mid, low, static_cast<std::uint8_t>(value >> 7),
            static_cast<std::uint8_t>(value & 0x7F), 0xF7};
}

class EditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(BinDir() / "EMPTY.SYX", dir / "EMPTY.SYX");
        SetProgramDir(dir.path());
        SetAppMessages(&messages);
    }
    void TearDown() override
    {
        app.reset();
        SetAppMessages(nullptr);
        EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
    }

    // Makes the window the active one. The platform may still be activating
    // the window shown before it, so this asks again until it is.
    void ActivateWindow(QWidget* window)
    {
        const bool active = WaitFor(std::chrono::seconds(20), [&] {
            if (QApplication::activeWindow() == window)
                return true;
            window->activateWindow();
            return QTest::qWaitForWindowActive(window, 500) && QApplication::activeWindow() == window;
        }, [] { QTest::qWait(20); });
        ASSERT_TRUE(active) << window->objectName().toStdString() << " never became the active window";
    }

    // Starts the program; with an output configured the recorder counts as the chosen port.
    void Start(bool withOutput = true)
    {
        WriteText(dir / "Vocalith.ini", std::string("[midi]\nMidiOut=") + (withOutput ? "Recorder" : "") + "\n");
        app = StartVocalith([this] {
            MidiPorts ports;
            auto out = std::make_unique<RecordingOut>(false);
            recorder = out.get();
            ports.out = std::move(out);
            return ports;
        });
        ASSERT_TRUE(app);
        main = app->main.get();
        view = main->curveView();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        recorder->sent.clear();
    }

#ifdef VOCALITH_HAVE_JACK_RIG
    // Starts the program on the real MIDI backend with the rig's probe as the
    // configured output; returns once everything start-up sent has arrived.
    void StartOnJack(JackRig& rig)
    {
        WriteText(dir / "Vocalith.ini", "[midi]\nMidiOut=" + rig.probeIn() + "\n");
        app = StartVocalith([] {
            MidiPorts ports;
            ports.out = std::make_unique<RtMidiOutPort>(MidiSystem::Jack);
            return ports;
        });
        ASSERT_TRUE(app);
        main = app->main.get();
        view = main->curveView();
        ASSERT_TRUE(main->midiOutput()->isOpen()) << main->midiOutput()->lastError();
        ASSERT_TRUE(rig.waitConnected(rig.probeIn()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        // A fence: the bytes leave in order, so once this arrives the start-up's are in.
        const Message fence = {0xB0, 0x77, 0x01};
        main->midiOutput()->sendShort(fence[0], fence[1], fence[2]);
        const auto arrived = [&] {
            const auto events = rig.receivedEvents();
            return !events.empty() && events.back() == fence;
        };
        for (int i = 0; i < 500 && !arrived(); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(arrived());
        rig.clearReceived();
    }
#endif

    template <class T = QWidget>
    T* Find(const char* name)
    {
        T* found = main->findChild<T*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    QAction* Action(const char* name) { return Find<QAction>(name); }
    std::string UndoCaption() { return Find<QAction>("EditUndo")->text().toStdString(); }
    TFSeq& Doc() { return main->state().doc; }

    // Pointer positions inside the curve area for a frame and a row.
    int XOfFrame(int frame) { return (frame * view->width() + FSeqFrameCount(Doc()) - 1) / FSeqFrameCount(Doc()); }
    int YOfRow(int row) { return (row * view->height() + 127) / 128; }

    // Mouse input through the window, so the double click and the grab work as for a user.
    QPoint InWindow(QWidget* w, QPoint p) { return main->windowHandle()->mapFromGlobal(w->mapToGlobal(p)); }
    void Press(QPoint p) { QTest::mousePress(main->windowHandle(), Qt::LeftButton, {}, InWindow(view, p)); }
    void Move(QPoint p) { QTest::mouseMove(main->windowHandle(), InWindow(view, p)); }
    void Release(QPoint p) { QTest::mouseRelease(main->windowHandle(), Qt::LeftButton, {}, InWindow(view, p)); }
    void Drag(QPoint from, QPoint to)
    {
        Press(from);
        Move(to);
        Release(to);
    }
    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    void SelectCurves(std::initializer_list<int> curves)
    {
        main->state().curves.reset();
        for (int c : curves)
            main->state().curves.set(static_cast<std::size_t>(c));
    }

    TempDir dir;
    RecordingMessages messages;
    std::unique_ptr<Vocalith> app;
    TfrmMain* main = nullptr;
    CurveView* view = nullptr;
    RecordingOut* recorder = nullptr;
};

}  // namespace vocalith::test

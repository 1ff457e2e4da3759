#pragma once

// The program's windows started as the program starts them, in a program
// folder of their own, with the ports a test chooses and every message box
// recorded.

#include "app/main_window.h"
#include "app/playback_controller.h"
#include "app/startup.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "ui/messages.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vocalith::test {

// Runs the event loop until pred holds or the time is up.
template <typename Pred>
bool Until(Pred pred, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > ms)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while.
inline void Spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Waits until size() has stayed the same for quietMs (a stream that has
// ended), at most ms in all; false when it never settled.
template <class Size>
bool Settled(Size size, int quietMs = 200, int ms = 10000)
{
    QElapsedTimer clock, quiet;
    clock.start();
    quiet.start();
    auto last = size();
    while (quiet.elapsed() < quietMs) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
        if (const auto now = size(); now != last) {
            last = now;
            quiet.restart();
        }
    }
    return true;
}

// The ports by name; empty: none.
struct LinkSettings {
    std::string midiinport;
    std::string midioutport;
    int blockSize = 256;
    int dumpInterval = 1;
};

class LinkApp {
public:
    LinkApp()
    {
        std::filesystem::copy_file(BinDir() / "EMPTY.SYX", dir / "EMPTY.SYX");
        SetProgramDir(dir.path());
        SetAppMessages(&messages);
    }
    ~LinkApp()
    {
        app.reset();
        SetAppMessages(nullptr);
    }

    void start(const LinkSettings& s, const PortFactory& ports)
    {
        WriteText(dir / "Vocalith.ini", "[midi]\nMidiIn=" + s.midiinport + "\nMidiOut=" + s.midioutport +
                                            "\nBlockSize=" + std::to_string(s.blockSize) +
                                            "\nDumpInterval=" + std::to_string(s.dumpInterval) + "\n");
        app = StartVocalith(ports);
        ASSERT_TRUE(app);
        main = app->main.get();
        // The audio output opens at start on a thread of its own, as a client
        // of the same JACK server: the MIDI timings are measured once it is in.
        main->playback().output().isOpen();
    }

    template <typename T>
    T* find(const char* name) const
    {
        return main->findChild<T*>(name);
    }
    QAction* action(const char* name) const { return find<QAction>(name); }

    TempDir dir;
    RecordingMessages messages;
    std::unique_ptr<Vocalith> app;
    TfrmMain* main = nullptr;
};

}  // namespace vocalith::test

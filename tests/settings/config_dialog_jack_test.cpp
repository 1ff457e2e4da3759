// The dialog against the real MIDI backend on a private JACK server.
#ifdef VOCALITH_HAVE_JACK_RIG

#include "midi/jack_rig.h"
#include "midi/rtmidi_port.h"
#include "app/config_ports.h"
#include "settings/config_dialog.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "ui/messages.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vocalith {
namespace {

int RowOf(const QListWidget* list, const std::string& name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().toStdString() == name)
            return i;
    return -1;
}

TEST(ConfigDialogJack, ChosenOutputOpensAndComesBackAtTheNextStart)
{
    test::JackRig rig;
    test::TempDir dir;
    SetProgramDir(dir.path());
    LoadGlobals();
    RecordingMessages messages;
    SetAppMessages(&messages);

    int row = -1;
    {
        RtMidiInPort in{MidiSystem::Jack};
        RtMidiOutPort out{MidiSystem::Jack};
        TfrmConfig dialog(ConfigPortFor(&in), ConfigPortFor(&out), {});
        dialog.show();
        auto* inputs = dialog.findChild<QListWidget*>("ListBox1");
        auto* outputs = dialog.findChild<QListWidget*>("ListBox2");
        EXPECT_EQ(inputs->item(0)->text(), "None");
        EXPECT_GT(RowOf(inputs, rig.probeOut()), 0);
        row = RowOf(outputs, rig.probeIn());
        ASSERT_GT(row, 0);

        outputs->setCurrentRow(row);
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnApply"), Qt::LeftButton);
        ASSERT_TRUE(out.isOpen()) << out.lastError();
        ASSERT_TRUE(rig.waitConnected(rig.probeIn()));
        out.sendShort(0x90, 60, 100);
        EXPECT_TRUE(rig.waitReceived(3));
        EXPECT_EQ(rig.received(), (std::vector<std::uint8_t>{0x90, 60, 100}));
    }

    // The next start reads the stored name and opens the same device.
    LoadGlobals();
    EXPECT_EQ(Globals().midioutport, rig.probeIn());
    EXPECT_EQ(Globals().midiinport, "");
    RtMidiOutPort next{MidiSystem::Jack};
    ASSERT_EQ(OpenConfiguredOutput(next, Globals().midioutport), PortOpening::Open) << next.lastError();
    EXPECT_EQ(next.productName(), rig.probeIn());
    EXPECT_TRUE(messages.shown.empty());
    SetAppMessages(nullptr);
}

// A JACK client of the test's own with one MIDI input, counting what arrives.
class Sink {
public:
    explicit Sink(const std::string& name)
    {
        client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (!client_)
            throw std::runtime_error("no JACK client " + name);
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &Sink::process, this);
        jack_activate(client_);
        name_ = std::string(jack_get_client_name(client_)) + ":in";
    }
    ~Sink()
    {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    const std::string& port() const { return name_; }
    int events() const { return events_.load(); }

private:
    static int process(jack_nframes_t frames, void* self)
    {
        auto* sink = static_cast<Sink*>(self);
        sink->events_ += static_cast<int>(jack_midi_get_event_count(jack_port_get_buffer(sink->port_, frames)));
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::string name_;
    std::atomic<int> events_{0};
};

// Two synthesizers whose ports come back in the other order: the stored one
// opens, wherever it is listed now. One that is gone opens nothing.
TEST(ConfigDialogJack, StoredPortReopensByNameAfterTheOrderChanged)
{
    test::JackRig rig;
    test::TempDir dir;
    SetProgramDir(dir.path());
    LoadGlobals();
    RecordingMessages messages;
    SetAppMessages(&messages);

    int before = -1;
    {
        Sink first("synthA");
        Sink second("synthB");
        RtMidiOutPort out{MidiSystem::Jack};
        TfrmConfig dialog({}, ConfigPortFor(&out), {});
        dialog.show();
        auto* outputs = dialog.findChild<QListWidget*>("ListBox2");
        before = RowOf(outputs, second.port());
        ASSERT_GT(before, 0);
        outputs->setCurrentRow(before);
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        ASSERT_TRUE(out.isOpen()) << out.lastError();
    }
    EXPECT_EQ(Globals().midioutport, "synthB:in");

    // The next run: B registers first, so the list has it elsewhere.
    Sink second("synthB");
    Sink first("synthA");
    RtMidiOutPort out{MidiSystem::Jack};
    const auto names = DeviceNames(out);
    const auto at = std::find(names.begin(), names.end(), "synthB:in");
    ASSERT_NE(at, names.end());
    EXPECT_NE(at - names.begin() + 1, before) << "the order did not change; the test proves nothing";
    LoadGlobals();
    ASSERT_EQ(OpenConfiguredOutput(out, Globals().midioutport), PortOpening::Open) << out.lastError();
    EXPECT_EQ(out.productName(), "synthB:in");
    ASSERT_TRUE(rig.waitConnected("synthB:in"));
    out.sendShort(0x90, 60, 100);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (second.events() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(second.events(), 1);
    EXPECT_EQ(first.events(), 0);

    // A port that is not there: nothing opens, nothing is thrown.
    out.close();
    EXPECT_EQ(OpenConfiguredOutput(out, "synthC:in"), PortOpening::Missing);
    EXPECT_FALSE(out.isOpen());
    EXPECT_TRUE(messages.shown.empty());
    SetAppMessages(nullptr);
}

}  // namespace
}  // namespace vocalith

#endif

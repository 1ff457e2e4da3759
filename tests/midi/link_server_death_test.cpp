// The JACK server dies under the program: before a Send, during one, and
// comes back. The window stays responsive, says so once, and sends again once
// the server is back.

#include "jack_rig.h"
#include "link_app.h"
#include "midi/rtmidi_port.h"
#include "model/sysex.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace vocalith {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The longest the event loop went without running a 20 ms timer.
class Responsiveness {
public:
    Responsiveness()
    {
        clock_.start();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
        });
        timer_.start();
    }
    qint64 longestGapMs() const { return std::max(longest_, clock_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

class ServerDeath : public ::testing::Test {
protected:
    void Start(int blockSize, int dumpInterval)
    {
        app.start(test::LinkSettings{"", rig.probeIn(), blockSize, dumpInterval}, [] {
            return MidiPorts{std::make_unique<RtMidiInPort>(MidiSystem::Jack),
                             std::make_unique<RtMidiOutPort>(MidiSystem::Jack)};
        });
        ASSERT_TRUE(app.main->midiOutput()->isOpen()) << app.main->midiOutput()->lastError();
        ASSERT_TRUE(rig.waitConnected(rig.probeIn()));
        dialog = app.find<QWidget>("frmSend");
        ticks = std::make_unique<QSignalSpy>(app.main->sysexTimer(), &QTimer::timeout);
    }

    Bytes DocumentDump()
    {
        Bytes dump(static_cast<std::size_t>(SysexLength(app.main->state().doc)));
        FSeqToSysex(app.main->state().doc, dump.data());
        return dump;
    }

    void Click(const char* name) { QTest::mouseClick(app.find<QPushButton>(name), Qt::LeftButton); }
    bool TransferOver() { return test::Until([&] { return !dialog->isVisible(); }); }

    // Brings the server back and shows that a Send delivers the whole dump again.
    void SendAfterRestart()
    {
        rig.restartServer();
        app.messages.shown.clear();
        test::Spin(300);
        const Bytes dump = DocumentDump();
        Click("BtnSend");
        ASSERT_TRUE(TransferOver());
        EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
        EXPECT_TRUE(app.main->midiOutput()->isOpen());
        ASSERT_TRUE(rig.waitReceived(dump.size())) << rig.received().size() << " of " << dump.size();
        EXPECT_EQ(rig.received(), dump);
    }

    ~ServerDeath() override
    {
        // The program goes before the server it may still hold clients of.
        app.app.reset();
    }

    test::JackRig rig;
    test::LinkApp app;
    QWidget* dialog = nullptr;
    std::unique_ptr<QSignalSpy> ticks;
};

TEST_F(ServerDeath, DuringSendTheTransferStopsWithOneMessageAndSendWorksOnceTheServerIsBack)
{
    Start(256, 20);
    Click("BtnSend");
    ASSERT_TRUE(test::Until([&] { return ticks->count() >= 3; }));
    Responsiveness watch;
    rig.killServer();
    ASSERT_TRUE(TransferOver());
    test::Spin(200);
    EXPECT_LT(watch.longestGapMs(), 1000);
    EXPECT_FALSE(app.main->sysexTimer()->isActive());
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_EQ(app.messages.lastText(), kOutputWentAway);
    EXPECT_FALSE(app.main->midiOutput()->isOpen());

    SendAfterRestart();
}

TEST_F(ServerDeath, BeforeSendOneMessageNoHangAndSendWorksOnceTheServerIsBack)
{
    Start(65536, 1);
    rig.killServer();
    test::Spin(100);
    Responsiveness watch;
    Click("BtnSend");
    ASSERT_TRUE(TransferOver());
    test::Spin(100);
    EXPECT_LT(watch.longestGapMs(), 1000);
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_EQ(app.messages.lastText(), kOutputWentAway);

    // Asked again while the server is still away: told plainly, no crash.
    test::Spin(300);
    Click("BtnSend");
    ASSERT_TRUE(TransferOver());
    ASSERT_EQ(app.messages.shown.size(), 2u);
    EXPECT_NE(app.messages.lastText().find("is not there"), std::string::npos) << app.messages.lastText();

    SendAfterRestart();
}

// With an input and an output on the server that dies: both say once, in the
// status bar, that they went away, and both open again by themselves once the
// server is back, with no Send needed: what comes in is echoed out again.
TEST_F(ServerDeath, InputAndOutputOpenAgainByThemselvesWhenTheServerIsBack)
{
    app.start(test::LinkSettings{rig.probeOut(), rig.probeIn(), 256, 10}, [] {
        return MidiPorts{std::make_unique<RtMidiInPort>(MidiSystem::Jack),
                         std::make_unique<RtMidiOutPort>(MidiSystem::Jack)};
    });
    MidiIn* in = app.main->midiInput();
    MidiOut* out = app.main->midiOutput();
    ASSERT_TRUE(in->isOpen() && out->isOpen());
    ASSERT_TRUE(rig.waitConnected(rig.probeIn()));
    ASSERT_TRUE(rig.waitConnected(rig.probeOut()));
    QLabel* status = app.main->statusPanel(0);
    QStringList told;
    const auto watchStatus = [&] {
        if (!status->text().isEmpty() && (told.isEmpty() || told.back() != status->text()))
            told << status->text();
    };

    rig.killServer();
    ASSERT_TRUE(test::Until([&] { watchStatus(); return in->lost() && out->lost() && told.size() == 1; }, 5000));
    EXPECT_TRUE(told.back().contains("went away")) << told.back().toStdString();
    EXPECT_TRUE(app.main->statusPanel(6)->text().contains("unavailable"));

    rig.restartServer();
    ASSERT_TRUE(test::Until([&] { watchStatus(); return in->isOpen() && out->isOpen(); }, 15000));
    ASSERT_TRUE(rig.waitConnected(rig.probeIn()));
    ASSERT_TRUE(rig.waitConnected(rig.probeOut()));
    test::Spin(1500);
    watchStatus();
    ASSERT_EQ(told.size(), 2) << told.join(" | ").toStdString();
    EXPECT_TRUE(told.back().contains("open again")) << told.back().toStdString();
    EXPECT_TRUE(app.main->statusPanel(6)->text().isEmpty());

    rig.clearReceived();
    rig.send({0x90, 60, 100});
    ASSERT_TRUE(test::Until([&] { return rig.received().size() >= 3; }));
    EXPECT_EQ(rig.received(), (Bytes{0x90, 60, 100}));
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
}

}  // namespace
}  // namespace vocalith

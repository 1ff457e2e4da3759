// The librarian against a simulated synthesizer on a private JACK server,
// through the program's real MIDI ports: fetch, save as a bank, restore, and
// a dump the synthesizer sends unasked.

#include "jack_rig.h"
#include "link_app.h"
#include "synth_sim.h"
#include "app/midi_controller.h"
#include "midi/librarian.h"
#include "midi/librarian_window.h"
#include "midi/rtmidi_port.h"
#include "model/error.h"
#include "model/file_io.h"
#include "model/sysex.h"
#include "settings/settings_store.h"

#include <algorithm>
#include <cstdio>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTableWidget>

namespace vocalith {
namespace {

using Bytes = std::vector<std::uint8_t>;

class LinkLibrarian : public ::testing::Test {
protected:
    void Start(int blockSize = 256, int dumpInterval = 10)
    {
        const test::LinkSettings s{rig.probeOut(), rig.probeIn(), blockSize, dumpInterval};
        app.start(s, [] {
            return MidiPorts{std::make_unique<RtMidiInPort>(MidiSystem::Jack),
                             std::make_unique<RtMidiOutPort>(MidiSystem::Jack)};
        });
        ASSERT_TRUE(rig.waitConnected(rig.probeIn()));
        ASSERT_TRUE(rig.waitConnected(rig.probeOut()));
        librarian = app.main->midi().librarian();
        window = app.main->midi().librarianWindow();
        ASSERT_TRUE(librarian && window);
    }

    bool Idle() { return test::Until([&] { return !librarian->busy(); }, 30000); }

    test::JackRig rig;
    test::SimulatedSynth synth{rig};
    test::LinkApp app;
    Librarian* librarian = nullptr;
    TfrmLibrarian* window = nullptr;
};

TEST_F(LinkLibrarian, FetchSaveAndRestoreAreByteExact)
{
    using Sim = test::SimulatedSynth;
    const Bytes edit = Sim::MakeDump(0, "EditBuf", 1, 3);
    const Bytes one = Sim::MakeDump(1, "First", 3, 5);
    const Bytes three = Sim::MakeDump(3, "Third", 0, 7);
    const Bytes six = Sim::MakeDump(6, "Sixth", 2, 11);
    synth.setSlot(0, edit);
    synth.setSlot(1, one);
    synth.setSlot(3, three);
    synth.setSlot(6, six);
    Start();

    app.action("MidiLibrarian")->trigger();
    ASSERT_TRUE(window->isVisible());
    librarian->requestAll();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(synth.requestsAnswered(), 7u);
    for (int slot = 0; slot < kLibrarianSlots; ++slot) {
        ASSERT_TRUE(librarian->answered(slot)) << slot;
        EXPECT_TRUE(*librarian->dump(slot) == synth.slot(slot)) << slot;
    }
    auto* table = window->findChild<QTableWidget*>("tblSlots");
    EXPECT_EQ(table->item(1, 0)->text(), "First");
    EXPECT_EQ(table->item(1, 1)->text(), "512");
    EXPECT_EQ(table->item(2, 0)->text(), "not set up");
    EXPECT_EQ(table->item(0, 0)->text(), "EditBuf");

    // The bank holds the six internal FSeqs in slot order.
    const auto bankFile = app.dir / "bank.syx";
    window->saveBank(bankFile);
    const Bytes bank = ReadFileBytes(bankFile);
    std::size_t fseqs = 0;
    for (const SysexMessage& m : ScanSysexMessages(bank))
        fseqs += m.isFSeq() && !m.damaged();
    EXPECT_EQ(fseqs, 6u);

    // Wiped on the synthesizer, then restored from the bank: every slot back byte for byte.
    for (int slot = 1; slot < kLibrarianSlots; ++slot)
        synth.setSlot(slot, Sim::MakeDump(slot, "Wiped", 0, 1));
    app.messages.answer = true;
    window->restoreBank(bankFile);
    // The slots are fetched and kept first; the question follows.
    ASSERT_TRUE(test::Until([&] { return !app.messages.shown.empty(); }, 30000));
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_NE(app.messages.lastText().find("IntVoice64"), std::string::npos);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(test::Until([&] { return synth.dumpsStored() >= 6; }, 20000));
    EXPECT_TRUE(synth.slot(1) == one);
    EXPECT_TRUE(synth.slot(3) == three);
    EXPECT_TRUE(synth.slot(6) == six);
    EXPECT_EQ(synth.slot(2), Sim::MakeDump(2, "********", 0, 0));

    // The current FSeq into FSeq 4, after the question that names the slot.
    app.messages.shown.clear();
    window->writeCurrent(4);
    ASSERT_TRUE(test::Until([&] { return !app.messages.shown.empty(); }, 30000));
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_NE(app.messages.lastText().find("into FSeq 4"), std::string::npos) << app.messages.lastText();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(test::Until([&] { return synth.dumpsStored() >= 7; }, 20000));
    EXPECT_EQ(synth.slot(4)[8], 3);
    EXPECT_EQ(synth.slot(4).size(), static_cast<std::size_t>(SysexLength(app.main->state().doc)));

    // One opens in the editor, as it is now.
    librarian->request({3});
    ASSERT_TRUE(Idle());
    const TFSeq before = app.main->state().doc;
    window->openSlot(3);
    EXPECT_EQ(FSeqDisplayName(app.main->state().doc), "Third");
    // One Undo brings the document before it back.
    app.action("EditUndo")->trigger();
    EXPECT_EQ(app.main->state().doc.Dump, before.Dump);
}

// A synthesizer on a MIDI cable answers at 3,000 bytes a second: a 512-frame
// dump takes 8.5 s. Every frame count arrives whole, and no slot reads "no
// answer". An answer to a request cancelled meanwhile is dropped when it
// comes, without offering it as a dump nobody asked for.
TEST_F(LinkLibrarian, AtCableSpeedEveryFrameCountArrivesAndLateAnswersAreDroppedQuietly)
{
    using Sim = test::SimulatedSynth;
    for (int format = 0; format < 4; ++format)
        synth.setSlot(format + 1, Sim::MakeDump(format + 1, "Cable", format, static_cast<std::uint8_t>(format + 3)));
    synth.setBytesPerSecond(3000);
    Start();
    QSignalSpy failed(librarian, &Librarian::requestFailed);
    librarian->request({1, 2, 3, 4});
    ASSERT_TRUE(test::Until([&] { return !librarian->busy(); }, 60000));
    EXPECT_EQ(failed.count(), 0);
    for (int slot = 1; slot <= 4; ++slot) {
        ASSERT_TRUE(librarian->answered(slot)) << slot;
        EXPECT_TRUE(*librarian->dump(slot) == synth.slot(slot)) << slot;
    }

    const std::size_t answered = synth.requestsAnswered();
    librarian->request({1});
    test::Spin(500);
    librarian->cancel();
    // The whole answer comes, 2.1 s after it began, and goes nowhere.
    ASSERT_TRUE(test::Until([&] { return synth.requestsAnswered() > answered; }, 10000));
    test::Spin(1000);
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
}

// A preset has no address: it is chosen in the performance and fetched from
// the edit buffer, and the performance is set back to the FSeq it played.
TEST_F(LinkLibrarian, PresetsComeThroughTheEditBufferAndThePerformanceIsPutBack)
{
    using Sim = test::SimulatedSynth;
    synth.setSlot(3, Sim::MakeDump(3, "Third", 0, 7));
    synth.setPerformanceFSeq(0, 2);   // internal FSeq 3
    Start();
    auto* table = window->findChild<QTableWidget*>("tblSlots");
    auto* state = window->findChild<QLabel*>("lblState");
    for (const int number : {5, 90}) {
        SCOPED_TRACE(number);
        window->fetchPreset(number);
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(librarian->answered(kPresetSlot));
        EXPECT_TRUE(*librarian->dump(kPresetSlot) == Sim::PresetDump(number));
        EXPECT_EQ(librarian->presetNumber(), number);
        EXPECT_EQ(table->verticalHeaderItem(kPresetSlot)->text(), QString("Preset %1").arg(number));
        EXPECT_EQ(table->item(kPresetSlot, 0)->text(), QString("Pre %1").arg(number));
        EXPECT_EQ(table->item(kPresetSlot, 1)->text(), number <= 10 ? "512" : "128");
        // Bank and number went back; the edit buffer holds that FSeq again.
        ASSERT_TRUE(test::Until([&] { return synth.performanceFSeq() == std::pair{0, 2}; }));
        const Bytes editBuffer = synth.slot(0);
        const Bytes third = synth.slot(3);
        EXPECT_EQ(FSeqDumpSlot(editBuffer), 0);
        EXPECT_EQ(Bytes(editBuffer.begin() + 9, editBuffer.end() - 2), Bytes(third.begin() + 9, third.end() - 2));
    }
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
    window->openSlot(kPresetSlot);
    EXPECT_EQ(FSeqDisplayName(app.main->state().doc), "Pre 90");

    // A unit that does not tell its bank and number is left as it is.
    synth.answerParameterRequests(false);
    const std::size_t changes = synth.parameterChanges();
    window->fetchPreset(7);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(synth.parameterChanges(), changes);
    EXPECT_EQ(librarian->presetNumber(), 90);
    EXPECT_NE(state->text().toStdString().find("nothing was changed"), std::string::npos) << state->text().toStdString();
    EXPECT_EQ(table->item(kPresetSlot, 2)->text(), "no answer");
    EXPECT_THROW(librarian->fetchPreset(91), Error);
}

// Send into the simulated synthesizer, twenty times on a machine busy with
// other work, at the default pace and at the fastest the configuration
// dialog allows: every dump arrives whole and is taken. The times from the
// press to the dump stored are printed for the record.
class LinkSend : public LinkLibrarian, public ::testing::WithParamInterface<std::pair<int, int>> {};

INSTANTIATE_TEST_SUITE_P(Pace, LinkSend,
                         ::testing::Values(std::pair{TGlobals{}.BlockSize, TGlobals{}.DumpInterval},
                                           std::pair{kBlockSize.minValue, kDumpInterval.minValue}));

TEST_P(LinkSend, ArrivesWholeTwentyTimes)
{
    const auto [blockSize, interval] = GetParam();
    Start(blockSize, interval);
    Bytes dump(static_cast<std::size_t>(SysexLength(app.main->state().doc)));
    FSeqToSysex(app.main->state().doc, dump.data());
    ASSERT_EQ(dump.size(), 25643u);
    auto* send = app.find<QPushButton>("BtnSend");
    auto* dialog = app.find<QWidget>("frmSend");
    ASSERT_TRUE(send && dialog);
    // Start-up's own messages (the panels' refresh) are in before the first Send.
    for (std::size_t seen = ~std::size_t{0}; seen != synth.bytesReceived();) {
        seen = synth.bytesReceived();
        test::Spin(200);
    }
    std::vector<double> seconds;
    int whole = 0;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const std::size_t stored = synth.dumpsStored();
        const std::size_t bytes = synth.bytesReceived();
        synth.setSlot(0, test::SimulatedSynth::MakeDump(0, "Before", 0, 1));
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(send, Qt::LeftButton);
        ASSERT_TRUE(test::Until([&] { return !dialog->isVisible(); }, 30000));
        const bool taken = test::Until([&] { return synth.dumpsStored() > stored; }, 10000);
        seconds.push_back(clock.elapsed() / 1000.0);
        test::Spin(20);
        EXPECT_TRUE(taken);
        EXPECT_EQ(synth.bytesReceived() - bytes, dump.size());
        const bool same = synth.slot(0) == dump;
        EXPECT_TRUE(same);
        whole += taken && same;
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("Send at %d bytes / %d ms: %d of 20 whole; %.2f s fastest, %.2f s median, %.2f s slowest\n",
                blockSize, interval, whole, seconds.front(), seconds[10], seconds.back());
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
}

// Before a write replaces a slot, the slot is fetched and what it holds is
// saved to a dated backup in the user's data folder; the question names the
// FSeq there now and the backup. A slot never set up has nothing to keep; a
// slot that does not come back is not written to.
TEST_F(LinkLibrarian, AWriteKeepsWhatTheSlotHeldFirst)
{
    using Sim = test::SimulatedSynth;
    const Bytes fourth = Sim::MakeDump(4, "Fourth", 0, 5);
    synth.setSlot(4, fourth);
    Start();
    const std::filesystem::path backups = window->backupFolder();
    ASSERT_FALSE(backups.empty());
    EXPECT_EQ(backups.parent_path().filename(), "Vocalith");
    const auto backupCount = [&] {
        std::error_code ec;
        return std::filesystem::exists(backups, ec)
                   ? std::distance(std::filesystem::directory_iterator(backups), std::filesystem::directory_iterator())
                   : 0;
    };
    const auto before = backupCount();
    const auto asked = [&] { return test::Until([&] { return !app.messages.shown.empty(); }, 30000); };

    // Declined: the backup is made all the same, and nothing is written.
    app.messages.answer = false;
    window->writeCurrent(4);
    ASSERT_TRUE(asked());
    ASSERT_TRUE(Idle());
    const std::string question = app.messages.lastText();
    EXPECT_NE(question.find("FSeq 4: \"Fourth\""), std::string::npos) << question;
    ASSERT_FALSE(window->lastBackup().empty());
    EXPECT_NE(question.find(window->lastBackup().string()), std::string::npos) << question;
    EXPECT_EQ(window->lastBackup().parent_path(), backups);
    EXPECT_EQ(ReadFileBytes(window->lastBackup()), fourth);
    EXPECT_EQ(backupCount(), before + 1);
    test::Spin(300);
    EXPECT_EQ(synth.dumpsStored(), 0u);
    EXPECT_EQ(synth.slot(4), fourth);

    // Accepted: kept again, then written.
    app.messages.shown.clear();
    app.messages.answer = true;
    window->writeCurrent(4);
    ASSERT_TRUE(asked());
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(test::Until([&] { return synth.dumpsStored() >= 1; }, 20000));
    EXPECT_EQ(ReadFileBytes(window->lastBackup()), fourth);
    EXPECT_EQ(backupCount(), before + 2);
    EXPECT_EQ(synth.slot(4).size(), static_cast<std::size_t>(SysexLength(app.main->state().doc)));

    // A slot never set up: nothing to keep, the question says so.
    app.messages.shown.clear();
    window->writeCurrent(5);
    ASSERT_TRUE(asked());
    ASSERT_TRUE(Idle());
    EXPECT_NE(app.messages.lastText().find("FSeq 5: not set up"), std::string::npos) << app.messages.lastText();
    EXPECT_TRUE(window->lastBackup().empty());
    EXPECT_EQ(backupCount(), before + 2);
    ASSERT_TRUE(test::Until([&] { return synth.dumpsStored() >= 2; }, 20000));

    // No answer (another device number): nothing kept, nothing written, one message.
    app.messages.shown.clear();
    WriteIniInteger("midi", "DeviceNumber", 2);
    window->writeCurrent(6);
    ASSERT_TRUE(asked());
    ASSERT_TRUE(Idle());
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_NE(app.messages.lastText().find("FSeq 6 did not come back from the synthesizer"), std::string::npos)
        << app.messages.lastText();
    EXPECT_EQ(window->findChild<QLabel*>("lblState")->text(), "Nothing was written.");
    test::Spin(300);
    EXPECT_EQ(synth.dumpsStored(), 2u);
    app.messages.shown.clear();
}

TEST_F(LinkLibrarian, AnUnaskedDumpIsOfferedForOpening)
{
    synth.setSlot(5, test::SimulatedSynth::MakeDump(5, "Pressed", 0, 9));
    Start();
    app.messages.answer = true;
    synth.pressDump(5);
    ASSERT_TRUE(test::Until([&] { return !app.messages.shown.empty(); }));
    EXPECT_NE(app.messages.lastText().find("FSeq \"Pressed\""), std::string::npos) << app.messages.lastText();
    EXPECT_EQ(FSeqDisplayName(app.main->state().doc), "Pressed");
}

TEST_F(LinkLibrarian, ASlotThatNeverAnswersIsToldAndTheRestGoOn)
{
    Start();
    // Requests with another device number go unanswered: the unit takes only its own.
    WriteIniInteger("midi", "DeviceNumber", 2);
    librarian->request({1});
    EXPECT_TRUE(librarian->busy());
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(librarian->answered(1));
    EXPECT_EQ(synth.requestsAnswered(), 0u);
    WriteIniInteger("midi", "DeviceNumber", 1);
    librarian->request({2});
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(librarian->answered(2));
}

}  // namespace
}  // namespace vocalith

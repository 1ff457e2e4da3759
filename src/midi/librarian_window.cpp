#include "midi/librarian_window.h"

#include "midi/librarian.h"
#include "model/error.h"
#include "model/file_io.h"
#include "model/fs1r_tables.h"
#include "model/sysex_messages.h"
#include "ui/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vocalith {

namespace {

// A slot the synthesizer never had written answers with this name.
constexpr const char* kUnsetName = "********";

std::string Title() { return QApplication::applicationName().toStdString(); }

}  // namespace

TfrmLibrarian::TfrmLibrarian(Librarian& librarian, std::function<void(const std::vector<std::uint8_t>&)> openDump,
                             std::function<std::vector<std::uint8_t>()> currentDump, QWidget* owner)
    : QWidget(owner, Qt::Tool), librarian_(librarian), openDump_(std::move(openDump)),
      currentDump_(std::move(currentDump))
{
    setObjectName("frmLibrarian");
    setWindowTitle("Librarian");

    constexpr int kRows = kLibrarianSlots + 1;   // the slots, then the preset
    tblSlots = new QTableWidget(kRows, 3, this);
    tblSlots->setObjectName("tblSlots");
    tblSlots->setHorizontalHeaderLabels({"Name", "Frames", "State"});
    tblSlots->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblSlots->setSelectionMode(QAbstractItemView::SingleSelection);
    tblSlots->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblSlots->horizontalHeader()->setStretchLastSection(true);
    for (int slot = 0; slot < kRows; ++slot) {
        tblSlots->setVerticalHeaderItem(slot, new QTableWidgetItem(QString::fromStdString(SlotName(slot))));
        for (int c = 0; c < 3; ++c)
            tblSlots->setItem(slot, c, new QTableWidgetItem(c == 2 ? "not fetched" : ""));
    }
    tblSlots->selectRow(0);

    lblState = new QLabel(this);
    lblState->setObjectName("lblState");
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    btnRequest = button("btnRequest", "&Request All");
    btnCancel = button("btnCancel", "&Cancel");
    btnOpen = button("btnOpen", "&Open");
    btnSaveBank = button("btnSaveBank", "Save &Bank...");
    btnWrite = button("btnWrite", "&Write Current...");
    btnRestore = button("btnRestore", "Res&tore Bank...");
    auto* close = button("btnClose", "C&lose");
    cmbPreset = new QComboBox(this);
    cmbPreset->setObjectName("cmbPreset");
    for (std::size_t i = 0; i < kPresetFSeqNames.size(); ++i)
        cmbPreset->addItem(QString("%1 %2").arg(i + 1).arg(QString::fromUtf8(kPresetFSeqNames[i].data(),
                                                                              static_cast<int>(kPresetFSeqNames[i].size()))));
    btnFetchPreset = button("btnFetchPreset", "Fetch &Preset");
    btnFetchPreset->setToolTip("Selects the preset in the synthesizer's performance, fetches it from the edit buffer "
                               "and sets the performance back to the FSeq it played. The edit buffer then holds "
                               "that FSeq again, not what it held before.");
    connect(btnFetchPreset, &QPushButton::clicked, this,
            [this] { Guarded([this] { fetchPreset(cmbPreset->currentIndex() + 1); }); });

    connect(btnRequest, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // A refused request (no output) leaves every label as it was;
            // the answers come through the event loop, after these.
            librarian_.requestAll();
            lblState->setText("Requesting...");
            for (int slot = 0; slot < kLibrarianSlots; ++slot)
                tblSlots->item(slot, 2)->setText("waiting");
            updateButtons();
        });
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (pending_) {
            pending_.reset();
            lblState->setText("Nothing was written.");
        }
        librarian_.cancel();
    });
    connect(btnOpen, &QPushButton::clicked, this, [this] { Guarded([this] { openSlot(selectedSlot()); }); });
    connect(btnSaveBank, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            const QString file = QFileDialog::getSaveFileName(this, "Save Bank", {}, "Bulk dumps (*.syx)");
            if (!file.isEmpty())
                saveBank(file.toStdString());
        });
    });
    connect(btnWrite, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            librarian_.requireOutput();
            QStringList slotList;
            for (int slot = 1; slot < kLibrarianSlots; ++slot)
                slotList << QString::fromStdString(SlotName(slot));
            bool ok = false;
            const QString chosen = QInputDialog::getItem(this, "Write Current FSeq", "Write the current FSeq into:",
                                                         slotList, std::max(selectedSlot() - 1, 0), false, &ok);
            if (ok)
                writeCurrent(static_cast<int>(slotList.indexOf(chosen)) + 1);
        });
    });
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            librarian_.requireOutput();
            const QString file = QFileDialog::getOpenFileName(this, "Restore Bank", {}, "Bulk dumps (*.syx)");
            if (!file.isEmpty())
                restoreBank(file.toStdString());
        });
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(&librarian_, &Librarian::slotChanged, this, [this](int slot) {
        if (pending_)
            pending_->fetched.insert(slot);
        showSlot(slot);
    });
    connect(&librarian_, &Librarian::requestFailed, this,
            [this](int slot) { tblSlots->item(slot, 2)->setText("no answer"); });
    connect(&librarian_, &Librarian::presetFailed, this, [this](int, const std::string& why) {
        tblSlots->item(kPresetSlot, 2)->setText("no answer");
        lblState->setText(QString::fromStdString(why));
    });
    connect(&librarian_, &Librarian::presetFetched, this, [this](int number) {
        tblSlots->verticalHeaderItem(kPresetSlot)->setText(QString("Preset %1").arg(number));
        lblState->setText(QString("Fetched preset %1").arg(number));
    });
    connect(&librarian_, &Librarian::progress, this,
            [this](int done, int total) { lblState->setText(QString("Wrote %1 of %2 dumps").arg(done).arg(total)); });
    connect(&librarian_, &Librarian::finished, this, [this] {
        if (lblState->text() == "Requesting...")
            lblState->setText("Done");
        // The slots a write replaces are in (or did not come): the write goes
        // on once this signal is over, as it may ask a question.
        if (pending_ && !librarian_.busy())
            QTimer::singleShot(0, this, [this] { Guarded([this] { finishWrite(); }); });
        for (int slot = 0; slot < kRows; ++slot)
            if (tblSlots->item(slot, 2)->text() == "waiting")
                tblSlots->item(slot, 2)->setText("not fetched");
        updateButtons();
    });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnRequest, btnCancel, btnOpen, btnSaveBank, btnWrite, btnRestore})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* presets = new QHBoxLayout;
    presets->addWidget(new QLabel("Preset FSeq", this));
    presets->addWidget(cmbPreset);
    presets->addWidget(btnFetchPreset);
    presets->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tblSlots, 1);
    layout->addLayout(presets);
    layout->addWidget(lblState);
    layout->addLayout(buttons);
    resize(660, 360);
    updateButtons();
}

int TfrmLibrarian::selectedSlot() const
{
    const int row = tblSlots->currentRow();
    return row < 0 ? 0 : row;
}

void TfrmLibrarian::showSlot(int slot)
{
    const auto& dump = librarian_.dump(slot);
    if (!dump)
        return;
    const std::vector<SysexMessage> m = ScanSysexMessages(*dump);
    if (m.empty() || !m.front().isFSeq())
        return;
    const bool unset = m.front().name == kUnsetName;
    tblSlots->item(slot, 0)->setText(unset ? "not set up" : QString::fromStdString(m.front().name));
    tblSlots->item(slot, 1)->setText(unset ? "" : QString::number(m.front().frames));
    tblSlots->item(slot, 2)->setText(m.front().damaged() ? QString::fromStdString(SysexDamage(m.front())) : "fetched");
    updateButtons();
}

void TfrmLibrarian::updateButtons()
{
    const bool busy = librarian_.busy();
    btnRequest->setEnabled(!busy);
    btnCancel->setEnabled(busy);
    btnWrite->setEnabled(!busy);
    btnRestore->setEnabled(!busy);
    btnFetchPreset->setEnabled(!busy);
    bool any = false;
    for (int slot = 1; slot < kLibrarianSlots; ++slot)
        any = any || librarian_.answered(slot);
    btnSaveBank->setEnabled(!busy && any);
    btnOpen->setEnabled(!busy);
}

void TfrmLibrarian::openSlot(int slot)
{
    const auto& dump = librarian_.dump(slot);
    if (!dump)
        throw Error(SlotName(slot) + " has not been fetched from the synthesizer.");
    openDump_(*dump);
}

void TfrmLibrarian::fetchPreset(int number)
{
    librarian_.fetchPreset(number);
    tblSlots->item(kPresetSlot, 2)->setText("waiting");
    lblState->setText(QString("Fetching preset %1...").arg(number));
    updateButtons();
}

void TfrmLibrarian::saveBank(const std::filesystem::path& file)
{
    const std::vector<std::uint8_t> bank = librarian_.bank();
    if (bank.empty())
        throw Error("No internal FSeq has been fetched from the synthesizer.");
    WriteFileAtomic(file, bank);
    lblState->setText("Saved " + QString::fromStdString(file.filename().string()));
}

void TfrmLibrarian::writeCurrent(int slot)
{
    if (slot < 1 || slot >= kLibrarianSlots)
        return;
    librarian_.requireOutput();
    std::vector<std::uint8_t> dump = currentDump_();
    dump[6] = 0x61;
    dump[7] = 0x00;
    dump[8] = static_cast<std::uint8_t>(slot - 1);
    // The address is part of the checksummed bytes.
    unsigned sum = 0;
    for (std::size_t i = 4; i + 2 < dump.size(); ++i)
        sum += dump[i];
    dump[dump.size() - 2] = static_cast<std::uint8_t>((128 - (sum & 0x7F)) & 0x7F);
    beginWrite({{slot}, {std::move(dump)}, "the current FSeq", {}});
}

void TfrmLibrarian::restoreBank(const std::filesystem::path& file)
{
    librarian_.requireOutput();
    const Bytes data = ReadFileBytes(file, kMaxSysexFileSize);
    PendingWrite write;
    for (const SysexMessage& m : ScanSysexMessages(data)) {
        if (!m.isFSeq() || m.addressHigh != 0x61 || m.addressLow > 5 || m.damaged())
            continue;
        write.dumps.emplace_back(data.begin() + static_cast<long>(m.offset), data.begin() + static_cast<long>(m.offset + m.size));
        write.targets.push_back(m.addressLow + 1);
    }
    if (write.dumps.empty())
        throw Error(Quoted(file.filename().string()) + " holds no whole dump of an internal FSeq.");
    write.what = std::to_string(write.dumps.size()) + " FSeqs of " + Quoted(file.filename().string());
    beginWrite(std::move(write));
}

namespace {

// "FSeq 1, FSeq 3 and FSeq 6"
std::string SlotList(const std::vector<int>& list)
{
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i)
        text.append(i == 0 ? "" : i + 1 == list.size() ? " and " : ", ").append(SlotName(list[i]));
    return text;
}

// A name of its own for every backup, by the time it was made and the slots it keeps.
std::filesystem::path NewBackupPath(const std::filesystem::path& folder, const std::vector<int>& list)
{
    std::string numbers;
    for (int slot : list)
        numbers.append(numbers.empty() ? "" : "+").append(std::to_string(slot));
    const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd HH-mm-ss");
    const std::string base = stamp.toStdString() + " FSeq " + numbers;
    std::filesystem::path path = folder / (base + ".syx");
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(path, ec); ++n)
        path = folder / (base + " (" + std::to_string(n) + ").syx");
    return path;
}

}  // namespace

// The slots are fetched first; what they hold is kept before anything is sent.
void TfrmLibrarian::beginWrite(PendingWrite write)
{
    pending_.reset();
    librarian_.request(write.targets);
    for (int slot : write.targets)
        tblSlots->item(slot, 2)->setText("waiting");
    lblState->setText(QString::fromStdString("Fetching " + SlotList(write.targets) + " to keep what " +
                                             (write.targets.size() == 1 ? "it holds" : "they hold") + "..."));
    pending_ = std::move(write);
    updateButtons();
}

void TfrmLibrarian::finishWrite()
{
    if (!pending_ || librarian_.busy())
        return;
    PendingWrite write = std::move(*pending_);
    pending_.reset();
    lastBackup_.clear();

    std::vector<int> missing;
    for (int slot : write.targets)
        if (!write.fetched.count(slot) || !librarian_.answered(slot))
            missing.push_back(slot);
    if (!missing.empty()) {
        lblState->setText("Nothing was written.");
        throw Error(SlotList(missing) + (missing.size() == 1 ? " did not" : " did not all") +
                    " come back from the synthesizer, so what it holds could not be kept; nothing was written. "
                    "Check that its MIDI output reaches the program, Rcv SysExcl is on and its device number "
                    "matches the program's.");
    }

    // What each slot holds now, by name; a slot never set up has nothing to keep.
    std::vector<std::uint8_t> kept;
    std::string holds;
    for (int slot : write.targets) {
        const std::vector<std::uint8_t>& dump = *librarian_.dump(slot);
        const std::vector<SysexMessage> m = ScanSysexMessages(dump);
        const bool unset = m.empty() || m.front().name == kUnsetName;
        // Appended piece by piece: GCC 12 misreads "literal" + a temporary as an overlapping copy.
        holds.append("\n").append(SlotName(slot)).append(": ").append(unset ? std::string("not set up") : Quoted(m.front().name));
        if (!unset)
            kept.insert(kept.end(), dump.begin(), dump.end());
    }
    std::string keptText = "\n\nNothing needs keeping: no slot written to was set up.";
    if (!kept.empty()) {
        const std::filesystem::path backup = NewBackupPath(backupFolder_, write.targets);
        std::error_code ec;
        std::filesystem::create_directories(backup.parent_path(), ec);
        try {
            WriteFileAtomic(backup, kept);
        } catch (const Error& e) {
            lblState->setText("Nothing was written.");
            throw Error("What the synthesizer holds could not be kept, so nothing was written. " + std::string(e.what()));
        }
        lastBackup_ = backup;
        keptText = "\n\nWhat is replaced has been kept in " + backup.string() + " (Restore Bank writes it back).";
        lblState->setText("Kept in " + QString::fromStdString(backup.filename().string()));
    }
    const std::string text =
        "Write " + write.what + " into " + SlotList(write.targets) + " of the synthesizer? " +
        (write.targets.size() == 1 ? "It holds now:" : "They hold now:") + holds + keptText +
        "\n\nThe synthesizer takes it only when its memory allocation is set to IntVoice64 (set on the synthesizer "
        "itself; changing it erases the internal voices and FSeqs), Rcv SysExcl and RcvBulkDump are on, and its "
        "device number matches the program's.";
    if (!AppMessages().question(Title(), text)) {
        lblState->setText(kept.empty() ? QString("Nothing was written.")
                                       : "Nothing was written; the backup stays in " + QString::fromStdString(lastBackup_.string()));
        updateButtons();
        return;
    }
    librarian_.write(std::move(write.dumps));
    updateButtons();
}

}  // namespace vocalith

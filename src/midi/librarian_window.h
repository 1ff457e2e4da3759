#pragma once

// The librarian window (Midi > Librarian): what the synthesizer's edit buffer
// and internal FSeqs 1..6 hold, fetched one at a time, and a preset FSeq
// fetched on request (its own row, last); one opens in the editor, all are saved as one bank file, the current FSeq is written to a
// chosen slot, and a bank file is written back to the slots. Before a write
// replaces a slot, the slot is fetched and what it holds is saved to a dated
// backup in the user's data folder (a slot never set up has nothing to keep).

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vocalith {

class Librarian;

class TfrmLibrarian : public QWidget {
    Q_OBJECT
public:
    // openDump puts a dump into the editor; currentDump builds the document's
    // dump as it stands.
    TfrmLibrarian(Librarian& librarian, std::function<void(const std::vector<std::uint8_t>&)> openDump,
                  std::function<std::vector<std::uint8_t>()> currentDump, QWidget* owner);

    // The commands behind the buttons, with the file already chosen.
    void saveBank(const std::filesystem::path& file);
    void restoreBank(const std::filesystem::path& file);
    // Fetches the slot and keeps what it holds, then asks, naming the slot,
    // the FSeq it holds now, where that is kept and what the synthesizer
    // must be set to; the write follows a yes.
    void writeCurrent(int slot);
    // The folder the backups go to (the user's data folder's "Backups").
    void setBackupFolder(std::filesystem::path folder) { backupFolder_ = std::move(folder); }
    const std::filesystem::path& backupFolder() const { return backupFolder_; }
    // The backup the last write made; empty when it kept nothing.
    const std::filesystem::path& lastBackup() const { return lastBackup_; }
    void openSlot(int slot);
    // Fetches preset FSeq number (1..90) into the last row.
    void fetchPreset(int number);
    int selectedSlot() const;

private:
    void showSlot(int slot);
    void updateButtons();
    // A write waits for its slots to come back from the synthesizer.
    struct PendingWrite {
        std::vector<int> targets;   // the slots written to
        std::vector<std::vector<std::uint8_t>> dumps;
        std::string what;           // "the current FSeq", "3 FSeqs of "bank.syx""
        std::set<int> fetched;      // answered since the write began
    };
    void beginWrite(PendingWrite write);
    void finishWrite();

    Librarian& librarian_;
    std::function<void(const std::vector<std::uint8_t>&)> openDump_;
    std::function<std::vector<std::uint8_t>()> currentDump_;
    QTableWidget* tblSlots;
    QLabel* lblState;
    QPushButton* btnRequest;
    QPushButton* btnCancel;
    QPushButton* btnOpen;
    QPushButton* btnSaveBank;
    QPushButton* btnWrite;
    QPushButton* btnRestore;
    QComboBox* cmbPreset;
    QPushButton* btnFetchPreset;
    std::optional<PendingWrite> pending_;
    std::filesystem::path backupFolder_;
    std::filesystem::path lastBackup_;
};

}  // namespace vocalith

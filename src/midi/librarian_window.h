#pragma once

// The librarian window (Midi > Librarian): what the synthesizer's edit buffer
// and internal FSeqs 1..6 hold, fetched one at a time, and a preset FSeq
// fetched on request (its own row, last); one opens in the editor, all are saved as one bank file, the current FSeq is written to a
// chosen slot, and a bank file is written back to the slots.

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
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
    // Asks first, naming the slot and what the synthesizer must be set to.
    void writeCurrent(int slot);
    void openSlot(int slot);
    // Fetches preset FSeq number (1..90) into the last row.
    void fetchPreset(int number);
    int selectedSlot() const;

private:
    void showSlot(int slot);
    void updateButtons();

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
};

}  // namespace vocalith

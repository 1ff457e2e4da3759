#pragma once

// TfrmAddPreset asks for the name of a new preset. OK is enabled only while
// the name is more than blanks; Enter in the name acts as OK then. The name
// stays in the box for the next use.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vocalith {

class TfrmAddPreset : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddPreset(QWidget* parent = nullptr);

    void NewNameChange();

    QLineEdit* NewName = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vocalith

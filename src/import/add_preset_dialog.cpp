#include "import/add_preset_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vocalith {

TfrmAddPreset::TfrmAddPreset(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmAddPreset");
    setWindowTitle("New preset name");
    auto* layout = new QVBoxLayout(this);
    NewName = new QLineEdit(this);
    NewName->setObjectName("NewName");
    NewName->setMinimumWidth(220);
    layout->addWidget(NewName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton("&OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setEnabled(false);
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    // Enter is handled in the name box: it must not reach a disabled OK.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(NewName, &QLineEdit::textChanged, this, [this] { NewNameChange(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    NewName->installEventFilter(this);
}

// A name of blanks only is no name.
void TfrmAddPreset::NewNameChange()
{
    const QString text = NewName->text();
    bool blank = true;
    for (QChar c : text)
        if (c != ' ')
            blank = false;
    btnOK->setEnabled(!blank);
}

// NewNameKeyDown: Enter acts as OK while OK can be pressed, and does nothing else.
bool TfrmAddPreset::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NewName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (btnOK->isEnabled())
                btnOK->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vocalith

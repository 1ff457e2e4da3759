#include "midi/send_dialog.h"

#include "ui/messages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vocalith {

TfrmSend::TfrmSend(QWidget* owner) : QDialog(owner, Qt::Tool)
{
    setObjectName("frmSend");
    setWindowTitle("Sending FSeq...");
    setModal(false);

    LabelMsg = new QLabel(this);
    LabelMsg->setObjectName("LabelMsg");
    LabelMsg->setMinimumWidth(260);
    gProgress = new QProgressBar(this);
    gProgress->setObjectName("gProgress");
    gProgress->setRange(0, 100);
    gProgress->setValue(0);

    Cancel = new QPushButton("&Cancel", this);
    Cancel->setObjectName("Cancel");
    Pause = new QPushButton("&Pause", this);
    Pause->setObjectName("Pause");
    Continue = new QPushButton("C&ontinue", this);
    Continue->setObjectName("Continue");
    Continue->setVisible(false);
    Pause->setAutoDefault(false);
    Continue->setAutoDefault(false);
    Cancel->setAutoDefault(false);

    // Pause and Continue share one place; exactly one of them is visible.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Pause);
    buttons->addWidget(Continue);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelMsg);
    layout->addWidget(gProgress);
    layout->addLayout(buttons);

    connect(Pause, &QPushButton::clicked, this, [this] { Guarded([this] { PauseClick(); }); });
    connect(Continue, &QPushButton::clicked, this, [this] { Guarded([this] { ContinueClick(); }); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Guarded([this] { CancelClick(); }); });
}

void TfrmSend::showCentred()
{
    adjustSize();
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    show();
    raise();
}

void TfrmSend::setProgress(const QString& label, int percent)
{
    LabelMsg->setText(label);
    gProgress->setValue(percent);
}

void TfrmSend::PauseClick()
{
    emit pauseRequested();
    Pause->setVisible(false);
    Continue->setVisible(true);
}

void TfrmSend::ContinueClick()
{
    emit continueRequested();
    Pause->setVisible(true);
    Continue->setVisible(false);
}

void TfrmSend::CancelClick() { close(); }

void TfrmSend::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On show rather than on activation: a tool window need not become active,
    // and nothing may be echoed into the dump.
    Guarded([this] { emit shown(); });
}

void TfrmSend::closeEvent(QCloseEvent* event)
{
    LabelMsg->clear();
    gProgress->setValue(0);
    Pause->setVisible(true);
    Continue->setVisible(false);
    // QDialog's own handler would route through reject() and back here.
    QWidget::closeEvent(event);
    Guarded([this] { emit closed(); });
}

// Escape closes like the close box.
void TfrmSend::reject() { close(); }

}  // namespace vocalith

#include "import/analysis_progress_dialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vocalith {

QString ElapsedText(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QString("Elapsed time: %1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

TfrmImportProgress::TfrmImportProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmImportProgress");
    setWindowTitle("Importing");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lblPass = new QLabel(this);
    lblPass->setObjectName("lblPass");
    lblPass->setMinimumWidth(280);
    lblElapsed = new QLabel(ElapsedText(0), this);
    lblElapsed->setObjectName("lblElapsed");
    layout->addWidget(lblPass);
    layout->addWidget(lblElapsed);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    tick_ = new QTimer(this);
    tick_->setInterval(250);
    connect(tick_, &QTimer::timeout, this, [this] { showElapsed(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmImportProgress::begin(const QString& file)
{
    ending_ = false;
    setWindowTitle("Importing " + QFileInfo(file).fileName());
    lblPass->clear();
    btnCancel->setEnabled(true);
    clock_.start();
    showElapsed();
    tick_->start();
}

void TfrmImportProgress::setPass(const QString& pass) { lblPass->setText(pass); }

void TfrmImportProgress::showElapsed() { lblElapsed->setText(ElapsedText(clock_.isValid() ? clock_.elapsed() : 0)); }

void TfrmImportProgress::finish()
{
    tick_->stop();
    ending_ = true;
    done(QDialog::Accepted);
}

// Cancel asks the run to stop; the run's end closes the window.
void TfrmImportProgress::reject()
{
    if (ending_) {
        QDialog::reject();
        return;
    }
    if (!btnCancel->isEnabled())
        return;   // asked already
    btnCancel->setEnabled(false);
    lblPass->setText("Cancelling...");
    emit cancelRequested();
}

void TfrmImportProgress::closeEvent(QCloseEvent* event)
{
    if (ending_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    reject();
}

}  // namespace vocalith

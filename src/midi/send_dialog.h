#pragma once

// The progress dialog of a bulk transfer: how far the dump is, and Pause,
// Continue and Cancel. It only shows and asks: the transfer itself, its
// timer and what happens when the dialog opens and closes belong to whoever
// listens to its signals.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vocalith {

class TfrmSend : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSend(QWidget* owner);

    // Shows the dialog centred on its owner without blocking it.
    void showCentred();
    void setProgress(const QString& label, int percent);

    void PauseClick();
    void ContinueClick();
    void CancelClick();

    QProgressBar* gauge() const { return gProgress; }

signals:
    void shown();
    void pauseRequested();
    void continueRequested();
    // After the last block, by Cancel, by the close box or by Escape.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLabel* LabelMsg;
    QProgressBar* gProgress;
    QPushButton* Cancel;
    QPushButton* Pause;
    QPushButton* Continue;
};

}  // namespace vocalith

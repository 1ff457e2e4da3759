#pragma once

// The progress dialog of a bulk transfer: how far the dump is, and Pause,
// Continue and Cancel. It runs the transfer timer; what happens when it opens
// and closes (the MIDI input stops and starts again, the transfer ends) is
// left to whoever listens to shown() and closed().

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vocalith {

class TfrmSend : public QDialog {
    Q_OBJECT
public:
    TfrmSend(QTimer* timer, QWidget* owner);

    // Shows the dialog centred on its owner without blocking it.
    void showCentred();
    void setProgress(const QString& label, int percent);

    void PauseClick();
    void ContinueClick();
    void CancelClick();

    QLabel* labelMsg() const { return LabelMsg; }
    QProgressBar* gauge() const { return gProgress; }

signals:
    void shown();
    // After the last block, by Cancel, by the close box or by Escape.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QTimer* timer_;
    QLabel* LabelMsg;
    QProgressBar* gProgress;
    QPushButton* Cancel;
    QPushButton* Pause;
    QPushButton* Continue;
};

}  // namespace vocalith

#pragma once

// TfrmImportProgress: the modal window shown while the analysis runs. It
// tells which pass is running and for how long, and its Cancel button (or
// Escape, or closing it) asks the run to stop; the window closes only when
// the run has ended, so the one outcome is reported after it.

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;
class QTimer;

namespace vocalith {

class TfrmImportProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImportProgress(QWidget* parent = nullptr);

    // A new run: the clock starts at zero.
    void begin(const QString& file);
    void setPass(const QString& pass);
    // The run has ended: the window closes.
    void finish();

    QLabel* lblPass = nullptr;
    QLabel* lblElapsed = nullptr;
    QPushButton* btnCancel = nullptr;

signals:
    void cancelRequested();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showElapsed();

    QElapsedTimer clock_;
    QTimer* tick_ = nullptr;
    bool ending_ = false;
};

// "Elapsed time: m:ss".
QString ElapsedText(qint64 ms);

}  // namespace vocalith

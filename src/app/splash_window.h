#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace vocalith {

// The splash at start-up and the about window: one borderless window that a
// timer closes at start-up and that stays until "Ok" when shown as About.
class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    // "version 1.0.0": the version the program was built as.
    static QString Version();
    // The analysis program the imports run, where it was found and what it
    // says its version is; or that it is missing.
    static QString AnalyzerText();
    static constexpr const char* kContact = "vocalith@users.invalid";

    // Shown without being modal; the timer closes it after four seconds.
    void showSplash();
    // Shown modally with the timer switched off for good.
    void showAbout();

    QTimer* timer() const { return timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openMail();

    QLabel* version_;
    QLabel* analyzer_;
    QLabel* mail_;
    QTimer* timer_;
};

}  // namespace vocalith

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

    static constexpr const char* kVersion = "version 2.10";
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
    QLabel* mail_;
    QTimer* timer_;
};

}  // namespace vocalith

#pragma once

// Tool windows and dialogs open on the screen that holds the main window and
// fully inside it, whatever size they ask for.

#include <QObject>

class QWidget;

namespace vocalith {

// Moves (and if it must, shrinks) a window so it lies inside the available
// area of the screen that holds anchor.
void KeepOnScreen(QWidget* window, const QWidget* anchor);

// Watches every window of the program as it is shown and keeps it on the
// anchor's screen. A window never placed before opens centred on the anchor.
class WindowPlacer : public QObject {
public:
    explicit WindowPlacer(QWidget* anchor);
    ~WindowPlacer() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* anchor_;
};

}  // namespace vocalith

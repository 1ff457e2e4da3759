#pragma once

// The hint field of the "Help" panel: it shows the whole hint of the control
// under the pointer, both parts of a "Short|Long" one (as "Short: Long"). Controls are watched by panel: watch()
// takes a panel and every control in it that carries a hint (SetHint).

#include <QLabel>

namespace vocalith {

class HintField : public QLabel {
public:
    explicit HintField(QWidget* parent = nullptr);

    // Shows the hint of root, and of each control inside it that has one,
    // whenever the pointer enters it.
    void watch(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vocalith

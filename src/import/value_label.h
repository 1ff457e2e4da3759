#pragma once

// TParLbl: a label showing an integer that the user changes by dragging the
// mouse vertically over it. Upward raises the value, one step per
// PixelsPerStep pixels; Shift switches to the coarse step, also in the middle
// of a drag. The linear style adds steps to the value the drag started from;
// the logarithmic style multiplies ValueStart by (1 + step/100) per step.
// A right click puts ValueStart back.

#include <QColor>
#include <QLabel>

namespace vocalith {

enum class TStepStyle { ssLinear, ssLogarithmic };

class TParLbl : public QLabel {
    Q_OBJECT
public:
    explicit TParLbl(QWidget* parent = nullptr);

    // The caption as an integer; 0 when it is none.
    int GetValue() const;
    // Stores and shows v without a range check.
    void SetValue(int v);

    TStepStyle StepStyle = TStepStyle::ssLinear;
    int ValueMin = 0;
    int ValueMax = 1000;
    int StepNormal = 1;
    int StepShift = 10;
    int PixelsPerStep = 3;
    QColor ColorSelected;
    QColor ColorChanged = QColor(255, 0, 0);

    int valueStart() const { return ValueStart_; }
    // Clamped into [ValueMin, ValueMax] and shown.
    void setValueStart(int v);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void highlight();
    void restoreBackground();
    void setTextColor(const QColor& color);
    int step(bool shift) const { return shift ? StepShift : StepNormal; }

    int ValueStart_ = 100;
    bool highlighted_ = false;
    bool dragging_ = false;
    int startY_ = 0;
    int base_ = 0;
    int previousSteps_ = 0;
    bool shift_ = false;
};

}  // namespace vocalith

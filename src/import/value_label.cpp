#include "import/value_label.h"

#include "model/int_text.h"
#include "model/rounding.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <string>

namespace vocalith {

TParLbl::TParLbl(QWidget* parent) : QLabel(parent)
{
    setFixedWidth(31);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setMouseTracking(true);
    ColorSelected = QApplication::palette().color(QPalette::ToolTipBase);
    SetValue(ValueStart_);
}

int TParLbl::GetValue() const
{
    return ReadInt(text().toStdString(), kFieldInteger).value_or(0);
}

void TParLbl::SetValue(int v) { setText(QString::number(v)); }

void TParLbl::setValueStart(int v)
{
    ValueStart_ = v > ValueMax ? ValueMax : v;
    if (ValueStart_ < ValueMin)
        ValueStart_ = ValueMin;
    SetValue(ValueStart_);
}

void TParLbl::setTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

// The label lights up while the pointer is over it or drags it.
void TParLbl::highlight()
{
    if (highlighted_)
        return;
    highlighted_ = true;
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorSelected);
    setPalette(p);
}

void TParLbl::restoreBackground()
{
    if (!highlighted_)
        return;
    highlighted_ = false;
    QPalette p = palette();
    p.setColor(QPalette::Window, parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                                : QApplication::palette().color(QPalette::Window));
    setPalette(p);
}

void TParLbl::mousePressEvent(QMouseEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        startY_ = qRound(event->position().y());
        previousSteps_ = 0;
        base_ = GetValue();
        shift_ = shift;
        highlight();
    } else if (event->button() == Qt::RightButton) {
        setTextColor(QApplication::palette().color(QPalette::WindowText));
        highlight();
        SetValue(ValueStart_);
    }
    event->accept();
}

void TParLbl::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        const QPointF pos = event->position();
        if (event->buttons() == Qt::NoButton && (pos.x() < 0 || pos.y() < 0 || pos.x() > width() || pos.y() > height()))
            restoreBackground();
        else
            highlight();
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Integer division truncates toward zero: the first step needs the full pixel count.
    const int steps = (qRound(event->position().y()) - startY_) / PixelsPerStep;
    const int s = step(shift);
    if (shift != shift_) {
        // The drag goes on from where it is with the other step.
        base_ = base_ + s * steps - step(shift_) * previousSteps_;
        shift_ = shift;
    }
    const int m = s * steps;
    long long v = 0;
    if (StepStyle == TStepStyle::ssLinear) {
        v = static_cast<long long>(base_) - m;
    } else {
        const long double x = ValueStart_ * std::pow((s + 100) / 100.0L, static_cast<long double>(-steps));
        if (std::isfinite(x)) {
            // Far past either limit the value is held there.
            v = x > ValueMax ? ValueMax : x < ValueMin ? ValueMin : RoundHalfEven(x);
        } else {
            QApplication::beep();
            v = ValueStart_;
        }
    }
    if (v > ValueMax)
        v = ValueMax;
    if (v < ValueMin)
        v = ValueMin;
    setTextColor(v == ValueStart_ ? QApplication::palette().color(QPalette::WindowText) : ColorChanged);
    SetValue(static_cast<int>(v));
    previousSteps_ = steps;
    base_ = static_cast<int>(v) + m;
}

void TParLbl::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    restoreBackground();
    event->accept();
}

void TParLbl::enterEvent(QEnterEvent* event)
{
    highlight();
    QLabel::enterEvent(event);
}

void TParLbl::leaveEvent(QEvent* event)
{
    if (!dragging_)
        restoreBackground();
    QLabel::leaveEvent(event);
}

}  // namespace vocalith

#pragma once

// The lower part of the "Selection and Effects" panel (`edToolPanel`): the
// effect buttons and the four arrows that slide or scale the selected curves.
// The panel only shows and reports; the window runs the commands.

#include "editor/edit_commands.h"

#include <QWidget>

class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace vocalith {

// Hints the effect buttons share with the Edit actions.
inline constexpr const char* kSmoothHint =
    "Smooth out selected curves|Affects all selected curves, drawing on as many frames either side as Width says";
inline constexpr int kDefaultSmoothWidth = 3;
inline constexpr const char* kReverseHint = "Reverse the selection in time|Affects all selected curves";
inline constexpr const char* kNormaliseHint = "Maximise Volume|Affects all selected level curves";
inline constexpr const char* kMakeFixedHint =
    "Make Fixed|Turns the voiced frequencies into fixed ones: each is taken relative to the pitch, so it no longer "
    "follows the pitch (affects all voiced frequency curves of the selected frames)";

class EffectsPanel : public QWidget {
    Q_OBJECT
public:
    explicit EffectsPanel(QWidget* parent = nullptr);

    // Mode, step and factor as the arrows use them now.
    MoveSettings moveSettings() const;
    // Frames either side that Smooth draws on (spSmoothWidth).
    int smoothWidth() const;

    // Either radio button: the step size shows in Move mode, the factor in
    // Scale mode, where left and right have no meaning.
    void rdMoveClick();

signals:
    void arrowClicked(int dir);   // the button's Tag
    void clearClicked();
    void smoothClicked();
    void reverseClicked();
    void normaliseClicked();
    void makeFixedClicked();
    void smoothWidthChanged(int width);

private:
    QToolButton* makeArrow(const char* name, Qt::ArrowType arrow, int tag, const char* hint);
    QPushButton* makeButton(const char* name, const QString& caption, const QString& hint);

    QSpinBox* spStepSize_ = nullptr;
    QDoubleSpinBox* spStepSizeFloat_ = nullptr;
    QSpinBox* spSmoothWidth_ = nullptr;
    QRadioButton* rdMove_ = nullptr;
    QRadioButton* rdScale_ = nullptr;
    QToolButton* btnLeft_ = nullptr;
    QToolButton* btnRight_ = nullptr;
};

}  // namespace vocalith

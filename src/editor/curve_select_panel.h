#pragma once

// The curve list `cbOsc` and its quick-choice buttons: which curves are drawn
// strongly and which ones the pointer tools and edit commands act on.

#include "editor/editor_state.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QPushButton;

namespace vocalith {

class CurveSelectPanel : public QWidget {
    Q_OBJECT
public:
    // Reads and writes `curves`, which must outlive the panel.
    explicit CurveSelectPanel(CurveSelection* curves, QWidget* parent = nullptr);

    // Shows the bitset's current state in the check boxes (after the owner
    // changed it, e.g. an import that selects all curves). Emits nothing.
    void syncFromCurves();

    QCheckBox* curveBox(int curve) const { return boxes_.at(curve); }

    // The button handlers; each changes the bitset, shows it and emits changed().
    void btnAllOscClick();
    void btnNoOscClick();
    // Operator buttons (tag 0..7): curves 0-31 checked exactly when curve mod 8 = tag.
    void cmbOscChange(int tag);
    // Kind buttons: tag 0 the pitch only, 1..4 one kind of curve only.
    void cmbOscTypeChange(int tag);

signals:
    // The curve selection changed; the owner redraws the curves.
    void changed();

private:
    QPushButton* makeButton(const QString& name, const QString& caption, const QString& hint, int tag);
    void itemToggled(int curve, bool checked);
    void finish();

    CurveSelection* curves_;
    std::array<QCheckBox*, kCurveCount> boxes_{};
};

}  // namespace vocalith

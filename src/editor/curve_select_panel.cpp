#include "editor/curve_select_panel.h"

#include "ui/hint.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vocalith {

namespace {

constexpr int kRows = 8;       // one row per operator
constexpr int kColumns = 5;    // voiced freq, voiced level, unvoiced freq, unvoiced level, pitch
constexpr int kItemHeight = 13;

}  // namespace

CurveSelectPanel::CurveSelectPanel(CurveSelection* curves, QWidget* parent)
    : QWidget(parent), curves_(curves)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    // Captions over the columns: two kinds each for voiced and unvoiced, then pitch.
    auto* captions = new QHBoxLayout;
    captions->setSpacing(0);
    captions->addWidget(new QLabel("-----Voiced-----"), 2, Qt::AlignCenter);
    captions->addWidget(new QLabel("---Unvoiced---"), 2, Qt::AlignCenter);
    captions->addWidget(new QLabel("---FP---"), 1, Qt::AlignCenter);
    outer->addLayout(captions);

    // The check list: item i sits in column i div 8, row i mod 8, so each
    // column is one kind of curve and each row one operator.
    auto* list = new QWidget(this);
    list->setObjectName("cbOsc");
    SetHint(list, "Select Curves. Selects which curves will be shown, and which curves will be affected by using edit functions.");
    auto* grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    for (int i = 0; i < kCurveCount; ++i) {
        // Each box names its curve, so it reads the same by eye, by Tab and
        // to a screen reader: V1..V8 and U1..U8 under their kind, then pitch.
        static constexpr const char* kKindNames[] = {"Voiced frequency", "Voiced level", "Unvoiced frequency",
                                                     "Unvoiced level", "Pitch"};
        const int column = i / kRows;
        const QString label = column == 4 ? QString("Pitch") : QString("%1%2").arg(column < 2 ? 'V' : 'U').arg(i % kRows + 1);
        auto* box = new QCheckBox(label, list);
        box->setObjectName(QString("cbOsc%1").arg(i));
        box->setAccessibleName(column == 4 ? QString("Pitch") : QString("%1 %2").arg(kKindNames[column]).arg(i % kRows + 1));
        box->setFocusPolicy(Qt::StrongFocus);
        SetHint(box, list->toolTip());
        box->setMinimumHeight(kItemHeight);
        boxes_[i] = box;
        grid->addWidget(box, i % kRows, i / kRows, Qt::AlignCenter);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { itemToggled(i, on); });
    }
    for (int c = 0; c < kColumns; ++c)
        grid->setColumnStretch(c, 1);
    outer->addWidget(list);

    // Kind buttons under their columns.
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(0);
    struct Kind {
        const char* name;
        const char* caption;
        const char* hint;
        int tag;
    };
    static constexpr Kind kKinds[] = {
        {"btnVF", "Freq", "Select All Voiced Frequency Curves", 1},
        {"btnVL", "Level", "Select All Voiced Level Curves", 2},
        {"bntUF", "Freq", "Select All unVoiced Frequency Curves", 3},
        {"btnUL", "Level", "Select All unVoiced Level Curves", 4},
        {"btnFP", "Freq", "Select the Fundamental Pitch only", 0},
    };
    for (const Kind& k : kKinds) {
        QPushButton* b = makeButton(k.name, k.caption, k.hint, k.tag);
        connect(b, &QPushButton::clicked, this, [this, tag = k.tag] { cmbOscTypeChange(tag); });
        kinds->addWidget(b, 1);
    }
    outer->addLayout(kinds);

    // Operator buttons, then All and None.
    auto* ops = new QHBoxLayout;
    ops->setSpacing(0);
    for (int op = 0; op < kOperators; ++op) {
        QPushButton* b = makeButton(QString("btnOsc%1").arg(op + 1), QString::number(op + 1),
                                    QString("Select Operator %1 (Voiced and Unvoiced)").arg(op + 1), op);
        b->setMinimumWidth(16);
        connect(b, &QPushButton::clicked, this, [this, op] { cmbOscChange(op); });
        ops->addWidget(b, 1);
    }
    outer->addLayout(ops);

    auto* allNone = new QHBoxLayout;
    allNone->setSpacing(0);
    QPushButton* all = makeButton("btnAllOsc", "All", "Select all curves", -1);
    QPushButton* none = makeButton("btnNoOsc", "None", "Deselect all curves", -1);
    connect(all, &QPushButton::clicked, this, [this] { btnAllOscClick(); });
    connect(none, &QPushButton::clicked, this, [this] { btnNoOscClick(); });
    allNone->addWidget(all, 1);
    allNone->addWidget(none, 1);
    outer->addLayout(allNone);
    outer->addStretch(1);

    syncFromCurves();
}

QPushButton* CurveSelectPanel::makeButton(const QString& name, const QString& caption, const QString& hint, int tag)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    SetHint(b, hint);
    if (tag >= 0)
        b->setProperty("tag", tag);
    // Tab reaches every button, so curves are chosen without the mouse.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

void CurveSelectPanel::syncFromCurves()
{
    for (int i = 0; i < kCurveCount; ++i) {
        const QSignalBlocker block(boxes_[i]);
        boxes_[i]->setChecked(curves_->test(i));
    }
}

void CurveSelectPanel::finish()
{
    syncFromCurves();
    emit changed();
}

void CurveSelectPanel::btnAllOscClick()
{
    Guarded([&] {
        curves_->set();
        finish();
    });
}

void CurveSelectPanel::btnNoOscClick()
{
    Guarded([&] {
        curves_->reset();
        finish();
    });
}

void CurveSelectPanel::cmbOscChange(int tag)
{
    Guarded([&] {
        for (int i = 0; i < kPitchCurve; ++i)
            curves_->set(i, i % kOperators == tag);
        finish();
    });
}

void CurveSelectPanel::cmbOscTypeChange(int tag)
{
    Guarded([&] {
        curves_->set(kPitchCurve, tag == 0);
        for (int kind = 0; kind < 4; ++kind)
            for (int op = 0; op < kOperators; ++op)
                curves_->set(op + kOperators * kind, tag == kind + 1);
        finish();
    });
}

// A click in the list toggles that one curve (the list's redraw action).
void CurveSelectPanel::itemToggled(int curve, bool checked)
{
    Guarded([&] {
        curves_->set(curve, checked);
        emit changed();
    });
}

}  // namespace vocalith

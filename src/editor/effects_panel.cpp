#include "editor/effects_panel.h"

#include "model/transforms.h"
#include "ui/hint.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vocalith {

namespace {

constexpr const char* kStepSizeHint =
    "This value defines how much the move buttons will move the data|for horizontal moving it means the number "
    "of frames, for vertical movement each step is 3 notes. so settings this to 4, allows you to shift by octave";
constexpr const char* kFactorHint = "This value defines how much the scale buttons will scale the data";

}  // namespace

EffectsPanel::EffectsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("edToolPanel");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    auto* step = new QHBoxLayout;
    step->setSpacing(4);
    auto* lblStepSize = new QLabel("StepSize", this);
    lblStepSize->setObjectName("lblStepSize");
    step->addWidget(lblStepSize);

    spStepSize_ = new QSpinBox(this);
    spStepSize_->setObjectName("spStepSize");
    spStepSize_->setRange(0, 127);
    spStepSize_->setValue(4);
    SetHint(spStepSize_, kStepSizeHint);
    step->addWidget(spStepSize_, 1);

    // Shares the step size's place; only one of the two shows at a time.
    spStepSizeFloat_ = new QDoubleSpinBox(this);
    spStepSizeFloat_->setObjectName("spStepSizeFloat");
    spStepSizeFloat_->setDecimals(2);
    spStepSizeFloat_->setSingleStep(0.01);
    spStepSizeFloat_->setRange(0.0, 99.99);
    spStepSizeFloat_->setValue(1.1);
    SetHint(spStepSizeFloat_, kFactorHint);
    spStepSizeFloat_->setVisible(false);
    step->addWidget(spStepSizeFloat_, 1);
    outer->addLayout(step);

    auto* modes = new QHBoxLayout;
    rdMove_ = new QRadioButton("Move", this);
    rdMove_->setObjectName("rdMove");
    rdMove_->setChecked(true);
    rdScale_ = new QRadioButton("Scale", this);
    rdScale_->setObjectName("rdScale");
    auto* mode = new QButtonGroup(this);
    mode->addButton(rdMove_);
    mode->addButton(rdScale_);
    connect(rdMove_, &QRadioButton::toggled, this, [this] { rdMoveClick(); });
    connect(rdScale_, &QRadioButton::toggled, this, [this] { rdMoveClick(); });
    modes->addWidget(rdMove_);
    modes->addWidget(rdScale_);
    outer->addLayout(modes);

    // The arrows form a cross around the clear button.
    auto* cross = new QGridLayout;
    cross->setSpacing(0);
    cross->addWidget(makeArrow("btnUp", Qt::UpArrow, kDirUp, "Slide Selected Curves Up"), 0, 1);
    btnLeft_ = makeArrow("btnLeft", Qt::LeftArrow, kDirLeft, "Slide Selected Curves Left");
    cross->addWidget(btnLeft_, 1, 0);
    btnRight_ = makeArrow("btnRight", Qt::RightArrow, kDirRight, "Slide Selected Curves Right");
    cross->addWidget(btnRight_, 1, 2);
    cross->addWidget(makeArrow("btnDown", Qt::DownArrow, kDirDown, "Slide Selected Curves Down"), 2, 1);
    auto* btnClear = new QToolButton(this);
    btnClear->setObjectName("btnClear");
    btnClear->setText(QString::fromUtf8("\u2715"));
    SetHint(btnClear, "Clear Selected Curves");
    connect(btnClear, &QToolButton::clicked, this, &EffectsPanel::clearClicked);
    cross->addWidget(btnClear, 1, 1);
    auto* crossRow = new QHBoxLayout;
    crossRow->addStretch(1);
    crossRow->addLayout(cross);
    crossRow->addStretch(1);
    outer->addLayout(crossRow);

    auto* effects = new QGridLayout;
    effects->setSpacing(2);
    auto* smooth = makeButton("btnSmooth", "&Smooth", kSmoothHint);
    connect(smooth, &QPushButton::clicked, this, &EffectsPanel::smoothClicked);
    auto* reverse = makeButton("btnReverse", "&Reverse", kReverseHint);
    connect(reverse, &QPushButton::clicked, this, &EffectsPanel::reverseClicked);
    auto* normalise = makeButton("btnNormalise", "&Normalise", kNormaliseHint);
    connect(normalise, &QPushButton::clicked, this, &EffectsPanel::normaliseClicked);
    auto* makeFixed = makeButton("btnMakeFixed", "Make Fi&xed", kMakeFixedHint);
    connect(makeFixed, &QPushButton::clicked, this, &EffectsPanel::makeFixedClicked);
    effects->addWidget(smooth, 0, 0);
    effects->addWidget(reverse, 0, 1);
    effects->addWidget(normalise, 1, 0);
    effects->addWidget(makeFixed, 1, 1);
    outer->addLayout(effects);

    // Narrow, so the panel strip still fits a small screen.
    auto* width = new QHBoxLayout;
    width->setSpacing(4);
    auto* lblSmoothWidth = new QLabel("Smooth Width", this);
    lblSmoothWidth->setObjectName("lblSmoothWidth");
    width->addWidget(lblSmoothWidth);
    spSmoothWidth_ = new QSpinBox(this);
    spSmoothWidth_->setObjectName("spSmoothWidth");
    spSmoothWidth_->setRange(1, kMaxSmoothWidth);
    spSmoothWidth_->setValue(kDefaultSmoothWidth);
    SetHint(spSmoothWidth_, "Smooth Width|How many frames either side Smooth draws on: 1 smooths gently, "
                            "more irons out wider wiggles");
    connect(spSmoothWidth_, &QSpinBox::valueChanged, this, &EffectsPanel::smoothWidthChanged);
    width->addWidget(spSmoothWidth_, 1);
    outer->addLayout(width);
    outer->addStretch(1);
}

QToolButton* EffectsPanel::makeArrow(const char* name, Qt::ArrowType arrow, int tag, const char* hint)
{
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setArrowType(arrow);
    b->setProperty("Tag", tag);
    SetHint(b, hint);
    connect(b, &QToolButton::clicked, this, [this, tag] { emit arrowClicked(tag); });
    return b;
}

QPushButton* EffectsPanel::makeButton(const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    SetHint(b, hint);
    return b;
}

int EffectsPanel::smoothWidth() const { return spSmoothWidth_->value(); }

MoveSettings EffectsPanel::moveSettings() const
{
    MoveSettings s;
    s.move = rdMove_->isChecked();
    s.scale = rdScale_->isChecked();
    s.step = spStepSize_->value();
    s.factor = static_cast<long double>(spStepSizeFloat_->value());
    return s;
}

void EffectsPanel::rdMoveClick()
{
    const bool move = rdMove_->isChecked();
    spStepSize_->setVisible(move);
    spStepSizeFloat_->setVisible(rdScale_->isChecked());
    btnLeft_->setVisible(move);
    btnRight_->setVisible(move);
}

}  // namespace vocalith

#include "app/parameter_panel.h"

#include "model/note_text.h"
#include "model/parameter_change.h"
#include "ui/hint.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>
#include <vector>

namespace vocalith {

namespace {

constexpr int kGaugePageStep = 4;
constexpr int kNameLength = 8;
constexpr int kInitialFrameMax = 127;      // "128" is checked before the first refresh
constexpr int kRowHeight = 18;             // twelve rows fit the 243-pixel panel strip

// The gauge rows: the field mirrored, the names of gauge and read-out, the
// value and read-out text the panel starts with.
struct GaugeRow {
    HeaderField field;
    const char* label;
    const char* gauge;
    const char* readout;
    int initial;
    const char* initialText;
    const char* hint;
};

constexpr GaugeRow kGauges[] = {
    {HeaderField::LoopStart, "Loop Start", "gLoopStart", "eLoopStart", 0, "0", "Loop Startpoint"},
    {HeaderField::LoopEnd, "Loop End", "gLoopEnd", "eLoopEnd", 0, "0", "Loop Endpoint"},
    {HeaderField::SpeedAdjust, "Speed", "gSpeedAdjust", "eSpeedAdjust", 63, "63", "Speed Adjust"},
    {HeaderField::VelToSpeed, "Vel -> Speed", "gVelToSpeed", "eVelToSpeed", 0, "0", "Controls how much velocity affects speed"},
    {HeaderField::Delay, "Delay", "gDelay", "eDelay", 0, "0", "Offset"},
    {HeaderField::EndPoint, "End Point", "gEnd", "eEnd", 0, "0", "End Point"},
    {HeaderField::NoteAssign, "Note Assign", "gNoteAss", "eNoteAss", 60, "C4", "Tune"},
    {HeaderField::Tune, "Tune", "gTune", "eTune", 63, "0", "Finetune"},
};

constexpr std::size_t Index(HeaderField f) { return static_cast<std::size_t>(f); }

// Gauges whose range follows the frame count (the table marks them with -1).
// Delay is one data byte in the header, so its gauge keeps to 0..127.
bool FollowsFrameCount(HeaderField f) { return FieldInfo(f).maxValue < 0; }

QString ReadoutText(HeaderField f, int value)
{
    switch (f) {
    case HeaderField::NoteAssign: return QString::fromStdString(NoteName(value));
    case HeaderField::Tune: return QString::number(value - kTuneCentre);
    default: return QString::number(value);
    }
}

bool MovesAGauge(int key)
{
    switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// An exclusive group refuses to uncheck its checked button; a refresh
// starts from none checked.
void UncheckAll(QButtonGroup* group)
{
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

}  // namespace

ParameterPanel::ParameterPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("pnlFSeqParameters");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    int row = 0;

    auto label = [&](const char* text, int r) {
        auto* l = new QLabel(text, this);
        grid->addWidget(l, r, 0);
        return l;
    };

    label("Name", row);
    edName_ = new QLineEdit("untitled", this);
    edName_->setObjectName("edName");
    edName_->setMaxLength(kNameLength);
    edName_->setFixedHeight(kRowHeight);
    // The name travels as data bytes and shows on the synthesizer's display.
    edName_->setValidator(new QRegularExpressionValidator(QRegularExpression("[\\x20-\\x7E]{0,8}"), edName_));
    SetHint(edName_, "Internal FSeq Name");
    grid->addWidget(edName_, row, 1, 1, 2);
    watch(edName_);
    connect(edName_, &QLineEdit::textChanged, this, [this] { emit changed(edName_); });
    // Enter commits the name as leaving the field does.
    connect(edName_, &QLineEdit::returnPressed, this, [this] { emit nameLeft(); });
    ++row;

    // One row of choice buttons; a single hint serves every button of the row.
    auto addChoices = [&](std::initializer_list<const char*> names, std::initializer_list<const char*> captions,
                          std::initializer_list<const char*> hints, QButtonGroup*& group, int r) {
        group = new QButtonGroup(this);
        auto* box = new QWidget(this);
        box->setFixedHeight(kRowHeight);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        std::vector<QRadioButton*> buttons;
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto* b = new QRadioButton(captions.begin()[i], box);
            b->setObjectName(names.begin()[i]);
            SetHint(b, hints.begin()[hints.size() == 1 ? 0 : i]);
            group->addButton(b);
            h->addWidget(b);
            watch(b);
            connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
                if (on)   // unchecking runs nothing
                    emit changed(b);
            });
            buttons.push_back(b);
        }
        h->addStretch(1);
        grid->addWidget(box, r, 1, 1, 2);
        return buttons;
    };

    label("Frames", row);
    const auto frames = addChoices({"rFrames1", "rFrames2", "rFrames3", "rFrames4"}, {"128", "256", "384", "512"},
                                   {"Number of frames in FSeq"}, frames_, row);
    std::copy(frames.begin(), frames.end(), rFrames_.begin());
    rFrames_[0]->setChecked(true);
    ++row;

    addGaugeRow(row++, HeaderField::LoopStart);
    addGaugeRow(row++, HeaderField::LoopEnd);

    label("Loop Mode", row);
    const auto loopModes = addChoices({"rLoopm1", "rLoopm2"}, {"Oneway", "Round"}, {"Forward Loop", "Ping Pong Loop"},
                                      loopModes_, row);
    rLoopm1_ = loopModes[0];
    rLoopm2_ = loopModes[1];
    rLoopm1_->setChecked(true);
    ++row;

    addGaugeRow(row++, HeaderField::SpeedAdjust);
    addGaugeRow(row++, HeaderField::VelToSpeed);
    addGaugeRow(row++, HeaderField::Delay);
    addGaugeRow(row++, HeaderField::EndPoint);

    label("Pitch Mode", row);
    const auto pitchModes = addChoices({"rPMode1", "rPMode2"}, {"FSeq", "Fixed"},
                                       {"Use pitch in fseq", "Use the same pitch all over"}, pitchModes_, row);
    rPMode1_ = pitchModes[0];
    rPMode2_ = pitchModes[1];
    rPMode1_->setChecked(true);
    ++row;

    addGaugeRow(row++, HeaderField::NoteAssign);
    addGaugeRow(row++, HeaderField::Tune);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
}

QScrollBar* ParameterPanel::addGaugeRow(int row, HeaderField field)
{
    const GaugeRow* gaugeRow = nullptr;
    for (const GaugeRow& s : kGauges)
        if (s.field == field)
            gaugeRow = &s;
    auto* grid = static_cast<QGridLayout*>(layout());

    auto* l = new QLabel(gaugeRow->label, this);
    SetHint(l, gaugeRow->hint);
    grid->addWidget(l, row, 0);

    auto* g = new QScrollBar(Qt::Horizontal, this);
    g->setObjectName(gaugeRow->gauge);
    g->setRange(0, FollowsFrameCount(field) || field == HeaderField::Delay ? kInitialFrameMax : FieldInfo(field).maxValue);
    g->setPageStep(kGaugePageStep);
    g->setSingleStep(1);
    // Click or Tab gives it the keys: arrows, Page and Home/End move it,
    // Right and Up towards the maximum as on a slider (a scroll bar turns them round).
    g->setFocusPolicy(Qt::StrongFocus);
    g->setInvertedControls(false);
    g->setValue(gaugeRow->initial);
    g->setMinimumWidth(60);
    g->setFixedHeight(kRowHeight - 2);
    SetHint(g, gaugeRow->hint);
    grid->addWidget(g, row, 1);
    watch(g);
    connect(g, &QScrollBar::valueChanged, this, [this, g] { emit changed(g); });

    // The read-out also takes a typed value: Enter or leaving it moves the
    // gauge, which then sends as a drag does.
    auto* e = new QLineEdit(gaugeRow->initialText, this);
    e->setObjectName(gaugeRow->readout);
    connect(e, &QLineEdit::editingFinished, this, [this, field] { applyTyped(field); });
    e->setFixedSize(40, kRowHeight);
    SetHint(e, gaugeRow->hint);
    grid->addWidget(e, row, 2);

    labels_[Index(field)] = l;
    gauges_[Index(field)] = g;
    readouts_[Index(field)] = e;
    return g;
}

// A typed read-out: a number as the read-out shows it (Tune as an offset
// from the centre), or for Note Assign a note name as well; clamped to the
// gauge's range. Anything else puts the read-out back.
void ParameterPanel::applyTyped(HeaderField field)
{
    QScrollBar* g = gauge(field);
    const QString text = readout(field)->text().trimmed();
    std::optional<int> value;
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (isNumber)
        value = field == HeaderField::Tune ? number + kTuneCentre : number;
    else if (field == HeaderField::NoteAssign) {
        const QString wanted = text.toUpper().remove(' ');
        for (int note = 0; note <= 127 && !value; ++note)
            if (QString::fromStdString(NoteName(note)).toUpper().remove(' ') == wanted)
                value = note;
    }
    if (value) {
        const int clamped = std::clamp(*value, g->minimum(), g->maximum());
        if (clamped != g->value()) {
            emit pressed(g);   // the snapshot a press on the gauge takes
            g->setValue(clamped);
        }
    }
    readout(field)->setText(ReadoutText(field, g->value()));
}

QScrollBar* ParameterPanel::gauge(HeaderField field) const { return gauges_[Index(field)]; }
QLineEdit* ParameterPanel::readout(HeaderField field) const { return readouts_[Index(field)]; }

void ParameterPanel::watch(QWidget* control) { control->installEventFilter(this); }

bool ParameterPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        emit pressed(watched);
        break;
    case QEvent::KeyPress:
        // A key that moves a gauge is a change like a drag: snapshot first.
        if (qobject_cast<QScrollBar*>(watched) && MovesAGauge(static_cast<QKeyEvent*>(event)->key()))
            emit pressed(watched);
        break;
    case QEvent::MouseButtonRelease:
        if (watched == gauge(HeaderField::LoopStart) || watched == gauge(HeaderField::LoopEnd))
            emit loopGaugeReleased();
        break;
    case QEvent::FocusOut:
        // Only leaving the field counts, not another window or a menu taking the focus for a while.
        if (watched == edName_) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                emit nameLeft();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

int ParameterPanel::checkedFrameFormat() const
{
    for (int i = 3; i >= 0; --i)
        if (rFrames_[static_cast<std::size_t>(i)]->isChecked())
            return i;
    return -1;
}

void ParameterPanel::setGaugeValue(HeaderField field, int value) { gauge(field)->setValue(value); }

void ParameterPanel::updateReadouts()
{
    for (const GaugeRow& s : kGauges)
        readout(s.field)->setText(ReadoutText(s.field, gauge(s.field)->value()));
}

// The gauges a shorter FSeq cuts report in the panel's order (loop start,
// loop end, end point) once all ranges are set: reporting each as it is cut
// would nest the handlers and send the end point first, and the synthesizer
// would hold an end point shorter than its loop for a while.
void ParameterPanel::updateEdits()
{
    const int format = checkedFrameFormat();
    const int maximum = 128 * ((format < 0 ? 3 : format) + 1) - 1;
    std::vector<QScrollBar*> cut;
    for (const GaugeRow& s : kGauges)
        if (FollowsFrameCount(s.field)) {
            QScrollBar* g = gauge(s.field);
            const QSignalBlocker quiet(g);
            const int before = g->value();
            g->setMaximum(maximum);
            if (g->value() != before)
                cut.push_back(g);
        }
    updateReadouts();
    for (QScrollBar* g : cut)
        emit changed(g);
}

// The header field goes to the FSeq in the edit buffer, then to the
// performance setting that plays it, brought into that setting's range (the
// start delay takes 0..99 where the header byte holds up to 127). The
// header's Delay is the performance's start delay; the step the FSeq starts
// from has no field of its own here, so it goes back to the first step.
void ParameterPanel::sendField(HeaderField field, int value, const Send& send) const
{
    const HeaderFieldInfo& info = FieldInfo(field);
    send(kFSeqBlock, 0, static_cast<std::uint8_t>(info.offset), static_cast<std::uint16_t>(value));
    if (info.performance == kNoPerformance)
        return;
    for (const PerformanceSettingInfo& setting : kPerformanceSettings)
        if (setting.low == info.performance) {
            send(kPerformanceBlock, kPerformanceCommon, setting.low,
                 static_cast<std::uint16_t>(std::clamp(value, setting.minValue, setting.maxValue)));
            break;
        }
    if (field == HeaderField::Delay)
        send(kPerformanceBlock, kPerformanceCommon, PerformanceAddress(PerformanceSetting::StartStepOffset), 0);
}

bool ParameterPanel::updateControls(QObject* sender, TFSeq& doc, const Send& send)
{
    updateEdits();
    const int format = checkedFrameFormat();
    if (format >= 0)
        FSeqSetHeader(doc, HeaderField::FrameFormat, format);
    // The name is sent when the field is left, but the document holds every keystroke.
    if (sender == edName_) {
        FSeqSetName(doc, edName_->text().toLatin1().toStdString());
        return false;
    }

    bool redraw = false;
    QScrollBar* loopStart = gauge(HeaderField::LoopStart);
    QScrollBar* loopEnd = gauge(HeaderField::LoopEnd);
    if (sender == loopStart || sender == loopEnd) {
        FSeqSetHeader(doc, HeaderField::LoopStart, loopStart->value());
        FSeqSetHeader(doc, HeaderField::LoopEnd, loopEnd->value());
        redraw = true;
    }

    if (sender == rPMode1_ || sender == rPMode2_) {
        const bool fseqPitch = rPMode1_->isChecked();
        for (HeaderField f : {HeaderField::NoteAssign, HeaderField::Tune}) {
            labels_[Index(f)]->setVisible(fseqPitch);
            gauge(f)->setVisible(fseqPitch);
            readout(f)->setVisible(fseqPitch);
        }
        const int mode = sender == rPMode2_ ? 1 : 0;
        FSeqSetHeader(doc, HeaderField::PitchMode, mode);
        sendField(HeaderField::PitchMode, mode, send);
        return true;
    }
    if (sender == rLoopm1_ || sender == rLoopm2_) {
        const int mode = sender == rLoopm2_ ? 1 : 0;
        FSeqSetHeader(doc, HeaderField::LoopMode, mode);
        sendField(HeaderField::LoopMode, mode, send);
        return true;
    }
    for (QRadioButton* b : rFrames_)
        if (sender == b)
            return true;   // the frame count has no message of its own

    for (const GaugeRow& s : kGauges)
        if (sender == gauge(s.field)) {
            FSeqSetHeader(doc, s.field, gauge(s.field)->value());
            sendField(s.field, gauge(s.field)->value(), send);
        }
    return redraw;
}

void ParameterPanel::SetControls(TFSeq& doc)
{
    int header[kHeaderFields.size()] = {};
    for (const HeaderFieldInfo& info : kHeaderFields)
        if (info.field != HeaderField::Name)
            header[Index(info.field)] = FSeqGetHeader(doc, info.field);
    const int frameCount = FSeqFrameCount(doc);
    std::string name = FSeqGetName(doc);
    name = name.substr(0, name.find('\0'));
    auto loaded = [&](HeaderField f) { return header[Index(f)]; };

    UncheckAll(frames_);
    rFrames_[static_cast<std::size_t>(frameCount / 128 - 1)]->setChecked(true);

    edName_->setText(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));

    for (HeaderField f : {HeaderField::LoopStart, HeaderField::LoopEnd})
        gauge(f)->setMaximum(frameCount - 1);
    setGaugeValue(HeaderField::LoopStart, loaded(HeaderField::LoopStart));
    setGaugeValue(HeaderField::LoopEnd, loaded(HeaderField::LoopEnd));
    // A loop point beyond the frames stays on the last frame, whatever the gauges already showed.
    FSeqSetHeader(doc, HeaderField::LoopStart, gauge(HeaderField::LoopStart)->value());
    FSeqSetHeader(doc, HeaderField::LoopEnd, gauge(HeaderField::LoopEnd)->value());

    UncheckAll(loopModes_);
    if (loaded(HeaderField::LoopMode) == 0)
        rLoopm1_->setChecked(true);
    else if (loaded(HeaderField::LoopMode) == 1)
        rLoopm2_->setChecked(true);

    setGaugeValue(HeaderField::SpeedAdjust, loaded(HeaderField::SpeedAdjust));
    setGaugeValue(HeaderField::VelToSpeed, loaded(HeaderField::VelToSpeed));

    UncheckAll(pitchModes_);
    if (loaded(HeaderField::PitchMode) == 0)
        rPMode1_->setChecked(true);
    else if (loaded(HeaderField::PitchMode) == 1)
        rPMode2_->setChecked(true);

    setGaugeValue(HeaderField::NoteAssign, loaded(HeaderField::NoteAssign));
    setGaugeValue(HeaderField::Tune, loaded(HeaderField::Tune));
    setGaugeValue(HeaderField::Delay, loaded(HeaderField::Delay));

    gauge(HeaderField::EndPoint)->setMaximum(frameCount - 1);
    setGaugeValue(HeaderField::EndPoint, loaded(HeaderField::EndPoint));
    updateEdits();
    updateFSeq(doc);
}

void ParameterPanel::updateFSeq(TFSeq& doc) const
{
    FSeqSetName(doc, edName_->text().toLatin1().toStdString());
    FSeqSetHeader(doc, HeaderField::LoopStart, gauge(HeaderField::LoopStart)->value());
    FSeqSetHeader(doc, HeaderField::LoopEnd, gauge(HeaderField::LoopEnd)->value());
    FSeqSetHeader(doc, HeaderField::LoopMode, rLoopm2_->isChecked() ? 1 : 0);
    FSeqSetHeader(doc, HeaderField::SpeedAdjust, gauge(HeaderField::SpeedAdjust)->value());
    FSeqSetHeader(doc, HeaderField::VelToSpeed, gauge(HeaderField::VelToSpeed)->value());
    FSeqSetHeader(doc, HeaderField::PitchMode, rPMode2_->isChecked() ? 1 : 0);
    FSeqSetHeader(doc, HeaderField::NoteAssign, gauge(HeaderField::NoteAssign)->value());
    FSeqSetHeader(doc, HeaderField::Tune, gauge(HeaderField::Tune)->value());
    FSeqSetHeader(doc, HeaderField::Delay, gauge(HeaderField::Delay)->value());
    FSeqSetHeader(doc, HeaderField::EndPoint, gauge(HeaderField::EndPoint)->value());
    for (int i = 0; i < 4; ++i)
        if (rFrames_[static_cast<std::size_t>(i)]->isChecked()) {
            FSeqSetHeader(doc, HeaderField::FrameFormat, i);
            break;
        }
}

void ParameterPanel::edNameExit(TFSeq& doc, const Send& send)
{
    FSeqSetName(doc, edName_->text().toLatin1().toStdString());
    const std::string stored = FSeqGetName(doc);
    const int first = FieldInfo(HeaderField::Name).offset;
    for (int i = 0; i < kNameLength; ++i)
        send(kFSeqBlock, 0, static_cast<std::uint8_t>(first + i), static_cast<std::uint8_t>(stored[static_cast<std::size_t>(i)]));
}

}  // namespace vocalith

#include "import/vocoder_page.h"

#include "import/help_hint.h"
#include "import/value_label.h"
#include "import/import_settings.h"
#include "settings/int_spin_edit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QVBoxLayout>


namespace vocalith {
namespace {

constexpr int kWhiteWidth = 12, kWhiteHeight = 51;
constexpr int kBlackWidth = 9, kBlackHeight = 31;
constexpr int kLabelHeight = 14;
const QColor kSelectedKey(255, 210, 83);

// Notes 0..11 of an octave from C; the black ones are the sharps.
constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// The vocoder starts on an A major spread over four octaves.
constexpr int kInitialKeys[] = {9, 16, 21, 28, 33, 40, 45, 52};

// Bandwidth label start values: b1 counts linearly, the others by factors.
constexpr int kBandStart[kVocoderRows] = {10, 15, 25, 40, 60, 85, 125, 160};

constexpr const char* kRowCells[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};

}  // namespace

TKeyPanel::TKeyPanel(int index, QWidget* parent) : QFrame(parent), index_(index)
{
    setObjectName(QString("k%1").arg(index + 1, 2, 10, QChar('0')));
    setAutoFillBackground(true);
    setLineWidth(1);
    setSelected(false);
}

bool TKeyPanel::black() const { return kBlack[index_ % 12]; }

void TKeyPanel::setSelected(bool on)
{
    selected_ = on;
    setFrameStyle(QFrame::Panel | (on ? QFrame::Sunken : QFrame::Raised));
    QPalette p = palette();
    p.setColor(QPalette::Window, on ? kSelectedKey : (black() ? Qt::black : Qt::white));
    setPalette(p);
}

void TKeyPanel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit pressed(index_);
}

VocoderPage::VocoderPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("TabVocoderBody");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildKeyboard(), 0, Qt::AlignHCenter);

    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName("TrackBar1");
    TrackBar1->setRange(-3, 3);
    TrackBar1->setValue(0);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setFixedWidth(6 * 7 * kWhiteWidth);
    SetHint(TrackBar1, "Shift keys on keyboard up or down by octave");
    layout->addWidget(TrackBar1, 0, Qt::AlignHCenter);

    VocodeError = new QLabel("Only the 8 leftmost notes will be used.", this);
    VocodeError->setObjectName("VocodeError");
    VocodeError->setStyleSheet("color: red");
    VocodeError->hide();
    SetHelp(VocodeError);
    layout->addWidget(VocodeError, 0, Qt::AlignHCenter);

    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;

    auto* unvoiced = new QGroupBox("Unvoiced Frames", this);
    unvoiced->setObjectName("grpUnvoicedFrames");
    SetHelp(unvoiced);
    auto* ug = new QGridLayout(unvoiced);
    auto* lblCross = new QLabel("Crossover Frequency", unvoiced);
    SetHelp(lblCross);
    HighPass = new IntSpinEdit(unvoiced);
    HighPass->setObjectName("HighPass");
    HighPass->setRange(SettingRangeOf("HighPass").min, SettingRangeOf("HighPass").max);
    HighPass->setValue(3500);
    SetHelp(HighPass, "Highpass frequency");
    ug->addWidget(lblCross, 0, 0);
    ug->addWidget(HighPass, 0, 1);
    ug->addWidget(new QLabel("Hz", unvoiced), 0, 2);
    left->addWidget(unvoiced);

    auto* opGroup = new QGroupBox("Operator", this);
    opGroup->setObjectName("grpOperator");
    SetHelp(opGroup);
    auto* og = new QGridLayout(opGroup);
    auto* lblPitch = new QLabel("Get Fundamental Pitch", opGroup);
    SetHelp(lblPitch);
    ExtractPitch = new QCheckBox(opGroup);
    ExtractPitch->setObjectName("ExtractPitch");
    ExtractPitch->setChecked(true);
    SetHelp(ExtractPitch, "Get Fundamental Pitch from sample. If not selected, then the lowest note on the keyboard will be used.");
    og->addWidget(lblPitch, 0, 0);
    og->addWidget(ExtractPitch, 0, 1);
    og->addWidget(new QLabel("Yes/No", opGroup), 0, 2);
    auto* lblShift = new QLabel("Shift Fundamental Pitch", opGroup);
    SetHelp(lblShift);
    ShiftOct = new IntSpinEdit(opGroup);
    ShiftOct->setObjectName("ShiftOct");
    ShiftOct->setRange(-8, 8);
    ShiftOct->setValue(0);
    SetHelp(ShiftOct, "Shift fundamental Pitch by octave up or down.");
    og->addWidget(lblShift, 1, 0);
    og->addWidget(ShiftOct, 1, 1);
    og->addWidget(new QLabel("Octave", opGroup), 1, 2);
    left->addWidget(opGroup);
    left->addStretch(1);

    lower->addLayout(left);
    lower->addWidget(buildRows(), 1);
    layout->addLayout(lower, 1);

    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    for (int k : kInitialKeys)
        keys_[static_cast<std::size_t>(k)]->setSelected(true);
    TrackBar1Change();
}

QWidget* VocoderPage::buildKeyboard()
{
    auto* board = new QWidget(this);
    board->setObjectName("Keyboard");
    board->setFixedSize(6 * 7 * kWhiteWidth + 1, kLabelHeight + kWhiteHeight);
    int white = 0;
    for (int i = 0; i < kVocoderKeys; ++i) {
        auto* key = new TKeyPanel(i, board);
        keys_[static_cast<std::size_t>(i)] = key;
        if (key->black()) {
            // Over the gap between the white key before and the one after.
            key->setGeometry(white * kWhiteWidth - kBlackWidth / 2 - 1, kLabelHeight, kBlackWidth, kBlackHeight);
        } else {
            key->setGeometry(white * kWhiteWidth, kLabelHeight, kWhiteWidth, kWhiteHeight);
            ++white;
        }
        connect(key, &TKeyPanel::pressed, this, [this](int k) { k25MouseDown(k); });
    }
    for (TKeyPanel* key : keys_)
        if (key->black())
            key->raise();
    for (int o = 0; o < 6; ++o) {
        auto* label = new QLabel(board);
        label->setObjectName(QString("c%1").arg(o + 1));
        label->setGeometry(o * 7 * kWhiteWidth, 0, 3 * kWhiteWidth, kLabelHeight);
        octaveLabels[static_cast<std::size_t>(o)] = label;
    }
    return board;
}

QWidget* VocoderPage::buildRows()
{
    auto* group = new QGroupBox("Operator Frequencies", this);
    group->setObjectName("grpOperatorFrequencies");
    SetHelp(group);
    auto* grid = new QVBoxLayout(group);
    grid->setSpacing(1);

    auto* heading = new QHBoxLayout;
    const std::pair<const char*, int> headings[] = {{"", 34}, {"Note", 44}, {"Frequency", 140}, {"", 34}, {"Bandwidth", 80}};
    for (const auto& [text, width] : headings) {
        auto* h = new QLabel(text, group);
        h->setFixedWidth(width);
        SetHelp(h);
        heading->addWidget(h);
    }
    heading->addStretch(1);
    grid->addLayout(heading);

    for (int r = 0; r < kVocoderRows; ++r) {
        auto* row = new QWidget(group);
        row->setObjectName(QString("row%1").arg(r + 1));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(QString("Op%1").arg(r + 1), row);
        name->setFixedWidth(34);
        SetHelp(name);
        auto* note = new QLineEdit(row);
        note->setObjectName(QString("Note%1").arg(r + 1));
        note->setReadOnly(true);
        note->setFixedWidth(44);
        SetHelp(note, "Operator Note");
        auto* freq = new QLineEdit("0", row);
        freq->setObjectName(QString("op%1").arg(r + 1));
        freq->setReadOnly(true);
        freq->setFixedWidth(140);
        SetHelp(freq, "Operator Frequency in Hz");
        auto* band = new TParLbl(row);
        band->setObjectName(QString("b%1").arg(r + 1));
        band->StepStyle = r == 0 ? TStepStyle::ssLinear : TStepStyle::ssLogarithmic;
        band->ValueMin = 1;
        band->ValueMax = 1000;
        band->StepNormal = 1;
        band->StepShift = 10;
        band->PixelsPerStep = 3;
        band->ColorSelected = Qt::white;
        band->ColorChanged = Qt::black;
        band->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        band->setCursor(Qt::SizeVerCursor);
        band->setValueStart(kBandStart[r]);
        SetHelp(band, "Bandwidth. Defines how wide the analysed band will be");
        h->addWidget(name);
        h->addWidget(note);
        h->addWidget(freq);
        h->addWidget(new QLabel("Hz", row));
        h->addWidget(band);
        h->addWidget(new QLabel("Hz", row));
        h->addStretch(1);
        grid->addWidget(row);
        rows[static_cast<std::size_t>(r)] = row;
        Note[static_cast<std::size_t>(r)] = note;
        op[static_cast<std::size_t>(r)] = freq;
        b[static_cast<std::size_t>(r)] = band;
    }
    grid->addStretch(1);
    return group;
}

std::string VocoderPage::OpFreqText(int r) const
{
    return op[static_cast<std::size_t>(r)]->property("frequency").toString().toStdString();
}

QString VocoderPage::OpFreqShown(const std::string& text)
{
    const double hz = QString::fromStdString(text).toDouble();
    if (hz <= 0)
        return "0";
    QString shown = QString::number(hz, 'f', 2);
    if (shown.endsWith('0'))
        shown.chop(1);
    return shown;
}

std::string VocoderPage::RowNoteText(int note)
{
    return std::string(kRowCells[note % 12]) + " " + std::to_string(note / 12);
}

void VocoderPage::k25MouseDown(int key)
{
    TKeyPanel* panel = keys_.at(static_cast<std::size_t>(key));
    panel->setSelected(!panel->selected());
    TrackBar1Change();
}

void VocoderPage::TrackBar1Change()
{
    const int position = TrackBar1->value();
    for (int o = 0; o < 6; ++o)
        octaveLabels[static_cast<std::size_t>(o)]->setText(QString("C%1").arg(position + 4 + o));

    for (int r = 0; r < kVocoderRows; ++r) {
        rows[static_cast<std::size_t>(r)]->hide();
        Note[static_cast<std::size_t>(r)]->clear();
        op[static_cast<std::size_t>(r)]->setText("0");
        op[static_cast<std::size_t>(r)]->setProperty("frequency", "0");
    }

    // The first eight selected keys, lowest first, become the operators.
    int notes[kVocoderRows] = {};
    int met = 0;
    for (int i = 0; i < kVocoderKeys; ++i) {
        if (!keys_[static_cast<std::size_t>(i)]->selected())
            continue;
        if (met < kVocoderRows)
            notes[met] = 12 * position + 48 + i;
        ++met;
        VocodeError->setVisible(met > kVocoderRows);
    }
    const int used = met < kVocoderRows ? met : kVocoderRows;
    ImportSettings chosen;
    SetVocoderNotes(chosen, notes, used);
    for (int r = 0; r < kVocoderRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (r < used) {
            rows[i]->show();
            Note[i]->setText(QString::fromStdString(RowNoteText(notes[r])));
            op[i]->setText(OpFreqShown(chosen.OpFreq[i]));
            op[i]->setProperty("frequency", QString::fromStdString(chosen.OpFreq[i]));
        }
        // Bands that reach past the label's range are shown as they are.
        b[i]->SetValue(chosen.Bandwidth[i]);
    }
}

}  // namespace vocalith

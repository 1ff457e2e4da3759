#include "import/import_dialog.h"

#include "settings/settings_store.h"
#include "synth/render.h"

#include "import/add_preset_dialog.h"
#include "import/clip.h"
#include "import/help_hint.h"
#include "import/presets.h"
#include "import/value_label.h"
#include "import/vocoder_page.h"
#include "model/error.h"
#include "model/synth_law.h"
#include "settings/int_spin_edit.h"
#include "ui/messages.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vocalith {
namespace {

constexpr const char* kIntroText =
    "Here you configure settings that will affect the conversion process from Wave to FSeq. \n"
    "There are 2 ways to convert a wave to FSeq:\n"
    "\n"
    "* Formant detection\n"
    "this detects frequencies and amplitudes for the most prominent frequencies in the wavefile.\n"
    "\n"
    "* Vocoder\n"
    "this lets you define frequencies to detect, and returns the amplitudes at those frequencies\n"
    "\n"
    "Just play around and see what it all does. Converting a long sample (more than 10 seconds) can take long to process on slow systems";

constexpr const char* kSmoothHint = "Lower values will smooth the resulting data more. Setting to zero disables smoothing";

constexpr int kFormantPage = 1;
constexpr int kVocoderPage = 2;

// Seconds and milliseconds as the clip row shows them.
QString Seconds(double s) { return QString::number(s, 'f', 2); }

// The preset keys of two settings agree. A preset stores no "neither" method:
// it reads back as Oderic.
bool SamePresetValues(const ImportSettings& a, const ImportSettings& b)
{
    const auto method = [](VuvMethod m) { return m == VuvMethod::Yamaha ? VuvMethod::Yamaha : VuvMethod::Oderic; };
    return a.MinFP == b.MinFP && a.MaxFP == b.MaxFP && a.MaxFF == b.MaxFF && a.PreAmp == b.PreAmp && a.LPA == b.LPA &&
           a.LPF == b.LPF && a.SplitFreq == b.SplitFreq && a.VV == b.VV && a.VU == b.VU &&
           a.FrameCount == b.FrameCount && method(a.VUVMethod) == method(b.VUVMethod) && a.KeepLength == b.KeepLength;
}

// A field of the settings table, with the table's range.
IntSpinEdit* Spin(QWidget* parent, const char* name, const char* key, int value)
{
    const SettingRange& range = SettingRangeOf(key);
    auto* spin = new IntSpinEdit(parent);
    spin->setObjectName(name);
    spin->setRange(range.min, range.max);
    spin->setValue(value);
    return spin;
}

// A caption label that takes part in the help box without a hint of its own.
QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    SetHelp(label);
    return label;
}

// One row of a settings group: caption, control, unit.
void AddRow(QGridLayout* grid, int row, QWidget* caption, QWidget* control, const QString& unit)
{
    grid->addWidget(caption, row, 0);
    grid->addWidget(control, row, 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, control->parentWidget()), row, 2);
}

QGroupBox* Group(const QString& title, const char* name, QWidget* parent, const QString& hint = QString())
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    SetHelp(group, hint);
    return group;
}

}  // namespace

TfrmSFS::TfrmSFS(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmSFS");
    setWindowTitle("Import sample");
    auto* layout = new QVBoxLayout(this);

    presetRow_ = buildPresetRow();
    layout->addWidget(presetRow_);
    layout->addWidget(buildClipRow());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setDocumentMode(true);
    PageControl1->addTab(buildStandardPage(), "Standard Settings");
    PageControl1->addTab(buildFormantPage(), "Formant Detection");
    vocoder = new VocoderPage(PageControl1);
    vocoder->setObjectName("TabVocoder");
    PageControl1->addTab(vocoder, "Vocoder");
    PageControl1->setCurrentIndex(1);
    layout->addWidget(PageControl1, 1);

    auto* bottom = new QHBoxLayout;
    MemoHelp = new QPlainTextEdit(this);
    MemoHelp->setObjectName("MemoHelp");
    MemoHelp->setReadOnly(true);
    MemoHelp->setFixedHeight(56);
    bottom->addWidget(MemoHelp, 1);
    auto* buttons = new QVBoxLayout;
    btnImport = new QPushButton("&Import", this);
    btnImport->setObjectName("btnImport");
    btnImport->setDefault(true);
    SetHelp(btnImport, "Import. Will start the import process");
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    SetHint(btnCancel, "Cancel will let you return to Vocalith");
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    addPreset = new TfrmAddPreset(this);

    connect(btnImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { Guarded([this] { PageControl1Change(); }); });
    connect(Preset, &QComboBox::activated, this, [this] { Guarded([this] { PresetChange(); }); });
    connect(PresetAdd, &QPushButton::clicked, this, [this] { Guarded([this] { PresetAddClick(); }); });
    connect(PresetDel, &QPushButton::clicked, this, [this] { Guarded([this] { PresetDelClick(); }); });
    for (QRadioButton* radio : {Yamaha, Oderic})
        connect(radio, &QRadioButton::clicked, this, [this, radio] { checkMethod(radio); });
    for (IntSpinEdit* spin : {spPreAmp, spLPA, spLPF, MinFP, MaxFP, MaxFF, spSplitFreq, spVU, vocoder->HighPass})
        connect(spin, &QSpinBox::valueChanged, this, [this] { MinFPChange(); });
    // Choosing a method shows its page; showing a page chooses nothing.
    connect(rbFormantDetection, &QRadioButton::clicked, this,
            [this] { PageControl1->setCurrentIndex(kFormantPage); });
    connect(rbVocoder, &QRadioButton::clicked, this, [this] { PageControl1->setCurrentIndex(kVocoderPage); });
    connect(KeepLength, &QCheckBox::toggled, this, [this] {
        MinFPChange();
        updateClip();
    });
    connect(cmbFrameCount, &QComboBox::currentIndexChanged, this, [this] { updateClip(); });
    for (QDoubleSpinBox* spin : {spStart, spLength})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { updateClip(); });

    checkMethod(Oderic);
    updateClip();
    watchChildren();
}

TfrmSFS::~TfrmSFS() = default;

QWidget* TfrmSFS::buildPresetRow()
{
    auto* row = new QWidget(this);
    row->setObjectName("pnlPreset");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("Preset", row);
    label->setObjectName("lblPreset");
    Preset = new QComboBox(row);
    Preset->setObjectName("Preset");
    Preset->setMinimumWidth(180);
    Preset->addItems({"Male", "Female", "Child"});
    Preset->setCurrentIndex(-1);
    SetHint(Preset, "Preset frequency settings.");
    PresetAdd = new QPushButton("Save As...", row);
    PresetAdd->setObjectName("PresetAdd");
    SetHelp(PresetAdd, "Add current settings as a new preset");
    PresetDel = new QPushButton("Delete", row);
    PresetDel->setObjectName("PresetDel");
    SetHelp(PresetDel, "Delete current preset");
    h->addWidget(label);
    h->addWidget(Preset, 1);
    h->addWidget(PresetAdd);
    h->addWidget(PresetDel);
    return row;
}

QWidget* TfrmSFS::buildClipRow()
{
    auto* row = new QWidget(this);
    row->setObjectName("pnlClip");
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* method = new QWidget(row);
    auto* mh = new QHBoxLayout(method);
    mh->setContentsMargins(0, 0, 0, 0);
    rbFormantDetection = new QRadioButton("Formant detection", method);
    rbFormantDetection->setObjectName("rbFormantDetection");
    rbFormantDetection->setChecked(true);
    SetHelp(rbFormantDetection, "Import method: find the formants of the sound and follow them");
    rbVocoder = new QRadioButton("Vocoder", method);
    rbVocoder->setObjectName("rbVocoder");
    SetHelp(rbVocoder, "Import method: measure the sound at the frequencies chosen on the Vocoder page");
    mh->addWidget(Caption("Import method", method));
    mh->addWidget(rbFormantDetection);
    mh->addWidget(rbVocoder);
    mh->addStretch(1);
    grid->addWidget(method, 0, 0, 1, 8);

    lblClip = new QLabel(row);
    lblClip->setObjectName("lblClip");
    spStart = new QDoubleSpinBox(row);
    spStart->setObjectName("spStart");
    spStart->setDecimals(2);
    spStart->setSingleStep(0.1);
    spStart->setRange(0, 1e6);
    SetHelp(spStart, "Where the stretch of the clip to import starts, in seconds");
    spLength = new QDoubleSpinBox(row);
    spLength->setObjectName("spLength");
    spLength->setDecimals(2);
    spLength->setSingleStep(0.1);
    spLength->setRange(0, 1e6);
    spLength->setSpecialValueText("all");
    SetHelp(spLength, "How much of the clip to import, in seconds; \"all\" imports it to its end");
    KeepLength = new QCheckBox("Keep clip length", row);
    KeepLength->setObjectName("KeepLength");
    KeepLength->setChecked(true);
    SetHelp(KeepLength, "Choose the FSeq's Speed Adjust so that the FSeq, played at 100 %, lasts as long as the clip");
    lblFramePeriod = new QLabel(row);
    lblFramePeriod->setObjectName("lblFramePeriod");
    grid->addWidget(lblClip, 1, 0);
    grid->addWidget(Caption("Start", row), 1, 1);
    grid->addWidget(spStart, 1, 2);
    grid->addWidget(Caption("Length", row), 1, 3);
    grid->addWidget(spLength, 1, 4);
    grid->addWidget(KeepLength, 1, 5);
    grid->addWidget(lblFramePeriod, 1, 6);
    grid->setColumnStretch(7, 1);
    lblClipNote = new QLabel(row);
    lblClipNote->setObjectName("lblClipNote");
    lblClipNote->setWordWrap(true);
    grid->addWidget(lblClipNote, 2, 0, 1, 8);
    return row;
}

void TfrmSFS::updateClip()
{
    const int format = std::clamp(cmbFrameCount->currentIndex(), 0, 3);
    const int frames = 128 * (format + 1);
    const double most = MaxClipSeconds(format);
    lblClip->setText(clipSeconds_ > 0 ? QString("Clip: %1 s").arg(Seconds(clipSeconds_)) : QString("Clip: length unknown"));
    double seconds = 0;   // the stretch, when the clip's length is known
    if (clipSeconds_ > 0) {
        const double rest = std::max(0.0, clipSeconds_ - spStart->value());
        seconds = spLength->value() > 0 ? std::min(spLength->value(), rest) : rest;
    }
    QString note;
    bool importable = true;
    if (clipSeconds_ > 0 && seconds <= 0) {
        note = QString("The stretch starts after the end of the clip (%1 s).").arg(Seconds(clipSeconds_));
        importable = false;
    } else if (KeepLength->isChecked() && seconds > most + 1e-9) {
        note = QString::fromStdString(ClipTooLongText(seconds, format)) +
               QString(": choose a stretch of at most %1 s (Start, Length), or turn off Keep clip length.")
                   .arg(Seconds(MaxClipSecondsShown(format)));
        importable = false;
    } else if (!KeepLength->isChecked() && seconds > LongestClipSeconds(format) + 1e-9) {
        note = QString::fromStdString(ClipTooLongToHoldText(seconds, format)) +
               QString(": choose a stretch of at most %1 s (Start, Length).")
                   .arg(Seconds(std::floor(LongestClipSeconds(format) * 100) / 100));
        importable = false;
    } else if (clipSeconds_ > 0 && seconds < clipSeconds_ - 0.005) {
        note = QString("Imports %1 s of the clip, from %2 s on.").arg(Seconds(seconds), Seconds(spStart->value()));
    }
    if (!KeepLength->isChecked())
        lblFramePeriod->setText(QString("Frame period: %1 ms (Speed Adjust %2, as the FSeq has it)")
                                    .arg(FramePeriodMs(speedAdjust_), 0, 'f', 2)
                                    .arg(speedAdjust_));
    else if (seconds > 0 && importable) {
        const int speed = SpeedAdjustForLength(seconds, frames);
        lblFramePeriod->setText(
            QString("Frame period: %1 ms (Speed Adjust %2)").arg(FramePeriodMs(speed), 0, 'f', 2).arg(speed));
    } else {
        lblFramePeriod->setText(clipSeconds_ > 0 ? QString("Frame period: -") : QString("Frame period: set after the analysis"));
    }
    lblClipNote->setText(note);
    lblClipNote->setVisible(!note.isEmpty());
    btnImport->setEnabled(importable);
}

QWidget* TfrmSFS::buildStandardPage()
{
    auto* page = new QWidget;
    page->setObjectName("TabStandard");
    SetHelp(page);
    auto* layout = new QVBoxLayout(page);
    auto* groups = new QHBoxLayout;

    auto* result = Group("Result", "grpResult", page);
    auto* rg = new QGridLayout(result);
    cmbFrameCount = new QComboBox(result);
    cmbFrameCount->setObjectName("cmbFrameCount");
    cmbFrameCount->addItems({"128", "256", "384", "512"});
    cmbFrameCount->setCurrentIndex(3);
    SetHint(cmbFrameCount, "Desired number of frames sets the number of frames that will be created. Fewer frames will "
                              "result in lower quality, but sending over midi will be faster. Only use less than 512 frames "
                              "for really short sounds.");
    AddRow(rg, 0, Caption("Desired number of frames", result), cmbFrameCount, "Frames");
    groups->addWidget(result);

    auto* amplitudes = Group("Amplitudes", "grpAmplitudes", page);
    auto* ag = new QGridLayout(amplitudes);
    spPreAmp = Spin(amplitudes, "spPreAmp", "PreAmp", 115);
    SetHelp(spPreAmp, "PreAmplify Amplitudes. Makes the sample louder before importing. This will give higher quality results.");
    AddRow(ag, 0, Caption("Pre Amplify", amplitudes), spPreAmp, "%");
    PostNormalise = new QCheckBox("Post Normalise", amplitudes);
    PostNormalise->setObjectName("PostNormalise");
    PostNormalise->setChecked(true);
    SetHelp(PostNormalise, "Maximise Volume of FSeq after importing");
    ag->addWidget(PostNormalise, 1, 0, 1, 3);
    groups->addWidget(amplitudes);

    // The voice the FSeq will be played with: the fit shapes the operators'
    // levels for its bandwidth and skirt.
    auto* voice = Group("Voice", "grpVoice", page);
    auto* vg = new QGridLayout(voice);
    cmbMethod = new QComboBox(voice);
    cmbMethod->setObjectName("cmbMethod");
    cmbMethod->addItems({"Formant tracks", "Fit to the voice"});
    cmbMethod->setCurrentIndex(ImportSettings{}.Method == FormantMethod::Fit ? 1 : 0);
    SetHelp(cmbMethod, "Formant tracks: each voiced operator follows a formant and takes the loudness at its peak. "
                       "Fit to the voice: the operators' levels (and two free operators, one for the lowest "
                       "harmonics) are chosen so that the FSeq played with the voice below sounds nearest the clip");
    AddRow(vg, 0, Caption("Voiced operators", voice), cmbMethod, "");
    spVoiceBandwidth = new IntSpinEdit(voice);
    spVoiceBandwidth->setObjectName("spVoiceBandwidth");
    spVoiceBandwidth->setRange(kMinBandwidth, kMaxPlayedBandwidth);
    spVoiceBandwidth->setValue(std::clamp(Globals().Bandwidth, kMinBandwidth, kMaxPlayedBandwidth));
    SetHelp(spVoiceBandwidth, "The formant bandwidth of the voice that plays the FSeq (the preview's unless changed)");
    AddRow(vg, 1, Caption("Voice bandwidth", voice), spVoiceBandwidth, "");
    spVoiceSkirt = new IntSpinEdit(voice);
    spVoiceSkirt->setObjectName("spVoiceSkirt");
    spVoiceSkirt->setRange(kMinSkirt, kMaxSkirt);
    spVoiceSkirt->setValue(std::clamp(Globals().Skirt, kMinSkirt, kMaxSkirt));
    SetHelp(spVoiceSkirt, "The formant skirt of the voice that plays the FSeq (the preview's unless changed)");
    AddRow(vg, 2, Caption("Voice skirt", voice), spVoiceSkirt, "");
    ChooseVoice = new QCheckBox("Choose the voice", voice);
    ChooseVoice->setObjectName("ChooseVoice");
    SetHelp(ChooseVoice, "The fit also tries other bandwidths and skirts and keeps the voice that suits the clip best; "
                         "the FSeq keeps it and plays with it");
    vg->addWidget(ChooseVoice, 3, 0, 1, 3);
    auto followMethod = [this] {
        const bool fit = cmbMethod->currentIndex() == 1;
        ChooseVoice->setEnabled(fit);
        spVoiceBandwidth->setEnabled(fit && !ChooseVoice->isChecked());
        spVoiceSkirt->setEnabled(fit && !ChooseVoice->isChecked());
    };
    connect(cmbMethod, &QComboBox::currentIndexChanged, this, followMethod);
    connect(ChooseVoice, &QCheckBox::toggled, this, followMethod);
    followMethod();
    groups->addWidget(voice);
    layout->addLayout(groups);

    auto* intro = Caption(kIntroText, page);
    intro->setObjectName("lblIntro");
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(intro, 1);
    return page;
}

QWidget* TfrmSFS::buildFormantPage()
{
    auto* page = new QWidget;
    page->setObjectName("TabFormant");
    SetHelp(page);
    auto* layout = new QGridLayout(page);

    auto* smoothing = Group("Smoothing", "grpSmoothing", page, "Smooth results");
    auto* sg = new QGridLayout(smoothing);
    spLPA = Spin(smoothing, "spLPA", "LPA", 50);
    SetHelp(spLPA, kSmoothHint);
    spLPF = Spin(smoothing, "spLPF", "LPF", 20);
    SetHelp(spLPF, kSmoothHint);
    AddRow(sg, 0, Caption("LowPass Amplitudes", smoothing), spLPA, "Hz");
    AddRow(sg, 1, Caption("LowPass Formants", smoothing), spLPF, "Hz");
    layout->addWidget(smoothing, 0, 0);

    auto* frequencies = Group("Frequencies", "grpFrequencies", page, "Frequency limiting");
    auto* fg = new QGridLayout(frequencies);
    MinFP = Spin(frequencies, "MinFP", "MinFP", 75);
    SetHelp(MinFP, "Minimum value for fundamental pitch to look for");
    MaxFP = Spin(frequencies, "MaxFP", "MaxFP", 500);
    SetHelp(MaxFP, "Maximum value for fundamental pitch to look for");
    MaxFF = Spin(frequencies, "MaxFF", "MaxFF", 5000);
    SetHelp(MaxFF, "Maximum frequency for formants to look for");
    AddRow(fg, 0, Caption("Minimum Fundamental Pitch", frequencies), MinFP, "Hz");
    AddRow(fg, 1, Caption("Maximum Fundamental Pitch", frequencies), MaxFP, "Hz");
    AddRow(fg, 2, Caption("Maximum Formant Frequency", frequencies), MaxFF, "Hz");
    layout->addWidget(frequencies, 1, 0);

    auto* vuv = Group("Voiced / Unvoiced", "grpVoicedUnvoiced", page,
                      "Settings that configure how voiced and unvoiced data are treated");
    auto* vg = new QGridLayout(vuv);
    // The pair is exclusive by hand: a preset may name neither method.
    Yamaha = new QRadioButton(vuv);
    Yamaha->setObjectName("Yamaha");
    Yamaha->setAutoExclusive(false);
    SetHelp(Yamaha, "Yamaha's Method");
    Oderic = new QRadioButton(vuv);
    Oderic->setObjectName("Oderic");
    Oderic->setAutoExclusive(false);
    SetHelp(Oderic, "Oderic's method");
    // Without a text of their own the buttons keep their indicator's size, so
    // that a click anywhere on them hits it however wide the group grows.
    for (QRadioButton* radio : {Yamaha, Oderic})
        radio->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AddRow(vg, 0, Caption("Split by Voiced/Unvoiced (Yamaha)", vuv), Yamaha, "Yes/No");
    AddRow(vg, 1, Caption("Split by Frequency (New Method)", vuv), Oderic, "Yes/No");

    // Split frequency and the two volumes share one place in the group.
    splitRow_ = new QWidget(vuv);
    auto* splitGrid = new QGridLayout(splitRow_);
    splitGrid->setContentsMargins(0, 0, 0, 0);
    spSplitFreq = Spin(splitRow_, "spSplitFreq", "SplitFreq", 5500);
    SetHelp(spSplitFreq, "Frequencies below this value will become voiced frames, frequencies above will be unvoiced");
    AddRow(splitGrid, 0, new QLabel("Split Frequency", splitRow_), spSplitFreq, "Hz");
    splitGrid->setRowStretch(1, 1);
    vvRow_ = new QWidget(vuv);
    auto* vvGrid = new QGridLayout(vvRow_);
    vvGrid->setContentsMargins(0, 0, 0, 0);
    spVV = Spin(vvRow_, "spVV", "VV", 100);
    SetHint(spVV, "If a frame is unvoiced, this value determines how loud the voiced formants will be|range 0 .. 200");
    spVU = Spin(vvRow_, "spVU", "VU", 0);
    SetHelp(spVU, "If a frame is voiced, this value determines how loud the unvoiced formants will be|range 0 .. 200");
    AddRow(vvGrid, 0, Caption("Voiced Vol if unVoiced frame", vvRow_), spVV, "%");
    AddRow(vvGrid, 1, Caption("Unvoiced Vol if Voiced frame", vvRow_), spVU, "%");
    vg->addWidget(splitRow_, 2, 0, 1, 3);
    vg->addWidget(vvRow_, 3, 0, 1, 3);
    layout->addWidget(vuv, 0, 1, 2, 1);
    layout->setRowStretch(2, 1);
    return page;
}

// ---- help box and keys ---------------------------------------------------------

// Every control of the dialog's own window reports its keys here; controls
// taking part in the help box report the pointer too.
void TfrmSFS::watchChildren()
{
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->window() != this)
            continue;
        w->installEventFilter(this);
        if (!w->property("helpMove").toBool())
            continue;
        helpOwner_.insert(w, w);
        w->setMouseTracking(true);
        // The inner editor of a spin or list box is part of its control.
        if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
            for (QWidget* inner : w->findChildren<QWidget*>()) {
                helpOwner_.insert(inner, w);
                inner->setMouseTracking(true);
            }
    }
    for (QWidget* w : {static_cast<QWidget*>(MinFP), static_cast<QWidget*>(MaxFP), static_cast<QWidget*>(MaxFF)})
        w->setProperty("helpFocus", true);
}

void TfrmSFS::showHelpOf(QWidget* control) { MemoHelp->setPlainText(control->property("hint").toString()); }

bool TfrmSFS::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // FormKeyDown: Enter anywhere imports, Escape cancels.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Not while the stretch cannot be imported: the note says why.
            if (btnImport->isEnabled())
                accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        break;
    }
    case QEvent::Enter:
    case QEvent::MouseMove: {
        QWidget* owner = helpOwner_.value(watched);
        if (!owner)
            break;
        // A move passed on from a child that is not part of this control
        // (a unit label in a group) leaves the help box alone.
        auto* w = static_cast<QWidget*>(watched);
        const QPoint pos = event->type() == QEvent::Enter ? static_cast<QEnterEvent*>(event)->position().toPoint()
                                                           : static_cast<QMouseEvent*>(event)->position().toPoint();
        QWidget* hit = w->childAt(pos);
        if (hit && helpOwner_.value(hit) != owner)
            break;
        showHelpOf(owner);
        break;
    }
    case QEvent::FocusIn:
        // MinFPEnter
        if (watched->property("helpFocus").toBool())
            showHelpOf(static_cast<QWidget*>(watched));
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- running --------------------------------------------------------------------

void TfrmSFS::prepare(const std::string& file, int frameFormat, int speedAdjust)
{
    setWindowTitle(QString::fromStdString("Import " + file));
    frameFormat_ = frameFormat;
    speedAdjust_ = std::clamp(speedAdjust, 0, 127);
    const auto info = ReadClipInfo(file);
    clipSeconds_ = info ? info->seconds : 0;
    // The stretch starts at the beginning and covers what the FSeq can play
    // at the clip's own length; the note says so when that is not all of it.
    spStart->setValue(0);
    const int format = frameFormat < 0 || frameFormat > 3 ? 3 : frameFormat;
    spLength->setValue(clipSeconds_ > MaxClipSeconds(format) ? MaxClipSecondsShown(format) : 0);
    updateClip();
}

bool TfrmSFS::run(const std::string& file, int frameFormat, int speedAdjust)
{
    prepare(file, frameFormat, speedAdjust);
    return exec() == QDialog::Accepted;
}

// FormActivate: the frame count starts at the document's, the presets are read afresh.
void TfrmSFS::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] {
        cmbFrameCount->setCurrentIndex(frameFormat_ < 0 || frameFormat_ > 3 ? 3 : frameFormat_);
        RefreshPresetList();
    });
}

ImportSettings TfrmSFS::settings() const
{
    ImportSettings s;
    s.FrameCount = cmbFrameCount->currentIndex();
    s.PreAmp = spPreAmp->value();
    s.LPA = spLPA->value();
    s.LPF = spLPF->value();
    s.MinFP = MinFP->value();
    s.MaxFP = MaxFP->value();
    s.MaxFF = MaxFF->value();
    s.VUVMethod = Yamaha->isChecked() ? VuvMethod::Yamaha : Oderic->isChecked() ? VuvMethod::Oderic : VuvMethod::None;
    s.SplitFreq = spSplitFreq->value();
    s.VV = spVV->value();
    s.VU = spVU->value();
    s.KeepLength = KeepLength->isChecked();
    s.PostNormalise = PostNormalise->isChecked();
    s.Method = cmbMethod->currentIndex() == 1 ? FormantMethod::Fit : FormantMethod::Tracks;
    s.VoiceBandwidth = spVoiceBandwidth->value();
    s.VoiceSkirt = spVoiceSkirt->value();
    s.ChooseVoice = ChooseVoice->isChecked();
    s.Start = spStart->value();
    s.Length = spLength->value();
    s.Road = rbVocoder->isChecked() ? ImportRoad::Vocoder : ImportRoad::FormantDetection;
    s.HighPass = vocoder->HighPass->value();
    s.ExtractPitch = vocoder->ExtractPitch->isChecked();
    s.ShiftOct = vocoder->ShiftOct->value();
    for (int k = 0; k < kVocoderOperators; ++k) {
        const auto i = static_cast<std::size_t>(k);
        s.OpFreq[i] = vocoder->OpFreqText(k);
        s.Bandwidth[i] = vocoder->b[i]->GetValue();
    }
    return s;
}

// ---- presets ---------------------------------------------------------------------

// The list shows as chosen the first preset whose values the fields hold,
// else none: a preset shown is always the one in effect.
void TfrmSFS::RefreshPresetList()
{
    Preset->clear();
    const ImportSettings current = settings();
    int chosen = -1;
    for (const std::string& name : ReadPresetNames(PresetFilePath())) {
        ImportSettings stored = current;
        // A preset with a value out of range is listed; choosing it says why
        // it cannot be used.
        bool same = false;
        try {
            same = chosen < 0 && ReadPreset(PresetFilePath(), name, stored) && SamePresetValues(stored, current);
        } catch (const Error&) {
        }
        if (same)
            chosen = Preset->count();
        Preset->addItem(QString::fromStdString(name));
    }
    Preset->setCurrentIndex(chosen);
}

void TfrmSFS::LoadPreset(const std::string& name)
{
    const int chosen = Preset->currentIndex();
    ImportSettings s = settings();
    bool found = false;
    try {
        found = ReadPreset(PresetFilePath(), name, s);
    } catch (const Error&) {
        // The fields keep their values and the list shows what they hold.
        RefreshPresetList();
        throw;
    }
    if (found) {
        MinFP->setValue(s.MinFP);
        MaxFP->setValue(s.MaxFP);
        MaxFF->setValue(s.MaxFF);
        spPreAmp->setValue(s.PreAmp);
        spLPA->setValue(s.LPA);
        spLPF->setValue(s.LPF);
        spSplitFreq->setValue(s.SplitFreq);
        spVV->setValue(s.VV);
        spVU->setValue(s.VU);
        cmbFrameCount->setCurrentIndex(s.FrameCount < 0 || s.FrameCount > 3 ? 3 : s.FrameCount);
        KeepLength->setChecked(s.KeepLength);
        checkMethod(s.VUVMethod == VuvMethod::Yamaha ? Yamaha : s.VUVMethod == VuvMethod::Oderic ? Oderic : nullptr);
    }
    Preset->setCurrentIndex(chosen);
}

void TfrmSFS::SavePreset(const std::string& name)
{
    WritePreset(PresetFilePath(), name, settings());
    RefreshPresetList();
    // The preset just saved holds the fields' values: it is the one shown.
    Preset->setCurrentIndex(Preset->findText(QString::fromStdString(name), Qt::MatchFixedString));
}

void TfrmSFS::DeletePreset(const std::string& name)
{
    ErasePreset(PresetFilePath(), name);
    RefreshPresetList();
}

void TfrmSFS::PresetChange() { LoadPreset(Preset->currentText().toStdString()); }

void TfrmSFS::PresetAddClick()
{
    if (addPreset->exec() == QDialog::Accepted)
        SavePreset(addPreset->NewName->text().toStdString());
}

void TfrmSFS::PresetDelClick()
{
    if (Preset->currentIndex() >= 0)
        DeletePreset(Preset->currentText().toStdString());
}

// ---- settings ---------------------------------------------------------------------

// Checking one method unchecks the other; null unchecks both.
void TfrmSFS::checkMethod(QRadioButton* chosen)
{
    Yamaha->setChecked(chosen == Yamaha);
    Oderic->setChecked(chosen == Oderic);
    YamahaClick();
}

void TfrmSFS::YamahaClick()
{
    vvRow_->setVisible(Yamaha->isChecked());
    splitRow_->setVisible(Oderic->isChecked());
    Preset->setCurrentIndex(-1);
}

// Settings that differ from the chosen preset show no preset.
void TfrmSFS::MinFPChange() { Preset->setCurrentIndex(-1); }

void TfrmSFS::PageControl1Change()
{
    const bool vocoderPage = PageControl1->currentIndex() == kVocoderPage;
    presetRow_->setVisible(!vocoderPage);
    if (vocoderPage)
        vocoder->TrackBar1Change();
}

}  // namespace vocalith

#include "import/speech_dialog.h"

#include "model/error.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace vocalith {
namespace {

constexpr const char* kTitle = "New from Text";
constexpr const char* kPreviewCaption = "&Preview";
constexpr const char* kStopCaption = "Sto&p";
// How often a playing preview is looked at for its end.
constexpr int kPreviewPollMs = 100;

}  // namespace

TfrmSpeech::TfrmSpeech(QWidget* parent, SpeechPreview preview) : QDialog(parent), preview_(std::move(preview))
{
    setObjectName("frmSpeech");
    setWindowTitle("New from Text");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edText = new QPlainTextEdit(this);
    edText->setObjectName("edText");
    edText->setTabChangesFocus(true);
    form->addRow("&Text:", edText);
    cmbVoice = new QComboBox(this);
    cmbVoice->setObjectName("cmbVoice");
    std::vector<SpeechVoice> voices;
    try {
        voices = SpeechVoices();
    } catch (const Error&) {
        // No voices: Import then tells why when it speaks.
    }
    for (const SpeechVoice& v : voices)
        cmbVoice->addItem(QString::fromStdString(v.name + " (" + v.language + ")"), QString::fromStdString(v.name));
    const int american = cmbVoice->findData(QString("English (America)"));
    cmbVoice->setCurrentIndex(american >= 0 ? american : 0);
    form->addRow("&Voice:", cmbVoice);
    auto spin = [this](const char* name, int low, int high, int value, const char* suffix) {
        auto* box = new QSpinBox(this);
        box->setObjectName(name);
        box->setRange(low, high);
        box->setValue(value);
        box->setSuffix(suffix);
        return box;
    };
    spnWpm = spin("spnWpm", kMinSpeechWpm, kMaxSpeechWpm, kDefaultSpeechWpm, " words/min");
    spnPitch = spin("spnPitch", 0, 100, kDefaultSpeechPitch, "");
    spnRange = spin("spnRange", 0, 100, kDefaultSpeechRange, "");
    form->addRow("&Speed:", spnWpm);
    form->addRow("&Pitch:", spnPitch);
    form->addRow("Pitch &range:", spnRange);
    edNotes = new QLineEdit(this);
    edNotes->setObjectName("edNotes");
    edNotes->setPlaceholderText("optional, e.g. C4:0.5 E4:0.5 G4:1 R:0.5");
    edNotes->setToolTip("A melody to sing the text to: a note (A to G, # or b, octave; A4 = 440 Hz) or R for a rest, "
                        "a colon and its length in seconds, apart by blanks. The FSeq lasts as long as the melody "
                        "and its pitch follows the notes.");
    form->addRow("&Notes:", edNotes);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    btnPreview = buttons->addButton(kPreviewCaption, QDialogButtonBox::ActionRole);
    btnPreview->setObjectName("btnPreview");
    btnPreview->setToolTip("Speaks the text and plays it on the audio output; press again to stop");
    btnImport = buttons->addButton("&Import", QDialogButtonBox::AcceptRole);
    btnImport->setObjectName("btnImport");
    btnImport->setDefault(true);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnCancel->setObjectName("btnCancel");
    connect(btnPreview, &QPushButton::clicked, this, [this] { Guarded([this] { PreviewClick(); }); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Guarded([this] { ImportClick(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    previewTimer_ = new QTimer(this);
    previewTimer_->setInterval(kPreviewPollMs);
    connect(previewTimer_, &QTimer::timeout, this, [this] {
        if (!preview_.playing || !preview_.playing())
            previewEnded();
    });
}

void TfrmSpeech::PreviewClick()
{
    if (previewing_) {
        stopPreview();
        return;
    }
    try {
        // The notes are read first: wrong ones are told before anything is spoken.
        const std::optional<Melody> tune = melody();
        const SpokenClip clip = tune && preview_.sing ? preview_.sing(settings(), *tune) : Speak(settings());
        if (clip.samples.empty())
            return;
        if (!preview_.play)
            throw Error("There is no audio output to play the preview on.");
        preview_.play(clip);
    } catch (const Error& e) {
        AppMessages().error(kTitle, e.what());
        return;
    }
    previewing_ = true;
    btnPreview->setText(kStopCaption);
    previewTimer_->start();
}

void TfrmSpeech::stopPreview()
{
    if (previewing_ && preview_.stop)
        preview_.stop();
    previewEnded();
}

void TfrmSpeech::previewEnded()
{
    previewing_ = false;
    previewTimer_->stop();
    btnPreview->setText(kPreviewCaption);
}

void TfrmSpeech::done(int result)
{
    stopPreview();
    QDialog::done(result);
}

// Wrong notes are told while the dialog stays, so they can be mended.
void TfrmSpeech::ImportClick()
{
    try {
        melody();
    } catch (const Error& e) {
        AppMessages().error(kTitle, std::string("Notes: ") + e.what());
        edNotes->setFocus();
        return;
    }
    accept();
}

std::optional<Melody> TfrmSpeech::melody() const
{
    if (edNotes->text().trimmed().isEmpty())
        return std::nullopt;
    return ParseMelody(edNotes->text().toStdString());
}

bool TfrmSpeech::run()
{
    edText->setFocus();
    return exec() == QDialog::Accepted;
}

SpeechSettings TfrmSpeech::settings() const
{
    SpeechSettings s;
    s.text = edText->toPlainText().toStdString();
    s.voice = cmbVoice->currentData().toString().toStdString();
    if (s.voice.empty())
        s.voice = kDefaultSpeechVoice;
    s.wpm = spnWpm->value();
    s.pitch = spnPitch->value();
    s.range = spnRange->value();
    return s;
}

}  // namespace vocalith

#include "import/speech_dialog.h"

#include "model/error.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vocalith {

TfrmSpeech::TfrmSpeech(QWidget* parent) : QDialog(parent)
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
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    btnImport = buttons->addButton("&Import", QDialogButtonBox::AcceptRole);
    btnImport->setObjectName("btnImport");
    btnImport->setDefault(true);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnCancel->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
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

#include "midi/midi_panel.h"

#include "midi/midi_link.h"
#include "midi/piano_keyboard.h"
#include "model/error.h"
#include "model/file_io.h"
#include "model/sysex.h"
#include "ui/hint.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vocalith {

namespace {

constexpr const char* kStoreInHint =
    "Choose where to store the fseq in your FS1-R. The edit buffer is only temporary storage, "
    "and will be lost sooner or later.";
constexpr const char* kSendHint = "Send this FSEQ into the edit buffer of the FS1R";
constexpr const char* kSetupHint =
    "Sets up the FS1R for working on FSeqs. Replaces the current voice and performance edit buffers.";

}  // namespace

std::array<std::uint8_t, 3> StoreInAddress(int item)
{
    if (item <= 0)
        return {kAddressEditBuffer, 0x00, 0x00};
    return {kAddressInternal, 0x00, static_cast<std::uint8_t>(item - 1)};
}

void SendDefaultPatch(MidiLink& link, const std::filesystem::path& file)
{
    link.requireOutput();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        throw Error("File not found: " + file.string());
    const auto size = std::filesystem::file_size(file, ec);
    // The patch travels as one long message; anything beyond the patch
    // buffer's 65536 bytes is refused instead of cut short.
    if (!ec && size > kMaxDefaultPatchSize)
        throw Error("Cannot send " + file.string() + ": the file holds " + std::to_string(size) +
                    " bytes, more than the 65536 bytes a default patch may have.");
    const Bytes bytes = ReadFileBytes(file, kMaxDefaultPatchSize);
    link.sendLong(bytes);
}

MidiPanel::MidiPanel(MidiLink& link, std::function<std::filesystem::path()> defaultPatch, QWidget* parent)
    : QWidget(parent), link_(link), defaultPatch_(std::move(defaultPatch))
{
    setObjectName("pnlMidi");

    auto* storeLabel = new QLabel("Store in", this);
    cmbStoreIn = new QComboBox(this);
    cmbStoreIn->setObjectName("cmbStoreIn");
    cmbStoreIn->addItem("Edit Buffer");
    for (int n = 1; n <= 6; ++n)
        cmbStoreIn->addItem(QString("FSeq %1").arg(n));
    cmbStoreIn->setCurrentIndex(0);
    SetHint(cmbStoreIn, kStoreInHint);

    BtnSend = new QPushButton("Send", this);
    BtnSend->setObjectName("BtnSend");
    QFont bold = BtnSend->font();
    bold.setBold(true);
    BtnSend->setFont(bold);
    SetHint(BtnSend, kSendHint);

    btnSetup = new QPushButton("Default Patch", this);
    btnSetup->setObjectName("btnSetup");
    SetHint(btnSetup, kSetupHint);

    keyboard_ = new PianoKeyboard(PianoKey::Style::Coloured, this);
    Octave = new QScrollBar(Qt::Horizontal, this);
    // Click or Tab, then the arrow, Page and Home/End keys; Right raises it, as on a slider.
    Octave->setFocusPolicy(Qt::StrongFocus);
    Octave->setInvertedControls(false);
    Octave->setObjectName("Octave");
    Octave->setRange(kMinOctave, kMaxOctave);
    Octave->setPageStep(1);
    Octave->setValue(0);
    Octave->setMinimumWidth(80);
    SetHint(Octave, "Octave");

    SpMidiChannel = new QSpinBox(this);
    SpMidiChannel->setObjectName("SpMidiChannel");
    SpMidiChannel->setRange(1, 16);
    SpMidiChannel->setValue(1);
    SetHint(SpMidiChannel, "Midi Channel");
    auto* channelLabel = new QLabel("Channel", this);

    octaveLabels_ = new OctaveLabels(keyboard_, this);

    auto* top = new QHBoxLayout;
    top->addWidget(storeLabel);
    top->addWidget(cmbStoreIn, 1);
    top->addWidget(BtnSend);
    top->addWidget(btnSetup);

    auto* keys = new QGridLayout;
    keys->addWidget(octaveLabels_, 0, 0);
    keys->addWidget(keyboard_, 1, 0, 2, 1);
    keys->addWidget(Octave, 1, 1, 1, 2);
    keys->addWidget(channelLabel, 2, 1);
    keys->addWidget(SpMidiChannel, 2, 2);
    keys->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addLayout(keys);
    layout->addStretch(1);

    OctaveChange();
    connect(BtnSend, &QPushButton::clicked, this, [this] { emit sendRequested(); });
    connect(btnSetup, &QPushButton::clicked, this, [this] { Guarded([this] { btnSetupClick(); }); });
    connect(Octave, &QScrollBar::valueChanged, this, [this] { Guarded([this] { OctaveChange(); }); });
    connect(keyboard_, &PianoKeyboard::keyPressed, this, [this](int tag) { Guarded([this, tag] { keyDown(tag); }); });
    connect(keyboard_, &PianoKeyboard::keyReleased, this, [this](int tag) { Guarded([this, tag] { keyUp(tag); }); });
}

int MidiPanel::storeIn() const { return cmbStoreIn->currentIndex(); }
int MidiPanel::channel() const { return SpMidiChannel->value(); }
int MidiPanel::octave() const { return Octave->value(); }

void MidiPanel::btnSetupClick() { SendDefaultPatch(link_, defaultPatch_()); }

void MidiPanel::OctaveChange()
{
    octaveLabels_->setOctave(octave());
}

// Channel and octave are read at each event: a key released after the
// octave changed sends the note of the new octave.
void MidiPanel::keyDown(int tag) { SendKeyNote(link_, true, channel(), octave(), tag); }
void MidiPanel::keyUp(int tag) { SendKeyNote(link_, false, channel(), octave(), tag); }

}  // namespace vocalith

#include "midi/midi_keyboard_window.h"

#include "midi/midi_link.h"
#include "midi/piano_keyboard.h"
#include "model/fs1r_addresses.h"
#include "model/parameter_change.h"
#include "model/stored_dumps.h"
#include "ui/hint.h"
#include "ui/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace vocalith {

namespace {

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(min, max);
    spin->setValue(min);
    return spin;
}

}  // namespace

TfrmMidiKeyboard::TfrmMidiKeyboard(MidiLink& link, QWidget* owner) : QWidget(owner, Qt::Tool), link_(link)
{
    setObjectName("frmMidiKeyboard");
    setWindowTitle("Midi Keyboard");

    keyboard_ = new PianoKeyboard(PianoKey::Style::Sunken, this);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName("TrackBar1");
    TrackBar1->setRange(kMinOctave, kMaxOctave);
    TrackBar1->setValue(0);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    SetHint(TrackBar1, "Octave");

    FlatSpinEditInteger1 = Spin(this, "FlatSpinEditInteger1", 1, 128);
    FlatSpinEditInteger2 = Spin(this, "FlatSpinEditInteger2", 1, 6);
    FlatSpinEditInteger3 = Spin(this, "FlatSpinEditInteger3", 1, 16);

    octaveLabels_ = new OctaveLabels(keyboard_, this);

    auto* settings = new QGridLayout;
    settings->addWidget(new QLabel("Performance", this), 0, 0);
    settings->addWidget(FlatSpinEditInteger1, 0, 1);
    settings->addWidget(new QLabel("Bank", this), 1, 0);
    settings->addWidget(FlatSpinEditInteger2, 1, 1);
    settings->addWidget(new QLabel("Channel", this), 2, 0);
    settings->addWidget(FlatSpinEditInteger3, 2, 1);
    settings->addWidget(TrackBar1, 3, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(GuardedButton(this, "btnEffectsOff", "&Effects Off", [this] { btnEffectsOffClick(); }));
    buttons->addWidget(GuardedButton(this, "btnScratch", "&Scratch", [this] { btnScratchClick(); }));
    buttons->addWidget(GuardedButton(this, "btnRobotVoice", "&Robot Voice", [this] { btnRobotVoiceClick(); }));
    buttons->addWidget(GuardedButton(this, "btnDefaultPerformance", "&Default Performance",
                              [this] { btnDefaultPerformanceClick(); }));
    buttons->addWidget(GuardedButton(this, "btnClose", "&Close", [this] { close(); }));
    buttons->addStretch(1);

    auto* keys = new QVBoxLayout;
    keys->addWidget(octaveLabels_);
    keys->addWidget(keyboard_);
    keys->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(keys);
    layout->addLayout(settings);
    layout->addLayout(buttons);

    TrackBar1Change();
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { Guarded([this] { TrackBar1Change(); }); });
    connect(FlatSpinEditInteger1, &QSpinBox::valueChanged, this, [this] { Guarded([this] { PerformanceChange(); }); });
    connect(FlatSpinEditInteger2, &QSpinBox::valueChanged, this, [this] { Guarded([this] { BankChange(); }); });
    connect(keyboard_, &PianoKeyboard::keyPressed, this, [this](int tag) { Guarded([this, tag] { keyChange(tag, true); }); });
    connect(keyboard_, &PianoKeyboard::keyReleased, this,
            [this](int tag) { Guarded([this, tag] { keyChange(tag, false); }); });
}

void TfrmMidiKeyboard::keyChange(int tag, bool pressed)
{
    if (preview_ && !link_.outputConfigured() && !link_.outputUnavailable())
        preview_(KeyNote(tag, octave()), pressed);
    else
        SendKeyNote(link_, pressed, channel(), octave(), tag);
}

int TfrmMidiKeyboard::channel() const { return FlatSpinEditInteger3->value(); }
int TfrmMidiKeyboard::octave() const { return TrackBar1->value(); }

// Program, bank and dumps go out whether or not an output port is configured.
void TfrmMidiKeyboard::PerformanceChange()
{
    link_.sendShortAlways(static_cast<std::uint8_t>(0xC0 + channel() - 1),
                          static_cast<std::uint8_t>(FlatSpinEditInteger1->value() - 1), 0);
}

void TfrmMidiKeyboard::BankChange()
{
    const auto status = static_cast<std::uint8_t>(0xB0 + channel() - 1);
    link_.sendShortAlways(status, 0x00, 0x00);   // bank select MSB
    link_.sendShortAlways(status, 0x20, static_cast<std::uint8_t>(FlatSpinEditInteger2->value() - 1));
}

// Reverb, variation and insertion types set to "No Effect" / "Thru".
void TfrmMidiKeyboard::btnEffectsOffClick()
{
    link_.requireOutput();
    for (const std::uint8_t type : kEffectTypeAddresses)
        link_.SendParameterChange(kPerformanceBlock, kPerformanceEffect, type, 0);
}

// Controller 1 of the performance made to move the FSeq position: the
// pointer tool's Scratch then plays the FSeq from the modulation wheel.
void TfrmMidiKeyboard::btnScratchClick()
{
    link_.requireOutput();
    using S = PerformanceSetting;
    for (const auto& [setting, value] : {std::pair{S::Ctrl1SourceSwitch, 17}, std::pair{S::Ctrl1Destination, 47},
                                         std::pair{S::Ctrl1Depth, 76}})
        link_.SendParameterChange(kPerformanceBlock, kPerformanceCommon, PerformanceAddress(setting),
                                  static_cast<std::uint16_t>(value));
}

void TfrmMidiKeyboard::btnRobotVoiceClick()
{
    link_.requireOutput();
    if (!voiceShape_) {
        link_.sendLongAlways(RobotVoiceDump());
        return;
    }
    const auto [bandwidth, skirt] = voiceShape_();
    link_.sendLongAlways(RobotVoiceDump(bandwidth, skirt));
}

// The performance only: the voice is the Robot Voice button's business.
void TfrmMidiKeyboard::btnDefaultPerformanceClick()
{
    link_.requireOutput();
    link_.sendLongAlways(DefaultPerformanceDump());
}

void TfrmMidiKeyboard::TrackBar1Change()
{
    octaveLabels_->setOctave(octave());
}

}  // namespace vocalith

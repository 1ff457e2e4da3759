#include "midi/piano_keyboard.h"

#include <QLabel>

#include "midi/midi_link.h"
#include "model/note_text.h"
#include "ui/hint.h"

#include <QMouseEvent>
#include <QPainter>

namespace vocalith {

namespace {

constexpr int kWhiteWidth = 14;
constexpr int kWhiteHeight = 60;
constexpr int kBlackWidth = 9;
constexpr int kBlackHeight = 36;

}  // namespace

const QColor PianoKey::kWhite{244, 244, 240};
const QColor PianoKey::kBlack{160, 150, 131};
const QColor PianoKey::kPressed{255, 210, 83};

bool IsBlackKey(int tag)
{
    switch (tag % 12) {
    case 1: case 3: case 6: case 8: case 10:
        return true;
    default:
        return false;
    }
}

int KeyNote(int tag, int octave) { return kLowestKeyNote + tag + 12 * octave; }

std::string OctaveLabel(int octave, int tag) { return NoteName(KeyNote(tag, octave)); }

std::string KeyNoteText(int octave, int tag)
{
    const int note = KeyNote(tag, octave);
    return NoteName(note) + " (note " + std::to_string(note) + ")";
}

void SendKeyNote(MidiLink& link, bool pressed, int channel, int octave, int tag)
{
    const auto status = static_cast<std::uint8_t>((pressed ? 0x90 : 0x80) + (channel - 1));
    link.sendShortAlways(status, static_cast<std::uint8_t>(KeyNote(tag, octave)), pressed ? kKeyVelocity : 0);
}

PianoKey::PianoKey(int tag, Style style, QWidget* parent) : QWidget(parent), tag_(tag), style_(style)
{
    setObjectName(QString("Key%1").arg(tag));
    setProperty("Tag", tag);
    if (style_ == Style::Coloured) {
        setProperty("HelpContext", IsBlackKey(tag) ? 1 : 2);
        SetHint(this, "Play Note");
    }
}

QColor PianoKey::colour() const
{
    if (style_ == Style::Coloured && down_)
        return kPressed;
    return IsBlackKey(tag_) ? (style_ == Style::Coloured ? kBlack : QColor(Qt::black)) : kWhite;
}

void PianoKey::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, colour());
    if (style_ == Style::Sunken && down_) {
        // A sunken key: dark upper-left edge, light lower-right edge.
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(QColor(80, 80, 80));
        p.drawRect(r.adjusted(1, 1, -1, -1));
    } else {
        p.setPen(QColor(80, 80, 80));
        p.drawRect(r);
    }
}

void PianoKey::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    down_ = true;
    update();
    emit pressed(tag_);
}

void PianoKey::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !down_)
        return;
    down_ = false;
    update();
    emit released(tag_);
}

PianoKeyboard::PianoKeyboard(PianoKey::Style style, QWidget* parent) : QWidget(parent)
{
    setObjectName("Keyboard");
    int white = 0;
    for (int tag = 0; tag < kKeyCount; ++tag) {
        auto* key = new PianoKey(tag, style, this);
        keys_[static_cast<std::size_t>(tag)] = key;
        if (IsBlackKey(tag)) {
            // Over the gap between the white keys on either side.
            key->setGeometry(white * kWhiteWidth - kBlackWidth / 2, 0, kBlackWidth, kBlackHeight);
        } else {
            key->setGeometry(white * kWhiteWidth, 0, kWhiteWidth, kWhiteHeight);
            ++white;
        }
        connect(key, &PianoKey::pressed, this, &PianoKeyboard::keyPressed);
        connect(key, &PianoKey::released, this, &PianoKeyboard::keyReleased);
    }
    for (PianoKey* key : keys_)
        if (IsBlackKey(key->tag()))
            key->raise();
    setFixedSize(white * kWhiteWidth, kWhiteHeight);
}

void PianoKeyboard::setOctave(int octave)
{
    for (PianoKey* key : keys_)
        key->setToolTip(QString::fromStdString(KeyNoteText(octave, key->tag())));
}

OctaveLabels::OctaveLabels(PianoKeyboard* keyboard, QWidget* parent)
    : QWidget(parent), keyboard_(keyboard)
{
    setFixedSize(keyboard->width(), 16);
    const char* names[] = {"lblOctaveLow", "lblOctaveMiddle", "lblOctaveHigh"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(names[i]);
        const int x = keyboard->key(i * 12)->x();
        label->setGeometry(i == 2 ? x - 10 : x, 0, 26, 16);
        labels_[static_cast<std::size_t>(i)] = label;
    }
}

void OctaveLabels::setOctave(int octave)
{
    for (int i = 0; i < 3; ++i)
        labels_[static_cast<std::size_t>(i)]->setText(QString::fromStdString(OctaveLabel(octave, i * 12)));
    keyboard_->setOctave(octave);
}

}  // namespace vocalith

#pragma once

// The "FSeq Parameters" panel: the controls that show the FSeq header and
// act as a remote control of the synthesizer. The document owns the header:
// every change of a control's value, made by the user or by the program, is
// reported through changed(), and the editing controller answers with
// updateControls, which writes that field into the document at once and
// sends it. Nothing waits in the controls for a later copy.

#include "model/fseq.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace vocalith {

class ParameterPanel : public QWidget {
    Q_OBJECT
public:
    // Sends one parameter change: address high, mid, low and the value.
    using Send = std::function<void(std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t)>;

    explicit ParameterPanel(QWidget* parent = nullptr);

    // Header to panel. Every value is taken from the header before the first
    // control changes, since the change handlers store their fields on the
    // way; the fields end as loaded, limited to what the controls can show
    // (updateFSeq last).
    void SetControls(TFSeq& doc);
    // Panel to header, every field as the controls show it. Each change
    // already wrote its own field, so after a change there is nothing left to
    // copy; SetControls ends with it, so a value the controls cannot show (a
    // loop point past the frames, a mode other than 0 or 1) is at once
    // replaced by the one they show.
    void updateFSeq(TFSeq& doc) const;
    // Gauge ranges from the frame-count buttons (a gauge cut short runs its
    // own change handler), then the read-outs.
    void updateEdits();
    // A change of `sender`: ranges and read-outs, the changed field into the
    // header and out as a message; anything not a control of this panel only
    // takes the frame format. True when the curves want redrawing.
    bool updateControls(QObject* sender, TFSeq& doc, const Send& send);
    // Sends the name's eight characters (the header already holds them).
    void edNameExit(TFSeq& doc, const Send& send);

    // 0..3 for the checked frame-count button ("128" .. "512"), -1 for none.
    int checkedFrameFormat() const;

    QScrollBar* gauge(HeaderField field) const;
    QLineEdit* readout(HeaderField field) const;

signals:
    void changed(QObject* sender);   // a control's value changed (buttons: checked)
    void pressed(QObject* control);  // a mouse button went down on an input control
    void loopGaugeReleased();        // the mouse button came up on a loop gauge
    void nameLeft();                 // the name field lost the focus

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollBar* addGaugeRow(int row, HeaderField field);
    void applyTyped(HeaderField field);
    void setGaugeValue(HeaderField field, int value);
    void updateReadouts();
    void watch(QWidget* control);
    void sendField(HeaderField field, int value, const Send& send) const;

    QLineEdit* edName_ = nullptr;
    std::array<QRadioButton*, 4> rFrames_{};
    QButtonGroup* frames_ = nullptr;
    QRadioButton* rLoopm1_ = nullptr;
    QRadioButton* rLoopm2_ = nullptr;
    QButtonGroup* loopModes_ = nullptr;
    QRadioButton* rPMode1_ = nullptr;
    QRadioButton* rPMode2_ = nullptr;
    QButtonGroup* pitchModes_ = nullptr;
    std::array<QScrollBar*, kHeaderFields.size()> gauges_{};
    std::array<QLineEdit*, kHeaderFields.size()> readouts_{};
    std::array<QLabel*, kHeaderFields.size()> labels_{};
};

}  // namespace vocalith

#pragma once

// The "Part Parameters" panel: nine controls that set how the synthesizer's
// current performance plays an FSeq. Every change is sent at once as a
// parameter change to the address in the control's Tag; nothing is read back
// and nothing is sent when the panel is built.

#include <QWidget>

#include <map>
#include <string>

class QComboBox;
class QLineEdit;
class QScrollBar;

namespace vocalith {

class MidiLink;
struct PartParameter;

class PartParametersPanel : public QWidget {
    Q_OBJECT
public:
    PartParametersPanel(MidiLink& link, QWidget* parent = nullptr);

    // A list sends (Tag, item index).
    void listChange(QComboBox* list);
    // A gauge sends (Tag, position), then shows its read-out.
    void gaugeChange(QScrollBar* gauge);
    // A value typed into a gauge's read-out moves the gauge.
    void applyTyped(QScrollBar* gauge);

private:
    QWidget* addList(const PartParameter& p);
    QWidget* addGauge(const PartParameter& p);

    MidiLink& link_;
    std::map<QScrollBar*, QLineEdit*> readouts_;
};

}  // namespace vocalith

#include "midi/part_parameters_panel.h"

#include "midi/midi_link.h"
#include "model/fs1r_tables.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vocalith {

namespace {

// What a gauge's read-out shows for a position: the speed text, or the
// number the synthesizer shows (level velocity sensitivity 64 is "0").
QString ReadoutText(const QLineEdit* readout, int position)
{
    if (readout->property("speedText").toBool())
        return QString::fromStdString(FSeqSpeedText(position));
    return QString::number(position + readout->property("shownOffset").toInt());
}

}  // namespace

PartParametersPanel::PartParametersPanel(MidiLink& link, QWidget* parent) : QWidget(parent), link_(link)
{
    setObjectName("pnlPartParameters");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    int row = 0;
    for (const PartParameter& p : PartParameters()) {
        auto* label = new QLabel(p.label, this);
        grid->addWidget(label, row, 0);
        if (p.kind == PartControlKind::List) {
            grid->addWidget(addList(p), row, 1, 1, 2);
        } else {
            auto* gauge = static_cast<QScrollBar*>(addGauge(p));
            grid->addWidget(gauge, row, 1);
            grid->addWidget(readouts_[gauge], row, 2);
        }
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
}

QWidget* PartParametersPanel::addList(const PartParameter& p)
{
    auto* list = new QComboBox(this);
    list->setObjectName(p.name);
    list->setProperty("Tag", p.tag);
    list->setProperty("firstValue", p.min);
    for (std::string_view item : p.items)
        list->addItem(QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size())));
    if (p.visibleItems > 0)
        list->setMaxVisibleItems(p.visibleItems);
    // The initial choice is set before the handler is connected: nothing is
    // sent when the program starts.
    list->setCurrentIndex(p.initial);
    connect(list, &QComboBox::currentIndexChanged, this, [this, list] { Guarded([this, list] { listChange(list); }); });
    return list;
}

QWidget* PartParametersPanel::addGauge(const PartParameter& p)
{
    auto* gauge = new QScrollBar(Qt::Horizontal, this);
    // Click or Tab, then the arrow, Page and Home/End keys; Right raises it, as on a slider.
    gauge->setFocusPolicy(Qt::StrongFocus);
    gauge->setInvertedControls(false);
    gauge->setObjectName(p.name);
    gauge->setProperty("Tag", p.tag);
    gauge->setRange(p.min, p.max);
    gauge->setPageStep(p.largeStep);
    gauge->setValue(p.initial);
    gauge->setMinimumWidth(120);
    // The read-out also takes a typed value: Enter or leaving it moves the
    // gauge, which then sends as a drag does.
    auto* readout = new QLineEdit(this);
    readout->setObjectName(p.readout);
    readout->setMinimumWidth(64);
    readout->setMaximumWidth(80);
    readouts_[gauge] = readout;
    // The read-out shows what the handler would write, without sending.
    const bool speed = std::string_view(p.name) == "FSeqSpeed";
    readout->setProperty("speedText", speed);
    readout->setProperty("shownOffset", p.shownOffset);
    readout->setText(ReadoutText(readout, p.initial));
    connect(gauge, &QScrollBar::valueChanged, this, [this, gauge] { Guarded([this, gauge] { gaugeChange(gauge); }); });
    connect(readout, &QLineEdit::editingFinished, this, [this, gauge] { Guarded([this, gauge] { applyTyped(gauge); }); });
    return gauge;
}

// A typed read-out: a plain number, or for the speed a ratio text
// ("midi2/1") or a percentage ("12.5", "12.5%"); clamped to the gauge's
// range (a percentage to 10%..500%). Anything else puts the read-out back.
void PartParametersPanel::applyTyped(QScrollBar* gauge)
{
    QLineEdit* readout = readouts_.at(gauge);
    const bool speed = readout->property("speedText").toBool();
    QString text = readout->text().trimmed().remove(' ');
    std::optional<int> value;
    if (!speed) {
        bool ok = false;
        const int number = text.toInt(&ok);
        if (ok)
            value = number - readout->property("shownOffset").toInt();
    } else {
        for (int ratio = 0; ratio < kFSeqSpeedRatios && !value; ++ratio)
            if (QString::fromStdString(FSeqSpeedText(ratio)).remove(' ').compare(text, Qt::CaseInsensitive) == 0)
                value = ratio;
        if (text.endsWith('%'))
            text.chop(1);
        bool ok = false;
        const double percent = text.toDouble(&ok);
        if (!value && ok && std::isfinite(percent))
            value = std::clamp(static_cast<int>(std::lround(std::clamp(percent, 0.0, 1e6) * 10)), kFSeqSpeedPercentMin,
                               gauge->maximum());
    }
    if (value)
        gauge->setValue(std::clamp(*value, gauge->minimum(), gauge->maximum()));
    readout->setText(ReadoutText(readout, gauge->value()));
}

void PartParametersPanel::listChange(QComboBox* list)
{
    if (list->currentIndex() < 0)
        return;
    link_.SendTaggedParameterChange(list->property("Tag").toInt(),
                                    static_cast<std::uint16_t>(list->property("firstValue").toInt() + list->currentIndex()));
}

void PartParametersPanel::gaugeChange(QScrollBar* gauge)
{
    QLineEdit* readout = readouts_.at(gauge);
    const int position = gauge->value();
    const auto show = [readout, position] { readout->setText(ReadoutText(readout, position)); };
    // Sent first; the read-out follows the gauge even when the send fails.
    try {
        link_.SendTaggedParameterChange(gauge->property("Tag").toInt(), static_cast<std::uint16_t>(position));
    } catch (...) {
        show();
        throw;
    }
    show();
}

}  // namespace vocalith

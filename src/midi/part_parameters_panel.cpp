#include "midi/part_parameters_panel.h"

#include "midi/midi_link.h"
#include "model/fs1r_tables.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace vocalith {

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
    auto* readout = new QLineEdit(this);
    readout->setObjectName(p.readout);
    readout->setReadOnly(true);
    readout->setMinimumWidth(64);
    readout->setMaximumWidth(80);
    readouts_[gauge] = readout;
    // The read-out shows what the handler would write, without sending.
    const bool speed = std::string_view(p.name) == "FSeqSpeed";
    readout->setText(QString::fromStdString(speed ? FSeqSpeedText(p.initial) : std::to_string(p.initial)));
    readout->setProperty("speedText", speed);
    connect(gauge, &QScrollBar::valueChanged, this, [this, gauge] { Guarded([this, gauge] { gaugeChange(gauge); }); });
    return gauge;
}

void PartParametersPanel::listChange(QComboBox* list)
{
    if (list->currentIndex() < 0)
        return;
    link_.SendTaggedParameterChange(list->property("Tag").toInt(), static_cast<std::uint16_t>(list->currentIndex()));
}

void PartParametersPanel::gaugeChange(QScrollBar* gauge)
{
    QLineEdit* readout = readouts_.at(gauge);
    const int position = gauge->value();
    const auto show = [readout, position] {
        const bool speed = readout->property("speedText").toBool();
        readout->setText(QString::fromStdString(speed ? FSeqSpeedText(position) : std::to_string(position)));
    };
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

#include "midi/midi_monitor.h"

#include "model/midi_decode.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vocalith {

TfrmMidiMon::TfrmMidiMon(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setObjectName("frmMidiMon");
    setWindowTitle("Midi Monitor");
    clock_.start();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setMaximumBlockCount(kMaxLines);

    btnPause = new QPushButton("&Pause", this);
    btnPause->setObjectName("btnPause");
    btnPause->setCheckable(true);
    connect(btnPause, &QPushButton::toggled, this, [this](bool on) { btnPause->setText(on ? "&Resume" : "&Pause"); });
    auto* clear = new QPushButton("C&lear", this);
    clear->setObjectName("btnClear");
    connect(clear, &QPushButton::clicked, this, [this] {
        Memo1->clear();
        pending_[0] = pending_[1] = 0;
    });
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("btnClose");
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnPause);
    bottom->addWidget(clear);
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(bottom);
    resize(560, 320);
}

bool TfrmMidiMon::paused() const { return btnPause->isChecked(); }

QString TfrmMidiMon::text() const { return Memo1->toPlainText(); }

void TfrmMidiMon::addLine(Direction direction, const QString& text)
{
    const qint64 ms = clock_.elapsed();
    const QString stamp = QString("%1.%2").arg(ms / 1000, 6).arg(ms % 1000, 3, 10, QChar('0'));
    Memo1->appendPlainText(stamp + (direction == Direction::In ? "  in   " : "  out  ") + text);
}

void TfrmMidiMon::log(Direction direction, std::span<const std::uint8_t> bytes)
{
    // A hidden monitor lists nothing and costs the input nothing.
    if (bytes.empty() || !isVisible()) {
        pending_[0] = pending_[1] = 0;
        return;
    }
    std::size_t& pending = pending_[direction == Direction::In ? 0 : 1];
    const bool continued = bytes.front() < 0x80 && pending > 0;
    const bool ends = bytes.back() == 0xF7;
    if (continued) {
        pending += bytes.size();
        if (ends) {
            if (!paused())
                addLine(direction, QString("  ... system exclusive complete, %1 bytes").arg(pending));
            pending = 0;
        }
        return;
    }
    pending = bytes.front() == 0xF0 && !ends ? bytes.size() : 0;
    if (!paused())
        addLine(direction, QString::fromStdString(DescribeMidi(bytes)));
}

}  // namespace vocalith

#include "midi/midi_monitor.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vocalith {

TfrmMidiMon::TfrmMidiMon(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setObjectName("frmMidiMon");
    setWindowTitle("frmMidiMon");

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* notice = new QLabel("UNDER CONSTRUCTION", this);
    notice->setObjectName("lblUnderConstruction");
    QFont bold = notice->font();
    bold.setBold(true);
    notice->setFont(bold);
    QPalette red = notice->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    notice->setPalette(red);

    auto* close = new QPushButton("&Close", this);
    close->setObjectName("btnClose");
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(notice);
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(bottom);
    resize(360, 260);
}

}  // namespace vocalith

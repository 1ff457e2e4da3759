#include "app/help_window.h"

#include "ui/messages.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace vocalith {

TfrmHelp::TfrmHelp(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName("frmHelp");
    setWindowTitle("Vocalith Manual");
    resize(640, 560);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName("HelpBrowser");
    // Links inside the manual stay here; links to the web go to the browser.
    browser_->setOpenExternalLinks(true);

    auto* back = new QPushButton("&Back", this);
    back->setObjectName("btnBack");
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    back->setEnabled(false);
    auto* inBrowser = new QPushButton("Open in &Browser", this);
    inBrowser->setObjectName("btnOpenInBrowser");
    connect(inBrowser, &QPushButton::clicked, this, [this] { Guarded([this] { openInBrowser(); }); });
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("btnClose");
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addStretch(1);
    buttons->addWidget(inBrowser);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addLayout(buttons);
}

bool TfrmHelp::showManual(const std::filesystem::path& page)
{
    if (!std::filesystem::is_regular_file(page))
        return false;
    page_ = page;
    browser_->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    show();
    raise();
    activateWindow();
    return true;
}

void TfrmHelp::openInBrowser()
{
    if (page_.empty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page_.string()))))
        AppMessages().error("Ooops", "Unable to open helpfile in your browser");
}

}  // namespace vocalith

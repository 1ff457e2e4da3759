#include "app/help_window.h"

#include "ui/messages.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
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

    // Ctrl+F goes to the search field; Return finds the next place, and
    // Shift+Return the one before.
    find_ = new QLineEdit(this);
    find_->setObjectName("edFind");
    find_->setPlaceholderText("Find (Ctrl+F)");
    find_->setClearButtonEnabled(true);
    connect(find_, &QLineEdit::returnPressed, this, [this] {
        const bool backward = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        findText(backward);
    });
    connect(find_, &QLineEdit::textEdited, this, [this] { findText(false, true); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        find_->setFocus(Qt::ShortcutFocusReason);
        find_->selectAll();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(find_, 1);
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

bool TfrmHelp::findText(bool backward, bool fromStart)
{
    const QString text = find_->text();
    if (text.isEmpty())
        return false;
    if (fromStart) {
        QTextCursor start = browser_->textCursor();
        start.setPosition(start.selectionStart());
        browser_->setTextCursor(start);
    }
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = browser_->find(text, flags);
    if (!found) {
        // Round the end to the other side of the page once.
        QTextCursor wrap = browser_->textCursor();
        wrap.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        browser_->setTextCursor(wrap);
        found = browser_->find(text, flags);
    }
    find_->setStyleSheet(found ? QString() : QStringLiteral("QLineEdit { background: #ffd0d0; }"));
    return found;
}

void TfrmHelp::openInBrowser()
{
    if (page_.empty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page_.string()))))
        AppMessages().error("Vocalith Manual", "Unable to open the manual in your browser");
}

}  // namespace vocalith

#pragma once

// The manual in a window of the program itself, so F1 works on a machine
// without a browser; a button still hands the page to the browser.

#include <QWidget>

#include <filesystem>

class QLineEdit;
class QTextBrowser;

namespace vocalith {

class TfrmHelp : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* owner = nullptr);

    // Shows the manual page; false when the file is missing.
    bool showManual(const std::filesystem::path& page);
    QTextBrowser* browser() const { return browser_; }
    // Selects the next (or the previous) place of the search field's text,
    // going round the page's end; false when the page does not hold it.
    bool findText(bool backward = false, bool fromStart = false);

private:
    void openInBrowser();

    QTextBrowser* browser_ = nullptr;
    QLineEdit* find_ = nullptr;
    std::filesystem::path page_;
};

}  // namespace vocalith

#pragma once

// The main window's status bar as a feature sees it: numbered panels that
// show a text. A feature gets this instead of the window.

class QString;

namespace vocalith {

class StatusLine {
public:
    // Panel 0 tells what the program is doing, 1 .. 5 read out the pointer.
    virtual void showStatus(int panel, const QString& text) = 0;

protected:
    ~StatusLine() = default;
};

}  // namespace vocalith

#pragma once

// Every message box goes through this interface, so tests read the texts
// instead of blocking on a modal box.

#include <functional>
#include <string>
#include <vector>

class QWidget;

class QPushButton;
class QWidget;

namespace vocalith {

// The answers to "Save changes to ...?".
enum class SaveAnswer { Save, Discard, Cancel };

class Messages {
public:
    virtual ~Messages() = default;
    virtual void information(const std::string& title, const std::string& text) = 0;
    virtual void error(const std::string& title, const std::string& text) = 0;
    // True for Yes.
    virtual bool question(const std::string& title, const std::string& text) = 0;
    // Save / Discard / Cancel; Escape and closing the box cancel. saveCaption,
    // when given, names the Save button after what it does ("&Store").
    virtual SaveAnswer askSave(const std::string& title, const std::string& text,
                               const std::string& saveCaption = {}) = 0;
};

// Real message boxes, parented to a window.
class BoxMessages : public Messages {
public:
    explicit BoxMessages(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void information(const std::string& title, const std::string& text) override;
    void error(const std::string& title, const std::string& text) override;
    bool question(const std::string& title, const std::string& text) override;
    SaveAnswer askSave(const std::string& title, const std::string& text, const std::string& saveCaption = {}) override;

private:
    QWidget* parent_;
};

// Records what would have been shown; questions get a preset answer.
class RecordingMessages : public Messages {
public:
    struct Shown {
        std::string kind, title, text;
    };
    void information(const std::string& title, const std::string& text) override { shown.push_back({"information", title, text}); }
    void error(const std::string& title, const std::string& text) override { shown.push_back({"error", title, text}); }
    bool question(const std::string& title, const std::string& text) override
    {
        shown.push_back({"question", title, text});
        return answer;
    }
    SaveAnswer askSave(const std::string& title, const std::string& text, const std::string& = {}) override
    {
        shown.push_back({"askSave", title, text});
        return saveAnswer;
    }
    std::string lastText() const { return shown.empty() ? std::string() : shown.back().text; }

    std::vector<Shown> shown;
    bool answer = true;
    SaveAnswer saveAnswer = SaveAnswer::Discard;
};

// The one place that picks the Messages the program uses. Starts as boxes.
Messages& AppMessages();
void SetAppMessages(Messages* messages);   // nullptr restores the boxes

// Runs a handler of the user interface; an error it raises ends the command
// with its text in a box and the program carries on. Nothing crosses the
// event loop.
template <class F>
void Guarded(F&& handler);

void ReportHandlerError(const char* text);

template <class F>
void Guarded(F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ReportHandlerError(e.what());
    } catch (...) {
        ReportHandlerError("Unexpected error");
    }
}

// A push button named for the tests whose click runs the handler guarded.
QPushButton* GuardedButton(QWidget* parent, const char* name, const char* caption, std::function<void()> handler);

}  // namespace vocalith

#pragma once

// What the editing features ask of the window that shows the document: an
// undo snapshot under a name the Edit menu shows, a redraw of the curves, and
// the caption and readouts after the header changed.

#include <string>

namespace vocalith {

class DocumentView {
public:
    virtual void StoreUndo(const std::string& name) = 0;
    virtual void DrawFSeq() = 0;
    virtual void updateEdits() = 0;

protected:
    ~DocumentView() = default;
};

}  // namespace vocalith

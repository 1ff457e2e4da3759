#pragma once

// What the editing features ask of the window that shows the document: an
// undo snapshot under a name the Edit menu shows, a redraw of the curves, the
// caption after the header changed, the sound of the frame under the
// Scratch tool, and the source's spectral peaks for drawing with Alt.

#include <optional>
#include <string>

namespace vocalith {

class DocumentView {
public:
    virtual void StoreUndo(const std::string& name) = 0;
    virtual void DrawFSeq() = 0;
    virtual void refreshCaption() = 0;
    // Sounds a short grain around the frame when no synthesizer is connected;
    // `press` starts a scratch, a drag follows it.
    virtual void ScratchSound(int frame, bool press) = 0;
    // The frequency value of the source's spectral peak nearest a value at a
    // frame, within a semitone, while the spectrogram shows; else nothing.
    virtual std::optional<int> SnapToPeak(int frame, double value) = 0;

protected:
    ~DocumentView() = default;
};

}  // namespace vocalith

#pragma once

// The sound under the curves: the document's link to the clip it was made
// from (or was linked to by hand), the clip's samples read once per link, and
// File > Attach Source Sound. A link whose sound is gone is kept as it is and
// said once in the status bar. A long stretch is read on a thread of its own
// with a progress window that can cancel it; one longer than an FSeq plays
// at all is not read.

#include "app/document_controller.h"
#include "editor/editor_state.h"
#include "import/clip.h"
#include "import/spectrogram.h"
#include "model/source_link.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <optional>

class QProgressDialog;
class QTimer;
class QWidget;

namespace vocalith {

class CurveView;
class StatusLine;

class SourceController : public QObject {
    Q_OBJECT
public:
    // The spectrogram is drawn behind the curves of view.
    SourceController(EditorState& state, StatusLine& status, CurveView& view, QWidget* owner);
    ~SourceController() override;

    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // The link is part of the document: a new one is an undo step, taken here.
    void setUndoStore(std::function<void(const std::string&)> store) { storeUndo_ = std::move(store); }

    // File > Attach Source Sound: asks for a sound and links it.
    void attachSound();
    // Links a sound to the document, its whole length spread over every
    // frame. Beside a saved dump the link is written at once, as it changes
    // nothing the dump holds. Throws Error when the sound cannot be read;
    // the old link stays then.
    void attach(const std::string& file);

    // Run on every redraw: a link that changed since the last call has its
    // clip read (a long one on its own thread: clip() stays null until it is
    // read, and clipChanged follows); a missing, unreadable or too long sound
    // is said once.
    void sync();
    // A read running on its own thread.
    bool reading() const { return job_ != nullptr; }

    // The clip of the link (its stretch only), null when there is none.
    const ClipSamples* clip() const { return clip_ ? clip_.get() : nullptr; }
    // The link the clip was read for.
    const SourceLink& loadedLink() const { return loaded_; }

    // The clip's spectrogram, computed once per clip; empty without one.
    const Spectrogram& spectrogram() const { return spectrogram_; }
    // View > Source Spectrogram; it turns on whenever a clip is read.
    bool spectrogramShown() const { return shown_; }
    void setSpectrogramShown(bool on);
    // 0..100: how strongly the loudest cells cover the background.
    int opacity() const { return opacity_; }
    void setOpacity(int percent);

    // The frequency value of the band the spectrogram shows near `value` at
    // a frame: its loudest peak within the width of the group a voiced
    // operator sounds at the preview's bandwidth and skirt (at least a
    // semitone away). Nothing while the spectrogram is off or not there.
    std::optional<int> snapToPeak(int frame, double value) const;

signals:
    // The clip changed (read, gone, another link).
    void clipChanged();
    // The link was written beside the saved dump: what is saved has it now.
    void linkSaved();
    void spectrogramShownChanged(bool shown);

private:
    struct Job;
    void startJob();
    // Takes the read's result, or its failure, once it has ended.
    void pollJob();
    void endJob();

    EditorState& state_;
    StatusLine& status_;
    CurveView& view_;
    QWidget* owner_;
    FileChooser chooser_;
    std::function<void(const std::string&)> storeUndo_;
    SourceLink loaded_;
    std::unique_ptr<ClipSamples> clip_;
    Spectrogram spectrogram_;
    bool shown_ = true;
    int opacity_ = 70;
    std::unique_ptr<Job> job_;
    QTimer* jobPoll_;
    QProgressDialog* progress_ = nullptr;
};

}  // namespace vocalith

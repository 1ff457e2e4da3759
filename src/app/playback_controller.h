#pragma once

// Play and Stop in the editor: the document rendered and played on the audio
// output chosen in the configuration, with a play cursor over the curve area
// while it sounds; and the Scratch tool's grain of sound at the pointer when
// no synthesizer is connected.

#include "audio/audio_out.h"
#include "editor/editor_state.h"
#include "synth/render.h"

#include <QObject>


class QTimer;

namespace vocalith {

class CurveView;

// The preview's render options as the settings have them.
RenderOptions PreviewOptions();

class PlaybackController : public QObject {
    Q_OBJECT
public:
    PlaybackController(EditorState& state, CurveView& view, QObject* parent = nullptr);
    ~PlaybackController() override;

    // Stops when the FSeq plays, plays it otherwise.
    void PlayExecute();
    // Plays the FSeq from its first frame to its end point, or only the
    // selected frames when frames are selected. Throws Error with the user's
    // text when there is no audio output; nothing else changes then.
    void play();
    void stop();
    bool playing() const { return out_.isPlaying(); }

    // Plays mono 16-bit samples recorded at sampleRate (a spoken clip's preview) on
    // the same output, in place of what plays; stop() and Stop end it. Throws
    // Error with the user's text when there is no audio output.
    void playClip(const std::vector<short>& samples, int sampleRate);
    // True while such a clip plays.
    bool clipPlaying() const { return clip_ && playing(); }

    // Plays the FSeq as the synthesizer does while a key is held: at that key
    // (a MIDI note number) against Note Assign, from frame 0, going round its
    // loop. Another key starts afresh; releasing the key that plays stops.
    void playKey(int key);
    void releaseKey(int key);

    // Play follows the FSeq's loop (one way or round, as its header says)
    // while this is on; a single pass otherwise.
    void setLoop(bool on) { loop_ = on; }
    bool loop() const { return loop_; }

    // The playing level: the peak of the last moment, in dB of full scale
    // (-120 when silent or stopped).
    double levelDb() const;

    // A short grain of sound around the frame. A grain that sounds plays to
    // its end first, so the sound follows the pointer without cuts.
    void scrub(int frame);

    AudioOut& output() { return out_; }
    QTimer* cursorTimer() const { return timer_; }

signals:
    void playingChanged(bool playing);

private:
    void start(const RenderOptions& options);
    void tick();

    EditorState& state_;
    CurveView& view_;
    AudioOut out_;
    QTimer* timer_;
    bool scrubbing_ = false;  // what sounds is a scrub grain
    int pendingScrub_ = -1;   // the frame the next grain sounds, -1 for none
    int heldKey_ = -1;        // the key whose preview plays, -1 for none
    bool loop_ = false;
    bool clip_ = false;       // what sounds is a clip, not the FSeq
};

}  // namespace vocalith

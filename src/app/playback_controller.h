#pragma once

// Play and Stop in the editor: the document rendered and played on the audio
// output chosen in the configuration, with a play cursor over the curve area
// while it sounds; and the Scratch tool's grain of sound at the pointer when
// no synthesizer is connected.

#include "audio/audio_out.h"
#include "editor/editor_state.h"
#include "import/clip.h"
#include "model/source_link.h"
#include "synth/render.h"

#include <QObject>

#include <functional>
#include <optional>
#include <utility>


class QTimer;

namespace vocalith {

class CurveView;

// The preview's render options: the document's voice where it has one, else
// the bandwidth and skirt the settings have.
RenderOptions PreviewOptions(const std::optional<VoiceShape>& voice = std::nullopt);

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

    // The source clip, when there is one (read by the source controller).
    void setClipProvider(std::function<const ClipSamples*()> clip) { sourceClip_ = std::move(clip); }
    // Play Source: plays the source under the selected or shown frames;
    // stops when the source plays.
    void PlaySourceExecute();
    // While on, Play (and the Scratch tool's sound) plays the source instead
    // of the FSeq. Switched while one of them plays, the other takes over at
    // the play cursor, to the same last frame.
    void setSourceOnPlay(bool on);
    bool sourceOnPlay() const { return sourceOnPlay_; }

    // The frames Play Source plays: the selected ones, or those shown when
    // none are selected (every frame while the whole FSeq shows).
    std::pair<int, int> sourceRange() const;
    // Plays the stretch of the source clip that the frames first..last
    // stand for, with the play cursor over the frame the sound has reached.
    // Throws Error when there is no clip or no audio output.
    // With repeat, the stretch plays over and over (about two minutes) until stopped.
    void playSource(const ClipSamples* clip, const SourceLink& link, int firstFrame, int lastFrame, bool repeat = false);
    // True while the source plays rather than the FSeq.
    bool playingSource() const { return playing() && sourceLink_.has_value(); }
    // The frame the play cursor stands at, -1 when nothing plays.
    int cursorFrame() const;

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
    // While the source plays: its link and the second of the sound it started at.
    std::optional<SourceLink> sourceLink_;
    std::function<const ClipSamples*()> sourceClip_;
    bool sourceOnPlay_ = false;
    int playLast_ = 0;     // the last frame of what plays
    double sourceStart_ = 0;
    int sourceLast_ = 0;   // the last frame of the stretch
    long long sourcePass_ = 0;   // samples of one pass of the stretch
};

}  // namespace vocalith

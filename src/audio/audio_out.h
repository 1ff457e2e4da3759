#pragma once

// Sound output over RtAudio: plays a rendering of the FSeq, or a recorded
// clip, on the chosen output. The audio callback only copies samples a worker has already
// rendered into a buffer sized up front: it never allocates, locks or waits.

#include "model/fseq.h"
#include "synth/render.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class RtAudio;

namespace vocalith {

// Every output the sound systems offer, as "<system>: <device>" (the names the
// configuration stores).
std::vector<std::string> AudioOutputNames();

// The output stays open once a play has opened it: opening a JACK client
// takes longer than a user waits for Play to answer, so later plays only hand
// the callback a new rendering. It closes when another output is chosen, on
// close() and with the object.
class AudioOut {
public:
    AudioOut();
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Plays the FSeq rendered with the options at the output's rate, in place
    // of what plays. Opens the named output first unless it is open already
    // (empty name: the first sound system that has an output, with its default
    // one). Throws Error with the user's text when there is no such output or
    // it cannot be opened; nothing plays then.
    void play(const TFSeq& fseq, RenderOptions options, const std::string& device);
    // Plays mono samples recorded at `sampleRate` (resampled to the output's
    // rate), in place of what plays; otherwise as play. frame() is -1 during a
    // clip; position() counts samples at the output's rate.
    void playClip(const std::vector<float>& samples, int sampleRate, const std::string& device);
    // Opens the named output on a thread of its own, so the first play need
    // not wait for the sound server; a failure is left for play to report.
    // Another output open now is closed first (what it plays stops).
    void prepare(const std::string& device);
    // Silences the output from its next period on; the output stays open.
    void stop();
    // Stops and closes the output.
    void close();

    bool isOpen() const
    {
        awaitPrepared();
        return dac_ != nullptr;
    }
    // False once the stream has stopped on its own (its sound server went away).
    bool streamRunning() const;
    // True from play until stop, also after the sound has run out.
    bool isPlaying() const { return playing_ != nullptr; }
    // True once every sample of the play has gone to the output.
    bool finished() const;
    // The FSeq frame sounding now; -1 when nothing plays.
    int frame() const;
    // Samples of this play handed to the output so far, and the output's rate.
    std::size_t position() const;
    int sampleRate() const { return rate_; }
    // The loudest sample of the last `seconds` played, 0 when nothing plays.
    float recentPeak(double seconds) const;

    struct Voice;   // one play; defined where it is used

private:
    static int callback(void* output, void* input, unsigned int frames, double time, unsigned int status,
                        void* self);
    void fill(float* out, unsigned int frames);
    void open(const std::string& device);
    void awaitPrepared() const;
    void openOnce(const std::string& device);
    void publish(Voice* voice);
    void collect();

    std::unique_ptr<RtAudio> dac_;
    std::string device_;   // the name the open output was chosen by
    int channels_ = 1;
    int rate_ = 0;

    // Hand-over between this thread and the callback, without locks: the
    // callback takes `next_` (a voice, or the silence mark) and leaves the voice
    // it played in `retired_`, which this thread deletes. It takes a new voice
    // only once the retired one is collected, so nothing is ever lost.
    std::atomic<Voice*> next_{nullptr};
    std::atomic<Voice*> retired_{nullptr};
    Voice* current_ = nullptr;   // the callback's own
    Voice* playing_ = nullptr;   // the last voice handed over, as this thread sees it
    mutable std::thread opener_;       // prepare's; joined before the output is touched
};

}  // namespace vocalith

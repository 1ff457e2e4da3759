// The ALSA road of the output, checked against alsa-lib's own MIDI event
// encoder. No sequencer device is needed: the encoder is fed exactly as RtMidi's
// ALSA backend feeds it (buffer of 32 bytes, grown to the longest call, never
// reset), and the events it emits stand for what reaches the sequencer.

#include "midi/rtmidi_port.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vocalith {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sysex(std::size_t n)
{
    Bytes bytes(n);
    bytes.front() = 0xF0;
    for (std::size_t i = 1; i + 1 < n; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 37 + i / 128) & 0x7F);
    bytes.back() = 0xF7;
    return bytes;
}

// RtMidi's MidiOutAlsa::sendMessage with the sequencer replaced by a record of
// the bytes of every event it would output.
class AlsaSendRecorder {
public:
    AlsaSendRecorder()
    {
        snd_midi_event_new(bufferSize_, &coder_);
        snd_midi_event_init(coder_);
        snd_midi_event_new(256, &decoder_);
        snd_midi_event_no_status(decoder_, 1);
    }
    ~AlsaSendRecorder()
    {
        snd_midi_event_free(coder_);
        snd_midi_event_free(decoder_);
    }

    void sendMessage(const std::uint8_t* message, std::size_t size)
    {
        if (size > bufferSize_) {
            bufferSize_ = size;
            snd_midi_event_resize_buffer(coder_, size);
        }
        std::size_t offset = 0;
        while (offset < size) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            const long used = snd_midi_event_encode(coder_, message + offset, static_cast<long>(size - offset), &ev);
            if (used < 0) {
                ++parseErrors;
                return;
            }
            if (ev.type == SND_SEQ_EVENT_NONE)
                return;  // "incomplete message!": the bytes wait in the encoder
            offset += static_cast<std::size_t>(used);
            output(ev);
        }
    }

    Bytes delivered;
    std::size_t largestEvent = 0;
    int parseErrors = 0;

private:
    void output(snd_seq_event_t& ev)
    {
        if (ev.type == SND_SEQ_EVENT_SYSEX) {
            const auto* data = static_cast<const std::uint8_t*>(ev.data.ext.ptr);
            delivered.insert(delivered.end(), data, data + ev.data.ext.len);
            largestEvent = std::max<std::size_t>(largestEvent, ev.data.ext.len);
            return;
        }
        unsigned char buf[16];
        const long n = snd_midi_event_decode(decoder_, buf, sizeof buf, &ev);
        if (n > 0)
            delivered.insert(delivered.end(), buf, buf + n);
    }

    std::size_t bufferSize_ = 32;
    snd_midi_event_t* coder_ = nullptr;
    snd_midi_event_t* decoder_ = nullptr;
};

// After a longer message (a 619-byte voice dump), a dump goes out in blocks:
// every byte arrives, in order, in sequencer events no longer than 32 bytes, and
// after each block less than 32 bytes still wait for the next one.
class MidiAlsaPiecesTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MidiAlsaPiecesTest, BlocksOfADumpLeaveWholeAndInOrder)
{
    AlsaSendRecorder alsa;
    auto send = [&](const Bytes& bytes, std::size_t from, std::size_t count) {
        SendInPieces(MidiSystem::Alsa, bytes.data() + from, count,
                     [&](const std::uint8_t* p, std::size_t n) { alsa.sendMessage(p, n); });
    };
    const Bytes voice = Sysex(619);
    const Bytes dump = Sysex(25643);
    const Bytes note = {0x90, 57, 105};

    Bytes handed;
    send(voice, 0, voice.size());
    handed = voice;
    const std::size_t block = GetParam();
    for (std::size_t pos = 0; pos < dump.size(); pos += block) {
        const std::size_t n = std::min(block, dump.size() - pos);
        send(dump, pos, n);
        handed.insert(handed.end(), dump.begin() + static_cast<long>(pos), dump.begin() + static_cast<long>(pos + n));
        ASSERT_LT(handed.size() - alsa.delivered.size(), 32u) << "after the block at " << pos;
    }
    send(note, 0, note.size());
    handed.insert(handed.end(), note.begin(), note.end());

    EXPECT_EQ(alsa.delivered, handed);
    EXPECT_LE(alsa.largestEvent, 32u);
    EXPECT_EQ(alsa.parseErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, MidiAlsaPiecesTest, ::testing::Values(256, 100, 1, 65536));

// Why the pieces: handed to RtMidi whole, a block shorter than an earlier
// message stays in the encoder, and the whole dump becomes one event larger
// than the sequencer's 16 KB output buffer takes.
TEST(MidiAlsaEncoder, WholeBlocksAfterALongerMessageAreHeldBack)
{
    AlsaSendRecorder alsa;
    const Bytes voice = Sysex(619);
    const Bytes dump = Sysex(25643);
    alsa.sendMessage(voice.data(), voice.size());
    ASSERT_EQ(alsa.delivered.size(), voice.size());

    alsa.sendMessage(dump.data(), 256);
    EXPECT_EQ(alsa.delivered.size(), voice.size());

    AlsaSendRecorder whole;
    whole.sendMessage(dump.data(), dump.size());
    EXPECT_EQ(whole.largestEvent, dump.size());
}

}  // namespace
}  // namespace vocalith

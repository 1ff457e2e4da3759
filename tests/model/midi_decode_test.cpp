#include "model/midi_decode.h"
#include "model/stored_dumps.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vocalith;

TEST(MidiDecode, MessagesInWords)
{
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        Bytes bytes;
        const char* text;
    } cases[] = {
        {{0x90, 60, 100}, "Note On  ch 1  C4 (60)  vel 100"},
        {{0x9F, 69, 0}, "Note Off  ch 16  A4 (69)  vel 0"},
        {{0x83, 21, 64}, "Note Off  ch 4  A0 (21)  vel 64"},
        {{0xB1, 7, 100}, "Control change  ch 2  volume = 100"},
        {{0xB0, 74, 3}, "Control change  ch 1  controller 74 = 3"},
        {{0xC0, 127}, "Program change  ch 1  128"},
        {{0xE0, 0x00, 0x00}, "Pitch bend  ch 1  -8192"},
        {{0xE5, 0x7F, 0x7F}, "Pitch bend  ch 6  8191"},
        {{0xFE}, "Active sensing"},
        {{0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x21, 0x00, 0x02, 0xF7},
         "Parameter change  FSeq play mode = 2 (FSeq)  (device 1)"},
        {{0xF0, 0x43, 0x13, 0x5E, 0x10, 0x00, 0x18, 0x07, 0x68, 0xF7},
         "Parameter change  FSeq speed ratio = 1000 (100%)  (device 4)"},
        {{0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x27, 0x00, 0x40, 0xF7},
         "Parameter change  FSeq velocity to level = 64 (0)  (device 1)"},
        {{0xF0, 0x43, 0x10, 0x5E, 0x70, 0x00, 0x10, 0x03, 0x7F, 0xF7},
         "Parameter change  FSeq header: loopStart = 511  (device 1)"},
        {{0xF0, 0x43, 0x10, 0x5E, 0x70, 0x00, 0x02, 0x00, 0x41, 0xF7},
         "Parameter change  FSeq header: name character 3 = 65 ('A')  (device 1)"},
        {{0xF0, 0x43, 0x20, 0x5E, 0x61, 0x00, 0x02, 0xF7}, "Dump request  internal FSeq 3 (61 00 02)  (device 1)"},
        {{0xF0, 0x43, 0x2F, 0x5E, 0x60, 0x00, 0x00, 0xF7}, "Dump request  FSeq edit buffer (60 00 00)  (device 16)"},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}, "System exclusive  manufacturer 41, 6 bytes"},
        {{0xF0, 0xF7}, "System exclusive  2 bytes"},
        {{0x01, 0x02, 0xF7}, "System exclusive continued, 3 bytes, end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeMidi(c.bytes), c.text);
    EXPECT_EQ(DescribeMidi(RobotVoiceDump()), "Bulk dump  voice dump (address 40 00 00), 619 bytes  (device 1)");
    EXPECT_EQ(DescribeMidi(DefaultPerformanceDump()),
              "Bulk dump  performance dump (address 10 00 00), 411 bytes  (device 1)");
}

#pragma once

// An arbitrary dump for the targets that take a loaded record: the input's
// bytes laid over the template's header and frames as 7-bit data, the frame
// format kept to the four the synthesizer has, as a taken .syx always is.

#include "fuzz_support.h"

#include <algorithm>

namespace vocalith::fuzz {

inline TFSeq OverlaidRecord(const std::uint8_t* data, std::size_t size)
{
    TFSeq doc = MarkedRecord();
    const std::size_t room = doc.Dump.size() - kHeaderPos - 2;
    const std::size_t n = std::min(size, room);
    for (std::size_t i = 0; i < n; ++i)
        doc.Dump[kHeaderPos + i] = static_cast<std::uint8_t>(data[i] & 0x7F);
    doc.Dump[kFrameFormatPos] &= 3;
    return doc;
}

}  // namespace vocalith::fuzz

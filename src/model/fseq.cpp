#include "model/fseq.h"

#include "model/utf8.h"

#include <algorithm>

namespace vocalith {

int FSeqGetHeader(const TFSeq& fseq, HeaderField field)
{
    const HeaderFieldInfo& info = FieldInfo(field);
    const std::uint8_t* h = fseq.Dump.data() + kHeaderPos + info.offset;
    return info.width == 2 ? h[0] * 128 + h[1] : h[0];
}

void FSeqSetHeader(TFSeq& fseq, HeaderField field, int value)
{
    const HeaderFieldInfo& info = FieldInfo(field);
    if (info.width == 8)
        return;
    std::uint8_t* h = fseq.Dump.data() + kHeaderPos + info.offset;
    if (info.width == 2) {
        value = detail::Clamp(value, kMaxPitch);
        h[0] = static_cast<std::uint8_t>(value / 128);
        h[1] = static_cast<std::uint8_t>(value % 128);
    } else {
        h[0] = static_cast<std::uint8_t>(detail::Clamp(value, info.maxValue));
    }
}

std::string FSeqGetName(const TFSeq& fseq)
{
    const auto* h = fseq.Dump.data() + kHeaderPos;
    return std::string(reinterpret_cast<const char*>(h), 8);
}

std::string FSeqDisplayName(const TFSeq& fseq)
{
    std::string name = FSeqGetName(fseq);
    if (auto zero = name.find('\0'); zero != std::string::npos)
        name.resize(zero);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

void FSeqSetName(TFSeq& fseq, std::string_view text)
{
    // One '?' per character that is not 7-bit, and per byte that is no
    // UTF-8 character at all; a control character (the synthesizer's display
    // has none) is a space.
    std::uint8_t* h = fseq.Dump.data() + kHeaderPos;
    for (std::size_t i = 0; i < 8; ++i) {
        char32_t c = 0;
        const std::size_t len = Utf8CharLength(text, c);
        const bool control = len == 1 && (c < 0x20 || c == 0x7F);
        h[i] = text.empty() || control ? ' ' : (len == 1 ? static_cast<std::uint8_t>(c) : '?');
        text.remove_prefix(std::min<std::size_t>(std::max<std::size_t>(len, 1), text.size()));
    }
}

void FSeqClearFrames(TFSeq& fseq, int first, int last)
{
    static constexpr CurveKind kOpKinds[] = {CurveKind::VFreq, CurveKind::VLevel, CurveKind::UFreq, CurveKind::ULevel};
    // The fills take 16-bit frame numbers; only frames inside the FSeq matter.
    first = std::max(first, 0);
    last = std::min(last, FSeqFrameCount(fseq) - 1);
    for (int f = first; f <= last; ++f) {
        SetCurveValue(fseq, PitchCurve(), f, kClearPitch);
        for (const CurveKind kind : kOpKinds)
            for (int op = 0; op < kOperators; ++op)
                SetCurveValue(fseq, OpCurve(kind, op), f, CurveClearValue(OpCurve(kind, op)));
    }
}

}  // namespace vocalith

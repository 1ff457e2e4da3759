#include "model/template.h"

namespace vocalith {

TFSeq MakeTemplateFSeq()
{
    TFSeq fseq;
    auto& d = fseq.Dump;
    d[0] = 0xF0;
    d[1] = 0x43;
    d[kPosDevice] = 0x00;
    d[3] = 0x5E;
    // The synthesizer ignores the byte count of an FSeq dump; this is the
    // 512-frame payload (50 x 512 + 32 = 25632) reduced to 14 bits.
    constexpr int kByteCount = (kFrameSize * kMaxFrames + kFSeqHeaderSize) & 0x3FFF;
    d[kPosByteCountHigh] = kByteCount / 128;
    d[kPosByteCountHigh + 1] = kByteCount % 128;
    d[kPosAddressHigh] = kAddressEditBuffer;

    FSeqSetHeader(fseq, HeaderField::FrameFormat, 3);
    FSeqSetName(fseq, "untitled");
    FSeqSetHeader(fseq, HeaderField::LoopStart, 0);
    FSeqSetHeader(fseq, HeaderField::LoopEnd, 511);
    FSeqSetHeader(fseq, HeaderField::LoopMode, 0);
    FSeqSetHeader(fseq, HeaderField::SpeedAdjust, 63);
    FSeqSetHeader(fseq, HeaderField::VelToSpeed, 0);
    FSeqSetHeader(fseq, HeaderField::PitchMode, 0);
    FSeqSetHeader(fseq, HeaderField::NoteAssign, 60);
    FSeqSetHeader(fseq, HeaderField::Tune, 63);
    FSeqSetHeader(fseq, HeaderField::Delay, 0);
    FSeqSetHeader(fseq, HeaderField::EndPoint, 511);
    FSeqClearFrames(fseq, 0, kMaxFrames - 1);
    return fseq;
}

}  // namespace vocalith

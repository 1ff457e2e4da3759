#include "model/sysex.h"

#include "model/error.h"
#include "model/file_io.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vocalith {

void FSeqSetAddress(TFSeq& fseq, std::uint8_t high, std::uint8_t mid, std::uint8_t low)
{
    fseq.Dump[kPosAddressHigh] = high;
    fseq.Dump[kPosAddressMid] = mid;
    fseq.Dump[kPosAddressLow] = low;
}

std::uint8_t SysexChecksum(const std::uint8_t* first, const std::uint8_t* last)
{
    unsigned sum = 0;
    for (const std::uint8_t* p = first; p != last; ++p)
        sum = (sum + *p) & 0x7F;
    return static_cast<std::uint8_t>((128 - sum) & 0x7F);
}

std::uint8_t FSeqToSysex(const TFSeq& fseq, std::uint8_t* dest)
{
    const int length = SysexLength(fseq);
    std::memcpy(dest, fseq.Dump.data(), kFramesPos + kFrameSize * FSeqFrameCount(fseq));
    const std::uint8_t checksum = SysexChecksum(dest + kPosByteCountHigh, dest + length - 2);
    dest[length - 2] = checksum;
    dest[length - 1] = 0xF7;
    return checksum;
}

void FSeqSaveSysex(TFSeq& fseq, const std::filesystem::path& file)
{
    FSeqSetAddress(fseq, kAddressEditBuffer, 0, 0);
    std::vector<std::uint8_t> message(static_cast<std::size_t>(SysexLength(fseq)));
    FSeqToSysex(fseq, message.data());
    WriteFileAtomic(file, message);
}

std::string SysexRefusalText(const std::string& fileName)
{
    return "Could not load " + Quoted(fileName) + "\r\nIt's probably not an FSeq File";
}

SysexLoadResult FSeqLoadSysexBytes(TFSeq& fseq, const std::uint8_t* data, std::size_t size,
                                   const std::string& name)
{
    constexpr std::size_t kProbe = 8;
    if (size < kProbe)
        throw Error("Read beyond end of file " + Quoted(name) + ": it is too short for an FSeq bulk dump.");
    const bool isFSeqDump = data[0] == 0xF0 && data[1] == 0x43 && data[3] == 0x5E && data[6] >= kAddressEditBuffer;
    if (!isFSeqDump)
        return {false, SysexRefusalText(name)};
    if (size <= static_cast<std::size_t>(kFrameFormatPos))
        throw Error("Read beyond end of file " + Quoted(name) + ": the FSeq header is incomplete.");
    // A frame format above 3 announces more frames than the synthesizer has.
    const int format = data[kFrameFormatPos];
    if (format > 3)
        return {false, SysexRefusalText(name)};

    const int frames = 128 * (format + 1);
    const std::size_t needed = static_cast<std::size_t>(kFramesPos + kFrameSize * frames + 1);
    if (size < needed)
        throw Error("Read beyond end of file " + Quoted(name) + ": the file ends before the " +
                    std::to_string(frames) + " frames its header announces.");

    // Only a complete file reaches the record. Frames past the loaded count
    // keep what they held.
    std::memcpy(fseq.Dump.data(), data, needed - 1);
    fseq.Dump[kChecksumSlotPos] = data[needed - 1];
    return {true, {}};
}

SysexLoadResult FSeqLoadSysex(TFSeq& fseq, const std::filesystem::path& file)
{
    const Bytes data = ReadFileBytes(file, static_cast<std::size_t>(SysexLength(kMaxFrames)));
    return FSeqLoadSysexBytes(fseq, data.data(), data.size(), file.string());
}

}  // namespace vocalith

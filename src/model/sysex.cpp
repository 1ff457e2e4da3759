#include "model/sysex.h"

#include "model/error.h"
#include "model/file_io.h"

#include <algorithm>
#include <cstdio>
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

namespace {

// A byte of 0x80 or more inside a system-exclusive message is a status byte:
// an F7 ends the dump early on the wire and a 90 is a Note On. Such a dump
// is refused, naming the first one.
void CheckDataBytes(const std::uint8_t* data, std::size_t end, const std::string& name)
{
    for (std::size_t i = 1; i < end; ++i)
        if (data[i] >= 0x80) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", data[i]);
            throw Error("Could not load " + Quoted(name) + ": the byte at offset " + std::to_string(i) + " (" + hex +
                        ") inside the dump is not a data byte; the file is damaged.");
        }
}

// Brings header fields beyond their range into it and makes control
// characters of the name spaces; returns what was changed, empty when nothing.
std::string TidyHeader(TFSeq& fseq)
{
    std::string changed;
    std::uint8_t* name = fseq.Dump.data() + kHeaderPos;
    for (int i = 0; i < 8; ++i)
        if (name[i] < 0x20 || name[i] == 0x7F) {
            name[i] = ' ';
            if (changed.find("name") == std::string::npos)
                changed += (changed.empty() ? "" : ", ") + std::string("control characters in the name made spaces");
        }
    // Frame numbers (loop and end points) may lie beyond a shorter FSeq's
    // frames, as stored dumps have them; only the fixed ranges are enforced.
    for (const HeaderFieldInfo& f : kHeaderFields) {
        if (f.field == HeaderField::Name || f.field == HeaderField::FrameFormat || f.maxValue < 0)
            continue;
        const int max = f.maxValue;
        const int value = FSeqGetHeader(fseq, f.field);
        if (value > max) {
            FSeqSetHeader(fseq, f.field, max);
            changed += (changed.empty() ? "" : ", ") + std::string(f.key) + " " + std::to_string(value) +
                       " set to " + std::to_string(max);
        }
    }
    return changed;
}

SysexLoadResult Refused(std::string text)
{
    SysexLoadResult result;
    result.refusal = std::move(text);
    return result;
}

SysexLoadResult Declined()
{
    SysexLoadResult result;
    result.declined = true;
    return result;
}

}  // namespace

SysexLoadResult FSeqLoadSysexBytes(TFSeq& fseq, const std::uint8_t* data, std::size_t size,
                                   const std::string& name, const SysexChoice& choice)
{
    constexpr std::size_t kProbe = 8;
    if (size < kProbe)
        throw Error("Read beyond end of file " + Quoted(name) + ": it is too short for an FSeq bulk dump.");
    const std::vector<SysexMessage> messages = ScanSysexMessages({data, size});
    std::vector<std::size_t> dumps;
    for (std::size_t i = 0; i < messages.size(); ++i)
        if (messages[i].isFSeq())
            dumps.push_back(i);
    if (dumps.empty())
        return Refused(SysexRefusalText(name));

    std::size_t chosen = dumps.front();
    if (dumps.size() > 1 && choice.choose) {
        const std::optional<std::size_t> pick = choice.choose(messages);
        if (!pick || *pick >= messages.size() || !messages[*pick].isFSeq())
            return Declined();
        chosen = *pick;
    }
    const SysexMessage& m = messages[chosen];
    // A frame format above 3 announces more frames than the synthesizer has.
    if (m.frames == 0) {
        if (m.offset + m.size == size && m.size <= static_cast<std::size_t>(kFrameFormatPos))
            throw Error("Read beyond end of file " + Quoted(name) + ": the FSeq header is incomplete.");
        return Refused(SysexRefusalText(name));
    }
    if (!m.framesPresent) {
        if (m.offset + m.size == size)
            throw Error("Read beyond end of file " + Quoted(name) + ": the file ends before the " +
                        std::to_string(m.frames) + " frames its header announces.");
        throw Error("Cannot read " + Quoted(name) + ": " + DescribeSysexMessage(m) + ".");
    }
    if (m.damaged() && choice.acceptDamage && !choice.acceptDamage(SysexDamageWarning(m, name)))
        return Declined();

    // Only a complete message reaches the record. Frames past the loaded
    // count keep what they held.
    const std::uint8_t* message = data + m.offset;
    const std::size_t needed = static_cast<std::size_t>(kFramesPos + kFrameSize * m.frames + 1);
    CheckDataBytes(message, needed, name);
    std::memcpy(fseq.Dump.data(), message, needed - 1);
    fseq.Dump[kChecksumSlotPos] = message[needed - 1];
    return {true, {}, false, chosen, TidyHeader(fseq)};
}

SysexLoadResult FSeqLoadSysex(TFSeq& fseq, const std::filesystem::path& file, const SysexChoice& choice)
{
    const Bytes data = ReadFileBytes(file, kMaxSysexFileSize);
    return FSeqLoadSysexBytes(fseq, data.data(), data.size(), file.string(), choice);
}

}  // namespace vocalith

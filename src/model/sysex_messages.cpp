#include "model/sysex_messages.h"

#include "model/file_io.h"
#include "model/fs1r_addresses.h"
#include "model/fseq.h"
#include "model/int_text.h"

#include <cstdio>

namespace vocalith {

namespace {

constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;
constexpr std::uint8_t kYamaha = 0x43;
constexpr std::uint8_t kFS1R = 0x5E;

// The high nibble of the device byte says what a Yamaha message is.
constexpr std::uint8_t kBulkDump = 0x00;
constexpr std::uint8_t kParameterChange = 0x10;
constexpr std::uint8_t kDumpRequest = 0x20;
constexpr std::uint8_t kParameterRequest = 0x30;

std::string Hex(std::uint8_t b)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

// The synthesizer's bulk dumps other than FSeqs, by their address block.
std::string SynthDumpName(std::uint8_t high)
{
    if (high == 0x00)
        return "system settings dump";
    if (high == kPerformanceBlock || high == kPerformanceBlock + 1)
        return "performance dump";
    if ((high >= kVoiceBlock && high <= kVoiceBlock + 3) || high == 0x51)
        return "voice dump";
    return "synthesizer data dump";
}

void ReadFSeqDump(std::span<const std::uint8_t> m, SysexMessage& out)
{
    out.kind = SysexMessageKind::FSeq;
    out.addressHigh = m[kPosAddressHigh];
    out.addressLow = m[kPosAddressMid + 1];
    std::string name;
    for (int i = 0; i < 8 && kHeaderPos + i < static_cast<int>(m.size()); ++i) {
        const auto c = static_cast<char>(m[static_cast<std::size_t>(kHeaderPos + i)]);
        if (c == '\0')
            break;
        name += c;
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    out.name = name;
    if (m.size() <= static_cast<std::size_t>(kFrameFormatPos) || m[kFrameFormatPos] > 3) {
        out.lengthOk = false;
        return;
    }
    out.frames = 128 * (m[kFrameFormatPos] + 1);
    const std::size_t expected = static_cast<std::size_t>(kFramesPos + kFrameSize * out.frames + 2);
    // Frames and the checksum byte after them.
    out.framesPresent = m.size() >= expected - (out.complete ? 0 : 1);
    out.lengthOk = out.complete && m.size() == expected;
    // The low 7 bits of byte count, address, data and checksum add up to 0.
    if (out.complete && m.size() > static_cast<std::size_t>(kPosByteCountHigh + 1)) {
        unsigned sum = 0;
        for (std::size_t i = kPosByteCountHigh; i + 1 < m.size(); ++i)
            sum += m[i];
        out.checksumOk = (sum & 0x7F) == 0;
    } else {
        out.checksumOk = false;
    }
}

void Classify(std::span<const std::uint8_t> m, SysexMessage& out)
{
    if (m.size() < 4 || m[1] != kYamaha || m[3] != kFS1R) {
        out.kind = SysexMessageKind::Foreign;
        // F0 F7 holds no manufacturer: the F7 is its end.
        out.what = m.size() >= 2 && m[1] < 0x80
                       ? "system-exclusive message of another instrument (manufacturer " + Hex(m[1]) + ")"
                       : "empty system-exclusive message";
        return;
    }
    const std::uint8_t type = m[2] & 0xF0;
    if (type == kBulkDump && m.size() > static_cast<std::size_t>(kPosAddressHigh + 2)) {
        const std::uint8_t high = m[kPosAddressHigh];
        if (high == kAddressEditBuffer || high == kAddressInternal) {
            ReadFSeqDump(m, out);
            return;
        }
        out.kind = SysexMessageKind::SynthData;
        out.what = SynthDumpName(high) + " (address " + Hex(high) + " " + Hex(m[kPosAddressMid]) + " " +
                   Hex(m[kPosAddressMid + 1]) + ")";
        return;
    }
    out.kind = SysexMessageKind::SynthMessage;
    switch (type) {
    case kParameterChange: out.what = "parameter change"; break;
    case kDumpRequest: out.what = "dump request"; break;
    case kParameterRequest: out.what = "parameter request"; break;
    default: out.what = "synthesizer message"; break;
    }
}

constexpr const char* kJunk = "unterminated messages";

// Bytes that say nothing: stray ones, a message broken off, or one with
// nothing between F0 and F7.
bool IsJunk(const SysexMessage& m)
{
    return m.kind == SysexMessageKind::Stray || (!m.isFSeq() && (!m.complete || m.size <= 2));
}

// Adds the message to the list, summarising as ScanSysexMessages says. `run`
// counts the entries since the last FSeq dump that opens.
void Add(std::vector<SysexMessage>& messages, SysexMessage m, std::size_t& run)
{
    if (m.openable()) {
        run = 0;
        messages.push_back(std::move(m));
        return;
    }
    SysexMessage* last = messages.empty() || messages.back().openable() ? nullptr : &messages.back();
    if (last && IsJunk(*last) && IsJunk(m)) {
        last->kind = SysexMessageKind::Stray;
        last->what = kJunk;
        last->complete = true;
        last->size += m.size;
        last->count += m.count;
        return;
    }
    if (last && run >= kListedInARow) {
        if (last->kind != SysexMessageKind::Summary) {
            m.kind = SysexMessageKind::Summary;
            m.what.clear();
            m.name.clear();
            m.complete = true;
            messages.push_back(std::move(m));
            return;
        }
        last->size += m.size;
        last->count += m.count;
        return;
    }
    ++run;
    messages.push_back(std::move(m));
}

}  // namespace

std::vector<SysexMessage> ScanSysexMessages(std::span<const std::uint8_t> data)
{
    std::vector<SysexMessage> messages;
    std::size_t run = 0;
    std::size_t pos = 0;
    while (pos < data.size()) {
        SysexMessage m;
        m.offset = pos;
        if (data[pos] != kSysexStart) {
            std::size_t end = pos + 1;
            while (end < data.size() && data[end] != kSysexStart)
                ++end;
            m.size = end - pos;
            m.kind = SysexMessageKind::Stray;
            m.what = "bytes outside any message";
            Add(messages, std::move(m), run);
            pos = end;
            continue;
        }
        std::size_t end = pos + 1;
        while (end < data.size() && data[end] < 0x80)
            ++end;
        m.complete = end < data.size() && data[end] == kSysexEnd;
        m.size = (m.complete ? end + 1 : end) - pos;
        Classify(data.subspan(pos, m.size), m);
        const std::size_t size = m.size;
        Add(messages, std::move(m), run);
        pos += size;
    }
    return messages;
}

std::string SysexDamage(const SysexMessage& m)
{
    if (!m.isFSeq())
        return {};
    if (m.frames == 0)
        return "its header announces no frame count the synthesizer knows";
    if (!m.framesPresent)
        return "it breaks off before the end of its " + std::to_string(m.frames) + " frames";
    if (!m.complete)
        return "it has no end mark (F7)";
    if (!m.lengthOk) {
        const std::size_t expected = static_cast<std::size_t>(kFramesPos + kFrameSize * m.frames + 2);
        return "it is " + std::to_string(m.size - expected) + " bytes longer than its " + std::to_string(m.frames) +
               " frames need";
    }
    if (!m.checksumOk)
        return "the checksum does not match";
    return {};
}

std::string DescribeSysexMessage(const SysexMessage& m)
{
    if (m.kind == SysexMessageKind::Summary)
        return Thousands(m.count) + " more messages that cannot be opened here, " + Thousands(m.size) +
               (m.size == 1 ? " byte" : " bytes") + ": skipped";
    if (m.what == kJunk)
        return Thousands(m.size) + " bytes of " + kJunk + ": skipped";
    if (!m.isFSeq()) {
        std::string text = m.what + ", " + std::to_string(m.size) + (m.size == 1 ? " byte" : " bytes");
        if (!m.complete && m.kind != SysexMessageKind::Stray)
            text += ", broken off";
        return text + ": skipped";
    }
    std::string text = "FSeq " + Quoted(m.name);
    if (m.frames > 0)
        text += ", " + std::to_string(m.frames) + " frames";
    text += m.addressHigh == kAddressInternal ? ", internal FSeq " + std::to_string(m.addressLow + 1) : ", edit buffer";
    const std::string damage = SysexDamage(m);
    if (!damage.empty())
        text += " (" + damage + ")";
    return text;
}

std::string SysexDamageWarning(const SysexMessage& m, const std::string& fileName)
{
    return "FSeq " + Quoted(m.name) + " in " + Quoted(fileName) + ": " + SysexDamage(m) + ": the file may be damaged.";
}

}  // namespace vocalith

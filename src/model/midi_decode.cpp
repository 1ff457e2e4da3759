#include "model/midi_decode.h"

#include "model/fs1r_addresses.h"
#include "model/fs1r_tables.h"
#include "model/fseq.h"
#include "model/int_text.h"
#include "model/sysex_messages.h"

#include <array>
#include <cstdio>
#include <vector>

namespace vocalith {

namespace {

std::string Hex(std::uint8_t b)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}


// MIDI's own note names: 60 is C4, 69 is A4.
std::string MidiNoteName(int note)
{
    static constexpr std::array<const char*, 12> kNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(kNames[static_cast<std::size_t>(note % 12)]) + std::to_string(note / 12 - 1) + " (" +
           std::to_string(note) + ")";
}

// Names of the performance settings the program writes, in enum order.
constexpr std::array<const char*, kPerformanceSettings.size()> kSettingNames{
    "volume", "pan", "note shift",
    "FSeq part", "FSeq bank", "FSeq number", "FSeq speed ratio", "FSeq start step offset", "FSeq loop start",
    "FSeq loop end", "FSeq loop mode", "FSeq play mode", "FSeq velocity to speed", "FSeq pitch mode",
    "FSeq key-on trigger", "FSeq start delay", "FSeq velocity to level",
    "controller 1 sources", "controller 1 destination", "controller 1 depth",
};

const PerformanceSettingInfo* PerformanceAt(std::uint8_t low)
{
    for (const PerformanceSettingInfo& s : kPerformanceSettings)
        if (s.low == low)
            return &s;
    return nullptr;
}

const HeaderFieldInfo* HeaderAt(std::uint8_t low)
{
    for (const HeaderFieldInfo& f : kHeaderFields)
        if (low >= f.offset && low < f.offset + f.width)
            return &f;
    return nullptr;
}

std::string Address(std::uint8_t h, std::uint8_t m, std::uint8_t l) { return Hex(h) + " " + Hex(m) + " " + Hex(l); }

std::string Channel(std::uint8_t status) { return "ch " + std::to_string((status & 0x0F) + 1); }

std::string DescribeSysex(std::span<const std::uint8_t> b)
{
    const bool whole = b.back() == 0xF7;
    const std::string size = Thousands(b.size()) + (whole ? " bytes" : " bytes so far");
    if (b.size() < 4 || b[1] != 0x43 || b[3] != 0x5E)
        return "System exclusive  " + (b.size() > 1 && b[1] < 0x80 ? "manufacturer " + Hex(b[1]) + ", " : std::string()) + size;
    const std::string device = "device " + std::to_string((b[2] & 0x0F) + 1);
    const std::uint8_t type = b[2] & 0xF0;
    if ((type == 0x10 || type == 0x30) && b.size() >= 7) {
        const std::string name = SynthParameterName(b[4], b[5], b[6]);
        if (type == 0x30)
            return "Parameter request  " + name + "  (" + device + ")";
        if (b.size() >= 10) {
            const int value = b[7] * 128 + b[8];
            return "Parameter change  " + name + " = " + SynthParameterValue(b[4], b[5], b[6], value) + "  (" +
                   device + ")";
        }
    }
    if (type == 0x20 && b.size() >= 7) {
        std::string what = "address " + Address(b[4], b[5], b[6]);
        if (b[4] == kAddressEditBuffer)
            what = "FSeq edit buffer (" + Address(b[4], b[5], b[6]) + ")";
        else if (b[4] == kAddressInternal)
            what = "internal FSeq " + std::to_string(b[6] + 1) + " (" + Address(b[4], b[5], b[6]) + ")";
        return "Dump request  " + what + "  (" + device + ")";
    }
    if (type == 0x00 && b.size() >= 9) {
        const std::vector<SysexMessage> messages = ScanSysexMessages(b);
        if (!messages.empty() && messages.front().isFSeq()) {
            const SysexMessage& m = messages.front();
            std::string text = "Bulk dump  FSeq \"" + m.name + "\"";
            if (m.frames > 0)
                text += " " + std::to_string(m.frames) + " frames";
            text += b[6] == kAddressInternal ? " to internal FSeq " + std::to_string(b[8] + 1) : " to edit buffer";
            text += " (" + Address(b[6], b[7], b[8]) + "), " + size;
            if (whole && !m.checksumOk)
                text += ", checksum wrong";
            return text + "  (" + device + ")";
        }
        std::string what = messages.empty() ? std::string("data") : messages.front().what;
        return "Bulk dump  " + what + ", " + size + "  (" + device + ")";
    }
    return "System exclusive  Yamaha FS1R, " + size;
}

}  // namespace

std::string SynthParameterName(std::uint8_t high, std::uint8_t mid, std::uint8_t low)
{
    if (high == kPerformanceBlock && mid == kPerformanceCommon) {
        if (const PerformanceSettingInfo* s = PerformanceAt(low))
            return kSettingNames[static_cast<std::size_t>(s->setting)];
        return "performance common " + Hex(low);
    }
    if (high == kPerformanceBlock && mid == kPerformanceEffect)
        return "performance effect " + Hex(low);
    if (high == kFSeqBlock && mid == 0) {
        if (const HeaderFieldInfo* f = HeaderAt(low)) {
            if (f->field == HeaderField::Name)
                return "FSeq header: name character " + std::to_string(low - f->offset + 1);
            return std::string("FSeq header: ") + f->key;
        }
        return "FSeq header byte " + Hex(low);
    }
    return "address " + Address(high, mid, low);
}

std::string SynthParameterValue(std::uint8_t high, std::uint8_t mid, std::uint8_t low, int value)
{
    std::string text = std::to_string(value);
    if (high == kPerformanceBlock && mid == kPerformanceCommon) {
        const PerformanceSettingInfo* s = PerformanceAt(low);
        if (!s)
            return text;
        const int item = value - s->minValue;
        if (!s->items.empty() && item >= 0 && item < static_cast<int>(s->items.size()))
            return text + " (" + std::string(s->items[static_cast<std::size_t>(item)]) + ")";
        if (s->setting == PerformanceSetting::FSeqSpeed && !FSeqSpeedText(value).empty())
            return text + " (" + FSeqSpeedText(value) + ")";
        if (s->shownOffset != 0)
            return text + " (" + std::to_string(value + s->shownOffset) + ")";
        return text;
    }
    if (high == kFSeqBlock && mid == 0)
        if (const HeaderFieldInfo* f = HeaderAt(low); f && f->field == HeaderField::Name && value >= 0x20 && value < 0x7F)
            return text + " ('" + std::string(1, static_cast<char>(value)) + "')";
    return text;
}

std::string DescribeMidi(std::span<const std::uint8_t> b)
{
    if (b.empty())
        return {};
    const std::uint8_t status = b[0];
    const auto d = [&](std::size_t i) { return i < b.size() ? static_cast<int>(b[i] & 0x7F) : 0; };
    if (status < 0x80)
        return "System exclusive continued, " + Thousands(b.size()) + " bytes" + (b.back() == 0xF7 ? ", end" : "");
    switch (status & 0xF0) {
    case 0x80: return "Note Off  " + Channel(status) + "  " + MidiNoteName(d(1)) + "  vel " + std::to_string(d(2));
    case 0x90:
        return (d(2) == 0 ? "Note Off  " : "Note On  ") + Channel(status) + "  " + MidiNoteName(d(1)) + "  vel " +
               std::to_string(d(2));
    case 0xA0: return "Key pressure  " + Channel(status) + "  " + MidiNoteName(d(1)) + "  " + std::to_string(d(2));
    case 0xB0: {
        const int cc = d(1);
        std::string name = "controller " + std::to_string(cc);
        if (cc == 0)
            name = "bank select MSB";
        else if (cc == 32)
            name = "bank select LSB";
        else if (cc == 1)
            name = "modulation wheel";
        else if (cc == 7)
            name = "volume";
        else if (cc == 64)
            name = "sustain";
        return "Control change  " + Channel(status) + "  " + name + " = " + std::to_string(d(2));
    }
    case 0xC0: return "Program change  " + Channel(status) + "  " + std::to_string(d(1) + 1);
    case 0xD0: return "Channel pressure  " + Channel(status) + "  " + std::to_string(d(1));
    case 0xE0: return "Pitch bend  " + Channel(status) + "  " + std::to_string(d(1) + d(2) * 128 - 8192);
    default: break;
    }
    switch (status) {
    case 0xF0: return DescribeSysex(b);
    case 0xF7: return "End of system exclusive";
    case 0xF8: return "Timing clock";
    case 0xFA: return "Start";
    case 0xFB: return "Continue";
    case 0xFC: return "Stop";
    case 0xFE: return "Active sensing";
    case 0xFF: return "Reset";
    default: return "System message " + Hex(status);
    }
}

}  // namespace vocalith

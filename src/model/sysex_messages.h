#pragma once

// What a .syx file holds, message by message: FSeq dumps (a bank, a backup of
// the six internal FSeqs, dumps in the order the synthesizer sent them), the
// synthesizer's other messages (voices, performances, system settings) and
// anything else. Only FSeq dumps can be opened; the rest is named so the user
// sees what was skipped.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vocalith {

// A bank of dumps plus a few voices and performances fits many times over;
// a file far beyond it is refused before it is read.
constexpr std::size_t kMaxSysexFileSize = 4u << 20;

enum class SysexMessageKind {
    FSeq,          // an FSeq bulk dump (edit buffer or internal memory)
    SynthData,     // another bulk dump of the synthesizer: voice, performance, system
    SynthMessage,  // a parameter change or request, a dump request
    Foreign,       // system exclusive of another instrument or model
    Stray,         // bytes outside any system-exclusive message, or a run of junk
    Summary,       // the rest of a long run of messages that cannot be opened
};

struct SysexMessage {
    std::size_t offset = 0;   // where it starts in the file
    std::size_t size = 0;     // bytes up to and including F7, or to where it breaks off
    SysexMessageKind kind = SysexMessageKind::Stray;
    bool complete = true;     // ends with F7
    std::string what;         // "voice dump", "performance dump", ...; empty for FSeq dumps
    // How many messages the entry stands for: more than one for a run of
    // junk or the rest of a long run of messages that cannot be opened,
    // summarised in one entry.
    std::size_t count = 1;

    // FSeq dumps only.
    std::string name;         // as shown: trailing blanks removed
    int frames = 0;           // 0 when the header announces no known frame count
    std::uint8_t addressHigh = 0;
    std::uint8_t addressLow = 0;
    bool checksumOk = true;
    bool lengthOk = true;
    bool framesPresent = false;   // every frame the header announces is there

    bool isFSeq() const { return kind == SysexMessageKind::FSeq; }
    // An FSeq dump whose frames can be read.
    bool openable() const { return isFSeq() && framesPresent; }
    // An FSeq dump that opens, but not as the synthesizer would take it.
    bool damaged() const { return isFSeq() && (!checksumOk || !lengthOk || !complete); }
};

// Splits the bytes into messages, in file order. A message ends at F7; a
// status byte other than F7 (or the end of the data) breaks it off there.
// Junk (stray bytes, messages broken off or empty) in a row is one entry, and
// so are the messages after the first kListedInARow of a run between FSeq
// dumps that can be opened: the list stays short whatever the file holds.
std::vector<SysexMessage> ScanSysexMessages(std::span<const std::uint8_t> data);
inline constexpr std::size_t kListedInARow = 64;

// One line for a list: "FSeq "ShoobyDo", 512 frames, internal FSeq 3",
// "voice dump (address 40 00 00), 619 bytes: skipped",
// "4,194,304 bytes of unterminated messages: skipped".
std::string DescribeSysexMessage(const SysexMessage& m);

// What is wrong with a damaged or unopenable FSeq dump, as a clause:
// "the checksum does not match", "it is 12 bytes longer than its 512 frames
// need", "it breaks off before its end"; empty when nothing is.
std::string SysexDamage(const SysexMessage& m);

// The warning shown before a damaged dump opens:
// "FSeq "X" in "file.syx": the checksum does not match: the file may be damaged."
std::string SysexDamageWarning(const SysexMessage& m, const std::string& fileName);

}  // namespace vocalith

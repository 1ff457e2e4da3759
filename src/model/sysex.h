#pragma once

// The FS1R FSeq bulk-dump message: built from the record, written to and read
// from .syx files. The program writes one message per file; a file it reads
// may hold several (model/sysex_messages.h).

#include "model/fs1r_addresses.h"
#include "model/fseq.h"
#include "model/sysex_messages.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vocalith {

// Message length for n frames: 50 n + 43.
inline int SysexLength(int frames) { return kFrameSize * frames + 43; }
inline int SysexLength(const TFSeq& fseq) { return SysexLength(FSeqFrameCount(fseq)); }

// Writes the address bytes into the record's image.
void FSeqSetAddress(TFSeq& fseq, std::uint8_t high, std::uint8_t mid, std::uint8_t low);

// Sum of the given bytes kept to 7 bits; the checksum byte that zeroes it.
std::uint8_t SysexChecksum(const std::uint8_t* first, const std::uint8_t* last);

// Fills dest (at least SysexLength bytes) with the message; returns the checksum.
std::uint8_t FSeqToSysex(const TFSeq& fseq, std::uint8_t* dest);

// Sets the address to the edit buffer and writes the message as the whole file
// (atomically). Throws Error when the file cannot be written.
void FSeqSaveSysex(TFSeq& fseq, const std::filesystem::path& file);

struct SysexLoadResult {
    bool taken = false;
    std::string refusal;   // the two-line text for the user when refused
    bool declined = false; // the user chose not to open anything (no text to show)
    std::size_t message = 0;   // which message of the file was read
    // Taken with header fields beyond their range brought into it: what was
    // changed ("tune 127 set to 126, ..."), empty when nothing was.
    std::string tidied;
    explicit operator bool() const { return taken; }
};

// What a reader asks the user. Without an answer the first FSeq dump of the
// file is read, damaged or not.
struct SysexChoice {
    // The file holds several FSeq dumps: the index into messages of the one
    // to open, or nothing to open none.
    std::function<std::optional<std::size_t>(const std::vector<SysexMessage>& messages)> choose;
    // The dump is damaged (wrong checksum or length): true opens it anyway.
    std::function<bool(const std::string& warning)> acceptDamage;
};

// The refusal text for a file that is not an FSeq bulk dump.
std::string SysexRefusalText(const std::string& fileName);

// Reads a .syx file into the record. A foreign file is refused (record
// unchanged); a file that cannot be read or ends early throws Error and leaves
// the record unchanged too.
// Other messages in the file are skipped; a file of several FSeq dumps asks
// choice which to read.
SysexLoadResult FSeqLoadSysex(TFSeq& fseq, const std::filesystem::path& file, const SysexChoice& choice = {});

// The same on bytes already in memory; name is used in messages.
SysexLoadResult FSeqLoadSysexBytes(TFSeq& fseq, const std::uint8_t* data, std::size_t size,
                                   const std::string& name, const SysexChoice& choice = {});

}  // namespace vocalith

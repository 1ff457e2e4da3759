#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vocalith {

using Bytes = std::vector<std::uint8_t>;

// Reads a whole regular file of at most maxBytes bytes. A pipe, device,
// socket or directory is refused before anything is read (a pipe would block
// forever, a device may never end), and so is a longer file. Throws Error
// naming the file and the reason.
Bytes ReadFileBytes(const std::filesystem::path& file, std::size_t maxBytes);

// The same for files of no fixed size, up to a limit no file of this program
// comes near.
constexpr std::size_t kMaxFileSize = 256u << 20;
inline Bytes ReadFileBytes(const std::filesystem::path& file) { return ReadFileBytes(file, kMaxFileSize); }

// The first count bytes of a regular file (all of it when shorter), for
// formats whose readers look at a fixed start only. Refuses what
// ReadFileBytes refuses, except a length beyond count.
Bytes ReadFileStart(const std::filesystem::path& file, std::size_t count);

// Throws the same Error as ReadFileBytes when the file is missing or is not a
// regular file; for files another program reads.
void CheckRegularFile(const std::filesystem::path& file);

// Writes a temporary file beside the target and renames it over the target,
// so a failed save leaves the old file whole. Throws Error on failure.
//
// An existing target keeps its permission bits, and its owner and group where
// the process may set them; a new one gets the usual rights (0666 less the
// umask). A symlinked target is written through: the file the link points at
// is replaced, beside itself, and the link stays. A target with several hard
// links is replaced by a new file under this name only: the other names keep
// the old content, as the rename that makes the save atomic cannot do
// otherwise.
void WriteFileAtomic(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size);
inline void WriteFileAtomic(const std::filesystem::path& file, const Bytes& data)
{
    WriteFileAtomic(file, data.data(), data.size());
}
inline void WriteFileAtomic(const std::filesystem::path& file, const std::string& text)
{
    WriteFileAtomic(file, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Text of the last system error, for messages.
std::string SystemErrorText(int errnum);

// Text in double quotes with every byte visible, so a message names exactly
// the file it means and sends nothing raw to a terminal: quotes, backslashes
// and control characters are escaped C-style, and bytes that are not part of
// a printable UTF-8 character, or are part of one that reorders the text
// (bidirectional controls), are shown as \xHH.
std::string Quoted(std::string_view text);
inline std::string QuotedName(const std::filesystem::path& file) { return Quoted(file.native()); }
// Text from outside (another program's messages) with every byte visible as
// in Quoted, line breaks kept and no quotes added.
std::string Printable(std::string_view text);

}  // namespace vocalith

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vocalith {

using Bytes = std::vector<std::uint8_t>;

// Reads a whole file; throws Error naming the file and the system's reason.
Bytes ReadFileBytes(const std::filesystem::path& file);

// Writes a temporary file beside the target and renames it over the target,
// so a failed save leaves the old file whole. Throws Error on failure.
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

}  // namespace vocalith

#include "model/open_file.h"

#include "model/utf8.h"

#include <algorithm>
#include <cctype>

namespace vocalith {

std::string LowerExtension(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

namespace {

constexpr const char* kSounds[] = {".wav", ".pcm", ".iff", ".voc", ".au", ".snd", ".aif", ".ils", ".htk", ".clx",
                                   // Praat reads these two as well.
                                   ".flac", ".mp3"};

}  // namespace

std::span<const char* const> SoundExtensions()
{
    return kSounds;
}

OpenKind OpenKindFor(const std::filesystem::path& file)
{
    const std::string ext = LowerExtension(file);
    if (ext == ".syx")
        return OpenKind::Sysex;
    if (ext == ".sy" || ext == ".txt")
        return OpenKind::Text;
    if (ext == ".pra")
        return OpenKind::Formant;
    if (ext == ".mod")
        return OpenKind::Module;
    if (std::find(std::begin(kSounds), std::end(kSounds), ext) != std::end(kSounds))
        return OpenKind::Sound;
    return OpenKind::Unknown;
}

SaveKind SaveKindFor(const std::filesystem::path& file)
{
    const std::string ext = LowerExtension(file);
    if (ext == ".syx" || ext == ".fsq")
        return SaveKind::Sysex;
    if (ext == ".mid")
        return SaveKind::MidiFile;
    if (ext == ".wav")
        return SaveKind::Wave;
    return SaveKind::Unknown;
}

std::string ImportName(const std::filesystem::path& file)
{
    std::string name = file.filename().string();
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    // Eight characters, not bytes: a name in another script is not cut inside one.
    std::size_t end = 0;
    for (int chars = 0; chars < 8 && end < name.size(); ++chars) {
        char32_t c = 0;
        end += std::max<std::size_t>(Utf8CharLength(std::string_view(name).substr(end), c), 1);
    }
    return name.substr(0, end);
}

void FSeqFinishImport(TFSeq& fseq, const std::filesystem::path& file)
{
    const int last = FSeqFrameCount(fseq) - 1;
    FSeqSetHeader(fseq, HeaderField::Delay, 0);
    FSeqSetHeader(fseq, HeaderField::EndPoint, last);
    FSeqSetHeader(fseq, HeaderField::LoopEnd, last);
    FSeqSetName(fseq, ImportName(file));
}

}  // namespace vocalith

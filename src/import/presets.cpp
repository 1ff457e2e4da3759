#include "import/presets.h"

#include "settings/settings_store.h"

namespace vocalith {

std::filesystem::path PresetFilePath()
{
    const std::string& stored = Globals().PresetFileName;
    return stored.empty() ? ConfigDir() / "PRESET.ini" : std::filesystem::path(stored);
}

std::vector<std::string> ReadPresetNames(const std::filesystem::path& file) { return IniFileSections(file); }

const char* VuvMethodText(VuvMethod method)
{
    switch (method) {
    case VuvMethod::Yamaha:
        return "Yamaha";
    case VuvMethod::Oderic:
        return "Oderic";
    case VuvMethod::None:
        break;
    }
    return "";
}

VuvMethod VuvMethodFromText(const std::string& text)
{
    if (text == "Yamaha")
        return VuvMethod::Yamaha;
    if (text == "Oderic")
        return VuvMethod::Oderic;
    return VuvMethod::None;
}

bool ReadPreset(const std::filesystem::path& file, const std::string& name, ImportSettings& settings)
{
    const auto section = ReadIniFileSection(file, name);
    if (!section)
        return false;
    auto integer = [&](const char* key, int fallback) {
        const std::string* text = section->Find(key);
        return text ? ParseIniInteger(*text).value_or(fallback) : fallback;
    };
    using D = PresetDefaults;
    settings.MinFP = integer("MinFP", D::MinFP);
    settings.MaxFP = integer("MaxFP", D::MaxFP);
    settings.MaxFF = integer("MaxFF", D::MaxFF);
    settings.PreAmp = integer("PreAmp", D::PreAmp);
    settings.LPA = integer("LPA", D::LPA);
    settings.LPF = integer("LPF", D::LPF);
    settings.SplitFreq = integer("SplitFreq", D::SplitFreq);
    settings.VV = integer("VV", D::VV);
    settings.VU = integer("VU", D::VU);
    settings.FrameCount = integer("FrameCount", D::FrameCount);
    settings.KeepLength = integer("KeepLength", 1) != 0;
    const std::string* method = section->Find("VUVMethod");
    settings.VUVMethod = method ? VuvMethodFromText(*method) : VuvMethod::None;
    return true;
}

void WritePreset(const std::filesystem::path& file, const std::string& name, const ImportSettings& s)
{
    // A preset saved from the dialog always names a method: Oderic unless Yamaha is checked.
    const char* method = s.VUVMethod == VuvMethod::Yamaha ? "Yamaha" : "Oderic";
    WriteIniFileSection(file, name,
                        {{"MinFP", std::to_string(s.MinFP)},
                         {"MaxFP", std::to_string(s.MaxFP)},
                         {"MaxFF", std::to_string(s.MaxFF)},
                         {"PreAmp", std::to_string(s.PreAmp)},
                         {"LPA", std::to_string(s.LPA)},
                         {"LPF", std::to_string(s.LPF)},
                         {"SplitFreq", std::to_string(s.SplitFreq)},
                         {"VV", std::to_string(s.VV)},
                         {"VU", std::to_string(s.VU)},
                         {"FrameCount", std::to_string(s.FrameCount)},
                         {"VUVMethod", method},
                         {"KeepLength", s.KeepLength ? "1" : "0"}});
}

void ErasePreset(const std::filesystem::path& file, const std::string& name) { DeleteIniFileSection(file, name); }

}  // namespace vocalith

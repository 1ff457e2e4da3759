#include "import/presets.h"

#include "model/error.h"
#include "model/file_io.h"
#include "settings/settings_store.h"

#include <optional>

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
    // A value that is no integer takes the default; one outside the dialog's
    // range is refused, naming the key and its range.
    auto integer = [&](const char* key, int fallback) {
        const std::string* text = section->Find(key);
        const std::optional<int> value = text ? ParseIniInteger(*text) : std::nullopt;
        if (!value)
            return fallback;
        const SettingRange& range = SettingRangeOf(key);
        if (*value < range.min || *value > range.max)
            throw Error("The preset " + Quoted(name) + " in " + QuotedName(file) + " holds " + key + "=" +
                        std::to_string(*value) + "; " + SettingRangeText(range) + ".");
        return *value;
    };
    // A switch: any integer but 0 turns it on.
    auto flag = [&](const char* key, bool fallback) {
        const std::string* text = section->Find(key);
        const std::optional<int> value = text ? ParseIniInteger(*text) : std::nullopt;
        return value ? *value != 0 : fallback;
    };
    using D = PresetDefaults;
    // Read into a copy: a refused preset changes nothing.
    ImportSettings read = settings;
    read.MinFP = integer("MinFP", D::MinFP);
    read.MaxFP = integer("MaxFP", D::MaxFP);
    read.MaxFF = integer("MaxFF", D::MaxFF);
    read.PreAmp = integer("PreAmp", D::PreAmp);
    read.LPA = integer("LPA", D::LPA);
    read.LPF = integer("LPF", D::LPF);
    read.SplitFreq = integer("SplitFreq", D::SplitFreq);
    read.VV = integer("VV", D::VV);
    read.VU = integer("VU", D::VU);
    read.FrameCount = integer("FrameCount", D::FrameCount);
    read.KeepLength = flag("KeepLength", true);
    const std::string* method = section->Find("VUVMethod");
    read.VUVMethod = method ? VuvMethodFromText(*method) : VuvMethod::None;
    settings = read;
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

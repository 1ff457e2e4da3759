#include "model/fs1r_tables.h"

namespace vocalith {

const std::array<std::string_view, 90> kPresetFSeqNames{
    "ShoobyDo", "2BarBeat", "D&B",      "D&B Fill", "4BarBeat", "YouCanG",  "EBSayHey", "RtmSynth", "VocalRtm",
    "WooWaPa",  "UooLha",   "FemRtm",   "ByonRole", "WowYeah",  "ListenVo", "YamahaFS", "Laugh",    "Laugh2",
    "AreYouR",  "Oiyai",    "OiaIuo",   "UuWaUu",   "Wao",      "RndArp1",  "FltrArp",  "RndArp2",  "TechArp",
    "RndArp3",  "Voco-Seq", "PopTech",  "1BarBeat", "1BrBeat2", "Undo",     "RndArp4",  "VocRtm2",  "Reiyowha",
    "RndArp5",  "VocalArp", "CanYouGi", "Pu-Yo",    "Yaof",     "MyaOh",    "ChuckRtm", "ILoveYou", "Jan-On",
    "Welcome",  "One-Two",  "Edokko",   "Everybdy", "Uwau",     "YEEAAH",   "4-3-2-1",  "Test123",  "CheckSnd",
    "ShavaDo",  "R-M-H-R",  "HiSchool", "M.Blastr", "L&G Mayl", "Hellow",   "ChowaUu",  "Everybd2", "Dodidowa",
    "Check123", "BranNew",  "BoomBoom", "Hi=Woo",   "FreeForm", "FreqPad",  "YouKnow",  "OldTech",  "BM",
    "MiniJngl", "EveryB-S", "IYaan",    "Yeah",     "Thankyou", "Yes=No",   "UnWaEDo",  "MouthPop", "Fire",
    "TBLine",   "China",    "Aeiou",    "YaYeYiYo", "C7Seq",    "SoundLib", "IYaan2",   "Relax",    "PSYAMAHA",
};

std::string PresetFSeqItem(std::size_t index)
{
    std::string name(kPresetFSeqNames.at(index));
    name.resize(8, ' ');
    return name;
}

// GCC 12 reports an overlapping copy inside std::string's operator+ at -O2
// and above (GCC bug 105329); the strings involved are distinct.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string FSeqSpeedText(int value)
{
    static constexpr std::array<std::string_view, kFSeqSpeedRatios> kRatios{"midi1/4", "midi1/2", "midi   ", "midi2/1", "midi4/1"};
    if (value >= 0 && value < kFSeqSpeedRatios)
        return std::string(kRatios[static_cast<std::size_t>(value)]);
    if (value < kFSeqSpeedPercentMin)
        return {};
    // Tenths of a percent; the shortest text drops a zero tenth.
    std::string text = std::to_string(value / 10);
    if (value % 10 != 0)
        text += "." + std::to_string(value % 10);
    return text + "%";
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::span<const PartParameter> PartParameters()
{
    static const std::array<std::string, 90> padded = [] {
        std::array<std::string, 90> names;
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i] = PresetFSeqItem(i);
        return names;
    }();
    static const std::array<std::string_view, 90> presetItems = [] {
        std::array<std::string_view, 90> views;
        for (std::size_t i = 0; i < views.size(); ++i)
            views[i] = padded[i];
        return views;
    }();
    using K = PartControlKind;
    using S = PerformanceSetting;
    // A list sends the value of its item, a gauge its position, to the setting's address.
    const auto list = [](const char* name, const char* label, S s, int initial) {
        const PerformanceSettingInfo& info = SettingInfo(s);
        return PartParameter{name, label, K::List, info.items, 0, initial, info.minValue, info.maxValue, 0,
                             PerformanceTag(s), nullptr};
    };
    const auto gauge = [](const char* name, const char* label, S s, int initial, int largeStep, const char* readout) {
        const PerformanceSettingInfo& info = SettingInfo(s);
        return PartParameter{name, label, K::Gauge, {}, 0, initial, info.minValue, info.maxValue, largeStep,
                             PerformanceTag(s), readout, info.shownOffset};
    };
    static const std::array<PartParameter, 9> parameters{{
        list("FSeqPart", "Part", S::FSeqPart, 1),
        list("FlatComboBox1", "Bank", S::FSeqBank, 0),
        {"cmbFSeq", "Num", K::List, presetItems, 20, 0, 0, 0, 0, PerformanceTag(S::FSeqNumber), nullptr},
        list("FlatComboBox2", "Mode", S::FSeqMode, 1),
        list("FlatComboBox3", "Key On Trigger", S::KeyOnTrigger, 0),
        gauge("FSeqSpeed", "Speed", S::FSeqSpeed, 1000, 10, "edFseqSpeed"),
        gauge("VelToSpeed", "Velocity to Speed", S::VelToSpeed, 0, 1, "edVelToSpeed"),
        gauge("VelToLevel", "Velocity to Level", S::VelToLevel, kVelToLevelCentre, 1, "edVelToLevel"),
        list("FlatComboBox4", "Pitch", S::PitchMode, 0),
    }};
    return parameters;
}

}  // namespace vocalith

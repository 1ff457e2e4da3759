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

std::string FSeqSpeedText(int value)
{
    static constexpr std::array<std::string_view, 5> kRatios{"midi1/4", "midi1/2", "midi   ", "midi2/1", "midi4/1"};
    if (value >= 0 && value < 5)
        return std::string(kRatios[static_cast<std::size_t>(value)]);
    if (value < 100)
        return {};
    // Tenths of a percent; the shortest text drops a zero tenth.
    std::string text = std::to_string(value / 10);
    if (value % 10 != 0)
        text += "." + std::to_string(value % 10);
    return text + "%";
}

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
    static const std::array<PartParameter, 9> parameters{{
        {"FSeqPart", "Part", K::List, kPartItems, 0, 1, 0, 0, 0, PerformanceTag(0x15), nullptr},
        {"FlatComboBox1", "Bank", K::List, kBankItems, 0, 0, 0, 0, 0, PerformanceTag(0x16), nullptr},
        {"cmbFSeq", "Num", K::List, presetItems, 20, 0, 0, 0, 0, PerformanceTag(0x17), nullptr},
        {"FlatComboBox2", "Mode", K::List, kModeItems, 0, 1, 0, 0, 0, PerformanceTag(0x21), nullptr},
        {"FlatComboBox3", "Key On Trigger", K::List, kTriggerItems, 0, 0, 0, 0, 0, PerformanceTag(0x24), nullptr},
        {"FSeqSpeed", "Speed", K::Gauge, {}, 0, 1000, 0, 5000, 10, PerformanceTag(0x18), "edFseqSpeed"},
        {"VelToSpeed", "Velocity to Speed", K::Gauge, {}, 0, 0, 0, 7, 1, PerformanceTag(0x22), "edVelToSpeed"},
        {"VelToLevel", "Velocity to Level", K::Gauge, {}, 0, 0, 0, 7, 1, PerformanceTag(0x27), "edVelToLevel"},
        {"FlatComboBox4", "Pitch", K::List, kPitchItems, 0, 0, 0, 0, 0, PerformanceTag(0x23), nullptr},
    }};
    return parameters;
}

}  // namespace vocalith

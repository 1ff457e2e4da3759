#include "model/fs1r_tables.h"

namespace vocalith {

const std::array<std::string_view, 24> kControllerNames{
    "01 Mod Wheel", "02 Breath Ctrl", "04 Foot Ctrl", "05 Port. Time", "06 Data Entry", "07 Volume",
    "10 Pan",       "11 Expression",  "16 Knob 1",    "17 Knob 2",     "18 Knob 3",     "19 Knob 4",
    "20 MC 1",      "21 MC 2",        "22 MC 3",      "23 MC 4",       "24 Formant",    "25 FM",
    "71 Resonance", "72 Release",     "73 Attack",    "74 Cutoff",     "91 Reverb",     "93 Variation",
};

const std::array<std::string_view, 17> kReverbTypes{
    "No Effect", "Hall1",    "Hall2",  "Room1",     "Room2",      "Room3", "Stage1", "Stage2",     "Plate",
    "White Room", "Tunnel",  "Basement", "Canyon",  "Delay LCR", "Delay L, R", "Echo", "CrossDelay",
};

const std::array<std::string_view, 28> kVariationTypes{
    "No Effect",  "Chorus",     "Celeste",   "Flanger",   "Symphonic",  "Phaser1",    "Phaser2",
    "Ens Detune", "Rotary SP",  "Tremolo",   "Auto Pan",  "Auto Wah",   "Touch Wah",  "3-Band EQ",
    "HM Enhncer", "Noise Gate", "Compressor", "Distortion", "Overdrive", "Amp Sim",   "Delay LCR",
    "Echo",       "CrossDelay", "Karaoke",   "Hall",      "Room",       "Stage",      "Plate",
};

const std::array<std::string_view, 40> kInsertionTypes{
    "Thru",         "Chorus",       "Celeste",      "Flanger",     "Symphonic",   "Phaser1",    "Phaser2",
    "Pitch Chng",   "Ens Detune",   "Rotary SP",    "2WayRotary",  "Auto Pan",    "Ambience",   "A-Wah+ Dist",
    "A-Wah+ Odrv",  "T-Wah+ Dist",  "T-Wah+ Odrv",  "Wah+ DS+ Dly", "Wah+ OD+ Dly", "Lo-Fi",     "3-Band EQ",
    "HM Enhncer",   "Noise Gate",   "Compressor",   "Comp+ Dist",  "Cmp+ DS+ Dly", "Cmp+ OD+ Dly", "Distortion",
    "Dist+ Delay",  "Overdrive",    "Odrv+ Delay",  "Amp Sim",     "Delay LCR",   "Delay L, R", "Echo",
    "CrossDelay",   "ER 1",         "ER 2",         "Gate Rev",    "Revrs Gate",
};

namespace {

// Sentences shared by types that appear in more than one table.
constexpr std::string_view kHall = "Reverb simulating the acoustics of a hall.";
constexpr std::string_view kRoom = "Reverb simulating the acoustics of a room.";
constexpr std::string_view kStage = "Reverb simulating the acoustics of a stage, suited to solo instruments.";
constexpr std::string_view kPlate = "Reverb simulating a metal plate reverberation unit.";
constexpr std::string_view kDelayLCR = "Delay with separate delay times for the left, centre and right positions.";
constexpr std::string_view kDelayLR = "Delay with separate delay times for the left and right channels.";
constexpr std::string_view kEcho = "Two delays, left and right, each repeating through its own feedback.";
constexpr std::string_view kCrossDelay = "Delay whose repeats cross back and forth between left and right.";
constexpr std::string_view kChorus = "Thickens the sound with slightly detuned copies that slowly change pitch.";
constexpr std::string_view kCeleste = "An effect which uses a 3-phase LFO to add modulation and spaciousness to the sound.";
constexpr std::string_view kFlanger = "Adds a sweeping, jet-like modulation by mixing in a copy with a varying short delay.";
constexpr std::string_view kSymphonic = "A multi-layered modulation that makes the sound wider and richer than a chorus.";
constexpr std::string_view kPhaser1 = "Shifts the phase of the sound back and forth to add a sweeping modulation.";
constexpr std::string_view kPhaser2 = "A stereo phaser with a different character from Phaser1.";
constexpr std::string_view kEnsDetune = "Adds a slightly detuned copy of the sound for a chorus without modulation.";
constexpr std::string_view kRotary = "Simulates a rotating loudspeaker.";
constexpr std::string_view kAutoPan = "Moves the sound back and forth between left and right.";
constexpr std::string_view kThreeBandEQ = "An equaliser that raises or lowers the low, middle and high frequencies.";
constexpr std::string_view kEnhancer = "Adds harmonics to the input signal so that it stands out.";
constexpr std::string_view kNoiseGate = "Silences the signal whenever its level falls below a threshold.";
constexpr std::string_view kCompressor = "Evens out the level by holding back the loudest parts of the signal.";
constexpr std::string_view kDistortion = "Adds hard, edgy distortion to the sound.";
constexpr std::string_view kOverdrive = "Adds mild distortion, like an amplifier driven hard.";
constexpr std::string_view kAmpSim = "Simulates the sound of a guitar amplifier.";

}  // namespace

const std::array<std::string_view, 17> kReverbDescriptions{
    "Turn off the effect.",
    kHall,
    "A second hall reverb with a different character from Hall1.",
    kRoom,
    "A second room reverb with a different character from Room1.",
    "A third room reverb with a different character from Room1 and Room2.",
    kStage,
    "A second stage reverb with a different character from Stage1.",
    kPlate,
    "A short, bright reverb with a little initial delay.",
    "Simulates a tunnel whose space stretches out to the left and right.",
    "Simulates the dense, resonant reverberation of a basement.",
    "Simulates the long, distant echoes of a canyon.",
    kDelayLCR,
    kDelayLR,
    kEcho,
    kCrossDelay,
};

const std::array<std::string_view, 28> kVariationDescriptions{
    "Turns off the effect.",
    kChorus,
    kCeleste,
    kFlanger,
    kSymphonic,
    kPhaser1,
    kPhaser2,
    kEnsDetune,
    kRotary,
    "Changes the volume up and down at a steady rate.",
    kAutoPan,
    "A wah filter whose centre frequency is swept up and down by an LFO.",
    "A wah filter whose centre frequency follows the level of the input.",
    kThreeBandEQ,
    kEnhancer,
    kNoiseGate,
    kCompressor,
    kDistortion,
    kOverdrive,
    kAmpSim,
    kDelayLCR,
    kEcho,
    kCrossDelay,
    "An echo of the kind used for singing along, with a short delay and repeats.",
    kHall,
    kRoom,
    kStage,
    kPlate,
};

const std::array<std::string_view, 40> kInsertionDescriptions{
    "Bypass without applying an effect.",
    kChorus,
    kCeleste,
    kFlanger,
    kSymphonic,
    kPhaser1,
    kPhaser2,
    "Shifts the pitch of the input signal up or down.",
    kEnsDetune,
    kRotary,
    "Simulates a rotating loudspeaker with separately turning horn and bass rotor.",
    kAutoPan,
    "Adds a sense of space by spreading the sound with short delays.",
    "An auto wah followed by distortion.",
    "An auto wah followed by overdrive.",
    "A touch wah followed by distortion.",
    "A touch wah followed by overdrive.",
    "A wah, distortion and delay connected in series.",
    "A wah, overdrive and delay connected in series.",
    "Degrades the audio quality of the input signal.",
    kThreeBandEQ,
    kEnhancer,
    kNoiseGate,
    kCompressor,
    "A compressor followed by distortion.",
    "A compressor, distortion and delay connected in series.",
    "A compressor, overdrive and delay connected in series.",
    kDistortion,
    "Distortion followed by a delay.",
    kOverdrive,
    "Overdrive followed by a delay.",
    kAmpSim,
    kDelayLCR,
    kDelayLR,
    kEcho,
    kCrossDelay,
    "Only the early reflections of a reverb, without its tail.",
    "Early reflections with a different pattern from ER 1.",
    "A reverb that a gate cuts off abruptly.",
    "A gated reverb played backwards, swelling up before it stops.",
};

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

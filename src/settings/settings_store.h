#pragma once

// The settings file Vocalith.ini beside the executable and the one settings
// record every part of the program reads. Every read opens, reads and closes
// the file; every write saves the file at once and refreshes the record, so
// the record always mirrors the file.

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vocalith {

struct TGlobals {
    // The MIDI ports by the names the MIDI system lists them under; empty: none.
    std::string midiinport;
    std::string midioutport;
    // A list position (n = device n-1) that an older settings file holds in
    // place of a name, until AdoptPortPositions replaces it; 0: none.
    int midiinPosition = 0;
    int midioutPosition = 0;
    int DumpInterval = 10;  // milliseconds between two blocks of a bulk transfer
    int BlockSize = 256;    // bytes per block of a bulk transfer
    int DeviceNumber = 1;   // the synthesizer's device number, 1..16
    bool ShowHintField = false;
    bool HighQualityDisplay = true;
    // The key held to draw along the source's spectral peaks (PeakSnapKey).
    int PeakSnapModifier = 0;
    std::string AudioOut;         // the audio output Play uses; empty: the system's default
    // The preview's voiced operators: bandwidth 0..127 sets the grain window's
    // length (the synthesizer plays 99 for anything above), skirt 0..7 its
    // shape (the synthesizer's voice settings, as its voice editor shows them).
    int Bandwidth = 40;
    int Skirt = 0;
    // A .wav file saved by the editor has its peak brought to WavPeakDb dBFS;
    // without, it keeps the level Play has.
    bool NormaliseWav = true;
    int WavPeakDb = -1;
    std::string CurrentTool = "Select";   // active pointer tool; never stored
    std::string IniFileName;              // program folder + "Vocalith.ini"
    std::string PresetFileName;           // program folder + "PRESET.ini"
};

// The one settings record of the program.
TGlobals& Globals();

// One stored setting of the settings file. Loading the record and the
// dialog's writes both go through this table.
enum class SettingKind { Integer, Boolean };
struct SettingKey {
    const char* section;
    const char* key;
    SettingKind kind;
    int defaultValue;   // booleans: 0 or 1
    // The range the configuration dialog allows; a stored value outside it is
    // brought into it where it is used (ClampSetting).
    int minValue = std::numeric_limits<int>::min();
    int maxValue = std::numeric_limits<int>::max();
};

// The MIDI ports are stored by name: the MIDI system numbers its ports anew
// as devices and clients come and go, so a position would name another port.
inline constexpr const char* kMidiSection = "midi";
inline constexpr const char* kMidiInKey = "MidiIn";
inline constexpr const char* kMidiOutKey = "MidiOut";
// Older settings files kept list positions (0 = none, n = device n-1); read
// only while no name is stored.
inline constexpr SettingKey kMidiInPort{"midi", "midiinport", SettingKind::Integer, 0};
inline constexpr SettingKey kMidiOutPort{"midi", "midioutport", SettingKind::Integer, 0};
// The pace of a bulk transfer: milliseconds between blocks, bytes per block.
// A 512-frame dump goes in 101 blocks of 256 bytes, one every 10 ms: about a
// second. A block is never shorter than one piece of the ALSA encoder
// (midi/rtmidi_port.h): smaller blocks only wait in it, and through JACK each
// block is an event of its own, so a one-byte block would put a lone F0 or F7
// on the wire and a dump would become 25,643 events that take many times the time.
inline constexpr SettingKey kDumpInterval{"midi", "DumpInterval", SettingKind::Integer, 10, 1, 10000};
inline constexpr SettingKey kBlockSize{"midi", "BlockSize", SettingKind::Integer, 256, 32, 65536};
// The synthesizer's device number: it takes only messages that carry it.
inline constexpr SettingKey kDeviceNumber{"midi", "DeviceNumber", SettingKind::Integer, 1, 1, 16};
inline constexpr SettingKey kShowHintField{"UI", "ShowHintField", SettingKind::Boolean, 0};
inline constexpr SettingKey kHighQualityDisplay{"UI", "HighQualityDisplay", SettingKind::Boolean, 1};
// The key that snaps a drawn formant to the source's peaks: 0 Ctrl, 1 Alt,
// 2 Meta (the Super or Windows key). Ctrl by default: many desktops move a
// window on Alt or Super with a drag.
inline constexpr SettingKey kPeakSnapModifier{"UI", "PeakSnapModifier", SettingKind::Integer, 0, 0, 2};
inline constexpr const char* kPeakSnapKeyNames[] = {"Ctrl", "Alt", "Meta"};
inline constexpr SettingKey kBandwidth{"audio", "Bandwidth", SettingKind::Integer, 40};
// The skirt as the synthesizer counts it. Earlier files kept "Skirt", counted
// two steps higher (their 2 is the synthesizer's 0); a file with that and no
// VoiceSkirt plays the same sound with the old value less two. Their 0 and 1
// have no equal, and play as 0, the nearest. The old key stays as it is.
inline constexpr SettingKey kSkirt{"audio", "VoiceSkirt", SettingKind::Integer, 0, 0, 7};
inline constexpr SettingKey kOldSkirt{"audio", "Skirt", SettingKind::Integer, 2};
inline constexpr SettingKey kNormaliseWav{"audio", "NormaliseWav", SettingKind::Boolean, 1};
inline constexpr SettingKey kWavPeakDb{"audio", "WavPeakDb", SettingKind::Integer, -1, -60, 0};
// The earlier setting: the width in hertz of a voiced formant. A settings file
// that has it and no Bandwidth gets the bandwidth of the same width.
inline constexpr SettingKey kFormantBandwidth{"audio", "FormantBandwidth", SettingKind::Integer, 120};

// The earlier skirt in the synthesizer's count.
constexpr int SkirtFromOldSkirt(int oldSkirt) { return oldSkirt < 2 ? 0 : (oldSkirt > 9 ? 7 : oldSkirt - 2); }

// The bandwidth value whose harmonic group at the default skirt is about
// widthHz wide (-3 dB), for an old FormantBandwidth: 120 Hz gives 38.
int BandwidthForFormantWidth(int widthHz);
// The audio output is stored by name ("<sound system>: <device>"), as device
// numbers change when devices come and go.
inline constexpr const char* kAudioSection = "audio";
inline constexpr const char* kAudioOutKey = "AudioOut";

// A stored value brought into the key's range.
constexpr int ClampSetting(const SettingKey& key, int stored)
{
    return stored < key.minValue ? key.minValue : (stored > key.maxValue ? key.maxValue : stored);
}

// Every key that LoadGlobals reads, in record order.
std::span<const SettingKey> SettingKeys();

// The recent-file list: keys MRU1 (most recent) to MRU8 of section "MRU".
inline constexpr const char* kRecentSection = "MRU";
inline constexpr const char* kRecentPrefix = "MRU";
inline constexpr int kRecentMax = 8;

// The executable's folder unless set (tests point it at a scratch folder).
std::filesystem::path ProgramDir();
void SetProgramDir(const std::filesystem::path& dir);

// The files shipped with the program (template, manual, preset defaults,
// analysis scripts): beside the program, or in ../share/vocalith when it is
// installed.
std::filesystem::path DataDir();

// The user's configuration folder: $XDG_CONFIG_HOME/Vocalith or
// ~/.config/Vocalith, as QStandardPaths::AppConfigLocation gives it; the
// window sets it from there (an empty path goes back to that default).
std::filesystem::path UserConfigDir();
void SetUserConfigDir(const std::filesystem::path& dir);

// The user's data folder, for what the program keeps on the user's behalf
// (spoken clips, backups of the synthesizer's FSeqs): $XDG_DATA_HOME/Vocalith
// or ~/.local/share/Vocalith.
std::filesystem::path UserDataDir();

// Where the settings and presets are kept: beside the program when its folder
// is writable and holds the settings file, or neither folder holds one; else
// in the user's configuration folder, where they stay once written. A
// settings file beside a program whose folder cannot be written is copied
// there by LoadGlobals.
std::filesystem::path ConfigDir();

// Builds IniFileName and PresetFileName from the configuration folder and
// reads the stored settings into the record. A configuration folder of its
// own gets a copy of the shipped presets first. CurrentTool is left alone.
void LoadGlobals();

// True when the settings file exists (a first start has none).
bool SettingsFileExists();

// Reads one key; a missing file, key or unparsable value gives the default.
// Booleans read as true for any integer other than 0.
int ReadIniInteger(const std::string& section, const std::string& key, int defaultValue);
bool ReadIniBool(const std::string& section, const std::string& key, bool defaultValue);
std::string ReadIniString(const std::string& section, const std::string& key, const std::string& defaultValue);

// Writes one key to the file at once (booleans as 1 and 0), then runs
// LoadGlobals. A file that cannot be written (a folder in its place, too
// large, damaged, read-only, a full disk) throws Error
// "Unable to write to <path>: <why>" and leaves file and record as they were.
void WriteIniInteger(const std::string& section, const std::string& key, int value);
void WriteIniBool(const std::string& section, const std::string& key, bool value);
void WriteIniString(const std::string& section, const std::string& key, const std::string& value);
void DeleteIniKey(const std::string& section, const std::string& key);

// Stores the MIDI ports by name (empty: none) in one write and drops the
// list positions of an older file. Throws as WriteIniString does.
void StoreMidiPorts(const std::string& input, const std::string& output);

// Replaces list positions read from an older settings file by the names of
// the devices at those positions now (none where the list is shorter), and
// stores them, so positions are read once. Without positions it does nothing.
// A file that cannot be written keeps the names in the record for this run
// and throws Error as StoreOnItsOwn does.
void AdoptPortPositions(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

// The same through a table entry.
int ReadSetting(const SettingKey& setting);
void WriteSetting(const SettingKey& setting, int value);

// Runs a write the program makes on its own (start-up, window layout, recent
// files). The first that fails throws Error "Settings will not be kept. <why>"
// once; later failures are silent, as the user has been told.
void StoreOnItsOwn(const std::function<void()>& write);

// The recent files in stored order (MRU1 first), skipping empty entries.
std::vector<std::string> LoadRecentFiles();
// Stores up to eight entries as MRU1..MRUn in one write and deletes the keys
// after them. Entries holding a line break cannot be stored in the file and
// are left out.
void StoreRecentFiles(const std::vector<std::string>& files);
// The same for the list update makes of the one on disk, read and written
// under the lock: what another running editor stored meanwhile is what
// update starts from.
void UpdateRecentFiles(const std::function<std::vector<std::string>(std::vector<std::string>)>& update);

// Another INI file of the program (the preset file), through the same store:
// one section's keys and values in file order; names match without regard to
// case, as in the settings file.
struct IniSection {
    std::vector<std::pair<std::string, std::string>> entries;
    const std::string* Find(const std::string& key) const;
};

// A decimal integer as the store reads one: blanks around it and a leading
// "+" allowed, nothing else.
std::optional<int> ParseIniInteger(const std::string& text);

// Why an INI file cannot be read (not a regular file, too large, binary);
// empty when it can be or does not exist.
std::string IniFileProblem(const std::filesystem::path& file);

// Section names in file order; a missing or unreadable file has none.
std::vector<std::string> IniFileSections(const std::filesystem::path& file);
// One section, or nothing when the file or the section is missing.
std::optional<IniSection> ReadIniFileSection(const std::filesystem::path& file, const std::string& section);
// Sets the keys of one section (creating it at the end of the file, keeping
// other keys of an existing one) and deletes a whole section, each in one
// atomic save. Names or values that the file cannot hold (line breaks, and
// square brackets in a section name) and files that cannot be written throw
// Error "Unable to write to <path>..." and leave the file as it was.
void WriteIniFileSection(const std::filesystem::path& file, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& entries);
void DeleteIniFileSection(const std::filesystem::path& file, const std::string& section);

}  // namespace vocalith

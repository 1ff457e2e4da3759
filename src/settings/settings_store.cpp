#include "settings/settings_store.h"

#include "model/error.h"
#include "model/file_io.h"
#include "model/int_text.h"

// Texts are single bytes; no wide-character conversion is needed.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vocalith {
namespace {

constexpr const char* kIniBase = "Vocalith";
constexpr const char* kPresetBase = "PRESET";
// Settings and presets are a few kilobytes; a larger file is not ours.
constexpr std::size_t kMaxIniFileSize = 4u << 20;
constexpr const char* kIniExt = ".ini";
// Shipped with the program; where it lies is where the data files lie.
constexpr const char* kTemplateFile = "EMPTY.SYX";

constexpr std::array kKeys{kDumpInterval, kBlockSize, kDeviceNumber, kShowHintField, kHighQualityDisplay,
                           kBandwidth, kSkirt, kNormaliseWav, kWavPeakDb, kPeakSnapModifier};

// Where each table entry lands in the record, in table order.
struct Target {
    int TGlobals::*integer;
    bool TGlobals::*boolean;
};
constexpr std::array<Target, kKeys.size()> kTargets{{
    {&TGlobals::DumpInterval, nullptr},
    {&TGlobals::BlockSize, nullptr},
    {&TGlobals::DeviceNumber, nullptr},
    {nullptr, &TGlobals::ShowHintField},
    {nullptr, &TGlobals::HighQualityDisplay},
    {&TGlobals::Bandwidth, nullptr},
    {&TGlobals::Skirt, nullptr},
    {nullptr, &TGlobals::NormaliseWav},
    {&TGlobals::WavPeakDb, nullptr},
    {&TGlobals::PeakSnapModifier, nullptr},
}};

std::optional<std::filesystem::path> gProgramDir;

std::filesystem::path ExecutableDir()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

std::filesystem::path IniPath() { return ConfigDir() / (std::string(kIniBase) + kIniExt); }

std::optional<std::filesystem::path> gUserConfigDir;

bool Exists(const std::filesystem::path& p)
{
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

bool WritableFolder(const std::filesystem::path& dir)
{
    return ::access(dir.c_str(), W_OK) == 0;
}

// Section and key names match without regard to case; a key appears once.
struct Ini {
    CSimpleIniA doc{false, false, false};
    Ini() { doc.SetSpaces(false); }
};

// A settings file is text: a NUL or another control character means the
// file is damaged or not ours, and saving what the parser made of it would
// destroy the rest.
bool LooksLikeText(const Bytes& data)
{
    return std::none_of(data.begin(), data.end(), [](std::uint8_t b) {
        return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
    });
}

// Reads the settings file into a fresh document. A missing file is an empty
// document; any other failure gives null, and `why` says what is wrong.
std::unique_ptr<Ini> LoadIni(const std::filesystem::path& file, std::string* why = nullptr)
{
    auto ini = std::make_unique<Ini>();
    const auto fail = [&](std::string text) -> std::unique_ptr<Ini> {
        if (why)
            *why = std::move(text);
        return nullptr;
    };
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return ini;
    if (ec)
        return fail(ec.message());
    Bytes data;
    try {
        data = ReadFileBytes(file, kMaxIniFileSize);
    } catch (const Error& e) {
        return fail(e.what());
    }
    if (!LooksLikeText(data))
        return fail("it is damaged or not a settings file (it holds binary data); it is kept as it is");
    if (ini->doc.LoadData(reinterpret_cast<const char*>(data.data()), data.size()) < 0)
        return fail("it cannot be read as a settings file");
    return ini;
}

// Holds the folder's lock while the settings are re-read, changed and saved,
// so two programs writing at once both keep their change. A folder that
// cannot be opened or locked goes without.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& dir)
        : fd_(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

bool CaseEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<int> ParseSetting(const char* text)
{
    if (!text)
        return std::nullopt;
    return ReadInt(text, kFieldInteger);
}

int ReadInteger(const Ini* ini, const std::string& section, const std::string& key, int defaultValue)
{
    if (!ini)
        return defaultValue;
    return ParseSetting(ini->doc.GetValue(section.c_str(), key.c_str(), nullptr)).value_or(defaultValue);
}

// Loads the file, lets change edit the document and saves it at once; the
// record is refreshed only after the file is safely replaced.
template <class F>
void ChangeIniFile(const std::filesystem::path& file, F&& change)
{
    const std::string failure = "Unable to write to " + file.string();
    // The user's configuration folder may not exist before the first write.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const FolderLock lock(file.parent_path());
    std::string why;
    auto ini = LoadIni(file, &why);
    if (!ini)
        throw Error(failure + ": " + why);
    // The rename would replace a file its owner has made read-only (even for
    // a user whom the system lets write anything).
    if (struct stat st {}; ::stat(file.c_str(), &st) == 0 && ((st.st_mode & 0222) == 0 || ::access(file.c_str(), W_OK) != 0))
        throw Error(failure + ": the file is read-only");
    change(ini->doc);
    std::string text;
    if (ini->doc.Save(text) < 0)
        throw Error(failure);
    try {
        WriteFileAtomic(file, text);
    } catch (const Error& e) {
        // The writer's text ends with the system's reason.
        const std::string text = e.what();
        const auto cut = text.rfind(". ");
        throw Error(failure + ": " + (cut == std::string::npos ? text : text.substr(cut + 2)));
    }
}

template <class F>
void ChangeIni(F&& change)
{
    ChangeIniFile(IniPath(), change);
    LoadGlobals();
}

bool HoldsLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

std::string RecentKey(int n) { return kRecentPrefix + std::to_string(n); }

}  // namespace

TGlobals& Globals()
{
    static TGlobals globals;
    return globals;
}

std::span<const SettingKey> SettingKeys() { return kKeys; }

std::filesystem::path ProgramDir() { return gProgramDir ? *gProgramDir : ExecutableDir(); }

void SetProgramDir(const std::filesystem::path& dir) { gProgramDir = dir; }

std::filesystem::path DataDir()
{
    const auto dir = ProgramDir();
    if (Exists(dir / kTemplateFile))
        return dir;
    const auto installed = dir.parent_path() / "share" / "vocalith";
    return Exists(installed / kTemplateFile) ? installed : dir;
}

std::filesystem::path UserConfigDir()
{
    if (gUserConfigDir && !gUserConfigDir->empty())
        return *gUserConfigDir;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return std::filesystem::path(xdg) / kIniBase;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".config" / kIniBase;
}

void SetUserConfigDir(const std::filesystem::path& dir) { gUserConfigDir = dir; }

std::filesystem::path UserDataDir()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/')
        return std::filesystem::path(xdg) / kIniBase;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share" / kIniBase;
}

std::filesystem::path ConfigDir()
{
    const auto program = ProgramDir();
    const std::string ini = std::string(kIniBase) + kIniExt;
    const auto user = UserConfigDir();
    // A settings file beside a program whose folder cannot be written has
    // been copied to the user's folder (LoadGlobals), which is used from then.
    if (Exists(program / ini))
        return WritableFolder(program) || !Exists(user / ini) ? program : user;
    if (Exists(user / ini) || !WritableFolder(program))
        return user;
    return program;
}

int BandwidthForFormantWidth(int widthHz)
{
    // At the default skirt the grain window is a Hann window, whose group is
    // 1.44 / T wide; T = 1 / (3.1 Hz x 2^(bandwidth / 8)).
    constexpr double kHannWidth = 1.44;
    if (widthHz <= 0)
        return 0;
    const double bw = 8.0 * std::log2(widthHz / (3.1 * kHannWidth));
    return static_cast<int>(std::clamp(std::lround(bw), 0L, 127L));
}

void LoadGlobals()
{
    TGlobals& g = Globals();
    // Settings beside a program in a folder that cannot be written could
    // never change (a save writes beside the file): they move to the user's
    // configuration folder. A copy that fails leaves them where they are.
    const auto program = ProgramDir() / (std::string(kIniBase) + kIniExt);
    const auto user = UserConfigDir() / (std::string(kIniBase) + kIniExt);
    if (Exists(program) && !WritableFolder(ProgramDir()) && !Exists(user)) {
        std::error_code ec;
        std::filesystem::create_directories(user.parent_path(), ec);
        try {
            WriteFileAtomic(user, ReadFileBytes(program, kMaxIniFileSize));
        } catch (const Error&) {
        }
    }
    const auto dir = ConfigDir();
    g.IniFileName = (dir / (std::string(kIniBase) + kIniExt)).string();
    g.PresetFileName = (dir / (std::string(kPresetBase) + kIniExt)).string();
    // Installed, the presets start as a copy of the shipped ones, so adding
    // one never needs to write into the program's folder.
    // An empty one is what an earlier copy onto a full disk left: it is
    // copied again.
    const auto shipped = DataDir() / (std::string(kPresetBase) + kIniExt);
    std::error_code ec;
    const bool missing = !Exists(g.PresetFileName) ||
                         (std::filesystem::is_regular_file(g.PresetFileName, ec) &&
                          std::filesystem::file_size(g.PresetFileName, ec) == 0 && !ec);
    if (dir != DataDir() && missing && Exists(shipped)) {
        std::filesystem::create_directories(dir, ec);
        try {
            WriteFileAtomic(g.PresetFileName, ReadFileBytes(shipped, kMaxIniFileSize));
        } catch (const Error&) {
            // The presets stay as they are; adding one says why it cannot be stored.
        }
    }
    const auto ini = LoadIni(g.IniFileName);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const int value = ReadInteger(ini.get(), kKeys[i].section, kKeys[i].key, kKeys[i].defaultValue);
        if (kTargets[i].integer)
            g.*kTargets[i].integer = value;
        else
            g.*kTargets[i].boolean = value != 0;
    }
    if (ini && !ini->doc.GetValue(kBandwidth.section, kBandwidth.key, nullptr) &&
        ini->doc.GetValue(kFormantBandwidth.section, kFormantBandwidth.key, nullptr))
        g.Bandwidth = BandwidthForFormantWidth(
            ReadInteger(ini.get(), kFormantBandwidth.section, kFormantBandwidth.key, kFormantBandwidth.defaultValue));
    if (ini && !ini->doc.GetValue(kSkirt.section, kSkirt.key, nullptr) &&
        ini->doc.GetValue(kOldSkirt.section, kOldSkirt.key, nullptr))
        g.Skirt = SkirtFromOldSkirt(ReadInteger(ini.get(), kOldSkirt.section, kOldSkirt.key, kOldSkirt.defaultValue));
    g.Bandwidth = std::clamp(g.Bandwidth, 0, 127);
    g.Skirt = std::clamp(g.Skirt, 0, 7);
    const char* audioOut = ini ? ini->doc.GetValue(kAudioSection, kAudioOutKey, nullptr) : nullptr;
    g.AudioOut = audioOut ? audioOut : "";
    // A stored name wins over a position of an older file.
    const auto port = [&](const char* key, const SettingKey& position, std::string& name, int& pending) {
        const char* value = ini ? ini->doc.GetValue(kMidiSection, key, nullptr) : nullptr;
        name = value ? value : "";
        pending = value ? 0 : std::max(0, ReadInteger(ini.get(), position.section, position.key, 0));
    };
    port(kMidiInKey, kMidiInPort, g.midiinport, g.midiinPosition);
    port(kMidiOutKey, kMidiOutPort, g.midioutport, g.midioutPosition);
}

bool SettingsFileExists()
{
    std::error_code ec;
    return std::filesystem::exists(IniPath(), ec);
}

int ReadIniInteger(const std::string& section, const std::string& key, int defaultValue)
{
    const auto ini = LoadIni(IniPath());
    return ReadInteger(ini.get(), section, key, defaultValue);
}

bool ReadIniBool(const std::string& section, const std::string& key, bool defaultValue)
{
    return ReadIniInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& defaultValue)
{
    const auto ini = LoadIni(IniPath());
    if (!ini)
        return defaultValue;
    const char* value = ini->doc.GetValue(section.c_str(), key.c_str(), nullptr);
    return value ? std::string(value) : defaultValue;
}

void WriteIniInteger(const std::string& section, const std::string& key, int value)
{
    WriteIniString(section, key, std::to_string(value));
}

void WriteIniBool(const std::string& section, const std::string& key, bool value)
{
    WriteIniString(section, key, value ? "1" : "0");
}

void WriteIniString(const std::string& section, const std::string& key, const std::string& value)
{
    // A line break would end the value and start a line of its own in the file.
    if (HoldsLineBreak(value))
        throw Error("Unable to write to " + IniPath().string() + ": the value holds a line break");
    ChangeIni([&](CSimpleIniA& doc) { doc.SetValue(section.c_str(), key.c_str(), value.c_str()); });
}

void DeleteIniKey(const std::string& section, const std::string& key)
{
    ChangeIni([&](CSimpleIniA& doc) { doc.Delete(section.c_str(), key.c_str()); });
}

void StoreMidiPorts(const std::string& input, const std::string& output)
{
    if (HoldsLineBreak(input) || HoldsLineBreak(output))
        throw Error("Unable to write to " + IniPath().string() + ": the value holds a line break");
    ChangeIni([&](CSimpleIniA& doc) {
        doc.SetValue(kMidiSection, kMidiInKey, input.c_str());
        doc.SetValue(kMidiSection, kMidiOutKey, output.c_str());
        doc.Delete(kMidiInPort.section, kMidiInPort.key);
        doc.Delete(kMidiOutPort.section, kMidiOutPort.key);
    });
}

void AdoptPortPositions(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs)
{
    TGlobals& g = Globals();
    if (g.midiinPosition <= 0 && g.midioutPosition <= 0)
        return;
    const auto adopt = [](int position, const std::vector<std::string>& names, const std::string& stored) {
        if (position <= 0)
            return stored;
        return position <= static_cast<int>(names.size()) ? names[static_cast<std::size_t>(position - 1)] : std::string();
    };
    const std::string input = adopt(g.midiinPosition, inputs, g.midiinport);
    const std::string output = adopt(g.midioutPosition, outputs, g.midioutport);
    // The names hold for this run even when the file cannot keep them.
    std::exception_ptr failure;
    try {
        StoreOnItsOwn([&] { StoreMidiPorts(input, output); });
    } catch (const Error&) {
        failure = std::current_exception();
    }
    g.midiinport = input;
    g.midioutport = output;
    g.midiinPosition = g.midioutPosition = 0;
    if (failure)
        std::rethrow_exception(failure);
}

int ReadSetting(const SettingKey& setting)
{
    return ReadIniInteger(setting.section, setting.key, setting.defaultValue);
}

void WriteSetting(const SettingKey& setting, int value)
{
    if (setting.kind == SettingKind::Boolean)
        WriteIniBool(setting.section, setting.key, value != 0);
    else
        WriteIniInteger(setting.section, setting.key, value);
}

void StoreOnItsOwn(const std::function<void()>& write)
{
    // Told once per settings file.
    static std::string toldFor;
    try {
        write();
    } catch (const Error& e) {
        const std::string file = IniPath().string();
        if (toldFor == file)
            return;
        toldFor = file;
        throw Error(std::string("Settings will not be kept. ") + e.what());
    }
}

namespace {

std::vector<std::string> RecentFilesIn(const CSimpleIniA& doc)
{
    std::vector<std::string> files;
    for (int n = 1; n <= kRecentMax; ++n) {
        const char* value = doc.GetValue(kRecentSection, RecentKey(n).c_str(), nullptr);
        if (value && *value)
            files.emplace_back(value);
    }
    return files;
}

void SetRecentFiles(CSimpleIniA& doc, const std::vector<std::string>& files)
{
    std::vector<std::string> kept;
    for (const auto& f : files)
        if (!HoldsLineBreak(f) && static_cast<int>(kept.size()) < kRecentMax)
            kept.push_back(f);
    for (int n = 1; n <= kRecentMax; ++n) {
        const std::string key = RecentKey(n);
        if (n <= static_cast<int>(kept.size()))
            doc.SetValue(kRecentSection, key.c_str(), kept[n - 1].c_str());
        else
            doc.Delete(kRecentSection, key.c_str());
    }
}

}  // namespace

std::vector<std::string> LoadRecentFiles()
{
    const auto ini = LoadIni(IniPath());
    return ini ? RecentFilesIn(ini->doc) : std::vector<std::string>();
}

void UpdateRecentFiles(const std::function<std::vector<std::string>(std::vector<std::string>)>& update)
{
    ChangeIni([&](CSimpleIniA& doc) { SetRecentFiles(doc, update(RecentFilesIn(doc))); });
}

void StoreRecentFiles(const std::vector<std::string>& files)
{
    ChangeIni([&](CSimpleIniA& doc) { SetRecentFiles(doc, files); });
}

const std::string* IniSection::Find(const std::string& key) const
{
    for (const auto& [k, v] : entries)
        if (CaseEqual(k, key))
            return &v;
    return nullptr;
}

std::optional<int> ParseIniInteger(const std::string& text) { return ReadInt(text, kFieldInteger); }

std::string IniFileProblem(const std::filesystem::path& file)
{
    std::string why;
    LoadIni(file, &why);
    return why;
}

std::vector<std::string> IniFileSections(const std::filesystem::path& file)
{
    std::vector<std::string> names;
    const auto ini = LoadIni(file);
    if (!ini)
        return names;
    CSimpleIniA::TNamesDepend sections;
    ini->doc.GetAllSections(sections);
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto& s : sections)
        names.emplace_back(s.pItem);
    return names;
}

std::optional<IniSection> ReadIniFileSection(const std::filesystem::path& file, const std::string& section)
{
    const auto ini = LoadIni(file);
    if (!ini || !ini->doc.GetSection(section.c_str()))
        return std::nullopt;
    CSimpleIniA::TNamesDepend keys;
    ini->doc.GetAllKeys(section.c_str(), keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    IniSection result;
    for (const auto& k : keys) {
        const char* value = ini->doc.GetValue(section.c_str(), k.pItem, "");
        result.entries.emplace_back(k.pItem, value ? value : "");
    }
    return result;
}

void WriteIniFileSection(const std::filesystem::path& file, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& entries)
{
    // A bracket or a line break in the name would end the section header early.
    bool storable = !section.empty() && !HoldsLineBreak(section) && section.find_first_of("[]") == std::string::npos;
    for (const auto& [k, v] : entries)
        storable = storable && !HoldsLineBreak(k) && !HoldsLineBreak(v) && k.find('=') == std::string::npos;
    if (!storable)
        throw Error("Unable to write to " + file.string() + ": the name \"" + section + "\" cannot be stored");
    ChangeIniFile(file, [&](CSimpleIniA& doc) {
        for (const auto& [k, v] : entries)
            doc.SetValue(section.c_str(), k.c_str(), v.c_str());
    });
}

void DeleteIniFileSection(const std::filesystem::path& file, const std::string& section)
{
    ChangeIniFile(file, [&](CSimpleIniA& doc) { doc.Delete(section.c_str(), nullptr); });
}

}  // namespace vocalith

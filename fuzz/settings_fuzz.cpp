// The settings file Vocalith.ini: any content loads (an unreadable value
// gives its default) and the recent-file list survives a store and a reload.
#include "fuzz_support.h"
#include "model/error.h"
#include "settings/settings_store.h"

using namespace vocalith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetProgramDir(fuzz::WorkDir());
    fuzz::InputFile(data, size, "Vocalith.ini");
    LoadGlobals();
    fuzz::Check(SettingsFileExists(), "the settings file went missing");
    const std::vector<std::string> recent = LoadRecentFiles();
    fuzz::Check(recent.size() <= static_cast<std::size_t>(kRecentMax), "more recent files than the list holds");
    try {
        StoreRecentFiles(recent);
    } catch (const Error&) {
        return 0;   // a file the store cannot rewrite stays as it was
    }
    fuzz::Check(LoadRecentFiles() == recent, "the recent-file list changed on a store and a reload");
    return 0;
}

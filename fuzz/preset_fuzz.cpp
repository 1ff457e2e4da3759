// The preset file PRESET.ini: every preset it names reads or is refused for a
// value outside its range (changing nothing); a taken one lies within every
// range; a name it does not hold leaves the settings untouched.
#include "fuzz_support.h"
#include "import/presets.h"
#include "model/error.h"

using namespace vocalith;

namespace {

bool SameStoredFields(const ImportSettings& a, const ImportSettings& b)
{
    return a.FrameCount == b.FrameCount && a.PreAmp == b.PreAmp && a.LPA == b.LPA && a.LPF == b.LPF &&
           a.MinFP == b.MinFP && a.MaxFP == b.MaxFP && a.MaxFF == b.MaxFF && a.VUVMethod == b.VUVMethod &&
           a.SplitFreq == b.SplitFreq && a.VV == b.VV && a.VU == b.VU;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = fuzz::InputFile(data, size, "PRESET.ini");
    for (const std::string& name : ReadPresetNames(file)) {
        ImportSettings settings;
        try {
            fuzz::Check(ReadPreset(file, name, settings), "a listed preset does not read");
        } catch (const Error&) {
            fuzz::Check(SameStoredFields(settings, ImportSettings{}), "a refused preset changed the settings");
            continue;
        }
        for (const SettingRange& r : kSettingRanges)
            fuzz::Check(settings.*r.field >= r.min && settings.*r.field <= r.max, "a preset value lies outside its range");
    }
    ImportSettings untouched;
    const ImportSettings before = untouched;
    if (!ReadPreset(file, "\x01no such preset\x02", untouched))
        fuzz::Check(SameStoredFields(untouched, before), "a missing preset changed the settings");
    return 0;
}

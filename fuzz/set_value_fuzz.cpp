// The converter's --set KEY=VALUE: a value that is taken lies in its key's
// range; one that is refused changes nothing.
#include "fuzz_support.h"
#include "import/import_settings.h"
#include "model/error.h"

using namespace vocalith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto eq = text.find('=');
    const std::string key = text.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : text.substr(eq + 1);
    ImportSettings settings;
    bool taken = true;
    try {
        ApplySetting(settings, key, value);
    } catch (const Error&) {
        taken = false;
    }
    for (const SettingRange& r : kSettingRanges) {
        const int v = settings.*r.field;
        fuzz::Check(v >= r.min && v <= r.max, "a setting lies outside its range");
        if (!taken)
            fuzz::Check(v == ImportSettings{}.*r.field, "a refused --set changed a setting");
    }
    return 0;
}

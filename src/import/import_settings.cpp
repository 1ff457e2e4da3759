#include "import/import_settings.h"

#include "model/error.h"
#include "model/file_io.h"
#include "model/int_text.h"
#include "model/note_text.h"
#include "model/praat_readers.h"
#include "model/rounding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace vocalith {
namespace {

// Keys are told apart without regard to case, as the settings files do.
bool SameKey(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

const SettingRange* FindSettingRange(const std::string& key)
{
    for (const SettingRange& r : kSettingRanges)
        if (SameKey(r.key, key))
            return &r;
    return nullptr;
}

const SettingRange& SettingRangeOf(const char* key)
{
    for (const SettingRange& r : kSettingRanges)
        if (std::string_view(r.key) == key)
            return r;
    throw std::logic_error(std::string("no setting range for ") + key);
}

std::string SettingRangeText(const SettingRange& range)
{
    return std::string(range.key) + " takes an integer from " + std::to_string(range.min) + " to " +
           std::to_string(range.max);
}

void ApplySetting(ImportSettings& settings, const std::string& key, const std::string& value)
{
    if (SameKey(key, "VUVMethod")) {
        if (value != "Yamaha" && value != "Oderic")
            throw Error("VUVMethod takes Yamaha or Oderic, not " + Quoted(value));
        settings.VUVMethod = value == "Yamaha" ? VuvMethod::Yamaha : VuvMethod::Oderic;
        return;
    }
    const SettingRange* range = FindSettingRange(key);
    if (!range)
        throw Error("unknown setting " + Quoted(key));
    const std::optional<int> n = ReadInt(value, kFieldInteger);
    if (!n || *n < range->min || *n > range->max)
        throw Error(SettingRangeText(*range) + ", not " + Quoted(value));
    settings.*range->field = *n;
}

std::string VocoderFreqText(double hz)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", hz);
    return buf;
}

void SetVocoderNotes(ImportSettings& settings, const int* notes, int count)
{
    std::array<double, kVocoderOperators> hz{};
    for (int k = 0; k < kVocoderOperators; ++k) {
        hz[k] = k < count ? NoteToHz(notes[k]) : 0.0;
        settings.OpFreq[k] = k < count ? VocoderFreqText(hz[k]) : "0";
    }
    // The texts are what the keyboard shows; the bandwidths are read back from them.
    for (int k = 0; k < kVocoderOperators; ++k) {
        const double lo = ParseDecimal(settings.OpFreq[k == 0 ? 0 : k - 1]).value_or(0);
        const double hi = ParseDecimal(settings.OpFreq[k == 0 ? 1 : k]).value_or(0);
        settings.Bandwidth[k] = static_cast<int>(RoundHalfEven(hi - lo));
    }
}

}  // namespace vocalith

#include "import/import_settings.h"

#include "model/note_text.h"
#include "model/praat_readers.h"
#include "model/rounding.h"

#include <cstdio>

namespace vocalith {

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

#pragma once

// The one choice of road for a file to open, shared by the editor and the
// converter: by extension (model/open_file.h), each road run on a record the
// caller hands in, which should be a scratch copy of the document. The editor
// wraps its dialogs, the progress of an analysis and its final step around
// it; the converter calls it straight.

#include "import/import_settings.h"
#include "model/fseq.h"
#include "model/open_file.h"
#include "model/source_link.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vocalith {

// Runs the road of file on record and returns which road it took. A sound is
// analysed under settings with a blocking run (the editor runs AnalysisRun
// itself to show progress); .syx, text, module and formant files are read as
// they are. Unknown extensions do nothing. Throws Error with the user's text
// when the file is refused, the record then being in an undefined state.
// analysisTimeout: seconds a sound's analysis may take; 0 lets its length decide.
// note, when given, receives what the analysis chose that was not asked for;
// voice, the voice the fit chose when the settings asked it to.
OpenKind ImportFile(TFSeq& record, const std::filesystem::path& file, const ImportSettings& settings,
                    int analysisTimeout = 0, std::string* note = nullptr,
                    std::optional<VoiceShape>* voice = nullptr);

}  // namespace vocalith

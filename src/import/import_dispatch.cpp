#include "import/import_dispatch.h"

#include "import/analysis_run.h"
#include "model/error.h"
#include "model/importers.h"
#include "model/praat_readers.h"
#include "model/sysex.h"

namespace vocalith {

OpenKind ImportFile(TFSeq& record, const std::filesystem::path& file, const ImportSettings& settings,
                    int analysisTimeout, std::string* note, std::optional<VoiceShape>* voice)
{
    const OpenKind kind = OpenKindFor(file);
    switch (kind) {
    case OpenKind::Sysex:
        if (auto result = FSeqLoadSysex(record, file); !result)
            throw Error(result.refusal);
        break;
    case OpenKind::Sound:
        record = AnalysisRun::RunBlocking(file, settings, record, analysisTimeout, note, voice);
        break;
    case OpenKind::Text:
        FSeqImportText(record, file);
        break;
    case OpenKind::Module:
        FSeqImportModule(record, file);
        break;
    case OpenKind::Formant:
        FSeqReadFormantFile(record, file, true, true);
        break;
    case OpenKind::Unknown:
        break;
    }
    return kind;
}

}  // namespace vocalith

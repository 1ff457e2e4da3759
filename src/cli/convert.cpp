#include "cli/convert.h"

#include "import/analysis_run.h"
#include "import/clip.h"
#include "import/import_dispatch.h"
#include "import/presets.h"
#include "import/speech.h"
#include "model/error.h"
#include "model/file_io.h"
#include "model/importers.h"
#include "model/int_text.h"
#include "model/melody.h"
#include "model/midi_export.h"
#include "model/open_file.h"
#include "model/praat_readers.h"
#include "model/smf_writer.h"
#include "model/source_link.h"
#include "model/sysex.h"
#include "synth/wav_file.h"
#include "settings/settings_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

namespace vocalith::cli {
namespace {

namespace fs = std::filesystem;

// --info lists every FSeq dump and this many of the other messages; the rest
// are counted, so a file of junk prints a short line and not megabytes.
constexpr std::size_t kInfoListedOthers = 100;

constexpr const char* kUsage =
    "Usage: vocalith-convert [OPTION]... INPUT OUTPUT\n"
    "       vocalith-convert --text TEXT [OPTION]... OUTPUT\n"
    "       vocalith-convert --info FILE.syx [--index N]\n"
    "Convert a recording, an analysis, a text dump or a tracker module into a Yamaha\n"
    "FS1R formant sequence (FSeq), or an FSeq into a MIDI file or a sound.\n"
    "\n"
    "INPUT is read by its extension: .syx (FSeq bulk dump), .txt and .sy (text\n"
    "dump), .mod (tracker module), .pra (formant analysis), or a sound (.wav .aif\n"
    ".au .snd .flac .mp3 .pcm .iff .voc .ils .htk .clx), analysed by Praat.\n"
    "OUTPUT is written by its extension: .syx or .fsq (bulk dump), .mid (Standard\n"
    "MIDI File) or .wav (the FSeq rendered as sound, 16-bit mono).\n"
    "\n"
    "Options:\n"
    "  --frames N         frames of the FSeq: 128, 256, 384 or 512\n"
    "  --name NAME        the FSeq's name (eight characters on the synthesizer)\n"
    "  --rate N           samples per second of a .wav OUTPUT: 44100 or 48000\n"
    "                     (48000 unless given)\n"
    "  --index N          a .syx of several FSeqs: read the N-th (1 = the first);\n"
    "                     --info lists every message of the file\n"
    "  --force            read an FSeq whose checksum or length is wrong\n"
    "  --info FILE.syx    print the header of an FSeq dump as JSON and its\n"
    "                     checksum state\n"
    "  --help, -h         print this help and exit\n"
    "  --version          print the version and exit\n"
    "  --                 end of the options, for a name that starts with -\n"
    "\n"
    "Sound options (defaults as in the editor's import dialog):\n"
    "  --preset NAME      the settings of a preset of PRESET.ini\n"
    "  --set KEY=VALUE    one setting, after the preset: MinFP, MaxFP, MaxFF,\n"
    "                     PreAmp, LPA, LPF, SplitFreq, VV, VU, FrameCount,\n"
    "                     HighPass (integers) or VUVMethod=Yamaha|Oderic\n"
    "  --vocoder NOTES    the vocoder with up to eight keys, MIDI note numbers\n"
    "                     (69 = A4 = 440 Hz), e.g. --vocoder 69,76,81\n"
    "  --no-pitch         vocoder: pitch from the lowest key instead of the sound\n"
    "  --shift-oct N      vocoder: pitch shifted by N octaves, -8..8\n"
    "  --method M         how the voiced operators are set: tracks (on the formant\n"
    "                     tracks, each level read at its formant's peak; the\n"
    "                     default) or fit (levels fitted to the voice's harmonics\n"
    "                     through the operators' spectra at --bandwidth and --skirt)\n"
    "  --choose-voice     the fit also chooses the voice's bandwidth and skirt that\n"
    "                     suit the clip best (implies --method fit); a .syx OUTPUT\n"
    "                     keeps it beside it (NAME.syx.vocalith), a .wav plays it\n"
    "  --no-normalise     keep the levels as analysed\n"
    "  --keep-length      choose Speed Adjust so that the FSeq, played at 100 %,\n"
    "                     lasts as long as the clip (the default; a preset may\n"
    "                     turn it off)\n"
    "  --no-keep-length   leave Speed Adjust as the template has it\n"
    "  --start SECONDS    import the clip from here on (decimal seconds)\n"
    "  --length SECONDS   import this much of the clip; a clip longer than the FSeq\n"
    "                     can play at its own length (14.22 s at 512 frames) needs\n"
    "                     --start and --length, or --no-keep-length\n"
    "  --timeout SECONDS  stop the analysis after this long (default: one minute plus\n"
    "                     a minute per second of the stretch imported)\n"
    "\n"
    "Speech options (TEXT spoken by espeak-ng, then imported as a sound with the\n"
    "sound options; the FSeq is named after the first word):\n"
    "  --text TEXT        the words to speak, in place of INPUT\n"
    "  --voice NAME       an installed espeak-ng voice by name or language, e.g.\n"
    "                     English_(America) or en-us (default en)\n"
    "  --wpm N            words per minute, 80..450 (default 175)\n"
    "  --pitch N          base pitch, 0..100 (default 50)\n"
    "  --range N          pitch range, 0..100 (default 50)\n"
    "  --notes NOTES      sing the words to a melody: NOTE:SECONDS apart by blanks,\n"
    "                     e.g. \"C4:0.5 Eb4:0.5 G#4:1 R:0.5\" (A4 = 440 Hz, R a rest);\n"
    "                     the FSeq lasts as long as the melody, its pitch curve\n"
    "                     follows the notes and holds the last note over a rest\n"
    "  --melody FILE.mid  the same with the first track of a MIDI file that holds\n"
    "                     notes (one at a time: the latest started sounds)\n"
    "\n"
    "Rendering options (.wav output; the synthesizer's voice settings are not in an\n"
    "FSeq; a .syx INPUT plays with the voice kept beside it, NAME.syx.vocalith,\n"
    "where its import chose one, unless these say otherwise):\n"
    "  --bandwidth N      voiced operators' bandwidth, 0..127 (default 40; the\n"
    "                     synthesizer plays values above 99 as 99)\n"
    "  --skirt N          voiced operators' skirt as the synthesizer counts it,\n"
    "                     0..7 (default 0, a sin^2 grain)\n"
    "  --normalise-peak DB  scale the sound so its peak is DB dBFS, -60..0\n"
    "                     (default -1)\n"
    "  --no-normalise-peak  keep the rendering's own level (a level-0 operator's\n"
    "                     grain peaks at -12 dBFS; nothing goes beyond -1 dBFS)\n"
    "\n"
    "SIGINT, SIGTERM and SIGHUP during an analysis end Praat and its working folder;\n"
    "the converter then exits with 128 plus the signal's number.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written, 2 when\n"
    "the command line is wrong.\n";

// A wrong command line, told apart from a file that fails: it ends with
// status 2 and a pointer to --help.
struct UsageError : Error {
    using Error::Error;
};

struct Options {
    fs::path input, output;
    std::optional<SpeechSettings> speech;   // --text: spoken words in place of INPUT
    std::optional<std::string> voice;
    std::optional<int> wpm, pitch, range;
    std::optional<Melody> notes;           // --notes
    std::optional<fs::path> melodyFile;    // --melody
    std::optional<int> frameFormat;
    std::optional<std::string> name;
    int sampleRate = 48000;
    // Sound analysis: the preset, then the single settings over it.
    std::optional<std::string> preset;
    std::vector<std::pair<std::string, std::string>> sets;
    std::optional<std::vector<int>> vocoderNotes;
    bool noPitch = false;
    std::optional<int> shiftOct;
    bool noNormalise = false;
    std::optional<FormantMethod> method;
    bool chooseVoice = false;
    int timeout = 0;   // seconds the analysis may take; 0: by the sound's length
    std::optional<bool> keepLength;
    std::optional<double> start, length;
    std::optional<int> index;   // the N-th FSeq dump of a .syx, from 1
    bool force = false;
    // Rendering to .wav; unset: the voice kept beside a .syx input, else the defaults.
    std::optional<int> bandwidth;
    std::optional<int> skirt;
    std::optional<double> normalisePeakDb = kDefaultNormalisePeakDb;
    bool AnySoundOption() const
    {
        return preset || !sets.empty() || vocoderNotes || noPitch || shiftOct || noNormalise || method || chooseVoice || keepLength ||
               start || length || timeout;
    }
};

std::optional<int> ParseInt(const std::string& v) { return ReadInt(v, kFieldInteger); }

// MIDI note numbers, comma-separated, up to eight; the keyboard's order
// (lowest first) whatever the order given.
std::vector<int> ParseNotes(const std::string& text)
{
    std::vector<int> notes;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        const std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const auto n = ParseInt(item);
        if (!n || *n < 0 || *n > 127)
            throw UsageError("--vocoder takes MIDI note numbers 0 to 127, not " + Quoted(item));
        notes.push_back(*n);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    if (notes.size() > kVocoderOperators)
        throw UsageError("--vocoder takes up to eight notes, not " + std::to_string(notes.size()));
    return notes;
}

// A refusal arrives as two lines for a message box; one line here, with
// nothing raw from outside (an analyzer's text, a name) left for the terminal.
std::string OneLine(std::string text)
{
    for (const char* sep : {"\r\n", "\n"})
        for (auto pos = text.find(sep); pos != std::string::npos; pos = text.find(sep))
            text.replace(pos, std::char_traits<char>::length(sep), ": ");
    return Printable(text);
}

Options ParseOptions(const std::vector<std::string>& args)
{
    Options o;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded) {
            positional.push_back(a);
            continue;
        }
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError(Quoted(a) + " needs a value");
            return args[++i];
        };
        if (a == "--frames") {
            const std::string& v = value();
            const auto frames = ParseInt(v);
            if (!frames || *frames % 128 != 0 || *frames < 128 || *frames > 512)
                throw UsageError("--frames takes 128, 256, 384 or 512, not " + Quoted(v));
            o.frameFormat = *frames / 128 - 1;
        } else if (a == "--notes") {
            try {
                o.notes = ParseMelody(value());
            } catch (const Error& e) {
                throw UsageError(std::string("--notes: ") + e.what());
            }
        } else if (a == "--melody") {
            o.melodyFile = value();
        } else if (a == "--text") {
            o.speech.emplace();
            o.speech->text = value();
        } else if (a == "--voice") {
            o.voice = value();
        } else if (a == "--wpm" || a == "--pitch" || a == "--range") {
            const std::string& v = value();
            const auto n = ParseInt(v);
            const int low = a == "--wpm" ? kMinSpeechWpm : 0;
            const int high = a == "--wpm" ? kMaxSpeechWpm : 100;
            if (!n || *n < low || *n > high)
                throw UsageError(a + " takes an integer from " + std::to_string(low) + " to " + std::to_string(high) +
                                 ", not " + Quoted(v));
            (a == "--wpm" ? o.wpm : a == "--pitch" ? o.pitch : o.range) = *n;
        } else if (a == "--name") {
            o.name = value();
        } else if (a == "--rate") {
            const std::string& v = value();
            const auto rate = ParseInt(v);
            if (!rate || (*rate != 44100 && *rate != 48000))
                throw UsageError("--rate takes 44100 or 48000, not " + Quoted(v));
            o.sampleRate = *rate;
        } else if (a == "--preset") {
            o.preset = value();
        } else if (a == "--set") {
            const std::string& v = value();
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0)
                throw UsageError("--set takes KEY=VALUE, not " + Quoted(v));
            o.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--vocoder") {
            o.vocoderNotes = ParseNotes(value());
        } else if (a == "--no-pitch") {
            o.noPitch = true;
        } else if (a == "--shift-oct") {
            const std::string& v = value();
            const auto n = ParseInt(v);
            if (!n || *n < -8 || *n > 8)
                throw UsageError("--shift-oct takes an integer from -8 to 8, not " + Quoted(v));
            o.shiftOct = *n;
        } else if (a == "--timeout") {
            const std::string& v = value();
            const auto n = ParseInt(v);
            if (!n || *n < 1 || *n > 86400)
                throw UsageError("--timeout takes seconds from 1 to 86400, not " + Quoted(v));
            o.timeout = *n;
        } else if (a == "--no-normalise") {
            o.noNormalise = true;
        } else if (a == "--keep-length" || a == "--no-keep-length") {
            o.keepLength = a == "--keep-length";
        } else if (a == "--start" || a == "--length") {
            const std::string& v = value();
            const auto seconds = ParseDecimal(v);
            if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || (a == "--length" && *seconds == 0))
                throw UsageError(a + " takes " + (a == "--start" ? "seconds from 0" : "seconds above 0") + ", not " +
                            Quoted(v));
            (a == "--start" ? o.start : o.length) = *seconds;
        } else if (a == "--index") {
            const std::string& v = value();
            const auto n = ParseInt(v);
            if (!n || *n < 1)
                throw UsageError("--index takes a number from 1, not " + Quoted(v));
            o.index = *n;
        } else if (a == "--choose-voice") {
            o.chooseVoice = true;
        } else if (a == "--method") {
            const std::string& v = value();
            if (v == "fit")
                o.method = FormantMethod::Fit;
            else if (v == "tracks")
                o.method = FormantMethod::Tracks;
            else
                throw UsageError("--method takes fit or tracks, not " + Quoted(v));
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--bandwidth") {
            const std::string& v = value();
            const auto n = ParseInt(v);
            if (!n || *n < kMinBandwidth || *n > kMaxBandwidth)
                throw UsageError("--bandwidth takes an integer from 0 to 127, not " + Quoted(v));
            o.bandwidth = *n;
        } else if (a == "--skirt") {
            const std::string& v = value();
            const auto n = ParseInt(v);
            if (!n || *n < kMinSkirt || *n > kMaxSkirt)
                throw UsageError("--skirt takes an integer from 0 to 7, not " + Quoted(v));
            o.skirt = *n;
        } else if (a == "--normalise-peak") {
            const std::string& v = value();
            double db = 0.0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), db);
            if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !(db >= kMinNormalisePeakDb && db <= 0.0))
                throw UsageError("--normalise-peak takes decibels from -60 to 0, not " + Quoted(v));
            o.normalisePeakDb = db;
        } else if (a == "--no-normalise-peak") {
            o.normalisePeakDb.reset();
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option " + Quoted(a) + " (put -- before a file name that starts with -)");
        } else {
            positional.push_back(a);
        }
    }
    if (o.speech) {
        if (positional.size() != 1)
            throw UsageError("with --text, expected OUTPUT alone");
        o.output = positional[0];
        if (o.voice)
            o.speech->voice = *o.voice;
        o.speech->wpm = o.wpm.value_or(kDefaultSpeechWpm);
        o.speech->pitch = o.pitch.value_or(kDefaultSpeechPitch);
        o.speech->range = o.range.value_or(kDefaultSpeechRange);
    } else {
        if (o.voice || o.wpm || o.pitch || o.range || o.notes || o.melodyFile)
            throw UsageError("--voice, --wpm, --pitch, --range, --notes and --melody go with --text");
        if (positional.size() != 2)
            throw UsageError("expected INPUT and OUTPUT");
        o.input = positional[0];
        o.output = positional[1];
    }
    if (o.notes && o.melodyFile)
        throw UsageError("give --notes or --melody, not both");
    if (o.speech && (o.index || o.force))
        throw UsageError("--index and --force apply to .syx input only");
    if ((o.noPitch || o.shiftOct) && !o.vocoderNotes)
        throw UsageError("--no-pitch and --shift-oct go with --vocoder");
    return o;
}

// The settings of a sound import: the dialog's initial values, the preset,
// the single settings, then the other options.
ImportSettings SoundSettings(const Options& o)
{
    ImportSettings s;
    if (o.preset) {
        const fs::path file = PresetFilePath();
        if (!ReadPreset(file, *o.preset, s)) {
            if (const std::string problem = IniFileProblem(file); !problem.empty())
                throw Error(QuotedName(file) + ": " + problem);
            throw Error("no preset " + Quoted(*o.preset) + " in " + QuotedName(file));
        }
    }
    for (const auto& [key, value] : o.sets)
        try {
            ApplySetting(s, key, value);
        } catch (const Error& e) {
            throw UsageError(std::string("--set ") + e.what());
        }
    if (o.frameFormat)
        s.FrameCount = *o.frameFormat;
    if (o.vocoderNotes) {
        s.Road = ImportRoad::Vocoder;
        // The keyboard counts notes an octave lower than MIDI does (57 is A4).
        std::vector<int> programNotes;
        for (int n : *o.vocoderNotes)
            programNotes.push_back(n - 12);
        SetVocoderNotes(s, programNotes.data(), static_cast<int>(programNotes.size()));
        s.ExtractPitch = !o.noPitch;
        s.ShiftOct = o.shiftOct.value_or(0);
    }
    s.PostNormalise = !o.noNormalise;
    if (o.method)
        s.Method = *o.method;
    // The fit shapes the FSeq for the voice it will be played with: the one
    // the rendering options name.
    s.VoiceBandwidth = o.bandwidth.value_or(kDefaultBandwidth);
    s.VoiceSkirt = o.skirt.value_or(kDefaultSkirt);
    if (o.chooseVoice) {
        s.Method = FormantMethod::Fit;
        s.ChooseVoice = true;
    }
    if (o.keepLength)
        s.KeepLength = *o.keepLength;
    s.Start = o.start.value_or(0);
    s.Length = o.length.value_or(0);
    return s;
}

TFSeq LoadTemplate(const fs::path& dataDir)
{
    TFSeq doc;
    const fs::path tmpl = dataDir / "EMPTY.SYX";
    if (!fs::exists(tmpl))
        throw Error(QuotedName(tmpl) + ": the template FSeq is missing");
    if (auto result = FSeqLoadSysex(doc, tmpl); !result)
        throw Error(OneLine(result.refusal));
    FSeqSetHeader(doc, HeaderField::FrameFormat, 3);
    return doc;
}

// A missing input or one that is no regular file (a pipe would block the
// read forever) is refused before its road is chosen.
void CheckInput(const fs::path& input)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(input, ec)))
        throw Error(QuotedName(input) + ": no such file");
    CheckRegularFile(input);
}

// A clip longer than the FSeq can play at its own length is refused before
// the analysis, with what to do about it.
void CheckClipLength(const fs::path& input, const ImportSettings& s)
{
    const auto info = ReadClipInfo(input);
    if (!info)
        return;
    double seconds = 0;
    try {
        seconds = StretchSeconds({s.Start, s.Length}, info->seconds);
    } catch (const Error& e) {
        throw Error(QuotedName(input) + ": " + e.what());
    }
    if (!s.KeepLength) {
        if (seconds > LongestClipSeconds(s.FrameCount) + 1e-9) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%.2f", std::floor(LongestClipSeconds(s.FrameCount) * 100) / 100);
            throw Error(QuotedName(input) + ": " + ClipTooLongToHoldText(seconds, s.FrameCount) +
                        "; give --start and --length (at most " + limit + " s) to import a stretch of it");
        }
        return;
    }
    if (seconds > MaxClipSeconds(s.FrameCount) + 1e-9) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%.2f", MaxClipSecondsShown(s.FrameCount));
        throw Error(QuotedName(input) + ": " + ClipTooLongText(seconds, s.FrameCount) + "; give --start and --length (" +
                    "at most " + limit + " s) to import a stretch of it, or --no-keep-length");
    }
}

// Which FSeq of a .syx the converter reads: the N-th of --index, else the
// first. A damaged one is told on standard error and read only with --force.
struct SysexRead {
    SysexChoice choice;
    std::shared_ptr<std::string> declined = std::make_shared<std::string>();   // why nothing was read
};

SysexRead CliSysexChoice(const fs::path& file, std::optional<int> index, bool force, std::string& err)
{
    const std::vector<SysexMessage> messages = ScanSysexMessages(ReadFileBytes(file, kMaxSysexFileSize));
    std::vector<std::size_t> dumps;
    for (std::size_t i = 0; i < messages.size(); ++i)
        if (messages[i].isFSeq())
            dumps.push_back(i);
    if (index && !dumps.empty() && static_cast<std::size_t>(*index) > dumps.size())
        throw Error(QuotedName(file) + ": --index " + std::to_string(*index) + ", but the file holds " +
                    std::to_string(dumps.size()) + (dumps.size() == 1 ? " FSeq" : " FSeqs"));
    SysexRead read;
    const std::size_t chosen = dumps.empty() ? 0 : dumps[static_cast<std::size_t>(index.value_or(1) - 1)];
    read.choice.choose = [chosen](const std::vector<SysexMessage>&) { return std::optional<std::size_t>(chosen); };
    read.choice.acceptDamage = [&err, force, declined = read.declined](const std::string& warning) {
        if (force)
            err += "vocalith-convert: warning: " + warning + "\n";
        else
            *declined = warning + " Use --force to read it anyway.";
        return force;
    };
    return read;
}

// The text spoken, refused when its clip is longer than the FSeq can play at
// its own length, then imported as a recorded clip is. With a melody, the
// melody's length is what must fit, and the FSeq is fitted to it at the end.
void ReadSpeech(TFSeq& doc, const Options& o, std::string& err, std::optional<VoiceShape>& voice)
{
    ImportSettings settings = SoundSettings(o);
    std::optional<Melody> melody = o.notes;
    if (o.melodyFile) {
        CheckInput(*o.melodyFile);
        melody = ReadMelodyFile(*o.melodyFile);
    }
    if (melody) {
        try {
            CheckMelodyLength(MelodySeconds(*melody), settings.FrameCount);
        } catch (const Error& e) {
            throw Error((o.melodyFile ? QuotedName(*o.melodyFile) : std::string("--notes")) + ": " + e.what());
        }
        settings.KeepLength = false;   // the melody sets the timing
    }
    const SpokenClip clip = Speak(*o.speech);
    if (settings.KeepLength) {
        const double seconds = StretchSeconds({settings.Start, settings.Length}, clip.seconds());
        if (seconds > MaxClipSeconds(settings.FrameCount) + 1e-9) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%.2f", MaxClipSecondsShown(settings.FrameCount));
            throw Error("the spoken text: " + ClipTooLongText(seconds, settings.FrameCount) +
                        "; shorten the text, speak it faster with --wpm, or give --start and --length (at most " +
                        limit + " s)");
        }
    }
    const SpokenClipFile spoken(clip);
    try {
        std::string note;
        ImportFile(doc, spoken.file(), settings, o.timeout, &note, &voice);
        if (!note.empty())
            err += "vocalith-convert: the spoken text: " + note + "\n";
    } catch (const Error& e) {
        throw Error("the spoken text: " + OneLine(e.what()));
    }
    FSeqFinishImport(doc, spoken.file());
    FSeqSetName(doc, SpeechName(o.speech->text));
    if (melody)
        FSeqFitMelody(doc, *melody);
}

void ReadInput(TFSeq& doc, const Options& o, std::string& err, std::optional<VoiceShape>& voice)
{
    if (o.speech)
        return ReadSpeech(doc, o, err, voice);
    const fs::path& input = o.input;
    CheckInput(input);
    const OpenKind kind = OpenKindFor(input);
    if (kind == OpenKind::Unknown)
        throw Error(QuotedName(input) + ": unknown input type " + Quoted(LowerExtension(input)));
    if (kind != OpenKind::Sound && o.AnySoundOption())
        throw Error(QuotedName(input) + ": --preset, --set, --vocoder, --no-pitch, --shift-oct, --no-normalise, "
                                        "--keep-length, --no-keep-length, --start, --length and --timeout apply to "
                                        "sound input only");
    if (kind != OpenKind::Sysex && (o.index || o.force))
        throw Error(QuotedName(input) + ": --index and --force apply to .syx input only");
    const ImportSettings settings = kind == OpenKind::Sound ? SoundSettings(o) : ImportSettings{};
    if (kind == OpenKind::Sound)
        CheckClipLength(input, settings);
    try {
        if (kind == OpenKind::Sysex) {
            SysexRead read = CliSysexChoice(input, o.index, o.force, err);
            const SysexLoadResult result = FSeqLoadSysex(doc, input, read.choice);
            if (!result)
                throw Error(result.declined ? *read.declined : result.refusal);
        } else {
            std::string note;
            ImportFile(doc, input, settings, o.timeout, &note, &voice);
            if (!note.empty())
                err += "vocalith-convert: " + QuotedName(input) + ": " + note + "\n";
        }
    } catch (const Error& e) {
        // Every message names the file, as the other roads' do.
        const std::string text = OneLine(e.what());
        if (text.find(QuotedName(input)) == std::string::npos && text.find(input.string()) == std::string::npos &&
            text.find(Printable(input.string())) == std::string::npos)
            throw Error(QuotedName(input) + ": " + text);
        throw Error(text);
    }
    if (kind != OpenKind::Sysex)
        FSeqFinishImport(doc, input);
}

std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string InfoJson(const TFSeq& doc)
{
    std::ostringstream json;
    json << "{";
    bool first = true;
    auto key = [&](const char* k) {
        json << (first ? "" : ", ") << '"' << k << "\": ";
        first = false;
    };
    for (const HeaderFieldInfo& f : kHeaderFields) {
        key(f.key);
        if (f.field == HeaderField::Name)
            json << JsonString(FSeqGetName(doc));
        else
            json << FSeqGetHeader(doc, f.field);
        if (f.field == HeaderField::Name) {
            key("frames");
            json << FSeqFrameCount(doc);
        }
    }
    key("device");
    json << int(doc.Dump[kPosDevice]);
    key("address");
    json << "[" << int(doc.Dump[kPosAddressHigh]) << ", " << int(doc.Dump[kPosAddressMid]) << ", "
         << int(doc.Dump[kPosAddressLow]) << "]";
    std::vector<std::uint8_t> msg(static_cast<std::size_t>(SysexLength(doc)));
    const int computed = FSeqToSysex(doc, msg.data());
    const int stored = doc.Dump[kChecksumSlotPos];
    key("checksum");
    json << stored;
    key("checksumOk");
    json << (computed == stored ? "true" : "false");
    json << "}\n";
    return json.str();
}

// The header of one FSeq of the file (the first, or the N-th of --index) and
// a list of every message the file holds.
int Info(const std::vector<std::string>& args, std::string& out, std::string& err)
{
    std::vector<std::string> files;
    std::optional<int> index;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!optionsEnded && args[i] == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && args[i] == "--index") {
            const auto n = i + 1 < args.size() ? ParseInt(args[i + 1]) : std::nullopt;
            if (!n || *n < 1)
                throw UsageError("--index takes a number from 1");
            index = *n;
            ++i;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 1)
        throw UsageError("--info takes one .syx file");
    const fs::path file = files.front();
    if (OpenKindFor(file) != OpenKind::Sysex)
        throw Error(QuotedName(file) + ": --info reads .syx files only");
    CheckInput(file);
    TFSeq doc;
    // --info reads a damaged dump too; the warning goes to standard error.
    SysexRead read = CliSysexChoice(file, index, true, err);
    const SysexLoadResult result = FSeqLoadSysex(doc, file, read.choice);
    if (!result)
        throw Error(OneLine(result.refusal));
    std::string json = InfoJson(doc);
    json.erase(json.size() - 2);   // the closing "}\n"
    json += ", \"message\": " + std::to_string(result.message + 1) + ", \"messages\": [";
    const std::vector<SysexMessage> messages = ScanSysexMessages(ReadFileBytes(file, kMaxSysexFileSize));
    // Every FSeq dump, and the other messages up to a bound; the rest are counted.
    std::size_t listedOthers = 0;
    std::size_t unlisted = 0;
    bool first = true;
    for (const SysexMessage& m : messages) {
        if (!m.isFSeq() && listedOthers == kInfoListedOthers) {
            unlisted += m.count;
            continue;
        }
        if (!m.isFSeq())
            ++listedOthers;
        json += std::string(first ? "" : ", ") + "{\"offset\": " + std::to_string(m.offset) +
                ", \"size\": " + std::to_string(m.size) + ", \"fseq\": " + (m.isFSeq() ? "true" : "false") +
                ", \"text\": " + JsonString(DescribeSysexMessage(m)) + "}";
        first = false;
    }
    out = json + "], \"unlisted\": " + std::to_string(unlisted) + "}\n";
    return 0;
}

int Convert(const std::vector<std::string>& args, const fs::path& programDir, std::string& err)
{
    const Options o = ParseOptions(args);
    // Presets, analysis scripts and the Analyzer setting live beside the program.
    SetProgramDir(programDir);
    LoadGlobals();
    const SaveKind outKind = SaveKindFor(o.output);
    if (outKind == SaveKind::Unknown)
        throw UsageError(QuotedName(o.output) + ": unknown output type " + Quoted(LowerExtension(o.output)) +
                         " (use .syx, .fsq, .mid or .wav)");

    TFSeq doc = LoadTemplate(DataDir());
    if (o.frameFormat)
        FSeqSetHeader(doc, HeaderField::FrameFormat, *o.frameFormat);
    std::optional<VoiceShape> chosen;   // the voice the fit chose
    try {
        ReadInput(doc, o, err, chosen);
    } catch (const std::bad_alloc&) {
        throw Error((o.speech ? std::string("the spoken text") : QuotedName(o.input)) + ": not enough memory to read it");
    }
    if (o.name)
        FSeqSetName(doc, *o.name);
    if (chosen)
        err += "vocalith-convert: the fit chose the voice bandwidth " + std::to_string(chosen->bandwidth) + ", skirt " +
               std::to_string(chosen->skirt) + "\n";

    switch (outKind) {
    case SaveKind::Sysex:
        FSeqSaveSysex(doc, o.output);
        if (chosen)
            WriteSourceSidecar(o.output, SourceLink{}, chosen);
        break;
    case SaveKind::Wave: {
        RenderOptions render;
        render.sampleRate = o.sampleRate;
        // A .syx keeps the voice its import chose beside it; the options win over it.
        std::optional<VoiceShape> kept = chosen;
        if (!o.speech && OpenKindFor(o.input) == OpenKind::Sysex) {
            try {
                kept = ReadVoiceSidecar(o.input);
            } catch (const Error& e) {
                err += "vocalith-convert: warning: " + OneLine(e.what()) + "; the default voice plays\n";
            }
        }
        render.bandwidth = o.bandwidth.value_or(kept ? kept->bandwidth : kDefaultBandwidth);
        render.skirt = o.skirt.value_or(kept ? kept->skirt : kDefaultSkirt);
        FSeqSaveWav(doc, o.output, render, o.normalisePeakDb);
        break;
    }
    case SaveKind::MidiFile: {
        MidiData midi;
        ExportMidiFile(doc, o.output, midi);
        break;
    }
    case SaveKind::Unknown:
        break;
    }
    return 0;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args, const std::string& programDir,
               std::string& out, std::string& err)
{
    try {
        if (args.empty())
            throw UsageError("expected INPUT and OUTPUT");
        if (args[0] == "--help" || args[0] == "-h") {
            out = kUsage;
            return 0;
        }
        if (args[0] == "--version") {
            out = std::string("vocalith-convert ") + VOCALITH_VERSION + "\n";
            return 0;
        }
        if (args[0] == "--info")
            return Info(args, out, err);
        return Convert(args, programDir, err);
    } catch (const AnalysisRun::Interrupted& stop) {
        err += std::string("vocalith-convert: stopped by ") + ::strsignal(stop.signal) + "; nothing written\n";
        return 128 + stop.signal;
    } catch (const UsageError& e) {
        err += std::string("vocalith-convert: ") + OneLine(e.what()) + " (see vocalith-convert --help)\n";
        return 2;
    } catch (const Error& e) {
        err += std::string("vocalith-convert: ") + OneLine(e.what()) + "\n";
    } catch (const std::exception& e) {
        err += std::string("vocalith-convert: ") + OneLine(e.what()) + "\n";
    }
    return 1;
}

}  // namespace vocalith::cli

#include "cli/convert.h"

#include "model/error.h"
#include "model/file_io.h"
#include "model/importers.h"
#include "model/midi_export.h"
#include "model/open_file.h"
#include "model/praat_readers.h"
#include "model/smf_writer.h"
#include "model/sysex.h"
#include "synth/wav_file.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <sstream>

namespace vocalith::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: vocalith-convert INPUT OUTPUT [--frames 128|256|384|512] [--name NAME] [--rate 44100|48000]\n"
    "       vocalith-convert --info FILE.syx\n"
    "\n"
    "INPUT is read by its extension: .syx (FSeq bulk dump), .txt and .sy (text dump),\n"
    ".mod (tracker module), .pra (formant analysis). OUTPUT ends in .syx (bulk dump),\n"
    ".mid (Standard MIDI File) or .wav (the FSeq rendered as sound, 16-bit mono at\n"
    "--rate samples per second, 48000 unless given). -- ends the options, for a name\n"
    "that starts with -.\n";

struct Options {
    fs::path input, output;
    std::optional<int> frameFormat;
    std::optional<std::string> name;
    int sampleRate = 48000;
};

// A refusal arrives as two lines for a message box; one line here.
std::string OneLine(std::string text)
{
    for (const char* sep : {"\r\n", "\n"})
        for (auto pos = text.find(sep); pos != std::string::npos; pos = text.find(sep))
            text.replace(pos, std::char_traits<char>::length(sep), ": ");
    return text;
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
                throw Error(Quoted(a) + " needs a value");
            return args[++i];
        };
        if (a == "--frames") {
            const std::string& v = value();
            int frames = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), frames);
            if (ec != std::errc() || end != v.data() + v.size() || frames % 128 != 0 || frames < 128 || frames > 512)
                throw Error("--frames takes 128, 256, 384 or 512, not " + Quoted(v));
            o.frameFormat = frames / 128 - 1;
        } else if (a == "--name") {
            o.name = value();
        } else if (a == "--rate") {
            const std::string& v = value();
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.sampleRate);
            if (ec != std::errc() || end != v.data() + v.size() || (o.sampleRate != 44100 && o.sampleRate != 48000))
                throw Error("--rate takes 44100 or 48000, not " + Quoted(v));
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a.size() > 1 && a[0] == '-') {
            throw Error("unknown option " + Quoted(a) + " (put -- before a file name that starts with -)");
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2)
        throw Error("expected INPUT and OUTPUT");
    o.input = positional[0];
    o.output = positional[1];
    return o;
}

TFSeq LoadTemplate(const fs::path& programDir)
{
    TFSeq doc;
    const fs::path tmpl = programDir / "EMPTY.SYX";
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

void ReadInput(TFSeq& doc, const fs::path& input)
{
    CheckInput(input);
    switch (OpenKindFor(input)) {
    case OpenKind::Sysex:
        if (auto result = FSeqLoadSysex(doc, input); !result)
            throw Error(OneLine(result.refusal));
        return;
    case OpenKind::Text:
        FSeqImportText(doc, input);
        break;
    case OpenKind::Module:
        FSeqImportModule(doc, input);
        break;
    case OpenKind::Formant:
        FSeqReadFormantFile(doc, input, true, true);
        break;
    case OpenKind::Sound:
        throw Error(QuotedName(input) + ": sound files are analysed in the editor; give the converter a .pra formant file");
    case OpenKind::Unknown:
        throw Error(QuotedName(input) + ": unknown input type " + Quoted(LowerExtension(input)));
    }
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

int Info(const std::vector<std::string>& args, std::string& out)
{
    const bool dashes = args.size() == 3 && args[1] == "--";
    if (args.size() != 2 && !dashes)
        throw Error("--info takes one .syx file");
    const fs::path file = args.back();
    if (OpenKindFor(file) != OpenKind::Sysex)
        throw Error(QuotedName(file) + ": --info reads .syx files only");
    CheckInput(file);
    TFSeq doc;
    if (auto result = FSeqLoadSysex(doc, file); !result)
        throw Error(OneLine(result.refusal));
    out = InfoJson(doc);
    return 0;
}

int Convert(const std::vector<std::string>& args, const fs::path& programDir)
{
    const Options o = ParseOptions(args);
    const std::string outExt = LowerExtension(o.output);
    if (outExt != ".syx" && outExt != ".mid" && outExt != ".wav")
        throw Error(QuotedName(o.output) + ": unknown output type " + Quoted(outExt) + " (use .syx, .mid or .wav)");

    TFSeq doc = LoadTemplate(programDir);
    if (o.frameFormat)
        FSeqSetHeader(doc, HeaderField::FrameFormat, *o.frameFormat);
    try {
        ReadInput(doc, o.input);
    } catch (const std::bad_alloc&) {
        throw Error(QuotedName(o.input) + ": not enough memory to read it");
    }
    if (o.name)
        FSeqSetName(doc, *o.name);

    if (outExt == ".syx") {
        FSeqSaveSysex(doc, o.output);
    } else if (outExt == ".wav") {
        RenderOptions render;
        render.sampleRate = o.sampleRate;
        FSeqSaveWav(doc, o.output, render);
    } else {
        MidiData midi;
        ExportMidiFile(doc, o.output, midi);
    }
    return 0;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args, const std::string& programDir,
               std::string& out, std::string& err)
{
    try {
        if (args.empty() || args[0] == "--help" || args[0] == "-h") {
            out = kUsage;
            return args.empty() ? 1 : 0;
        }
        if (args[0] == "--info")
            return Info(args, out);
        return Convert(args, programDir);
    } catch (const Error& e) {
        err = std::string("vocalith-convert: ") + OneLine(e.what()) + "\n";
    } catch (const std::exception& e) {
        err = std::string("vocalith-convert: ") + e.what() + "\n";
    }
    return 1;
}

}  // namespace vocalith::cli

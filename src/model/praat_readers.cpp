#include "model/praat_readers.h"

#include "model/error.h"
#include "model/file_io.h"
#include "model/int_text.h"
#include "model/rounding.h"
#include "model/synth_law.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace vocalith {

namespace {

// An analysis of a quarter of an hour of sound stays well below this; a larger
// file is not one the analysis wrote.
constexpr std::size_t kMaxAnalysisFileSize = 64u << 20;

// ---- decoding ---------------------------------------------------------------

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf16ToUtf8(const Bytes& data, std::size_t start, bool bigEndian)
{
    std::string out;
    out.reserve(data.size() / 2);
    auto unit = [&](std::size_t i) -> char32_t {
        return bigEndian ? (char32_t(data[i]) << 8) | data[i + 1] : (char32_t(data[i + 1]) << 8) | data[i];
    };
    for (std::size_t i = start; i + 1 < data.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < data.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Praat writes ASCII or UTF-8, or UTF-16 with a byte-order mark once a label
// needs it. A file without a mark whose first byte pair holds a zero is taken
// as UTF-16 too: every valid file starts with the letter F.
std::string DecodeText(const Bytes& data)
{
    const std::size_t n = data.size();
    if (n >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return Utf16ToUtf8(data, 2, true);
    if (n >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return Utf16ToUtf8(data, 2, false);
    if (n >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return std::string(data.begin() + 3, data.end());
    if (n >= 2 && data[0] == 0 && data[1] != 0)
        return Utf16ToUtf8(data, 0, true);
    if (n >= 2 && data[0] != 0 && data[1] == 0)
        return Utf16ToUtf8(data, 0, false);
    return std::string(data.begin(), data.end());
}

// Lines end with CR LF, LF or CR; a last line without an end counts. The
// lines are kept as where each starts in the text: four bytes a line however
// short the lines are, so a file of nothing but line ends costs a few times
// its size, not a string per line.
class Lines {
public:
    explicit Lines(std::string text) : text_(std::move(text))
    {
        std::size_t count = 0;
        Scan([&](std::size_t) { ++count; });
        starts_.reserve(count);
        Scan([&](std::size_t start) { starts_.push_back(static_cast<std::uint32_t>(start)); });
    }

    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }

    std::string_view operator[](std::size_t i) const
    {
        const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
        std::string_view line(text_.data() + starts_[i], end - starts_[i]);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        return line;
    }

private:
    template <class F>
    void Scan(F&& line) const
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] != '\n' && text_[i] != '\r')
                continue;
            line(start);
            if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        if (start < text_.size())
            line(start);
    }

    std::string text_;
    std::vector<std::uint32_t> starts_;
};

// ---- numbers ----------------------------------------------------------------

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Rounding that refuses what no 64-bit integer holds instead of wrapping wildly.
std::optional<long long> RoundChecked(long double x)
{
    if (!std::isfinite(x) || std::fabs(x) > 9.0e18L)
        return std::nullopt;
    return RoundHalfEven(x);
}

// Hertz to the synthesizer's value by its own law. 0 Hz is no frequency: it
// gives the top of the 16-bit range, which every store clamps to its highest
// value. Below zero, or not a number, is refused.
std::optional<std::uint16_t> FreqValueOf(long double hz)
{
    if (hz == 0)
        return std::uint16_t{0xFFFF};
    if (!(hz > 0) || !std::isfinite(hz))
        return std::nullopt;
    return static_cast<std::uint16_t>(HzToSynthValueClamped(static_cast<double>(hz), 0xFFFF));
}

// A line of the file as a message shows it: its start, every byte visible.
std::string QuotedLine(std::string_view s)
{
    constexpr std::size_t kShown = 40;
    if (s.size() <= kShown)
        return Quoted(s);
    std::string out = Quoted(s.substr(0, kShown));
    return out.insert(out.size() - 1, "...");
}

// ---- the common frame of a short text file -----------------------------------

constexpr std::string_view kHeaderShort = "File type = \"ooTextFile short\"";
constexpr std::string_view kHeaderCurrent = "File type = \"ooTextFile\"";

// The class named on line 2, without its version number: "Formant" from both
// `Object class = "Formant 2"` and the older `"Formant"`. Empty when line 2 has
// neither form.
std::string_view ObjectClass(std::string_view line)
{
    constexpr std::string_view kPrefix = "Object class = ";
    if (line.substr(0, kPrefix.size()) == kPrefix)
        line.remove_prefix(kPrefix.size());
    if (line.size() < 2 || line.front() != '"' || line.back() != '"')
        return {};
    line = line.substr(1, line.size() - 2);
    return line.substr(0, line.find(' '));
}

// The file's bytes go before the lines are found, so they are never held
// beside the line table.
std::string ReadText(const std::filesystem::path& file)
{
    std::string text = DecodeText(ReadFileBytes(file, kMaxAnalysisFileSize));
    return text;
}

class PraatText {
public:
    PraatText(const std::filesystem::path& file, std::string_view expectedClass)
        : name_(file.string()), lines_(ReadText(file))
    {
        if (lines_.empty() || (lines_.size() == 1 && lines_[0].empty()))
            Fail("the file is empty.");
        if (lines_[0] != kHeaderShort && lines_[0] != kHeaderCurrent)
            Fail("it is not a Praat short text file (its first line is " + QuotedLine(lines_[0]) + ").");
        // Line 2 is not needed, but a file of another known kind is told as such.
        if (lines_.size() > 1) {
            const std::string_view found = ObjectClass(lines_[1]);
            for (std::string_view known : {"Formant", "Pitch", "Intensity", "TextGrid"}) {
                if (found == known && found != expectedClass)
                    Fail("it holds a " + std::string(found) + " object where a " + std::string(expectedClass) +
                         " object is expected.");
            }
        }
        lastFilled_ = LineCount();
        while (lastFilled_ > 0 && Trim(lines_[static_cast<std::size_t>(lastFilled_ - 1)]).empty())
            --lastFilled_;
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw Error("Cannot read " + Quoted(name_) + ": " + what);
    }

    int LineCount() const { return static_cast<int>(lines_.size()); }

    // Line by its number counted from 1; a file that ends before it is damaged.
    std::string_view Line(int number) const
    {
        if (number > LineCount())
            Fail("the file ends early (line " + std::to_string(number) + " is missing).");
        return lines_[static_cast<std::size_t>(number - 1)];
    }

    // True when no line from `number` on holds anything.
    bool OnlyBlankFrom(int number) const { return number > lastFilled_; }

    [[noreturn]] void FailAt(int number, const std::string& what) const
    {
        std::string text = "line " + std::to_string(number) + " holds " + QuotedLine(Line(number)) + what;
        if (Line(number).find('=') != std::string::npos)
            text += " The file looks like a Praat long text file; save the analysis as a short text file.";
        Fail(text);
    }

    long double Number(int number) const
    {
        const auto v = ParseDecimal(Line(number));
        if (!v)
            FailAt(number, " where a number is expected.");
        return *v;
    }

    // A count of items: a whole number, not negative.
    long long Count(int number) const
    {
        const auto v = ReadInteger(Line(number), kFieldInteger);
        if (!v || *v < 0)
            FailAt(number, " where a count is expected.");
        return *v;
    }

    std::uint16_t FreqValue(int number) const
    {
        const auto v = FreqValueOf(Number(number));
        if (!v)
            FailAt(number, ", which is not a valid frequency.");
        return *v;
    }

    // Line 6 of every table file: the number of source frames.
    std::size_t FrameTotal() const
    {
        const long long n = Count(6);
        if (n == 0)
            Fail("line 6 gives 0 frames; there is nothing to import.");
        return static_cast<std::size_t>(n);
    }

private:
    std::string name_;
    Lines lines_;
    int lastFilled_ = 0;
};

// Maps every FSeq frame b onto source index round(b / (frames / n)); an index
// at or past the end of the table takes its last entry.
template <class Write>
void Resample(const TFSeq& fseq, std::size_t n, Write write)
{
    const int frames = FSeqFrameCount(fseq);
    const long double step = static_cast<long double>(frames) / static_cast<long double>(n);
    for (int b = 0; b < frames; ++b) {
        long long j = RoundHalfEven(static_cast<long double>(b) / step);
        if (j >= static_cast<long long>(n))
            j = static_cast<long long>(n) - 1;
        write(b, static_cast<std::size_t>(j));
    }
}

[[noreturn]] void FailText(std::string_view text, const std::string& what)
{
    throw Error(QuotedLine(text) + " " + what);
}

}  // namespace

// ---- conversions ----------------------------------------------------------------

std::optional<long double> ParseDecimal(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    // libstdc++ parses "inf" and "nan" with strlen, past the end of a view
    // into a larger buffer: the number is parsed from its own terminated copy.
    const std::string copy(text);
    long double v = 0;
    const auto [end, ec] = std::from_chars(copy.c_str(), copy.c_str() + copy.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != copy.c_str() + copy.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::uint16_t HzToFreqValue(std::string_view hz)
{
    const auto f = ParseDecimal(hz);
    if (!f)
        FailText(hz, "is not a number.");
    const auto v = FreqValueOf(*f);
    if (!v)
        FailText(hz, "is not a valid frequency.");
    return *v;
}

std::uint16_t HzToFreqValue(std::uint16_t hz)
{
    return *FreqValueOf(hz);
}

std::uint16_t HzToPitchValue(std::string_view hz) { return HzToFreqValue(hz); }

std::optional<std::vector<std::uint16_t>> BridgeUnvoiced(const std::vector<std::optional<std::uint16_t>>& values)
{
    std::vector<std::uint16_t> out(values.size());
    std::optional<std::size_t> previous;
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (!values[j])
            continue;
        out[j] = *values[j];
        // The gap before this voiced frame: held at the start, a straight line
        // on the synthesizer's logarithmic scale between two voiced frames.
        const std::size_t from = previous ? *previous + 1 : 0;
        for (std::size_t g = from; g < j; ++g) {
            if (!previous) {
                out[g] = *values[j];
                continue;
            }
            const long double a = *values[*previous];
            const long double t = static_cast<long double>(g - *previous) / static_cast<long double>(j - *previous);
            out[g] = static_cast<std::uint16_t>(RoundHalfEven(a + (*values[j] - a) * t));
        }
        previous = j;
    }
    if (!previous)
        return std::nullopt;
    for (std::size_t g = *previous + 1; g < values.size(); ++g)
        out[g] = *values[*previous];   // held at the end
    return out;
}

// ---- readers --------------------------------------------------------------------

void FSeqReadFormantFile(TFSeq& fseq, const std::filesystem::path& file, bool setVoiced, bool setUnvoiced)
{
    const PraatText text(file, "Formant");
    const std::size_t n = text.FrameTotal();
    text.Count(9);   // greatest number of formants: not needed

    std::vector<std::array<std::uint16_t, kOperators>> table;
    int line = 10;
    for (std::size_t j = 0; j < n; ++j) {
        text.Line(line++);   // frame intensity
        const long long formants = text.Count(line++);
        std::array<std::uint16_t, kOperators> frame{};
        for (long long k = 0; k < formants; ++k) {
            const std::uint16_t value = text.FreqValue(line++);
            text.Line(line++);   // bandwidth
            if (k < kOperators)
                frame[static_cast<std::size_t>(k)] = value;
        }
        table.push_back(frame);
    }

    Resample(fseq, n, [&](int b, std::size_t j) {
        for (int op = 0; op < kOperators; ++op) {
            if (setVoiced)
                FSeqSetVFreq(fseq, b, op, table[j][op]);
            if (setUnvoiced)
                FSeqSetUFreq(fseq, b, op, table[j][op]);
        }
    });
}

std::vector<double> FSeqFrameSeconds(const TFSeq& fseq, const std::filesystem::path& formantFile)
{
    const PraatText text(formantFile, "Formant");
    const std::size_t n = text.FrameTotal();
    const long double dx = text.Number(7);
    const long double x1 = text.Number(8);
    std::vector<double> seconds(static_cast<std::size_t>(FSeqFrameCount(fseq)));
    Resample(fseq, n, [&](int b, std::size_t j) {
        seconds[static_cast<std::size_t>(b)] = static_cast<double>(x1 + dx * static_cast<long double>(j));
    });
    return seconds;
}

void FSeqReadPitchFile(TFSeq& fseq, const std::filesystem::path& file)
{
    const PraatText text(file, "Pitch");
    const std::size_t n = text.FrameTotal();
    text.Count(10);   // greatest number of candidates: not needed

    std::vector<std::optional<std::uint16_t>> table;
    int line = 11;
    for (std::size_t j = 0; j < n; ++j) {
        text.Line(line++);   // frame intensity
        const long long candidates = text.Count(line++);
        std::optional<std::uint16_t> value;
        for (long long k = 0; k < candidates; ++k) {
            const long double hz = text.Number(line);
            const std::uint16_t v = text.FreqValue(line++);
            text.Line(line++);   // strength
            // The first candidate is the path the pitch analysis settled on;
            // the others are the alternatives it turned down. 0 Hz first means
            // the frame is unvoiced.
            if (k == 0 && hz > 0)
                value = v;
        }
        table.push_back(value);
    }
    const auto pitch = BridgeUnvoiced(table);
    if (!pitch)
        text.Fail("no frame holds a pitch, so the sound has no voiced stretch to take the pitch from.");

    Resample(fseq, n, [&](int b, std::size_t j) { FSeqSetPitch(fseq, b, (*pitch)[j]); });
}

void FSeqReadAmplitudeFile(TFSeq& fseq, const std::filesystem::path& file, int op, int preAmpPercent,
                           bool setVoiced, bool setUnvoiced)
{
    const PraatText text(file, "Intensity");
    const std::size_t n = text.FrameTotal();
    // The pre-amplification is a gain on the sound's amplitude: it moves every
    // level by the same number of steps, so the sound's dynamics reach the
    // synthesizer unchanged at its 0.753 dB per step. What lies within half a
    // step of 0 dB (digital silence, what the analysis gated as noise and the
    // last traces of its smoothing) stays silent whatever the gain.
    const long double step = kLevelStepDb;
    const long double gainDb =
        preAmpPercent > 0 ? 20 * std::log10(static_cast<long double>(preAmpPercent) / 100) : -1.0e9L;

    std::vector<std::uint8_t> table;
    for (std::size_t j = 0; j < n; ++j) {
        const long double db = text.Number(14 + static_cast<int>(j));
        long double steps = db >= step / 2 ? (db + gainDb) / step : 0;
        if (steps < 0)
            steps = 0;
        else if (steps > kMaxLevel)
            steps = kMaxLevel;
        table.push_back(static_cast<std::uint8_t>(kMaxLevel - RoundHalfEven(steps)));
    }

    Resample(fseq, n, [&](int b, std::size_t j) {
        if (setVoiced)
            FSeqSetVLevel(fseq, b, op - 1, table[j]);
        if (setUnvoiced)
            FSeqSetULevel(fseq, b, op - 1, table[j]);
    });
}

void FSeqReadVoicingFile(TFSeq& fseq, const std::filesystem::path& file, int voicedFactor, int unvoicedFactor,
                         double unvoicedBelowHz)
{
    const PraatText text(file, "TextGrid");
    // The whole duration maps onto the whole FSeq, as the table readers map
    // their frames, so voicing lines up with the formants and levels.
    const long double duration = text.Number(5);
    if (!(duration > 0))
        text.Fail("line 5 gives a duration of " + QuotedLine(text.Line(5)) + "; there is nothing to import.");
    const int frames = FSeqFrameCount(fseq);

    struct Interval {
        int first, last;
        bool voiced;
    };
    std::vector<Interval> intervals;
    auto frameAt = [&](int line) {
        const auto r = RoundChecked(text.Number(line) / duration * frames);
        if (!r)
            text.FailAt(line, ", which is not a usable time.");
        return static_cast<int>(Wrap16(*r));
    };
    for (int line = 13; !text.OnlyBlankFrom(line); line += 3) {
        const int first = frameAt(line);
        const int last = frameAt(line + 1);
        const bool voiced = text.Line(line + 2) == "\"V\"";
        if (last >= first)
            intervals.push_back({first, last, voiced});
    }

    auto damp = [](int level, int factor) {
        return 127 - static_cast<int>(RoundHalfEven(static_cast<long double>((127 - level) * factor) / 100));
    };
    // Bounds are inclusive, so a frame on the edge of two intervals is damped by both.
    for (const Interval& iv : intervals) {
        for (int u = iv.first; u <= iv.last && u < frames; ++u) {
            const auto frame = static_cast<std::uint16_t>(u);
            for (int op = 0; op < 6; ++op) {
                if (iv.voiced) {
                    if (SynthValueToHz(FSeqGetUFreq(fseq, frame, op)) < unvoicedBelowHz)
                        FSeqSetULevel(fseq, u, op, damp(FSeqGetULevel(fseq, frame, op), unvoicedFactor));
                }
                else
                    FSeqSetVLevel(fseq, u, op, damp(FSeqGetVLevel(fseq, frame, op), voicedFactor));
            }
        }
    }
}

}  // namespace vocalith

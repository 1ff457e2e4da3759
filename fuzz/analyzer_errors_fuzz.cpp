// An analyzer's standard error on its way into a message: at most three
// lines, every one free of control characters and of bytes of no character.
#include "fuzz_support.h"
#include "import/analysis_run.h"
#include "model/utf8.h"

#include <string_view>

using namespace vocalith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool cut = (data[0] & 1) != 0;
    const std::string_view err(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> lines = AnalyzerErrorLines(err, cut);
    fuzz::Check(lines.size() <= 3, "more than three lines are shown");
    for (const std::string& line : lines) {
        fuzz::Check(!line.empty(), "an empty line is shown");
        std::string_view rest = line;
        while (!rest.empty()) {
            char32_t c = 0;
            const std::size_t len = Utf8CharLength(rest, c);
            fuzz::Check(len > 0, "a shown line holds a byte of no character");
            fuzz::Check(c >= 0x20 && !(c >= 0x7F && c < 0xA0), "a shown line holds a control character");
            rest.remove_prefix(len);
        }
    }
    return 0;
}

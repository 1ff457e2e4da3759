#include "model/int_text.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vocalith;

namespace {

constexpr long long kMax64 = std::numeric_limits<long long>::max();
constexpr long long kMin64 = std::numeric_limits<long long>::min();
using Maybe = std::optional<long long>;
constexpr std::nullopt_t no = std::nullopt;

}  // namespace

// Where the rules differ, the columns say so: a cell takes blanks before the
// number only; a field takes them on both sides; a typed field also reads a
// number beyond 64 bits as the nearest end.
TEST(IntText, OneReaderUnderNamedRules)
{
    struct Case {
        const char* text;
        Maybe cell, field, typed;
    } cases[] = {
        {"0", 0, 0, 0},
        {"127", 127, 127, 127},
        {"-7", -7, -7, -7},
        {"+7", 7, 7, 7},
        {"  42", 42, 42, 42},
        {"\t42", 42, 42, 42},
        {"42 ", no, 42, 42},
        {" 42\t\r\n", no, 42, 42},
        {"", no, no, no},
        {"   ", no, no, no},
        {"-", no, no, no},
        {"+-5", no, no, no},
        {"--5", no, no, no},
        {"- 5", no, no, no},
        {"4 2", no, no, no},
        {"1x", no, no, no},
        {"0x10", no, no, no},
        {"1.0", no, no, no},
        {"1,0", no, no, no},
        {"9223372036854775807", kMax64, kMax64, kMax64},
        {"-9223372036854775808", kMin64, kMin64, kMin64},
        {"9223372036854775808", no, no, kMax64},
        {"99999999999999999999999", no, no, kMax64},
        {"-99999999999999999999999", no, no, kMin64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE('"' + std::string(c.text) + '"');
        EXPECT_EQ(ReadInteger(c.text, kCellInteger), c.cell);
        EXPECT_EQ(ReadInteger(c.text, kFieldInteger), c.field);
        EXPECT_EQ(ReadInteger(c.text, kTypedInteger), c.typed);
    }
}

TEST(IntText, NarrowedToIntRefusesOrClampsWhatDoesNotFit)
{
    struct Case {
        const char* text;
        std::optional<int> cell, typed;
    } cases[] = {
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483647 - 1, -2147483647 - 1},
        {"2147483648", std::nullopt, 2147483647},
        {"-2147483649", std::nullopt, -2147483647 - 1},
        {"99999999999999999999999", std::nullopt, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInteger(c.text), c.cell);
        EXPECT_EQ(ReadInt(c.text, kFieldInteger), c.cell);
        EXPECT_EQ(ReadInt(c.text, kTypedInteger), c.typed);
    }
    EXPECT_EQ(NotAnIntegerMessage("a b"), "'a b' is not a valid integer value");
}

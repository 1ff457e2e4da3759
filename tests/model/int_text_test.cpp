#include "model/int_text.h"

#include <gtest/gtest.h>

using namespace vocalith;

TEST(IntText, ReadsIntegersAsTheStandardConversion)
{
    struct Case { const char* text; std::optional<int> value; } cases[] = {
        {"0", 0}, {"127", 127}, {"  42", 42}, {"-7", -7}, {"+7", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"", std::nullopt}, {" ", std::nullopt}, {"-", std::nullopt}, {"4 ", std::nullopt},
        {"1x", std::nullopt}, {"0x10", std::nullopt}, {"2147483648", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(NotAnIntegerMessage("a b"), "'a b' is not a valid integer value");
}

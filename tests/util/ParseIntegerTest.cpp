/*
 * Checks two integer parsers with tables of texts. ParseWhole takes the entire text as one number
 * within min and max or gives nothing, while ParseLeading takes the number at the start, clamps it
 * to the range and tells how many characters it used. In both, Sign decides which leading signs
 * are accepted.
 */
#include "util/ParseInteger.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

using util::Sign;

constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
// Usable as a marker because it lies far below kMin32, the lowest bound in the table, so no row
// can expect it as a real result.
constexpr int64_t kNone = std::numeric_limits<int64_t>::min(); // nullopt in the table

} // namespace

TEST(ParseInteger, WholeTextOnly) {
    struct Case {
        const char* text;
        Sign sign;
        int64_t min, max, expected;
    };
    // The range applies to the value, not the sign: with min 0, "-0" gives 0 but "-7" gives
    // nothing. The 23-digit texts exceed even int64_t and must be refused, not wrapped round.
    const Case cases[] = {
        {"42", Sign::None, 0, kMax32, 42},
        {"0", Sign::None, 0, kMax32, 0},
        {"007", Sign::None, 0, kMax32, 7},
        {"", Sign::PlusMinus, kMin32, kMax32, kNone},
        {"-", Sign::PlusMinus, kMin32, kMax32, kNone},
        {"+", Sign::PlusMinus, kMin32, kMax32, kNone},
        {"+7", Sign::PlusMinus, kMin32, kMax32, 7},
        {"+7", Sign::Minus, kMin32, kMax32, kNone},
        {"-7", Sign::Minus, kMin32, kMax32, -7},
        {"-7", Sign::None, kMin32, kMax32, kNone},
        {"-7", Sign::PlusMinus, 0, kMax32, kNone},
        {"-0", Sign::PlusMinus, 0, kMax32, 0},
        {"+-7", Sign::PlusMinus, kMin32, kMax32, kNone},
        {" 7", Sign::PlusMinus, kMin32, kMax32, kNone},
        {"7 ", Sign::PlusMinus, kMin32, kMax32, kNone},
        {"4x", Sign::PlusMinus, kMin32, kMax32, kNone},
        {"2147483647", Sign::PlusMinus, kMin32, kMax32, kMax32},
        {"2147483648", Sign::PlusMinus, kMin32, kMax32, kNone},
        {"-2147483648", Sign::PlusMinus, kMin32, kMax32, kMin32},
        {"-2147483649", Sign::PlusMinus, kMin32, kMax32, kNone},
        {"99999999999999999999999", Sign::PlusMinus, kMin32, kMax32, kNone},
        {"-99999999999999999999999", Sign::PlusMinus, kMin32, kMax32, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<int64_t> got = util::ParseWhole(c.text, c.sign, c.min, c.max);
        if (c.expected == kNone) {
            // The streamed *got is evaluated only when the check fails, and then there is a value
            // to show.
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.expected);
        }
    }
}

TEST(ParseInteger, LeadingDigitsClamped) {
    struct Case {
        const char* text;
        Sign sign;
        int64_t min, max, expected;
        // Counts the sign and the digits, so "-12^a" gives 3. A length of 0 tells "no number" from
        // a real 0.
        std::size_t length;
    };
    // Clamping changes the value but not the length: "5000" with max 1000 gives 1000 and still
    // uses 4 characters. A sign without a digit after it is not used at all, so "-x" has length 0.
    const Case cases[] = {
        {"12ab", Sign::None, 0, 1000, 12, 2},
        {"ab", Sign::None, 0, 1000, 0, 0},
        {"", Sign::PlusMinus, kMin32, kMax32, 0, 0},
        {"-", Sign::PlusMinus, kMin32, kMax32, 0, 0},
        {"-x", Sign::PlusMinus, kMin32, kMax32, 0, 0},
        {"-12^a", Sign::PlusMinus, kMin32, kMax32, -12, 3},
        {"+12", Sign::PlusMinus, kMin32, kMax32, 12, 3},
        {"+12", Sign::Minus, kMin32, kMax32, 0, 0},
        {"-12", Sign::None, 0, 1000, 0, 0},
        {"5000", Sign::None, 0, 1000, 1000, 4},
        {"99999999999999999999999", Sign::PlusMinus, kMin32, kMax32, kMax32, 23},
        {"-99999999999999999999999", Sign::PlusMinus, kMin32, kMax32, kMin32, 24},
        {"2147483648", Sign::PlusMinus, kMin32, kMax32, kMax32, 10},
        {"-2147483648", Sign::PlusMinus, kMin32, kMax32, kMin32, 11},
        {"-2147483649", Sign::PlusMinus, kMin32, kMax32, kMin32, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const util::LeadingNumber got = util::ParseLeading(c.text, c.sign, c.min, c.max);
        EXPECT_EQ(got.value, c.expected);
        EXPECT_EQ(got.length, c.length);
    }
}

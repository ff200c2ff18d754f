#include "text/Cp852.h"
#include "text/StringUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The table stands in for iconv: it must give what iconv gives, byte for byte, alone and
// between other text.
TEST(Cp852, EveryByteAsIconvConvertsIt) {
    CStringUtils::CStringConverter iconv("CP852", "UTF-8");
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(CStringUtils::Cp852ToUtf8(one), iconv.Convert(one)) << "byte " << b;
        const std::string between = "a" + one + "\x9F" + one + "z";
        EXPECT_EQ(CStringUtils::Cp852ToUtf8(between), iconv.Convert(between)) << "byte " << b;
    }
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(CStringUtils::Cp852ToUtf8(all), iconv.Convert(all));
}

TEST(Cp852, ReplacesWhatTheOutputHeld) {
    std::string out = "an earlier, longer text";
    CStringUtils::Cp852ToUtf8("\xE6ibenik", out); // Š
    EXPECT_EQ(out, "\xC5\xA0ibenik");
    CStringUtils::Cp852ToUtf8("", out);
    EXPECT_EQ(out, "");
    CStringUtils::Cp852ToUtf8("plain", out);
    EXPECT_EQ(out, "plain");
}

} // namespace

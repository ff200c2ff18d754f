#include "document/Charsets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Concatenation without operator+ (which trips a false -Wrestrict in GCC 12 at -O3).
template <class... Parts> std::string cat(const Parts&... parts) {
    std::string out;
    (out.append(parts), ...);
    return out;
}

std::string utf8ToIso(const std::string& in) {
    CStringUtils::CStringConverter fallback("UTF-8", "ISO-8859-2");
    std::string out = "<";
    DocumentCharsets::appendUtf8ToIso(in, fallback, out);
    return out;
}

std::string isoToCp(const std::string& in) {
    CStringUtils::CStringConverter fallback("ISO-8859-2", "CP1250");
    std::string out = "<";
    DocumentCharsets::appendIsoToCp1250(in, fallback, out);
    return out;
}

std::string iconvOf(const char* from, const char* to, const std::string& in) {
    CStringUtils::CStringConverter c(from, to);
    return cat("<", c.Convert(in));
}

std::string utf8Of(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(Charsets, IsoToCp1250IsIconvForEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(isoToCp(one), iconvOf("ISO-8859-2", "CP1250", one)) << b;
        EXPECT_EQ(isoToCp(cat("a", one, "b")), iconvOf("ISO-8859-2", "CP1250", cat("a", one, "b")))
            << b;
        all += one;
    }
    // A byte iconv refuses ends the output where iconv ends it.
    EXPECT_EQ(isoToCp(all), iconvOf("ISO-8859-2", "CP1250", all));
    EXPECT_EQ(isoToCp(cat(all, all)), iconvOf("ISO-8859-2", "CP1250", cat(all, all)));
    EXPECT_EQ(isoToCp(""), "<");
}

TEST(Charsets, Utf8ToIsoIsIconv) {
    std::vector<std::string> inputs = {"", "Dobar dan!", "\xC4\x8D\xC4\x87\xC5\xBE\xC5\xA1\xC4\x91",
                                       "a\xC2\xA0"
                                       "b"};
    // Every character of the Basic Multilingual Plane's first part alone and inside text;
    // the ones ISO-8859-2 lacks are transliterated or refused by iconv, and then end the text
    // where iconv ends it.
    for (uint32_t cp = 1; cp < 0x3000; ++cp) {
        inputs.push_back(utf8Of(cp));
        inputs.push_back(cat("x", utf8Of(cp), "y\xC5\xA1z"));
    }
    // Malformed sequences.
    for (const char* bad : {"a\xC4", "a\xC4z", "\x80", "a\xE2\x80", "\xF0\x9F\x98\x80 ok",
                            "\xC0\x80", "\xED\xA0\x80"}) {
        inputs.emplace_back(bad);
    }
    for (const std::string& in : inputs) {
        EXPECT_EQ(utf8ToIso(in), iconvOf("UTF-8", "ISO-8859-2", in)) << in;
    }
}

} // namespace

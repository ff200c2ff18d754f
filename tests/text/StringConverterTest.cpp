#include "text/StringUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using CStringUtils::CStringConverter;

namespace {

std::string Convert(const char* from, const char* to, const std::string& input) {
    CStringConverter converter(from, to);
    return converter.Convert(input);
}

// "čćđšž ČĆĐŠŽ" in each encoding the program uses.
const std::string kUtf8 =
    "\xC4\x8D\xC4\x87\xC4\x91\xC5\xA1\xC5\xBE \xC4\x8C\xC4\x86\xC4\x90\xC5\xA0\xC5\xBD";
const std::string kIso = "\xE8\xE6\xF0\xB9\xBE \xC8\xC6\xD0\xA9\xAE";
const std::string kCp1250 = "\xE8\xE6\xF0\x9A\x9E \xC8\xC6\xD0\x8A\x8E";
const std::string kCp852 = "\x9F\x86\xD0\xE7\xA7 \xAC\x8F\xD1\xE6\xA6";

struct Encoded {
    const char* name;
    const std::string* text;
};

const Encoded kEncodings[] = {
    {"UTF-8", &kUtf8}, {"ISO-8859-2", &kIso}, {"CP1250", &kCp1250}, {"CP852", &kCp852}};

} // namespace

TEST(StringConverter, ConvertsCroatianLettersBetweenEveryPairOfEncodings) {
    for (const Encoded& from : kEncodings) {
        for (const Encoded& to : kEncodings) {
            SCOPED_TRACE(std::string(from.name) + " -> " + to.name);
            EXPECT_EQ(Convert(from.name, to.name, *from.text), *to.text);
        }
    }
}

TEST(StringConverter, EmptyInputGivesEmptyResult) {
    EXPECT_EQ(Convert("UTF-8", "CP1250", ""), "");
}

TEST(StringConverter, ResultLongerThanOnePassIsReturnedWhole) {
    // 2500 two-byte letters plus an odd tail: 5003 bytes in, 2503 out, across pass ends.
    std::string input;
    std::string expected;
    for (int i = 0; i < 2500; ++i) {
        input += "\xC5\xA1";
        expected += "\x9A";
    }
    input += "abc";
    expected += "abc";
    EXPECT_EQ(Convert("UTF-8", "CP1250", input), expected);

    // Output that grows: 7000 CP1250 bytes become 14000 UTF-8 bytes.
    const std::string wide(7000, '\x9A');
    std::string wideExpected;
    for (int i = 0; i < 7000; ++i) {
        wideExpected += "\xC5\xA1";
    }
    EXPECT_EQ(Convert("CP1250", "UTF-8", wide), wideExpected);
}

TEST(StringConverter, StopsQuietlyAtInputItCannotConvert) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"last character cut off after its first byte", "ku\xC4\x87\xC4", "ku\xE6"},
        {"invalid byte in the middle",
         "ab\xFF"
         "cd",
         "ab"},
        {"invalid byte first",
         "\xFF"
         "abc",
         ""},
        {"stray continuation byte",
         "a\x80"
         "b",
         "a"},
        {"invalid byte after a full pass",
         std::string(3000, 'x') + "\xFF"
                                  "yz",
         std::string(3000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Convert("UTF-8", "CP1250", c.input), c.expected);
    }
}

TEST(StringConverter, TransliteratesWhatTheTargetLacks) {
    // U+0133 LATIN SMALL LIGATURE IJ and U+2190 LEFTWARDS ARROW: CP1250 has neither.
    EXPECT_EQ(Convert("UTF-8", "CP1250", "\xC4\xB3s \xE2\x86\x90"), "ijs <-");
    // U+20AC EURO SIGN is 0x80 in CP1250 but missing from ISO-8859-2.
    EXPECT_EQ(Convert("UTF-8", "ISO-8859-2", "5 \xE2\x82\xAC"), "5 EUR");
}

// The process locale must not matter: programs that never set one run in "C", where glibc's
// own transliteration turns "ñ" into "?"; a UTF-8 locale gives "n".
TEST(StringConverter, TransliterationIsTheSameInEveryLocale) {
    struct Case {
        const char* from;
        const char* to;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"UTF-8", "ISO-8859-2",
         "Espa\xC3\xB1"
         "a",
         "Espana"},
        {"UTF-8", "CP1250",
         "Espa\xC3\xB1"
         "a",
         "Espana"},
        {"UTF-8", "CP852",
         "Espa\xC3\xB1"
         "a",
         "Espana"},                                                  // what isisbuild writes
        {"UTF-8", "CP852", "5 \xE2\x82\xAC \xC4\x8D", "5 EUR \x9F"}, // €, and č held
        {"UTF-8", "ISO-8859-2", "\xC3\xB8re", "ore"},                // ø
        {"UTF-8", "CP1250",
         "\xC7\x86"
         "ep",
         "d\x9E"
         "ep"}, // ǆ -> dž
        {"UTF-8", "ISO-8859-2",
         "\xC7\x86"
         "ep",
         "d\xBE"
         "ep"},
        {"UTF-8", "CP1250", "\xC4\xB3s \xE2\x86\x90", "ijs <-"},
        {"UTF-8", "ISO-8859-2", "5 \xE2\x82\xAC", "5 EUR"},
        {"UTF-8", "CP1250", "5 \xE2\x82\xAC", "5 \x80"}, // CP1250 has the euro
        {"UTF-8", "CP1250",
         "a\xE4\xB8\xAD"
         "b",
         "a?b"}, // nothing better than ?
        {"UTF-8", "CP1250",
         "\xC3\xB1\xFF"
         "x",
         "n"},                                             // still stops at bad input
        {"UTF-8", "CP1250", "\xC3\xB1\xC3", "n"},          // and at a cut character
        {"CP1250", "ISO-8859-2", "\x80 \x9A", "EUR \xB9"}, // € and š from CP1250
        {"UTF-8", "UTF-8", "\xC3\xB1", "\xC3\xB1"},
        // A value beyond U+10FFFF in the old longer forms is "?", as iconv gives; a surrogate
        // or an overlong form is bad input.
        {"UTF-8", "CP1250", "x\xF4\x90\x80\x80y", "x?y"},
        {"UTF-8", "ISO-8859-2", "x\xF8\x88\x80\x80\x80y\xFC\x84\x80\x80\x80\x80z", "x?y?z"},
        {"UTF-8", "CP1250", "x\xF8\x80\x80\x80\x80y", "x"},
        {"UTF-8", "CP1250", "x\xED\xA0\x80y", "x"},
        {"UTF-8", "CP1250", "x\xF4\x90\x80", "x"},
        // What the transliteration drops leaves nothing, not "?": a zero-width space, a byte
        // order mark, a combining caron after c.
        {"UTF-8", "CP1250",
         "ab\xE2\x80\x8B"
         "cd",
         "abcd"},
        {"UTF-8", "ISO-8859-2",
         "ab\xEF\xBB\xBF"
         "cd",
         "abcd"},
        {"UTF-8", "ISO-8859-2",
         "c\xCC\x8C"
         "as",
         "cas"},
    };
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::vector<std::string> locales = {"C"};
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            locales.push_back(name);
            break;
        }
    }
    for (const std::string& locale : locales) {
        ASSERT_TRUE(std::setlocale(LC_ALL, locale.c_str()));
        for (const Case& c : cases) {
            SCOPED_TRACE(locale + ": " + c.from + " -> " + c.to + " " + c.input);
            EXPECT_EQ(Convert(c.from, c.to, c.input), c.expected);
        }
        // A long text whose every pass ends at a transliterated character.
        std::string input;
        for (int i = 0; i < 2000; ++i) {
            input += "\xC3\xB1";
        }
        EXPECT_EQ(Convert("UTF-8", "CP1250", input), std::string(2000, 'n'));
    }
    std::setlocale(LC_ALL, saved.c_str());
    if (locales.size() == 1) {
        GTEST_SKIP() << "no UTF-8 locale to compare with";
    }
}

TEST(StringConverter, ConverterIsReusable) {
    CStringConverter converter("CP1250", "UTF-8");
    EXPECT_EQ(converter.Convert("\x9A"
                                "a"),
              "\xC5\xA1"
              "a");
    EXPECT_EQ(converter.Convert("ku\xE6"
                                "a"),
              "ku\xC4\x87"
              "a");
}

TEST(StringConverter, UnsupportedEncodingThrows) {
    EXPECT_STREQ(CStringConverter::ConversionNotSupportedException().what(),
                 "Pretvorba između tih kodnih stranica nije podržana.");
    EXPECT_THROW(CStringConverter("UTF-8", "NO-SUCH-ENCODING"),
                 CStringConverter::ConversionNotSupportedException);
    EXPECT_THROW(CStringConverter("NO-SUCH-ENCODING", "UTF-8"),
                 CStringConverter::ConversionNotSupportedException);
}

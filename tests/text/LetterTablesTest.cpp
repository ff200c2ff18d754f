#include "text/StringUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace CStringUtils;

namespace {

// UTF-8 of a code point below U+0800.
std::string Utf8(unsigned codePoint) {
    if (codePoint < 0x80) {
        return std::string(1, static_cast<char>(codePoint));
    }
    return {static_cast<char>(0xC0 | (codePoint >> 6)),
            static_cast<char>(0x80 | (codePoint & 0x3F))};
}

unsigned Code(unsigned codePoint) {
    const std::string s = Utf8(codePoint);
    return s.size() == 1
               ? static_cast<unsigned char>(s[0])
               : (static_cast<unsigned char>(s[0]) << 8) | static_cast<unsigned char>(s[1]);
}

int Sign(int32_t v) {
    return (v > 0) - (v < 0);
}

class LetterTables : public ::testing::Test {
protected:
    void SetUp() override { InitLetterTables(); }
};

} // namespace

TEST_F(LetterTables, WeightsAreDistinctForEveryCharacterBelowU0800AndZeroElsewhere) {
    std::vector<bool> used(65536, false);
    int characters = 0;
    for (unsigned code = 0; code < 65536; ++code) {
        const unsigned lead = code >> 8;
        const unsigned trail = code & 0xFF;
        const bool character = (code >= 1 && code < 0x80) ||
                               (lead >= 0xC2 && lead <= 0xDF && trail >= 0x80 && trail <= 0xBF);
        if (!character) {
            ASSERT_EQ(utf8Weight[code], 0) << std::hex << code;
            continue;
        }
        ASSERT_NE(utf8Weight[code], 0) << std::hex << code;
        ASSERT_FALSE(used[utf8Weight[code]]) << std::hex << code;
        used[utf8Weight[code]] = true;
        ++characters;
    }
    EXPECT_EQ(characters, 0x7FF);
}

TEST_F(LetterTables, WeightsFollowCroatianOrder) {
    const std::vector<std::vector<unsigned>> rows = {
        // space - , ; : . ' " ( ) /
        {0x20, 0x2D, 0x2C, 0x3B, 0x3A, 0x2E, 0x27, 0x22, 0x28, 0x29, 0x2F},
        // a A á Á
        {0x61, 0x41, 0xE1, 0xC1},
        // c C ĉ Ĉ ċ Ċ ç Ç č Č ć Ć ƈ, then d
        {0x63, 0x43, 0x109, 0x108, 0x10B, 0x10A, 0xE7, 0xC7, 0x10D, 0x10C, 0x107, 0x106, 0x188,
         0x64},
        // d D ď Ď ǳ ǆ Ǆ đ Đ ɖ, then e
        {0x64, 0x44, 0x10F, 0x10E, 0x1F3, 0x1C6, 0x1C4, 0x111, 0x110, 0x256, 0x65},
        // s S ś Ś ŝ Ŝ ş Ş ß š Š ʂ, then t
        {0x73, 0x53, 0x15B, 0x15A, 0x15D, 0x15C, 0x15F, 0x15E, 0xDF, 0x161, 0x160, 0x282, 0x74},
        // z Z ź Ź ż Ż ž Ž ƶ
        {0x7A, 0x5A, 0x17A, 0x179, 0x17C, 0x17B, 0x17E, 0x17D, 0x1B6},
        // control < combining acute < space < full stop < 0 < 1 < 9 < other digits < a
        {0x01, 0x301, 0x20, 0x2E, 0x30, 0x31, 0x39, 0x660, 0x61},
        // Latin < Greek < Cyrillic < Armenian < Hebrew < Arabic
        {0x7A, 0x3B1, 0x430, 0x561, 0x5D0, 0x627},
    };
    for (const auto& row : rows) {
        for (std::size_t i = 1; i < row.size(); ++i) {
            EXPECT_LT(utf8Weight[Code(row[i - 1])], utf8Weight[Code(row[i])])
                << std::hex << "U+" << row[i - 1] << " before U+" << row[i];
        }
    }
}

TEST_F(LetterTables, CompareUtf8OrdersCroatianWords) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "Abc", -1},
        {"Abc", "abd", -1},
        {"abc", "abd", -1},
        {"cesta",
         "\xC4\x8D"
         "esta",
         -1}, // cesta < česta
        {"\xC4\x8D"
         "esta",
         "\xC4\x87"
         "esta",
         -1}, // česta < ćesta
        {"\xC4\x87"
         "esta",
         "desta", -1}, // ćesta < desta
        {"\xC4\x8C"
         "esta",
         "\xC4\x87"
         "esta",
         -1}, // Česta < ćesta: case folds first
        {"sat",
         "\xC5\xA1"
         "al",
         -1}, // sat < šal
        {"\xC5\xA1"
         "al",
         "tal", -1}, // šal < tal
        {"zec",
         "\xC5\xBE"
         "aba",
         -1}, // zec < žaba
        {"ab", "abc", -1},
        {"", "a", -1},
        {"\xC5\xA1"
         "al",
         "\xC5\xA1"
         "al",
         0},
        {"", "", 0},
        {"\xC5\xA0"
         "AL",
         "\xC5\xA1"
         "al",
         1}, // ŠAL after šal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " : " + c.b);
        EXPECT_EQ(Sign(CompareUtf8(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(CompareUtf8(c.b, c.a)), -c.sign);
    }
}

TEST_F(LetterTables, CompareUtf8GivesCharactersFromU0800UpWeightZero) {
    // en dash (U+2013) against euro sign (U+20AC): equal from there on, whatever follows.
    EXPECT_EQ(CompareUtf8("ab\xE2\x80\x93zzz", "ab\xE2\x82\xAC"
                                               "aaa"),
              0);
    // Before them the usual order still decides.
    EXPECT_LT(CompareUtf8("aa\xE2\x80\x93zzz", "ab\xE2\x82\xAC"
                                               "aaa"),
              0);
}

TEST_F(LetterTables, CompareUtf8StopsAtTheTerminatorOfACutOffCharacter) {
    // A lead byte right before the terminator: the strings that follow in the buffers
    // must not be read.
    const char a[] = "ab\xC4\0zzz";
    const char b[] = "ab\xC4\0aaa";
    EXPECT_EQ(CompareUtf8(a, b), 0);
    const char c[] = "ab\xE2\x80\0zzz";
    const char d[] = "ab\xE2\x80\0";
    EXPECT_EQ(CompareUtf8(c, d), 0);
    EXPECT_LT(CompareUtf8(a, "ab\xC4\x8D"), 0);
}

// Bytewise order of two sort keys, shorter first where one begins the other.
int KeyOrder(const std::string& a, const std::string& b) {
    auto key = [](const std::string& text) {
        std::vector<unsigned char> k(SortKeyCapacity(text.size()));
        k.resize(SortKeyUtf8(text.c_str(), k.data()));
        return k;
    };
    const std::vector<unsigned char> ka = key(a);
    const std::vector<unsigned char> kb = key(b);
    return ka < kb ? -1 : kb < ka ? 1 : 0;
}

TEST_F(LetterTables, SortKeysOrderAsCompareUtf8) {
    // Every pair, both ways, equal ones included; no two of these differ first in two
    // characters of weight 0 (the case below).
    // clang-format off
    const std::vector<std::string> texts = {
        "", "a", "A", "á", "Á", "ab", "abc", "Abc", "ABC", "abd", "aB", "Ab", "cesta", "Cesta",
        "česta", "Česta", "ćesta", "desta", "dz", "dž", "đ", "Đ", "sat", "šal", "tal", "ss", "ß",
        "à", "À", "ñ", "Ñ", "z", "ž", "Ž", "ƶ", "a b", "a-b", "a,b", "a.b", "a:b", "a'b", "(a)",
        "a/b", "0", "9", "10", "cesta.ulica", "cesta.Ulica", "kamen : Id. 12", "kamen : Id. 7",
        "α", "а", // Greek and Cyrillic
        "a\xE2\x80\x93" "b", "a\xE2\x80\x93" "c", "a\xE2\x80\x93", // en dash
        "a\xE2\x80", "ab\xC4", "abč", "\x80" "a"}; // cut off, stray
    // clang-format on
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            SCOPED_TRACE(a + " : " + b);
            EXPECT_EQ(KeyOrder(a, b), Sign(CompareUtf8(a.c_str(), b.c_str())));
        }
    }
}

TEST_F(LetterTables, SortKeysGoOnWhereCompareUtf8StopsAtWeightZero) {
    // en dash against euro sign: CompareUtf8 calls these equal; the keys go on to what
    // follows, so that a sort still has one order.
    const std::string dashA = "ab\xE2\x80\x93"
                              "a";
    const std::string euroB = "ab\xE2\x82\xAC"
                              "b";
    const std::string dashB = "ab\xE2\x80\x93"
                              "b";
    const std::string euroA = "ab\xE2\x82\xAC"
                              "a";
    EXPECT_EQ(CompareUtf8(dashA.c_str(), euroB.c_str()), 0);
    EXPECT_LT(KeyOrder(dashA, euroB), 0);
    EXPECT_GT(KeyOrder(dashB, euroA), 0);
    EXPECT_EQ(KeyOrder(dashA, euroA), 0);
}

TEST_F(LetterTables, ToUpperUtf8) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"\xC4\x8D\xC4\x87\xC4\x91\xC5\xA1\xC5\xBE", "\xC4\x8C\xC4\x86\xC4\x90\xC5\xA0\xC5\xBD"},
        {"abcxyz 09-!", "ABCXYZ 09-!"},
        {"\xC3\xA0\xC3\x9F", "\xC3\xA0\xC3\x9F"}, // à ß stay
        {"a\xE2\x80\x93"
         "b",
         "A\xE2\x80\x93"
         "B"},                                                    // en dash passes
        {"\xC3\xA1\xC5\x91\xC5\xB1", "\xC3\x81\xC5\x90\xC5\xB0"}, // á ő ű
        {"\xCE\xB1\xD0\xB0", "\xCE\xB1\xD0\xB0"},                 // Greek and Cyrillic stay
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        ToUpperUtf8(text);
        EXPECT_EQ(text, c.out);
        EXPECT_EQ(text.size(), c.in.size());
    }
}

TEST_F(LetterTables, ToUpperUtf8StaysInsideTheBuffer) {
    // Cut-off sequences at the end of exactly sized buffers (ASan sees any overrun).
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a\xC5", "A\xC5"},
        {"\xC5", "\xC5"},
        {"ab\xE2\x80", "AB\xE2\x80"},
        {"a\xE2", "A\xE2"},
        {"\xF0\x9F\x98", "\xF0\x9F\x98"},
        {"\xC5\xA1\xC5", "\xC5\xA0\xC5"},
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(c.in.begin(), c.in.end());
        ToUpperUtf8(buffer.data(), buffer.size());
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.out);
    }
    ToUpperUtf8(nullptr, 0);
}

TEST_F(LetterTables, UpperTableMapsExactlyTheListedLetters) {
    int changed = 0;
    for (unsigned code = 0; code < 65536; ++code) {
        if (utf8Upper[code] != code) {
            ++changed;
        }
    }
    EXPECT_EQ(changed, 66);
    EXPECT_EQ(utf8Upper[Code(0x111)], Code(0x110)); // đ
    EXPECT_EQ(utf8Upper[Code(0xE0)], Code(0xE0));   // à
    EXPECT_EQ(utf8Upper[Code(0xF1)], Code(0xF1));   // ñ
}

TEST(CharCount, CountsCharactersStartingBeforeTheLimit) {
    const char* word = "\xC4\x8D"
                       "a\xC5\xA1"
                       "a"; // čaša, six bytes
    struct Case {
        int32_t bytes;
        int32_t count;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CharCount(word, c.bytes), c.count) << c.bytes;
    }
}

TEST(IsoTables, CaseMappingsAreInverseOnLetters) {
    int letters = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        if (!IsIsoLetter(byte)) {
            EXPECT_EQ(isoLower[b], b);
            EXPECT_EQ(isoUpper[b], b);
            continue;
        }
        ++letters;
        if (isoLower[b] != b) {
            EXPECT_EQ(isoUpper[isoLower[b]], b);
        } else {
            EXPECT_EQ(isoLower[isoUpper[b]], b);
        }
    }
    EXPECT_EQ(letters, 2 * (26 + 40));
    EXPECT_FALSE(IsIsoLetter(0xDF)); // ß
    EXPECT_FALSE(IsIsoLetter(0xFF)); // dot above
    EXPECT_FALSE(IsIsoLetter(0xD7)); // multiplication sign
    EXPECT_TRUE(IsIsoLetter(0xA9));  // Š
    EXPECT_TRUE(IsIsoLetter(0xBE));  // ž
}

TEST(IsoTables, WeightIsAPermutationInCroatianOrder) {
    std::vector<bool> seen(256, false);
    for (int b = 0; b < 256; ++b) {
        EXPECT_FALSE(seen[isoWeight[b]]);
        seen[isoWeight[b]] = true;
    }
    // NUL < NEL < space < nbsp < - < , < . < $ < 0 < 9 < A < Á < C < Č < Ć < D < Đ < S < ß < Š
    // < Z < Ž
    const unsigned char order[] = {0x00, 0x85, 0x20, 0xA0, 0x2D, 0x2C, 0x2E, 0x24,
                                   0x30, 0x39, 0x41, 0xC1, 0x43, 0xC8, 0xC6, 0x44,
                                   0xD0, 0x53, 0xDF, 0xA9, 0x5A, 0xAE};
    for (std::size_t i = 1; i < sizeof order; ++i) {
        EXPECT_LT(isoWeight[order[i - 1]], isoWeight[order[i]]) << i;
    }
    EXPECT_EQ(isoWeight[0xE8], isoWeight[0xC8] + 1); // č right after Č
}

TEST(CompareIso, OrdersCaseInsensitively) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"\xC8"
         "a\xB9"
         "a",
         "\xE8"
         "a\xB9"
         "a",
         0}, // Čaša = čaša
        {"ku\xE6"
         "a",
         "ku\xE6"
         "e",
         -1}, // kuća < kuće
        {"ku\xE6",
         "ku\xE6"
         "a",
         -1}, // kuć < kuća
        {"cesta",
         "\xE8"
         "esta",
         -1}, // cesta < česta
        {"\xE8"
         "esta",
         "\xE6"
         "esta",
         -1}, // česta < ćesta
        {"\xE6"
         "esta",
         "desta", -1}, // ćesta < desta
        {"sat",
         "\xB9"
         "al",
         -1}, // sat < šal
        {"\xB9"
         "al",
         "tal", -1}, // šal < tal
        {"ABC", "abc", 0},
        {"", "", 0},
        {"", "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " : " + c.b);
        EXPECT_EQ(Sign(CompareIso(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(CompareIso(c.b, c.a)), -c.sign);
    }
}

TEST(CompareIso, SortKeysOrderAsCompareIso) {
    const auto keyOrder = [](const std::string& a, const std::string& b) {
        const int c = SortKeyIso(a).compare(SortKeyIso(b));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    // Every byte against every byte, alone and before a letter, and a prefix against its
    // longer string; a zero byte ends the text as it ends CompareIso's.
    std::vector<std::string> texts = {"",
                                      "ku\xE6",
                                      "ku\xE6"
                                      "a",
                                      "KU\xC6"
                                      "A",
                                      "ab",
                                      std::string("a\0z", 3)};
    for (int b = 1; b < 256; ++b) {
        texts.emplace_back(1, static_cast<char>(b));
        texts.push_back(std::string(1, static_cast<char>(b)) + "a");
    }
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            ASSERT_EQ(keyOrder(a, b), Sign(CompareIso(a.c_str(), b.c_str()))) << a << " : " << b;
        }
    }
}

TEST(ToLowerIso, LowersLettersOnly) {
    EXPECT_EQ(ToLowerIso("\xA9KOLA"), "\xB9kola");                 // ŠKOLA -> škola
    EXPECT_EQ(ToLowerIso("\xC8\xC6\xD0\xAE"), "\xE8\xE6\xF0\xBE"); // ČĆĐŽ
    EXPECT_EQ(ToLowerIso("12-3, ?\xDF\xD7"), "12-3, ?\xDF\xD7");
    EXPECT_EQ(ToLowerIso(""), "");
}

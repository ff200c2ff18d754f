/*
 * Runs tokenize over ISO-8859-2 text and compares the tokens, written as short strings, with the
 * expected ones. The helper describe also checks that the token texts joined together give back
 * the input, so each row of the table tests that too. Offsets count bytes, which in this one-byte
 * encoding are also characters.
 */
#include "morphology/Tokenizer.h"

#include <gtest/gtest.h>

#include "text/StringUtils.h"

namespace {

std::string iso(const std::string& utf8) {
    static CStringUtils::CStringConverter c("UTF-8", "ISO-8859-2");
    return c.Convert(utf8);
}

// "w:text@offset" for a word, "s:text@offset" for a separator.
std::vector<std::string> describe(const std::string& text) {
    std::vector<CToken> tokens;
    tokens.emplace_back("stale", 1, 0); // emptied first
    tokenize(text, tokens);
    std::vector<std::string> out;
    std::string joined;
    for (const CToken& t : tokens) {
        out.push_back(std::string(t.kind == CToken::word ? "w:" : "s:") + t.text + "@" +
                      std::to_string(t.offset));
        joined += t.text;
    }
    EXPECT_EQ(joined, text); // every byte is kept
    return out;
}

TEST(Tokenizer, SplitsIntoWordsAndSingleSeparators) {
    using V = std::vector<std::string>;
    // The literals with \xDF and \xA0 are split because a hex escape takes in every hex digit
    // after it, and c, d and b are hex digits. The y after \xB4 is not, so that literal stays
    // whole.
    struct Case {
        std::string text;
        V tokens;
    } cases[] = {
        {"", {}},
        {"Dobar dan!", {"w:Dobar@0", "s: @5", "w:dan@6", "s:!@9"}},
        {"2004.", {"w:2004@0", "s:.@4"}},
        {"A4", {"w:A4@0"}},
        {"e-mail", {"w:e@0", "s:-@1", "w:mail@2"}},
        {"  x", {"s: @0", "s: @1", "w:x@2"}},
        {"a\r\nb", {"w:a@0", "s:\r@1", "s:\n@2", "w:b@3"}},
        {iso("šćž"), {"w:" + iso("šćž") + "@0"}},
        {iso("ŠĆŽĐ"), {"w:" + iso("ŠĆŽĐ") + "@0"}},
        {"ab\xDF"
         "cd",
         {"w:ab@0", "s:\xDF@2", "w:cd@3"}}, // no capital: a separator
        {"a\xA0"
         "b",
         {"w:a@0", "s:\xA0@1", "w:b@2"}},           // no-break space
        {"x\xB4y", {"w:x@0", "s:\xB4@1", "w:y@2"}}, // acute accent sign
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(c.text), c.tokens) << c.text;
    }
}

} // namespace

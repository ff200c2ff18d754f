/*
 * Checks how CDict counts and lists the words of a text. A CPodaci record goes in through addWord,
 * which finds or creates the entry of the form, raises its frequency and links it to shared
 * elements for its lemmas, patterns and extra strings; addRepeat and addRepeats count further
 * occurrences from the entry alone. The lists, their sorting and the form queries then read those
 * entries. Patterns have a notation of their own, covered by the display and matching tests at the
 * end.
 */
#include "morphology/Dict.h"

#include <gtest/gtest.h>

#include "text/StringUtils.h"

namespace {

// The dictionary compares ISO-8859-2 bytes, while these sources are UTF-8. Plain ASCII words are
// the same in both and are passed without conversion.
std::string iso(const std::string& utf8) {
    static CStringUtils::CStringConverter c("UTF-8", "ISO-8859-2");
    return c.Convert(utf8);
}

// Fills a lookup result by hand. The record does not say whether the form is known: that is the
// second argument of addWord.
CPodaci known(const std::string& word, std::vector<std::string> patterns,
              std::vector<CLema> lemmas = {}, std::vector<std::string> extras = {}) {
    CPodaci r;
    r.word = word;
    r.lemmaPatterns = std::move(patterns);
    r.lemmas = std::move(lemmas);
    r.extraStrings = std::move(extras);
    return r;
}

// A record with nothing but the word, for forms without lemmas or patterns.
CPodaci unknownWord(const std::string& word) {
    CPodaci r;
    r.word = word;
    return r;
}

TEST(Dict, ListsFormsAndPatternsInByteOrderWhateverTheOrderAdded) {
    CDict d;
    const std::string ca = iso("čaša"), kuca = iso("kuća"), caPattern = iso("čaš{a|e}");
    // "zub" is added first and last, so entries[0] has two occurrences. The form with č, the one
    // that ends up last, is added second.
    const std::vector<const CDict::FormEntry*> entries = {
        d.addWord(known("zub", {"zub"}), false),   d.addWord(known(ca, {caPattern}), false),
        d.addWord(known("ab", {"a[b|c]"}), false), d.addWord(unknownWord("xyz"), true),
        d.addWord(known(kuca, {}), false),         d.addWord(known("a", {"a"}), false),
        d.addWord(known("zub", {"zub"}), false)};
    // Many more forms, so that the table grows and rehashes: entries stay where they were.
    for (int i = 0; i < 5000; ++i) {
        // Added as unknown, so these 5000 forms stay out of the list of known forms below.
        d.addWord(unknownWord("w" + std::to_string(i)), true);
    }
    EXPECT_EQ(d.findForm("zub"), entries[0]);
    EXPECT_EQ(d.findForm(kuca), entries[4]);
    std::vector<CDict::ListEntry> forms;
    d.listKnownForms(forms);
    std::vector<std::string> order;
    for (const auto& f : forms) {
        order.push_back(f.display + ":" + std::to_string(f.count));
    }
    // Unsigned bytes: "č" (0xE8) after "z"; a proper prefix first.
    EXPECT_EQ(order, (std::vector<std::string>{"a:1", "ab:1", kuca + ":1", "zub:2", ca + ":1"}));
    std::vector<CDict::ListEntry> patterns;
    d.listPatterns(patterns);
    order.clear();
    for (const auto& p : patterns) {
        order.push_back(p.key + ":" + std::to_string(p.count));
    }
    // "kuća" was added without a pattern, so it is missing here although it is a known form. A
    // pattern counts once per occurrence of its form, hence 2 for "zub".
    EXPECT_EQ(order, (std::vector<std::string>{"a:1", "a[b|c]:1", "zub:2", caPattern + ":1"}));
}

// The window's orders: by text (case and Croatian letters as CompareIso orders them) then
// count, or by count then text; equal rows keep their order, and descending is the exact
// reverse, ties included.
TEST(Dict, SortsListsByEitherColumn) {
    // The second field is a key from 1 to 8 that names the row in the expected orders.
    const std::vector<CDict::ListEntry> rows = {
        {iso("čaša"), "1", 2}, {"cesta", "2", 5}, {iso("Čaša"), "3", 2}, {"abc", "4", 5},
        {"ABC", "5", 1},       {"ab", "6", 5},    {iso("ćup"), "7", 1},  {"abc", "8", 5}};
    const auto keys = [](const std::vector<CDict::ListEntry>& list) {
        std::string k;
        for (const CDict::ListEntry& e : list) {
            k += e.key;
        }
        return k;
    };
    // By text, "ABC" and "abc" are equal, so the count decides: row 5 with 1 goes before rows 4
    // and 8 with 5. Those two tie in both columns and keep their order, 4 then 8; descending gives
    // 8 then 4.
    struct Case {
        int32_t column;
        bool descending;
        const char* order;
    };
    for (const Case& c : {Case{0, false, "65482137"}, Case{0, true, "73128456"},
                          Case{1, false, "57136482"}, Case{1, true, "28463175"}}) {
        // sortList works in place, so each case starts from a fresh copy of the rows.
        std::vector<CDict::ListEntry> list = rows;
        CDict::sortList(list, c.column, c.descending);
        EXPECT_EQ(keys(list), c.order) << c.column << " " << c.descending;
    }
}

TEST(Dict, CountsFormsAndPatterns) {
    CDict d;
    const std::string kuca = iso("kuća"), kuce = iso("kuće"), pattern = iso("kuć{a|e}");
    // Both forms share one pattern and one lemma but differ in the lemma's tags.
    const CPodaci a = known(kuca, {pattern}, {{kuca, {"n.f.sg.nom"}}});
    const CPodaci e = known(kuce, {pattern}, {{kuca, {"n.f.sg.gen", "n.f.pl.nom"}}});
    const CDict::FormEntry* first = d.addWord(a, false);
    EXPECT_EQ(d.addWord(a, false), first); // entries never move
    d.addWord(a, false);
    d.addWord(e, false);
    d.addWord(e, false);
    d.addWord(unknownWord("je"), true);

    EXPECT_EQ(first->second.frequency, 3);
    EXPECT_EQ(first->second.patternRefs.size(), 3u); // one reference per occurrence
    const CElemDict& elem = *first->second.patternRefs[0];
    // Three occurrences of "kuća" and two of "kuće" give 5 on the shared element. The next two
    // counters stay at 1, so they do not count occurrences.
    EXPECT_EQ(elem.asPattern, 5);
    EXPECT_EQ(elem.solePattern, 1);
    EXPECT_EQ(elem.knownAsPattern, 1);
    EXPECT_EQ(elem.asLemma, 0);
    const CElemDict& lemma = *first->second.lemmaRefs[0];
    EXPECT_EQ(lemma.asLemma, 5);
    EXPECT_EQ(lemma.tags, std::vector<std::string>{"n.f.sg.nom"}); // from the creating lemma

    EXPECT_EQ(d.countKnownForms(), 2);
    // The stale row shows that the list is replaced, not appended to.
    std::vector<CDict::ListEntry> forms = {{"stale", "", 1}};
    d.listKnownForms(forms);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].display, kuca);
    EXPECT_EQ(forms[0].count, 3);
    EXPECT_EQ(forms[1].display, kuce);
    EXPECT_EQ(forms[1].count, 2);

    EXPECT_EQ(d.countPatterns(), 1);
    std::vector<CDict::ListEntry> patterns;
    d.listPatterns(patterns);
    ASSERT_EQ(patterns.size(), 1u);
    // The display has parentheses for braces; the key keeps the raw pattern, which the form
    // queries take.
    EXPECT_EQ(patterns[0].display, iso("kuć(a|e)"));
    EXPECT_EQ(patterns[0].key, pattern);
    EXPECT_EQ(patterns[0].count, 5);

    // An unknown form is left out of countKnownForms but can still be found, with its own
    // frequency.
    const CDict::FormEntry* je = d.findForm("je");
    ASSERT_NE(je, nullptr);
    EXPECT_TRUE(je->second.unknown);
    EXPECT_EQ(je->second.frequency, 1);
    EXPECT_TRUE(je->second.lemmaRefs.empty());
}

TEST(Dict, RepeatCountsLikeAddWord) {
    // The lemma "voda" stands twice with "voditi" between, so one occurrence adds 2 to its count
    // and the three occurrences give 6.
    const CPodaci r = known("vode", {"vod{a|e}", "vod{a|e}x"},
                            {{"voda", {"g"}}, {"voditi", {"v"}}, {"voda", {"p"}}}, {"e1"});
    CDict viaAdd;
    CDict viaRepeat;
    const CDict::FormEntry* a = nullptr;
    const CDict::FormEntry* b = viaRepeat.addWord(r, false);
    for (int i = 0; i < 3; ++i) {
        a = viaAdd.addWord(r, false);
    }
    // One addWord and two repeats have to equal three addWord calls.
    viaRepeat.addRepeat(*b);
    viaRepeat.addRepeat(*b);
    EXPECT_EQ(a->second.frequency, b->second.frequency);
    ASSERT_EQ(a->second.lemmaRefs.size(), b->second.lemmaRefs.size());
    EXPECT_EQ(a->second.patternRefs.size(), b->second.patternRefs.size());
    EXPECT_EQ(a->second.extraRefs.size(), b->second.extraRefs.size());
    // Walks the elements of both dictionaries side by side, so they also have to be created in the
    // same order.
    auto x = viaAdd.elements().begin();
    auto y = viaRepeat.elements().begin();
    for (; x != viaAdd.elements().end(); ++x, ++y) {
        EXPECT_EQ(x->text, y->text);
        EXPECT_EQ(x->asLemma, y->asLemma) << x->text;
        EXPECT_EQ(x->asPattern, y->asPattern) << x->text;
        EXPECT_EQ(x->asExtra, y->asExtra) << x->text;
        EXPECT_EQ(x->soleLemma, y->soleLemma) << x->text;
        EXPECT_EQ(x->soleExtra, y->soleExtra) << x->text;
    }
    EXPECT_EQ(viaAdd.findElement("voda")->asLemma, 6); // A B A per word
}

// The lists read as one block per occurrence, however they are kept: the same block again
// and again, or (only through a caller that passes another record for the same form) blocks
// that differ.
TEST(Dict, ListsHoldOneBlockPerOccurrence) {
    const CPodaci ab = known("vode", {"p"}, {{"a", {}}, {"b", {}}});
    const CPodaci c = known("vode", {}, {{"c", {}}});
    // Reads the list once by iterator and once by index, so a result is the list's content twice
    // and both ways of access have to agree.
    auto texts = [](const CRefList& refs) {
        std::string out;
        for (const CElemDict* e : refs) {
            out += e->text;
        }
        for (std::size_t i = 0; i < refs.size(); ++i) {
            out += refs[i]->text; // the same again, by index
        }
        return out;
    };
    CDict same;
    const CDict::FormEntry* s = same.addWord(ab, false);
    same.addWord(ab, false);
    // Two words and two repeats make 4 occurrences: 8 lemma references and 4 pattern references,
    // the latter read as 8 letters.
    same.addRepeats(*s, 2);
    EXPECT_EQ(s->second.lemmaRefs.size(), 8u);
    EXPECT_EQ(texts(s->second.lemmaRefs), "abababababababab");
    EXPECT_EQ(texts(s->second.patternRefs), "pppppppp");
    EXPECT_TRUE(s->second.extraRefs.empty());
    EXPECT_EQ(s->second.extraRefs.size(), 0u);

    CDict differing;
    const CDict::FormEntry* d = differing.addWord(ab, false);
    differing.addWord(ab, false);
    differing.addWord(c, false);
    // Blocks of different length: ab, ab, c. The third record has no pattern, so only two pattern
    // references exist.
    EXPECT_EQ(texts(d->second.lemmaRefs), "ababcababc");
    EXPECT_EQ(texts(d->second.patternRefs), "pppp");
    EXPECT_TRUE(differing.formHasLemma(*d, "c"));
    differing.addRepeat(*d); // repeats the first 5 / 3 references, as it always has
    // 5 references over 3 occurrences is 1 in integer division, so just the leading "a" is
    // appended: "ababc" becomes "ababca".
    EXPECT_EQ(texts(d->second.lemmaRefs), "ababcaababca");
}

TEST(Dict, OneElementForAStringInTwoRoles) {
    CDict d;
    d.addWord(known("dobro", {"dobar"}, {{"dobro", {"adv"}}, {"dobar", {"adj"}}}), false);
    d.addWord(known("dobra", {"dobar"}, {{"dobar", {"adj"}}}), false);
    // One element carries both roles: "dobar" is the pattern of two forms and a lemma of the same
    // two, and each role has its own counter.
    const CElemDict& dobar = *d.findElement("dobar");
    EXPECT_EQ(dobar.asLemma, 2);
    EXPECT_EQ(dobar.asPattern, 2);
    EXPECT_TRUE(dobar.tags.empty()); // created as a pattern first
    EXPECT_EQ(dobar.soleLemma, 1);   // "dobra" has exactly one lemma
    std::vector<CDict::ListEntry> patterns;
    d.listPatterns(patterns);
    ASSERT_EQ(patterns.size(), 1u); // "dobro" is only a lemma
    EXPECT_EQ(patterns[0].key, "dobar");
}

TEST(Dict, PatternsOfUnknownFormsAreNotListed) {
    CDict d;
    d.addWord(known("xyz", {"xy[z]"}), true);
    // The count and the list differ here: countPatterns includes the pattern of an unknown form,
    // listPatterns leaves it out.
    EXPECT_EQ(d.countPatterns(), 1);
    std::vector<CDict::ListEntry> patterns;
    d.listPatterns(patterns);
    EXPECT_TRUE(patterns.empty());
    EXPECT_EQ(d.countKnownForms(), 0);
}

TEST(Dict, FormQueries) {
    CDict d;
    const auto* pisem =
        d.addWord(known(iso("pišem"), {"pis[ati|anje]"}, {{"pisati", {"v"}}}), false);
    // Has a lemma and no pattern, the case in which firstPattern returns an empty string.
    const auto* bare = d.addWord(known("sam", {}, {{"biti", {"v"}}}), false);
    EXPECT_TRUE(d.formHasLemma(*pisem, "pisati"));
    EXPECT_FALSE(d.formHasLemma(*pisem, "pisanje"));
    // A query may give the raw pattern or one of the words it stands for; the bare stem of a
    // bracket pattern is neither.
    EXPECT_TRUE(d.formHasPattern(*pisem, "pis[ati|anje]"));
    EXPECT_TRUE(d.formHasPattern(*pisem, "pisanje"));
    EXPECT_FALSE(d.formHasPattern(*pisem, "pis"));
    EXPECT_EQ(d.firstPattern(*pisem), "pis[ati|anje]");
    EXPECT_EQ(d.firstPattern(*bare), "");
}

TEST(Dict, PatternNotation) {
    // Square brackets list whole words, so the stem is repeated before each alternative, including
    // a stem that itself has braces. Braces hold optional endings and are shown as parentheses.
    // Text after the closing bracket joins the last alternative alone: "ab[c|d]e" gives
    // "abc,abde".
    struct Display {
        const char* pattern;
        const char* display;
    } displays[] = {
        {"pis[ati|anje]", "pisati,pisanje"},
        {"ab[c|d]e", "abc,abde"},
        {"kuc{a|e}", "kuc(a|e)"},
        {"knjiga", "knjiga"},
        {"", ""},
        {"a{b}[c|d]", "a(b)c,a(b)d"},
    };
    for (const auto& c : displays) {
        EXPECT_EQ(CDict::patternDisplay(c.pattern), c.display) << c.pattern;
    }
    // With braces the stem matches alone or with one ending: "kuc", "kuca" and "kuce", but not
    // "kucae". With brackets an alternative is required, so "pis" fails. A text after the bracket
    // is not needed for a match, as "abd" shows.
    struct Match {
        const char* pattern;
        const char* text;
        bool matches;
    } matches[] = {
        {"pis[ati|anje]", "pisati", true}, {"pis[ati|anje]", "pisanje", true},
        {"pis[ati|anje]", "pis", false},   {"kuc{a|e}", "kuc", true},
        {"kuc{a|e}", "kuca", true},        {"kuc{a|e}", "kuce", true},
        {"kuc{a|e}", "kucae", false},      {"ab[c|d]e", "abc", true},
        {"ab[c|d]e", "abd", true},         {"ab[c|d]e", "abce", false},
        {"knjiga", "knjiga", true},        {"knjiga", "knjig", false},
    };
    for (const auto& c : matches) {
        EXPECT_EQ(CDict::patternMatches(c.pattern, c.text), c.matches)
            << c.pattern << " / " << c.text;
    }
}

// A stem of 20,000 bytes with 20,000 alternatives would display as a 400 MB line.
TEST(Dict, PatternDisplayIsBounded) {
    const std::string stem(20000, 'a');
    std::string hostile = stem + "[";
    for (int i = 0; i < 20000; ++i) {
        hostile += i == 0 ? "b" : "|b";
    }
    hostile += "]";
    const std::string shown = CDict::patternDisplay(hostile);
    // The stem is longer than maxPatternDisplay, so the cut falls inside it and no alternative is
    // seen.
    EXPECT_EQ(shown, std::string(CDict::maxPatternDisplay, 'a') + "...");
    // The bound also holds for plain text without brackets.
    EXPECT_EQ(CDict::patternDisplay(std::string(20000, 'x')),
              std::string(CDict::maxPatternDisplay, 'x') + "...");
    // Matching is not shortened like the display: the whole stem is compared, and the two kinds of
    // brackets keep their different treatment of a bare stem.
    EXPECT_TRUE(CDict::patternMatches(hostile, stem + "b"));
    EXPECT_FALSE(CDict::patternMatches(hostile, stem));
    EXPECT_TRUE(CDict::patternMatches(stem + "{b|c}", stem));

    // A long but plausible pattern is shown whole, exactly.
    const std::string longStem(60, 's');
    std::string pattern = longStem + "[";
    std::string expected;
    for (int i = 0; i < 60; ++i) {
        const std::string ending = "e" + std::to_string(i);
        pattern += (i ? "|" : "") + ending;
        expected += (i ? "," : "") + longStem + ending;
    }
    pattern += "]";
    // 60 stems of 60 bytes, 170 bytes of endings and 59 commas make 3829 bytes. The assertion
    // keeps the premise visible: with a smaller maximum the display would be cut and the
    // comparison below would no longer test a whole pattern.
    ASSERT_LT(expected.size(), CDict::maxPatternDisplay);
    EXPECT_EQ(CDict::patternDisplay(pattern), expected);
}

} // namespace

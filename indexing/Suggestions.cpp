#include "indexing/Suggestions.h"

#include "document/Commands.h"
#include "text/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <unordered_set>

namespace {

constexpr double kHeadingWeight = 1.5;
constexpr double kAmbiguousWeight = 0.7;
constexpr double kAmountWeight = 0.25;
constexpr double kNamedWeight = 0.4;
constexpr double kAloneWeight = 0.5;
constexpr double kCompoundWeight = 0.4;

bool IsWord(const CXmlTree::CData& data) {
    return data.type == CXmlTree::knownWord || data.type == CXmlTree::unknownWord;
}

bool IsToken(const CXmlTree& tree, const CXmlTree::CNode* node) {
    return tree.type(node) != CXmlTree::element;
}

// Punctuation no term spans: the run of words ends there.
bool EndsRun(char c) {
    return std::strchr(".!?;:()[]/\"", c) != nullptr && c != '\0';
}

// Where a sentence may begin after it: the next word may be capitalised as any first word.
bool EndsSentence(char c) {
    return std::strchr(".!?:", c) != nullptr && c != '\0';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool Small(char c) {
    return CStringUtils::isoLower[static_cast<unsigned char>(c)] == static_cast<unsigned char>(c);
}

bool OneOf(std::string_view word, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Numerals and words that count what follows: "deset tisuća eura", "30-ak milijardi kuna" and
// "stotine milijuna kuna" are amounts as "5 kuna" is. ISO-8859-2, as the document's forms.
bool CountWord(std::string_view lower) {
    return OneOf(lower, {"ak",
                         "jedan",
                         "jedna",
                         "dva",
                         "dvije",
                         "tri",
                         "\xe8"
                         "etiri",
                         "pet",
                         "\xb9"
                         "est",
                         "sedam",
                         "osam",
                         "devet",
                         "deset",
                         "desetak",
                         "dvadeset",
                         "trideset",
                         "pedeset",
                         "sto",
                         "stotinu",
                         "stotine",
                         "stotinjak",
                         "tisu\xe6"
                         "a",
                         "tisu\xe6"
                         "e",
                         "tisu\xe6"
                         "u",
                         "milijun",
                         "milijuna",
                         "milijarda",
                         "milijarde",
                         "milijardi",
                         "mil",
                         "mlrd",
                         "pola",
                         "hundred",
                         "hundreds",
                         "thousand",
                         "thousands",
                         "million",
                         "millions",
                         "billion",
                         "billions"});
}

// English words that never stand for a concept alone: "will" is the auxiliary in a text far
// more often than a testament, "may" a verb more often than the month.
bool EnglishFunctionWord(std::string_view lower) {
    return OneOf(lower, {"a",    "an",   "and",   "any",   "are",   "as",     "at",    "be",
                         "been", "but",  "by",    "can",   "could", "do",     "does",  "each",
                         "for",  "from", "had",   "has",   "have",  "if",     "in",    "into",
                         "is",   "it",   "its",   "may",   "might", "must",   "no",    "not",
                         "of",   "on",   "or",    "other", "shall", "should", "such",  "that",
                         "the",  "this", "these", "those", "to",    "under",  "upon",  "was",
                         "were", "will", "with",  "would", "you",   "your",   "which", "who"});
}

// English names of peoples and their languages are capitalised adjectives: "German law" is
// law, while "Source form" or "Larger Work" is a defined name.
bool EnglishDemonym(std::string_view lower) {
    return lower.ends_with("an") || lower.ends_with("ish") || lower.ends_with("ese") ||
           lower.ends_with("ch") || lower.ends_with("ic") || lower.ends_with("i");
}

// A verb's lemma is its infinitive.
bool VerbLemma(std::string_view lemma) {
    return lemma.size() > 3 && (lemma.ends_with("ti") || lemma.ends_with("\xe6i")); // "ći"
}

// The descriptor of a term, for ordering the terms found at one span.
struct Found {
    int32_t descriptor;
    int32_t term;
};

} // namespace

// Collects the runs of words of each paragraph and matches them when the paragraph ends.
class CSuggestions::Walker : public CTreeTraversal {
public:
    Walker(const CTermIndex& termIndex, const Commands& styleTable,
           const std::unordered_set<const CDict::FormEntry*>& smallForms,
           std::vector<Occurrence>& output)
        : index(termIndex), commands(styleTable), inSmallLetters(smallForms), out(output) {}

protected:
    void begin() override {}
    void end() override { EndBlock(); }

    void enter(const CXmlTree::CData& data) override {
        if (data.type == CXmlTree::element) {
            if (!Inline(data)) {
                EndBlock();
                headings.push_back(Heading(data));
            }
            return;
        }
        const CXmlTree::CNode* node = currentNode();
        if (!blockFirst) {
            blockFirst = node;
        }
        blockLast = node;
        tokens.push_back({node, blockBytes});
        blockBytes += data.text.size();
        if (IsWord(data)) {
            Word word;
            word.node = node;
            word.entry = data.dictEntry;
            word.token = static_cast<uint32_t>(tokens.size() - 1);
            word.sentenceStart = sentenceStart;
            word.afterNumber = afterNumber;
            word.previous = previousWord;
            word.quoted = quoted;
            word.compound = hyphenJoin;
            word.afterName = afterName;
            if (hyphenJoin && !words.empty() && !words.back().comma) {
                words.back().compound = true;
            }
            const std::string_view text = data.text;
            word.capital = !Small(text[0]);
            word.capitals = CTermIndex::InCapitals(text);
            afterName = word.capital && !word.capitals && !sentenceStart && data.dictEntry &&
                        !EnglishDemonym(data.dictEntry->first);
            capitalWords += word.capitals ? 1 : 0;
            ++blockWords;
            if (text.size() > 3) {
                ++longWords;
                titleWords += word.capital ? 1 : 0;
            }
            words.push_back(word);
            sentenceStart = false;
            afterNumber = IsDigit(text[0]);
            previousWord = afterNumber ? nullptr : data.dictEntry;
            lastSpace = false;
            lastWord = true;
            hyphenJoin = false;
            endsSentence = false;
            return;
        }
        const char c = data.text.empty() ? '\0' : data.text[0];
        // "no-charge", "royalty-free": a word joined to another by a hyphen is part of it.
        hyphenJoin = c == '-' && lastWord && data.text.size() == 1;
        lastWord = false;
        if (!IsSpace(c) && c != '"') {
            afterName = false;
        }
        if (!IsSpace(c)) {
            endsSentence = c == '.' || c == '!' || c == '?';
        }
        if (IsDigit(c)) {
            afterNumber = true;
            previousWord = nullptr;
        } else if (!IsSpace(c) && c != '.' && c != ',') {
            afterNumber = false;
            previousWord = nullptr;
        }
        if (c == ',') {
            Word comma;
            comma.node = node;
            comma.token = static_cast<uint32_t>(tokens.size() - 1);
            comma.comma = true;
            words.push_back(comma);
        } else if (EndsRun(c) || (c == '-' && lastSpace) ||
                   (static_cast<unsigned char>(c) >= 0x80 && lastSpace)) {
            EndRun();
        }
        if (EndsSentence(c)) {
            sentenceStart = true;
        }
        if (c == '"') {
            quoted = !quoted;
        }
        lastSpace = IsSpace(c);
    }

    void leave(const CXmlTree::CData& data) override {
        if (data.type == CXmlTree::element && !Inline(data)) {
            EndBlock();
            if (!headings.empty()) {
                headings.pop_back();
            }
        }
    }

private:
    struct Word {
        const CXmlTree::CNode* node = nullptr;
        const CDict::FormEntry* entry = nullptr;
        uint32_t token = 0; // in tokens
        bool sentenceStart = false;
        bool capital = false;
        bool capitals = false;
        bool afterNumber = false;                   // digits just before it
        const CDict::FormEntry* previous = nullptr; // the word just before it, if any
        bool quoted = false;
        bool comma = false;
        bool compound = false;  // joined to a neighbour by a hyphen
        bool afterName = false; // just after a capitalised word inside a sentence
    };
    struct Token {
        const CXmlTree::CNode* node;
        std::size_t offset; // bytes of the paragraph before it
    };
    struct Span {
        int32_t start;
        int32_t length;
        uint32_t node;
        bool own;
    };

    const StyleClass* Style(const CXmlTree::CData& data) const {
        return data.styleNum > 0 && data.styleNum <= commands.count()
                   ? &commands.item(data.styleNum - 1)
                   : nullptr;
    }
    bool Inline(const CXmlTree::CData& data) const {
        const StyleClass* style = Style(data);
        return style && std::strcmp(style->htmlTag.c_str(), "span") == 0;
    }
    bool Heading(const CXmlTree::CData& data) const {
        const StyleClass* style = Style(data);
        const char* tag = style ? style->htmlTag.c_str() : "";
        return (tag[0] == 'h' || tag[0] == 'H') && tag[1] >= '1' && tag[1] <= '6' && !tag[2];
    }

    // How a word is read: 0 small letters, 1 capitalised as a first word, 2 capitalised inside
    // a sentence, 3 in capitals (an abbreviation), 4 the verb before an infinitive.
    int32_t ReadingOf(const Word& word, bool verb) const {
        if (verb) {
            return 4;
        }
        if (word.capitals) {
            return capitalBlock && !titleBlock ? 1 : 3;
        }
        if (word.capital) {
            // A quoted capitalised word is a defined term even in a title: "Executable Form".
            return word.sentenceStart || (capitalBlock && !word.quoted) ? 1 : 2;
        }
        return 0;
    }

    // The keys of a document word, worked out once per distinct form and reading.
    const std::vector<uint32_t>& KeysOf(const Word& word, int32_t reading) {
        if (word.comma) {
            return commaKeys;
        }
        const CDict::FormEntry* entry = word.entry;
        auto& cache = formKeys[reading];
        auto it = cache.find(entry);
        if (it != cache.end()) {
            return it->second;
        }
        std::vector<uint32_t> keys;
        auto add = [&keys](uint32_t key) {
            if (key != CTermIndex::noKey &&
                std::find(keys.begin(), keys.end(), key) == keys.end()) {
                keys.push_back(key);
            }
        };
        if (entry) {
            const bool lemmas =
                index.matchesLemmas() && !entry->second.unknown && !entry->second.lemmaRefs.empty();
            const bool capital = reading == 1 || reading == 2 || reading == 3;
            bool name = false;
            if (lemmas) {
                for (const CElemDict* lemma : entry->second.lemmaRefs) {
                    name = name || (!lemma->text.empty() && !Small(lemma->text[0]));
                }
            } // Inside a sentence a capitalised word is a name where it can be one.
            const bool plain = reading != 2 || (lemmas ? !name : inSmallLetters.count(entry) > 0);
            if (lemmas) {
                for (const CElemDict* lemma : entry->second.lemmaRefs) {
                    if (reading == 4 && !VerbLemma(lemma->text)) {
                        continue;
                    }
                    if (plain) {
                        add(index.lemmaKey(lemma->text, false));
                    }
                    if (capital) {
                        add(index.lemmaKey(lemma->text, true));
                    }
                }
            } else {
                if (plain) {
                    add(index.formKey(entry->first, false));
                    add(index.spellingKey(entry->first));
                }
                if (capital) {
                    add(index.nameFormKey(entry->first));
                }
            }
            if (reading == 3) {
                add(index.formKey(entry->first, true));
            }
        }
        return cache.emplace(entry, std::move(keys)).first->second;
    }

    // What a form's lemmas say about it, worked out once per form.
    struct Facts {
        bool ambiguous = false;        // several lemmas, a name's among them
        bool ambiguousInSmall = false; // several lemmas, a name's aside
        bool verb = false;             // a verb among its lemmas
        bool infinitive = false;       // an infinitive, or "da"
        bool function = false;         // an English function word
    };
    const Facts& FactsOf(const CDict::FormEntry* entry) {
        static const Facts none;
        if (!entry) {
            return none;
        }
        auto it = facts.find(entry);
        if (it != facts.end()) {
            return it->second;
        }
        Facts f;
        if (!index.matchesLemmas()) {
            f.function = EnglishFunctionWord(entry->first);
        } else if (!entry->second.unknown) {
            const CElemDict* any = nullptr;
            const CElemDict* small = nullptr;
            for (const CElemDict* lemma : entry->second.lemmaRefs) {
                f.ambiguous = f.ambiguous || (any && any->text != lemma->text);
                any = lemma;
                if (Small(lemma->text[0])) {
                    f.ambiguousInSmall =
                        f.ambiguousInSmall || (small && small->text != lemma->text);
                    small = lemma;
                }
                if (VerbLemma(lemma->text)) {
                    f.verb = true;
                    f.infinitive = f.infinitive || lemma->text == entry->first;
                }
            }
        }
        // "da" is too short for the lexicon.
        f.infinitive = f.infinitive || (index.matchesLemmas() && entry->first == "da");
        return facts.emplace(entry, f).first->second;
    }

    // Several readings of one form: distinct lemmas, a name's aside for a word in small letters.
    bool Ambiguous(const Word& word) {
        const Facts& f = FactsOf(word.entry);
        return word.capital ? f.ambiguous : f.ambiguousInSmall;
    }

    // "mora biti", "mora da": a verb form before an infinitive or "da".
    bool BeforeInfinitive(std::size_t at) {
        if (!index.matchesLemmas() || at + 1 >= matched.size() || matched[at + 1].comma ||
            !FactsOf(matched[at].entry).verb) {
            return false;
        }
        return FactsOf(matched[at + 1].entry).infinitive;
    }

    void EndRun() {
        while (!words.empty() && words.back().comma) {
            words.pop_back();
        }
        if (!words.empty()) {
            runs.push_back(std::move(words));
        }
        words.clear();
    }

    void EndBlock() {
        EndRun();
        // In capitals, or a short title with every longer word capitalised and no full stop:
        // ordinary words.
        titleBlock = blockWords <= 12 && titleWords == longWords && longWords >= 2 &&
                     capitalWords * 2 < blockWords && !endsSentence;
        capitalBlock = (blockWords >= 4 && capitalWords * 10 >= blockWords * 7) || titleBlock;
        blockKeys.clear();
        for (std::vector<Word>& one : runs) {
            matched.swap(one);
            Match();
        }
        std::sort(blockKeys.begin(), blockKeys.end());
        blockKeys.erase(std::unique(blockKeys.begin(), blockKeys.end()), blockKeys.end());
        // A qualified term without its qualifier's evidence in the paragraph is no occurrence.
        const auto from = out.begin() + static_cast<std::ptrdiff_t>(blockStart);
        out.erase(std::remove_if(from, out.end(),
                                 [&](const Occurrence& o) {
                                     const CTermIndex::Term& term =
                                         index.terms()[static_cast<std::size_t>(o.term)];
                                     if (!term.needsQualifier) {
                                         return false;
                                     }
                                     for (const uint32_t key : index.qualifierKeys(o.term)) {
                                         if (std::binary_search(blockKeys.begin(), blockKeys.end(),
                                                                key)) {
                                             return false;
                                         }
                                     }
                                     return true;
                                 }),
                  out.end());
        auto inBlock = [&](std::span<const uint32_t> keys) {
            return std::any_of(keys.begin(), keys.end(), [&](uint32_t key) {
                return std::binary_search(blockKeys.begin(), blockKeys.end(), key);
            });
        };
        for (std::size_t i = blockStart; i < out.size(); ++i) {
            out[i].blockFirst = blockFirst;
            out[i].blockLast = blockLast;
            const std::span<const uint32_t> context = index.contextKeys(out[i].term);
            if (!context.empty() && !inBlock(context)) {
                out[i].weight *= kAloneWeight;
                out[i].alone = true;
            }
        }
        blockStart = out.size();
        blockFirst = nullptr;
        blockLast = nullptr;
        runs.clear();
        tokens.clear();
        blockBytes = 0;
        blockWords = 0;
        capitalWords = 0;
        longWords = 0;
        titleWords = 0;
        sentenceStart = true;
        afterNumber = false;
        previousWord = nullptr;
        lastSpace = false;
        lastWord = false;
        hyphenJoin = false;
        afterName = false;
        quoted = false;
        endsSentence = false;
    }

    // The trie nodes one word further from those of `frontier`, through the keys of word
    // `j` of the run, into `next`.
    void Step(int32_t j) {
        next.clear();
        for (const uint32_t node : frontier) {
            for (const uint32_t key : *runKeys[static_cast<std::size_t>(j)]) {
                const uint32_t child = index.next(node, key);
                if (child != 0 && next.size() < CTermIndex::maxPaths &&
                    std::find(next.begin(), next.end(), child) == next.end()) {
                    next.push_back(child);
                }
            }
        }
    }

    void Match() {
        const auto n = static_cast<int32_t>(matched.size());
        runKeys.clear();
        for (std::size_t j = 0; j < matched.size(); ++j) {
            const std::vector<uint32_t>* keys = &KeysOf(matched[j], ReadingOf(matched[j], false));
            if (!matched[j].comma && BeforeInfinitive(j)) {
                keys = &KeysOf(matched[j], ReadingOf(matched[j], true));
            }
            runKeys.push_back(keys);
            blockKeys.insert(blockKeys.end(), keys->begin(), keys->end());
        }
        spans.clear();
        for (int32_t i = 0; i < n; ++i) {
            frontier.assign(1, CTermIndex::root);
            for (int32_t j = i; j < n && j - i < index.longestTerm() && !frontier.empty(); ++j) {
                Step(j);
                for (const uint32_t node : next) {
                    if (!index.termsAt(node).empty()) {
                        spans.push_back({i, j - i + 1, node, index.ownTermAt(node)});
                    }
                }
                frontier.swap(next);
            }
        }
        if (spans.empty()) {
            return;
        }
        // Longest first, a descriptor's own term before another's UF of as many words (the
        // specific "nezaposlenost mladih" over the UF "stopa nezaposlenosti"), then the
        // earlier: an occurrence overlapping one already taken is a lesser reading of them.
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
            if (a.length != b.length) {
                return a.length > b.length;
            }
            if (a.own != b.own) {
                return a.own;
            }
            if (a.start != b.start) {
                return a.start < b.start;
            }
            return a.node < b.node;
        });
        taken.assign(static_cast<std::size_t>(n), false);
        const std::size_t firstNew = out.size();
        for (std::size_t s = 0; s < spans.size();) {
            std::size_t e = s;
            while (e < spans.size() && spans[e].start == spans[s].start &&
                   spans[e].length == spans[s].length) {
                ++e;
            }
            const Span& span = spans[s];
            const auto from = taken.begin() + span.start;
            if (std::find(from, from + span.length, true) == from + span.length) {
                std::fill(from, from + span.length, true);
                Emit(s, e);
            }
            s = e;
        }
        Coordinated();
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(firstNew), out.end(),
                  [](const Occurrence& a, const Occurrence& b) {
                      return a.position != b.position ? a.position < b.position
                                                      : a.descriptor < b.descriptor;
                  });
    }

    // "zaštita okoliša i prirode": the head word also governs the modifier after "i" or
    // "ili", which is then a term's as the term writes it ("prirode", not "priroda").
    void Coordinated() {
        if (!index.matchesLemmas()) {
            return;
        }
        const auto n = static_cast<int32_t>(matched.size());
        for (int32_t c = 2; c + 1 < n; ++c) {
            const Word& conj = matched[static_cast<std::size_t>(c)];
            if (!conj.entry || (conj.entry->first != "i" && conj.entry->first != "ili") ||
                matched[static_cast<std::size_t>(c - 1)].comma ||
                matched[static_cast<std::size_t>(c - 2)].comma) {
                continue;
            }
            frontier.assign(1, CTermIndex::root);
            Step(c - 2);
            frontier.swap(next);
            for (int32_t j = c + 1; j < n && j - c < index.longestTerm() && !frontier.empty();
                 ++j) {
                Step(j);
                const Span modifier{c + 1, j - c, 0, false};
                const std::size_t first = spans.size();
                for (const uint32_t node : next) {
                    const auto terms = index.termsAt(node);
                    if (!terms.empty() && Exact(terms.front(), modifier)) {
                        spans.push_back({c - 2, j - c + 3, node, index.ownTermAt(node)});
                    }
                }
                if (spans.size() > first) {
                    Emit(first, spans.size());
                }
                frontier.swap(next);
            }
        }
    }

    // One form is one word: "birača" is not both the UF "birač" of one descriptor and the
    // UF "birači" of another. Of one-word UFs and non-descriptors spelt differently, those
    // spelt as the form or one of its lemmas stand, the others go.
    void OneReadingOfUfs(const CDict::FormEntry* entry) {
        if (!entry) {
            return;
        }
        auto spelt = [&](const Found& f) {
            const std::string_view bare = index.bareWords(f.term);
            auto is = [&](std::string_view text) {
                return bare.size() == text.size() + 1 && bare.starts_with(text);
            };
            if (is(entry->first)) {
                return true;
            }
            for (const CElemDict* lemma : entry->second.lemmaRefs) {
                if (is(lemma->text)) {
                    return true;
                }
            }
            return false;
        };
        auto other = [&](const Found& f) {
            return index.terms()[static_cast<std::size_t>(f.term)].kind != CTermIndex::own;
        };
        bool some = false;
        bool all = true;
        for (const Found& f : found) {
            if (other(f)) {
                const bool s = spelt(f);
                some = some || s;
                all = all && s;
            }
        }
        if (some && !all) {
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [&](const Found& f) { return other(f) && !spelt(f); }),
                        found.end());
        }
    }

    // Every document word as the term writes it, letter case aside.
    bool Exact(int32_t term, const Span& span) const {
        const std::string_view bare = index.bareWords(term);
        for (int32_t j = span.start; j < span.start + span.length; ++j) {
            const Word& word = matched[static_cast<std::size_t>(j)];
            if (word.comma) {
                continue;
            }
            if (!word.entry) {
                return false;
            }
            const std::string_view lower = word.entry->first;
            bool inside = false;
            for (std::size_t at = bare.find(lower); at != std::string_view::npos && !inside;
                 at = bare.find(lower, at + 1)) {
                inside = (at == 0 || bare[at - 1] == ' ') && at + lower.size() < bare.size() &&
                         bare[at + lower.size()] == ' ';
            }
            if (!inside) {
                return false;
            }
        }
        return true;
    }

    // One occurrence per descriptor for the spans [s, e), which cover the same words.
    void Emit(std::size_t s, std::size_t e) {
        const Span& span = spans[s];
        const Word& firstWord = matched[static_cast<std::size_t>(span.start)];
        const CXmlTree::CNode* first = firstWord.node;
        const CXmlTree::CNode* last =
            matched[static_cast<std::size_t>(span.start + span.length - 1)].node;
        int32_t count = 0;
        for (int32_t j = span.start; j < span.start + span.length; ++j) {
            count += matched[static_cast<std::size_t>(j)].comma ? 0 : 1;
        }
        if (count == 1 && FactsOf(firstWord.entry).function) {
            return;
        }
        found.clear();
        for (std::size_t k = s; k < e; ++k) {
            for (const int32_t term : index.termsAt(spans[k].node)) {
                found.push_back({index.terms()[static_cast<std::size_t>(term)].descriptor, term});
            }
        }
        // The first term of each descriptor, in the order the spans give them.
        std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return a.descriptor < b.descriptor;
        });
        if (count == 1) {
            OneReadingOfUfs(firstWord.entry);
        }
        const bool ambiguous = count == 1 && Ambiguous(firstWord);
        // A capitalised word inside a sentence for a term in small letters: likely part of a
        // name or a defined term ("the Covered Software"), weak evidence.
        bool named = false;
        for (int32_t j = span.start; j < span.start + span.length; ++j) {
            const Word& word = matched[static_cast<std::size_t>(j)];
            named = named || (!word.comma && ReadingOf(word, false) == 2);
        }
        // Without lemmas (English) a word after a capitalised one inside a sentence heads a
        // name or defined term: "Object form", "Larger Work".
        named = named || (count == 1 && !index.matchesLemmas() && firstWord.afterName &&
                          !capitalBlock && !firstWord.sentenceStart);
        const bool compound = count == 1 && firstWord.compound;
        const bool amount =
            count == 1 &&
            (firstWord.afterNumber || (firstWord.previous && CountWord(firstWord.previous->first)));
        const auto at = tokens.begin() + firstWord.token;
        const std::size_t want =
            at->offset > static_cast<std::size_t>(maxContext) ? at->offset - maxContext : 0;
        const auto context =
            std::lower_bound(tokens.begin(), at, want,
                             [](const Token& t, std::size_t offset) { return t.offset < offset; });
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (k > 0 && found[k].descriptor == found[k - 1].descriptor) {
                continue;
            }
            const CTermIndex::Term& term = index.terms()[static_cast<std::size_t>(found[k].term)];
            Occurrence o;
            o.descriptor = found[k].descriptor;
            o.term = found[k].term;
            o.position = first->position;
            o.endPosition = last->position + static_cast<int32_t>(tree->text(last).size());
            o.tree = tree;
            o.words = count;
            o.heading = !headings.empty() && headings.back();
            o.exact = Exact(found[k].term, span);
            o.ambiguous = ambiguous;
            o.amount = amount;
            o.name = named && !term.capitalised;
            o.compound = compound;
            o.weight = term.weight * (o.heading ? kHeadingWeight : 1.0) *
                       (ambiguous ? kAmbiguousWeight : 1.0) * (amount ? kAmountWeight : 1.0) *
                       (o.name ? kNamedWeight : 1.0) * (compound ? kCompoundWeight : 1.0);
            o.first = first;
            o.last = last;
            o.contextFirst = context->node;
            out.push_back(o);
        }
    }

    const CTermIndex& index;
    const Commands& commands;
    const std::unordered_set<const CDict::FormEntry*>& inSmallLetters;
    std::vector<Occurrence>& out;
    std::vector<bool> headings;          // of the open paragraph-level elements
    std::vector<Word> words;             // the run being collected
    std::vector<std::vector<Word>> runs; // of the paragraph
    std::vector<Word> matched;           // the run being matched
    std::vector<Token> tokens;           // of the paragraph
    std::size_t blockBytes = 0;
    std::size_t blockWords = 0;
    std::size_t capitalWords = 0;
    std::size_t longWords = 0;  // of more than three letters
    std::size_t titleWords = 0; // of those, capitalised
    bool capitalBlock = false;
    bool titleBlock = false;
    bool sentenceStart = true;
    bool afterNumber = false;
    const CDict::FormEntry* previousWord = nullptr;
    bool lastSpace = false;
    bool lastWord = false;   // the token before is a word
    bool hyphenJoin = false; // the token before is a hyphen right after a word
    bool afterName = false;  // the word before is capitalised inside a sentence
    bool quoted = false;
    bool endsSentence = false; // the paragraph so far ends with . ! or ?
    const CXmlTree::CNode* blockFirst = nullptr;
    const CXmlTree::CNode* blockLast = nullptr;
    std::size_t blockStart = 0;
    // form -> keys, per reading
    std::unordered_map<const CDict::FormEntry*, std::vector<uint32_t>> formKeys[5];
    std::unordered_map<const CDict::FormEntry*, Facts> facts;
    std::vector<uint32_t> commaKeys{index.commaKey()};
    std::vector<uint32_t> blockKeys;
    std::vector<const std::vector<uint32_t>*> runKeys;
    std::vector<Span> spans;
    std::vector<Found> found;
    std::vector<uint32_t> frontier;
    std::vector<uint32_t> next;
    std::vector<bool> taken;
};

CSuggestions::CSuggestions(const CTermIndex& index, const CXmlTree& tree,
                           const Commands& commands) {
    // The forms the document writes in small letters somewhere: a capitalised one elsewhere
    // may then be the same word, not a name.
    std::unordered_set<const CDict::FormEntry*> smallForms;
    for (const CXmlTree::CNode* leaf = tree.firstLeaf(); leaf; leaf = tree.nextLeaf(leaf)) {
        const CXmlTree::CData data = tree.data(leaf);
        const CDict::FormEntry* entry = data.dictEntry;
        // Only a form without lemmas to tell asks.
        if (entry && IsWord(data) && !data.text.empty() && Small(data.text[0]) &&
            (!index.matchesLemmas() || entry->second.unknown || entry->second.lemmaRefs.empty())) {
            smallForms.insert(entry);
        }
    }
    CDict unused; // the walk reads only the tree
    Walker walker(index, commands, smallForms, found);
    walker.run(tree, unused);

    struct Sum {
        int32_t count = 0;
        double weight = 0;
        int32_t firstPosition = 0;
    };
    std::unordered_map<int32_t, Sum> sums;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Occurrence& o = found[i];
        byDescriptor[o.descriptor].push_back(static_cast<int32_t>(i));
        Sum& sum = sums[o.descriptor];
        if (sum.count++ == 0) {
            sum.firstPosition = o.position;
        }
        sum.weight += o.weight;
    }
    ranked.reserve(sums.size());
    for (const auto& [id, sum] : sums) {
        Candidate c;
        c.id = id;
        c.count = sum.count;
        c.score = sum.weight / sum.count * std::sqrt(static_cast<double>(sum.count));
        c.firstPosition = sum.firstPosition;
        ranked.push_back(c);
    }
    std::sort(ranked.begin(), ranked.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        if (a.firstPosition != b.firstPosition) {
            return a.firstPosition < b.firstPosition;
        }
        return a.id < b.id;
    });
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        rankOf.emplace(ranked[i].id, static_cast<int32_t>(i));
    }
}

std::vector<const CSuggestions::Occurrence*> CSuggestions::occurrencesOf(int32_t descriptor) const {
    std::vector<const Occurrence*> list;
    const auto it = byDescriptor.find(descriptor);
    if (it != byDescriptor.end()) {
        for (const int32_t i : it->second) {
            list.push_back(&found[static_cast<std::size_t>(i)]);
        }
    }
    return list;
}

CSuggestions::Evidence CSuggestions::evidence(const CTermIndex& index, int32_t descriptor) const {
    Evidence e;
    const auto it = byDescriptor.find(descriptor);
    if (it == byDescriptor.end()) {
        return e;
    }
    for (const int32_t i : it->second) {
        const Occurrence& o = found[static_cast<std::size_t>(i)];
        const auto kind = index.terms()[static_cast<std::size_t>(o.term)].kind;
        auto same = std::find_if(e.terms.begin(), e.terms.end(), [&](const auto& t) {
            return index.terms()[static_cast<std::size_t>(t.first)].kind == kind &&
                   index.termText(t.first) == index.termText(o.term);
        });
        if (same == e.terms.end()) {
            e.terms.emplace_back(o.term, 0);
            same = e.terms.end() - 1;
        }
        ++same->second;
        ++(o.exact ? e.exact : e.lemma);
        e.ambiguous += o.ambiguous ? 1 : 0;
        e.amount += o.amount ? 1 : 0;
        e.alone += o.alone ? 1 : 0;
        e.name += o.name ? 1 : 0;
        e.compound += o.compound ? 1 : 0;
    }
    return e;
}

const CSuggestions::Candidate* CSuggestions::candidate(int32_t descriptor) const {
    const auto it = rankOf.find(descriptor);
    return it == rankOf.end() ? nullptr : &ranked[static_cast<std::size_t>(it->second)];
}

int32_t CSuggestions::rank(int32_t descriptor) const {
    const auto it = rankOf.find(descriptor);
    return it == rankOf.end() ? 0 : it->second + 1;
}

CSuggestions::Concordance CSuggestions::concordance(const Occurrence& occurrence, int32_t chars) {
    Concordance c;
    const CXmlTree& tree = *occurrence.tree;
    auto append = [&tree](std::string& to, const CXmlTree::CNode* node) {
        for (const char ch : tree.text(node)) {
            to += ch == '\n' || ch == '\r' || ch == '\t' ? ' ' : ch;
        }
    };
    // From a token near the found words, not from the paragraph's start: a paragraph of a
    // hundred thousand occurrences is not walked once per occurrence.
    const CXmlTree::CNode* node = occurrence.contextFirst ? occurrence.contextFirst
                                  : occurrence.blockFirst ? occurrence.blockFirst
                                                          : occurrence.first;
    for (; node && node != occurrence.first; node = tree.nextLeaf(node)) {
        if (IsToken(tree, node)) {
            append(c.left, node);
        }
    }
    for (node = occurrence.first; node; node = tree.nextLeaf(node)) {
        if (IsToken(tree, node)) {
            append(c.found, node);
        }
        if (node == occurrence.last) {
            break;
        }
    }
    if (occurrence.blockLast && occurrence.blockLast != occurrence.last) {
        for (node = tree.nextLeaf(occurrence.last); node; node = tree.nextLeaf(node)) {
            if (IsToken(tree, node)) {
                append(c.right, node);
            }
            if (node == occurrence.blockLast || c.right.size() >= static_cast<std::size_t>(chars)) {
                break;
            }
        }
    }
    // ISO-8859-2: one byte a character.
    const auto limit = static_cast<std::size_t>(std::clamp(chars, 0, maxContext));
    if (c.left.size() > limit) {
        c.left.erase(0, c.left.size() - limit);
    }
    if (c.right.size() > limit) {
        c.right.resize(limit);
    }
    return c;
}

#include "indexing/TermIndex.h"

#include "document/Charsets.h"
#include "morphology/Popuni.h"
#include "morphology/Tokenizer.h"
#include "text/StringUtils.h"
#include "thesaurus/RefLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <thread>
#include <unordered_map>

namespace {

constexpr int32_t kUfBase = 1000000;
// No real term is longer; a longer one is never entered, so that matching a run of words
// stays linear in the run.
constexpr uint32_t kMaxTermWords = 48;

// A hint to fetch what `p` points at; nothing where the compiler has no such hint.
inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The descriptor a record counts for: itself, or where its `vidi` chain ends; -1 when that
// is no candidate (a field or microthesaurus, a missing record, a loop).
int32_t CountsFor(const CEurovocTree& tree, const CEurovocTree::CNode& record) {
    const CEurovocTree::CNode* target = &record;
    for (int32_t steps = 0; target->vidi != -1; ++steps) {
        const auto it = steps < 8 ? tree.index.find(target->vidi) : tree.index.end();
        if (it == tree.index.end() || it->first <= 0) {
            return -1;
        }
        target = &tree.nodes[static_cast<std::size_t>(it->second)];
    }
    return target->level == 1 || target->level == 2 ? -1 : target->id;
}

// The term without its bracketed qualifiers, and the qualifiers' words; a term that is only
// a qualifier keeps its words and has none.
std::string WithoutQualifier(const std::string& term, std::string& qualifier) {
    std::string out;
    int32_t depth = 0;
    for (const char c : term) {
        if (c == '(') {
            ++depth;
            qualifier += ' ';
        } else if (c == ')') {
            depth = std::max(0, depth - 1);
        } else if (depth == 0) {
            out += c;
        } else {
            qualifier += c;
        }
    }
    if (out.find_first_not_of(" ,.;") == std::string::npos) {
        out = term;
        std::replace(out.begin(), out.end(), '(', ' ');
        std::replace(out.begin(), out.end(), ')', ' ');
        qualifier.clear();
    }
    return out;
}

bool EndsWith(std::string_view word, std::string_view end) {
    return word.size() >= end.size() && word.substr(word.size() - end.size()) == end;
}

} // namespace

// English words match by form, plural and British spelling aside: "licences", "license" and
// "licence" are one word, as are "organisation" and "organization". Both sides go through the
// same folding, so only two words it makes one could be confused.
std::string CTermIndex::EnglishForm(std::string_view lower) {
    std::string w(lower);
    const std::size_t n = w.size();
    if (n > 4 && EndsWith(w, "ies")) {
        w.replace(n - 3, 3, "y");
    } else if (n > 4 && (EndsWith(w, "sses") || EndsWith(w, "xes") || EndsWith(w, "ches") ||
                         EndsWith(w, "shes"))) {
        w.resize(n - 2);
    } else if (n > 3 && w.back() == 's' && !EndsWith(w, "ss") && !EndsWith(w, "us") &&
               !EndsWith(w, "is")) {
        w.pop_back();
    }
    for (const auto& [from, to] :
         {std::pair<std::string_view, std::string_view>{"isation", "ization"},
          {"cence", "cense"},
          {"fence", "fense"},
          {"yse", "yze"}}) {
        if (EndsWith(w, from)) {
            w.replace(w.size() - from.size(), from.size(), to);
        }
    }
    if (w.size() > 5 && EndsWith(w, "our")) {
        w.erase(w.size() - 2, 1);
    }
    return w;
}

struct CTermIndex::Builder {
    // A word's keys: a stretch of keyPool.
    struct Keys {
        uint32_t begin = 0;
        uint32_t count = 0;
    };

    CTermIndex& index;
    const CPopuni& lexicon;
    CStringUtils::CStringConverter toIso{"UTF-8", "ISO-8859-2"};
    std::string iso;
    // Lower-cased word (kind 'n' as a name, 'c' in capitals, else 'w') -> its number in
    // wordKeys; every distinct word is looked up once.
    StringIds wordIds;
    std::vector<Keys> wordKeys;
    std::vector<Keys> headKeys;                      // of a word as a term's head
    std::vector<std::pair<uint32_t, int32_t>> spelt; // a word's lemma keys, how each is spelt
    std::string lower;
    std::vector<uint32_t> keyPool;
    std::vector<uint32_t> keyTerms;                 // key -> number of term texts that use it
    std::vector<std::pair<uint32_t, int32_t>> ends; // (node, term) in the order entered
    std::vector<Keys> oneWordKeys;                  // term -> its word's keys (one-word terms)
    std::vector<uint32_t> seenKeys;
    std::vector<Keys> written;
    std::vector<Keys> natural;
    std::vector<uint32_t> frontier;
    std::vector<uint32_t> next;

    // A thesaurus has about half as many distinct words as records; tables that fit the
    // cache matter more here than growing them once.
    Builder(CTermIndex& target, const CPopuni& lex, std::size_t records)
        : index(target), lexicon(lex) {
        wordIds.reserve(records / 2 + 16);
        index.keys.reserve(records / 2 + 16);
    }

    uint32_t Key(char kind, std::string_view text) {
        bool added = false;
        const uint32_t key = index.keys.insert(kind, text, added);
        if (added) {
            keyTerms.push_back(0);
        }
        return key;
    }

    void AddKey(uint32_t key, uint32_t begin) {
        if (std::find(keyPool.begin() + begin, keyPool.end(), key) == keyPool.end()) {
            keyPool.push_back(key);
        }
    }

    // A word's number, the first time it is seen also its lower-cased form and kind; its
    // keys come later, when every word is known and the lexicon has been asked about all.
    uint32_t WordOf(std::string_view word) {
        lower.resize(word.size());
        for (std::size_t i = 0; i < word.size(); ++i) {
            lower[i] =
                static_cast<char>(CStringUtils::isoLower[static_cast<unsigned char>(word[i])]);
        }
        const bool name = word.size() > 1 && word[0] != lower[0] && word[1] == lower[1];
        const bool capitals = InCapitals(word);
        bool added = false;
        return wordIds.insert(capitals ? 'c' : name ? 'n' : 'w', lower, added);
    }

    // The words of one comma-separated part, in order.
    void Words(std::string_view part) {
        forEachToken(part, [&](int32_t kind, std::size_t offset, std::size_t length) {
            if (kind == CToken::word) {
                termWords.push_back(WordOf(part.substr(offset, length)));
            }
        });
    }

    // One term text as split: its words back to back in termWords, the first part's ahead.
    struct Pending {
        uint32_t text = 0;
        int32_t descriptor = -1;
        int32_t ref = -1;
        uint32_t begin = 0;
        uint32_t count = 0;
        uint32_t firstPart = 0;      // words before the first comma
        bool inverted = false;       // the natural order differs and is entered too
        uint32_t qualifierBegin = 0; // in qualifierWords
        uint32_t qualifierCount = 0;
        bool needsQualifier = false;
    };
    std::vector<uint32_t> termWords;
    std::vector<Pending> pending;

    void Add(const std::string& utf8, int32_t descriptor, int32_t ref) {
        if (utf8.empty()) {
            return;
        }
        iso.clear();
        std::string qualifier;
        if (utf8.find('(') == std::string::npos) {
            DocumentCharsets::appendUtf8ToIso(utf8, toIso, iso);
        } else {
            DocumentCharsets::appendUtf8ToIso(WithoutQualifier(utf8, qualifier), toIso, iso);
        }
        // "škola, osnovna": as written, the comma a word of it, and in natural order
        // "osnovna škola".
        Pending term;
        term.begin = static_cast<uint32_t>(termWords.size());
        bool commas = false;
        for (std::size_t from = 0;;) {
            const std::size_t comma = iso.find(',', from);
            const std::size_t before = termWords.size();
            Words(std::string_view(iso).substr(from, comma - from));
            if (!commas) {
                term.firstPart = static_cast<uint32_t>(termWords.size()) - term.begin;
            }
            if (comma == std::string::npos) {
                break;
            }
            if (termWords.size() > before && comma + 1 < iso.size()) {
                commas = true;
                termWords.push_back(CommaWord());
            }
            from = comma + 1;
        }
        while (termWords.size() > term.begin && termWords.back() == CommaWord()) {
            termWords.pop_back();
        }
        term.count = static_cast<uint32_t>(termWords.size()) - term.begin;
        uint32_t words = 0;
        for (uint32_t w = term.begin; w < term.begin + term.count; ++w) {
            words += termWords[w] != CommaWord() ? 1 : 0;
        }
        if (words == 0 || term.count > kMaxTermWords) {
            termWords.resize(term.begin);
            return;
        }
        term.inverted = commas && term.firstPart > 0;
        term.qualifierBegin = static_cast<uint32_t>(qualifierWords.size());
        if (!qualifier.empty()) {
            std::string qualifierIso;
            DocumentCharsets::appendUtf8ToIso(qualifier, toIso, qualifierIso);
            forEachToken(qualifierIso, [&](int32_t kind, std::size_t offset, std::size_t length) {
                if (kind == CToken::word) {
                    qualifierWords.push_back(
                        WordOf(std::string_view(qualifierIso).substr(offset, length)));
                }
            });
        }
        term.qualifierCount = static_cast<uint32_t>(qualifierWords.size()) - term.qualifierBegin;
        term.text = static_cast<uint32_t>(index.textStart.size());
        term.descriptor = descriptor;
        term.ref = ref;
        index.textStart.push_back(index.textArena.size());
        index.textArena += utf8;
        index.bareStart.push_back(index.bareArena.size());
        for (uint32_t w = term.begin; w < term.begin + term.count; ++w) {
            if (termWords[w] != commaWord) {
                index.bareArena += wordIds.text(termWords[w]).substr(1);
                index.bareArena += ' ';
            }
        }
        index.descriptorIds.enter(ref % kUfBase, descriptor);
        pending.push_back(term);
    }

    // The pseudo-word of a comma inside a term as written.
    uint32_t CommaWord() {
        if (commaWord == StringIds::none) {
            bool added = false;
            commaWord = wordIds.insert(',', ",", added);
        }
        return commaWord;
    }
    uint32_t commaWord = StringIds::none;
    std::vector<uint32_t> qualifierWords;

    // A qualified term needs its qualifier's evidence: "luka (putnička)" is not every
    // harbour, "otpad (kućanski)" not every kind of waste.
    void MarkQualified() {
        for (Pending& term : pending) {
            term.needsQualifier = term.qualifierCount > 0;
        }
    }

    // English one-word terms that the folding would make one ("damage", "damages") keep
    // their own spelling apart.
    void KeepApart() {
        std::unordered_map<std::string, std::vector<uint32_t>> byFold;
        for (const Pending& term : pending) {
            if (term.count == 1 && wordIds.text(termWords[term.begin]).front() != 'c') {
                const uint32_t word = termWords[term.begin];
                std::vector<uint32_t>& spellings =
                    byFold[EnglishForm(wordIds.text(word).substr(1))];
                if (std::find(spellings.begin(), spellings.end(), word) == spellings.end()) {
                    spellings.push_back(word);
                }
            }
        }
        for (const Pending& term : pending) {
            if (term.count == 1 && wordIds.text(termWords[term.begin]).front() != 'c') {
                const uint32_t word = termWords[term.begin];
                const std::string_view form = wordIds.text(word).substr(1);
                if (byFold[EnglishForm(form)].size() > 1) {
                    Keys& ofWord = wordKeys[word];
                    ofWord.begin = static_cast<uint32_t>(keyPool.size());
                    keyPool.push_back(Key('X', form));
                    ofWord.count = 1;
                    headKeys[word] = ofWord;
                }
            }
        }
    }

    // The lemmas of words [begin, end) into `out`: for each word its lemmas back to back,
    // each ended by a NUL, and where the word's list ends.
    struct Looked {
        std::string lemmas;
        std::vector<uint32_t> ends;
    };
    void LookUp(uint32_t begin, uint32_t end, Looked& out) const {
        CPodaci found;
        std::string word;
        for (uint32_t n = begin; n < end; ++n) {
            const std::string_view entry = wordIds.text(n);
            if (entry.front() != 'c') {
                word.assign(entry.substr(1));
                found.lemmaPatterns.clear();
                found.extraStrings.clear();
                found.lemmas.clear();
                if (lexicon.lookup(word, found)) {
                    for (const CLema& lema : found.lemmas) {
                        out.lemmas += lema.lemma;
                        out.lemmas += '\0';
                    }
                }
            }
            out.ends.push_back(static_cast<uint32_t>(out.lemmas.size()));
        }
    }

    // The same lookup a document word gets: its lemmas when the lexicon knows it, else the
    // lower-cased form itself. A name ("Mali", capital then small letters) known to the
    // lexicon gets name keys, which only a capitalised document word has: the country, not
    // the Croatian adjective. A word in capitals ("BIT", "SA") is an abbreviation, matched
    // only by the same word in capitals. The lexicon is Croatian: English terms match by
    // form only. Keys are numbered in the order of the words' first appearance.
    void KeyWords() {
        const auto count = static_cast<uint32_t>(wordIds.size());
        // The lookups are most of the build's wait on memory and independent of each other:
        // a few threads share them on a large thesaurus.
        const uint32_t threads =
            index.byLemma
                ? std::clamp<uint32_t>(count / 2048, 1,
                                       std::clamp(std::thread::hardware_concurrency(), 1u, 4u))
                : 0;
        std::vector<Looked> looked(std::max<uint32_t>(threads, 1));
        std::vector<uint32_t> cuts;
        for (uint32_t t = 0; t <= threads; ++t) {
            cuts.push_back(threads == 0 ? 0 : static_cast<uint32_t>(uint64_t{count} * t / threads));
        }
        if (threads > 1) {
            std::vector<std::thread> workers;
            std::vector<std::exception_ptr> failures(threads);
            for (uint32_t t = 1; t < threads; ++t) {
                workers.emplace_back([&, t] {
                    try {
                        LookUp(cuts[t], cuts[t + 1], looked[t]);
                    } catch (...) {
                        failures[t] = std::current_exception();
                    }
                });
            }
            try {
                LookUp(cuts[0], cuts[1], looked[0]);
            } catch (...) {
                failures[0] = std::current_exception();
            }
            for (std::thread& worker : workers) {
                worker.join();
            }
            for (const std::exception_ptr& failure : failures) {
                if (failure) {
                    std::rethrow_exception(failure);
                }
            }
        } else if (threads == 1) {
            LookUp(0, count, looked[0]);
        }
        wordKeys.resize(count);
        headKeys.assign(count, Keys());
        uint32_t chunk = 0;
        for (uint32_t n = 0; n < count; ++n) {
            const std::string_view entry = wordIds.text(n);
            const char kind = entry.front();
            const std::string_view form = entry.substr(1);
            Keys& ofWord = wordKeys[n];
            ofWord.begin = static_cast<uint32_t>(keyPool.size());
            if (kind == ',') {
                index.commaId = Key(',', form);
                AddKey(index.commaId, ofWord.begin);
            } else if (kind == 'c') {
                AddKey(Key('A', form), ofWord.begin);
            } else if (threads > 0) {
                while (n >= cuts[chunk + 1]) {
                    ++chunk;
                }
                const Looked& from = looked[chunk];
                const uint32_t at = n - cuts[chunk];
                const std::string_view lemmas =
                    std::string_view(from.lemmas)
                        .substr(at == 0 ? 0 : from.ends[at - 1],
                                from.ends[at] - (at == 0 ? 0 : from.ends[at - 1]));
                // As a term's head the word means itself when one of its lemmas is spelt as
                // it is: "luka" is the harbour, not also "luk"; "Hrvatska" the country, not
                // "hrvatski". A modifier keeps every lemma: "obiteljsko" is the adjective
                // though the adverb is spelt so.
                int32_t best = 0; // 2 a lemma spelt as the word, 1 letter case aside
                spelt.clear();
                for (std::string_view rest = lemmas; !rest.empty();) {
                    const std::string_view lemma = rest.substr(0, rest.find('\0'));
                    rest.remove_prefix(lemma.size() + 1);
                    const uint32_t key = Key(kind == 'n' ? 'N' : 'L', lemma);
                    const int32_t how = SpeltAs(lemma, form, kind);
                    AddKey(key, ofWord.begin);
                    spelt.emplace_back(key, how);
                    best = std::max(best, how);
                }
                const bool narrower = std::any_of(spelt.begin(), spelt.end(),
                                                  [&](const auto& k) { return k.second != best; });
                if (narrower) {
                    Keys& head = headKeys[n];
                    head.begin = static_cast<uint32_t>(keyPool.size());
                    for (const auto& [key, how] : spelt) {
                        if (how == best) {
                            AddKey(key, head.begin);
                        }
                    }
                    head.count = static_cast<uint32_t>(keyPool.size()) - head.begin;
                }
            }
            // Unknown to the lexicon: by form; a capitalised one only for a capitalised word.
            if (keyPool.size() == ofWord.begin && kind == 'n') {
                AddKey(Key('G', form), ofWord.begin);
            } else if (keyPool.size() == ofWord.begin) {
                AddKey(index.byLemma ? Key('F', form) : Key('F', EnglishForm(form)), ofWord.begin);
            }
            if (headKeys[n].count == 0) {
                ofWord.count = static_cast<uint32_t>(keyPool.size()) - ofWord.begin;
                headKeys[n] = ofWord;
            } else {
                ofWord.count = headKeys[n].begin - ofWord.begin;
            }
        }
    }

    // 2 when `lemma` is spelt as the lower-cased `form` (a name's lemma capitalised), 1 when
    // it is so letter case aside, else 0.
    static int32_t SpeltAs(std::string_view lemma, std::string_view form, char kind) {
        if (lemma.size() != form.size()) {
            return 0;
        }
        bool exact = true;
        for (std::size_t i = 0; i < lemma.size(); ++i) {
            const auto l = static_cast<unsigned char>(lemma[i]);
            const auto f = static_cast<unsigned char>(form[i]);
            if (CStringUtils::isoLower[l] != f) {
                return 0;
            }
            const bool capitalOk = i == 0 && kind == 'n';
            exact = exact && (l == f || capitalOk);
        }
        return exact ? 2 : 1;
    }

    void Insert(const std::vector<Keys>& words, const Pending& from, int32_t realWords) {
        frontier.assign(1, root);
        for (const Keys& ofWord : words) {
            next.clear();
            // Every path gets its first key; further keys only while there is room, so that
            // a long term of ambiguous words keeps at most maxPaths spellings.
            for (uint32_t k = 0; k < ofWord.count; ++k) {
                for (const uint32_t node : frontier) {
                    if (k > 0 && next.size() >= maxPaths) {
                        break;
                    }
                    const uint64_t edge =
                        (static_cast<uint64_t>(node) << 32) | keyPool[ofWord.begin + k];
                    const uint32_t child = index.edges.insert(edge, index.nodeCount);
                    if (child == index.nodeCount) {
                        ++index.nodeCount;
                    }
                    if (std::find(next.begin(), next.end(), child) == next.end()) {
                        next.push_back(child);
                    }
                }
            }
            frontier.swap(next);
        }
        const auto term = static_cast<int32_t>(index.termList.size());
        for (const uint32_t node : frontier) {
            ends.emplace_back(node, term);
        }
        Term entry;
        entry.descriptor = from.descriptor;
        entry.ref = from.ref;
        entry.words = realWords;
        entry.kind = from.ref == from.descriptor             ? own
                     : from.ref % kUfBase == from.descriptor ? uf
                                                             : nonDescriptor;
        entry.needsQualifier = from.needsQualifier;
        entry.capitalised = wordIds.text(termWords[from.begin]).front() != 'w';
        entry.qualifierBegin = static_cast<uint32_t>(index.qualifierPool.size());
        for (uint32_t q = from.qualifierBegin; q < from.qualifierBegin + from.qualifierCount; ++q) {
            const Keys ofWord = wordKeys[qualifierWords[q]];
            index.qualifierPool.insert(index.qualifierPool.end(), keyPool.begin() + ofWord.begin,
                                       keyPool.begin() + ofWord.begin + ofWord.count);
        }
        std::sort(index.qualifierPool.begin() + entry.qualifierBegin, index.qualifierPool.end());
        index.qualifierPool.erase(std::unique(index.qualifierPool.begin() + entry.qualifierBegin,
                                              index.qualifierPool.end()),
                                  index.qualifierPool.end());
        entry.qualifierCount =
            static_cast<uint32_t>(index.qualifierPool.size()) - entry.qualifierBegin;
        // A UF or non-descriptor standing for a descriptor of several words ("pomoć" for
        // "gospodarska potpora", "applicable law" for "private international law") is
        // corroborated by another word of the descriptor's own term in its paragraph; a name
        // ("Jadran") needs none.
        entry.contextBegin = static_cast<uint32_t>(index.qualifierPool.size());
        const int32_t ownAt = ownTerms.find(from.descriptor);
        const Pending* own = ownAt == -1 ? nullptr : &pending[static_cast<std::size_t>(ownAt)];
        if (entry.kind != CTermIndex::own && !entry.capitalised && own != nullptr &&
            own->count > 1 && (realWords == 1 || !index.byLemma)) {
            auto inTerm = [&](uint32_t key) {
                return std::any_of(words.begin(), words.end(), [&](Keys w) {
                    const auto b = keyPool.begin() + w.begin;
                    return std::find(b, b + w.count, key) != b + w.count;
                });
            };
            // The English head: the last word, or the one before "of" ("conflict of laws").
            uint32_t headAt = from.begin + from.count - 1;
            for (uint32_t w = from.begin + 1; w < from.begin + from.count; ++w) {
                const std::string_view text = wordIds.text(termWords[w]);
                if (text == "wof" || text == "wfor" || text == "win" || text == "won") {
                    headAt = w - 1;
                    break;
                }
            }
            const Keys head = wordKeys[termWords[headAt]];
            bool shared = false;
            for (uint32_t w = own->begin; w < own->begin + own->count; ++w) {
                const Keys ofWord = wordKeys[termWords[w]];
                shared = shared ||
                         std::any_of(
                             keyPool.begin() + ofWord.begin,
                             keyPool.begin() + ofWord.begin + ofWord.count, [&](uint32_t key) {
                                 return std::find(keyPool.begin() + head.begin,
                                                  keyPool.begin() + head.begin + head.count,
                                                  key) != keyPool.begin() + head.begin + head.count;
                             });
                // Short words ("of", "i", "za") are in every paragraph: no corroboration.
                if (wordIds.text(termWords[w]).size() <= 4) {
                    continue;
                }
                index.qualifierPool.insert(index.qualifierPool.end(),
                                           keyPool.begin() + ofWord.begin,
                                           keyPool.begin() + ofWord.begin + ofWord.count);
            }
            std::sort(index.qualifierPool.begin() + entry.contextBegin, index.qualifierPool.end());
            index.qualifierPool.erase(std::unique(index.qualifierPool.begin() + entry.contextBegin,
                                                  index.qualifierPool.end()),
                                      index.qualifierPool.end());
            // Its own words ("limitation" of "limitation of legal proceedings", "law" of
            // "applicable law") are no corroboration of themselves.
            index.qualifierPool.erase(
                std::remove_if(index.qualifierPool.begin() + entry.contextBegin,
                               index.qualifierPool.end(), inTerm),
                index.qualifierPool.end());
            // A UF of several words is a synonym on its own ("cjeloživotno učenje", "očuvanje
            // okoliša"), except an English one keeping the own term's head word with another
            // modifier: "applicable law" is any law, not private international law.
            if (realWords > 1 && !shared) {
                index.qualifierPool.resize(entry.contextBegin);
            }
        }
        entry.contextCount = static_cast<uint32_t>(index.qualifierPool.size()) - entry.contextBegin;
        index.termList.push_back(entry);
        index.textOf.push_back(from.text);
        oneWordKeys.push_back(realWords == 1 ? words.front() : Keys());
        index.maxWords = std::max(index.maxWords, static_cast<int32_t>(words.size()));
    }

    IdMap ownTerms; // descriptor -> its own term, in pending

    // Every term into the trie, in the order they were split.
    void InsertAll() {
        ownTerms.reserve(pending.size());
        for (std::size_t at = 0; at < pending.size(); ++at) {
            if (pending[at].ref == pending[at].descriptor) {
                ownTerms.enter(pending[at].descriptor, static_cast<int32_t>(at));
            }
        }
        for (const Pending& term : pending) {
            written.clear();
            natural.clear();
            // The head: the last word, of the first part in a comma-inverted term.
            const uint32_t head =
                term.inverted ? term.begin + term.firstPart - 1 : term.begin + term.count - 1;
            for (uint32_t w = term.begin; w < term.begin + term.count; ++w) {
                written.push_back(w == head ? headKeys[termWords[w]] : wordKeys[termWords[w]]);
                if (termWords[w] != commaWord && w >= term.begin + term.firstPart) {
                    natural.push_back(wordKeys[termWords[w]]);
                }
            }
            const auto realWords = static_cast<int32_t>(std::count_if(
                termWords.begin() + term.begin, termWords.begin() + term.begin + term.count,
                [&](uint32_t word) { return word != commaWord; }));
            Insert(written, term, realWords);
            if (term.inverted) {
                natural.insert(natural.end(), written.begin(), written.begin() + term.firstPart);
                Insert(natural, term, realWords);
            }
            // How many texts use each key: a word in many terms is a general one.
            seenKeys.clear();
            for (const Keys& ofWord : written) {
                for (uint32_t k = ofWord.begin; k < ofWord.begin + ofWord.count; ++k) {
                    const uint32_t key = keyPool[k];
                    if (std::find(seenKeys.begin(), seenKeys.end(), key) == seenKeys.end()) {
                        seenKeys.push_back(key);
                        ++keyTerms[key];
                    }
                }
            }
        }
    }

    // Of one occurrence. A descriptor's own term: 1 for a word, +0.75 per further word; a
    // single word that many terms use is damped mildly (x0.66 for one in 30 terms, x0.54 in
    // 300). A UF or non-descriptor is another wording: no length bonus (1 however long), and
    // a single word of it weighs 0.85, damped twice as fast (x0.46 in 30 terms).
    void Weigh() {
        for (std::size_t t = 0; t < index.termList.size(); ++t) {
            Term& term = index.termList[t];
            const bool own = term.kind == CTermIndex::own;
            term.weight = own ? 1.0 + 0.75 * (term.words - 1) : 1.0;
            if (term.words == 1) {
                uint32_t uses = 0xffffffffu;
                const Keys ofWord = oneWordKeys[t];
                for (uint32_t k = ofWord.begin; k < ofWord.begin + ofWord.count; ++k) {
                    uses = std::min(uses, keyTerms[keyPool[k]]);
                }
                const double general = std::log1p(static_cast<double>(uses));
                term.weight = own ? 1.0 / (1.0 + 0.15 * general) : 0.85 / (1.0 + 0.3 * general);
            }
        }
    }

    // The terms of each node together, in the order they were entered, the first of each
    // descriptor only: the others would give the same occurrence again.
    void Finish() {
        index.textStart.push_back(index.textArena.size());
        index.bareStart.push_back(index.bareArena.size());
        index.nodeStart.assign(index.nodeCount + 1, 0);
        for (const auto& [node, term] : ends) {
            ++index.nodeStart[node + 1];
        }
        for (std::size_t i = 1; i < index.nodeStart.size(); ++i) {
            index.nodeStart[i] += index.nodeStart[i - 1];
        }
        index.nodeTerms.resize(ends.size());
        std::vector<uint32_t> fill(index.nodeStart.begin(), index.nodeStart.end() - 1);
        for (const auto& [node, term] : ends) {
            index.nodeTerms[fill[node]++] = term;
        }
        auto descriptorOf = [&](int32_t term) {
            return index.termList[static_cast<std::size_t>(term)].descriptor;
        };
        // Most nodes end one or two terms; one that ends thousands is sorted, not scanned.
        std::size_t kept = 0;
        index.nodeOwn.assign(index.nodeCount, 0);
        std::vector<std::pair<int32_t, int32_t>> many; // (descriptor, term)
        for (uint32_t node = 0; node < index.nodeCount; ++node) {
            const std::size_t from = index.nodeStart[node];
            const std::size_t to = index.nodeStart[node + 1];
            index.nodeStart[node] = static_cast<uint32_t>(kept);
            const std::size_t first = kept;
            if (to - from > 8) {
                many.clear();
                for (std::size_t i = from; i < to; ++i) {
                    many.emplace_back(descriptorOf(index.nodeTerms[i]), index.nodeTerms[i]);
                }
                std::sort(many.begin(), many.end());
                many.erase(
                    std::unique(many.begin(), many.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    many.end());
                std::sort(many.begin(), many.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; });
                for (const auto& [descriptor, term] : many) {
                    index.nodeTerms[kept++] = term;
                }
            } else {
                for (std::size_t i = from; i < to; ++i) {
                    const int32_t term = index.nodeTerms[i];
                    bool seen = false;
                    for (std::size_t k = first; k < kept && !seen; ++k) {
                        seen = descriptorOf(index.nodeTerms[k]) == descriptorOf(term);
                    }
                    if (!seen) {
                        index.nodeTerms[kept++] = term;
                    }
                }
            }
            for (std::size_t k = first; k < kept; ++k) {
                if (index.termList[static_cast<std::size_t>(index.nodeTerms[k])].kind ==
                    CTermIndex::own) {
                    index.nodeOwn[node] = 1;
                }
            }
        }
        index.nodeStart[index.nodeCount] = static_cast<uint32_t>(kept);
        index.nodeTerms.resize(kept);
    }
};

uint32_t CTermIndex::EdgeTable::insert(uint64_t edge, uint32_t child) {
    bool added = false;
    Slot& slot = table.findOrAdd(
        Mix(edge), [edge](const Slot& taken) { return taken.edge == edge; }, added);
    if (added) {
        slot = {edge, child};
    }
    return slot.child;
}

CTermIndex::CTermIndex(const CEurovocTree& tree, const CPopuni& lexicon)
    : lang(tree.language == 1 ? 1 : 0), byLemma(lang == 0) {
    Builder builder(*this, lexicon, tree.index.size());
    descriptorIds.reserve(tree.index.size());
    // Through the Id index: of records with the same Id only the one the tree shows counts.
    // Id order is not the records' order in memory: the records a few steps ahead are fetched
    // early, their texts a little later, or the walk waits on memory at every record.
    auto ahead = tree.index.begin();
    auto nearer = tree.index.begin();
    for (int32_t i = 0; i < 8 && ahead != tree.index.end(); ++i, ++ahead) {
        if (i >= 4) {
            ++nearer;
        }
    }
    for (const auto& [id, at] : tree.index) {
        if (ahead != tree.index.end()) {
            const CEurovocTree::CNode& later = tree.nodes[static_cast<std::size_t>(ahead->second)];
            Prefetch(&later.vidi);
            Prefetch(&later.level);
            Prefetch(&later.term[lang]);
            Prefetch(&later.uf[lang]);
            ++ahead;
        }
        if (nearer != tree.index.end()) {
            const CEurovocTree::CNode& soon = tree.nodes[static_cast<std::size_t>(nearer->second)];
            Prefetch(soon.term[lang].data());
            ++nearer;
        }
        if (id < 0) {
            continue;
        }
        const CEurovocTree::CNode& node = tree.nodes[static_cast<std::size_t>(at)];
        const int32_t descriptor = CountsFor(tree, node);
        if (descriptor == -1) {
            continue;
        }
        builder.Add(node.term[lang], descriptor, node.id);
        if (descriptor != node.id) {
            // A descriptor reached only through a non-descriptor still names itself.
            descriptorIds.enter(descriptor, descriptor);
        }
        const int32_t ufCount = UfEntryCount(node.uf[lang]);
        for (int32_t k = 0; k < ufCount; ++k) {
            builder.Add(node.uf[lang][static_cast<std::size_t>(k)], descriptor,
                        (k + 1) * kUfBase + node.id);
        }
    }
    builder.MarkQualified();
    builder.KeyWords();
    if (!byLemma) {
        builder.KeepApart();
    }
    // About one edge for every two words entered (the words the terms share share edges):
    // grown once here, not rehashed while the trie fills.
    edges.reserve(builder.termWords.size() / 2);
    builder.InsertAll();
    builder.Weigh();
    builder.Finish();
}

uint32_t CTermIndex::lemmaKey(std::string_view lemma, bool name) const {
    return keys.find(name ? 'N' : 'L', lemma);
}

bool CTermIndex::InCapitals(std::string_view word) {
    if (word.size() < 2) {
        return false;
    }
    bool letter = false;
    for (const char c : word) {
        const auto b = static_cast<unsigned char>(c);
        if (CStringUtils::isoUpper[b] != b) {
            return false; // a small letter
        }
        letter = letter || CStringUtils::isoLower[b] != b;
    }
    return letter;
}

uint32_t CTermIndex::nameFormKey(std::string_view form) const {
    return keys.find('G', form);
}

uint32_t CTermIndex::spellingKey(std::string_view form) const {
    return byLemma ? noKey : keys.find('X', form);
}

uint32_t CTermIndex::formKey(std::string_view form, bool capitals) const {
    if (!capitals && !byLemma) {
        return keys.find('F', EnglishForm(form));
    }
    return keys.find(capitals ? 'A' : 'F', form);
}

// Eight bytes a step: a byte-wise hash was a tenth of the build. Only ever compared within
// one run, so the byte order of the machine does not matter.
uint32_t CTermIndex::StringIds::Hash(char kind, std::string_view text) {
    constexpr uint64_t k = 0xff51afd7ed558ccdULL;
    uint64_t h = 0x9e3779b97f4a7c15ULL ^ (static_cast<uint64_t>(text.size()) << 8) ^
                 static_cast<unsigned char>(kind);
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w = 0;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * k;
        h ^= h >> 32;
    }
    if (n > 0) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * k;
    }
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

bool CTermIndex::StringIds::Equal(uint32_t id, char kind, std::string_view text) const {
    const uint32_t start = starts[id];
    return arena[start] == kind && ends[id] - start - 1 == text.size() &&
           std::string_view(arena).substr(start + 1, text.size()) == text;
}

uint32_t CTermIndex::StringIds::find(char kind, std::string_view text) const {
    const uint32_t h = Hash(kind, text);
    const Slot* slot = table.find(
        h, [&](const Slot& taken) { return taken.hash == h && Equal(taken.id - 1, kind, text); });
    return slot == nullptr ? none : slot->id - 1;
}

uint32_t CTermIndex::StringIds::insert(char kind, std::string_view text, bool& added) {
    const uint32_t h = Hash(kind, text);
    Slot& slot = table.findOrAdd(
        h, [&](const Slot& taken) { return taken.hash == h && Equal(taken.id - 1, kind, text); },
        added);
    if (added) {
        const auto id = static_cast<uint32_t>(starts.size());
        starts.push_back(static_cast<uint32_t>(arena.size()));
        arena += kind;
        arena += text;
        ends.push_back(static_cast<uint32_t>(arena.size()));
        slot = {id + 1, h};
    }
    return slot.id - 1;
}

void CTermIndex::StringIds::reserve(std::size_t count) {
    table.reserve(count);
    starts.reserve(count);
    ends.reserve(count);
}

int32_t CTermIndex::descriptorOf(int32_t ref) const {
    if (ref < 0) {
        return -1;
    }
    return descriptorIds.find(ref % kUfBase);
}

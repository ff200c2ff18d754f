#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "thesaurus/EurovocTree.h"
#include "util/FlatTable.h"

class CPopuni;

// Every term of a thesaurus in one language, split into words the way a document is and
// keyed by lemma, for matching documents against it. Built once per thesaurus and language;
// a change of either needs a new index. The index keeps no reference to the tree.
//
// Terms of a descriptor: its own term (without the prefix chain), its UF entries, and the
// term and UF entries of every non-descriptor record that refers to it with `vidi`. Records
// of level 1 and 2 are never descriptors here. Of each term:
//   "onečišćenje, morsko (brodovi)"  -> "onečišćenje , morsko", "morsko onečišćenje"
// (the qualifier in brackets is matched apart; a comma also gives the natural order, and as
// written the comma itself is a word of the term). A term word means itself: of its lemmas
// only the one spelt as the word counts when there is one ("luka" is not "luk").
class CTermIndex {
public:
    // One spelling of a term as matched.
    enum Kind : uint8_t { own, uf, nonDescriptor };
    struct Term {
        int32_t descriptor = -1; // the record Id the term counts for
        int32_t ref = -1;        // the record Id or UF reference the term comes from
        int32_t words = 0;
        double weight = 0; // of one occurrence: longer terms weigh more, general words less
        Kind kind = own;
        // "luka (putnička)" beside another descriptor's "luka": an occurrence needs a word of
        // the qualifier in its paragraph.
        bool needsQualifier = false;
        bool capitalised = false;    // its first word, as a name's
        uint32_t qualifierBegin = 0; // its keys in qualifierKeys(), sorted
        uint32_t qualifierCount = 0;
        uint32_t contextBegin = 0; // see contextKeys()
        uint32_t contextCount = 0;
    };

    // Words are looked up in `lexicon` (the document's lexicon); the language is
    // tree.language, as the browser shows it.
    CTermIndex(const CEurovocTree& tree, const CPopuni& lexicon);

    int32_t language() const { return lang; }
    const std::vector<Term>& terms() const { return termList; }
    // The term text as the thesaurus writes it (UTF-8), e.g. "škola, osnovna".
    std::string_view termText(int32_t term) const {
        const uint32_t text = textOf[static_cast<std::size_t>(term)];
        return std::string_view(textArena).substr(textStart[text],
                                                  textStart[text + 1] - textStart[text]);
    }
    // The term's words without qualifier, lower-cased ISO-8859-2, each followed by a space.
    std::string_view bareWords(int32_t term) const {
        const uint32_t text = textOf[static_cast<std::size_t>(term)];
        return std::string_view(bareArena).substr(bareStart[text],
                                                  bareStart[text + 1] - bareStart[text]);
    }
    std::span<const uint32_t> qualifierKeys(int32_t term) const {
        const Term& t = termList[static_cast<std::size_t>(term)];
        return std::span<const uint32_t>(qualifierPool).subspan(t.qualifierBegin, t.qualifierCount);
    }
    // A one-word UF or non-descriptor of a descriptor of several words: the keys of the own
    // term's words, sorted, of which one in the paragraph corroborates it; none otherwise.
    std::span<const uint32_t> contextKeys(int32_t term) const {
        const Term& t = termList[static_cast<std::size_t>(term)];
        return std::span<const uint32_t>(qualifierPool).subspan(t.contextBegin, t.contextCount);
    }
    std::size_t descriptorCount() const { return descriptorIds.size(); }
    // The descriptor that a record Id, UF reference or non-descriptor record counts for,
    // or -1 when it has no term here.
    int32_t descriptorOf(int32_t ref) const;

    // Matching, used by CSuggestions.
    static constexpr uint32_t noKey = 0xffffffffu;
    // The key of a lemma (as a name: of a capitalised term word) or of a lower-cased form
    // (as an abbreviation: of a term word in capitals), ISO-8859-2; noKey when no term has it.
    uint32_t lemmaKey(std::string_view lemma, bool name) const;
    uint32_t formKey(std::string_view form, bool capitals) const;
    // The key of a capitalised term word unknown to the lexicon, which only a capitalised
    // document word has.
    uint32_t nameFormKey(std::string_view form) const;
    // English: the key of a one-word term's own spelling, where folding would merge two.
    uint32_t spellingKey(std::string_view form) const;
    // Two or more bytes, letters among them, none of them small: "EU", "BIT", "CO2".
    static bool InCapitals(std::string_view word);
    static constexpr uint32_t root = 0;
    // The trie node after `node` on `key`, or 0 (the root, never a child) when there is none.
    uint32_t next(uint32_t node, uint32_t key) const {
        return edges.find((static_cast<uint64_t>(node) << 32) | key);
    }
    // The key a comma of the document has: a comma-inverted term as written crosses it, no
    // other term does.
    uint32_t commaKey() const { return commaId; }
    // Terms whose words end at `node`, in index order, one per descriptor.
    std::span<const int32_t> termsAt(uint32_t node) const {
        return std::span<const int32_t>(nodeTerms).subspan(nodeStart[node],
                                                           nodeStart[node + 1] - nodeStart[node]);
    }
    // Whether one of the terms at `node` is a descriptor's own term.
    bool ownTermAt(uint32_t node) const { return nodeOwn[node] != 0; }
    // Words of the longest term, commas of the written order included.
    int32_t longestTerm() const { return maxWords; }
    // A term word with several lemmas is entered once per lemma; past this many spellings of
    // one term the remaining words keep only their first lemma. A document run follows as
    // many.
    static constexpr std::size_t maxPaths = 32;
    // The lower-cased English word as matched: plural and British spelling folded.
    static std::string EnglishForm(std::string_view lower);
    // False on the English side: the lexicon's lemmas are Croatian, words match by form.
    bool matchesLemmas() const { return byLemma; }

private:
    struct Builder;

    // The trie's edges are looked up once per word and node while matching, and a
    // node-based map would allocate once per edge.
    class EdgeTable {
    public:
        static constexpr uint64_t empty = ~uint64_t{0};
        // The child on `edge`, or 0.
        uint32_t find(uint64_t edge) const {
            const Slot* slot =
                table.find(Mix(edge), [edge](const Slot& taken) { return taken.edge == edge; });
            return slot == nullptr ? 0 : slot->child;
        }
        // The child on `edge`, entered as `child` when the edge is new.
        uint32_t insert(uint64_t edge, uint32_t child);
        void reserve(std::size_t count) { table.reserve(count); }

    private:
        struct Slot {
            uint64_t edge = empty;
            uint32_t child = 0;
        };
        static uint64_t Mix(uint64_t k) {
            k ^= k >> 33;
            k *= 0xff51afd7ed558ccdULL;
            k ^= k >> 33;
            return k;
        }
        struct Traits {
            static Slot Free() { return {}; }
            static bool IsFree(const Slot& slot) { return slot.edge == empty; }
            uint64_t HashOf(const Slot& slot) const { return Mix(slot.edge); }
        };

        util::CFlatTable<Slot, Traits> table;
    };

    // Numbers for strings, kept back to back in one arena (a kind byte, then the text):
    // no allocation per string, no string built for a lookup.
    class StringIds {
    public:
        static constexpr uint32_t none = 0xffffffffu;
        uint32_t find(char kind, std::string_view text) const;
        // The number of the string, the next free number when it is new.
        uint32_t insert(char kind, std::string_view text, bool& added);
        std::size_t size() const { return starts.size(); }
        // The kind byte, then the text.
        std::string_view text(uint32_t id) const {
            return std::string_view(arena).substr(starts[id], ends[id] - starts[id]);
        }
        void reserve(std::size_t count);

    private:
        static uint32_t Hash(char kind, std::string_view text);
        bool Equal(uint32_t id, char kind, std::string_view text) const;
        struct Slot {
            uint32_t id = 0; // id + 1, 0 for a free slot
            uint32_t hash = 0;
        };
        struct Traits {
            static Slot Free() { return {}; }
            static bool IsFree(const Slot& slot) { return slot.id == 0; }
            uint64_t HashOf(const Slot& slot) const { return slot.hash; }
        };

        std::string arena;
        std::vector<uint32_t> starts; // id -> its kind byte in the arena; the text follows
        std::vector<uint32_t> ends;
        util::CFlatTable<Slot, Traits> table;
    };

    int32_t lang = 0;
    bool byLemma = true;
    std::vector<Term> termList;
    std::vector<uint32_t> textOf;       // term -> text (the two orders of a term share it)
    std::string textArena;              // the texts back to back
    std::vector<std::size_t> textStart; // text -> its start, plus the end
    std::string bareArena;              // the texts' words, lower-cased, back to back
    std::vector<std::size_t> bareStart;
    std::vector<uint32_t> qualifierPool;
    std::vector<uint8_t> nodeOwn; // node -> one of its terms is a descriptor's own
    uint32_t commaId = noKey;
    // "L" + lemma, "N" + lemma of a name, "F" + form, "G" + form of a name, "A" + form in
    // capitals, "X" + English
    // spelling kept apart, "," the comma -> key
    StringIds keys;
    EdgeTable edges; // (node << 32 | key) -> child
    uint32_t nodeCount = 1;
    std::vector<uint32_t> nodeStart; // node -> its first entry in nodeTerms, plus the end
    std::vector<int32_t> nodeTerms;  // the terms ending at each node, node by node
    int32_t maxWords = 0;
    // Record Id -> a number (a descriptor, a term), flat: entered once per term text, where
    // a node-based map allocated once per record.
    class IdMap {
    public:
        // Keeps the first value given for `id`.
        void enter(int32_t id, int32_t value) {
            bool added = false;
            Entry& entry = table.findOrAdd(
                Hash(id), [id](const Entry& taken) { return taken.id == id; }, added);
            if (added) {
                entry = {id, value};
            }
        }
        // -1 for an Id not entered.
        int32_t find(int32_t id) const {
            const Entry* entry =
                table.find(Hash(id), [id](const Entry& taken) { return taken.id == id; });
            return entry == nullptr ? -1 : entry->value;
        }
        void reserve(std::size_t count) { table.reserve(count); }
        std::size_t size() const { return table.size(); }

    private:
        struct Entry {
            int32_t id = -1;
            int32_t value = -1;
        };
        static uint64_t Hash(int32_t id) { return static_cast<uint32_t>(id); }
        struct Traits {
            static Entry Free() { return {}; }
            static bool IsFree(const Entry& entry) { return entry.id == -1; }
            uint64_t HashOf(const Entry& entry) const { return Hash(entry.id); }
        };

        util::CFlatTable<Entry, Traits> table;
    };
    IdMap descriptorIds; // record Id -> its descriptor
};

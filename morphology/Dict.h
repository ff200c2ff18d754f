#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morphology/Popuni.h"

// One distinct string of a document's dictionary (a lemma, lemma pattern or further string)
// with how often it occurs in each role.
struct CElemDict {
    std::string text;              // ISO-8859-2
    std::vector<std::string> tags; // tags of the lemma that created the element, else empty
    int32_t asLemma = 0;
    int32_t asPattern = 0;
    int32_t asExtra = 0;
    int32_t soleLemma = 0;   // 1 once a form with exactly one lemma listed it
    int32_t solePattern = 0; // 1 once a form with exactly one pattern listed it
    int32_t soleExtra = 0;   // 1 once a form with exactly one further string listed it
    uint8_t knownAsLemma = 0;
    uint8_t knownAsPattern = 0;
};

// Byte-wise order of the element texts (unsigned bytes, a proper prefix first).
struct LessCElemDict {
    using is_transparent = void;
    bool operator()(const CElemDict& a, const CElemDict& b) const { return a.text < b.text; }
    bool operator()(const CElemDict& a, std::string_view b) const { return a.text < b; }
    bool operator()(std::string_view a, const CElemDict& b) const { return a < b.text; }
};

// A form's list of references: one block per occurrence. Every occurrence of a form has the
// same lookup result, so the blocks repeat the first; while they do, the first is kept once
// with the number of repeats, and the list reads as the whole.
class CRefList {
public:
    std::size_t size() const { return compressed ? items.size() * (1 + extra) : items.size(); }
    bool empty() const { return items.empty(); }
    const CElemDict* operator[](std::size_t i) const {
        return items[compressed ? i % items.size() : i];
    }
    const CElemDict* front() const { return items.front(); }
    // The references as kept: every distinct one is among them.
    const std::vector<const CElemDict*>& stored() const { return items; }

    class const_iterator {
    public:
        using value_type = const CElemDict*;
        using difference_type = std::ptrdiff_t;
        const_iterator(const CRefList* list, std::size_t index) : refs(list), i(index) {}
        const CElemDict* operator*() const { return (*refs)[i]; }
        const_iterator& operator++() {
            ++i;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return i == other.i; }
        bool operator!=(const const_iterator& other) const { return i != other.i; }

    private:
        const CRefList* refs;
        std::size_t i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // One occurrence's references.
    void append(const std::vector<const CElemDict*>& block);
    // The first occurrence's block `times` more; `frequency` occurrences so far.
    void repeatFirst(std::size_t times, int32_t frequency);

private:
    void expand();

    std::vector<const CElemDict*> items;
    std::size_t extra = 0;  // repeats of items after the first, while compressed
    bool compressed = true; // items is one block, and the list that block 1 + extra times
};

// One word form of a document. The lists get one reference per string per occurrence.
struct PCElemDict {
    CRefList lemmaRefs;
    CRefList patternRefs;
    CRefList extraRefs;
    int32_t frequency = 0;
    bool unknown = false;
};

// The dictionary of one document: word forms (letter case folded) with their frequencies and
// every string the lexicon attaches to them, counted over the whole document. Form entries and
// elements never move while the dictionary lives. Both are kept by hash and put in order
// (byte-wise) only when they are listed.
class CDict {
public:
    using FormMap = std::unordered_map<std::string, PCElemDict>; // in no order
    using FormEntry = FormMap::value_type;                       // (lower-cased form, PCElemDict)
    using ElementSet = std::deque<CElemDict>;                    // in the order first met

    // A row of the document window's lists.
    struct ListEntry {
        std::string display;
        std::string key;
        int32_t count = 0;
    };

    CDict() = default;
    CDict(const CDict&) = delete;
    CDict& operator=(const CDict&) = delete;

    // Counts one occurrence of record.word (already lower-cased) with its lookup result.
    const FormEntry* addWord(const CPodaci& record, bool unknown);
    // Counts one more occurrence of a form already added, with the same lookup result as its
    // first occurrence (what addWord would do with the same record, without a new lookup).
    void addRepeat(const FormEntry& entry);
    // addRepeat `times` times over.
    void addRepeats(const FormEntry& entry, int32_t times);
    // The entry of a lower-cased form, or null.
    const FormEntry* findForm(const std::string& form) const;

    int32_t countKnownForms() const;
    void listKnownForms(std::vector<ListEntry>& list) const;
    int32_t countPatterns() const;
    void listPatterns(std::vector<ListEntry>& list) const;

    bool formHasLemma(const FormEntry& entry, const std::string& text) const;
    bool formHasPattern(const FormEntry& entry, const std::string& text) const;
    std::string firstPattern(const FormEntry& entry) const;

    // "pis[ati|anje]" -> "pisati,pisanje", "kuć{a|e}" -> "kuć(a|e)", "abc" -> "abc".
    // The order of a word list: column 0 by display text (CompareIso: letter case ignored,
    // Croatian collation), ties by count; column 1 by count, ties by display text. Stable, and
    // descending is the exact reverse of ascending, ties included.
    static void sortList(std::vector<ListEntry>& list, int32_t column, bool descending);
    // A display longer than maxPatternDisplay bytes is cut there and ends in "...".
    static std::string patternDisplay(const std::string& pattern);
    static constexpr std::size_t maxPatternDisplay = 4096;
    // "pis[ati|anje]" stands for pisati and pisanje; "kuć{a|e}" for kuć, kuća and kuće.
    static bool patternMatches(const std::string& pattern, const std::string& text);
    // True for a pattern with alternatives ("kuć{a|e}", "pis[ati|anje]"), not a plain lemma.
    static bool isPattern(const std::string& text);

    const FormMap& forms() const { return formMap; }
    const ElementSet& elements() const { return elementSet; }
    // The element whose text is `text`, or null.
    const CElemDict* findElement(std::string_view text) const;

private:
    CElemDict& element(const std::string& text);

    FormMap formMap;
    ElementSet elementSet;
    // Views of the element texts, which never move.
    std::unordered_map<std::string_view, CElemDict*> elementIndex;
};

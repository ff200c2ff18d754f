#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/XmlTree.h"
#include "indexing/TermIndex.h"

class Commands;

// The descriptors whose terms occur in a document, ranked, with every occurrence.
//
// An occurrence is a run of consecutive words matching a term's words in order (a word
// matches when both share a lemma, or, unknown to the lexicon, when both are the same word
// letter case aside; English words by form, plural and British spelling folded), inside one
// paragraph or heading: an inline element (style tag "span") does not break a run, any other
// element boundary, sentence punctuation (. ! ? ; : and brackets), a slash, a quotation mark
// and a dash between spaces do; a comma does too, except inside a comma-inverted term as
// written. Of overlapping occurrences the longest counts, then one of a descriptor's own term
// before a UF, then the earlier.
//
// What a document word can mean: a capitalised word inside a sentence is a name where its form
// has a proper-noun reading ("Rijeka", "Luka") or, with no lemmas to tell, where the document
// never writes it in small letters ("the Work"); it then matches no term in small letters. A
// paragraph in capitals is ordinary text, not a row of abbreviations. A verb form followed by
// an infinitive or "da" ("mora biti", "mora da") is the verb. English function words ("will",
// "may") are no one-word occurrence. A qualified term beside another descriptor's term of the
// same words needs a word of its qualifier in the paragraph.
//
// Score of a candidate: the mean weight of its occurrences times √count. The weight of
// one is the term's (see CTermIndex), x1.5 in a heading, x0.7 for one word whose form has
// several lemmas, x0.25 for one word after a number ("100 kuna": an amount). Order: score,
// then the earlier first occurrence, then the smaller Id.
//
// The result points into the document tree and refers to the index's terms: it is valid
// while both live, and is computed again when either changes.
class CSuggestions {
public:
    struct Occurrence {
        int32_t descriptor = -1;
        int32_t term = -1;       // in CTermIndex::terms()
        int32_t position = 0;    // of the first word, as CXmlTree::find gives it
        int32_t endPosition = 0; // just past the last word
        int32_t words = 0;
        bool heading = false;
        bool exact = false;     // every word as the term writes it, not through a lemma
        bool ambiguous = false; // one word whose form has several lemmas
        bool amount = false;    // one word after a number
        bool alone = false;     // a UF with no other word of its descriptor near
        bool name = false;      // capitalised as a name or defined term, for a common word
        bool compound = false;  // one word joined to another by a hyphen
        double weight = 0;
        const CXmlTree::CNode* first = nullptr; // first and last word token
        const CXmlTree::CNode* last = nullptr;
        const CXmlTree::CNode* blockFirst = nullptr; // first and last token of the paragraph
        const CXmlTree::CNode* blockLast = nullptr;
        const CXmlTree::CNode* contextFirst = nullptr; // where the left context may begin
        const CXmlTree* tree = nullptr;                // the tree the nodes belong to
    };

    struct Candidate {
        int32_t id = -1;
        int32_t count = 0;
        double score = 0;
        int32_t firstPosition = 0;
    };

    // How a descriptor's occurrences matched: each wording (a term of the index, the first
    // of its text) with its count, in order of first occurrence, and the counts of
    // occurrences as written, through a lemma, of an ambiguous form, of an amount, of a UF
    // alone, of a name's word and of part of a hyphenated compound.
    struct Evidence {
        std::vector<std::pair<int32_t, int32_t>> terms;
        int32_t exact = 0;
        int32_t lemma = 0;
        int32_t ambiguous = 0;
        int32_t amount = 0;
        int32_t alone = 0;
        int32_t name = 0;
        int32_t compound = 0;
    };
    Evidence evidence(const CTermIndex& index, int32_t descriptor) const;

    // The document's found words and up to `chars` (at most maxContext) characters of its
    // paragraph on each side,
    // ISO-8859-2, on one line (line breaks and tabs become spaces).
    struct Concordance {
        std::string left;
        std::string found;
        std::string right;
    };

    CSuggestions(const CTermIndex& index, const CXmlTree& tree, const Commands& commands);

    // Best first.
    const std::vector<Candidate>& candidates() const { return ranked; }
    // Every occurrence, in document order.
    const std::vector<Occurrence>& occurrences() const { return found; }
    // The occurrences of one descriptor in document order; none for an Id that has none.
    std::vector<const Occurrence*> occurrencesOf(int32_t descriptor) const;
    // The candidate of a descriptor, or null.
    const Candidate* candidate(int32_t descriptor) const;
    // 1-based rank of a descriptor, 0 when it is no candidate.
    int32_t rank(int32_t descriptor) const;

    static Concordance concordance(const Occurrence& occurrence, int32_t chars);
    static constexpr int32_t maxContext = 200;

private:
    class Walker;

    std::vector<Occurrence> found;
    std::vector<Candidate> ranked;
    std::unordered_map<int32_t, std::vector<int32_t>> byDescriptor; // -> indices into found
    std::unordered_map<int32_t, int32_t> rankOf;                    // -> index into ranked
};

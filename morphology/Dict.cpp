/*
 * Counts word forms and the elements their lookups yield, each in up to three roles: pattern,
 * extra string and lemma. addWord takes a lookup result, finds or creates the one element per
 * distinct text and appends a block of pointers per role to the form. addRepeats then counts
 * further occurrences without a lookup, by multiplying the first block. It derives the block's
 * size from the form's frequency, so each occurrence must have contributed an equal block. The
 * remaining methods read these tables for lists and membership tests, or interpret and sort the
 * pattern texts.
 */
#include "morphology/Dict.h"

#include "text/StringUtils.h"

#include <algorithm>
#include <numeric>

// Adds the references of one occurrence. While all blocks are equal only one copy is stored and
// `extra` counts the others: three times {a, b} is items {a, b} with extra 2. The first block that
// differs forces the list to be written out for good.
void CRefList::append(const std::vector<const CElemDict*>& block) {
    if (compressed && items.empty() && extra == 0) {
        items = block;
        return;
    }
    if (compressed && block == items) {
        ++extra;
        return;
    }
    expand();
    items.insert(items.end(), block.begin(), block.end());
}

// `frequency` is the number of occurrences already in the list, so the caller must not have raised
// it yet. Written out, 6 references at frequency 3 make a block of 2, and times 2 appends the
// first two references twice, giving 10. A frequency of 0 appends nothing.
void CRefList::repeatFirst(std::size_t times, int32_t frequency) {
    if (compressed) {
        // Without items there is nothing to repeat; `extra` has to stay 0 so that append still
        // takes its first branch for the next block.
        extra += items.empty() ? 0 : times;
        return;
    }
    const std::size_t block =
        frequency > 0 ? items.size() / static_cast<std::size_t>(frequency) : 0;
    items.reserve(items.size() + block * times);
    for (std::size_t t = 0; t < times; ++t) {
        for (std::size_t i = 0; i < block; ++i) {
            items.push_back(items[i]);
        }
    }
}

void CRefList::expand() {
    if (!compressed) {
        return;
    }
    // Taken before the loop because items grows in it: each round must copy the first block only,
    // not what earlier rounds added.
    const std::size_t block = items.size();
    items.reserve(block * (1 + extra));
    for (std::size_t t = 0; t < extra; ++t) {
        for (std::size_t i = 0; i < block; ++i) {
            items.push_back(items[i]);
        }
    }
    extra = 0;
    compressed = false;
}

// Finds the element of a text or creates it. The index and the forms' lists keep its address, so
// elements must stay where they are for the life of the dictionary.
CElemDict& CDict::element(const std::string& text) {
    if (const auto known = elementIndex.find(text); known != elementIndex.end()) {
        return *known->second;
    }
    CElemDict& e = elementSet.emplace_back();
    e.text = text;
    elementIndex.emplace(e.text, &e);
    return e;
}

// Records one occurrence with its lookup result. The form's `unknown` is overwritten on each call,
// so the last record decides, while the flags on elements only go up: once an element was the sole
// one of a record, or came from a known word, it stays marked.
const CDict::FormEntry* CDict::addWord(const CPodaci& record, bool unknown) {
    FormEntry& entry = *formMap.try_emplace(record.word).first;
    PCElemDict& form = entry.second;
    const int32_t solePatterns = record.lemmaPatterns.size() == 1 ? 1 : 0;
    const int32_t soleExtras = record.extraStrings.size() == 1 ? 1 : 0;
    const int32_t soleLemmas = record.lemmas.size() == 1 ? 1 : 0;
    const uint8_t known = unknown ? 0 : 1;
    ++form.frequency;
    form.unknown = unknown;
    // The references of a role are collected and appended as one block, since CRefList recognises
    // a repeated occurrence only by comparing whole blocks.
    std::vector<const CElemDict*> block;
    for (const std::string& pattern : record.lemmaPatterns) {
        CElemDict& e = element(pattern);
        ++e.asPattern;
        e.solePattern = std::max(e.solePattern, solePatterns);
        e.knownAsPattern = std::max(e.knownAsPattern, known);
        block.push_back(&e);
    }
    form.patternRefs.append(block);
    block.clear();
    for (const std::string& extra : record.extraStrings) {
        CElemDict& e = element(extra);
        ++e.asExtra;
        e.soleExtra = std::max(e.soleExtra, soleExtras);
        block.push_back(&e);
    }
    form.extraRefs.append(block);
    block.clear();
    for (const CLema& lema : record.lemmas) {
        // A grown set tells that element() created the entry. Only then are the tags taken; an
        // element already present, even as a pattern or extra string, keeps what it has.
        auto before = elementSet.size();
        CElemDict& e = element(lema.lemma);
        if (elementSet.size() != before) {
            e.tags = lema.tags;
        }
        ++e.asLemma;
        e.soleLemma = std::max(e.soleLemma, soleLemmas);
        e.knownAsLemma = std::max(e.knownAsLemma, known);
        block.push_back(&e);
    }
    form.lemmaRefs.append(block);
    return &entry;
}

void CDict::addRepeat(const FormEntry& entry) {
    addRepeats(entry, 1);
}

// Counts `times` further occurrences of a form that addWord has already entered. With frequency 2,
// two lemmas and times 3, each lemma's asLemma rises by 3 and the frequency becomes 5.
void CDict::addRepeats(const FormEntry& constEntry, int32_t times) {
    if (times <= 0) {
        return;
    }
    // Every occurrence of a form has the same lookup result, so the lists are the first
    // occurrence's references repeated; the flags were already set by that occurrence.
    PCElemDict& form = const_cast<PCElemDict&>(constEntry.second);
    const auto count = static_cast<std::size_t>(times);
    const auto repeat = [&form, count](CRefList& refs, int32_t CElemDict::*counter) {
        const std::size_t block =
            form.frequency > 0 ? refs.size() / static_cast<std::size_t>(form.frequency) : 0;
        if (block == 0) {
            return;
        }
        // Goes by position in the block, so an element listed twice in a record is counted twice
        // per occurrence, as addWord does.
        for (std::size_t i = 0; i < block; ++i) {
            const_cast<CElemDict*>(refs[i])->*counter += static_cast<int32_t>(count);
        }
        refs.repeatFirst(count, form.frequency);
    };
    repeat(form.patternRefs, &CElemDict::asPattern);
    repeat(form.extraRefs, &CElemDict::asExtra);
    repeat(form.lemmaRefs, &CElemDict::asLemma);
    // Raised last: the three calls above divide by the old frequency to find the block size.
    form.frequency += times;
}

// Null when the form was never added. The entry returned can be handed to addRepeats and to the
// formHas methods.
const CDict::FormEntry* CDict::findForm(const std::string& form) const {
    const auto it = formMap.find(form);
    return it == formMap.end() ? nullptr : &*it;
}

int32_t CDict::countKnownForms() const {
    int32_t n = 0;
    for (const auto& [form, entry] : formMap) {
        n += entry.unknown ? 0 : 1;
    }
    return n;
}

void CDict::listKnownForms(std::vector<ListEntry>& list) const {
    // The rows copied out of the table first, then sorted where they lie together: the forms
    // are distinct, so any sort gives the one byte order.
    std::vector<ListEntry> rows;
    for (const FormEntry& entry : formMap) {
        if (!entry.second.unknown) {
            rows.push_back(ListEntry{entry.first, std::string(), entry.second.frequency});
        }
    }
    // Indices are sorted in place of rows, so that each string is moved just once, into its final
    // position.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Byte-wise, unsigned: std::string compares through char_traits' memcmp.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return rows[a].display < rows[b].display; });
    list.clear();
    list.reserve(rows.size());
    for (const std::size_t i : order) {
        list.push_back(std::move(rows[i]));
    }
}

// Includes patterns seen only with unknown words, which listPatterns leaves out, so the two can
// differ.
int32_t CDict::countPatterns() const {
    int32_t n = 0;
    for (const CElemDict& e : elementSet) {
        n += e.asPattern > 0 ? 1 : 0;
    }
    return n;
}

void CDict::listPatterns(std::vector<ListEntry>& list) const {
    list.clear();
    std::vector<const CElemDict*> listed;
    for (const CElemDict& e : elementSet) {
        if (e.knownAsPattern == 1 && e.asPattern > 0) {
            listed.push_back(&e);
        }
    }
    std::sort(listed.begin(), listed.end(),
              [](const CElemDict* a, const CElemDict* b) { return LessCElemDict()(*a, *b); });
    list.reserve(listed.size());
    for (const CElemDict* e : listed) {
        // The raw text goes along with the display, which has lost the brackets and may be cut
        // short.
        list.push_back(ListEntry{patternDisplay(e->text), e->text, e->asPattern});
    }
}

const CElemDict* CDict::findElement(std::string_view text) const {
    const auto it = elementIndex.find(text);
    return it == elementIndex.end() ? nullptr : it->second;
}

namespace {

// Calls test(element) once per distinct element of `refs`, in order, until it returns true.
// The lists repeat the same few elements once per occurrence of the form.
template <class Test> bool anyDistinct(const std::vector<const CElemDict*>& refs, Test test) {
    // Comparing pointers suffices because element() keeps one element per text. The linear search
    // stays short, as its length is the number of distinct elements and not the form's frequency.
    std::vector<const CElemDict*> seen;
    for (const CElemDict* e : refs) {
        if (std::find(seen.begin(), seen.end(), e) != seen.end()) {
            continue;
        }
        if (test(*e)) {
            return true;
        }
        seen.push_back(e);
    }
    return false;
}

} // namespace

bool CDict::formHasLemma(const FormEntry& entry, const std::string& text) const {
    return anyDistinct(entry.second.lemmaRefs.stored(),
                       [&text](const CElemDict& e) { return e.text == text; });
}

// True for the pattern's own text as well as for a word that one of its alternatives spells.
bool CDict::formHasPattern(const FormEntry& entry, const std::string& text) const {
    return anyDistinct(entry.second.patternRefs.stored(), [&text](const CElemDict& e) {
        return e.text == text || patternMatches(e.text, text);
    });
}

// The first pattern of the form's first occurrence that had one, or an empty string.
std::string CDict::firstPattern(const FormEntry& entry) const {
    const auto& refs = entry.second.patternRefs;
    return refs.empty() ? std::string() : refs.front()->text;
}

// Spells a pattern out for reading. "rad[|a|om]" becomes "rad,rada,radom": the stem is copied at
// the bracket and again after each bar. Braces only turn into parentheses, so "grad{ski}" gives
// "grad(ski)", and a bar outside square brackets is kept.
std::string CDict::patternDisplay(const std::string& pattern) {
    std::string prefix;
    std::string result;
    bool inGroup = false;
    for (const char c : pattern) {
        if (!inGroup) {
            if (c == '[') {
                result = prefix;
                inGroup = true;
            } else if (c == '{') {
                prefix += '(';
            } else if (c == '}') {
                prefix += ')';
            } else {
                prefix += c;
            }
        } else if (c == '|') {
            result += ',';
            result += prefix;
        } else if (c != ']') {
            result += c;
        }
        // Each alternative repeats the whole stem: a long stem with many alternatives would
        // otherwise make a display line quadratic in the pattern's length.
        if (result.size() > maxPatternDisplay) {
            result.resize(maxPatternDisplay);
            result += "...";
            return result;
        }
    }
    // Without square brackets the text grows only with the pattern itself, so one cut at the end
    // is enough. Either cut leaves maxPatternDisplay bytes plus the dots.
    if (!inGroup && prefix.size() > maxPatternDisplay) {
        prefix.resize(maxPatternDisplay);
        prefix += "...";
    }
    return inGroup ? result : prefix;
}

// Tests whether `text` is one of the words a pattern stands for. For "rad[|a|om]" and "radom" the
// tail is "om": the empty alternative has the wrong length, "a" differs at its first byte, and
// "om" agrees in bytes and length. A pattern without a group matches only itself.
bool CDict::patternMatches(const std::string& pattern, const std::string& text) {
    // Each alternative is the stem followed by its own bytes. They are compared with `text`
    // as they are scanned, never built, so a long stem with many alternatives costs no memory.
    const std::size_t open = pattern.find_first_of("[{");
    if (open == std::string::npos) {
        return pattern == text;
    }
    const std::string_view stem(pattern.data(), open);
    const bool stemMatches = std::string_view(text).substr(0, open) == stem;
    if (!stemMatches) {
        return false;
    }
    // Must follow the stem test: a text shorter than the stem has failed there, and substr would
    // throw for a start past its end.
    const std::string_view tail = std::string_view(text).substr(open);
    const char close = pattern[open] == '[' ? ']' : '}';
    // A group in braces is optional, so "grad{ski}" matches "grad" too. In square brackets the
    // bare stem needs an empty alternative.
    if (close == '}' && tail.empty()) {
        return true; // the stem alone
    }
    std::size_t length = 0; // bytes of the current alternative after the stem
    bool same = true;       // those bytes equal the start of `tail`
    for (std::size_t i = open + 1; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '|' || c == close) {
            if (same && length == tail.size()) {
                return true;
            }
            if (c == '|') {
                length = 0;
                same = true;
            }
        } else {
            // The length test comes first to keep the index inside `tail`; it also rejects an
            // alternative longer than the tail.
            same = same && length < tail.size() && tail[length] == c;
            ++length;
        }
    }
    return false;
}

bool CDict::isPattern(const std::string& text) {
    return text.find_first_of("{[") != std::string::npos;
}

// Column 0 sorts by display and then count, any other column by count and then display.
void CDict::sortList(std::vector<ListEntry>& list, int32_t column, bool descending) {
    // Each display weighed once, not at every comparison.
    std::vector<std::string> keys;
    keys.reserve(list.size());
    for (const ListEntry& entry : list) {
        keys.push_back(CStringUtils::SortKeyIso(entry.display));
    }
    // `keys` and `list` are both read by original position, so only the indices may move until
    // sorting is done.
    std::vector<std::size_t> order(list.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (column == 0) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int c = keys[a].compare(keys[b]);
            return c != 0 ? c < 0 : list[a].count < list[b].count;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (list[a].count != list[b].count) {
                return list[a].count < list[b].count;
            }
            return keys[a] < keys[b];
        });
    }
    // Reversing turns the tie order round as well: counts b 5, a 5, c 2 sorted by count give c, a,
    // b ascending and b, a, c descending. Rows equal in both columns end up in reverse input
    // order.
    if (descending) {
        std::reverse(order.begin(), order.end());
    }
    std::vector<ListEntry> sorted;
    sorted.reserve(list.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(list[i]));
    }
    list = std::move(sorted);
}

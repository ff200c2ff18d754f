#include "thesaurus/Query.h"

#include "text/StringUtils.h"
#include "thesaurus/RefLimits.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace {
// Zero bytes after each text in the search arena: more than the longest UTF-8 sequence,
// so a sequence cut off at the end of one text never reaches into the next and the whole
// arena can be upper-cased in one call, the same as upper-casing each text alone.
constexpr std::size_t kGap = 8;

// Whether walking the text by the lengths its lead bytes give lands on every byte that is
// no continuation byte (10xxxxxx), and only on those, and ends at its end: then CharCount of
// any first part of it is the number of such bytes there, which needs no walk.
bool WalksByLeadBytes(const unsigned char* text, std::size_t bytes) {
    std::size_t pos = 0;
    while (pos < bytes) {
        // Eight bytes below 0x80 are eight steps of one byte.
        if (bytes - pos >= 8) {
            uint64_t word;
            std::memcpy(&word, text + pos, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                pos += 8;
                continue;
            }
        }
        const std::size_t length = CStringUtils::utf8Length[text[pos]];
        if ((text[pos] & 0xC0) == 0x80 || pos + length > bytes) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((text[pos + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        pos += length;
    }
    return true;
}

// CharCount of the first `bytes` bytes of a search text.
inline int32_t CharsBefore(const char* text, std::size_t bytes, bool byLeadBytes) {
    if (!byLeadBytes) {
        return CStringUtils::CharCount(text, static_cast<int32_t>(bytes));
    }
    // Eight bytes at a time: a continuation byte has its top bit set and the next one clear.
    std::size_t i = 0;
    std::size_t continuation = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        // One bit per continuation byte at the bottom of its byte, summed by a multiply.
        const uint64_t marks = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
        continuation += static_cast<std::size_t>((marks * 0x0101010101010101ull) >> 56);
    }
    for (; i < bytes; ++i) {
        continuation += (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    }
    return static_cast<int32_t>(bytes - continuation);
}
} // namespace

void CEurovocTree::InvalidateSearchTexts() {
    searchEntries.clear();
    searchArena.clear();
    searchOffsets.clear();
    searchNodes = nullptr;
    searchNodeCount = 0;
    searchLanguage = 2;
}

bool CEurovocTree::SearchTextsCurrent() const {
    return searchNodes == nodes.data() && searchNodeCount == nodes.size();
}

void CEurovocTree::SortByCollation(std::vector<SearchEntry>& entries) {
    std::size_t capacity = 0;
    for (const SearchEntry& entry : entries) {
        capacity += CStringUtils::SortKeyCapacity(entry.text->size());
    }
    const auto keys = std::make_unique_for_overwrite<unsigned char[]>(capacity);

    // The first sixteen key bytes as two numbers settle most comparisons without reading
    // the key itself; the rest of the key is found without a second look-up.
    constexpr std::size_t kHeld = 16;
    struct Item {
        uint64_t head[2];
        std::size_t keyAt;
        uint32_t keyLength;
        uint32_t entry;
    };
    std::vector<Item> items(entries.size());
    std::size_t used = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const unsigned char* key = keys.get() + used;
        const std::size_t length =
            CStringUtils::SortKeyUtf8(entries[i].text->c_str(), keys.get() + used);
        Item& item = items[i];
        for (std::size_t k = 0; k < kHeld; ++k) {
            item.head[k / 8] = (item.head[k / 8] << 8) | (k < length ? key[k] : 0u);
        }
        item.keyAt = used;
        item.keyLength = static_cast<uint32_t>(length);
        item.entry = static_cast<uint32_t>(i);
        used += length;
    }
    const unsigned char* key = keys.get();
    std::sort(items.begin(), items.end(), [key](const Item& a, const Item& b) {
        if (a.head[0] != b.head[0]) {
            return a.head[0] < b.head[0];
        }
        if (a.head[1] != b.head[1]) {
            return a.head[1] < b.head[1];
        }
        const uint32_t common = std::min(a.keyLength, b.keyLength);
        if (common > kHeld) {
            const int order =
                std::memcmp(key + a.keyAt + kHeld, key + b.keyAt + kHeld, common - kHeld);
            if (order != 0) {
                return order < 0;
            }
        }
        if (a.keyLength != b.keyLength) {
            return a.keyLength < b.keyLength;
        }
        return a.entry < b.entry;
    });
    std::vector<SearchEntry> sorted;
    sorted.reserve(entries.size());
    for (const Item& item : items) {
        sorted.push_back(entries[item.entry]);
    }
    entries = std::move(sorted);
}

void CEurovocTree::PrepareSearchTexts() {
    const int32_t lang = Lang();
    searchEntries.clear();
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        CNode& node = nodes[i];
        node.displayText = GetTermText(node.id, false, true, searchShowId);
        const int32_t ufCount = UfEntryCount(node.uf[lang]);
        node.ufDisplayTexts.clear();
        node.ufDisplayTexts.reserve(static_cast<std::size_t>(ufCount));
        for (int32_t k = 0; k < ufCount; ++k) {
            node.ufDisplayTexts.push_back(
                GetTermText((k + 1) * kUfRefBase + node.id, false, false, searchShowId));
        }
    }
    // References are taken only once every text is in place.
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const CNode& node = nodes[i];
        if (!node.displayText.empty()) {
            searchEntries.push_back({&node.displayText, node.id});
        }
        for (std::size_t k = 0; k < node.ufDisplayTexts.size(); ++k) {
            if (!node.ufDisplayTexts[k].empty()) {
                searchEntries.push_back(
                    {&node.ufDisplayTexts[k], static_cast<int32_t>(k + 1) * kUfRefBase + node.id});
            }
        }
    }
    // Sorted once here, so that every query reads its hits off in display order: each
    // text weighed once into a sort key, the keys sorted, equal keys in record order.
    SortByCollation(searchEntries);
    searchArena.clear();
    searchOffsets.clear();
    searchOffsets.reserve(searchEntries.size() + 1);
    std::size_t arenaBytes = 0;
    for (const SearchEntry& entry : searchEntries) {
        arenaBytes += entry.text->size() + kGap;
    }
    searchArena.reserve(arenaBytes);
    for (const SearchEntry& entry : searchEntries) {
        searchOffsets.push_back(searchArena.size());
        searchArena += *entry.text;
        searchArena.append(kGap, '\0');
    }
    searchOffsets.push_back(searchArena.size());
    // Upper-cased here, once, rather than on every keystroke.
    CStringUtils::ToUpperUtf8(searchArena.data(), searchArena.size());
    for (std::size_t i = 0; i < searchEntries.size(); ++i) {
        searchEntries[i].byLeadBytes = WalksByLeadBytes(
            reinterpret_cast<const unsigned char*>(searchArena.data()) + searchOffsets[i],
            searchEntries[i].text->size());
    }
    searchNodes = nodes.data();
    searchNodeCount = nodes.size();
}

CEurovocTree::CQuery::CQuery(CEurovocTree& searched, const std::string& text, bool showId)
    : tree(searched) {
    std::string q = text;
    CStringUtils::ToUpperUtf8(q);

    if (tree.language != tree.searchLanguage || showId != tree.searchShowId ||
        !tree.SearchTextsCurrent()) {
        tree.searchLanguage = tree.language;
        tree.searchShowId = showId;
        tree.PrepareSearchTexts();
    }

    // Entries come in collation order, so keeping prefix hits apart from the others
    // gives display order without sorting.
    const std::vector<SearchEntry>& entries = tree.searchEntries;
    if (q.empty()) {
        results.reserve(entries.size());
        for (const SearchEntry& entry : entries) {
            results.push_back({0, entry.id, entry.text});
        }
        return;
    }

    const std::vector<std::size_t>& offsets = tree.searchOffsets;
    const std::string& upper = tree.searchArena;

    // One sweep over all texts: find the next occurrence, name the text it lies in, and
    // go on at the start of the following text (a text gives at most one hit). Hits are
    // gathered in the tree's reused buffer, so that the results are allocated once, at
    // their size.
    std::vector<SearchHit>& hits = tree.searchHits;
    hits.clear();
    std::size_t prefixHits = 0;
    const std::string_view all(upper);
    const std::string_view needle(q);
    std::size_t from = 0;
    std::size_t e = 0;
    while (e < entries.size()) {
        // A single byte is looked for as such: the general find compares the empty rest of
        // the needle at every candidate.
        const std::size_t at =
            needle.size() == 1 ? all.find(needle[0], from) : all.find(needle, from);
        if (at == std::string_view::npos) {
            break;
        }
        while (offsets[e + 1] <= at) {
            ++e;
        }
        const std::size_t start = offsets[e];
        const std::size_t end = offsets[e + 1] - kGap;
        if (at + needle.size() > end) {
            from = at + 1; // runs into the next text: no match here
            continue;
        }
        const int32_t position =
            CharsBefore(upper.data() + start, at - start, entries[e].byLeadBytes);
        prefixHits += position == 0;
        hits.push_back({static_cast<uint32_t>(e), position});
        ++e;
        from = offsets[e];
    }
    // Entries come in display order within each group: prefix hits first, then the rest.
    results.reserve(hits.size());
    for (const SearchHit& hit : hits) {
        if (hit.position == 0) {
            results.push_back({0, entries[hit.entry].id, entries[hit.entry].text});
        }
    }
    if (prefixHits < hits.size()) {
        for (const SearchHit& hit : hits) {
            if (hit.position != 0) {
                results.push_back({hit.position, entries[hit.entry].id, entries[hit.entry].text});
            }
        }
    }
}

const CEurovocTree::CQuery::Result& CEurovocTree::CQuery::At(int32_t i) const {
    if (i < 0 || i >= GetCount()) {
        throw OutOfBoundsException();
    }
    return results[static_cast<std::size_t>(i)];
}

std::string CEurovocTree::CQuery::GetText(int32_t i) const {
    return *At(i).text;
}

const std::string& CEurovocTree::CQuery::GetTextRef(int32_t i) const {
    return *At(i).text;
}

int32_t CEurovocTree::CQuery::GetId(int32_t i) const {
    const int32_t id = At(i).id;
    return tree.showUF ? id : id % kUfRefBase;
}

int32_t CEurovocTree::CQuery::GetPosition(int32_t i) const {
    return At(i).position;
}

char CEurovocTree::CQuery::GetKind(int32_t i) const {
    return tree.GetKind(At(i).id);
}

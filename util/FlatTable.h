#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace util {

// The one hash table of the core's hot paths: open addressing in one flat array of entries,
// linear probing, a power-of-two size kept at most three quarters full. Entries are small
// values (an Id and a position, a pool offset, a 64-bit hash); the key may live elsewhere,
// so a lookup gives the key's hash and a test of whether an entry holds it. `Traits` says
// which entry is free and how to hash an entry again when the table grows:
//   static Entry Free();                   static bool IsFree(const Entry&);
//   std::uint64_t HashOf(const Entry&) const;
// The slot comes from the hash's high bits after a multiplication (Fibonacci hashing), so a
// weak hash (a small integer, a sum of bytes) spreads as well as a strong one.
template <class Entry, class Traits> class CFlatTable {
public:
    explicit CFlatTable(Traits entryTraits = Traits(), std::size_t expected = 0)
        : traits(entryTraits) {
        reserve(expected);
    }

    // Room for `count` entries without growing.
    void reserve(std::size_t entries) {
        int wanted = 4;
        while ((std::size_t{1} << wanted) * 3 / 4 < entries) {
            ++wanted;
        }
        if (wanted > bits || cells.empty()) {
            rehash(wanted);
        }
    }

    // The entry that `matches` (called only on taken entries whose key may be it), or null.
    template <class Match> const Entry* find(std::uint64_t hash, Match&& matches) const {
        for (std::size_t at = home(hash);; at = (at + 1) & mask) {
            const Entry& entry = cells[at];
            if (Traits::IsFree(entry)) {
                return nullptr;
            }
            if (matches(entry)) {
                return &entry;
            }
        }
    }

    // The entry that `matches`, or a free one taken for it (`added` then true: the caller
    // fills it in before the table is used again).
    template <class Match> Entry& findOrAdd(std::uint64_t hash, Match&& matches, bool& added) {
        if ((count + 1) * 4 > cells.size() * 3) {
            rehash(bits + 1);
        }
        for (std::size_t at = home(hash);; at = (at + 1) & mask) {
            Entry& entry = cells[at];
            if (Traits::IsFree(entry)) {
                added = true;
                ++count;
                return entry;
            }
            if (matches(entry)) {
                added = false;
                return entry;
            }
        }
    }

    std::size_t size() const { return count; }
    std::size_t capacity() const { return cells.size(); }

private:
    std::size_t home(std::uint64_t hash) const {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    }

    void rehash(int newBits) {
        std::vector<Entry> old(std::size_t{1} << newBits, Traits::Free());
        old.swap(cells);
        bits = newBits;
        mask = cells.size() - 1;
        for (const Entry& entry : old) {
            if (!Traits::IsFree(entry)) {
                std::size_t at = home(traits.HashOf(entry));
                while (!Traits::IsFree(cells[at])) {
                    at = (at + 1) & mask;
                }
                cells[at] = entry;
            }
        }
    }

    Traits traits;
    int bits = 0;
    std::size_t mask = 0;
    std::size_t count = 0;
    std::vector<Entry> cells;
};

// FNV-1a's steps over the bytes (from the start value Lumo's tables have always used): the
// string hash for the tables above.
inline std::uint64_t HashBytes(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : bytes) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

} // namespace util

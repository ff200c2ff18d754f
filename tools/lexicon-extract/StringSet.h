#pragma once

#include "util/FlatTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A set of strings kept in one byte pool, the table holding offsets into it: a million forms
// take tens of megabytes instead of the hundreds a node-based set would.
class StringSet {
    // Whether the string at an offset in the pool is `s`.
    struct Holding {
        const std::vector<char>& pool;
        std::string_view s;
        bool operator()(std::uint32_t offset) const { return std::string_view(&pool[offset]) == s; }
    };

public:
    StringSet() : table(Traits{&pool}, std::size_t{1} << 15) {}
    StringSet(const StringSet&) = delete; // the table refers to the pool
    StringSet& operator=(const StringSet&) = delete;

    // True when the string was new.
    bool insert(std::string_view s) {
        bool added = false;
        std::uint32_t& entry = table.findOrAdd(util::HashBytes(s), Holding{pool, s}, added);
        if (added) {
            entry = static_cast<std::uint32_t>(pool.size());
            pool.insert(pool.end(), s.begin(), s.end());
            pool.push_back('\0');
        }
        return added;
    }

    bool contains(std::string_view s) const {
        return table.find(util::HashBytes(s), Holding{pool, s}) != nullptr;
    }
    std::size_t size() const { return table.size(); }

private:
    struct Traits {
        const std::vector<char>* pool;
        static std::uint32_t Free() { return 0xFFFFFFFFu; }
        static bool IsFree(std::uint32_t offset) { return offset == 0xFFFFFFFFu; }
        std::uint64_t HashOf(std::uint32_t offset) const {
            return util::HashBytes(std::string_view(pool->data() + offset));
        }
    };

    std::vector<char> pool;
    util::CFlatTable<std::uint32_t, Traits> table;
};

// A set of 64-bit hashes of strings (0 marks a free entry): tells repeated lines apart at
// 8 bytes a line. Two different lines of a few million share a hash with a chance of about
// one in a million million.
class HashSet {
    struct Same {
        std::uint64_t h;
        bool operator()(std::uint64_t entry) const { return entry == h; }
    };

public:
    HashSet() : table(Traits(), std::size_t{1} << 15) {}

    static std::uint64_t hashOf(std::string_view s) {
        std::uint64_t h = util::HashBytes(s); // then the splitmix64 finaliser
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        h ^= h >> 31;
        return h == 0 ? 1 : h;
    }

    // True when the string was new.
    bool insert(std::string_view s) {
        const std::uint64_t h = hashOf(s);
        bool added = false;
        std::uint64_t& entry = table.findOrAdd(h, Same{h}, added);
        entry = h;
        return added;
    }

    bool contains(std::string_view s) const {
        const std::uint64_t h = hashOf(s);
        return table.find(h, Same{h}) != nullptr;
    }

    std::size_t size() const { return table.size(); }

private:
    struct Traits {
        static std::uint64_t Free() { return 0; }
        static bool IsFree(std::uint64_t h) { return h == 0; }
        std::uint64_t HashOf(std::uint64_t h) const { return h; }
    };

    util::CFlatTable<std::uint64_t, Traits> table;
};

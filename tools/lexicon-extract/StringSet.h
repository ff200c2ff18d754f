#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A set of strings kept in one byte pool with an open-addressing table of offsets: a million
// forms take tens of megabytes instead of the hundreds a node-based set would.
class StringSet {
public:
    StringSet() : slots(1u << 16, empty) {}

    // True when the string was new.
    bool insert(std::string_view s) {
        if ((count + 1) * 4 > slots.size() * 3) {
            grow();
        }
        std::size_t i = find(s);
        if (slots[i] != empty) {
            return false;
        }
        slots[i] = static_cast<std::uint32_t>(pool.size());
        pool.insert(pool.end(), s.begin(), s.end());
        pool.push_back('\0');
        ++count;
        return true;
    }

    bool contains(std::string_view s) const { return slots[find(s)] != empty; }
    std::size_t size() const { return count; }

private:
    static constexpr std::uint32_t empty = 0xFFFFFFFFu;

    static std::uint64_t hash(std::string_view s) {
        std::uint64_t h = 1469598103934665603ull; // FNV-1a
        for (unsigned char c : s) {
            h = (h ^ c) * 1099511628211ull;
        }
        return h;
    }

    std::string_view at(std::uint32_t offset) const { return std::string_view(&pool[offset]); }

    std::size_t find(std::string_view s) const {
        std::size_t mask = slots.size() - 1;
        std::size_t i = hash(s) & mask;
        while (slots[i] != empty && at(slots[i]) != s) {
            i = (i + 1) & mask;
        }
        return i;
    }

    void grow() {
        std::vector<std::uint32_t> old(slots.size() * 2, empty);
        old.swap(slots);
        std::size_t mask = slots.size() - 1;
        for (std::uint32_t offset : old) {
            if (offset == empty) {
                continue;
            }
            std::size_t i = hash(at(offset)) & mask;
            while (slots[i] != empty) {
                i = (i + 1) & mask;
            }
            slots[i] = offset;
        }
    }

    std::vector<char> pool;
    std::vector<std::uint32_t> slots;
    std::size_t count = 0;
};

// A set of 64-bit hashes of strings (open addressing, 0 marks a free slot): tells repeated
// lines apart at 8 bytes a line. Two different lines of a few million share a hash with a
// chance of about one in a million million.
class HashSet {
public:
    HashSet() : slots(1u << 16, 0) {}

    static std::uint64_t hashOf(std::string_view s) {
        std::uint64_t h = 1469598103934665603ull; // FNV-1a, then the splitmix64 finaliser
        for (unsigned char c : s) {
            h = (h ^ c) * 1099511628211ull;
        }
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        h ^= h >> 31;
        return h == 0 ? 1 : h;
    }

    // True when the string was new.
    bool insert(std::string_view s) {
        if ((count + 1) * 4 > slots.size() * 3) {
            grow();
        }
        std::uint64_t h = hashOf(s);
        std::size_t i = find(h);
        if (slots[i] == h) {
            return false;
        }
        slots[i] = h;
        ++count;
        return true;
    }

    bool contains(std::string_view s) const {
        std::uint64_t h = hashOf(s);
        return slots[find(h)] == h;
    }

    std::size_t size() const { return count; }

private:
    std::size_t find(std::uint64_t h) const {
        std::size_t mask = slots.size() - 1;
        std::size_t i = static_cast<std::size_t>(h) & mask;
        while (slots[i] != 0 && slots[i] != h) {
            i = (i + 1) & mask;
        }
        return i;
    }

    void grow() {
        std::vector<std::uint64_t> old(slots.size() * 2, 0);
        old.swap(slots);
        for (std::uint64_t h : old) {
            if (h != 0) {
                slots[find(h)] = h;
            }
        }
    }

    std::vector<std::uint64_t> slots;
    std::size_t count = 0;
};

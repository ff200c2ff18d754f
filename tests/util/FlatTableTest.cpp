#include "util/FlatTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Id -> position, -1 a free entry; `weak` hashes every Id alike, so that only the probing
// tells entries apart.
struct IdEntry {
    int32_t id = 0;
    int32_t position = -1;
};
template <bool weak> struct IdTraits {
    static IdEntry Free() { return {}; }
    static bool IsFree(const IdEntry& e) { return e.position == -1; }
    std::uint64_t HashOf(const IdEntry& e) const { return weak ? 7 : static_cast<uint32_t>(e.id); }
};

template <bool weak> class IdTable {
public:
    bool add(int32_t id, int32_t position) {
        bool added = false;
        IdEntry& e = table.findOrAdd(
            hash(id), [id](const IdEntry& x) { return x.id == id; }, added);
        if (added) {
            e = {id, position};
        }
        return added;
    }
    int32_t find(int32_t id) const {
        const IdEntry* e = table.find(hash(id), [id](const IdEntry& x) { return x.id == id; });
        return e ? e->position : -1;
    }
    util::CFlatTable<IdEntry, IdTraits<weak>> table;

private:
    static std::uint64_t hash(int32_t id) { return IdTraits<weak>().HashOf({id, 0}); }
};

template <class T> void FillAndCheck(T& t, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        ASSERT_TRUE(t.add(i * 1000 - 5, i)) << i;
    }
    EXPECT_EQ(t.table.size(), static_cast<std::size_t>(n));
    EXPECT_LE(t.table.size() * 4, t.table.capacity() * 3);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(t.find(i * 1000 - 5), i);
    }
    EXPECT_EQ(t.find(1), -1);
    EXPECT_EQ(t.find(n * 1000 - 5), -1);
    // An entry already there is found, not added again.
    EXPECT_FALSE(t.add(-5, 99));
    EXPECT_EQ(t.find(-5), 0);
}

TEST(FlatTable, KeepsEveryEntryWhileItGrows) {
    IdTable<false> strong;
    FillAndCheck(strong, 100000);
    // One hash for all: slower, still right.
    IdTable<true> weak;
    FillAndCheck(weak, 300);
}

TEST(FlatTable, EmptyAndReservedTablesFindNothing) {
    IdTable<false> t;
    EXPECT_EQ(t.find(0), -1);
    EXPECT_EQ(t.table.size(), 0u);
    t.table.reserve(1000);
    const std::size_t reserved = t.table.capacity();
    EXPECT_GE(reserved * 3 / 4, 1000u);
    for (int32_t i = 0; i < 1000; ++i) {
        t.add(i, i);
    }
    EXPECT_EQ(t.table.capacity(), reserved); // no growth within what was reserved
}

// Keys that live elsewhere: the entries are offsets into a pool of strings.
struct PoolTraits {
    const std::string* pool;
    static uint32_t Free() { return UINT32_MAX; }
    static bool IsFree(uint32_t e) { return e == UINT32_MAX; }
    std::uint64_t HashOf(uint32_t e) const { return util::HashBytes(pool->c_str() + e); }
};

TEST(FlatTable, KeysInAPoolAreFoundByTheirText) {
    std::string pool;
    util::CFlatTable<uint32_t, PoolTraits> table(PoolTraits{&pool});
    const std::vector<std::string> words = {"kuća", "kuće", "", "kućа", "a", "kuća"};
    std::vector<bool> added;
    for (const std::string& w : words) {
        bool isNew = false;
        uint32_t& e = table.findOrAdd(
            util::HashBytes(w), [&](uint32_t x) { return pool.c_str() + x == w; }, isNew);
        if (isNew) {
            e = static_cast<uint32_t>(pool.size());
            pool.append(w).push_back('\0');
        }
        added.push_back(isNew);
    }
    // The fourth word ends in a Cyrillic a: another key.
    EXPECT_EQ(added, (std::vector<bool>{true, true, true, true, true, false}));
    EXPECT_EQ(table.size(), 5u);
    const auto find = [&](const std::string& w) {
        return table.find(util::HashBytes(w), [&](uint32_t x) { return pool.c_str() + x == w; });
    };
    ASSERT_NE(find("kuće"), nullptr);
    EXPECT_EQ(pool.c_str() + *find("kuće"), std::string("kuće"));
    EXPECT_EQ(find("kuć"), nullptr);
}

// FNV-1a's steps from the start value the lexicon extractor has always used, so that its
// line hashes, and with them what it takes for a repeated line, stay as they were.
TEST(FlatTable, HashBytesKeepsTheExtractorsHash) {
    EXPECT_EQ(util::HashBytes(""), 1469598103934665603ull);
    EXPECT_EQ(util::HashBytes("a"), 0x44BD8AD473CD9906ull);
}

} // namespace

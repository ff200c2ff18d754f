#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "util/Progress.h"

// One lemma of a looked-up word form with the tag strings the lexicon gives with it.
struct CLema {
    std::string lemma;
    std::vector<std::string> tags;
};

// The result of one lexicon lookup. Lists keep the order in which the lookup filled them.
struct CPodaci {
    std::string word; // the lower-cased word form
    std::vector<std::string> lemmaPatterns;
    std::vector<std::string> extraStrings;
    std::vector<CLema> lemmas;
};

template <class Key> struct CCalcHashDefault;

// Hash of a NUL-terminated byte string: h = h * 3 + T[byte], modulo 2^32.
template <> struct CCalcHashDefault<const char*> {
    static const std::array<uint32_t, 256> table;
    uint32_t operator()(const char* key) const {
        uint32_t hash = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) {
            hash = hash * 3u + table[*p];
        }
        return hash;
    }
    static bool equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
};

// Fixed-size hash table: 2^Bits buckets, never resized or rehashed. Each bucket keeps its
// entries (hash, key, value) in insertion order. Keys are compared by hash, then by Hash::equal.
// A bucket stores its keys, values and hash tags in separate arrays: a lookup scans only the
// small tags, and an entry takes no padding. The bucket number already fixes the low bits of
// the hash, so a tag keeps 16 of the others; a tag match is always confirmed by Hash::equal.
template <class Key, class Value, int Bits, class Hash> class CHashMap {
public:
    static constexpr uint32_t bucketCount = 1u << Bits;
    static constexpr uint32_t mask = bucketCount - 1u;

    CHashMap() : buckets(bucketCount) {}

    bool contains(Key key) const { return find(key) != nullptr; }

    // An absent key gets an entry with a null (value-initialised) value.
    Value& operator[](Key key) { return insertSlot(Hash()(key), key); }

    // The value of `key`, or null when the key is absent. The newest entry of a key counts.
    const Value* find(Key key) const { return find(key, Hash()(key)); }
    const Value* find(Key key, uint32_t hash) const {
        const Bucket& bucket = buckets[hash & mask];
        const uint16_t t = tag(hash);
        const uint16_t* tags = bucket.tags.data();
        for (std::size_t i = bucket.tags.size(); i-- > 0;) {
            if (tags[i] == t && Hash::equal(bucket.keys[i], key)) {
                return &bucket.values[i];
            }
        }
        return nullptr;
    }

    // operator[] with the hash computed by the caller.
    Value& insertSlot(uint32_t hash, Key key) {
        if (const Value* v = find(key, hash)) {
            return const_cast<Value&>(*v);
        }
        return append(hash, key);
    }

    // Adds an entry without looking for the key first; a later entry of the same key shadows
    // the earlier one, which is what a later duplicate form needs, without a bucket scan per
    // insert while a large lexicon loads.
    Value& append(uint32_t hash, Key key) {
        Bucket& bucket = buckets[hash & mask];
        bucket.tags.push_back(tag(hash));
        bucket.keys.push_back(key);
        bucket.values.push_back(Value());
        return bucket.values.back();
    }

    // Room for `count` entries in bucket number `bucket` (load-time sizing).
    void reserveBucket(uint32_t bucket, std::size_t count) {
        Bucket& b = buckets[bucket & mask];
        b.tags.reserve(count);
        b.keys.reserve(count);
        b.values.reserve(count);
    }

    std::size_t size() const {
        std::size_t n = 0;
        for (const auto& b : buckets) {
            n += b.tags.size();
        }
        return n;
    }

private:
    struct Bucket {
        std::vector<uint16_t> tags;
        std::vector<Key> keys;
        std::vector<Value> values;
    };
    static uint16_t tag(uint32_t hash) { return static_cast<uint16_t>(hash >> 16); }

    std::vector<Bucket> buckets;
};

// The form index of a loaded lexicon: the same buckets, hashes and order as a
// CHashMap<const char*, uint32_t, 13, CCalcHashDefault<const char*>> filled by append, but
// built in one go once every form is known, with the entries of all buckets in three shared
// arrays, bucket after bucket. Keys are offsets into the pool, values offsets into the record
// area.
class CFormIndex {
public:
    static constexpr int bits = 13;
    static constexpr uint32_t bucketCount = 1u << bits;
    static constexpr uint32_t mask = bucketCount - 1u;

    // Building: count(hash) for every entry, then layOut(), then place(hash, key) for every
    // entry in insertion order, which gives the entry's slot for setValue.
    void count(uint32_t hash) { ++next[(hash & mask) + 1]; }
    void layOut(uint32_t entries);
    uint32_t place(uint32_t hash, uint32_t key) {
        const uint32_t slot = next[hash & mask]++;
        tags[slot] = tag(hash);
        keys[slot] = key;
        return slot;
    }
    void setValue(uint32_t slot, uint32_t value) { values[slot] = value; }

    // The value of the newest entry whose key spells `key`, or null.
    const uint32_t* find(const char* key, const char* pool) const;
    std::size_t size() const { return entryCount; }
    // Bytes held per entry.
    static constexpr std::size_t entryBytes = sizeof(uint16_t) + 2 * sizeof(uint32_t);

private:
    static uint16_t tag(uint32_t hash) { return static_cast<uint16_t>(hash >> 16); }

    // While building, next[b + 1] counts bucket b; after layOut, start[b] is the first slot of
    // bucket b and next[b] the slot that the next entry of bucket b takes.
    std::array<uint32_t, bucketCount + 1> start{};
    std::array<uint32_t, bucketCount + 1> next{};
    std::unique_ptr<uint16_t[]> tags;
    std::unique_ptr<uint32_t[]> keys;
    std::unique_ptr<uint32_t[]> values;
    uint32_t entryCount = 0;
};

// The morphological lexicon: a read-only table of word forms loaded once from a gzip file.
//
// Decompressed layout (all integers 32-bit unsigned little-endian):
//   stringCount, poolSize, pool (stringCount NUL-terminated strings),
//   formCount, formStrings[formCount] (pool string numbers),
//   recordSize, records (formCount records back to back).
// Record: lemmaTagCount (1 byte), (lemma, tag) string numbers x lemmaTagCount,
//         patternCount (1 byte), pattern numbers, extraCount (1 byte), extra numbers.
//
// The whole file is checked once while it loads (stream length, every string number, every
// record inside the record area, enough strings in the pool), so lookups need no checks.
// Only a regular file is read; what the header claims is checked against a budget set by the
// file's size, and the pool and the record area grow as their bytes arrive.
class CPopuni {
public:
    // The file cannot be opened.
    class FileNotFoundException : public std::exception {
    public:
        const char* what() const noexcept override;
    };
    // The file opened but is not a well-formed lexicon (short stream, bad string number,
    // record past the record area, too few strings in the pool, impossible sizes).
    class DamagedFileException : public std::exception {
    public:
        const char* what() const noexcept override;
    };

    // Loads `fileName`; calls `progress` (when set) exactly 23 times on success.
    CPopuni(const char* fileName, const ProgressFunction& progress);
    ~CPopuni();
    CPopuni(const CPopuni&) = delete;
    CPopuni& operator=(const CPopuni&) = delete;

    // Sets record.word to the lower-cased `word`; when the form is known (and at least three
    // bytes long) fills the record's lists and returns true. `word` may be record.word itself.
    bool lookup(const std::string& word, CPodaci& record) const;

    // Number of records entered (a form stored twice counts twice).
    std::size_t formCount() const { return index.size(); }
    uint32_t stringCount() const { return static_cast<uint32_t>(strings.size()); }

private:
    struct Load;
    struct FreeDeleter {
        void operator()(char* p) const;
    };

    // The steps of a load, in order.
    static uint64_t sizeBudget(const char* fileName);
    void readPool(Load& load);
    void buildStringTable();
    void readFormList(Load& load);
    static uint32_t readRecordSize(Load& load);
    void enterForms(Load& load);
    class ArrivingArea;
    void enterRecords(Load& load, ArrivingArea& area);

    void decode(const unsigned char* rec, CPodaci& record) const;

    const char* string(uint32_t number) const { return pool.get() + strings[number]; }

    std::unique_ptr<char[], FreeDeleter> pool;
    uint32_t poolSize = 0;
    uint32_t stringsClaimed = 0;
    std::vector<uint32_t> strings; // string number -> offset of its first byte in the pool
    std::unique_ptr<char[], FreeDeleter> records;
    CFormIndex index; // form string -> offset of the form's record in the record area
};

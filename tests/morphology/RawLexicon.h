/*
 * Packs strings, forms and records into one byte string and writes such a string to a gzip file.
 * The sizes and counts come from the data itself, so a test that wants a damaged file changes the
 * bytes from rawLexicon before it hands them to writeGz.
 */
#pragma once
// Writes lexicon files byte by byte, for cases the builder never produces (A A B A lemma
// order, duplicate records, damaged files).
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

// Each list is stored behind a one-byte count, so it can hold at most 255 entries: 256 would be
// written as 0.
struct RawRecord {
    std::vector<std::pair<uint32_t, uint32_t>> lemmaTags;
    std::vector<uint32_t> patterns;
    std::vector<uint32_t> extras;
};

// Least significant byte first, whatever the host's order: 0x01020304 becomes 04 03 02 01.
inline void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// The decompressed bytes of a lexicon with these strings, forms and records.
inline std::string rawLexicon(const std::vector<std::string>& strings,
                              const std::vector<uint32_t>& forms,
                              const std::vector<RawRecord>& records) {
    std::string pool;
    // The zero after each string counts towards the pool size: "a" and "bc" give 2 strings but 5
    // bytes.
    for (const auto& s : strings) {
        pool += s;
        pool += '\0';
    }
    std::string area;
    for (const auto& r : records) {
        area += static_cast<char>(r.lemmaTags.size());
        for (const auto& [l, t] : r.lemmaTags) {
            putU32(area, l);
            putU32(area, t);
        }
        area += static_cast<char>(r.patterns.size());
        for (uint32_t p : r.patterns) {
            putU32(area, p);
        }
        area += static_cast<char>(r.extras.size());
        for (uint32_t x : r.extras) {
            putU32(area, x);
        }
    }
    std::string out;
    putU32(out, static_cast<uint32_t>(strings.size()));
    putU32(out, static_cast<uint32_t>(pool.size()));
    out += pool;
    putU32(out, static_cast<uint32_t>(forms.size()));
    for (uint32_t f : forms) {
        putU32(out, f);
    }
    putU32(out, static_cast<uint32_t>(area.size()));
    out += area;
    return out;
}

inline void writeGz(const std::string& path, const std::string& bytes) {
    gzFile f = gzopen(path.c_str(), "wb");
    if (!bytes.empty()) {
        gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
    }
    gzclose(f);
}

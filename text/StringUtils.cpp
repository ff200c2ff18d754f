#include "text/StringUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace CStringUtils {

uint16_t utf8Upper[65536];

namespace {

constexpr uint16_t TwoByteCode(unsigned codePoint) {
    if (codePoint < 0x80) {
        return static_cast<uint16_t>(codePoint);
    }
    return static_cast<uint16_t>(((0xC0 | (codePoint >> 6)) << 8) | (0x80 | (codePoint & 0x3F)));
}

// The lower-case letters that upper-case: a..z and the lower-case letters of ISO-8859-2
// except ß. Latin-1 capitals lie 0x20 lower, Latin Extended-A capitals one lower.
constexpr uint16_t kFoldedLetters[] = {
    0x00E1, 0x00E2, 0x00E4, 0x00E7, 0x00E9, 0x00EB, 0x00ED, 0x00EE, 0x00F3, 0x00F4,
    0x00F6, 0x00FA, 0x00FC, 0x00FD, 0x0103, 0x0105, 0x0107, 0x010D, 0x010F, 0x0111,
    0x0119, 0x011B, 0x013A, 0x013E, 0x0142, 0x0144, 0x0148, 0x0151, 0x0155, 0x0159,
    0x015B, 0x015F, 0x0161, 0x0163, 0x0165, 0x016F, 0x0171, 0x017A, 0x017C, 0x017E};
static_assert(std::size(kFoldedLetters) + 26 == 66);

void BuildUpperTable() {
    for (unsigned i = 0; i < 65536; ++i) {
        utf8Upper[i] = static_cast<uint16_t>(i);
    }
    for (unsigned c = 'a'; c <= 'z'; ++c) {
        utf8Upper[c] = static_cast<uint16_t>(c - 0x20);
    }
    for (uint16_t lower : kFoldedLetters) {
        const unsigned upper = lower < 0x100 ? lower - 0x20u : lower - 1u;
        utf8Upper[TwoByteCode(lower)] = TwoByteCode(upper);
    }
}

// Two-byte code of the character at p (p[0] is not the zero byte). A lead byte followed by
// the terminator gives lead * 256.
inline unsigned CodeAt(const unsigned char* p) {
    return p[0] < 0x80 ? p[0] : (static_cast<unsigned>(p[0]) << 8) | p[1];
}

// Moves past the character at p, but never past the terminating zero byte of a cut-off
// sequence.
inline const unsigned char* NextChar(const unsigned char* p) {
    const unsigned length = utf8Length[p[0]];
    ++p;
    for (unsigned i = 1; i < length && *p != 0; ++i) {
        ++p;
    }
    return p;
}

inline int32_t IsoKey(unsigned char b) {
    return isoWeight[isoUpper[b]];
}

} // namespace

void InitLetterTables() {
    static std::once_flag built;
    std::call_once(built, BuildUpperTable);
}

void ToUpperUtf8(std::string& text) {
    ToUpperUtf8(text.data(), text.size());
}

void ToUpperUtf8(char* text, std::size_t bytes) {
    InitLetterTables();
    auto* p = reinterpret_cast<unsigned char*>(text);
    std::size_t pos = 0;
    while (pos < bytes) {
        const unsigned char lead = p[pos];
        if (lead < 0x80) {
            p[pos] = static_cast<unsigned char>(utf8Upper[lead] & 0xFF);
            ++pos;
            continue;
        }
        if (pos + 1 >= bytes) {
            break; // a lead byte cut off at the end stays as it is
        }
        const uint16_t upper = utf8Upper[(static_cast<unsigned>(lead) << 8) | p[pos + 1]];
        p[pos] = static_cast<unsigned char>(upper >> 8);
        p[pos + 1] = static_cast<unsigned char>(upper & 0xFF);
        pos += utf8Length[lead];
    }
}

int32_t CharCount(const char* text, int32_t bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int32_t pos = 0;
    int32_t count = 0;
    while (pos < bytes) {
        // Eight bytes below 0x80 are eight characters of one byte each.
        if (bytes - pos >= 8) {
            uint64_t word;
            std::memcpy(&word, p + pos, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                pos += 8;
                count += 8;
                continue;
            }
        }
        pos += utf8Length[p[pos]];
        ++count;
    }
    return count;
}

int32_t CompareUtf8(const char* a, const char* b) {
    InitLetterTables();
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    int32_t tie = 0;
    while (*pa != 0 && *pb != 0) {
        const unsigned codeA = CodeAt(pa);
        const unsigned codeB = CodeAt(pb);
        if (tie == 0) {
            tie = int32_t{utf8Weight[codeA]} - int32_t{utf8Weight[codeB]};
        }
        const uint16_t upperA = utf8Upper[codeA];
        const uint16_t upperB = utf8Upper[codeB];
        if (upperA != upperB) {
            return int32_t{utf8Weight[upperA]} - int32_t{utf8Weight[upperB]};
        }
        pa = NextChar(pa);
        pb = NextChar(pb);
    }
    if (*pa != 0 || *pb != 0) {
        return int32_t{*pa} - int32_t{*pb};
    }
    return tie;
}

std::size_t SortKeyUtf8(const char* text, unsigned char* key) {
    InitLetterTables();
    const auto* start = reinterpret_cast<const unsigned char*>(text);
    unsigned char* out = key;
    // First the weights of the upper-cased characters, each at least 1 so that the two
    // zero bytes after them put a string before every longer one that begins with it.
    for (const unsigned char* p = start; *p != 0; p = NextChar(p)) {
        const unsigned weight = utf8Weight[utf8Upper[CodeAt(p)]] + 1u;
        out[0] = static_cast<unsigned char>(weight >> 8);
        out[1] = static_cast<unsigned char>(weight & 0xFF);
        out += 2;
    }
    out[0] = 0;
    out[1] = 0;
    out += 2;
    // Then, for strings equal so far, each character against its upper-case form: the
    // form itself, or the one lower-case letter that upper-cases to it, lighter or heavier.
    for (const unsigned char* p = start; *p != 0; p = NextChar(p)) {
        const unsigned code = CodeAt(p);
        const unsigned upper = utf8Upper[code];
        *out++ = code == upper ? 1 : utf8Weight[code] < utf8Weight[upper] ? 0 : 2;
    }
    return static_cast<std::size_t>(out - key);
}

std::string ToLowerIso(const std::string& text) {
    std::string lower(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        lower[i] = static_cast<char>(isoLower[static_cast<unsigned char>(text[i])]);
    }
    return lower;
}

int32_t CompareIso(const char* a, const char* b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    while (*pa != 0 && *pb != 0) {
        if (IsoKey(*pa) != IsoKey(*pb)) {
            return IsoKey(*pa) - IsoKey(*pb);
        }
        ++pa;
        ++pb;
    }
    return IsoKey(*pa) - IsoKey(*pb);
}

std::string SortKeyIso(std::string_view text) {
    // Every byte but 0 weighs at least 1, so the weights alone give CompareIso's order.
    std::string key;
    key.reserve(text.size());
    for (const char c : text) {
        if (c == 0) {
            break;
        }
        key.push_back(static_cast<char>(IsoKey(static_cast<unsigned char>(c))));
    }
    return key;
}

} // namespace CStringUtils

#include "text/StringUtils.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace CStringUtils {

namespace {

constexpr std::array<unsigned char, 256> BuildUtf8Length() {
    std::array<unsigned char, 256> length{};
    for (int b = 0; b < 256; ++b) {
        length[b] = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : b < 0xFC ? 5 : 6;
    }
    return length;
}

// Collation weight of every code point U+0000..U+07FF (U+0000 weighs 0).
constexpr uint16_t kWeightByCodePoint[0x800] = {
    0,
#include "text/Utf8Weight.inc"
};
static_assert(sizeof(kWeightByCodePoint) / sizeof(kWeightByCodePoint[0]) == 0x800);

// Weight of a two-byte code: a byte below 0x80 stands for itself, a well-formed two-byte
// sequence for its code point; every other code (overlong forms, stray continuation bytes,
// the first two bytes of longer sequences) weighs 0.
constexpr uint16_t WeightOfCode(unsigned code) {
    if (code < 0x80) {
        return kWeightByCodePoint[code];
    }
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    if (lead < 0xC2 || lead > 0xDF || trail < 0x80 || trail > 0xBF) {
        return 0;
    }
    return kWeightByCodePoint[((lead & 0x1F) << 6) | (trail & 0x3F)];
}

// ISO-8859-2 bytes in collation order (capitals; each lower-case letter follows its capital).
constexpr unsigned char kIsoOrder[] = {
    // space, no-break space
    0x20, 0xA0,
    // ` ´ ^ ˘ ˙ ¨ ˝ ¸ ˛ _ soft-hyphen - , ; : ! ? . ' " ( ) [ ] { } § @ * / \ & # % ˇ ° + ÷ × < = >
    // | ~ ¤ $
    0x60, 0xB4, 0x5E, 0xA2, 0xFF, 0xA8, 0xBD, 0xB8, 0xB2, 0x5F, 0xAD, 0x2D, 0x2C, 0x3B, 0x3A, 0x21,
    0x3F, 0x2E, 0x27, 0x22, 0x28, 0x29, 0x5B, 0x5D, 0x7B, 0x7D, 0xA7, 0x40, 0x2A, 0x2F, 0x5C, 0x26,
    0x23, 0x25, 0xB7, 0xB0, 0x2B, 0xF7, 0xD7, 0x3C, 0x3D, 0x3E, 0x7C, 0x7E, 0xA4, 0x24,
    // 0..9
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
    // A Á Ă Â Ä Ą B C Ç Č Ć D Ď Đ E É Ě Ë Ę F G H I Í Î J K
    0x41, 0xC1, 0xC3, 0xC2, 0xC4, 0xA1, 0x42, 0x43, 0xC7, 0xC8, 0xC6, 0x44, 0xCF, 0xD0, 0x45, 0xC9,
    0xCC, 0xCB, 0xCA, 0x46, 0x47, 0x48, 0x49, 0xCD, 0xCE, 0x4A, 0x4B,
    // L Ĺ Ľ Ł M N Ń Ň O Ó Ô Ö Ő P Q R Ŕ Ř S Ś Ş ß Š T Ť Ţ
    0x4C, 0xC5, 0xA5, 0xA3, 0x4D, 0x4E, 0xD1, 0xD2, 0x4F, 0xD3, 0xD4, 0xD6, 0xD5, 0x50, 0x51, 0x52,
    0xC0, 0xD8, 0x53, 0xA6, 0xAA, 0xDF, 0xA9, 0x54, 0xAB, 0xDE,
    // U Ú Ů Ü Ű V W X Y Ý Z Ź Ż Ž
    0x55, 0xDA, 0xD9, 0xDC, 0xDB, 0x56, 0x57, 0x58, 0x59, 0xDD, 0x5A, 0xAC, 0xAF, 0xAE};

constexpr std::array<unsigned char, 256> BuildIsoLower() {
    std::array<unsigned char, 256> lower{};
    for (int b = 0; b < 256; ++b) {
        const bool shift10 = b == 0xA1 || b == 0xA3 || b == 0xA5 || b == 0xA6 ||
                             (b >= 0xA9 && b <= 0xAC) || b == 0xAE || b == 0xAF;
        const bool shift20 = (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
        lower[b] = static_cast<unsigned char>(shift10 ? b + 0x10 : shift20 ? b + 0x20 : b);
    }
    return lower;
}

constexpr std::array<unsigned char, 256> BuildIsoUpper() {
    std::array<unsigned char, 256> upper{};
    for (int b = 0; b < 256; ++b) {
        upper[b] = static_cast<unsigned char>(b);
    }
    const auto lower = BuildIsoLower();
    for (int b = 0; b < 256; ++b) {
        if (lower[b] != b) {
            upper[lower[b]] = static_cast<unsigned char>(b);
        }
    }
    return upper;
}

constexpr std::array<unsigned char, 256> BuildIsoWeight() {
    std::array<unsigned char, 256> weight{};
    std::array<bool, 256> placed{};
    int next = 0;
    auto place = [&](int b) {
        if (placed[b]) {
            throw "byte placed twice"; // not a constant expression: fails the build
        }
        placed[b] = true;
        weight[b] = static_cast<unsigned char>(next++);
    };
    // Control bytes first, NEL (0x85) last among them.
    for (int b = 0x00; b <= 0x1F; ++b) {
        place(b);
    }
    for (int b = 0x7F; b <= 0x9F; ++b) {
        if (b != 0x85) {
            place(b);
        }
    }
    place(0x85);
    const auto lower = BuildIsoLower();
    for (unsigned char b : kIsoOrder) {
        place(b);
        if (lower[b] != b) {
            place(lower[b]);
        }
    }
    if (next != 256) {
        throw "not a permutation";
    }
    return weight;
}

constexpr auto kUtf8Length = BuildUtf8Length();
constexpr auto kIsoLower = BuildIsoLower();
constexpr auto kIsoUpper = BuildIsoUpper();
constexpr auto kIsoWeight = BuildIsoWeight();

} // namespace

// The public tables are plain arrays, and a C array cannot be initialised from a constexpr
// std::array, so the preprocessor spells out their initializers: LUMO_X256(M, 0x) gives
// M(0x00), M(0x01), ... M(0xFF), each a constant expression.
#define LUMO_X16(M, p)                                                                             \
    M(p##0), M(p##1), M(p##2), M(p##3), M(p##4), M(p##5), M(p##6), M(p##7), M(p##8), M(p##9),      \
        M(p##A), M(p##B), M(p##C), M(p##D), M(p##E), M(p##F)
#define LUMO_X256(M, p)                                                                            \
    LUMO_X16(M, p##0), LUMO_X16(M, p##1), LUMO_X16(M, p##2), LUMO_X16(M, p##3), LUMO_X16(M, p##4), \
        LUMO_X16(M, p##5), LUMO_X16(M, p##6), LUMO_X16(M, p##7), LUMO_X16(M, p##8),                \
        LUMO_X16(M, p##9), LUMO_X16(M, p##A), LUMO_X16(M, p##B), LUMO_X16(M, p##C),                \
        LUMO_X16(M, p##D), LUMO_X16(M, p##E), LUMO_X16(M, p##F)
#define LUMO_X4096(M, p)                                                                           \
    LUMO_X256(M, p##0), LUMO_X256(M, p##1), LUMO_X256(M, p##2), LUMO_X256(M, p##3),                \
        LUMO_X256(M, p##4), LUMO_X256(M, p##5), LUMO_X256(M, p##6), LUMO_X256(M, p##7),            \
        LUMO_X256(M, p##8), LUMO_X256(M, p##9), LUMO_X256(M, p##A), LUMO_X256(M, p##B),            \
        LUMO_X256(M, p##C), LUMO_X256(M, p##D), LUMO_X256(M, p##E), LUMO_X256(M, p##F)
#define LUMO_X65536(M, p)                                                                          \
    LUMO_X4096(M, p##0), LUMO_X4096(M, p##1), LUMO_X4096(M, p##2), LUMO_X4096(M, p##3),            \
        LUMO_X4096(M, p##4), LUMO_X4096(M, p##5), LUMO_X4096(M, p##6), LUMO_X4096(M, p##7),        \
        LUMO_X4096(M, p##8), LUMO_X4096(M, p##9), LUMO_X4096(M, p##A), LUMO_X4096(M, p##B),        \
        LUMO_X4096(M, p##C), LUMO_X4096(M, p##D), LUMO_X4096(M, p##E), LUMO_X4096(M, p##F)
#define LUMO_LENGTH(i) kUtf8Length[i]
#define LUMO_WEIGHT(i) WeightOfCode(i)
#define LUMO_ISO_LOWER(i) kIsoLower[i]
#define LUMO_ISO_UPPER(i) kIsoUpper[i]
#define LUMO_ISO_WEIGHT(i) kIsoWeight[i]

constexpr unsigned char utf8Length[256] = {LUMO_X256(LUMO_LENGTH, 0x)};
constexpr uint16_t utf8Weight[65536] = {LUMO_X65536(LUMO_WEIGHT, 0x)};
constexpr unsigned char isoLower[256] = {LUMO_X256(LUMO_ISO_LOWER, 0x)};
constexpr unsigned char isoUpper[256] = {LUMO_X256(LUMO_ISO_UPPER, 0x)};
constexpr unsigned char isoWeight[256] = {LUMO_X256(LUMO_ISO_WEIGHT, 0x)};

#undef LUMO_LENGTH
#undef LUMO_WEIGHT
#undef LUMO_ISO_LOWER
#undef LUMO_ISO_UPPER
#undef LUMO_ISO_WEIGHT
#undef LUMO_X65536
#undef LUMO_X4096
#undef LUMO_X256
#undef LUMO_X16

} // namespace CStringUtils

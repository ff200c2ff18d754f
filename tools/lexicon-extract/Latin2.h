#pragma once

#include <cstdint>
#include <string_view>

// What ISO-8859-2 can spell, asked of UTF-8 text: the lexicon stores its strings in that
// encoding, and the document reader makes words only of digits and letters with a case partner.
namespace latin2 {

// Code points above U+00A0 that ISO-8859-2 holds.
inline constexpr std::uint32_t upperHalf[] = {
    0x00A0, 0x00A4, 0x00A7, 0x00A8, 0x00AD, 0x00B0, 0x00B4, 0x00B8, 0x00C1, 0x00C2, 0x00C4, 0x00C7,
    0x00C9, 0x00CB, 0x00CD, 0x00CE, 0x00D3, 0x00D4, 0x00D6, 0x00D7, 0x00DA, 0x00DC, 0x00DD, 0x00DF,
    0x00E1, 0x00E2, 0x00E4, 0x00E7, 0x00E9, 0x00EB, 0x00ED, 0x00EE, 0x00F3, 0x00F4, 0x00F6, 0x00F7,
    0x00FA, 0x00FC, 0x00FD, 0x0102, 0x0103, 0x0104, 0x0105, 0x0106, 0x0107, 0x010C, 0x010D, 0x010E,
    0x010F, 0x0110, 0x0111, 0x0118, 0x0119, 0x011A, 0x011B, 0x0139, 0x013A, 0x013D, 0x013E, 0x0141,
    0x0142, 0x0143, 0x0144, 0x0147, 0x0148, 0x0150, 0x0151, 0x0154, 0x0155, 0x0158, 0x0159, 0x015A,
    0x015B, 0x015E, 0x015F, 0x0160, 0x0161, 0x0162, 0x0163, 0x0164, 0x0165, 0x016E, 0x016F, 0x0170,
    0x0171, 0x0179, 0x017A, 0x017B, 0x017C, 0x017D, 0x017E, 0x02C7, 0x02D8, 0x02D9, 0x02DB, 0x02DD};

// Of those, the signs and the one letter without a capital (sharp s).
inline constexpr std::uint32_t nonLetters[] = {0x00A0, 0x00A4, 0x00A7, 0x00A8, 0x00AD, 0x00B0,
                                               0x00B4, 0x00B8, 0x00D7, 0x00DF, 0x00F7, 0x02C7,
                                               0x02D8, 0x02D9, 0x02DB, 0x02DD};

inline bool holds(std::uint32_t cp) {
    if (cp < 0x80) {
        return cp >= 0x20 && cp != 0x7F;
    }
    for (std::uint32_t c : upperHalf) {
        if (c == cp) {
            return true;
        }
    }
    return false;
}

inline bool isWordChar(std::uint32_t cp) {
    if (cp < 0x80) {
        return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    }
    for (std::uint32_t c : nonLetters) {
        if (c == cp) {
            return false;
        }
    }
    return holds(cp);
}

// Calls test on every code point; false when the text is not well-formed UTF-8 below U+10000
// or test refuses a code point.
template <class Test> bool allCodePoints(std::string_view s, Test test) {
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        std::size_t len = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1Fu;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0Fu;
            len = 3;
        } else {
            return false; // four-byte characters are never in Latin-2
        }
        if (i + len > s.size()) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (!test(cp)) {
            return false;
        }
        i += len;
    }
    return true;
}

inline bool spellable(std::string_view s) {
    return allCodePoints(s, holds);
}
inline bool isWord(std::string_view s) {
    return !s.empty() && allCodePoints(s, isWordChar);
}

} // namespace latin2

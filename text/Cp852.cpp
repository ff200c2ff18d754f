/*
 * Converts CP852 to UTF-8 with tables computed at compile time from kHigh: kUtf8 holds the encoded
 * bytes and kExtra how much each byte grows. A conversion copies the ASCII prefix as it is, sums
 * the exact output size, resizes once and then writes through a raw pointer. The two tables must
 * therefore agree, which they do because kExtra is derived from kUtf8.
 */
#include "text/Cp852.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace CStringUtils {

namespace {

// The characters of bytes 0x80 to 0xFF; below 0x80 CP852 is ASCII.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151,
    0x00EE, 0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x0104, 0x0105, 0x017D, 0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557,
    0x255D, 0x017B, 0x017C, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB,
    0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, 0x0154, 0x00DA, 0x0155, 0x0170,
    0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// Three bytes are enough because the highest value in kHigh is 0x25A0. There is no terminator;
// `length` says how many bytes count.
struct CUtf8 {
    unsigned char length;
    char bytes[3];
};

constexpr std::array<CUtf8, 128> MakeUtf8() {
    std::array<CUtf8, 128> table{};
    for (std::size_t i = 0; i < 128; ++i) {
        const char32_t c = kHigh[i];
        CUtf8& e = table[i];
        // No entry is below 0x80, so two bytes are the least: 0x010D becomes C4 8D, and 0x2591
        // becomes E2 96 91.
        if (c < 0x800) {
            e.length = 2;
            e.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            e.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            e.length = 3;
            e.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            e.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            e.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return table;
}

constexpr std::array<CUtf8, 128> kUtf8 = MakeUtf8();

// The bytes a character takes in UTF-8 beyond its one in CP852.
constexpr std::array<unsigned char, 256> MakeExtra() {
    // The lower half stays 0, as ASCII takes one byte in both encodings.
    std::array<unsigned char, 256> extra{};
    for (std::size_t i = 0; i < 128; ++i) {
        extra[128 + i] = static_cast<unsigned char>(kUtf8[i].length - 1);
    }
    return extra;
}

constexpr std::array<unsigned char, 256> kExtra = MakeExtra();

} // namespace

// Where the first byte above ASCII is, or the size: eight bytes at a time.
std::size_t AsciiPrefix(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, since the text may not be aligned for
        // eight-byte reads.
        std::memcpy(&word, text.data() + i, 8);
        // Tests the top bit of all eight bytes at once. A hit does not say which byte it was; the
        // loop below finds it, and also covers a tail shorter than eight.
        if ((word & 0x8080808080808080u) != 0) {
            break;
        }
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) {
        ++i;
    }
    return i;
}

// `text` must not point into `out`, whose buffer may be moved or overwritten before the text has
// been read.
void Cp852ToUtf8(std::string_view text, std::string& out) {
    const std::size_t ascii = AsciiPrefix(text);
    if (ascii == text.size()) {
        out.assign(text); // CP852 and UTF-8 agree below 0x80
        return;
    }
    // Sized once: the text's length plus the extra bytes of each character above ASCII.
    std::size_t size = text.size();
    // For the bytes 61 9F the size is 2 + 1 = 3, and the output is 61 C4 8D.
    for (std::size_t i = ascii; i < text.size(); ++i) {
        size += kExtra[static_cast<unsigned char>(text[i])];
    }
    out.resize(size);
    char* at = out.data();
    text.copy(at, ascii);
    at += ascii;
    for (std::size_t i = ascii; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            *at++ = static_cast<char>(b);
            continue;
        }
        // Here `b` is 0x80 to 0xFF, so the index stays within 0 to 127.
        const CUtf8& e = kUtf8[b - 0x80];
        at[0] = e.bytes[0];
        at[1] = e.bytes[1];
        if (e.length == 3) {
            at[2] = e.bytes[2];
        }
        at += e.length;
    }
}

std::string Cp852ToUtf8(std::string_view text) {
    std::string out;
    Cp852ToUtf8(text, out);
    return out;
}

} // namespace CStringUtils

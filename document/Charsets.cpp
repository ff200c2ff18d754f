/*
 * Converts text through lookup tables for as long as they give an answer and hands the remainder
 * to the caller's converter in one piece. The first call of either function fills the tables by
 * probing the converters byte by byte, and later calls share them read-only. An entry is kept only
 * if it converts back to the byte it came from, so a lossy mapping never enters a table. Both
 * functions append to `out` and leave its earlier content alone.
 */
#include "document/Charsets.h"

#include <array>
#include <cstdint>

namespace DocumentCharsets {

namespace {

struct Tables {
    // UTF-8 two-byte code ((lead & 0x1F) << 6 | (next & 0x3F)) -> ISO-8859-2 byte; 0: ask iconv.
    std::array<unsigned char, 0x800> isoOfCode{};
    // False until proven, so default-constructed tables send the whole UTF-8 input to the
    // fallback.
    bool asciiIdentity = false;
    // ISO-8859-2 byte -> CP1250 byte, valid where cp1250Known is set.
    std::array<unsigned char, 256> cp1250{};
    std::array<bool, 256> cp1250Known{};
};

Tables build() {
    Tables t;
    try {
        CStringUtils::CStringConverter isoToUtf8("ISO-8859-2", "UTF-8");
        CStringUtils::CStringConverter utf8ToIso("UTF-8", "ISO-8859-2");
        CStringUtils::CStringConverter isoToCp("ISO-8859-2", "CP1250");
        CStringUtils::CStringConverter cpToIso("CP1250", "ISO-8859-2");

        std::string ascii;
        for (int b = 1; b < 0x80; ++b) {
            ascii += static_cast<char>(b);
        }
        // NUL never reaches the reader (XML has no such character); the rest must pass as is.
        t.asciiIdentity = utf8ToIso.Convert(ascii) == ascii;

        // Starting above 0 keeps 0 free as the "no entry" mark in isoOfCode.
        for (int b = 0x80; b < 0x100; ++b) {
            const std::string iso(1, static_cast<char>(b));
            const std::string utf8 = isoToUtf8.Convert(iso);
            if (utf8.size() != 2) {
                continue;
            }
            const auto lead = static_cast<unsigned char>(utf8[0]);
            const auto next = static_cast<unsigned char>(utf8[1]);
            // These bounds keep the index within the 0x800 entries: 0xDF 0xBF gives 0x7FF. For
            // example, č is 0xC4 0x8D, so entry 0x10D holds 0xE8.
            if (lead < 0xC2 || lead > 0xDF || (next & 0xC0) != 0x80) {
                continue;
            }
            if (utf8ToIso.Convert(utf8) == iso) {
                t.isoOfCode[static_cast<std::size_t>((lead & 0x1F) << 6 | (next & 0x3F))] =
                    static_cast<unsigned char>(b);
            }
        }

        for (int b = 0; b < 0x100; ++b) {
            const std::string iso(1, static_cast<char>(b));
            const std::string cp = isoToCp.Convert(iso);
            // Only direct conversions: a transliterated byte does not convert back.
            if (cp.size() == 1 && cpToIso.Convert(cp) == iso) {
                // Byte 0 is probed too, so a zero here cannot mean "missing"; the flag tells. Š
                // shows why a table is needed: 0xA9 becomes 0x8A.
                t.cp1250[static_cast<std::size_t>(b)] = static_cast<unsigned char>(cp[0]);
                t.cp1250Known[static_cast<std::size_t>(b)] = true;
            }
        }
    } catch (const CStringUtils::CStringConverter::ConversionNotSupportedException&) {
        // No shortcut: every byte goes through the caller's converter.
        return Tables{};
    }
    return t;
}

const Tables& tables() {
    static const Tables t = build();
    return t;
}

} // namespace

void appendUtf8ToIso(std::string_view input, CStringUtils::CStringConverter& fallback,
                     std::string& out) {
    const Tables& t = tables();
    const auto* p = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
    std::size_t i = 0;
    if (t.asciiIdentity) {
        while (i < n) {
            const unsigned char b = p[i];
            if (b != 0 && b < 0x80) {
                // Copies a whole ASCII run with one append.
                std::size_t j = i + 1;
                while (j < n && p[j] != 0 && p[j] < 0x80) {
                    ++j;
                }
                out.append(input.data() + i, j - i);
                i = j;
                continue;
            }
            if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
                const unsigned char iso =
                    t.isoOfCode[static_cast<std::size_t>((b & 0x1F) << 6 | (p[i + 1] & 0x3F))];
                if (iso != 0) {
                    out += static_cast<char>(iso);
                    i += 2;
                    continue;
                }
            }
            // Reached on NUL, a longer or malformed sequence, or a pair without an entry. `i` has
            // only moved past whole characters, so the fallback starts on a character boundary.
            break;
        }
    }
    if (i < n) {
        out += fallback.Convert(std::string(input.substr(i)));
    }
}

void appendIsoToCp1250(std::string_view input, CStringUtils::CStringConverter& fallback,
                       std::string& out) {
    const Tables& t = tables();
    const auto* p = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
    const std::size_t start = out.size();
    // One output byte per input byte is the most the table loop can write, so it stores without
    // growing the string.
    out.resize(start + n);
    char* dst = out.data() + start;
    std::size_t i = 0;
    for (; i < n && t.cp1250Known[p[i]]; ++i) {
        dst[i] = static_cast<char>(t.cp1250[p[i]]);
    }
    // Drops the unwritten tail before the fallback appends, which may add a different number of
    // bytes.
    out.resize(start + i);
    if (i < n) {
        out += fallback.Convert(std::string(input.substr(i)));
    }
}

} // namespace DocumentCharsets

#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// Encoding conversion and the letter tables used for searching and sorting.
// Thesaurus text is UTF-8, document text ISO-8859-2, window text CP1250,
// ISIS thesaurus fields CP852.
namespace CStringUtils {

// Converts whole strings from one encoding to another through iconv with
// transliteration. Conversion stops quietly at the first input iconv refuses.
// Into ISO-8859-2, CP1250 and CP852 a character the target lacks is transliterated from a fixed
// table, so that the result does not depend on the process locale ("ñ" gives "n" everywhere).
class CStringConverter {
public:
    class ConversionNotSupportedException : public std::exception {
    public:
        const char* what() const noexcept override;
    };

    CStringConverter(const char* from, const char* to);
    ~CStringConverter();
    CStringConverter(const CStringConverter&) = delete;
    CStringConverter& operator=(const CStringConverter&) = delete;

    std::string Convert(const std::string& input);

private:
    bool replaceRefused(char*& in, std::size_t& inLeft, std::string& result);

    // iconv_t, kept opaque so that callers need not include iconv.h.
    void* descriptor;
    // With a table target: the source to UTF-8 (null when the source is UTF-8), to read the
    // character iconv refused, and UTF-8 to the target, to write its transliteration.
    void* toUtf8 = nullptr;
    void* fromUtf8 = nullptr;
    int tableColumn = -1; // column of the transliteration table, or -1: iconv's own
};

// Length of the UTF-8 sequence a byte starts (continuation bytes count as 1).
extern const unsigned char utf8Length[256];
// Two-byte code (first byte * 256 + second, or the byte itself below 0x80) to upper-case code.
// Built by InitLetterTables; ToUpperUtf8 and CompareUtf8 build it themselves if need be.
extern uint16_t utf8Upper[65536];
// Two-byte code to Croatian collation weight; 0 for code 0 and for codes that are no
// character U+0001..U+07FF.
extern const uint16_t utf8Weight[65536];
extern const unsigned char isoLower[256];
extern const unsigned char isoUpper[256];
extern const unsigned char isoWeight[256];

void InitLetterTables();

// Upper-cases UTF-8 text in place; byte lengths never change.
void ToUpperUtf8(std::string& text);
void ToUpperUtf8(char* text, std::size_t bytes);
// Number of UTF-8 characters that start in the first `bytes` bytes of `text`.
int32_t CharCount(const char* text, int32_t bytes);
// Croatian collation of two zero-terminated UTF-8 strings; only the sign counts.
int32_t CompareUtf8(const char* a, const char* b);
// Writes the sort key of a zero-terminated UTF-8 string to `key`, which holds at least
// SortKeyCapacity(strlen(text)) bytes, and returns its length. Compared bytewise (shorter
// first where one begins the other), two keys are in CompareUtf8's order, so that a sort
// can weigh each string once rather than at every comparison. Where CompareUtf8 calls two
// strings equal because each has a different character of weight 0 at the same place,
// the keys go on to the characters after it.
std::size_t SortKeyUtf8(const char* text, unsigned char* key);
constexpr std::size_t SortKeyCapacity(std::size_t bytes) {
    return 3 * bytes + 2;
}

std::string ToLowerIso(const std::string& text);
// Case-insensitive collation of two zero-terminated ISO-8859-2 strings.
int32_t CompareIso(const char* a, const char* b);
// The key of `text` up to its first zero byte: compared bytewise (shorter first where one
// begins the other), two keys are in CompareIso's order.
std::string SortKeyIso(std::string_view text);

inline bool IsIsoLetter(unsigned char b) {
    return isoLower[b] != isoUpper[b];
}

} // namespace CStringUtils

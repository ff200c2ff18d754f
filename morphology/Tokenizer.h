#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One token of ISO-8859-2 text: a word (maximal run of letters with a case partner and ASCII
// digits) or a single separator byte.
struct CToken {
    static constexpr int32_t word = 1;
    static constexpr int32_t separator = 2;

    CToken(std::string tokenText, int32_t tokenKind, int32_t tokenOffset)
        : kind(tokenKind), text(std::move(tokenText)), offset(tokenOffset) {}

    int32_t kind;
    std::string text;
    int32_t offset; // byte offset of the first byte in the input
};

// Empties `tokens` and fills it with the tokens of `text` in order. Concatenating the token
// texts gives back `text` exactly.
void tokenize(const std::string& text, std::vector<CToken>& tokens);

// True for a byte that belongs to a word.
bool isWordByte(unsigned char b);

// isWordByte for every byte value, so a scan costs one load per byte.
const bool* wordByteTable();

// The tokens of `text` as tokenize() splits it, without copying them: calls
// visit(kind, offset, length) for each token in order (a separator's length is 1). The
// document reader splits every text run this way.
template <class Visit> void forEachToken(std::string_view text, Visit&& visit) {
    const bool* isWord = wordByteTable();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (isWord[bytes[i]]) {
            std::size_t j = i + 1;
            while (j < n && isWord[bytes[j]]) {
                ++j;
            }
            visit(CToken::word, i, j - i);
            i = j;
        } else {
            visit(CToken::separator, i, std::size_t{1});
            ++i;
        }
    }
}

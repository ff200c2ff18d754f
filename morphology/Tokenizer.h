#pragma once

#include <cstdint>
#include <string>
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

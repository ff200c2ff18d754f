/*
 * Splits ISO-8859-2 text into owned word and separator tokens; the scan itself is the header's
 * template, which reads the table built here.
 */
#include "morphology/Tokenizer.h"

#include <array>

#include "text/StringUtils.h"

bool isWordByte(unsigned char b) {
    return (b >= '0' && b <= '9') || CStringUtils::IsIsoLetter(b);
}

const bool* wordByteTable() {
    // Built once, on the first call; later calls return the same array.
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (std::size_t b = 0; b < t.size(); ++b) {
            t[b] = isWordByte(static_cast<unsigned char>(b));
        }
        return t;
    }();
    return table.data();
}

void tokenize(const std::string& text, std::vector<CToken>& tokens) {
    tokens.clear();
    forEachToken(text, [&](int32_t kind, std::size_t offset, std::size_t length) {
        tokens.emplace_back(text.substr(offset, length), kind, static_cast<int32_t>(offset));
    });
}

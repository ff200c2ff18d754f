#include "morphology/Tokenizer.h"

#include "text/StringUtils.h"

bool isWordByte(unsigned char b) {
    return (b >= '0' && b <= '9') || CStringUtils::IsIsoLetter(b);
}

void tokenize(const std::string& text, std::vector<CToken>& tokens) {
    tokens.clear();
    std::size_t wordStart = 0;
    std::size_t wordLength = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isWordByte(static_cast<unsigned char>(text[i]))) {
            if (wordLength == 0) {
                wordStart = i;
            }
            ++wordLength;
            continue;
        }
        if (wordLength > 0) {
            tokens.emplace_back(text.substr(wordStart, wordLength), CToken::word,
                                static_cast<int32_t>(wordStart));
            wordLength = 0;
        }
        tokens.emplace_back(std::string(1, text[i]), CToken::separator, static_cast<int32_t>(i));
    }
    if (wordLength > 0) {
        tokens.emplace_back(text.substr(wordStart, wordLength), CToken::word,
                            static_cast<int32_t>(wordStart));
    }
}

#include "storage/TermText.h"

#include <limits>

namespace TermText {

int32_t ParseNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) {
            value = limit;
        }
    }
    if (negative) {
        return static_cast<int32_t>(-value);
    }
    return static_cast<int32_t>(value >= limit ? limit - 1 : value);
}

void Collect(std::string_view field, Subfields& out) {
    out.clear();
    size_t i = field.find('^');
    while (i != std::string_view::npos && i + 1 < field.size()) {
        const char code = field[i + 1];
        const size_t start = i + 2;
        const size_t end = field.find('^', start);
        out.emplace_back(code,
                         field.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                           : end - start));
        i = end;
    }
}

namespace {

template <typename Each> std::string ComposeWith(Each each) {
    std::string result;
    for (char code : {'a', 'b'}) {
        each(code, [&](std::string_view value) {
            if (!result.empty()) {
                result += ", ";
            }
            result += value;
        });
    }
    // One parenthesis for all of 'c' to 'h', in code order.
    bool first = true;
    for (char code = 'c'; code <= 'h'; ++code) {
        each(code, [&](std::string_view value) {
            if (first) {
                if (!result.empty()) {
                    result += ' ';
                }
                result += '(';
                first = false;
            } else {
                result += " ; ";
            }
            result += value;
        });
    }
    if (!first) {
        result += ')';
    }
    return result;
}

} // namespace

std::string Compose(const Subfields& subfields) {
    return ComposeWith([&](char code, auto&& append) {
        for (const auto& [c, value] : subfields) {
            if (c == code) {
                append(value);
            }
        }
    });
}

std::string Compose(const std::map<char, std::string>& subfields) {
    return ComposeWith([&](char code, auto&& append) {
        const auto it = subfields.find(code);
        if (it != subfields.end()) {
            append(it->second);
        }
    });
}

CElementName ParseElementName(std::string_view name) {
    CElementName result;
    size_t from = 0;
    if (name.substr(0, 3) == "Tag") {
        from = 4;
    } else {
        const size_t dash = name.rfind('-');
        if (dash == std::string_view::npos || name.size() < 3) {
            return result;
        }
        from = dash + 1;
    }
    result.recognized = true;
    uint32_t number = 0; // wraps on absurd names instead of overflowing
    for (size_t i = from; i < name.size(); ++i) {
        if (name[i] == '_') {
            result.subfield = true;
            result.code = i + 1 < name.size() ? name[i + 1] : '\0';
            break;
        }
        number = number * 10 + static_cast<uint32_t>(static_cast<unsigned char>(name[i]) - '0');
    }
    result.tag = static_cast<int32_t>(number);
    return result;
}

} // namespace TermText

/*
 * Turns raw field text into numbers, subfields and display terms. Collect splits a field into
 * views, and both forms of Compose feed their subfields through ComposeWith, which alone decides
 * order and punctuation, so the two containers cannot drift apart in format.
 */
#include "storage/TermText.h"

#include "util/ParseInteger.h"

#include <limits>

namespace TermText {

int32_t ParseNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    return static_cast<int32_t>(util::ParseLeading(text.substr(i), util::Sign::PlusMinus,
                                                   std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max())
                                    .value);
}

// The views in `out` point into `field`, which must outlive them. A '^' as the last character has
// no code and is dropped, while "^a" gives an empty value.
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

// `each` calls the given function once per value of a code. `result` is cleared first, so no value
// may point into it.
template <typename Each> void ComposeWith(Each each, std::string& result) {
    result.clear();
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
    // `first` tells whether the parenthesis is open; `result` cannot, since 'a' or 'b' may have
    // filled it.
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
}

} // namespace

std::string Compose(const Subfields& subfields) {
    std::string result;
    Compose(subfields, result);
    return result;
}

// Repeated codes all count, in text order: "^aX^aY" gives "X, Y".
void Compose(const Subfields& subfields, std::string& out) {
    ComposeWith(
        [&](char code, auto&& append) {
            for (const auto& [c, value] : subfields) {
                if (c == code) {
                    append(value);
                }
            }
        },
        out);
}

// The table holds one value per code, so the same field gives just "Y" here.
void Compose(const CSubfieldTable& subfields, std::string& out) {
    ComposeWith(
        [&](char code, auto&& append) {
            if (const std::string* value = subfields.Find(code)) {
                append(*value);
            }
        },
        out);
}

} // namespace TermText

#pragma once

#include "util/ParseInteger.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Shared by both loaders.
namespace TermText {

using Subfields = std::vector<std::pair<char, std::string_view>>;

// Decimal number as the thesaurus fields write it: leading blanks, an optional sign,
// digits up to the first other character; no digits give 0. Saturates instead of
// overflowing.
int32_t ParseNumber(std::string_view text);

// Every "^<code>value" of a field text in text order; text before the first '^' is
// no subfield.
void Collect(std::string_view field, Subfields& out);

// The subfields of one field element by code; of several elements with the same code the
// last one counts. Clearing keeps every buffer, so refilling allocates nothing.
class CSubfieldTable {
public:
    void Clear() {
        for (const unsigned char code : used) {
            present[code] = false;
        }
        used.clear();
    }
    void Set(char code, std::string_view text) {
        const auto slot = static_cast<unsigned char>(code);
        if (!present[slot]) {
            present[slot] = true;
            used.push_back(static_cast<char>(slot));
        }
        values[slot].assign(text);
    }
    bool Empty() const { return used.empty(); }
    // Each code present with its text, in the order the codes first came.
    template <typename Each> void ForEach(Each each) const {
        for (const char code : used) {
            each(code, values[static_cast<unsigned char>(code)]);
        }
    }
    // Null when no element had the code.
    const std::string* Find(char code) const {
        const auto slot = static_cast<unsigned char>(code);
        return present[slot] ? &values[slot] : nullptr;
    }
    std::string_view Get(char code) const {
        const std::string* value = Find(code);
        return value != nullptr ? std::string_view(*value) : std::string_view();
    }

private:
    std::array<std::string, 256> values;
    std::array<bool, 256> present{};
    std::string used; // the codes present, each once
};

// The term of a field from its subfields 'a' to 'h':
//   ^aX^bY^cZ^dW -> "X, Y (Z ; W)"     ^cZ -> "(Z)"     ^bY^aX -> "X, Y"
std::string Compose(const Subfields& subfields);
void Compose(const Subfields& subfields, std::string& out);
// The same into `out`, replacing what it held.
void Compose(const CSubfieldTable& subfields, std::string& out);

// A field or subfield element name of the XML form: "Tag_250", "Tag_250_a" (the fourth
// character is not examined) or "<anything>-250", "<anything>-250_a" (after the last '-',
// names of 3 characters or more). The tag is the number the name's digits start with;
// "Tag", "Tag_" and "Tag_x" give tag 0.
// `name` ends with a zero byte, as the parser hands names out; it is read in one pass.
struct CElementName {
    bool recognized = false;
    int32_t tag = 0;
    bool subfield = false;
    char code = '\0';
};
inline CElementName ParseElementName(const char* name) {
    CElementName result;
    const char* digits = nullptr;
    if (name[0] == 'T' && name[1] == 'a' && name[2] == 'g') {
        digits = name[3] != '\0' ? name + 4 : name + 3;
    } else {
        const char* dash = nullptr;
        const char* end = name;
        for (; *end != '\0'; ++end) {
            if (*end == '-') {
                dash = end;
            }
        }
        if (dash == nullptr || end - name < 3) {
            return result;
        }
        digits = dash + 1;
    }
    result.recognized = true;
    const char* at = digits;
    while (*at != '\0' && *at != '_') {
        ++at;
    }
    if (*at == '_') {
        result.subfield = true;
        result.code = at[1];
    }
    // The leading digits; an absurdly long number is no tag of any field.
    result.tag = static_cast<int32_t>(
        util::ParseLeading(std::string_view(digits, static_cast<std::size_t>(at - digits)),
                           util::Sign::None, 0, std::numeric_limits<int32_t>::max())
            .value);
    return result;
}

} // namespace TermText

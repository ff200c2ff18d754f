#pragma once

#include <cstdint>
#include <map>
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

// The term of a field from its subfields 'a' to 'h':
//   ^aX^bY^cZ^dW -> "X, Y (Z ; W)"     ^cZ -> "(Z)"     ^bY^aX -> "X, Y"
std::string Compose(const Subfields& subfields);
std::string Compose(const std::map<char, std::string>& subfields);

// A field or subfield element name of the XML form: "Tag_250", "Tag_250_a" (the fourth
// character is not examined) or "<anything>-250", "<anything>-250_a" (after the last '-',
// names of 3 characters or more). Digits are not checked; "Tag" and "Tag_" give tag 0.
struct CElementName {
    bool recognized = false;
    int32_t tag = 0;
    bool subfield = false;
    char code = '\0';
};
CElementName ParseElementName(std::string_view name);

} // namespace TermText

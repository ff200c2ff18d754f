#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Decimal integers, on std::from_chars. The callers differ only in which signs they take and
// what they do past the range; those are the parameters.
namespace util {

enum class Sign {
    None,      // digits only
    Minus,     // an optional '-'
    PlusMinus, // an optional '+' or '-'
};

// The whole of `text` as an integer in [min, max]; nothing else, no blanks. Empty text, a
// sign without digits, another character or a value out of range give nullopt.
//     "42" -> 42   "+7" -> 7 (PlusMinus only)   "4x" -> nullopt   "" -> nullopt
std::optional<int64_t> ParseWhole(std::string_view text, Sign sign, int64_t min, int64_t max);

// The number at the start of `text`, read up to the first character that is not a digit and
// clamped to [min, max]; no digits give 0. `length` is how much of `text` it took.
//     "12ab" -> 12 (2)   "-" -> 0 (0)   "99999999999" -> max (11)
struct LeadingNumber {
    int64_t value = 0;
    std::size_t length = 0;
};
LeadingNumber ParseLeading(std::string_view text, Sign sign, int64_t min, int64_t max);

} // namespace util

#include "util/ParseInteger.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace util {

namespace {

// Strips an accepted sign; true when it was '-'.
bool TakeSign(std::string_view& text, Sign sign) {
    if (text.empty() || sign == Sign::None) {
        return false;
    }
    if (text.front() == '-' || (text.front() == '+' && sign == Sign::PlusMinus)) {
        const bool negative = text.front() == '-';
        text.remove_prefix(1);
        return negative;
    }
    return false;
}

// The digits at the start of `text` as a magnitude, saturated at the largest uint64_t.
uint64_t Magnitude(std::string_view text, std::size_t& length) {
    uint64_t value = 0;
    const char* const end = text.data() + text.size();
    // from_chars into an unsigned type takes no sign, so "+5" or "--5" never slip through.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    length = static_cast<std::size_t>(stop - text.data());
    if (error == std::errc::result_out_of_range) {
        return std::numeric_limits<uint64_t>::max();
    }
    return error == std::errc() ? value : 0;
}

// The signed value, saturated at the ends of int64_t.
int64_t Signed(bool negative, uint64_t magnitude) {
    constexpr uint64_t top = uint64_t{1} << 63;
    if (negative) {
        return magnitude >= top ? std::numeric_limits<int64_t>::min()
                                : -static_cast<int64_t>(magnitude);
    }
    return magnitude >= top ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(magnitude);
}

} // namespace

std::optional<int64_t> ParseWhole(std::string_view text, Sign sign, int64_t min, int64_t max) {
    const bool negative = TakeSign(text, sign);
    std::size_t length = 0;
    const uint64_t magnitude = Magnitude(text, length);
    if (length == 0 || length != text.size()) {
        return std::nullopt;
    }
    // Saturation cannot bring a value into range: any caller's range lies well inside int64_t.
    const int64_t value = Signed(negative, magnitude);
    if (value < min || value > max || magnitude >= uint64_t{1} << 63) {
        return std::nullopt;
    }
    return value;
}

LeadingNumber ParseLeading(std::string_view text, Sign sign, int64_t min, int64_t max) {
    std::string_view digits = text;
    const bool negative = TakeSign(digits, sign);
    std::size_t length = 0;
    const uint64_t magnitude = Magnitude(digits, length);
    if (length == 0) {
        return LeadingNumber{std::clamp<int64_t>(0, min, max), 0};
    }
    return LeadingNumber{std::clamp(Signed(negative, magnitude), min, max),
                         length + (text.size() - digits.size())};
}

} // namespace util

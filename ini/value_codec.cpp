#include "ini/value_codec.h"

#include <charconv>
#include <limits>

namespace ini {
namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool starts_with_digit(std::string_view text, int base)
{
    if (text.empty())
        return false;
    const char c = text.front();
    if (c >= '0' && c <= '9')
        return true;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Parses all of `digits` (no sign, no prefix) in `base`; false when anything
// is left over or the value does not fit 64 bits.
bool parse_all(std::string_view digits, int base, std::uint64_t& value)
{
    // from_chars accepts neither a sign nor a prefix for unsigned types, so a
    // leading digit check is all that keeps "-" or "0x" from slipping through.
    if (!starts_with_digit(digits, base))
        return false;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
    return ec == std::errc{} && ptr == end;
}

std::string_view hex_digits_after_prefix(std::string_view text, bool& has_prefix)
{
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix)) {
            has_prefix = true;
            return text.substr(prefix.size());
        }
    }
    has_prefix = false;
    return text;
}

}  // namespace

std::optional<std::int32_t> parse_integer(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);

    bool hex = false;
    const std::string_view hex_digits = hex_digits_after_prefix(text, hex);
    std::uint64_t magnitude = 0;
    if (hex) {
        // Up to 32 bits, taken as the bit pattern of a signed value.
        if (!parse_all(hex_digits, 16, magnitude) || magnitude > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    }

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!parse_all(text, 10, magnitude))
        return std::nullopt;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (magnitude > limit)
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t decode_integer(std::string_view text, std::int32_t fallback)
{
    return parse_integer(text).value_or(fallback);
}

std::string encode_integer(std::int32_t value)
{
    return std::to_string(value);
}

bool decode_bool(std::string_view text, bool fallback)
{
    const std::optional<std::int32_t> value = parse_integer(text);
    return value ? *value != 0 : fallback;
}

std::string encode_bool(bool value)
{
    return value ? "1" : "0";
}

}  // namespace ini

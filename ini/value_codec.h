#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the settings file spells numbers and switches. Values reach these
// functions already trimmed and unquoted by the profile read.
namespace ini {

// An integer as the settings file spells it: optional leading blanks, then an
// optional "+" or "-" and decimal digits within the signed 32-bit range, or one
// of the prefixes "$", "x", "X", "0x", "0X" (no sign) and hexadecimal digits up
// to FFFFFFFF, taken as a 32-bit pattern ($FFFFFFFF is -1). Anything else gives
// nothing.
std::optional<std::int32_t> parse_integer(std::string_view text);

// parse_integer, or `fallback` when the text is no integer.
std::int32_t decode_integer(std::string_view text, std::int32_t fallback);

// Decimal, with a leading "-" for negative values.
std::string encode_integer(std::int32_t value);

// A switch is read as an integer: non-zero is on, zero is off, and a value that
// is no number (yes, off, ...) gives `fallback`.
bool decode_bool(std::string_view text, bool fallback);

// "1" or "0".
std::string encode_bool(bool value);

// The update interval is an unsigned 32-bit count of milliseconds kept in the
// file as the signed integer of the same bit pattern (-1 is 4294967295 ms).
constexpr std::uint32_t interval_from_stored(std::int32_t stored)
{
    return static_cast<std::uint32_t>(stored);
}
constexpr std::int32_t interval_to_stored(std::uint32_t interval)
{
    return static_cast<std::int32_t>(interval);
}

}  // namespace ini

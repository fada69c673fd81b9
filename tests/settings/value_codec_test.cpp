/*
 * Checks the conversion between setting values and their text in the profile. A decode row puts
 * its raw text on a line, reads it through ini::Profile and passes the result to one of the two
 * decoders, so the outcome combines the profile's trimming and unquoting with the decoder's own
 * grammar. The encoding tests run the other way without a profile and check that a number survives
 * being written and decoded again. Intervals take one more step, between an unsigned count and the
 * signed number that is stored.
 */
#include "ini/value_codec.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "ini/profile.h"

namespace {

// A value as it stands in the file, read through the profile rules and then
// decoded as the key's kind.
struct DecodeCase {
    const char* name;
    std::string raw;  // text after "Key=" on the line
    // Chooses the decoder. If true, fallback and expected are flags, with any nonzero number
    // meaning true.
    bool is_bool;
    // The result for text that does not decode. A row whose expected value equals it shows a
    // refusal; one that differs shows a real decode.
    std::int32_t fallback;
    std::int32_t expected;
};

void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, ReadsValueFromFile)
{
    const DecodeCase& c = GetParam();
    const ini::Profile profile("[Config]\nKey=" + c.raw + "\n");
    const std::optional<std::string> value = profile.read("Config", "Key");
    // Stops the test before an empty optional is dereferenced. The rows with empty raw text pass
    // this point, because "Key=" counts as a key with an empty value.
    ASSERT_TRUE(value.has_value());
    if (c.is_bool)
        EXPECT_EQ(ini::decode_bool(*value, c.fallback != 0), c.expected != 0) << "raw: [" << c.raw << "]";
    else
        EXPECT_EQ(ini::decode_integer(*value, c.fallback), c.expected) << "raw: [" << c.raw << "]";
}

constexpr bool kInt = false;
constexpr bool kBool = true;

// Decimal numbers may have one sign; hex numbers start with "$", "x" or "0x" in either case and
// take none. Hex digits give a 32-bit pattern, so $FFFFFFFF is -1, while $100000000 needs 33 bits
// and yields the fallback; leading zeros do not count towards that limit. $1388 is 4096 + 768 +
// 128 + 8 = 5000. After the profile has removed the quotes, the decoder still skips leading blanks
// but refuses trailing ones. Switches use the same number grammar, so words such as "yes" give the
// fallback.
INSTANTIATE_TEST_SUITE_P(Values, DecodeTable, testing::Values(
    DecodeCase{"ColourHex0x", "0x0000FF", kInt, 16777215, 255},
    DecodeCase{"Negative", "-20", kInt, 0, -20},
    DecodeCase{"SignBeforeDollar", "-$10", kInt, 0, 0},
    DecodeCase{"HexX", "x1F", kInt, 0, 31},
    DecodeCase{"HexUpperXLowerDigits", "Xff", kInt, 0, 255},
    DecodeCase{"HexDollar", "$1388", kInt, 30, 5000},
    DecodeCase{"Hex0XUpper", "0XaB", kInt, 0, 171},
    DecodeCase{"Letters", "abc", kInt, 5000, 5000},
    DecodeCase{"HexAllOnesIsMinusOne", "$FFFFFFFF", kInt, 0, -1},
    DecodeCase{"HexTopBit", "$80000000", kInt, 0, std::numeric_limits<std::int32_t>::min()},
    DecodeCase{"HexAbove32Bits", "$100000000", kInt, 7, 7},
    DecodeCase{"HexLeadingZerosBeyondEightDigits", "$000000001", kInt, 7, 1},
    DecodeCase{"DecimalJustAboveMax", "2147483648", kInt, 7, 7},
    DecodeCase{"DecimalMax", "2147483647", kInt, 0, 2147483647},
    DecodeCase{"DecimalMin", "-2147483648", kInt, 0, std::numeric_limits<std::int32_t>::min()},
    DecodeCase{"DecimalJustBelowMin", "-2147483649", kInt, 7, 7},
    DecodeCase{"HugeDecimal", "99999999999999999999999", kInt, 7, 7},
    DecodeCase{"PlusSign", "+5", kInt, 0, 5},
    DecodeCase{"MinusZero", "-0", kInt, 7, 0},
    DecodeCase{"LeadingZeros", "007", kInt, 0, 7},
    DecodeCase{"PlusAlone", "+", kInt, 7, 7},
    DecodeCase{"MinusAlone", "-", kInt, 7, 7},
    DecodeCase{"DollarAlone", "$", kInt, 7, 7},
    DecodeCase{"ZeroXAlone", "0x", kInt, 7, 7},
    DecodeCase{"XAlone", "x", kInt, 7, 7},
    DecodeCase{"SignBefore0x", "-0x5", kInt, 7, 7},
    DecodeCase{"PlusBeforeX", "+x5", kInt, 7, 7},
    DecodeCase{"DoubleSign", "--5", kInt, 7, 7},
    DecodeCase{"SignThenBlank", "- 5", kInt, 7, 7},
    DecodeCase{"NonHexDigit", "$12G", kInt, 7, 7},
    DecodeCase{"DoublePrefix", "$0x5", kInt, 7, 7},
    DecodeCase{"TrailingLetter", "12a", kInt, 7, 7},
    DecodeCase{"InnerBlank", "1 2", kInt, 7, 7},
    DecodeCase{"Decimalpoint", "1.5", kInt, 7, 7},
    DecodeCase{"Empty", "", kInt, 7, 7},
    DecodeCase{"BlanksAround", "   5   ", kInt, 0, 5},
    DecodeCase{"TabsAround", "\t-3\t", kInt, 0, -3},
    DecodeCase{"DoubleQuoted", "\"42\"", kInt, 0, 42},
    DecodeCase{"SingleQuoted", "'$10'", kInt, 0, 16},
    DecodeCase{"BlanksInsideQuotes", "\"  9\"", kInt, 0, 9},
    DecodeCase{"TrailingBlankInsideQuotes", "\"9 \"", kInt, 7, 7},
    DecodeCase{"MismatchedQuotes", "\"9'", kInt, 7, 7},
    DecodeCase{"TwoPairsOfQuotes", "\"\"9\"\"", kInt, 7, 7},
    DecodeCase{"BoolTwoIsTrue", "2", kBool, 0, 1},
    DecodeCase{"BoolMinusOneIsTrue", "-1", kBool, 0, 1},
    DecodeCase{"BoolHexIsTrue", "$1", kBool, 0, 1},
    DecodeCase{"BoolZeroIsFalse", "0", kBool, 1, 0},
    DecodeCase{"BoolYesGivesDefaultFalse", "yes", kBool, 0, 0},
    DecodeCase{"BoolOffGivesDefaultTrue", "off", kBool, 1, 1},
    DecodeCase{"BoolTrueWordGivesDefault", "true", kBool, 0, 0},
    DecodeCase{"BoolEmptyGivesDefault", "", kBool, 1, 1}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(ValueEncoding, IntegersAndSwitchesReadBackAsWritten)
{
    // The minimum matters because its magnitude, 2147483648, does not fit into an int32_t: code
    // that handles the digits first and negates afterwards would overflow on it.
    for (const std::int32_t value : {0, 5, -20, 16777215, std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min()}) {
        const std::string text = ini::encode_integer(value);
        EXPECT_EQ(text.find_first_not_of("-0123456789"), std::string::npos) << text;
        // The fallback differs from the value in each pass. With a fixed 0, a failed decode of "0"
        // would go unnoticed.
        EXPECT_EQ(ini::decode_integer(text, value == 0 ? 1 : 0), value) << text;
    }
    EXPECT_EQ(ini::encode_integer(-20), "-20");
    // Switches have to be written as digits, since decode_bool answers a word such as "true" with
    // the fallback.
    EXPECT_EQ(ini::encode_bool(true), "1");
    EXPECT_EQ(ini::encode_bool(false), "0");
}

// An interval is unsigned but stored as the signed number with the same 32 bits: 4294967295 has
// all bits set and is stored as -1. Values up to 2147483647 are stored as they are.
TEST(ValueEncoding, IntervalKeepsItsBitPattern)
{
    EXPECT_EQ(ini::interval_from_stored(-1), 4294967295u);
    EXPECT_EQ(ini::interval_from_stored(5000), 5000u);
    EXPECT_EQ(ini::interval_to_stored(4294967295u), -1);
    EXPECT_EQ(ini::interval_to_stored(2147483648u), std::numeric_limits<std::int32_t>::min());
    // What a save writes, the next load reads as the same interval.
    for (const std::uint32_t ms : {0u, 5000u, 2147483647u, 2147483648u, 4294967295u}) {
        // For 2147483648 the text is "-2147483648", which decodes to the lowest int32_t and turns
        // into 2147483648 again.
        const std::string text = ini::encode_integer(ini::interval_to_stored(ms));
        EXPECT_EQ(ini::interval_from_stored(ini::decode_integer(text, 0)), ms) << text;
    }
}

}  // namespace

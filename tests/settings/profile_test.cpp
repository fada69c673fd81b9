/*
 * Checks how ini::Profile reads and edits INI text held in memory. Each table row becomes one
 * named test: a ReadCase row builds a profile and reads a single key, while a WriteCase row writes
 * a single key and compares the whole resulting text, so that a stray change elsewhere fails too.
 * The tests after the write table join both directions: a written value is read back, and a
 * refused write has to throw and leave the text as it was. Each case builds its own profile, so no
 * edit carries over from one case to the next.
 */
#include "ini/profile.h"

#include <optional>
#include <stdexcept>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct ReadCase {
    // Becomes the last part of the gtest name, so it has to be unique within its table and free of
    // blanks and punctuation.
    const char* name;
    std::string text;
    std::string section;
    std::string key;
    // nullopt means that the key is not found, an empty string that it is found with an empty
    // value. LineWithoutEqualsIsNoKey and EmptyValueIsFound keep the two apart.
    std::optional<std::string> expected;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it, gtest would print a parameter as a dump of its bytes.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadRules : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadRules, FindsValue)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(ini::Profile(c.text).read(c.section, c.key), c.expected);
}

// Longer than the 2047 bytes at which a value is cut, so that the cut shows.
const std::string kLong(3000, 'a');

// Names match without regard to ASCII case only, and just the first matching section and key
// count. Blanks go first, then one enclosing pair of equal quotes, then the cut to 2047 bytes.
// QuotesRemovedBeforeCut fixes that order: its value is 3002 bytes with quotes, and cutting first
// would leave the opening quote and 2046 letters, with no pair left to remove. A semicolon starts
// a comment only at the start of a line, so "5 ; five" is a value as a whole.
INSTANTIATE_TEST_SUITE_P(Profile, ReadRules, testing::Values(
    ReadCase{"Plain", "[Config]\nLeft=5\n", "Config", "Left", "5"},
    ReadCase{"SectionCaseIgnored", "[cOnFiG]\nLeft=5\n", "Config", "Left", "5"},
    ReadCase{"KeyCaseIgnored", "[Config]\nLEFT=5\n", "Config", "left", "5"},
    ReadCase{"NonAsciiCaseMatters", "[Config]\nK\xC3\xA4=5\n", "Config", "K\xC3\x84", std::nullopt},
    ReadCase{"BlanksAroundNamesAndValue", "  [ Config ]  \n  Left  =   5  \n", "Config", "Left", "5"},
    ReadCase{"CrLfEndings", "[Config]\r\nLeft=5\r\n", "Config", "Left", "5"},
    ReadCase{"NoFinalLineBreak", "[Config]\nLeft=5", "Config", "Left", "5"},
    ReadCase{"DoubleQuotesRemoved", "[Config]\nTile=\" a b \"\n", "Config", "Tile", " a b "},
    ReadCase{"SingleQuotesRemoved", "[Config]\nTile='x'\n", "Config", "Tile", "x"},
    ReadCase{"OnlyOnePairRemoved", "[Config]\nTile=\"\"x\"\"\n", "Config", "Tile", "\"x\""},
    ReadCase{"LoneQuoteKept", "[Config]\nTile=\"\n", "Config", "Tile", "\""},
    ReadCase{"QuotesNotEnclosingKept", "[Config]\nTile=\"a\" b\n", "Config", "Tile", "\"a\" b"},
    ReadCase{"MixedQuotesKept", "[Config]\nTile='a\"\n", "Config", "Tile", "'a\""},
    ReadCase{"EmptyValueIsFound", "[Config]\nTile=\n", "Config", "Tile", ""},
    ReadCase{"EqualsInValue", "[Config]\nTile=a=b\n", "Config", "Tile", "a=b"},
    ReadCase{"SemicolonInValueIsValue", "[Config]\nLeft=5 ; five\n", "Config", "Left", "5 ; five"},
    ReadCase{"LongValueCut", "[Config]\nTile=" + kLong + "\n", "Config", "Tile", std::string(2047, 'a')},
    ReadCase{"QuotesRemovedBeforeCut", "[Config]\nTile=\"" + kLong + "\"\n", "Config", "Tile", std::string(2047, 'a')},
    ReadCase{"ExactlyLimitKept", "[Config]\nTile=" + std::string(2047, 'b') + "\n", "Config", "Tile", std::string(2047, 'b')},
    ReadCase{"FirstDuplicateKeyWins", "[Config]\nLeft=1\nleft=2\n", "Config", "Left", "1"},
    ReadCase{"FirstDuplicateSectionOnly", "[Config]\nLeft=1\n[config]\nTop=2\n", "Config", "Top", std::nullopt},
    ReadCase{"KeysBeforeAnySectionBelongToNone", "Left=1\n[Config]\nTop=2\n", "Config", "Left", std::nullopt},
    ReadCase{"KeyOfOtherSection", "[Other]\nLeft=1\n[Config]\n", "Config", "Left", std::nullopt},
    ReadCase{"MissingSection", "[Other]\nLeft=1\n", "Config", "Left", std::nullopt},
    ReadCase{"CommentedKeyIgnored", "[Config]\n;Left=1\n  ; Left=2\nLeft=3\n", "Config", "Left", "3"},
    ReadCase{"LineWithoutEqualsIsNoKey", "[Config]\nLeft\n", "Config", "Left", std::nullopt},
    ReadCase{"TextAfterHeaderIgnored", "[Config] ; main\nLeft=5\n", "Config", "Left", "5"},
    ReadCase{"UnclosedHeaderIsNoSection", "[Other]\n[Config\nLeft=5\n", "Config", "Left", std::nullopt},
    ReadCase{"Utf8BomBeforeFirstHeader", "\xEF\xBB\xBF[Config]\nLeft=5\n", "Config", "Left", "5"},
    ReadCase{"EmptyKeyNameNeverMatches", "[Config]\n=5\n", "Config", "", std::nullopt},
    ReadCase{"EmptyText", "", "Config", "Left", std::nullopt}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ProfileText, IsKeptByteForByte)
{
    // The list holds const char pointers, and each pass builds a string from one. A literal with a
    // NUL inside would therefore end at that NUL.
    for (const std::string text : {"", "\n", "a", "\r\n\r\n", "[A]\r\nx=1\n\n; c\r\n[B]\ny", "x=1\r", "\xEF\xBB\xBF\n"}) {
        EXPECT_EQ(ini::Profile(text).text(), text);
    }
}

struct WriteCase {
    const char* name;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

class WriteRules : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteRules, ChangesOnlyTheOneLine)
{
    const WriteCase& c = GetParam();
    ini::Profile profile(c.before);
    // A refusal would throw out of the test body and fail the row, so this table holds accepted
    // arguments only.
    profile.write(c.section, c.key, c.value);
    EXPECT_EQ(profile.text(), c.after);
}

// A replaced line keeps the file's spelling of the key and its line ending but loses its blanks: "
// LEFT = 7  " becomes "LEFT=10". It stays untouched if the value is the same with blanks trimmed
// but quotes still on, so "Color2 = 5 " survives writing 5, while a quoted 12 is rewritten as a
// bare 12. A new key goes after the last line of its section that is not blank. A new section goes
// to the end, after one blank line, which is added only if the text is not empty and does not end
// with one already.
INSTANTIATE_TEST_SUITE_P(Profile, WriteRules, testing::Values(
    WriteCase{"ReplaceKeepsSpellingAndEndingDropsBlanks", "[config]\r\n  LEFT = 7  \r\nTop=1\r\n", "Config", "Left",
              "10", "[config]\r\nLEFT=10\r\nTop=1\r\n"},
    WriteCase{"ReplaceQuotedValueAsNameEqualsValue", "[Config]\nObject= \"12\" \nColor2 = 5\n", "Config", "Object", "12",
              "[Config]\nObject=12\nColor2 = 5\n"},
    WriteCase{"SameValueKeepsTheLineAsWritten", "[Config]\nColor2 = 5 \n", "Config", "color2", "5",
              "[Config]\nColor2 = 5 \n"},
    WriteCase{"ReplaceDropsOldQuotes", "[Config]\nTile=\"old\"\n", "Config", "Tile", "new", "[Config]\nTile=new\n"},
    WriteCase{"ReplaceFirstDuplicateOnly", "[Config]\nLeft=1\nLeft=2\n", "Config", "Left", "3",
              "[Config]\nLeft=3\nLeft=2\n"},
    WriteCase{"KeyOnBomLineIsBeforeAnySection", "\xEF\xBB\xBFx=1\n", "x", "y", "1", "\xEF\xBB\xBFx=1\n\n[x]\ny=1\n"},
    WriteCase{"AppendKeyBeforeBlankLines", "[Config]\nLeft=1\n\n\n[Other]\n", "Config", "Top", "2",
              "[Config]\nLeft=1\nTop=2\n\n\n[Other]\n"},
    WriteCase{"AppendKeyAfterHeaderOfEmptySection", "[Config]\n[Other]\n", "Config", "Top", "2",
              "[Config]\nTop=2\n[Other]\n"},
    WriteCase{"AppendKeyAfterLastLineWithoutBreak", "[Config]\nLeft=1", "Config", "Top", "2",
              "[Config]\nLeft=1\nTop=2\n"},
    WriteCase{"AppendKeyUsesCrLfOfFile", "[Config]\r\nLeft=1\r\n", "Config", "Top", "2",
              "[Config]\r\nLeft=1\r\nTop=2\r\n"},
    WriteCase{"AppendKeyToFirstOfDuplicateSections", "[Config]\nA=1\n[CONFIG]\nB=2\n", "config", "C", "3",
              "[Config]\nA=1\nC=3\n[CONFIG]\nB=2\n"},
    WriteCase{"KeyBeforeAnySectionNotReplaced", "Left=1\n", "Config", "Left", "2", "Left=1\n\n[Config]\nLeft=2\n"},
    WriteCase{"AppendSectionToEmptyText", "", "Config", "Left", "0", "[Config]\nLeft=0\n"},
    WriteCase{"AppendSectionAfterBlankLineAsIs", "[Other]\nx=1\n\n", "Config", "Left", "0",
              "[Other]\nx=1\n\n[Config]\nLeft=0\n"},
    WriteCase{"AppendSectionAfterTextWithoutBreak", "; only a comment", "Config", "Left", "0",
              "; only a comment\n\n[Config]\nLeft=0\n"},
    WriteCase{"ValueWrittenAsItIs", "", "Config", "Tile", "  \"a b\" ", "[Config]\nTile=  \"a b\" \n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ProfileWrite, ValueReadsBackThroughTheReadRules)
{
    ini::Profile profile("[Config]\nTile=x\n");
    // write stores blanks and quotes as given; it is read that trims the blanks and then removes
    // the quotes.
    profile.write("Config", "Tile", "  'quoted'  ");
    EXPECT_EQ(profile.read("Config", "Tile"), "quoted");
    // The other spelling has to hit the same line, which keeps "Tile" as the file has it. The
    // empty value leaves the key in place, so it reads as empty and not as missing.
    profile.write("CONFIG", "TILE", "");
    EXPECT_EQ(profile.read("Config", "Tile"), "");
    EXPECT_EQ(profile.text(), "[Config]\nTile=\n");
}

// Each refused argument would read back differently from what was meant. A line break starts
// another line, "]" ends the header early, "=" ends the key early, a leading ";" or "[" turns the
// key into a comment or header, and blanks at the edge of a name are trimmed when read.
TEST(ProfileWrite, RefusesWhatNoLineCanHoldAndChangesNothing)
{
    const std::string before = "[Config]\nLeft=1\n";
    // The NUL row passes the length 2 to the string constructor. From the literal alone, the
    // string would end before the NUL and be the acceptable value "1".
    const struct {
        std::string section, key, value;
    } refused[] = {
        {"Config", "Left", "1\n[Evil]"}, {"Config", "Left", "1\r"}, {"Config", "Left", std::string("1\0", 2)},
        {"", "Left", "1"}, {"Con]fig", "Left", "1"}, {" Config", "Left", "1"}, {"Config", "", "1"},
        {"Config", "Le=ft", "1"}, {"Config", ";Left", "1"}, {"Config", "[Left", "1"}, {"Config", "Left ", "1"},
        {"Con\nfig", "Left", "1"},
    };
    for (const auto& r : refused) {
        ini::Profile profile(before);
        EXPECT_THROW(profile.write(r.section, r.key, r.value), std::invalid_argument) << r.section << "/" << r.key;
        // The arguments have to be checked before the first edit. Since the section and key exist
        // already in this text, a half-done replacement would show here.
        EXPECT_EQ(profile.text(), before);
    }
}

}  // namespace

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

// The longest value a read returns; longer values are cut to this length.
inline constexpr std::size_t kMaxValueLength = 2047;

// An INI document in memory under the private-profile rules. Every line of
// the text is kept as it was (other sections, keys, comments, blank lines,
// each line's own ending); a write changes or adds one line and touches
// nothing else.
//
// Reading rules: section and key names are matched without regard to ASCII
// case; only the first section of a name and the first key of a name within it
// count; keys before the first section belong to no section. A line whose
// first non-blank character is ";" is a comment. A value is read without the
// blanks around it and without one pair of quotation marks ("..." or '...')
// that encloses it, and is cut to kMaxValueLength characters.
class Profile final {
public:
    Profile() = default;
    explicit Profile(std::string_view text);

    // The value of `key` in `section`, or nothing when the section or the key
    // is missing.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;

    // Stores `value` as it is: replaces the value of the first matching key in
    // place (keeping the key's spelling), or adds the key at the end of its
    // section, or adds the section at the end of the text. Throws
    // std::invalid_argument for a name or value that one line cannot hold so
    // that it reads back (see storable()).
    void write(std::string_view section, std::string_view key, std::string_view value);

    // The whole document; byte for byte the parsed text when nothing was written.
    std::string text() const;

    // Whether write() accepts these: names that are not empty, have no blanks
    // around them and no line break or NUL; no "]" in a section name; a key
    // name without "=" that does not start with ";" or "["; a value without a
    // line break or NUL.
    static bool storable(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Line {
        std::string content;  // without the line ending
        std::string ending;   // "\n", "\r\n", or empty for a last line without one
    };

    // Index range [begin, end) of the first section named `section`, header
    // included; nothing when there is none.
    struct Range {
        std::size_t begin;
        std::size_t end;
    };
    std::optional<Range> find_section(std::string_view section) const;
    std::optional<std::size_t> find_key(const Range& range, std::string_view key) const;
    std::string_view content_of(std::size_t index) const;
    std::string newline() const;
    void insert_line(std::size_t at, std::string content);

    std::vector<Line> lines_;
};

}  // namespace ini

#include "ini/profile.h"

#include "ini/profile_file.h"

#include <algorithm>
#include <stdexcept>

namespace ini {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// What one line is, with the names and value taken out of it.
struct Parsed {
    enum class Kind { Other, Header, Key };
    Kind kind = Kind::Other;
    std::string_view name;           // section or key name, trimmed
    std::size_t value_offset = 0;    // key lines: where the value starts (after "=" and blanks)
};

Parsed parse_line(std::string_view content)
{
    Parsed parsed;
    const std::string_view text = trim(content);
    if (text.empty() || text.front() == ';')
        return parsed;
    if (text.front() == '[') {
        // A header ends at the first "]"; anything after it is ignored.
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos) {
            parsed.kind = Parsed::Kind::Header;
            parsed.name = trim(text.substr(1, close - 1));
            return parsed;
        }
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos)
        return parsed;
    parsed.kind = Parsed::Kind::Key;
    parsed.name = trim(content.substr(0, equals));
    std::size_t offset = equals + 1;
    while (offset < content.size() && (content[offset] == ' ' || content[offset] == '\t'))
        ++offset;
    parsed.value_offset = offset;
    return parsed;
}

std::string read_value(std::string_view raw)
{
    std::string_view value = trim(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, kMaxValueLength));
}

bool has_line_break_or_nul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool is_clean_name(std::string_view name)
{
    return !name.empty() && trim(name).size() == name.size() && !has_line_break_or_nul(name);
}

}  // namespace

Profile::Profile(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            lines_.push_back({std::string(text), {}});
            break;
        }
        std::string_view content = text.substr(0, newline);
        const bool crlf = !content.empty() && content.back() == '\r';
        if (crlf)
            content.remove_suffix(1);
        lines_.push_back({std::string(content), crlf ? "\r\n" : "\n"});
        text.remove_prefix(newline + 1);
    }
}

std::string_view Profile::content_of(std::size_t index) const
{
    std::string_view content = lines_[index].content;
    // A byte order mark opens the text, not its first line's content.
    if (index == 0 && content.starts_with(kUtf8Bom))
        content.remove_prefix(kUtf8Bom.size());
    return content;
}

std::optional<Profile::Range> Profile::find_section(std::string_view section) const
{
    if (section.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Parsed header = parse_line(content_of(i));
        if (header.kind != Parsed::Kind::Header || !equal_ignoring_case(header.name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines_.size() && parse_line(content_of(end)).kind != Parsed::Kind::Header)
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> Profile::find_key(const Range& range, std::string_view key) const
{
    if (key.empty())
        return std::nullopt;
    for (std::size_t i = range.begin + 1; i < range.end; ++i) {
        const Parsed line = parse_line(content_of(i));
        if (line.kind == Parsed::Kind::Key && equal_ignoring_case(line.name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> Profile::read(std::string_view section, std::string_view key) const
{
    const std::optional<Range> range = find_section(section);
    if (!range)
        return std::nullopt;
    const std::optional<std::size_t> index = find_key(*range, key);
    if (!index)
        return std::nullopt;
    const std::string_view content = content_of(*index);
    return read_value(content.substr(parse_line(content).value_offset));
}

bool Profile::storable(std::string_view section, std::string_view key, std::string_view value)
{
    return is_clean_name(section) && section.find(']') == std::string_view::npos
        && is_clean_name(key) && key.find('=') == std::string_view::npos
        && key.front() != ';' && key.front() != '['
        && !has_line_break_or_nul(value);
}

std::string Profile::newline() const
{
    // New lines follow the ending the text already uses.
    for (const Line& line : lines_) {
        if (!line.ending.empty())
            return line.ending;
    }
    return std::string(new_file_line_ending());
}

void Profile::insert_line(std::size_t at, std::string content)
{
    const std::string ending = newline();
    // The line before may be the last one of a text without a final line break.
    if (at > 0 && lines_[at - 1].ending.empty())
        lines_[at - 1].ending = ending;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(content), ending});
}

void Profile::write(std::string_view section, std::string_view key, std::string_view value)
{
    if (!storable(section, key, value))
        throw std::invalid_argument("a settings name or value that a line of the file cannot hold");

    const std::string entry = std::string(key) + "=" + std::string(value);
    const std::optional<Range> range = find_section(section);
    if (!range) {
        // A blank line keeps the new section apart from what comes before it.
        if (!lines_.empty() && !trim(content_of(lines_.size() - 1)).empty())
            insert_line(lines_.size(), {});
        insert_line(lines_.size(), "[" + std::string(section) + "]");
        insert_line(lines_.size(), entry);
        return;
    }

    if (const std::optional<std::size_t> index = find_key(*range, key)) {
        // As the private-profile functions do: a key that already holds this
        // value (as written in the file, quotes and all) keeps its line; a
        // changed one becomes "name=value", the key as spelt in the file and
        // no blanks around the "=". A key line is never the first line, so no
        // byte order mark is in the way.
        Line& line = lines_[*index];
        const Parsed parsed = parse_line(line.content);
        if (trim(std::string_view(line.content).substr(parsed.value_offset)) == value)
            return;
        line.content = std::string(parsed.name) + "=" + std::string(value);
        return;
    }

    // After the section's last non-blank line, so that blank lines before the
    // next section stay where they are.
    std::size_t last = range->begin;
    for (std::size_t i = range->begin + 1; i < range->end; ++i) {
        if (!trim(content_of(i)).empty())
            last = i;
    }
    insert_line(last + 1, entry);
}

std::string Profile::text() const
{
    std::string text;
    for (const Line& line : lines_)
        text += line.content + line.ending;
    return text;
}

}  // namespace ini

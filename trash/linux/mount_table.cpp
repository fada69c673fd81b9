/*
 * Parses the kernel's mountinfo text into mount entries. read_mount_table() loads the whole file
 * through read_from_start(), and parse_mountinfo() cuts it into lines, each checked and decoded by
 * parse_line(). A malformed line is left out without affecting the others, while a file that
 * cannot be opened or fully read gives an empty table.
 */
#include "trash/linux/mount_table.h"
#include "trash/linux/read_from_start.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace trash {

namespace {

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// The kernel writes space, tab, newline and backslash in paths as \ooo.
std::string unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A first digit of at most 3 keeps the value within one byte (\377 is 255). "\040" gives 0
        // + 4 * 8 + 0 = 32, a space; a backslash that starts no such sequence is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] <= '3' && is_octal(field[i + 1])
            && is_octal(field[i + 2]) && is_octal(field[i + 3])) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Runs of blanks count as one separator, so no field is empty. The fields are views into `line`
// and must not outlive its text.
std::vector<std::string_view> split_fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        std::size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > pos)
            fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

bool parse_unsigned(std::string_view text, unsigned& value)
{
    if (text.empty())
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "8x" stops early and fails, as does a number too large for
    // unsigned.
    return error == std::errc() && end == text.data() + text.size();
}

// "8:1" -> 8, 1.
bool parse_device(std::string_view text, unsigned& major, unsigned& minor)
{
    const auto colon = text.find(':');
    return colon != std::string_view::npos && parse_unsigned(text.substr(0, colon), major)
           && parse_unsigned(text.substr(colon + 1), minor);
}

// Fields: id parent major:minor root mount-point options [optional...] - type source super-options
bool parse_line(std::string_view line, MountEntry& entry)
{
    const auto fields = split_fields(line);
    if (fields.size() < 6)
        return false;
    // The number of optional fields varies, so the "-" is searched for from index 6. In "36 35 8:1
    // / /mnt rw shared:1 - ext4 /dev/sda1 rw" it is at 7, with the type at 8 and the source at 9.
    // Without a "-", the check below fails too.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-")
        ++separator;
    if (separator + 2 >= fields.size())  // type and source must follow the separator
        return false;
    unsigned id = 0, parent = 0;
    if (!parse_unsigned(fields[0], id) || !parse_unsigned(fields[1], parent))
        return false;
    if (!parse_device(fields[2], entry.major, entry.minor))
        return false;
    // Unescaping comes after the split: a mount point "/my\040disk" would otherwise break into two
    // fields and shift the rest.
    entry.root = unescape(fields[3]);
    entry.mount_point = unescape(fields[4]);
    entry.options = unescape(fields[5]);
    entry.fs_type = unescape(fields[separator + 1]);
    entry.source = unescape(fields[separator + 2]);
    return true;
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text)
{
    std::vector<MountEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline still counts; `pos` then passes the end and the loop
        // stops.
        if (end == std::string_view::npos)
            end = text.size();
        MountEntry entry;
        if (parse_line(text.substr(pos, end - pos), entry))
            entries.push_back(std::move(entry));
        pos = end + 1;
    }
    return entries;
}

// Going back to the start lets a caller reuse one descriptor. A short read does not mean the end,
// only a read of 0 does; on false, `text` may hold a part of the file.
bool read_from_start(int fd, std::string& text)
{
    text.clear();
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return false;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

std::vector<MountEntry> read_mount_table(const std::string& mountinfo_path)
{
    const int fd = ::open(mountinfo_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    const bool read = read_from_start(fd, text);
    ::close(fd);
    return read ? parse_mountinfo(text) : std::vector<MountEntry>{};
}

}  // namespace trash

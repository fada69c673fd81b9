// Fuzzes the INI codec: arbitrary bytes as a settings file, names and a value
// chosen by the fuzzer. Checks that parsing keeps the text byte for byte, that
// a write changes or adds only its own lines and reads back, that other keys
// read as before, and that integer decoding agrees with a plain reference.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "ini/profile.h"
#include "ini/value_codec.h"

namespace {

#define check(condition) \
    do { \
        if (!(condition)) { \
            std::fprintf(stderr, "ini_fuzz: check failed at line %d: %s\n", __LINE__, #condition); \
            std::abort(); \
        } \
    } while (false)

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, newline - start));
        start = newline + 1;
    }
    return lines;
}

// Reference integer reading: digits counted one by one with saturation.
std::optional<std::int32_t> reference_integer(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    auto hex_value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    auto accumulate = [&](std::string_view digits, int base, std::uint64_t& value) {
        if (digits.empty())
            return false;
        value = 0;
        for (const char c : digits) {
            const int d = hex_value(c);
            if (d < 0 || d >= base)
                return false;
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            if (value > 0xFFFFFFFFull)
                value = 0x100000000ull;  // saturate: already out of every range
        }
        return true;
    };
    std::uint64_t value = 0;
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix)) {
            if (!accumulate(text.substr(prefix.size()), 16, value) || value > 0xFFFFFFFFull)
                return std::nullopt;
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        }
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!accumulate(text, 10, value))
        return std::nullopt;
    if (value > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string section = provider.ConsumeRandomLengthString(16);
    const std::string key = provider.ConsumeRandomLengthString(16);
    const std::string value = provider.ConsumeRandomLengthString(64);
    const std::string probe_section = provider.ConsumeRandomLengthString(16);
    const std::string probe_key = provider.ConsumeRandomLengthString(16);
    const std::string text = provider.ConsumeRemainingBytesAsString();

    // Integer decoding against the reference, on raw bytes and on read values.
    check(ini::parse_integer(value) == reference_integer(value));

    ini::Profile profile(text);
    check(profile.text() == text);

    struct Probe {
        std::string section, key;
        std::optional<std::string> before;
    };
    std::vector<Probe> probes = {{probe_section, probe_key, {}}, {"Config", "Left", {}}, {"Config", "Tile", {}},
                                 {section, probe_key, {}}, {probe_section, key, {}}};
    for (Probe& p : probes) {
        p.before = profile.read(p.section, p.key);
        if (p.before) {
            check(p.before->size() <= ini::kMaxValueLength);
            check(ini::parse_integer(*p.before) == reference_integer(*p.before));
        }
    }

    if (!ini::Profile::storable(section, key, value))
        return 0;
    const std::optional<std::string> old_value = profile.read(section, key);
    profile.write(section, key, value);
    const std::string written = profile.text();

    // The value reads back under the read rules, also after parsing anew.
    const std::optional<std::string> expected = ini::Profile("[S]\nK=" + value + "\n").read("S", "K");
    check(expected.has_value());
    check(profile.read(section, key) == expected);
    const ini::Profile reparsed(written);
    check(reparsed.text() == written);
    check(reparsed.read(section, key) == expected);

    // Every other key reads as before.
    for (const Probe& p : probes) {
        if (same_name(p.section, section) && same_name(p.key, key))
            continue;
        check(reparsed.read(p.section, p.key) == p.before);
    }

    // Only the key's own line changed, or one to three lines were added.
    const std::vector<std::string> old_lines = lines_of(text);
    const std::vector<std::string> new_lines = lines_of(written);
    if (old_value) {
        check(old_lines.size() == new_lines.size());
        std::size_t changed = 0;
        for (std::size_t i = 0; i < old_lines.size(); ++i)
            changed += old_lines[i] != new_lines[i];
        check(changed <= 1);
    } else {
        // A last line without a line break gets the text's own ending.
        const bool open_end = !text.empty() && text.back() != '\n';
        const auto same_line = [&](std::size_t old_index, const std::string& line) {
            const std::string& old_line = old_lines[old_index];
            return line == old_line || (open_end && old_index + 1 == old_lines.size() && line == old_line + "\r");
        };
        std::size_t matched = 0;
        bool entry_added = false;
        for (const std::string& line : new_lines) {
            if (matched < old_lines.size() && same_line(matched, line))
                ++matched;
            else
                entry_added |= line == key + "=" + value || line == key + "=" + value + "\r";
        }
        check(matched == old_lines.size());
        const std::size_t added = new_lines.size() - old_lines.size();
        check(added >= 1 && added <= 3);
        check(entry_added);
    }
    return 0;
}

#include "framework/IniFiles.h"

#include <filesystem>
#include <optional>

#include "framework/SysUtils.h"
#include "ini/profile.h"
#include "ini/profile_file.h"
#include "ini/value_codec.h"

namespace {

std::optional<std::string> read_value(const std::string& fileName, const std::string& section, const std::string& ident)
{
    const std::optional<std::string> text = ini::read_profile_file(fileName);
    if (!text)
        return std::nullopt;
    return ini::Profile(*text).read(section, ident);
}

// The file's full name as the message shows it, in the platform's separators.
std::string full_path(const std::string& fileName)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : absolute.make_preferred().string();
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const
{
    return read_value(fileName_, section, ident).value_or(defaultValue);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const
{
    const std::optional<std::string> value = read_value(fileName_, section, ident);
    return value ? ini::decode_integer(*value, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const
{
    const std::optional<std::string> value = read_value(fileName_, section, ident);
    return value ? ini::decode_bool(*value, defaultValue) : defaultValue;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    WriteStrings({{section, ident, value}});
}

void TIniFile::WriteStrings(const std::vector<Entry>& entries)
{
    bool refusedValue = false;
    try {
        ini::Profile profile(ini::read_profile_file_for_update(fileName_));
        const std::string before = profile.text();
        for (const Entry& entry : entries) {
            if (!ini::Profile::storable(entry.section, entry.ident, entry.value)) {
                refusedValue = true;
                break;
            }
            profile.write(entry.section, entry.ident, entry.value);
        }
        if (!refusedValue || profile.text() != before)
            ini::replace_profile_file(fileName_, profile.text());
    } catch (const std::exception&) {
        refusedValue = true;
    }
    // Whatever stopped the writes (a refused file or folder, a full disk, a
    // value no line can hold), the user sees the one message.
    if (refusedValue)
        throw EIniFileException("Unable to write to " + full_path(fileName_));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    WriteString(section, ident, ini::encode_integer(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, ini::encode_bool(value));
}

#include "framework/IniFiles.h"

#include <filesystem>
#include <optional>

#include "framework/SysUtils.h"
#include "ini/profile.h"
#include "ini/profile_file.h"
#include "ini/value_codec.h"
#include "base/log.h"

namespace {

// The file's full name as the message shows it, in the platform's separators.
std::string full_path(const std::string& fileName)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : absolute.make_preferred().string();
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::optional<std::string> TIniFile::ReadValue(const std::string& section, const std::string& ident) const
{
    const std::optional<std::string> text = ini::read_profile_file(fileName_);
    if (!text) {
        ReportUnreadableFile();
        return std::nullopt;
    }
    return ini::Profile(*text).read(section, ident);
}

// A file that is there but cannot be read (no permission, a folder or a FIFO
// in its place, too large) reads as defaults like a missing one, which is
// usual and left unsaid. Said once: a load reads a dozen keys.
void TIniFile::ReportUnreadableFile() const
{
    if (unreadableChecked_)
        return;
    unreadableChecked_ = true;
    try {
        // Throws for a file that exists and cannot be read, with the reason.
        ini::read_profile_file_for_update(fileName_);
    } catch (const std::exception& error) {
        base::log_warning(std::string("settings file not read, every setting takes its default: ") + error.what());
    }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const
{
    return ReadValue(section, ident).value_or(defaultValue);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const
{
    const std::optional<std::string> value = ReadValue(section, ident);
    return value ? ini::decode_integer(*value, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const
{
    const std::optional<std::string> value = ReadValue(section, ident);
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

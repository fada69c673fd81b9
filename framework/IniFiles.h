#pragma once

#include <optional>
#include <string>
#include <vector>

// The framework's INI file class. To a Qt reader: QSettings in IniFormat
// done as the Windows profile functions do it: the file's own lines, comments
// and line ends stay, no copy is kept between calls, and names and values are
// std::string, as in the plain C++ INI codec under it (ini/). The object
// records the file name: every read and every write goes to the file by name,
// and nothing is held open or locked in between. Reads of a missing file, section or key give the
// caller's default; so do reads of a file that exists but cannot be read,
// which the log reports once for each object. Each write reaches the disk whole (the file is replaced
// atomically); a write the system refuses throws EIniFileException
// "Unable to write to <full path>" and leaves the file as it was.
class TIniFile final {
public:
    explicit TIniFile(std::string fileName);

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const;
    int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;

    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int value);
    void WriteBool(const std::string& section, const std::string& ident, bool value);

    // Several writes with one replace of the file, in order. A value that no
    // line can hold stops them there: the file gets the writes before it, and
    // the refusal is thrown. A refused file takes none of them.
    struct Entry {
        std::string section;
        std::string ident;
        std::string value;
    };
    void WriteStrings(const std::vector<Entry>& entries);

    const std::string& FileName() const { return fileName_; }

private:
    std::optional<std::string> ReadValue(const std::string& section, const std::string& ident) const;
    void ReportUnreadableFile() const;

    std::string fileName_;
    mutable bool unreadableChecked_ = false;
};

// The settings file on Windows. Paths come in the ANSI code page, as the
// program's other file names do there.
#include "ini/profile_file.h"

#include "ini/windows/code_page.h"
#include "base/close_deadline.h"

#include <atomic>
#include <string>
#include <system_error>
#include <vector>

#include <windows.h>

namespace ini {
namespace {

[[noreturn]] void throw_last_error(DWORD error, const std::string& what)
{
    throw std::system_error(static_cast<int>(error), std::system_category(), what);
}

// Closes a file handle when it goes out of scope.
class File final {
public:
    explicit File(HANDLE handle) : handle_(handle) {}
    ~File()
    {
        if (valid())
            CloseHandle(handle_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Closes now; false when closing reports an error.
    bool close()
    {
        const BOOL ok = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return ok != FALSE;
    }

private:
    HANDLE handle_;
};

// Reads all of `path`; returns the error of the failure, 0 on success.
DWORD read_all(const std::wstring& path, std::string& text)
{
    File file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return GetLastError();
    // Only a plain file on a disk, and only one of a settings file's size.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return ERROR_INVALID_FUNCTION;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return GetLastError();
    if (static_cast<unsigned long long>(size.QuadPart) > kMaxProfileBytes)
        return ERROR_FILE_TOO_LARGE;
    text.clear();
    char buffer[16384];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
            return GetLastError();
        if (n == 0)
            return 0;
        text.append(buffer, n);
    }
}

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::wstring folder_of(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

void create_missing_folders(const std::wstring& folder)
{
    if (folder.empty() || GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        return;
    const std::size_t slash = folder.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash > 0)
        create_missing_folders(folder.substr(0, slash));
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw_last_error(GetLastError(), "cannot create a folder for the settings file");
}

// Creates a new temporary file beside `target` with a name no other file has.
HANDLE create_temporary(const std::wstring& target, std::wstring& temp_path)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring base = target + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path = base + std::to_wstring(counter++);
        HANDLE handle = CreateFileW(temp_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Whether the process `pid`, which wrote a temporary file last at
// `written`, is gone: no such process, one that has ended, or one that
// started after the file was written (its number was given again).
bool writer_gone(DWORD pid, FILETIME written)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!gone && GetProcessTimes(process, &created, &exited, &kernel, &user))
        gone = CompareFileTime(&created, &written) > 0;
    CloseHandle(process);
    return gone;
}

// Removes the temporary files that a copy killed in the middle of a replace
// left beside `target` (TARGET.tmp-PID-N), when their writer is gone.
void remove_stale_temporaries(const std::wstring& target)
{
    const std::size_t slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
    const std::wstring prefix = (slash == std::wstring::npos ? target : target.substr(slash + 1)) + L".tmp-";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((target + L".tmp-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> stale;
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::wstring rest = name.substr(prefix.size());
        const std::size_t dash = rest.find(L'-');
        if (dash == 0 || dash > 10 || dash == std::wstring::npos || dash + 1 == rest.size() ||
            rest.find_first_not_of(L"0123456789-") != std::wstring::npos || rest.find(L'-', dash + 1) != std::wstring::npos)
            continue;
        // The file's time less two seconds: a process that started within
        // them may still be its writer.
        ULARGE_INTEGER time{};
        time.LowPart = found.ftLastWriteTime.dwLowDateTime;
        time.HighPart = found.ftLastWriteTime.dwHighDateTime;
        time.QuadPart += 2ull * 10000000ull;
        const FILETIME written{time.LowPart, time.HighPart};
        if (writer_gone(static_cast<DWORD>(std::stoul(rest.substr(0, dash))), written))
            stale.push_back(folder + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const std::wstring& path : stale)
        DeleteFileW(path.c_str());
}

DWORD write_all(HANDLE file, std::string_view text)
{
    while (!text.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, text.data(), chunk, &written, nullptr))
            return GetLastError();
        text.remove_prefix(written);
    }
    return 0;
}

// Writes `text` over the file where it is and cuts it to that length; 0 or
// the error. Not atomic: the close deadline waits for it.
DWORD rewrite_in_place(const std::wstring& target, std::string_view text)
{
    File file(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return GetLastError();
    const base::CloseDeadlineHold hold;
    DWORD error = write_all(file.get(), text);
    if (error == 0 && !SetEndOfFile(file.get()))
        error = GetLastError();
    if (error == 0 && !FlushFileBuffers(file.get()))
        error = GetLastError();
    if (!file.close() && error == 0)
        error = GetLastError();
    return error;
}

}  // namespace

std::string_view new_file_line_ending()
{
    return "\r\n";
}

std::optional<std::string> read_profile_file(const std::string& path)
{
    std::string text;
    if (read_all(windows::wide_from_ansi(path), text) != 0)
        return std::nullopt;
    return text;
}

std::string read_profile_file_for_update(const std::string& path)
{
    std::string text;
    const DWORD error = read_all(windows::wide_from_ansi(path), text);
    if (is_missing(error))
        return {};
    if (error != 0)
        throw_last_error(error, "cannot read " + path);
    return text;
}

void replace_profile_file(const std::string& path, std::string_view text)
{
    const std::wstring target = windows::wide_from_ansi(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && !is_missing(GetLastError()))
        throw_last_error(GetLastError(), "cannot inspect " + path);
    if (exists) {
        // Replacing the file would override a protection that a plain write
        // respects: refuse what a write would be refused.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            throw_last_error(ERROR_DIRECTORY, path + " is not a regular file");
        if (attributes & FILE_ATTRIBUTE_READONLY)
            throw_last_error(ERROR_ACCESS_DENIED, path + " is read-only");
        File probe(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.valid())
            throw_last_error(GetLastError(), path + " is not writable");
    } else {
        create_missing_folders(folder_of(target));
    }

    remove_stale_temporaries(target);
    std::wstring temp_path;
    File temp(create_temporary(target, temp_path));
    if (!temp.valid()) {
        const DWORD error = GetLastError();
        // The folder takes no new file, but the file may be written: write
        // it in place, as the private-profile functions do.
        if (exists && error == ERROR_ACCESS_DENIED && rewrite_in_place(target, text) == 0)
            return;
        throw_last_error(error, "cannot create a file beside " + path);
    }
    DWORD error = write_all(temp.get(), text);
    if (error == 0 && !FlushFileBuffers(temp.get()))
        error = GetLastError();
    if (!temp.close() && error == 0)
        error = GetLastError();
    if (error == 0) {
        // ReplaceFileW keeps the old file's attributes and security; a file
        // that is not there yet (or a file system that cannot replace) is
        // moved into place.
        const bool replaced = exists
            && ReplaceFileW(target.c_str(), temp_path.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                            nullptr);
        if (!replaced
            && !MoveFileExW(temp_path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            error = GetLastError();
    }
    if (error != 0) {
        DeleteFileW(temp_path.c_str());
        if (exists && error == ERROR_ACCESS_DENIED && rewrite_in_place(target, text) == 0)
            return;
        throw_last_error(error, "cannot replace " + path);
    }
}

}  // namespace ini

#include "trash/windows/recycle_bin.h"

#include <windows.h>
#include <shellapi.h>

namespace trash::windows {

DriveQueries shell_drive_queries()
{
    DriveQueries queries;
    queries.drive_type = [](const std::string& root) { return GetDriveTypeA(root.c_str()); };
    queries.bin_items = [](const std::string& root) -> std::optional<std::uint64_t> {
        SHQUERYRBINFO info{};
        info.cbSize = sizeof info;  // the native x86-64 record
        if (FAILED(SHQueryRecycleBinA(root.c_str(), &info)))
            return std::nullopt;
        return static_cast<std::uint64_t>(info.i64NumItems);
    };
    return queries;
}

DriveQueries present_drives_only(DriveQueries queries)
{
    const DWORD present = GetLogicalDrives();
    auto drive_type = std::move(queries.drive_type);
    queries.drive_type = [present, drive_type](const std::string& root) -> unsigned {
        const int letter = root[0] - 'A';
        return (present >> letter) & 1 ? drive_type(root) : DRIVE_NO_ROOT_DIR;
    };
    return queries;
}

std::uint64_t count_fixed_drive_bins(const DriveQueries& queries)
{
    std::uint64_t total = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root{letter, ':', '\\'};
        if (queries.drive_type(root) != DRIVE_FIXED)
            continue;
        if (const auto items = queries.bin_items(root))
            total += *items;
    }
    return total;
}

std::optional<std::string> ansi_source_list(const std::vector<std::wstring>& paths)
{
    std::string list;
    for (const std::wstring& path : paths) {
        if (path.empty() || path.find(L'\0') != std::wstring::npos)
            return std::nullopt;
        const int wide = static_cast<int>(path.size());
        BOOL lossy = FALSE;
        const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), wide, nullptr, 0, nullptr,
                                              &lossy);
        if (bytes <= 0 || lossy)
            return std::nullopt;
        const std::size_t at = list.size();
        list.resize(at + static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), wide, list.data() + at, bytes, nullptr,
                            &lossy);
        list.push_back('\0');
    }
    list.push_back('\0');
    return list;
}

namespace {

std::wstring wide_source_list(const std::vector<std::wstring>& paths)
{
    std::wstring list;
    for (const std::wstring& path : paths) {
        list += path;
        list.push_back(L'\0');
    }
    list.push_back(L'\0');
    return list;
}

}  // namespace

int delete_to_recycle_bin(void* owner, const std::vector<std::wstring>& paths)
{
    if (paths.empty())
        return 0;
    for (const std::wstring& path : paths)
        if (path.empty() || path.find(L'\0') != std::wstring::npos)
            return ERROR_INVALID_PARAMETER;  // would end the list early
    if (const auto ansi = ansi_source_list(paths)) {
        SHFILEOPSTRUCTA operation{};
        operation.hwnd = static_cast<HWND>(owner);
        operation.wFunc = FO_DELETE;
        operation.pFrom = ansi->c_str();
        operation.fFlags = FOF_ALLOWUNDO;
        operation.fAnyOperationsAborted = TRUE;
        return SHFileOperationA(&operation);
    }
    const std::wstring wide = wide_source_list(paths);
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = static_cast<HWND>(owner);
    operation.wFunc = FO_DELETE;
    operation.pFrom = wide.c_str();
    operation.fFlags = FOF_ALLOWUNDO;
    operation.fAnyOperationsAborted = TRUE;
    return SHFileOperationW(&operation);
}

void empty_recycle_bins(void* owner)
{
    SHEmptyRecycleBinA(static_cast<HWND>(owner), "", 0);
}

}  // namespace trash::windows

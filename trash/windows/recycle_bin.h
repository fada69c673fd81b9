#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The recycle bins of the Windows shell: counting, deleting to them, emptying.
namespace trash::windows {

// Answers about one drive, by its root path ("C:\"). Replaceable in tests.
struct DriveQueries {
    // GetDriveTypeA of the root.
    std::function<unsigned(const std::string& root)> drive_type;
    // SHQueryRecycleBinA of the root: its item count, or nothing on failure.
    std::function<std::optional<std::uint64_t>(const std::string& root)> bin_items;
};

// GetDriveTypeA and SHQueryRecycleBinA themselves.
DriveQueries shell_drive_queries();

// The items in the recycle bins of the fixed drives: the roots "A:\" to "Z:\"
// in that order, those whose type is DRIVE_FIXED, summed in 64 bits. A drive
// whose bin cannot be queried adds nothing.
std::uint64_t count_fixed_drive_bins(const DriveQueries& queries);

// The drives that exist now (GetLogicalDrives); with `queries` as given this
// skips asking about letters that name no drive.
DriveQueries present_drives_only(DriveQueries queries);

// Hands `paths` (full names, UTF-16, never shortened) to the shell in one
// SHFileOperation with FO_DELETE and FOF_ALLOWUNDO only: the shell asks, shows
// its progress and its errors, and moves the items to the recycle bin.
// SHFileOperationA takes the names when every one of them is exact in the
// ANSI code page; otherwise SHFileOperationW does, since a name turned into
// "?" would be a wildcard naming other files. `owner` is the HWND of the
// shell's dialogs. Returns the shell's result (0 = success).
int delete_to_recycle_bin(void* owner, const std::vector<std::wstring>& paths);

// The double-NUL source list of SHFileOperationA: each name followed by a NUL,
// then one more NUL. Nothing when a name cannot be written exactly in the ANSI
// code page or holds a NUL itself.
std::optional<std::string> ansi_source_list(const std::vector<std::wstring>& paths);

// SHEmptyRecycleBinA(owner, "", 0): all drives; the shell asks, shows its
// progress and plays its sound.
void empty_recycle_bins(void* owner);

}  // namespace trash::windows

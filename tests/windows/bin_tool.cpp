// A small tool for the end-to-end test: trashes files through the shell as a
// drop does (SHFileOperationA, FO_DELETE | FOF_ALLOWUNDO), answering the
// shell's confirmation with Yes, and prints the fixed drives' bin count.
//   bin_tool.exe trash FILE...     then prints the count
//   bin_tool.exe count
#include "trash/windows/recycle_bin.h"
#include "tests/windows/win_test_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 3 && std::wcscmp(argv[1], L"trash") == 0) {
        std::vector<std::wstring> paths(argv + 2, argv + argc);
        const ShellDialogAnswerer yes(IDYES);
        if (trash::windows::delete_to_recycle_bin(nullptr, paths) != 0)
            return 1;
    } else if (argc != 2 || std::wcscmp(argv[1], L"count") != 0) {
        std::fputs("usage: bin_tool trash FILE... | bin_tool count\n", stderr);
        return 2;
    }
    const auto count = trash::windows::count_fixed_drive_bins(
        trash::windows::present_drives_only(trash::windows::shell_drive_queries()));
    std::printf("%llu\n", static_cast<unsigned long long>(count));
    return 0;
}

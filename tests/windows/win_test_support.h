#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

// Wine's ntdll exports its version; Windows' does not. Tests use it where
// Wine is known to differ from Windows, and say how.
inline bool RunsOnWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// Answers the shell's own confirmation dialogs while a test waits in a shell
// call: a helper thread presses the given button (IDYES, IDNO) of every
// dialog box of this process that appears, until the object goes away.
class ShellDialogAnswerer final {
public:
    explicit ShellDialogAnswerer(int button) : button_(button), thread_([this] { Run(); }) {}
    ~ShellDialogAnswerer()
    {
        stop_ = true;
        thread_.join();
    }
    ShellDialogAnswerer(const ShellDialogAnswerer&) = delete;
    ShellDialogAnswerer& operator=(const ShellDialogAnswerer&) = delete;

    int answered() const { return answered_; }

private:
    static BOOL CALLBACK Visit(HWND window, LPARAM self)
    {
        auto* answerer = reinterpret_cast<ShellDialogAnswerer*>(self);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char class_name[16] = {};
        GetClassNameA(window, class_name, sizeof class_name);
        if (process == GetCurrentProcessId() && IsWindowVisible(window) && lstrcmpA(class_name, "#32770") == 0) {
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(answerer->button_, BN_CLICKED), 0);
            ++answerer->answered_;
        }
        return TRUE;
    }

    void Run()
    {
        while (!stop_) {
            EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
            Sleep(50);
        }
    }

    const int button_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

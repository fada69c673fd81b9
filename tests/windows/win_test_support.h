#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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

// The first visible dialog box (class "#32770") of this process whose caption
// is `caption`, or null: the system's message boxes are such dialogs.
inline HWND FindDialogBox(const wchar_t* caption)
{
    struct Search {
        const wchar_t* caption;
        HWND found;
    } search{caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t class_name[16] = {};
            wchar_t title[256] = {};
            GetClassNameW(window, class_name, 16);
            GetWindowTextW(window, title, 256);
            if (process == GetCurrentProcessId() && IsWindowVisible(window) && lstrcmpW(class_name, L"#32770") == 0 &&
                lstrcmpW(title, search->caption) == 0) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What a message box shows: the texts of its static controls but the icon's,
// the icon of its icon control and the ids of its visible buttons.
struct MessageBoxContents {
    std::wstring text;
    HICON icon = nullptr;
    std::vector<int> buttons;
};

inline MessageBoxContents ReadMessageBox(HWND box)
{
    MessageBoxContents contents;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM data) -> BOOL {
            auto* contents = reinterpret_cast<MessageBoxContents*>(data);
            wchar_t class_name[16] = {};
            GetClassNameW(child, class_name, 16);
            if (lstrcmpiW(class_name, L"Static") == 0) {
                if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    contents->icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                } else {
                    wchar_t text[1024] = {};
                    GetWindowTextW(child, text, 1024);
                    contents->text += text;
                }
            } else if (lstrcmpiW(class_name, L"Button") == 0 && IsWindowVisible(child)) {
                contents->buttons.push_back(GetDlgCtrlID(child));
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&contents));
    return contents;
}

// Presses a dialog box's button, as a click on it does.
inline void PressDialogButton(HWND dialog, int button)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

#pragma once

#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <atomic>
#include <functional>
#include <map>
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

// Runs `step` on the first visible dialog box of this process that appears,
// from a thread of its own (the window's thread is inside the dialog's loop).
class OnSystemDialog final {
public:
    explicit OnSystemDialog(std::function<void(HWND)> step)
        : step_(std::move(step)), thread_([this] { Run(); })
    {
    }
    ~OnSystemDialog()
    {
        stop_ = true;
        thread_.join();
    }
    OnSystemDialog(const OnSystemDialog&) = delete;
    OnSystemDialog& operator=(const OnSystemDialog&) = delete;

    bool ran() const { return ran_; }

private:
    static BOOL CALLBACK Visit(HWND window, LPARAM found)
    {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        if (process == GetCurrentProcessId() && IsWindowVisible(window) && lstrcmpA(className, "#32770") == 0) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }

    void Run()
    {
        for (int tries = 0; tries < 200 && !stop_; ++tries) {
            HWND dialog = nullptr;
            EnumWindows(Visit, reinterpret_cast<LPARAM>(&dialog));
            if (dialog) {
                // Set first: the step may close the dialog, and the test
                // then goes on at once.
                ran_ = true;
                step_(dialog);
                return;
            }
            Sleep(50);
        }
    }

    std::function<void(HWND)> step_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ran_{false};
    std::thread thread_;
};

// The registry values under HKEY_CURRENT_USER, each as its key path, name,
// type and data: what a test compares before and after a step that must
// write nothing there. Left out: what the system's shell and its open dialog
// keep for every program under Explorer (the dialog's lists of last folders,
// the view's options, made on first use), which Windows writes too.
inline std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> UserRegistryValues()
{
    const std::wstring systemShell = L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
    std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> values;
    std::function<void(HKEY, const std::wstring&)> visit = [&](HKEY key, const std::wstring& path) {
        for (DWORD index = 0;; ++index) {
            wchar_t name[16384];
            DWORD nameLength = 16384, type = 0, size = 0;
            if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
                break;
            std::vector<BYTE> data(size);
            nameLength = 16384;
            RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &size);
            values[path + L"|" + name] = {type, data};
        }
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD nameLength = 256;
            if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            if (_wcsicmp((path + L"\\" + name).c_str(), systemShell.c_str()) == 0)
                continue;
            values[path + L"\\" + name];  // an empty key counts too
            HKEY child = nullptr;
            if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
                visit(child, path + L"\\" + name);
                RegCloseKey(child);
            }
        }
    };
    visit(HKEY_CURRENT_USER, L"HKCU");
    return values;
}

// Types `name` into the system open dialog's file name box (a combo box's
// edit in the Explorer style, edt1 in older ones).
inline void TypeIntoOpenDialog(HWND dialog, const std::wstring& name)
{
    SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, LPARAM(name.c_str()));
    SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, LPARAM(name.c_str()));
}

// After a step that should have closed `dialog`: if it is still open three
// seconds later, Cancel closes it, so that a failing test ends instead of
// waiting in the dialog for ever.
inline void CancelIfStillOpen(HWND dialog)
{
    for (int tries = 0; tries < 60 && IsWindow(dialog); ++tries)
        Sleep(50);
    if (IsWindow(dialog))
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

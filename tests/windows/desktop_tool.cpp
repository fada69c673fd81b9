// What the end-to-end scripts under Wine need to see and do on the Windows
// side of the desktop, where xdotool sees only X windows:
//   desktop_tool.exe windows PROCESS.exe
//       one line per visible top-level window of that program:
//       HANDLE<TAB>CLASS<TAB>OWNER<TAB>EXSTYLE<TAB>FOREGROUND<TAB>TITLE
//       (OWNER the title of the owner window or "-", EXSTYLE in hex,
//       FOREGROUND 1 for the foreground window)
//   desktop_tool.exe answer PROCESS.exe BUTTON TIMEOUT_MS
//       waits for a dialog box (class #32770) of that program and presses
//       BUTTON (the command id: 6 Yes, 7 No, 1 OK, 2 Cancel) in each one;
//       status 1 when none came
//   desktop_tool.exe drag X Y FILE...
//       a drag source: puts the cursor at X,Y and drags the files there
//       (CF_HDROP, copy or move), drops after a moment and prints when
//       DoDragDrop returned (ms since 1970, as `date +%s%3N`), its result and
//       the effect, and whether a dialog box of another program was open then
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Each run carries out one command: wmain picks it by its word and argument count, and what the
// command returns becomes the exit status. Windows are tied to a program by comparing process ids
// from a process snapshot with those of the visible top-level windows, both read afresh whenever
// they are needed. For a drag, DoDragDrop calls back into a data object and a source object on the
// stack until the source's clock ends the drag. The deadlines and the printed time come from the
// same system clock, in milliseconds.
long long NowMs()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME holds a 64-bit count of 100 ns ticks since 1601 in two halves; the high one is
    // widened before the shift so that no bits are lost.
    const ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // Moves the start from 1601 to 1970, then makes milliseconds of the ticks: 116444736000020000
    // gives 2.
    return static_cast<long long>((ticks - 116444736000000000ULL) / 10000ULL);
}

// Compares the bare file name without regard to case, so an argument with a path matches nothing.
// Several running copies give several ids, and a failed snapshot looks the same as no such
// program.
std::vector<DWORD> ProcessesNamed(const wchar_t* name)
{
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (lstrcmpiW(entry.szExeFile, name) == 0)
            found.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

// A copy taken during the enumeration; the window belongs to a program that may close it at any
// time, so the handle can be stale when it is used.
struct TopWindow {
    HWND handle;
    std::wstring className;
    std::wstring title;
    DWORD process;
};

std::vector<TopWindow> VisibleTopWindows()
{
    std::vector<TopWindow> windows;
    // The lambda captures nothing, so that it converts to the plain callback pointer; the list
    // travels through the LPARAM. EnumWindows returns only after the last callback, so the local's
    // address stays good.
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            // TRUE goes on to the next window; FALSE would end the whole enumeration.
            if (!IsWindowVisible(window))
                return TRUE;
            wchar_t className[64] = {};
            // Longer titles are cut to 255 characters, and a window without one leaves the empty
            // string.
            wchar_t title[256] = {};
            GetClassNameW(window, className, 64);
            GetWindowTextW(window, title, 256);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            reinterpret_cast<std::vector<TopWindow>*>(list)->push_back({window, className, title, process});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool OfProcesses(const TopWindow& window, const std::vector<DWORD>& processes)
{
    for (DWORD process : processes)
        if (window.process == process)
            return true;
    return false;
}

// Gives 0 even when nothing matches, so a script has to look at the output and not at the status.
int ListWindows(const wchar_t* program)
{
    const auto processes = ProcessesNamed(program);
    const HWND foreground = GetForegroundWindow();
    for (const TopWindow& window : VisibleTopWindows()) {
        if (!OfProcesses(window, processes))
            continue;
        const HWND owner = GetWindow(window.handle, GW_OWNER);
        wchar_t ownerTitle[256] = L"-";
        // A zero length means an owner without a title, which is kept apart from "-", no owner at
        // all.
        if (owner && GetWindowTextW(owner, ownerTitle, 256) == 0)
            lstrcpyW(ownerTitle, L"(untitled)");
        const auto exStyle = static_cast<unsigned long>(GetWindowLongPtrW(window.handle, GWL_EXSTYLE));
        // The window's own title comes last, so a tab inside it leaves the fields before it in
        // place.
        std::wprintf(L"%p\t%ls\t%ls\t%08lx\t%d\t%ls\n", static_cast<void*>(window.handle), window.className.c_str(),
                     ownerTitle, exStyle, window.handle == foreground ? 1 : 0, window.title.c_str());
    }
    return 0;
}

bool IsDialogBox(const TopWindow& window)
{
    return window.className == L"#32770";
}

// Looks up the processes again on each pass, so a program started after this tool is found too. At
// least one pass is made even with a timeout of 0; with 120 the passes start at about 0, 50 and
// 100 ms, and it gives up at about 150.
int Answer(const wchar_t* program, int button, int timeoutMs)
{
    const long long until = NowMs() + timeoutMs;
    do {
        int pressed = 0;
        const auto processes = ProcessesNamed(program);
        for (const TopWindow& window : VisibleTopWindows())
            if (IsDialogBox(window) && OfProcesses(window, processes)) {
                // Posted, not sent, so the tool does not wait for the other program to handle the
                // press. The count printed below is therefore of presses posted, not of boxes
                // closed.
                PostMessageW(window.handle, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                ++pressed;
            }
        // Every box seen in the same pass has been answered by now; one that opens later is left
        // alone.
        if (pressed > 0) {
            std::printf("answered %d\n", pressed);
            return 0;
        }
        Sleep(50);
    } while (NowMs() < until);
    std::fputs("no dialog box appeared\n", stderr);
    return 1;
}

// ---- the drag source

class FileDrop final : public IDataObject {
public:
    explicit FileDrop(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id == IID_IUnknown || id == IID_IDataObject) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // lives on main's stack

    // Builds a new block for each call and hands it to the caller, who frees it.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        // DROPFILES, then each name with its NUL, then one more NUL.
        std::size_t chars = 1;
        // For C:\a and C:\bc this is 1 + 5 + 6 = 12 characters, or 24 bytes after the header.
        for (const auto& path : paths_)
            chars += path.size() + 1;
        // The zero fill supplies the last NUL, which the copying loop never writes.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
        if (!memory)
            return E_OUTOFMEMORY;
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        // The offset in bytes from the start of the block to the first name; fWide below says the
        // names are UTF-16.
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        auto* names = reinterpret_cast<wchar_t*>(drop + 1);
        for (const auto& path : paths_) {
            std::wmemcpy(names, path.c_str(), path.size() + 1);
            names += path.size() + 1;
        }
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object, ReleaseStgMedium frees the memory itself.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // The media are a bit mask, so a target that names others besides global memory is still
    // served. GetData relies on this check too.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // The caller may look at this pointer even after a failure, so it must be null.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        // Has to agree with what QueryGetData accepts, as targets choose from this list.
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &format, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::wstring> paths_;
    // Starts at 1 for the stack's own hold; the count is only reported and reaching zero deletes
    // nothing.
    ULONG references_ = 1;
};

// Drops once the drag has hovered over the target for a moment, with the
// cursor held where the drop goes.
class HoverThenDrop final : public IDropSource {
public:
    // The hover time runs from here, so construct it just before DoDragDrop.
    explicit HoverThenDrop(POINT at) : at_(at), started_(NowMs()) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id == IID_IUnknown || id == IID_IDropSource) {
            *object = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    // DoDragDrop asks this repeatedly. The button state is ignored because no mouse button is
    // really held: time alone decides the drop, and Escape cancels first.
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override
    {
        if (escape)
            return DRAGDROP_S_CANCEL;
        SetCursorPos(at_.x, at_.y);
        // Started at 1000, it goes on at 1599 and drops at 1600.
        return NowMs() - started_ >= 600 ? DRAGDROP_S_DROP : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    POINT at_;
    long long started_;
    ULONG references_ = 1;
};

bool DialogOfAnotherProgramOpen()
{
    for (const TopWindow& window : VisibleTopWindows())
        if (IsDialogBox(window) && window.process != GetCurrentProcessId())
            return true;
    return false;
}

int Drag(POINT at, std::vector<std::wstring> paths)
{
    // OLE drag and drop needs this on the calling thread; plain COM initialisation is not enough.
    if (FAILED(OleInitialize(nullptr)))
        return 1;
    // Placed before the drag begins, so that the first window found under the cursor is already
    // the wanted one.
    SetCursorPos(at.x, at.y);
    FileDrop data(std::move(paths));
    HoverThenDrop source(at);
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    // Read before the windows are enumerated and anything is printed, so that neither delays the
    // reported time.
    const long long returned = NowMs();
    std::printf("returned %lld result %s effect %lu dialog-open %d\n", returned,
                result == DRAGDROP_S_DROP ? "drop" : result == DRAGDROP_S_CANCEL ? "cancel" : "error",
                static_cast<unsigned long>(effect), DialogOfAnotherProgramOpen() ? 1 : 0);
    std::fflush(stdout);
    OleUninitialize();
    return result == DRAGDROP_S_DROP ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wcscmp(argv[1], L"windows") == 0)
        return ListWindows(argv[2]);
    // _wtoi gives 0 for text that is no number, so a mistyped timeout means a single pass.
    if (argc == 5 && std::wcscmp(argv[1], L"answer") == 0)
        return Answer(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
    // Needs at least one file; everything from the fifth argument on is a path.
    if (argc >= 5 && std::wcscmp(argv[1], L"drag") == 0)
        return Drag(POINT{_wtoi(argv[2]), _wtoi(argv[3])}, std::vector<std::wstring>(argv + 4, argv + argc));
    std::fputs("usage: desktop_tool windows PROGRAM | answer PROGRAM BUTTON TIMEOUT_MS | drag X Y FILE...\n", stderr);
    return 2;
}

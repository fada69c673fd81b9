// The picture open dialog on Windows: the system's open dialog
// (GetOpenFileName, Explorer style), owned by the window that opens it, with
// a panel of its own to the right of the file list that previews the
// selected picture. It keeps nothing: the last name lives in FileName for the
// run, and neither the program nor Qt writes to the registry for it.
#include "framework/dialogs/PictureDialog.h"

#include "framework/dialogs/FilterText.h"
#include "framework/dialogs/PictureLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The panel's controls, in the dialog template below.
constexpr WORD kPreviewId = 0x0500;
constexpr WORD kCaptionId = 0x0501;

// Long names are never shortened: the buffer takes the longest path Windows has.
constexpr DWORD kNameCapacity = 32768;

// The preview panel's own state, reached from the hook through the dialog's
// user data.
class PreviewPanel final {
public:
    ~PreviewPanel() { Forget(); }

    void Attach(HWND panel) { panel_ = panel; }

    // Shows the picture in `path` or, when it is none we can load, "(None)".
    void Show(const QString& path)
    {
        QImage image = PreviewImage(path);
        Forget();
        const QString caption = image.isNull() ? QStringLiteral("(None)")
                                               : QStringLiteral("%1 x %2").arg(image.width()).arg(image.height());
        SetDlgItemTextW(panel_, kCaptionId, reinterpret_cast<const wchar_t*>(caption.utf16()));
        if (!image.isNull())
            bitmap_ = Drawn(image);
        InvalidateRect(GetDlgItem(panel_, kPreviewId), nullptr, TRUE);
    }

    // Paints the preview control: the picture centred on the dialog's colour.
    void Paint(const DRAWITEMSTRUCT& item) const
    {
        FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(item.hDC, const_cast<RECT*>(&item.rcItem), EDGE_SUNKEN, BF_RECT);
        if (!bitmap_)
            return;
        BITMAP size{};
        GetObjectW(bitmap_, sizeof size, &size);
        const HDC source = CreateCompatibleDC(item.hDC);
        const HGDIOBJ old = SelectObject(source, bitmap_);
        const int left = item.rcItem.left + (item.rcItem.right - item.rcItem.left - size.bmWidth) / 2;
        const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - size.bmHeight) / 2;
        BitBlt(item.hDC, left, top, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }

private:
    // The picture scaled down to fit inside the control's edge and drawn
    // over the dialog's colour, so icons and metafiles keep their outline.
    HBITMAP Drawn(QImage image) const
    {
        RECT box{};
        GetClientRect(GetDlgItem(panel_, kPreviewId), &box);
        const int side = std::max(1, int(std::min(box.right - box.left, box.bottom - box.top)) - 6);
        if (image.width() > side || image.height() > side)
            image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        QImage shown(image.size(), QImage::Format_RGB32);
        shown.fill(QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
        QPainter(&shown).drawImage(0, 0, image);
        return shown.toHBITMAP();
    }

    void Forget()
    {
        if (bitmap_)
            DeleteObject(bitmap_);
        bitmap_ = nullptr;
    }

    HWND panel_ = nullptr;
    HBITMAP bitmap_ = nullptr;
};

// The full name the open dialog has selected (or typed), as Qt spells it.
QString SelectedName(HWND panel)
{
    std::vector<wchar_t> name(kNameCapacity, L'\0');
    const LRESULT length = SendMessageW(GetParent(panel), CDM_GETFILEPATH, name.size(), LPARAM(name.data()));
    if (length <= 0)
        return {};
    return QDir::fromNativeSeparators(QString::fromWCharArray(name.data()));
}

UINT_PTR CALLBACK PanelHook(HWND panel, UINT message, WPARAM, LPARAM lParam)
{
    auto* preview = reinterpret_cast<PreviewPanel*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        preview = reinterpret_cast<PreviewPanel*>(reinterpret_cast<const OPENFILENAMEW*>(lParam)->lCustData);
        SetWindowLongPtrW(panel, GWLP_USERDATA, LONG_PTR(preview));
        preview->Attach(panel);
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto* notice = reinterpret_cast<const OFNOTIFYW*>(lParam);
        // At the start the preview shows the file chosen last; then whatever
        // the user selects.
        if (preview && (notice->hdr.code == CDN_INITDONE || notice->hdr.code == CDN_SELCHANGE))
            preview->Show(SelectedName(panel));
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (preview && item->CtlID == kPreviewId) {
            preview->Paint(*item);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return 0;
    }
}

// Writes the parts of an in-memory dialog template, each aligned as Windows
// reads them.
class TemplateWriter final {
public:
    void Align()
    {
        while (bytes_.size() % sizeof(DWORD))
            bytes_.push_back(0);
    }
    template <typename T>
    void Put(const T& value)
    {
        const auto* raw = reinterpret_cast<const unsigned char*>(&value);
        bytes_.insert(bytes_.end(), raw, raw + sizeof value);
    }
    void PutText(const wchar_t* text)
    {
        do
            Put<WORD>(*text);
        while (*text++);
    }
    void PutControl(DWORD style, short x, short y, short cx, short cy, WORD id, WORD windowClass, const wchar_t* text)
    {
        Align();
        Put(DLGITEMTEMPLATE{WS_CHILD | WS_VISIBLE | style, 0, x, y, cx, cy, id});
        Put<WORD>(0xFFFF);
        Put<WORD>(windowClass);
        PutText(text);
        Put<WORD>(0);  // no creation data
    }
    // The template as Windows takes it, aligned on a DWORD.
    const DLGTEMPLATE* Data()
    {
        Align();
        return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
    }
    std::vector<unsigned char>& Bytes() { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

// The panel: the standard controls in the stc32 area at its left, then the
// preview and its caption to their right. The dialog moves what lies right
// of that area past the standard controls, and what lies below it under
// them; so the area spans the panel's height. Sizes in dialog units of
// 8-point MS Shell Dlg.
std::vector<unsigned char> PanelTemplate()
{
    constexpr WORD kStatic = 0x0082;
    TemplateWriter writer;
    writer.Put(DLGTEMPLATE{WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SETFONT, 0, 3, 0, 0,
                           120, 142});
    writer.Put<WORD>(0);  // no menu
    writer.Put<WORD>(0);  // the dialog class
    writer.PutText(L"");  // no title
    writer.Put<WORD>(8);
    writer.PutText(L"MS Shell Dlg");
    writer.PutControl(0, 0, 0, 2, 142, stc32, kStatic, L"");
    writer.PutControl(SS_OWNERDRAW, 4, 14, 110, 110, kPreviewId, kStatic, L"");
    writer.PutControl(SS_CENTER | SS_NOPREFIX, 4, 128, 110, 10, kCaptionId, kStatic, L"(None)");
    writer.Data();
    return std::move(writer.Bytes());
}

}  // namespace

bool TOpenPictureDialog::Execute(QWidget* parent)
{
    // The template in fixed memory, whose handle is its address, as the
    // dialog takes a template handle.
    const std::vector<unsigned char> layout = PanelTemplate();
    const HGLOBAL panel = GlobalAlloc(GMEM_FIXED, layout.size());
    if (!panel)
        return false;
    std::memcpy(panel, layout.data(), layout.size());
    struct Release {
        HGLOBAL memory;
        ~Release() { GlobalFree(memory); }
    } const release{panel};
    const QString filter = SystemFilterFromFilter(kFilter);

    std::vector<wchar_t> name(kNameCapacity, L'\0');
    QString folder;
    if (!FileName.isEmpty()) {
        const QString last = QDir::toNativeSeparators(QFileInfo(FileName).absoluteFilePath());
        last.left(int(kNameCapacity) - 1).toWCharArray(name.data());
        folder = QDir::toNativeSeparators(QFileInfo(FileName).absolutePath());
    }

    PreviewPanel preview;
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    // Modal to its owner, which it keeps disabled while it is open.
    dialog.hwndOwner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    dialog.hInstance = static_cast<HINSTANCE>(panel);
    dialog.lpstrFilter = reinterpret_cast<const wchar_t*>(filter.utf16());
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrInitialDir = folder.isEmpty() ? nullptr : reinterpret_cast<const wchar_t*>(folder.utf16());
    // No read-only box; a typed name need not exist. The process's current
    // folder stays where it was, and the choice goes into no recent list.
    dialog.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE | OFN_ENABLESIZING | OFN_HIDEREADONLY |
                   OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
    dialog.lpfnHook = PanelHook;
    dialog.lCustData = LPARAM(&preview);
    if (!GetOpenFileNameW(&dialog))
        return false;
    FileName = QDir::fromNativeSeparators(QString::fromWCharArray(name.data()));
    return true;
}

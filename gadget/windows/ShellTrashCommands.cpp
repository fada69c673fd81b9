// The trash commands on Windows: the shell does the work and shows its own
// confirmations, progress and errors, owned by the gadget window.
#include "gadget/TrashCommands.h"

#include "framework/SysUtils.h"
#include "desktop/windows/open_bin.h"
#include "trash/windows/recycle_bin.h"

#include <QDir>
#include <QWidget>

namespace {

void* NativeWindow(QWidget* owner)
{
    return owner ? reinterpret_cast<void*>(owner->window()->winId()) : nullptr;
}

class ShellTrashCommands final : public TrashCommands {
public:
    void TrashDropped(QWidget* owner, const QStringList& paths) override
    {
        if (paths.isEmpty())
            return;
        std::vector<std::wstring> names;
        names.reserve(static_cast<std::size_t>(paths.size()));
        for (const QString& path : paths)
            names.push_back(QDir::toNativeSeparators(path).toStdWString());
        // The drop came from another program, which still has the focus: the
        // gadget takes it, so that the shell's question, which it owns, opens
        // in front rather than behind that program's window.
        if (owner) {
            owner->window()->raise();
            owner->window()->activateWindow();
        }
        // The shell's result is not used: it reports its own errors.
        trash::windows::delete_to_recycle_bin(NativeWindow(owner), names);
    }

    // The shell finds what the bins hold and asks about it itself.
    void EmptyAll(QWidget* owner) override { trash::windows::empty_recycle_bins(NativeWindow(owner)); }

    void OpenTrash() override
    {
        const std::string error = desktop::windows::open_recycle_bin();
        if (!error.empty())
            throw Exception(error);
    }

    void ClearRecentDocuments() override { desktop::windows::clear_recent_documents(); }
};

}  // namespace

std::unique_ptr<TrashCommands> PlatformTrashCommands()
{
    return std::make_unique<ShellTrashCommands>();
}

#include "gadget/linux/FreedesktopTrashCommands.h"

#include "framework/SysUtils.h"
#include "gadget/linux/TrashJobs.h"
#include "trash/linux/environment.h"
#include "desktop/linux/recent_documents.h"

#include <utility>

FreedesktopTrashCommands::FreedesktopTrashCommands(TrashPrompts prompts) : prompts_(std::move(prompts)) {}

void FreedesktopTrashCommands::TrashDropped(QWidget* owner, const QStringList& paths)
{
    TrashDroppedItems(owner, paths, prompts_);
}

void FreedesktopTrashCommands::EmptyAll(QWidget* owner)
{
    EmptyAllTrashes(owner, prompts_);
}

void FreedesktopTrashCommands::OpenTrash()
{
    // The file manager is started without waiting for it; a failure to
    // start it is not reported.
    prompts_.OpenTrashFolder();
}

void FreedesktopTrashCommands::ClearRecentDocuments()
{
    const auto env = trash::environment_from_process();
    const desktop::ClearRecentResult result = desktop::clear_recent_documents(desktop::recent_documents_path(env));
    if (!result.ok)
        throw Exception(result.message);
}

std::unique_ptr<TrashCommands> PlatformTrashCommands()
{
    return std::make_unique<FreedesktopTrashCommands>();
}

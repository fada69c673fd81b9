// Files and folders dropped on the gadget go to the trash.
#include "gadget/Unit1.h"

#include "framework/Application.h"
#include "gadget/TrashPrompts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The full local paths of a drop, in the order of the drop; empty when it
// holds anything but local files, which refuses the drop as a whole.
QStringList LocalPathsOf(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalPathsOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (!LocalPathsOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QStringList paths = LocalPathsOf(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    // The files are moved by us, not by the source: report a copy so a
    // file manager does not delete its side of a move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Application->Guard([&] { WMDropFiles(paths); });
}

void TForm1::WMDropFiles(const QStringList& droppedPaths)
{
    TrashDroppedItems(this, droppedPaths);
    RefreshBin();
}

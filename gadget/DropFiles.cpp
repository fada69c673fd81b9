// Files and folders dropped on the gadget go to the trash.
#include "gadget/Unit1.h"

#include "gadget/TrashCommands.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>


namespace {

// A file URL's host that names this computer: none, "localhost" or the
// computer's own name.
bool IsThisComputer(const QString& host)
{
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    return host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

// The full local paths of a drop, in the order of the drop; empty when it
// holds anything but local files, which refuses the drop as a whole.
QStringList LocalPathsOf(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        // Only a file URL of this computer that names one absolute path: with
        // another host, toLocalFile() makes "//host/path", which is a
        // different local file; a query or fragment would be cut off the
        // name; a relative path would depend on the working folder.
        if (!url.isLocalFile() || !IsThisComputer(url.host()) || url.hasQuery() || url.hasFragment())
            return {};
        QUrl withoutHost = url;
        withoutHost.setHost(QString());
        const QString path = withoutHost.toLocalFile();
        if (!QDir::isAbsolutePath(path))
            return {};
        // Without a trailing "/": the item is the link, not the folder the
        // link leads to, and it has a name to ask about.
        paths << QDir::cleanPath(path);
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
    // The files are moved by us, not by the source: report a copy (where
    // the source offers one) so a file manager does not delete its side of
    // a move.
    if (event->possibleActions().testFlag(Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
    // The source waits for this handler to return: inside DoDragDrop on
    // Windows, for XdndFinished on X11. The drop is taken on once it has
    // finished, as the shell's drop message is, so that the question it
    // asks never keeps the file manager waiting.
    QMetaObject::invokeMethod(
        this, [this, paths] { RunTrashCommand([this, paths] { WMDropFiles(paths); }); }, Qt::QueuedConnection);
}

void TForm1::WMDropFiles(const QStringList& droppedPaths)
{
    commands_->TrashDropped(this, droppedPaths);
    RefreshBin();
}

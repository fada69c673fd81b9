// Linux: Qt's user-scope settings are files; while blocked they point below
// /dev/null.
#include "framework/dialogs/linux/ToolkitState.h"

#include <QFileInfo>

namespace {

// The organisation name Qt's dialogs use for their settings.
const QString kQtOwnSettings = QStringLiteral("QtProject");

QString UserScopeFolder(QSettings::Format format)
{
    const QSettings probe(format, QSettings::UserScope, kQtOwnSettings);
    return QFileInfo(probe.fileName()).absolutePath();
}

}  // namespace

QString ToolkitStateBlock::BlockedFolder()
{
    // /dev/null is not a folder, so nothing can ever be created below it.
    return QStringLiteral("/dev/null/trashlet-writes-no-toolkit-state");
}

ToolkitStateBlock::ToolkitStateBlock()
    : nativeFolder_(UserScopeFolder(QSettings::NativeFormat))
    , iniFolder_(UserScopeFolder(QSettings::IniFormat))
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, BlockedFolder());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, BlockedFolder());
}

ToolkitStateBlock::~ToolkitStateBlock()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nativeFolder_);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, iniFolder_);
}


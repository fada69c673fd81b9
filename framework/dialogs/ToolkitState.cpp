/*
 * Scoped guards that point QSettings' user scope at an unusable folder, or turn native dialogs
 * off, and put the earlier state back when they end. Both settings are process-wide, so
 * overlapping guards must end in reverse order.
 */
#include "framework/dialogs/ToolkitState.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>

namespace {

// The organisation name Qt's dialogs use for their settings.
const QString kQtOwnSettings = QStringLiteral("QtProject");

QString UserScopeFolder(QSettings::Format format)
{
    // QSettings has no getter for this folder, so it is taken from a probe's file name.
    const QSettings probe(format, QSettings::UserScope, kQtOwnSettings);
    return QFileInfo(probe.fileName()).absolutePath();
}

}  // namespace

QString ToolkitStateBlock::BlockedFolder()
{
    // /dev/null is not a folder, so nothing can ever be created below it.
    return QStringLiteral("/dev/null/trashlet-writes-no-toolkit-state");
}

// Inside another block this saves the blocked folder, so only the outermost block restores the
// real one.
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

NoNativeDialogs::NoNativeDialogs()
    : previous_(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs))
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
}

NoNativeDialogs::~NoNativeDialogs()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, previous_);
}

void DeleteWithoutToolkitState::operator()(QObject* object) const
{
    // Must outlive the delete, as a dialog's destructor, such as QFileDialog's, may save settings.
    const ToolkitStateBlock block;
    delete object;
}

#include "settings/SettingsLocation.h"

#include "ini/settings_path.h"

#include <QCoreApplication>
#include <QFile>

QString SettingsFilePath()
{
    // Decided once: an uninstall while the gadget runs (its desktop entry
    // gone, its program file gone) must not send the next save elsewhere.
    static const QString path = [] {
        const QByteArray executable = QFile::encodeName(QCoreApplication::applicationFilePath());
        return QFile::decodeName(QByteArray::fromStdString(ini::settings_file_path_for(executable.toStdString())));
    }();
    return path;
}

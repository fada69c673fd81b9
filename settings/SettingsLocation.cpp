/*
 * Passes the executable's path to ini::settings_file_path_for in the local file name encoding and
 * decodes the answer.
 */
#include "settings/SettingsLocation.h"

#include "ini/settings_path.h"

#include <QCoreApplication>
#include <QFile>

QString SettingsFilePath()
{
    const QByteArray executable = QFile::encodeName(QCoreApplication::applicationFilePath());
    return QFile::decodeName(QByteArray::fromStdString(ini::settings_file_path_for(executable.toStdString())));
}

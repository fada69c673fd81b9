#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

// File names between Qt and the plain C++ layers (trash/, desktop/, ini/), which take
// them as bytes in the local 8-bit encoding of file names.
inline std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

inline QString FromLocalPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

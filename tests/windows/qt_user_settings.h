#pragma once

#include <QSettings>
#include <QVariantMap>

// Qt's user-scope values on Windows (HKEY_CURRENT_USER\Software\QtProject),
// shared with every Qt program of the user: the program's dialogs must leave
// them as they were.
inline QVariantMap QtOwnValues()
{
    const QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    QVariantMap values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// Windows: Qt's user-scope settings are registry values shared with every Qt
// program; a block puts them back as it found them.
#include "framework/dialogs/ToolkitState.h"

namespace {

QSettings QtOwnSettings()
{
    // The organisation name Qt's dialogs use; no application: its defaults.
    return QSettings(QSettings::UserScope, QStringLiteral("QtProject"));
}

}  // namespace

QString ToolkitStateBlock::BlockedFolder()
{
    return {};  // nothing is redirected here
}

ToolkitStateBlock::ToolkitStateBlock()
{
    const QSettings settings = QtOwnSettings();
    for (const QString& key : settings.allKeys())
        savedValues_.insert(key, settings.value(key));
}

ToolkitStateBlock::~ToolkitStateBlock()
{
    QSettings settings = QtOwnSettings();
    for (const QString& key : settings.allKeys()) {
        const auto saved = savedValues_.constFind(key);
        if (saved == savedValues_.constEnd())
            settings.remove(key);
        else if (settings.value(key) != *saved)
            settings.setValue(key, *saved);
    }
    for (auto saved = savedValues_.constBegin(); saved != savedValues_.constEnd(); ++saved)
        if (!settings.contains(saved.key()))
            settings.setValue(saved.key(), saved.value());
}

/*
 * Bridges the base logger to a Qt logging category through two callbacks, one logging warnings,
 * the other info messages.
 */
#include "framework/Log.h"

#include "base/log.h"

#include <QString>

// Warnings by default; QT_LOGGING_RULES="trashlet.info=true" shows the fallbacks as well.
Q_LOGGING_CATEGORY(lcTrashlet, "trashlet", QtWarningMsg)

void RouteShellLogToQt()
{
    base::set_log_sink(
        [](std::string_view message) {
            // A string_view may lack a terminating zero, so its size is passed; noquote() keeps
            // quotes and escapes out.
            qCWarning(lcTrashlet).noquote() << QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        },
        [](std::string_view message) {
            qCInfo(lcTrashlet).noquote() << QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        });
}

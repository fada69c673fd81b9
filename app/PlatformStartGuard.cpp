/*
 * Swaps Qt's message handler while a guard lives: ordinary messages go on to the handler found
 * before, and a fatal one ends the process with a line on stderr.
 */
#include "app/PlatformStartGuard.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// Kept file-wide because the handler is a plain function; a second live guard would save OnMessage
// here, which would then call itself without end.
QtMessageHandler g_previous = nullptr;
std::string g_platform;

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (g_previous)
            g_previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    if (g_platform.empty())
        std::fputs("Trashlet cannot start: the toolkit could not open its display platform (see above).\n", stderr);
    else
        std::fprintf(stderr, "Trashlet cannot start on the display platform \"%s\" (see above).\n",
                     g_platform.c_str());
    std::fflush(stderr);
    // Inside the toolkit's constructor: no destructors, no atexit handlers.
    std::_Exit(1);
}

}  // namespace

PlatformStartGuard::PlatformStartGuard(std::string platform)
{
    // Set before the handler that reads it is installed.
    g_platform = std::move(platform);
    g_previous = qInstallMessageHandler(OnMessage);
}

PlatformStartGuard::~PlatformStartGuard()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}

#pragma once

#include <QLoggingCategory>

// The program's log: what went wrong without the user being told (a fallback
// taken, a helper program that failed). Off screen; shown on standard error
// and chosen with QT_LOGGING_RULES (warnings by default; "trashlet.info=true"
// adds the fallbacks taken).
Q_DECLARE_LOGGING_CATEGORY(lcTrashlet)

// Sends what the plain C++ layers log to lcTrashlet. The application object calls it.
void RouteShellLogToQt();

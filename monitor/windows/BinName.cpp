#include "monitor/BinName.h"

// Windows names it so on the desktop, in Explorer and in its own dialogs.
QString BinName()
{
    return QStringLiteral("Recycle Bin");
}

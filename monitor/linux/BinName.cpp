#include "monitor/BinName.h"

// File managers and the freedesktop.org specification say "trash".
QString BinName()
{
    return QStringLiteral("trash");
}

#include "framework/LegacyTrayIcon.h"

// The taskbar's notification area takes every click as it is.
bool HostWantsLegacyTrayIcon()
{
    return false;
}

QWidget* NewLegacyTrayIcon(const QIcon&)
{
    return nullptr;
}

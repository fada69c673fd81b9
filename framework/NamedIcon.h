#pragma once

#include <QIcon>
#include <QString>

// `pictures` under the icon-theme name `themeName`: QIcon::name() gives the
// name, so that a StatusNotifierItem host can show its icon theme's picture of
// that name, while the program draws `pictures` itself. Unlike
// QIcon::fromTheme, nothing is looked up in the icon theme's folders (which lie
// in the user's home, and may belong to a file system that hangs).
QIcon NamedIcon(const QIcon& pictures, const QString& themeName);

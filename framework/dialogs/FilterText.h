#pragma once

#include <QString>
#include <QStringList>

// The framework's filter text, "Description|*.ext;*.ext2|Description2|...",
// in the forms the file dialogs take it.

// As Qt's file dialog names it: {"Description (*.ext *.ext2)", ...}.
QStringList NameFiltersFromFilter(const QString& filter);

// As the system's open dialog on Windows takes it: each description and its
// patterns end with a NUL, the list with a second one
// ("Description\0*.ext;*.ext2\0...\0").
QString SystemFilterFromFilter(const QString& filter);

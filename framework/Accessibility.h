#pragma once

#include <QString>

class QWidget;

// What screen readers are told beyond Qt's own accessible interfaces: the
// application's name and description (Qt gives the program's path as its
// description), widgets they skip (a shadow that repeats a label's text),
// and menu entries that carry their check marks and submenus (Qt 6.4 tells
// neither an unchecked mark nor a submenu).
//
// The program's name and description; call once the QApplication exists,
// before its first window is shown.
void SetAccessibleApplication(const QString& name, const QString& description);

// Leaves `widget` out of its parent's accessible children, so that screen
// readers neither read it nor list it.
void HideFromScreenReaders(QWidget* widget);

// The interfaces above; installed once, by the first call (each function
// here and TPopupMenu's constructor make it), once the QApplication exists.
void InstallAccessibleInterfaces();

#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The framework's filter text, "Description|*.ext;*.ext2|Description2|...",
// as Qt's file dialog names it: {"Description (*.ext *.ext2)", ...}.
QStringList NameFiltersFromFilter(const QString& filter);

// The picture open dialog: Qt's own file dialog (object name "PictureDialog")
// with the filter "Bitmap|*.bmp" (shown as "Bitmap (*.bmp)") and, beside the
// file list, a preview of the picture under the cursor: its image scaled down
// to fit ("PicturePreview") and its size as "W x H", or "(None)" when the item
// is no loadable picture ("PicturePreviewCaption"). No read-only box. It
// accepts a typed name of a file that does not exist.
//
// Execute() opens it modally in the folder of FileName with that name
// preselected (the file chosen last in this run); after the user confirms a
// name, FileName is its full path and Execute() returns true; otherwise it
// returns false and FileName stays. Qt's remembered folders, history and
// sidebar are neither read nor written.
class TOpenPictureDialog final {
public:
    bool Execute(QWidget* parent);

    QString FileName;

    static inline const QString kFilter = QStringLiteral("Bitmap|*.bmp");
};

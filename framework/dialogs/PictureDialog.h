#pragma once

#include <QString>

class QWidget;

// The picture open dialog, with the filter "Bitmap|*.bmp", no read-only box,
// and beside the file list a preview of the selected picture: its image
// scaled down to fit and its size as "W x H", or "(None)" when the item is no
// loadable picture. It accepts a typed name of a file that does not exist.
// On Windows it is the system's open dialog (GetOpenFileName, owned by the
// parent's window, the preview in a panel of its own); elsewhere Qt's own
// file dialog (object name "PictureDialog", the filter shown as
// "Bitmap (*.bmp)", the preview "PicturePreview" with its caption
// "PicturePreviewCaption").
//
// Execute() opens it modally in the folder of FileName with that name
// preselected (the file chosen last in this run); after the user confirms a
// name, FileName is its full path and Execute() returns true; otherwise it
// returns false and FileName stays. Neither Qt's remembered folders, history
// and sidebar nor anything else is read or written: the program keeps no
// state of the dialog beyond the run.
class TOpenPictureDialog final {
public:
    bool Execute(QWidget* parent);

    QString FileName;

    static inline const QString kFilter = QStringLiteral("Bitmap|*.bmp");
};

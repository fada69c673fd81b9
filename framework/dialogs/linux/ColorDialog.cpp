// Qt's own colour dialog: the desktop's native one (GTK, KDE) would keep
// custom colours of its own.
#include "framework/dialogs/ColorDialog.h"

#include "framework/ColorRef.h"
#include "framework/dialogs/linux/ToolkitState.h"

#include <QColorDialog>

#include <cstdint>

bool TColorDialog::Execute(QWidget* parent)
{
    ToolkitDialogPtr<QColorDialog> dialog;
    {
        // The first colour dialog of the run would read the custom colours a
        // Qt program saved before; start from Qt's blank ones instead.
        const ToolkitStateBlock block;
        const NoNativeDialogs ownDialogOnly;
        dialog.reset(new QColorDialog(parent));
        dialog->setOption(QColorDialog::DontUseNativeDialog);
    }
    dialog->setObjectName(QStringLiteral("ColorDialog"));
    dialog->setCurrentColor(ColorFromBgr(static_cast<std::uint32_t>(ColorToRGB(Color))));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    Color = BgrFromColor(dialog->selectedColor());
    return true;
}

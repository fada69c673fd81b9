// The picture open dialog elsewhere than on Windows: Qt's own file dialog
// with a preview panel beside its file list.
#include "framework/dialogs/PictureDialog.h"

#include "framework/dialogs/FilterText.h"
#include "framework/dialogs/PictureLoader.h"
#include "framework/dialogs/linux/ToolkitState.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int kPreviewSide = 160;

// The preview panel beside the file list.
class PicturePreview final {
public:
    // The labels are children of the panel and the panel of its owner, so Qt deletes all three
    // with the owner and this class frees nothing.
    explicit PicturePreview(QWidget* owner)
        : panel_(new QWidget(owner))
        , picture_(new QLabel(panel_))
        , caption_(new QLabel(panel_))
    {
        panel_->setObjectName(QStringLiteral("PicturePreviewPanel"));
        picture_->setObjectName(QStringLiteral("PicturePreview"));
        picture_->setFixedSize(kPreviewSide, kPreviewSide);
        picture_->setAlignment(Qt::AlignCenter);
        picture_->setFrameShape(QFrame::StyledPanel);
        caption_->setObjectName(QStringLiteral("PicturePreviewCaption"));
        caption_->setAlignment(Qt::AlignCenter);
        auto* layout = new QVBoxLayout(panel_);
        layout->addWidget(picture_);
        layout->addWidget(caption_);
        layout->addStretch();
        Show(QString());
    }

    QWidget* Panel() const { return panel_; }

    void Show(const QString& path)
    {
        QImage image = PreviewImage(path);
        if (image.isNull()) {
            // Clears the picture shown before, so a file that yields no image does not keep the
            // last one's preview.
            picture_->setPixmap(QPixmap());
            caption_->setText(QStringLiteral("(None)"));
            return;
        }
        // Set before the scaling below, so the caption gives the loaded size: a 640 x 480 image is
        // captioned so but drawn at 160 x 120.
        caption_->setText(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
        if (image.width() > kPreviewSide || image.height() > kPreviewSide)
            image = image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture_->setPixmap(QPixmap::fromImage(image));
    }

private:
    QWidget* panel_;
    QLabel* picture_;
    QLabel* caption_;
};

}  // namespace

bool TOpenPictureDialog::Execute(QWidget* parent)
{
    // Declared outside the inner scope so that the dialog outlives both guards: they must be gone
    // before exec() runs its nested event loop.
    ToolkitDialogPtr<QFileDialog> dialog;
    {
        // Qt's file dialog reads its remembered folder, history and sidebar
        // when its widgets are made (here, with the option below).
        const ToolkitStateBlock block;
        const NoNativeDialogs ownDialogOnly;
        dialog.reset(new QFileDialog(parent));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    }
    dialog->setObjectName(QStringLiteral("PictureDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist, so FileName can end up naming a missing file.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(NameFiltersFromFilter(kFilter));

    PicturePreview preview(dialog.get());
    // The column count is read before the panel is added, so the panel gets a new column at the
    // right, over all rows: with 3 columns it goes into column 3. Under any other layout it is
    // left unplaced.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(preview.Panel(), 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(dialog.get(), &QFileDialog::currentChanged, preview.Panel(),
                     [&preview](const QString& path) { preview.Show(path); });

    if (!FileName.isEmpty()) {
        const QFileInfo last(FileName);
        // The folder comes first, because selectFile() looks up a bare name in the dialog's
        // current folder.
        dialog->setDirectory(last.absolutePath());
        dialog->selectFile(last.fileName());
    }

    // Cancelling leaves FileName as it was, so the next call starts from the same file.
    if (dialog->exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return false;
    FileName = chosen.constFirst();
    return true;
}

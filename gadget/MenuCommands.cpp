// The configuration commands of the popup menu: automatic updates, the
// animation, the tile picture, the two count colours, the update interval,
// the item limit of the fuller picture, the About box and Exit.
#include "gadget/Unit1.h"

#include "framework/Application.h"
#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/SysUtils.h"
#include "framework/Timer.h"
#include "framework/dialogs/ColorDialog.h"
#include "framework/dialogs/InputBox.h"
#include "framework/dialogs/MessageDialogs.h"
#include "framework/dialogs/PictureDialog.h"
#include "framework/dialogs/PictureLoader.h"
#include "gadget/NumberInput.h"

#include "Version.h"

#include <QString>

void TForm1::AutoUpdate1Click(QObject*)
{
    // The timer and the check mark are each inverted on their own; a timer
    // the system cannot start ends the command before the mark changes.
    Timer2->SetEnabled(!Timer2->Enabled());
    AutoUpdate1->SetChecked(!AutoUpdate1->Checked());
    SaveSettings();
}

void TForm1::Anime1Click(QObject*)
{
    Anime1->SetChecked(!Anime1->Checked());
    SaveSettings();
}

void TForm1::LoadTilePicture(const QString& fileName)
{
    const TPicture picture = LoadPictureFromFile(fileName);
    ImaTile->SetPicture(picture.image, !picture.opaque);
}

void TForm1::TilePicture1Click(QObject*)
{
    if (!OpenPictureDialog1->Execute(this))
        return;
    // The old tile stays unless the new one loads; nothing is saved here.
    const QString fileName = OpenPictureDialog1->FileName;
    LoadTilePicture(fileName);
    FTilePath = fileName;
}

namespace {

void ChooseLabelColour(TColorDialog& dialog, TLabel& label, QWidget* owner)
{
    dialog.Color = label.FontColor();
    if (dialog.Execute(owner))
        label.SetFontColor(dialog.Color);
}

}  // namespace

void TForm1::Color1Click(QObject*)
{
    ChooseLabelColour(*ColorDialog1, *LabCnt, this);
    SaveSettings();
}

void TForm1::Color2Click(QObject*)
{
    ChooseLabelColour(*ColorDialog1, *LabCnt2, this);
    SaveSettings();
}

void TForm1::Interval1Click(QObject*)
{
    const QString answer = InputBox(this, QStringLiteral("Interval"), QStringLiteral("Please input a Check Interval."),
                                    QString::number(Timer2->Interval()));
    if (!IsDigits(answer)) {
        Beep();
        return;
    }
    // Digits that do not make a signed 32-bit number raise the conversion
    // error; the interval takes the number's bit pattern.
    Timer2->SetInterval(static_cast<std::uint32_t>(StrToInt(answer)));
    SaveSettings();
}

void TForm1::Objects1Click(QObject*)
{
    const QString answer = InputBox(this, QStringLiteral("Objects"), QStringLiteral("Please input the number of objects."),
                                    QString::number(FObjectLimit));
    if (!IsDigits(answer)) {
        Beep();
        return;
    }
    // The new limit shows at the next change of the total.
    FObjectLimit = StrToInt(answer);
    SaveSettings();
}

void TForm1::About1Click(QObject*)
{
    Beep();
    const QString text = Application->Title() + QStringLiteral(" ver 1.0") + QStringLiteral("\r\n\r\n") +
                         QStringLiteral(TRASHLET_NOTICE);
    ShowAbout(this, text);
}

void TForm1::Close1Click(QObject*)
{
    Close();
}

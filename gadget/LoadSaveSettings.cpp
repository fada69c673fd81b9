// Reading and writing the settings file: the window from its settings and back.
#include "gadget/Unit1.h"

#include "framework/Application.h"
#include "framework/CoolTrayIcon.h"
#include "framework/DesktopWindow.h"
#include "framework/IniFiles.h"
#include "framework/Label.h"
#include "framework/LocalPath.h"
#include "framework/Menus.h"
#include "framework/SysUtils.h"
#include "framework/Timer.h"
#include "settings/GadgetSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

void TForm1::LoadSettings()
{
    const GadgetSettings settings = ReadGadgetSettings(TIniFile(LocalPath(FIniPath)));

    AlwaysTop1->SetChecked(settings.topMost);
    if (settings.topMost)
        ApplyStayOnTop(true);
    FSavedLeft = settings.left;
    FSavedTop = settings.top;
    Lock1->SetChecked(settings.locked);
    Anime1->SetChecked(settings.emptyingAnimation);
    Trayicon1->SetChecked(settings.trayIcon);
    CoolTrayIcon1->SetIconVisible(Trayicon1->Checked());
    Timer2->SetEnabled(settings.autoUpdate);
    AutoUpdate1->SetChecked(settings.autoUpdate);
    LabCnt->SetFontColor(settings.countColor);
    LabCnt2->SetFontColor(settings.shadowColor);

    // Any file but a folder is loaded, so one that is no picture to read (a
    // FIFO, a device) is reported by the loader rather than passed over.
    const QString tile = FromLocalPath(settings.tile);
    const QFileInfo tileInfo(tile);
    if (settings.tile != GadgetSettings().tile && tileInfo.exists() && !tileInfo.isDir()) {
        try {
            LoadTilePicture(tile);
            FTilePath = tile;
        } catch (const std::exception& error) {
            // A saved tile that no longer loads: the gadget starts with the
            // built-in tile and the remaining settings, forgets the path (the
            // next save clears it) and says why once it is on screen.
            FTilePath.clear();
            const QString message = QString::fromUtf8(error.what());
            QTimer::singleShot(0, this, [message] { Application->ShowException(Exception(message.toStdString())); });
        }
    }

    FObjectLimit = settings.itemLimit;
    Timer2->SetInterval(settings.interval);
}

void TForm1::SaveSettings()
{
    GadgetSettings settings;
    // Where the window is, which is not always where it was asked to go.
    const QPoint at = SettledScreenPosition(this);
    settings.left = at.x();
    settings.top = at.y();
    settings.autoUpdate = AutoUpdate1->Checked();
    settings.topMost = AlwaysTop1->Checked();
    // Qt's dialogs give "/" on every platform; the file holds the name as
    // the platform writes it (C:\... on Windows).
    settings.tile = LocalPath(QDir::toNativeSeparators(FTilePath));
    settings.locked = Lock1->Checked();
    settings.emptyingAnimation = Anime1->Checked();
    settings.countColor = LabCnt->FontColor();
    settings.shadowColor = LabCnt2->FontColor();
    settings.trayIcon = Trayicon1->Checked();
    settings.itemLimit = FObjectLimit;
    settings.interval = Timer2->Interval();
    TIniFile file(LocalPath(FIniPath));
    WriteGadgetSettings(file, settings);
}

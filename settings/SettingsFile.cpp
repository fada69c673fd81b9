// Reading and writing the settings file.
#include "gadget/Unit1.h"

#include "framework/Application.h"
#include "framework/CoolTrayIcon.h"
#include "framework/IniFiles.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/SysUtils.h"
#include "framework/Timer.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsLocation.h"

#include <QFileInfo>
#include <QTimer>

namespace keys = settings_keys;

namespace {

std::string Local(const QString& text) { return QFile::encodeName(text).toStdString(); }
QString FromLocal(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

}  // namespace

// Puts the saved values straight into the menu items, labels and timers, which then hold the state
// that SaveSettings reads back. Only the position, tile path, item limit and file path go into
// fields of the form.
void TForm1::LoadSettings()
{
    FIniPath = SettingsFilePath();
    const TIniFile ini(Local(FIniPath));

    const bool topMost = ini.ReadBool(keys::kSection, keys::kTopMost.name, keys::kTopMost.fallback);
    AlwaysTop1->SetChecked(topMost);
    if (topMost)
        ApplyStayOnTop(true);
    // The position is only remembered here; this method does not move the window.
    FSavedLeft = ini.ReadInteger(keys::kSection, keys::kLeft.name, keys::kLeft.fallback);
    FSavedTop = ini.ReadInteger(keys::kSection, keys::kTop.name, keys::kTop.fallback);
    Lock1->SetChecked(ini.ReadBool(keys::kSection, keys::kPosition.name, keys::kPosition.fallback));
    Anime1->SetChecked(ini.ReadBool(keys::kSection, keys::kAnime.name, keys::kAnime.fallback));
    Trayicon1->SetChecked(ini.ReadBool(keys::kSection, keys::kTrayIcon.name, keys::kTrayIcon.fallback));
    // Reading the menu item back keeps the icon and its check mark in step from the start.
    CoolTrayIcon1->SetIconVisible(Trayicon1->Checked());
    const bool autoUpdate = ini.ReadBool(keys::kSection, keys::kAutoUpdate.name, keys::kAutoUpdate.fallback);
    Timer2->SetEnabled(autoUpdate);
    AutoUpdate1->SetChecked(autoUpdate);
    LabCnt->SetFontColor(ini.ReadInteger(keys::kSection, keys::kColor1.name, keys::kColor1.fallback));
    LabCnt2->SetFontColor(ini.ReadInteger(keys::kSection, keys::kColor2.name, keys::kColor2.fallback));

    const QString tile = FromLocal(ini.ReadString(keys::kSection, keys::kTile.name, keys::kTile.fallback));
    // The comparison comes first so that a file that happens to be named "-1" is not taken for a
    // tile. A path that is no longer a regular file is passed over without a message.
    if (tile != QLatin1String(keys::kTile.fallback) && QFileInfo(tile).isFile()) {
        try {
            LoadTilePicture(tile);
            // Reached only when the picture has loaded, so a path that failed is not recorded
            // here.
            FTilePath = tile;
        } catch (const std::exception& error) {
            // A saved tile that no longer loads: the gadget starts with the
            // built-in tile and the remaining settings, forgets the path (the
            // next save clears it) and says why once it is on screen.
            FTilePath.clear();
            const QString message = QString::fromUtf8(error.what());
            // A zero delay runs this once the event loop has control. The text is captured by
            // value because the exception is gone by then, and with `this` as context the call is
            // dropped if the form is destroyed first.
            QTimer::singleShot(0, this, [message] { Application->ShowException(Exception(message.toStdString())); });
        }
    }

    FObjectLimit = ini.ReadInteger(keys::kSection, keys::kObject.name, keys::kObject.fallback);
    // The cast restores large intervals from their signed form: a stored -2 becomes 4294967294 ms.
    Timer2->SetInterval(static_cast<std::uint32_t>(
        ini.ReadInteger(keys::kSection, keys::kInterval.name, keys::kInterval.fallback)));
}

void TForm1::SaveSettings()
{
    // Looked up again instead of reusing the path from loading, so the save follows the folder's
    // present state.
    FIniPath = SettingsFilePath();
    TIniFile ini(Local(FIniPath));
    // The window's present place is saved, not FSavedLeft and FSavedTop; geometry() leaves out any
    // window frame.
    ini.WriteInteger(keys::kSection, keys::kLeft.name, geometry().x());
    ini.WriteInteger(keys::kSection, keys::kTop.name, geometry().y());
    ini.WriteBool(keys::kSection, keys::kAutoUpdate.name, AutoUpdate1->Checked());
    ini.WriteBool(keys::kSection, keys::kTopMost.name, AlwaysTop1->Checked());
    ini.WriteString(keys::kSection, keys::kTile.name, Local(FTilePath));
    ini.WriteBool(keys::kSection, keys::kPosition.name, Lock1->Checked());
    ini.WriteBool(keys::kSection, keys::kAnime.name, Anime1->Checked());
    ini.WriteInteger(keys::kSection, keys::kColor1.name, LabCnt->FontColor());
    ini.WriteInteger(keys::kSection, keys::kColor2.name, LabCnt2->FontColor());
    ini.WriteBool(keys::kSection, keys::kTrayIcon.name, Trayicon1->Checked());
    ini.WriteInteger(keys::kSection, keys::kObject.name, FObjectLimit);
    // The reverse of the cast in LoadSettings: 4294967294 is written as -2.
    ini.WriteInteger(keys::kSection, keys::kInterval.name, static_cast<std::int32_t>(Timer2->Interval()));
}

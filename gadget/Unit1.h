#pragma once

#include "framework/MouseEvents.h"
#include "gadget/TrashCommandQueue.h"
#include "monitor/CountRefresher.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TImage;
class TLabel;
class TTimer;
class TPopupMenu;
class TMenuItem;
class TImageList;
class TOpenPictureDialog;
class TColorDialog;
class TCoolTrayIcon;
struct BinDisplay;
class TrashCommands;
namespace trash {
class TrashCounter;
}

// The gadget window: a 64 x 64 borderless tile showing the trash's state.
// It owns every component of the program; all state lives in them and in
// the private fields below.
class TForm1 final : public QWidget {
public:
    // Counts the user's real trashes, works on them with the platform's
    // trash commands and keeps its settings in SettingsFilePath().
    TForm1();
    // Counts through `counter`, works through `commands` and keeps its
    // settings in the file `settingsPath` instead.
    TForm1(std::unique_ptr<trash::TrashCounter> counter, std::unique_ptr<TrashCommands> commands,
           const QString& settingsPath);
    ~TForm1() override;

    // Runs the creation handler as the framework does after building the
    // components: an error ends it there and is shown in the error box.
    void RunCreationHandler();

    // The components, named as the form was designed: a short type prefix
    // and a role (Ima- an image layer, Lab- a label), or the designer's
    // default name with a number (Timer2, N1). What each one is:
    //
    // The layers on the tile, bottom to top (the order they are painted in):
    TImage* ImaTile;   // the tile the gadget lies on (Config > Tile Picture...)
    TImage* ImaGomi;   // the recycling symbol ("gomi": rubbish): a copy of one holder's picture
    TLabel* LabCnt2;   // the count's shadow, one pixel right and down (Config > Color2...)
    TLabel* LabCnt;    // the count in the top left corner (Config > Color1...)
    TImage* ImaAnime;  // the turning symbol of the emptying animation, a strip of frames, shown only while it plays
    // Off the tile, never seen: the holders of the symbol's three pictures.
    TImage* ImaEmpty;  // hollow: the trash is empty
    TImage* ImaFull;   // a green ball: it holds items
    TImage* ImaFull2;  // a red ball: it holds Config > Objects... items or more
    // Not on the screen:
    TTimer* Timer2;          // the recount timer (Config > Auto Update, Config > Interval...)
    TImageList* ImageList1;  // the menu's three glyphs: the folder of Open, the cross of Clear, the symbol of Empty
    // The menu that a right click on the gadget or on the tray icon opens,
    // and the menu key; top to bottom, each with its caption:
    TPopupMenu* PopupMenu1;
    TMenuItem* EmptyTrashlet1;  // "Empty Trashlet": empties the trash, with the animation
    TMenuItem* Open1;           // "Open": the trash in the file manager (FormDblClick, as a double click)
    TMenuItem* ClearRecent1;    // "Clear Recent-Docs": empties the recent documents list
    TMenuItem* N1;              // a separator line
    TMenuItem* Position1;       // "Position", a submenu:
    TMenuItem* AlwaysTop1;      //   "Always on Top", checked while the gadget stays above other windows
    TMenuItem* Lock1;           //   "Lock", checked while the gadget cannot be dragged
    TMenuItem* Default1;        //   "Default": back to the default place
    TMenuItem* Config1;         // "Config", a submenu:
    TMenuItem* AutoUpdate1;     //   "Auto Update", checked while Timer2 recounts
    TMenuItem* Anime1;          //   "Animation", checked when the emptying plays the animation
    TMenuItem* Trayicon1;       //   "Trayicon", checked while CoolTrayIcon1 shows
    TMenuItem* TilePicture1;    //   "Tile Picture...": ImaTile's picture from a file
    TMenuItem* Color1;          //   "Color1...": LabCnt's colour
    TMenuItem* Color2;          //   "Color2...": LabCnt2's colour
    TMenuItem* Interval1;       //   "Interval...": Timer2's interval in milliseconds
    TMenuItem* Objects1;        //   "Objects...": the item count from which ImaFull2 shows (FObjectLimit)
    TMenuItem* About1;          // "About": the About box
    TMenuItem* N2;              // a separator line
    TMenuItem* Close1;          // "Exit": ends the program
    TMenuItem* Animation1;      // "アニメーション", never shown: its handler plays the animation alone
    // The dialogs and the tray icon:
    TOpenPictureDialog* OpenPictureDialog1;  // Tile Picture's file dialog
    TColorDialog* ColorDialog1;              // Color1's and Color2's colour dialog
    TCoolTrayIcon* CoolTrayIcon1;  // the notification area's icon: a left click hides and shows the gadget

    // Start-up.
    void FormCreate(QObject* Sender);
    // Bin monitor: counts and shows the count where it changed.
    void RefreshBin();
    // Shows a display on the gadget: picture, count labels, the empty
    // command and what screen readers say.
    void ShowDisplay(const BinDisplay& display);
    void Timer2Timer(QObject* Sender);
    // Settings file.
    void LoadSettings();
    void SaveSettings();
    // Emptying the trash.
    void EmptyTrashlet1Click(QObject* Sender);
    void PlayEmptyAnimation();
    void Animation1Click(QObject* Sender);
    // Dropped files (named after the Windows message that brings them).
    void WMDropFiles(const QStringList& droppedPaths);
    // Runs a trash command (a drop, an emptying) now, or after the one that
    // is running, in the order they came; its errors go to the error box.
    void RunTrashCommand(std::function<void()> command);
    // Opening the trash (a double click on the gadget, and Open), recent
    // documents.
    void FormDblClick(QObject* Sender);
    void ClearRecent1Click(QObject* Sender);
    // Dragging and placement.
    void FormMouseDown(QObject* Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void FormMouseMove(QObject* Sender, TShiftState Shift, int X, int Y);
    void FormMouseUp(QObject* Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void Default1Click(QObject* Sender);
    void Lock1Click(QObject* Sender);
    void AlwaysTop1Click(QObject* Sender);
    // Configuration commands.
    void AutoUpdate1Click(QObject* Sender);
    void Anime1Click(QObject* Sender);
    void TilePicture1Click(QObject* Sender);
    void Color1Click(QObject* Sender);
    void Color2Click(QObject* Sender);
    void Interval1Click(QObject* Sender);
    void Objects1Click(QObject* Sender);
    void About1Click(QObject* Sender);
    void Close1Click(QObject* Sender);
    // Tray icon.
    void CoolTrayIcon1Click(QObject* Sender);
    void Trayicon1Click(QObject* Sender);
    // The program was started again: the gadget comes into view (shown
    // again if the tray icon hid it) and to the front.
    void BringIntoView();

    // Registers the native window as a target for dropped files; again after
    // the toolkit replaced the native window.
    void RegisterDropTarget();
    // Closes the window; once it is the main window this ends the program,
    // before that it only hides it.
    void Close();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend struct TForm1Inspector;  // read access for the tests

    void CreateLayers();
    void CreateLabels();
    void CreateMenu();
    void CreateDialogsAndTray();
    void WireMouseHandlers();
    void ApplyStayOnTop(bool stayOnTop);
    void LoadTilePicture(const QString& fileName);
    void PopupAtCursor(const QPoint& screenPos);
    // While the count started with the program is under way: no count, no
    // Empty, and a tooltip saying why.
    void ShowCounting();

    QString FIniPath;              // the settings file
    QString FTilePath;             // the tile picture's file; empty for the built-in tile
    std::int32_t FSavedLeft = 0;   // the place the settings give, for start-up
    std::int32_t FSavedTop = 0;
    std::int32_t FObjectLimit = 0;  // Objects...: the count from which the red ball shows
    std::int32_t FDragX = 0;       // where in the gadget a left press took hold; -1: no drag
    std::int32_t FDragY = 0;

    TMouseHandlers surfaceMouse_;
    CountRefresher counts_;
    std::unique_ptr<TrashCommands> commands_;
    TrashCommandQueue trashCommands_;
    // The components that are not widgets, which the window owns through
    // these; the public pointers above name them.
    std::unique_ptr<TImageList> ownedImageList_;
    std::vector<std::unique_ptr<TMenuItem>> ownedMenuItems_;
    std::unique_ptr<TOpenPictureDialog> ownedPictureDialog_;
    std::unique_ptr<TColorDialog> ownedColorDialog_;
};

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

    // Components, in the order the form's layers are painted.
    TImage* ImaTile;
    TImage* ImaGomi;
    TLabel* LabCnt2;
    TLabel* LabCnt;
    TImage* ImaAnime;
    TImage* ImaEmpty;
    TImage* ImaFull;
    TImage* ImaFull2;
    TTimer* Timer2;
    TImageList* ImageList1;
    TPopupMenu* PopupMenu1;
    TMenuItem* EmptyTrashlet1;
    TMenuItem* Open1;
    TMenuItem* ClearRecent1;
    TMenuItem* N1;
    TMenuItem* Position1;
    TMenuItem* AlwaysTop1;
    TMenuItem* Lock1;
    TMenuItem* Default1;
    TMenuItem* Config1;
    TMenuItem* AutoUpdate1;
    TMenuItem* Anime1;
    TMenuItem* Trayicon1;
    TMenuItem* TilePicture1;
    TMenuItem* Color1;
    TMenuItem* Color2;
    TMenuItem* Interval1;
    TMenuItem* Objects1;
    TMenuItem* About1;
    TMenuItem* N2;
    TMenuItem* Close1;
    TMenuItem* Animation1;
    TOpenPictureDialog* OpenPictureDialog1;
    TColorDialog* ColorDialog1;
    TCoolTrayIcon* CoolTrayIcon1;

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
    // Dropped files.
    void WMDropFiles(const QStringList& droppedPaths);
    // Runs a trash command (a drop, an emptying) now, or after the one that
    // is running, in the order they came; its errors go to the error box.
    void RunTrashCommand(std::function<void()> command);
    // Opening the trash, recent documents.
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

    QString FIniPath;
    QString FTilePath;
    std::int32_t FSavedLeft = 0;
    std::int32_t FSavedTop = 0;
    std::int32_t FObjectLimit = 0;
    std::int32_t FDragX = 0;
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

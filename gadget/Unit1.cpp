// The gadget window: its components as the form builds them, the start-up
// handler and the routing of mouse, keyboard and drop events.
#include "gadget/Unit1.h"

#include "framework/Accessibility.h"
#include "framework/Application.h"
#include "framework/CoolTrayIcon.h"
#include "framework/NamedIcon.h"
#include "framework/DesktopWindow.h"
#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "framework/dialogs/ColorDialog.h"
#include "framework/dialogs/PictureDialog.h"
#include "gadget/FormDesign.h"
#include "gadget/TrashCommands.h"
#include "settings/SettingsLocation.h"
#include "trash/trash_counter.h"
#include "base/close_deadline.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>


namespace {

namespace design = form_design;

// A built-in picture with its sharper version for a display scale of 2
// (the same name with "@2x" before the extension), read only where a screen
// needs it.
void SetBuiltInPicture(TImage* layer, const char* resource)
{
    const QString path = QString::fromLatin1(resource);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString sharper = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
    layer->SetPicture(QImage(path), false, sharper);
}

// The tray icon: the program's own drawing of the symbol at the notification
// area's usual sizes, each drawn for its size (tray.ico also has its @2x file
// for a screen at scale 2). An installed copy, whose install put the icon
// "trashlet" into the hicolor theme beside it, names that icon too, so that a
// StatusNotifierItem host shows its icon theme's picture of it.
QIcon TrayPicture()
{
    QIcon pictures;
    for (const char* file : {":/images/tray.ico", ":/images/tray_22.png", ":/images/tray_24.png"})
        pictures.addFile(QString::fromLatin1(file));
    // The 32-pixel drawing is also the 16-pixel one's @2x file, which Qt
    // would otherwise count as 16 pixels at scale 2 only.
    QPixmap large(QStringLiteral(":/images/tray@2x.ico"));
    large.setDevicePixelRatio(1.0);
    pictures.addPixmap(large);
    const QString themeIcon =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor/16x16/apps/trashlet.png");
    return QFileInfo::exists(themeIcon) ? NamedIcon(pictures, QStringLiteral("trashlet")) : pictures;
}

}  // namespace

TForm1::TForm1() : TForm1(nullptr, PlatformTrashCommands(), SettingsFilePath()) {}

TForm1::TForm1(std::unique_ptr<trash::TrashCounter> counter, std::unique_ptr<TrashCommands> commands,
               const QString& settingsPath)
    : QWidget(nullptr, Qt::FramelessWindowHint),
      FIniPath(settingsPath),
      counts_(std::move(counter)),
      commands_(std::move(commands)),
      trashCommands_([](const TrashCommandQueue::Command& command) { Application->Guard(command); },
                     [] { return Application->Terminated(); })
{
    counts_.OnEarlyCountEnded = [this] { RefreshBin(); };
    // The form as designed: no frame, caption "Form1", 344 x 218, the
    // button-face colour behind the tile.
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // Screen readers name the gadget by the program, not by the caption.
    setAccessibleName(QStringLiteral("Trashlet"));
    // The gadget is rarely the active window; its tooltip (the count in
    // words) shows on hover all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    resize(344, 218);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    CreateLayers();
    CreateLabels();
    Timer2 = new TTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->OnTimer = [this] { Timer2Timer(Timer2); };
    Timer2->SetEnabled(false);
    Timer2->SetInterval(2000);
    CreateMenu();
    CreateDialogsAndTray();
    WireMouseHandlers();
}

TForm1::~TForm1() = default;

void TForm1::CreateLayers()
{
    ImaTile = new TImage(this, QString::fromLatin1(design::kImaTile.name));
    ImaTile->SetAutoSize(true);
    SetBuiltInPicture(ImaTile, ":/images/tile.bmp");
    ImaTile->move(design::kImaTile.corner);
    ImaTile->SetLayerEnabled(design::kImaTile.takesMouse);

    // 64 x 64 until it gets its first bin picture.
    ImaGomi = new TImage(this, QString::fromLatin1(design::kImaGomi.name));
    ImaGomi->setGeometry(QRect(design::kImaGomi.corner, QSize(64, 64)));
    ImaGomi->SetAutoSize(true);
    ImaGomi->SetTransparent(true);
    ImaGomi->SetLayerEnabled(design::kImaGomi.takesMouse);

    auto makeHolder = [this](const design::Layer& layer, const char* resource) {
        auto* holder = new TImage(this, QString::fromLatin1(layer.name));
        holder->setGeometry(QRect(layer.corner, QSize(64, 64)));
        holder->SetTransparent(true);
        holder->SetAutoSize(true);
        SetBuiltInPicture(holder, resource);
        holder->SetLayerEnabled(layer.takesMouse);
        return holder;
    };
    ImaEmpty = makeHolder(design::kImaEmpty, ":/images/empty.bmp");
    ImaFull = makeHolder(design::kImaFull, ":/images/full.bmp");
    ImaFull2 = makeHolder(design::kImaFull2, ":/images/full2.bmp");
}

void TForm1::CreateLabels()
{
    auto makeLabel = [this](const design::Layer& layer, int colour) {
        auto* label = new TLabel(this, QString::fromLatin1(layer.name));
        QFont arial(QStringLiteral("Arial"));
        arial.setPixelSize(11);
        arial.setWeight(QFont::Normal);
        arial.setStyleHint(QFont::SansSerif);
        label->setFont(arial);
        label->setGeometry(QRect(layer.corner, layer.size));
        label->SetFontColor(colour);
        label->SetCaption(QStringLiteral("666"));
        return label;
    };
    LabCnt2 = makeLabel(design::kLabCnt2, 0xFFFFFF);
    LabCnt = makeLabel(design::kLabCnt, 0);
    // The shadow repeats the count; screen readers read it once.
    HideFromScreenReaders(LabCnt2);

    // The animation strip is the topmost layer, shown only while it plays.
    ImaAnime = new TImage(this, QString::fromLatin1(design::kImaAnime.name));
    ImaAnime->SetTransparent(true);
    SetBuiltInPicture(ImaAnime, ":/images/anime.bmp");
    ImaAnime->move(design::kImaAnime.corner);
    ImaAnime->SetLayerEnabled(design::kImaAnime.takesMouse);
    ImaAnime->hide();
}

void TForm1::CreateMenu()
{
    ownedImageList_ = std::make_unique<TImageList>();
    ImageList1 = ownedImageList_.get();
    ImageList1->Add(QIcon(QStringLiteral(":/images/glyph_open.png")));
    ImageList1->Add(QIcon(QStringLiteral(":/images/glyph_clear.png")));
    ImageList1->Add(QIcon(QStringLiteral(":/images/glyph_empty.png")));

    auto item = [this](const char* name, const QString& caption, std::function<void()> handler = {}) {
        auto* menuItem = ownedMenuItems_.emplace_back(std::make_unique<TMenuItem>(this, QString::fromLatin1(name), caption)).get();
        menuItem->OnClick = std::move(handler);
        return menuItem;
    };
    EmptyTrashlet1 = item("EmptyTrashlet1", QStringLiteral("Empty Trashlet"), [this] {
        RunTrashCommand([this] { EmptyTrashlet1Click(this); });
    });
    EmptyTrashlet1->SetImageIndex(2, ImageList1);
    Open1 = item("Open1", QStringLiteral("Open"), [this] { FormDblClick(this); });
    Open1->SetImageIndex(0, ImageList1);
    ClearRecent1 = item("ClearRecent1", QStringLiteral("Clear Recent-Docs"), [this] { ClearRecent1Click(this); });
    ClearRecent1->SetImageIndex(1, ImageList1);
    N1 = item("N1", QStringLiteral("-"));
    Position1 = item("Position1", QStringLiteral("Position"));
    AlwaysTop1 = item("AlwaysTop1", QStringLiteral("Always on Top"), [this] { AlwaysTop1Click(this); });
    Lock1 = item("Lock1", QStringLiteral("Lock"), [this] { Lock1Click(this); });
    Default1 = item("Default1", QStringLiteral("Default"), [this] { Default1Click(this); });
    Config1 = item("Config1", QStringLiteral("Config"));
    AutoUpdate1 = item("AutoUpdate1", QStringLiteral("Auto Update"), [this] { AutoUpdate1Click(this); });
    Anime1 = item("Anime1", QStringLiteral("Animation"), [this] { Anime1Click(this); });
    Trayicon1 = item("Trayicon1", QStringLiteral("Trayicon"), [this] { Trayicon1Click(this); });
    TilePicture1 = item("TilePicture1", QStringLiteral("Tile Picture..."), [this] { TilePicture1Click(this); });
    Color1 = item("Color1", QStringLiteral("Color1..."), [this] { Color1Click(this); });
    Color2 = item("Color2", QStringLiteral("Color2..."), [this] { Color2Click(this); });
    Interval1 = item("Interval1", QStringLiteral("Interval..."), [this] { Interval1Click(this); });
    Objects1 = item("Objects1", QStringLiteral("Objects..."), [this] { Objects1Click(this); });
    About1 = item("About1", QStringLiteral("About"), [this] { About1Click(this); });
    N2 = item("N2", QStringLiteral("-"));
    Close1 = item("Close1", QStringLiteral("Exit"), [this] { Close1Click(this); });
    Animation1 = item("Animation1", QString::fromUtf8("アニメーション"), [this] { Animation1Click(this); });
    Animation1->SetVisible(false);

    // Items that show a check mark hold it from the start.
    for (TMenuItem* checkable : {AlwaysTop1, Lock1, AutoUpdate1, Anime1, Trayicon1})
        checkable->SetChecked(false);

    Position1->SetSubmenu({AlwaysTop1, Lock1, Default1});
    Config1->SetSubmenu({AutoUpdate1, Anime1, Trayicon1, TilePicture1, Color1, Color2, Interval1, Objects1});
    PopupMenu1 = new TPopupMenu(this, QStringLiteral("PopupMenu1"));
    std::vector<TMenuItem*> entries;
    for (const char* name : design::kMenuEntries) {
        const auto made = std::find_if(ownedMenuItems_.begin(), ownedMenuItems_.end(),
                                       [name](const auto& made) { return made->Name() == QLatin1String(name); });
        entries.push_back(made->get());
    }
    PopupMenu1->SetItems(entries);
}

void TForm1::CreateDialogsAndTray()
{
    ownedPictureDialog_ = std::make_unique<TOpenPictureDialog>();
    OpenPictureDialog1 = ownedPictureDialog_.get();
    ownedColorDialog_ = std::make_unique<TColorDialog>();
    ColorDialog1 = ownedColorDialog_.get();
    CoolTrayIcon1 = new TCoolTrayIcon(this, QStringLiteral("CoolTrayIcon1"), TrayPicture());
    CoolTrayIcon1->SetPopupMenu(PopupMenu1);
    CoolTrayIcon1->OnClick = [this] { CoolTrayIcon1Click(CoolTrayIcon1); };
}

void TForm1::WireMouseHandlers()
{
    surfaceMouse_.OnMouseDown = [this](QObject* sender, Qt::MouseButton button, TShiftState shift, int x, int y) {
        FormMouseDown(sender, button, shift, x, y);
    };
    surfaceMouse_.OnMouseMove = [this](QObject* sender, TShiftState shift, int x, int y) {
        FormMouseMove(sender, shift, x, y);
    };
    surfaceMouse_.OnMouseUp = [this](QObject* sender, Qt::MouseButton button, TShiftState shift, int x, int y) {
        FormMouseUp(sender, button, shift, x, y);
    };
    surfaceMouse_.OnDblClick = [this](QObject* sender) { FormDblClick(sender); };
    surfaceMouse_.OnContextPopup = [this](QPoint at) { PopupAtCursor(at); };
    LabCnt->Mouse = surfaceMouse_;
    LabCnt2->Mouse = surfaceMouse_;
    // The strip takes every mouse event while shown and does nothing with
    // it, except that the window's menu still opens on a right release.
    ImaAnime->Mouse.OnContextPopup = surfaceMouse_.OnContextPopup;
}

void TForm1::RunCreationHandler()
{
    Application->Guard([this] { FormCreate(this); });
}

void TForm1::FormCreate(QObject*)
{
    // A tool window: no taskbar button, no pager entry, on every workspace,
    // listed by the desktop as the program.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    MakeToolWindow(this);

    LoadSettings();
    RegisterDropTarget();
    // Qt composes every widget off screen before showing it: the layers
    // are double-buffered already.
    ImaAnime->move(0, 0);
    ImaAnime->SetAutoSize(true);
    FDragX = -1;
    counts_.ShowNextCount();
    setGeometry(FSavedLeft, FSavedTop, 64, 64);
    RefreshBin();
}

void TForm1::RegisterDropTarget()
{
    setAcceptDrops(true);
}

void TForm1::Close()
{
    if (Application && Application->MainForm() == this)
        close();
    else
        hide();
}

void TForm1::RunTrashCommand(std::function<void()> command)
{
    trashCommands_.Run(std::move(command));
}

void TForm1::PopupAtCursor(const QPoint& screenPos)
{
    PopupMenu1->Popup(screenPos);
}

void TForm1::mousePressEvent(QMouseEvent* event) { DispatchMousePress(this, surfaceMouse_, event); }
void TForm1::mouseMoveEvent(QMouseEvent* event) { DispatchMouseMove(this, surfaceMouse_, event); }
void TForm1::mouseReleaseEvent(QMouseEvent* event) { DispatchMouseRelease(this, surfaceMouse_, event); }
void TForm1::mouseDoubleClickEvent(QMouseEvent* event) { DispatchMouseDoubleClick(this, surfaceMouse_, event); }

void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    // A mouse-made menu request opens on the right button's release (see
    // DispatchMouseRelease); the keyboard's opens at the gadget's corner.
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard)
        PopupMenu1->PopupFromKeyboard(mapToGlobal(QPoint(0, 0)));
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // The context-menu key and Shift+F10 open the menu at the gadget's top
    // left corner.
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    if (menuKey || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        event->accept();
        PopupMenu1->PopupFromKeyboard(mapToGlobal(QPoint(0, 0)));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, from the menu or from
    // outside; the window stays on screen until a command in progress has
    // returned (the emptying plays its animation to the end).
    if (Application && Application->MainForm() == this) {
        event->ignore();
        // The desktop's close (the window manager's, a logout's) ends the
        // program in time even where what it waits for hangs.
        if (event->spontaneous())
            base::start_close_deadline();
        Application->Terminate();
        return;
    }
    event->accept();
}

void TForm1::ApplyStayOnTop(bool stayOnTop)
{
    SetStaysOnTop(this, stayOnTop);
}

#pragma once

#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <memory>

class QObject;

// Qt's own dialogs keep state of their own in the user's configuration folder,
// through QSettings(QSettings::UserScope, "QtProject"), i.e.
// $XDG_CONFIG_HOME/QtProject.conf:
// - QFileDialog reads its last folder, history, sidebar and view when its
//   widgets are made and writes them all back in its destructor, always;
// - QColorDialog reads the custom colours when the first colour dialog of the
//   process is made and writes all sixteen whenever a dialog's options are
//   released after a custom colour was set ("Add to Custom Colors").
// Trashlet writes no such file. While a ToolkitStateBlock lives, Qt's user-scope
// settings folder is a path below /dev/null, which no user (root included)
// can create: those reads find nothing and those writes fail without leaving
// a trace. The folders in force before come back when the block goes. Hold a
// block around making and around destroying a Qt dialog, not while it runs:
// the program's own event handlers run in the dialog's nested loop.
// (On Windows the file and colour dialogs are the system's, so Qt keeps no
// such state there.)
class ToolkitStateBlock final {
public:
    ToolkitStateBlock();
    ~ToolkitStateBlock();
    ToolkitStateBlock(const ToolkitStateBlock&) = delete;
    ToolkitStateBlock& operator=(const ToolkitStateBlock&) = delete;

    // The folder Qt's user-scope settings point at while a block lives.
    static QString BlockedFolder();

private:
    QString nativeFolder_;
    QString iniFolder_;
};

// While an object of this class lives, new Qt dialogs make no native dialog of
// the desktop (a GTK or KDE file chooser keeps its own recent-files and
// custom-colour state); Trashlet uses Qt's own dialogs only. Hold it around
// the construction of the dialog, which then gets DontUseNativeDialog.
class NoNativeDialogs final {
public:
    NoNativeDialogs();
    ~NoNativeDialogs();
    NoNativeDialogs(const NoNativeDialogs&) = delete;
    NoNativeDialogs& operator=(const NoNativeDialogs&) = delete;

private:
    bool previous_;
};

// Deletes a Qt dialog inside a ToolkitStateBlock, so that whatever its
// destructor saves goes nowhere.
struct DeleteWithoutToolkitState final {
    void operator()(QObject* object) const;
};

template <class Dialog>
using ToolkitDialogPtr = std::unique_ptr<Dialog, DeleteWithoutToolkitState>;

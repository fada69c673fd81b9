// The program body: one copy per user, then the gadget window and the
// event loop until it closes.
#include "Version.h"
#include "app/CommandLine.h"
#include "app/DisplayServer.h"
#include "framework/Accessibility.h"
#include "app/PlatformStartGuard.h"
#include "app/ScaleRounding.h"
#include "framework/Application.h"
#include "framework/CloseRequests.h"
#include "framework/Log.h"
#include "framework/ShowRequests.h"
#include "framework/dialogs/MessageDialogs.h"
#include "gadget/Unit1.h"
#include "desktop/close_signals.h"
#include "trash/early_count.h"
#include "desktop/instance_lock.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Before the lock and the toolkit: --help works beside a running copy and
    // without a display.
    if (const auto status = AnswerCommandLine(argc, argv, stdout, stderr))
        return *status;

    // Before the lock: a start that cannot reach its display says so, even
    // beside a running copy.
    if (const auto status = PrepareDisplayServer(argc, argv, stderr))
        return *status;
    // Which lock was taken is logged (trashlet.info), its fallbacks as warnings.
    RouteShellLogToQt();
    desktop::InstanceLock lock("mxTrashlet");
    if (lock.another_copy_runs()) {
        // Started again from the menu: the running gadget comes into view.
        lock.ask_running_copy_to_show();
        return 0;
    }
    // From here on a logout, a shutdown or `kill` no longer ends the process
    // on the spot: the request waits for the event loop, which closes the
    // gadget as the Exit command does, or for the close deadline. Before any
    // other thread starts, so that none of them takes the signals.
    desktop::CloseSignals closeSignals;
    // Counting the trash overlaps the toolkit's start; the first refresh takes it.
    trash::start_early_count();

    // The whole window follows the display's scale, as Windows stretches a
    // program that knows nothing of it.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(ScaleFactorRounding());
    std::optional<PlatformStartGuard> platformStart(std::in_place, ChosenPlatform(argc, argv));
    std::vector<std::string> qtWords = QtArguments(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
    std::vector<char*> qtArgv;
    for (std::string& word : qtWords)
        qtArgv.push_back(word.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtWords.size());
    QApplication qtApplication(qtArgc, qtArgv.data());
    platformStart.reset();
    // The gadget can be hidden while a dialog is open; only closing the
    // gadget window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/trashlet.png")));
    QApplication::setApplicationVersion(QStringLiteral(TRASHLET_VERSION));
    // Desktop environments match the window to trashlet.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("trashlet"));
    // Screen readers name the program and say what it is (not where it lies).
    SetAccessibleApplication(QStringLiteral("Trashlet"), QStringLiteral(TRASHLET_DESCRIPTION));

    TApplication application;
    application.SetTitle(QStringLiteral("Trashlet"));
    // Owned by the gadget once it exists: no taskbar button of its own.
    application.ErrorBox = [&application](const QString& message) { ShowErrorBox(application.MainForm(), message); };

    TForm1 form1;
    form1.RunCreationHandler();
    application.SetMainForm(&form1);
    const TCloseRequests closeRequests(closeSignals, [&form1] { form1.Close(); });
    const TShowRequests showRequests(lock, [&form1] { form1.BringIntoView(); });
    form1.show();
    return application.Run();
}

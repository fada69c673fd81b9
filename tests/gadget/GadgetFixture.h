#pragma once

#include "framework/Application.h"
#include "framework/dialogs/MessageDialogs.h"
#include "gadget/Unit1.h"
#include "gadget/linux/FreedesktopTrashCommands.h"
#include "trash/trash_counter.h"
#include "trash/linux/environment.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <string>

// Read access to the window's private fields.
struct TForm1Inspector {
    // -1 once the next refresh is to show whatever it counts.
    static std::int32_t LastCount(const TForm1& f) { return f.counts_.LastCount().value_or(-1); }
    static std::int32_t ObjectLimit(const TForm1& f) { return f.FObjectLimit; }
    static void SetObjectLimit(TForm1& f, std::int32_t limit) { f.FObjectLimit = limit; }
    static std::int32_t DragX(const TForm1& f) { return f.FDragX; }
    static const QString& TilePath(const TForm1& f) { return f.FTilePath; }
    static const QString& IniPath(const TForm1& f) { return f.FIniPath; }
};

// A gadget over a home trash in a temporary folder and a mount table with no
// volumes, its settings file in that folder too, its error boxes collected
// instead of shown.
class GadgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir((root.path() + "/data").c_str(), 0700);
        ::mkdir((root.path() + "/data/Trash").c_str(), 0700);
        ::mkdir((root.path() + "/data/Trash/info").c_str(), 0700);
        ::mkdir((root.path() + "/data/Trash/files").c_str(), 0700);
        testing_support::write_file(root / "mountinfo", "");
        application.ErrorBox = [this](const QString& message) { errors << ErrorBoxText(message); };
    }

    trash::TrashEnvironment Environment() const
    {
        trash::TrashEnvironment env;
        env.home = root.path();
        env.xdg_data_home = root.path() + "/data";
        env.uid = ::getuid();
        env.mountinfo_path = root.path() + "/mountinfo";
        return env;
    }

    // The gadget as it is made, before its creation handler, asking through
    // `prompts`.
    std::unique_ptr<TForm1> MakeGadget()
    {
        return std::make_unique<TForm1>(std::make_unique<trash::TrashCounter>(Environment()),
                                        std::make_unique<FreedesktopTrashCommands>(PromptsOfTheTest()), IniPath());
    }

    // The gadget after its creation handler, as start-up leaves it.
    std::unique_ptr<TForm1> StartGadget()
    {
        auto form = MakeGadget();
        form->RunCreationHandler();
        return form;
    }

    // Prompts that ask `prompts` as it is when they are asked, so that a test
    // may answer differently once the gadget has started.
    TrashPrompts PromptsOfTheTest()
    {
        TrashPrompts forwarded;
        forwarded.Confirm = [this](auto&&... args) { return prompts.Confirm(args...); };
        forwarded.ItemFailed = [this](auto&&... args) { return prompts.ItemFailed(args...); };
        forwarded.DeleteForGood = [this](auto&&... args) { return prompts.DeleteForGood(args...); };
        forwarded.ReportFailures = [this](auto&&... args) { prompts.ReportFailures(args...); };
        forwarded.OpenTrashFolder = [this] { prompts.OpenTrashFolder(); };
        return forwarded;
    }

    // Makes the home trash hold exactly `count` items.
    void SetTrashItems(int count)
    {
        const std::filesystem::path info = root.path() + "/data/Trash/info";
        for (const auto& entry : std::filesystem::directory_iterator(info))
            std::filesystem::remove(entry.path());
        for (int i = 0; i < count; ++i)
            testing_support::write_file((info / (std::to_string(i) + ".trashinfo")).string(),
                                        "[Trash Info]\nPath=/x\nDeletionDate=2026-01-01T00:00:00\n");
    }

    QString IniPath() const { return QString::fromStdString(root / "trashlet.ini"); }

    void WriteSettings(const std::string& text) { testing_support::write_file(IniPath().toStdString(), text); }
    std::string ReadSettings() const { return testing_support::read_file(IniPath().toStdString()); }

    testing_support::TempDir root;
    TApplication application;
    // The trash commands' questions: the dialogs, unless a test answers them.
    TrashPrompts prompts = DialogTrashPrompts();
    QStringList errors;
};

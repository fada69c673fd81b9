#pragma once

// A fixture that gives the test a fresh, empty HOME and XDG folders, and points
// Qt's user-scope settings where Qt itself would put them for that HOME (Qt
// reads XDG_CONFIG_HOME only once per process).

#include "tests/support/temp_dir.h"

#include <QSettings>
#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dialogs_test {

class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every file and folder below HOME, as paths relative to it, sorted.
    std::vector<std::string> EntriesUnderHome() const;
    std::string Home() const { return home_->path(); }
    QString ConfigFolder() const { return QString::fromStdString(home_->path() + "/.config"); }

private:
    std::unique_ptr<testing_support::TempDir> home_;
    std::vector<std::unique_ptr<testing_support::EnvGuard>> env_;
    QString savedNative_;
    QString savedIni_;
};

}  // namespace dialogs_test

/*
 * Moves a test's environment and Qt's settings paths into a temporary folder and puts both back
 * afterwards. SetUp must record Qt's folders before overriding them, since setPath acts on the
 * whole process and TearDown restores from those records. EntriesUnderHome reads the same folder,
 * so it works only between the two calls.
 */
#include "tests/dialogs/temp_home.h"

#include <QFileInfo>

#include <algorithm>
#include <filesystem>

namespace dialogs_test {
namespace {

// QSettings has no getter for a path given to setPath, so the folder is taken from a file name:
// <folder>/QtProject.conf yields <folder>.
QString UserFolder(QSettings::Format format)
{
    return QFileInfo(QSettings(format, QSettings::UserScope, QStringLiteral("QtProject")).fileName()).absolutePath();
}

}  // namespace

void TempHomeTest::SetUp()
{
    home_ = std::make_unique<testing_support::TempDir>();
    const std::string home = home_->path();
    env_.push_back(std::make_unique<testing_support::EnvGuard>("HOME", home));
    env_.push_back(std::make_unique<testing_support::EnvGuard>("XDG_CONFIG_HOME", home + "/.config"));
    env_.push_back(std::make_unique<testing_support::EnvGuard>("XDG_CACHE_HOME", home + "/.cache"));
    env_.push_back(std::make_unique<testing_support::EnvGuard>("XDG_DATA_HOME", home + "/.local/share"));
    savedNative_ = UserFolder(QSettings::NativeFormat);
    savedIni_ = UserFolder(QSettings::IniFormat);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigFolder());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ConfigFolder());
}

void TempHomeTest::TearDown()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, savedNative_);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, savedIni_);
    env_.clear();
    home_.reset();
}

std::vector<std::string> TempHomeTest::EntriesUnderHome() const
{
    namespace fs = std::filesystem;
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(home_->path()))
        entries.push_back(fs::relative(entry.path(), home_->path()).string());
    // Directory iteration has no specified order; sorting lets tests compare whole lists.
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace dialogs_test

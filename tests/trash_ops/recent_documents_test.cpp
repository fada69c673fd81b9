// Clearing the recent-files list.
#include "desktop/linux/recent_documents.h"

#include "tests/trash_ops/installed_peer.h"
#include "tests/trash_ops/tool_runner.h"
#include "tests/trash_ops/trash_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::read_file;
using testing_support::write_file;
using trash_ops_testing::exists_no_follow;
using trash_ops_testing::installed;
using trash_ops_testing::names_in;
using trash_ops_testing::run_tool;
using trash_ops_testing::TrashFixture;

// Fills a recent-files list with two real documents, clears it and checks both the list and what
// must survive around it. The tests share one way to build the list and one way to check the
// emptied file, and differ in the setting: a normal file, a missing one, a symbolic link and a
// folder that refuses changes. The list's text depends only on the document paths, so building it
// again gives the same bytes to compare with.
class RecentDocuments : public TrashFixture {
protected:
    std::string populated_list()
    {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
            "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
            "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n";
        for (const auto& doc : documents_)
            text += "  <bookmark href=\"file://" + doc + "\" added=\"2024-01-01T00:00:00Z\" modified=\"2024-01-01T00:00:00Z\" "
                    "visited=\"2024-01-01T00:00:00Z\">\n    <info><metadata owner=\"http://freedesktop.org\">"
                    "<mime:mime-type type=\"text/plain\"/></metadata></info>\n  </bookmark>\n";
        return text + "</xbel>\n";
    }
    // Compares the exact bytes first, then has xmllint parse the file. A failed ASSERT here leaves
    // only this helper, not the calling test.
    void expect_valid_empty_list(const std::string& path)
    {
        EXPECT_EQ(read_file(path), desktop::kEmptyRecentDocuments);
        ASSERT_TRUE(installed("xmllint"));
        const auto lint = run_tool({"xmllint", "--noout", path});
        EXPECT_EQ(lint.status, 0) << lint.out;
    }
    // Runs after the base class constructor and before each test body, so the documents exist by
    // the time a list names them.
    std::vector<std::string> documents_ {make_file("report.txt", "report"), make_file("notes & ideas.txt", "notes")};
};

TEST_F(RecentDocuments, PopulatedListBecomesAValidEmptyOneAndTheDocumentsStay)
{
    const std::string list = desktop::recent_documents_path(env_);
    ASSERT_EQ(list, data_ + "/recently-used.xbel");
    write_file(list, populated_list());
    // A mode unlike the common 0644 and 0600, so a replacement file created with default
    // permissions would be noticed.
    ASSERT_EQ(::chmod(list.c_str(), 0640), 0);

    const auto result = desktop::clear_recent_documents(list);
    ASSERT_TRUE(result.ok) << result.message;
    expect_valid_empty_list(list);
    struct stat st {};
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(documents_[0]), "report");
    EXPECT_EQ(read_file(documents_[1]), "notes");
    EXPECT_EQ(names_in(data_), std::vector<std::string> {"recently-used.xbel"}) << "no temporary file left";
}

TEST_F(RecentDocuments, MissingListStaysMissingAndDefaultsToLocalShare)
{
    // With no data folder set, the path falls back to one below the home folder. Clearing a list
    // that is not there counts as success and must not create it.
    env_.xdg_data_home.clear();
    EXPECT_EQ(desktop::recent_documents_path(env_), home_ + "/.local/share/recently-used.xbel");
    const auto result = desktop::clear_recent_documents(desktop::recent_documents_path(env_));
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(exists_no_follow(home_ + "/.local/share/recently-used.xbel"));
}

TEST_F(RecentDocuments, LinkedListIsClearedWhereItLivesAndTheLinkStays)
{
    const std::string real = work_ + "/real.xbel";
    write_file(real, populated_list());
    const std::string list = data_ + "/recently-used.xbel";
    ASSERT_EQ(::symlink(real.c_str(), list.c_str()), 0);
    ASSERT_TRUE(desktop::clear_recent_documents(list).ok);
    // lstat looks at the link itself. Renaming a new file over the link's path would leave a
    // regular file here and the real list still full.
    struct stat st {};
    ASSERT_EQ(::lstat(list.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    expect_valid_empty_list(real);
}

TEST_F(RecentDocuments, UnwritableFolderIsAnErrorAndKeepsTheList)
{
    const std::string list = data_ + "/recently-used.xbel";
    write_file(list, populated_list());
    // The immutable flag stops root as well, whom plain permission bits would not hold back.
    if (!trash_ops_testing::set_immutable(data_, true))
        GTEST_SKIP() << "chattr +i is not available here";
    const auto result = desktop::clear_recent_documents(list);
    // Lifted before the checks, so the folder can be removed again whatever they find.
    trash_ops_testing::set_immutable(data_, false);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(data_), std::string::npos) << result.message;
    EXPECT_EQ(read_file(list), populated_list());
}

}  // namespace

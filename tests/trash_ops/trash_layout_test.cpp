// One rule for which trashes are used, shared by the counter, the writer,
// the lister and the emptier: the home trash folder may be a link (followed),
// while files/ and info/ of a trash must be real folders, else that trash is
// left alone by all four. A "precious" folder outside the trash must never
// change.
#include "trash/trash_counter.h"
#include "trash/linux/trash_empty.h"
#include "trash/linux/trash_put.h"
#include "trash/linux/volumes.h"

#include "tests/trash_ops/trash_fixture.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;
using trash_ops_testing::exists_no_follow;
using trash_ops_testing::names_in;
using trash_ops_testing::TrashFixture;

using Names = std::vector<std::string>;

// Every name under `root` with its contents or link target, in order: what
// must stay the same byte for byte.
std::string tree_checksum(const std::string& root)
{
    std::vector<std::string> parts;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        std::string part = path.substr(root.size()) + '\0';
        if (entry.is_symlink())
            part += "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            part += read_file(path);
        parts.push_back(part + '\0');
    }
    std::sort(parts.begin(), parts.end());
    std::string all;
    for (const auto& part : parts)
        all += part;
    return all;
}

void add_item(const std::string& trash, const std::string& name)
{
    write_file(trash + "/info/" + name + ".trashinfo",
               "[Trash Info]\nPath=/somewhere/" + name + "\nDeletionDate=2026-01-02T03:04:05\n");
    write_file(trash + "/files/" + name, "trashed " + name);
}

struct LayoutCase {
    const char* name;
    // Builds the home trash at `trash` with two items, the precious folder
    // `precious` beside it and, when needed, a trash moved to `moved`;
    // returns the trash folder the items really are in.
    std::function<std::string(const std::string& trash, const std::string& precious, const std::string& moved)> build;
    bool usable;
    std::string unusable_part;  // the folder named when not usable
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class TrashLayout : public TrashFixture, public ::testing::WithParamInterface<LayoutCase> {
protected:
    TrashLayout()
    {
        // No volumes: only the home trash counts and is emptied.
        write_file(tmp_ / "mountinfo", "");
        env_.mountinfo_path = tmp_ / "mountinfo";
        ::mkdir((tmp_ / "precious").c_str(), 0700);
        write_file(tmp_ / "precious/keep", "precious");
    }
};

TEST_P(TrashLayout, CounterWriterListerAndEmptierAgree)
{
    const LayoutCase& c = GetParam();
    const std::string precious_dir = tmp_ / "precious";
    const std::string real_trash = c.build(home_trash(), precious_dir, tmp_ / "moved");
    const std::string precious = tree_checksum(precious_dir);

    trash::TrashCounter counter(env_);
    EXPECT_EQ(counter.count_items(), c.usable ? 2u : 0u);

    const std::string item = make_file("new", "new item");
    const trash::TrashResult put = trash::TrashPutter(env_, {}).trash(item);
    EXPECT_EQ(put.trashed(), c.usable) << put.message;
    EXPECT_EQ(exists_no_follow(item), !c.usable);
    if (c.usable)
        EXPECT_EQ(put.trashed_as, real_trash + "/files/new");
    else
        EXPECT_EQ(put.outcome, trash::TrashOutcome::Failed) << "an unusable trash offers no deletion for good";

    const trash::TrashListing listing = trash::list_user_trash_contents(env_);
    EXPECT_EQ(listing.item_count(), c.usable ? 3u : 0u);
    const auto failures = trash::empty_trash(listing);
    if (c.usable) {
        EXPECT_TRUE(failures.empty()) << failures.front().path << ": " << failures.front().message;
        EXPECT_EQ(names_in(real_trash + "/files"), Names{});
        EXPECT_EQ(names_in(real_trash + "/info"), Names{});
        EXPECT_EQ(counter.count_items(), 0u);
    } else {
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures.front().path, home_trash() + "/" + c.unusable_part);
    }
    EXPECT_EQ(tree_checksum(precious_dir), precious) << "a folder outside the trash changed";
}

const LayoutCase kLayouts[] = {
    {"HomeTrashIsALinkToAFolderElsewhere",
     [](const std::string& trash, const std::string&, const std::string& moved) {
         fs::create_directories(moved + "/files");
         fs::create_directories(moved + "/info");
         add_item(moved, "a");
         add_item(moved, "b");
         fs::create_directory_symlink(moved, trash);
         return moved;
     },
     true, ""},
    {"FilesIsALinkToAFolderElsewhere",
     [](const std::string& trash, const std::string& precious, const std::string&) {
         fs::create_directories(trash + "/info");
         write_file(precious + "/a", "precious a");
         write_file(precious + "/b", "precious b");
         fs::create_directory_symlink(precious, trash + "/files");
         add_item(trash, "a");
         add_item(trash, "b");
         return trash;
     },
     false, "files"},
    {"InfoIsALinkToAFolderElsewhere",
     [](const std::string& trash, const std::string& precious, const std::string&) {
         fs::create_directories(trash + "/files");
         fs::create_directory_symlink(precious, trash + "/info");
         add_item(trash, "a");
         add_item(trash, "b");
         return trash;
     },
     false, "info"},
};

INSTANTIATE_TEST_SUITE_P(Trash, TrashLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace

#pragma once

#include "trash/linux/directory_events.h"
#include "trash/linux/name_set.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace trash {

// Follows the counted trashes through directory events, so that a count
// costs what changed rather than what the trash holds:
//
// - the layout: every folder on the way to each place a trash folder could
//   be is watched for the next name on that way (also for its attributes),
//   so a trash that appears, goes, is replaced or changes its access shows
//   as a layout change, which the counter answers by finding the trashes
//   again (a survey);
// - each counted info/ folder: its count is kept up to date from the
//   creations, removals and renames of its NAME.trashinfo entries, with the
//   names it holds (a NameSet), so that a rename onto a name already there
//   (GLib writes each info file under a temporary name and renames it onto
//   the name it reserved) replaces an entry and a rename onto a new name
//   adds one, whether it comes from the same folder, another watched one or
//   from outside. Changes made while a folder is read are taken from their
//   events afterwards: the names tell whether the pass saw each one.
//
// Any doubt makes a folder's count unknown, so it is read again in one pass:
// a lost event (queue overflow), the folder replaced, moved or removed, an
// event that does not fit the names held (a creation of a name held, a
// removal of one not held). One fstatat tells an exchange of two names from
// two renames in a row. An attribute change on the way (trash-cli sets the
// mode of info/ and files/ at every item it trashes) is a layout change only
// when the entry's type, owner, mode or access for this user changed.
//
// A folder that cannot be watched, or that lies on a file system whose events
// may miss changes (network and FUSE file systems, overlays), is not followed
// at all: its count comes from the caller's own checks. The way through such
// folders is checked instead: each folder on it is looked at again at every
// check_unwatched_ways(), and one that changed, or whose last look came
// within racy_span_seconds of its change (once, when that span is over), is
// a layout change. Not for use by two threads at once.
class WatchedTrashes final {
public:
    // With `watch_folders` false nothing is watched: every way is checked
    // and no info/ folder followed, as where no file system reports changes.
    explicit WatchedTrashes(bool watch_folders = true) : watch_folders_(watch_folders) {}

    // Reads the queued events without waiting.
    void catch_up();
    // Polls readable while events are queued.
    int event_signal() const { return events_.descriptor(); }

    // True when a survey is due: none made yet, the layout changed, or the
    // last one could not watch its way everywhere.
    bool layout_changed() const { return layout_changed_; }
    void note_layout_change() { layout_changed_ = true; }

    // A survey: begin_survey with every place a trash folder could be (its
    // info/ and files/) and the wall clock, then follow() each info/ folder
    // found, then end_survey(), which returns false when the layout changed
    // meanwhile (survey again).
    void begin_survey(const std::vector<std::string>& places, const std::timespec& now);
    // The folder's watch when it is followed, else -1.
    int follow(const std::string& info_dir);
    bool end_survey();

    // The count of a followed folder while it is known.
    std::optional<std::uint64_t> known_count(int watch) const;
    // True when some way is checked rather than watched: counts cannot
    // settle on events alone.
    bool checks_ways() const { return !checked_.empty(); }
    // Looks at every checked folder again; a change, or a re-check that came
    // due, is a layout change. A few lstat calls.
    void check_unwatched_ways(const std::timespec& now);
    // Around a full pass over a followed folder: pass_begins gives the set
    // that the pass fills with the names it counts (nothing when the folder
    // is no longer watched); pass_ended takes the pass's count and the changes
    // made meanwhile, after which the count is known unless the folder itself
    // changed or events were lost.
    NameSet* pass_begins(int watch);
    void pass_ended(int watch, std::uint64_t count);

private:
    // What decides whether a folder on the way leads to a trash this user
    // can read.
    struct EntryLook {
        int error = 0;  // lstat's errno; 0 when the entry is there
        dev_t device = 0;
        ino_t inode = 0;
        mode_t mode = 0;
        uid_t owner = 0;
        gid_t group = 0;
        bool readable = false;  // searchable and readable by this user (ACLs included)
        bool operator==(const EntryLook&) const = default;
    };
    // `with_access`: also whether this user may read and search it.
    static EntryLook look_at(const std::string& path, struct stat* st = nullptr, bool with_access = true);

    // A folder on an unwatched way, as it was at the survey.
    struct CheckedFolder {
        std::string path;
        EntryLook look;
        std::timespec modified{};
        std::timespec changed{};
        bool recheck = false;  // looked at within racy_span_seconds of its change
    };

    struct Watched {
        std::string way_dir;                                       // one path of the folder, for looks
        std::map<std::string, EntryLook, std::less<>> way_names;  // entries on the way to a trash
        bool on_way = false;                           // watched for the layout in this survey
        bool counted = false;                          // an info/ folder followed in this survey
        bool known = false;                            // `count` follows every change since a pass
        bool disturbed = false;  // the folder itself changed, or events were lost, since the pass began
        bool in_pass = false;
        // `entries` holds the name of every counted entry (the pass counted
        // as many names as it kept): renames can be followed.
        bool names_exact = false;
        std::uint64_t count = 0;
        NameSet entries;
        // Entries that changed while the pass ran, and whether each is there after its last change.
        std::vector<std::pair<std::string, bool>> changed_in_pass;
        std::string dir;  // the info/ folder, as followed
        // Names renamed away right after something was renamed onto them.
        std::vector<std::string> exchange_suspects;
    };

    void take(const DirectoryEvent& event);
    void check_way_attributes();
    bool check_folder(const std::string& path);  // false when nothing is there
    static void follow_entry(Watched& watched, const DirectoryEvent& event);
    static void settle_exchanges(Watched& watched);
    void forget_all_counts();
    void watch_way_to(const std::string& path);

    const bool watch_folders_;
    DirectoryEvents events_;
    std::unordered_map<int, Watched> watched_;
    bool layout_changed_ = true;
    bool watching_ = false;  // folders are watched in this survey
    std::vector<CheckedFolder> checked_;
    std::timespec survey_time_{};
    // Way names whose attributes changed: their looks are compared after the events are read.
    std::vector<std::pair<int, std::string>> attribute_changes_;
    // The last event read, when it was a counted entry renamed in.
    int arrival_watch_ = -1;
    std::string arrival_name_;
};

}  // namespace trash

#pragma once

#include "shell/linux/directory_events.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace shell {

// Follows the counted trashes through directory events, so that a count
// costs what changed rather than what the trash holds:
//
// - the layout: every folder on the way to each place a trash folder could
//   be is watched for the next name on that way (also for its attributes),
//   so a trash that appears, goes, is replaced or changes its access shows
//   as a layout change, which the counter answers by finding the trashes
//   again (a survey);
// - each counted info/ folder: its count is kept up to date from the
//   creations, removals and renames of its NAME.trashinfo entries.
//
// Any doubt makes a folder's count unknown, so it is read again in one pass:
// a lost event (queue overflow), the folder replaced, moved or removed, an entry renamed onto a name that may have existed, a
// change during the pass itself. A folder that cannot be watched, or that
// lies on a file system whose events may miss changes (network and FUSE file
// systems, overlays), is not followed at all: its count comes from the
// caller's own checks. Not for use by two threads at once.
class WatchedTrashes final {
public:
    // Reads the queued events without waiting.
    void catch_up();
    // Polls readable while events are queued.
    int event_signal() const { return events_.descriptor(); }

    // True when a survey is due: none made yet, the layout changed, or the
    // last one could not watch its way everywhere.
    bool layout_changed() const { return layout_changed_; }
    void note_layout_change() { layout_changed_ = true; }

    // A survey: begin_survey with every place a trash folder could be (its
    // info/ and files/), then follow() each info/ folder found, then
    // end_survey(), which returns false when the layout changed meanwhile
    // (survey again).
    void begin_survey(const std::vector<std::string>& places);
    // The folder's watch when it is followed, else -1.
    int follow(const std::string& info_dir);
    bool end_survey();

    // The count of a followed folder while it is known.
    std::optional<std::uint64_t> known_count(int watch) const;
    // Around a full pass over a followed folder: the count becomes known
    // when nothing changed in the folder while it was read.
    void pass_begins(int watch);
    void pass_ended(int watch, std::uint64_t count);

private:
    struct Watched {
        std::set<std::string, std::less<>> names;  // entries on the way to a trash
        bool on_way = false;                       // watched for the layout in this survey
        bool counted = false;                      // an info/ folder followed in this survey
        bool known = false;                        // `count` follows every change since a pass
        bool disturbed = false;  // a counted entry changed since the pass began
        std::uint64_t count = 0;
    };

    void take(const DirectoryEvent& event);
    void forget_all_counts();
    void watch_way_to(const std::string& path);

    DirectoryEvents events_;
    std::unordered_map<int, Watched> watched_;
    bool layout_changed_ = true;
    bool reliable_ = false;  // the last survey watched every way it had to
};

}  // namespace shell

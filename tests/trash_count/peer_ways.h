#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace trash_count_test {

// How other programs put an item into a trash, as their system calls show:
// - trash-cli's trash-put: info/NAME.trashinfo created with O_EXCL and
//   written, then the item renamed into files/NAME;
// - KDE's trash worker (kioclient5 move ITEM trash:/): the same, and for a
//   folder the trash's directorysizes rewritten through a temporary file;
// - GLib (gio trash, send2trash, Nautilus, Thunar, pcmanfm):
//   info/NAME.trashinfo reserved empty with O_EXCL, the text written to
//   info/NAME.trashinfo.XXXXXX, that renamed onto the reserved name, then
//   the item renamed into files/NAME.
enum class PeerWay { TrashCli, Kde, Glib };

const std::vector<PeerWay>& all_peer_ways();
std::string peer_way_name(PeerWay way);
void PrintTo(PeerWay way, std::ostream* out);

// One item on its way into a trash, one system call at a time, so that a
// test can count between any two of them.
class PeerTrashing final {
public:
    // `item` (a file or folder) goes into `trash_dir` as NAME.
    PeerTrashing(PeerWay way, std::string trash_dir, std::string item, std::string name);

    bool done() const { return next_ >= steps().size(); }
    // Takes the next step and says what it did; a step that fails (the
    // trash moved away meanwhile) ends the trashing, as the peers give up.
    std::string step();
    // Takes every remaining step.
    void finish();

private:
    const std::vector<std::string>& steps() const;
    bool take(const std::string& what);

    PeerWay way_;
    std::string trash_dir_, item_, name_;
    std::size_t next_ = 0;
};

}  // namespace trash_count_test

#pragma once
// What one trial of the trash stress test is made of: its folders, its
// originals, and the small file helpers the peers and the check share.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace trash_stress {

constexpr std::string_view kInfoSuffix = ".trashinfo";

// A file or folder made for the trial: where it was, and what identifies it
// wherever it goes (its inode, kept by every move within the file system).
struct Original {
    std::string path;
    bool folder = false;
    ino_t ino = 0;
    std::string print;  // its fingerprint when made
    std::size_t top_entries = 0;  // a folder's own entries when made
};

struct Folders {
    std::string root, home, data, trash, work, records, logs, stop, mountinfo, paths;
    std::string emptying;  // there while the driver empties the trash
};

// Trees of hundreds of files are named "tNNNNN.tree" (NNNNN their index
// among the originals); the index of such a name in files/, or -1.
int tree_index(const std::string& name);

// A fresh folder under $TMPDIR (or /tmp) with the trial's HOME, XDG_DATA_HOME,
// originals, records, logs and an empty mount table. With `own_volume` (in a
// mount namespace of the test's own) the folder is a tmpfs volume of its own,
// so that the trash of that volume, which a peer may make (trash-put does for
// a file that went away under it), is inside the folder too.
Folders make_folders(bool own_volume);
// Removes the trial's folder, or keeps it (a copy on the disk when it was a
// volume of its own, which ends with the namespace) and returns where.
std::string release_folders(const Folders& f, bool own_volume, bool keep);
// `items` originals: files of a few sizes, some with names that need
// percent-encoding, folders with a subfolder, and a few trees of hundreds of
// files, spread over ten folders.
std::vector<Original> make_originals(const Folders& f, int items, std::mt19937& random);

// The whole of a file, not following a link; nothing when it cannot be read.
std::optional<std::string> read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
// One line to a log opened for appending.
void append_line(int fd, const std::string& line);
// Sorted names in a folder (empty when it cannot be read).
std::vector<std::string> names_in(const std::string& dir);
bool exists(const std::string& path);
std::int64_t mtime_ns(const struct stat& st);
// What a file or folder holds, names and bytes, to tell it is unchanged.
std::string fingerprint(const std::string& path);
// Bytes written as two hex digits each ("-" for none), as the driver writes names.
std::string unhex(const std::string& text);
// The first Path= of an info file's text, decoded.
std::optional<std::string> info_path(const std::string& text);

}  // namespace trash_stress

/*
 * Replays, step by step, how three kinds of trash program put an item into a trash, so that a
 * caller can look at the trash in between. steps() gives the ordered step names for a way, step()
 * passes the name at next_ to take(), which does the file work, and the outcome moves next_ on by
 * one or to the end. The names tie steps() to take(), so both must spell them alike.
 */
#include "tests/trash_count/peer_ways.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trash_count_test {

namespace {

std::string info_text(const std::string& item)
{
    return "[Trash Info]\nPath=" + item + "\nDeletionDate=2024-01-01T00:00:00\n";
}

bool create_exclusive(const std::string& path, const std::string& text, int flags, mode_t mode)
{
    // O_EXCL makes the call fail when the name is taken, so an info file already there ends the
    // trashing instead of being overwritten.
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // Empty text skips the write, because the reserving step opens its file read-only.
    const bool written = text.empty() || ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

bool is_folder(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a trashed link to a folder does not count as a folder.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

const std::vector<PeerWay>& all_peer_ways()
{
    static const std::vector<PeerWay> ways{PeerWay::TrashCli, PeerWay::Kde, PeerWay::Glib};
    return ways;
}

std::string peer_way_name(PeerWay way)
{
    switch (way) {
    case PeerWay::TrashCli:
        return "trash-cli";
    case PeerWay::Kde:
        return "KDE";
    case PeerWay::Glib:
        return "GLib";
    }
    return "?";
}

void PrintTo(PeerWay way, std::ostream* out) { *out << peer_way_name(way); }

PeerTrashing::PeerTrashing(PeerWay way, std::string trash_dir, std::string item, std::string name)
    : way_(way), trash_dir_(std::move(trash_dir)), item_(std::move(item)), name_(std::move(name))
{
}

const std::vector<std::string>& PeerTrashing::steps() const
{
    static const std::vector<std::string> cli{"write info", "move item"};
    static const std::vector<std::string> kde{"write info", "move item", "update directorysizes"};
    static const std::vector<std::string> glib{"reserve info", "write temporary", "rename onto reserved", "move item"};
    switch (way_) {
    case PeerWay::TrashCli:
        return cli;
    case PeerWay::Kde:
        return kde;
    case PeerWay::Glib:
        break;
    }
    return glib;
}

bool PeerTrashing::take(const std::string& what)
{
    const std::string info = trash_dir_ + "/info/" + name_ + ".trashinfo";
    const std::string temporary = info + ".Y64M03";
    if (what == "write info")
        return create_exclusive(info, info_text(item_), O_WRONLY, 0600);
    if (what == "reserve info")
        return create_exclusive(info, "", O_RDONLY, 0666);
    if (what == "write temporary")
        return create_exclusive(temporary, info_text(item_), O_RDWR, 0600);
    if (what == "rename onto reserved")
        return ::rename(temporary.c_str(), info.c_str()) == 0;
    // The result of mkdir is ignored because files/ may already exist; if it could not be made,
    // the rename below fails.
    if (what == "move item") {
        ::mkdir((trash_dir_ + "/files").c_str(), 0700);
        if (::rename(item_.c_str(), (trash_dir_ + "/files/" + name_).c_str()) == 0)
            return true;
        ::unlink(info.c_str());  // each of them takes its info file back
        return false;
    }
    // "update directorysizes": only for a folder, through a temporary file.
    if (!is_folder(trash_dir_ + "/files/" + name_))
        return true;
    const std::string sizes = trash_dir_ + "/directorysizes";
    const std::string sizes_temporary = sizes + ".XaXbXc";
    return create_exclusive(sizes_temporary, "4096 1704067200 " + name_ + "\n", O_WRONLY, 0600)
           && ::rename(sizes_temporary.c_str(), sizes.c_str()) == 0;
}

std::string PeerTrashing::step()
{
    // The index is unchecked, so step() may be called only while done() is false, as finish()
    // does.
    const std::string what = steps()[next_];
    const bool ok = take(what);
    // A failure jumps to the end: for Kde, failing at step 0 sets next_ to 3, so done() holds and
    // the later steps are not tried.
    next_ = ok ? next_ + 1 : steps().size();
    return peer_way_name(way_) + " trashing " + name_ + ": " + what + (ok ? "" : " (failed, gave up)");
}

void PeerTrashing::finish()
{
    while (!done())
        step();
}

}  // namespace trash_count_test

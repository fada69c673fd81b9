/*
 * Builds the folder tree and the originals of one trial, tears the tree down again, and reads and
 * decodes what the programs in the trial leave behind. make_folders comes first because its paths
 * feed everything else; make_originals then fills the work folder and records each item's inode
 * and fingerprint, the baseline for later comparison. The helpers keep no state between calls and
 * look at paths without following a final symbolic link where a link could mislead them.
 * release_folders comes last and decides whether anything outlives the trial.
 */
#include "tests/stress/stress_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

namespace trash_stress {

std::optional<std::string> read_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

void write_file(const std::string& path, const std::string& text)
{
    // The flush pushes buffered bytes out while the stream can still be tested. A failed open ends
    // in the same exception, since the stream stays in its failed state.
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

void append_line(int fd, const std::string& line)
{
    // The newline is joined on first so that the whole line goes out in a single write call, not
    // as two pieces that another writer to the log could come between.
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
}

std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(d);
    }
    // readdir gives no fixed order, and fingerprint needs the same order each time to compare
    // equal.
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(const std::string& path)
{
    // lstat makes a dangling symbolic link count as present.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::int64_t mtime_ns(const struct stat& st)
{
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Recursive: a folder holding one file "a" with the text "x" gives "d{a:fx;}". Times, modes and
// inodes stay out, so a move leaves the result unchanged.
std::string fingerprint(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "(missing)";
    if (S_ISREG(st.st_mode))
        return "f" + read_file(path).value_or("(unreadable)");
    if (!S_ISDIR(st.st_mode))
        return "(other)";
    std::string print = "d{";
    for (const auto& name : names_in(path))
        print += name + ":" + fingerprint(path + "/" + name) + ";";
    return print + "}";
}

namespace {

// Expects a hex digit. Setting bit 0x20 folds upper case to lower, so 'C' and 'c' both give 12.
int from_hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

std::string percent_decode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it is kept as it stands. Decoding is a single pass:
        // "%2541" becomes "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(from_hex(text[i + 1]) * 16 + from_hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string unhex(const std::string& text)
{
    if (text == "-")
        return {};
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(from_hex(text[i]) * 16 + from_hex(text[i + 1]));
    return out;
}

std::optional<std::string> info_path(const std::string& text)
{
    std::istringstream in(text);
    // Only a line that begins with "Path=" matches, and the first one wins.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Path=", 0) == 0)
            return percent_decode(line.substr(5));
    return std::nullopt;
}

int tree_index(const std::string& name)
{
    // The shortest match, "t00012.tree", has 11 characters. Anything after ".tree" is accepted, so
    // a name given a suffix in the trash still maps to 12.
    if (name.size() < 11 || name[0] != 't' || name.compare(6, 5, ".tree") != 0)
        return -1;
    int index = 0;
    for (std::size_t i = 1; i < 6; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return -1;
        index = index * 10 + (name[i] - '0');
    }
    return index;
}

Folders make_folders(bool own_volume)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/trashlet-stress-XXXXXX";
    // mkdtemp replaces the X's in place, so templ holds the real path from here on.
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    // Mounted before any subfolder is made; a later mount would hide them.
    if (own_volume && ::mount("trashlet-stress", templ.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700") != 0)
        throw std::runtime_error("mount tmpfs on " + templ + ": " + std::strerror(errno));
    Folders f;
    f.root = templ;
    f.home = f.root + "/home";
    f.data = f.home + "/.local/share";
    f.trash = f.data + "/Trash";
    f.work = f.root + "/work";
    f.records = f.root + "/records";
    f.logs = f.root + "/logs";
    f.stop = f.root + "/stop";
    f.mountinfo = f.root + "/mountinfo";
    f.paths = f.root + "/paths";
    f.emptying = f.root + "/emptying";
    // The stop and emptying paths are only named here, because their mere existence is a signal to
    // the peers.
    for (const auto& dir : {f.data, f.work, f.records, f.logs})
        std::filesystem::create_directories(dir);
    write_file(f.mountinfo, "");
    return f;
}

std::string release_folders(const Folders& f, bool own_volume, bool keep)
{
    std::error_code ignored;
    std::string kept = f.root;
    if (own_volume) {
        if (keep) {
            kept = f.root + "-kept";
            // The copy has to precede the unmount, after which the volume's contents can no longer
            // be reached by this path.
            std::filesystem::copy(f.root, kept,
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                                  ignored);
        }
        ::umount2(f.root.c_str(), MNT_DETACH);
        std::filesystem::remove_all(f.root, ignored);
    } else if (!keep) {
        std::filesystem::remove_all(f.root, ignored);
    }
    return keep ? kept : std::string();
}

std::vector<Original> make_originals(const Folders& f, int items, std::mt19937& random)
{
    std::vector<Original> originals;
    for (int d = 0; d < 10; ++d)
        std::filesystem::create_directories(f.work + "/d" + std::to_string(d));
    // With 1500 items, indexes 0 to 6 are trees, 7 to 36 are folders and the rest are files.
    // tree_index relies on the number in a tree's name being its index in the returned vector.
    const int trees = std::max(2, items / 200);
    const int folders = trees + std::max(2, items / 50);
    for (int i = 0; i < items; ++i) {
        char name[64];
        const bool tree = i < trees;
        const bool folder = i < folders;
        // The "%41" is literal text in the name, which shows up a decoder that runs twice or not
        // at all.
        std::snprintf(name, sizeof name, tree ? "t%05d.tree" : folder ? "g%05d%s.dir" : "f%05d%s.txt", i,
                      i % 7 == 3 ? " %41 \xC3\xA9" : "");
        Original o;
        o.path = f.work + "/d" + std::to_string(i % 10) + "/" + name;
        o.folder = folder;
        if (tree) {
            // Most files at the top, the rest in two subfolders.
            for (const char* sub : {"/a", "/b"})
                std::filesystem::create_directories(o.path + sub);
            const int files = std::uniform_int_distribution<int>(200, 400)(random);
            for (int k = 0; k < files; ++k)
                write_file(o.path + (k % 4 == 1 ? "/a/" : k % 4 == 2 ? "/b/" : "/") + "leaf" + std::to_string(k),
                           "tree " + std::to_string(i) + " leaf " + std::to_string(k) + "\n");
        } else if (folder) {
            std::filesystem::create_directories(o.path + "/sub");
            const int files = std::uniform_int_distribution<int>(1, 12)(random);
            for (int k = 0; k < files; ++k)
                write_file(o.path + (k % 3 == 2 ? "/sub/" : "/") + "part" + std::to_string(k),
                           "folder " + std::to_string(i) + " part " + std::to_string(k) + "\n");
        } else {
            write_file(o.path, "item " + std::to_string(i) + "\n" +
                                   std::string(std::uniform_int_distribution<int>(0, 600)(random), 'x'));
        }
        struct stat st {};
        ::lstat(o.path.c_str(), &st);
        o.ino = st.st_ino;
        o.print = fingerprint(o.path);
        // Counted before any peer starts, including the subfolders: a tree of 200 files has 100 at
        // its top plus "a" and "b", so 102. AimedRestore takes a lower count as a sign of
        // deletion.
        o.top_entries = folder ? names_in(o.path).size() : 0;
        originals.push_back(std::move(o));
    }
    std::string list, manifest;
    for (const auto& o : originals) {
        list += o.path + "\n";
        manifest += std::to_string(o.ino) + " " + o.path + "\n";
    }
    write_file(f.paths, list);
    write_file(f.root + "/originals", manifest);  // for reading a failed trial
    return originals;
}

}  // namespace trash_stress

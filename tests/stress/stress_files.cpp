/*
 * Builds the folder tree and originals of one trial, and holds the helpers that read, list,
 * compare and decode files. make_folders comes first, since make_originals writes below its work
 * folder and leaves the list of paths at f.paths. The helpers share no state. Reading takes a
 * missing file as an ordinary answer (nullopt, an empty list, "(missing)"), because other
 * processes move and delete things between two calls, while a failure to create or write throws.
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
#include <unistd.h>

namespace trash_stress {

std::optional<std::string> read_file(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so a link
    // gives nullopt and not its target's text.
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
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushed here because an error met later, in the stream's destructor, would go unnoticed.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

void append_line(int fd, const std::string& line)
{
    // Text and newline go out in a single write, so that with O_APPEND no other writer's line
    // lands between them.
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
    // readdir promises no order, and fingerprint needs the same one each time to give equal
    // folders equal prints.
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(const std::string& path)
{
    // lstat looks at the name itself, so a dangling link counts as existing.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::int64_t mtime_ns(const struct stat& st)
{
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Recurses into folders, whose names are part of the print: a folder with a file "a" holding "hi"
// and an empty subfolder "s" gives "d{a:fhi;s:d{};}". A link is not followed and gives "(other)".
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

// Expects a hex digit and checks nothing. The 0x20 bit turns upper case into lower: 'C' becomes
// 'c', then 2 + 10 = 12.
int from_hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

std::string percent_decode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it stays as it is. Decoded bytes are not looked at
        // again, so "%2541" gives "%41" and not "A".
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
    // Takes digits in pairs: "4a6B" gives the bytes 0x4a and 0x6b. A single digit left at the end
    // is dropped.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(from_hex(text[i]) * 16 + from_hex(text[i + 1]));
    return out;
}

std::optional<std::string> info_path(const std::string& text)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Path=", 0) == 0)
            return percent_decode(line.substr(5));
    return std::nullopt;
}

Folders make_folders()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/trashlet-stress-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so templ holds the real path
    // afterwards.
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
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
    // The trash folder is not made here, only its path is set; until something creates it,
    // names_in finds it empty.
    for (const auto& dir : {f.data, f.work, f.records, f.logs})
        std::filesystem::create_directories(dir);
    write_file(f.mountinfo, "");
    return f;
}

std::vector<Original> make_originals(const Folders& f, int items, std::mt19937& random)
{
    std::vector<Original> originals;
    for (int d = 0; d < 10; ++d)
        std::filesystem::create_directories(f.work + "/d" + std::to_string(d));
    // The first indexes become folders: 30 of 1500 items, and never fewer than 2.
    const int folders = std::max(2, items / 50);
    for (int i = 0; i < items; ++i) {
        char name[64];
        const bool folder = i < folders;
        // Every seventh name, from index 3, holds a space, a literal "%41" and a two-byte UTF-8
        // letter; decoding it once too often would turn "%41" into "A".
        std::snprintf(name, sizeof name, folder ? "g%05d%s.dir" : "f%05d%s.txt", i, i % 7 == 3 ? " %41 \xC3\xA9" : "");
        Original o;
        o.path = f.work + "/d" + std::to_string(i % 10) + "/" + name;
        o.folder = folder;
        if (folder) {
            std::filesystem::create_directories(o.path + "/sub");
            const int files = std::uniform_int_distribution<int>(1, 12)(random);
            // Parts 2, 5, 8 and 11 go into sub, which therefore stays empty when only one or two
            // files are drawn.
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
        // Taken once the content is complete, since any later write would change the print.
        o.print = fingerprint(o.path);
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

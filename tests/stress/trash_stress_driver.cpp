// The stress test's driver: the program's own trashing and emptying code, with
// no window, in cycles that the stress test kills at a random moment.
//
//   trash_stress_driver PATHS MOUNTINFO RECORDS SEED CYCLES
//
// Each cycle drops a random share of the items named in PATHS (one path a
// line) that are still where they were, with trash::TrashPutter::trash_all;
// then lists every trash of the user with trash::list_user_trash_contents,
// writes that listing to RECORDS/listing-N (whole, flushed, before anything is
// deleted) and empties what it lists with trash::empty_trash. The trash is
// found from HOME and XDG_DATA_HOME, the volumes from the mount table MOUNTINFO
// (an empty one keeps the emptying to the home trash).
// On standard output, one line as each step begins and ends:
//   P N / p N TRASHED    the drop of cycle N
//   E N / e N            the emptying of cycle N (after its listing is written)
//   z 0                  all cycles done: it waits to be killed
#include "trash/linux/trash_empty.h"
#include "trash/linux/trash_put.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void say(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
}

std::string hex(const std::string& bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    return out.empty() ? "-" : out;
}

// One line a trash ("T DIR-HEX") and one a listed entry:
// "NAME-HEX HAS_FILE HAS_INFO FILE_DEV FILE_INO INFO_DEV INFO_INO INFO_SIZE INFO_MTIME_NS".
bool write_listing(const trash::TrashListing& listing, const std::string& path)
{
    std::string text;
    for (const auto& dir : listing.dirs) {
        text += "T " + hex(dir.dir) + "\n";
        for (const auto& e : dir.entries)
            text += hex(e.name) + " " + std::to_string(e.has_file) + " " + std::to_string(e.has_info) + " " +
                    std::to_string(e.file_dev) + " " + std::to_string(e.file_ino) + " " + std::to_string(e.info_dev) +
                    " " + std::to_string(e.info_ino) + " " + std::to_string(e.info_size) + " " +
                    std::to_string(e.info_mtime_ns) + "\n";
    }
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s PATHS MOUNTINFO RECORDS SEED CYCLES\n", argv[0]);
        return 2;
    }
    std::vector<std::string> all;
    {
        std::ifstream in(argv[1]);
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
    }
    trash::TrashEnvironment env = trash::environment_from_process();
    env.mountinfo_path = argv[2];
    const std::string records = argv[3];
    std::mt19937 random(static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
    const int cycles = std::atoi(argv[5]);

    for (int cycle = 0; cycle < cycles; ++cycle) {
        std::vector<std::string> present;
        struct stat st {};
        for (const auto& path : all)
            if (::lstat(path.c_str(), &st) == 0)
                present.push_back(path);
        // A random share of up to half, in the order given, of at least 100
        // items where there are as many, so that later cycles have items too.
        const std::size_t least = std::min<std::size_t>(100, present.size());
        const std::size_t count =
            std::uniform_int_distribution<std::size_t>(least, std::max(least, present.size() / 2))(random);
        std::vector<std::string> drop;
        for (std::size_t i = 0; i < present.size() && drop.size() < count; ++i)
            if (std::uniform_int_distribution<std::size_t>(0, present.size() - i - 1)(random) < count - drop.size())
                drop.push_back(present[i]);

        say("P " + std::to_string(cycle));
        trash::TrashPutter putter(env);
        std::size_t trashed = 0;
        for (const auto& result : putter.trash_all(drop))
            trashed += result.trashed() ? 1 : 0;
        say("p " + std::to_string(cycle) + " " + std::to_string(trashed));

        const trash::TrashListing listing = trash::list_user_trash_contents(env);
        if (!write_listing(listing, records + "/listing-" + std::to_string(cycle))) {
            std::perror("trash_stress_driver: the listing cannot be written");
            return 1;
        }
        say("E " + std::to_string(cycle));
        trash::empty_trash(listing);
        say("e " + std::to_string(cycle));
    }
    // Done: the kill meets an idle program.
    say("z 0");
    for (;;)
        ::pause();
}

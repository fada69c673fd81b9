/*
 * Builds the trash environment from the process, falling back to the password database when HOME
 * is unset or empty.
 */
#include "trash/linux/environment.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace trash {

namespace {

std::string home_from_password_database(uid_t uid)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when it knows no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with `found` null. pw_dir points into `buffer`, so it is
    // copied into the returned string before the buffer goes.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

TrashEnvironment environment_from_process()
{
    TrashEnvironment env;
    env.uid = ::getuid();
    const char* home = std::getenv("HOME");
    env.home = (home && *home) ? std::string(home) : home_from_password_database(env.uid);
    // The base directory rules make a relative XDG_DATA_HOME invalid: use the default then.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && data_home[0] == '/')
        env.xdg_data_home = data_home;
    return env;
}

}  // namespace trash

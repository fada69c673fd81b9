#include "shell/environment.h"

#include <cstdlib>

namespace shell {

// The shell finds the recycle bins itself; only the profile folder is kept.
TrashEnvironment environment_from_process()
{
    TrashEnvironment env;
    if (const char* profile = std::getenv("USERPROFILE"))
        env.home = profile;
    return env;
}

}  // namespace shell

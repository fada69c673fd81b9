#pragma once

#include <string>

// While one lives, a toolkit that cannot start its display platform (an
// unknown -platform, a plugin that does not load, a display that went away
// after it was asked) ends the program with a message and exit status 1,
// where Qt would abort (status 134) and suggest reinstalling. Qt's own
// messages before it still say what failed. One at a time, around the
// toolkit's start.
class PlatformStartGuard final {
public:
    // `platform` names the platform chosen (QT_QPA_PLATFORM or -platform),
    // empty for the toolkit's default.
    explicit PlatformStartGuard(std::string platform);
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

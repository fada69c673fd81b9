#pragma once

#include <QString>

// Where the settings file lies: beside the executable (its name with the
// extension ".ini") when that file exists, or when the folder is writable and
// (Linux) not inside a system prefix, as for a build run in place; otherwise
// $XDG_CONFIG_HOME/trashlet/trashlet.ini, on Windows
// %APPDATA%\Trashlet\trashlet.ini. Worked out at the first call (the
// settings' load at start-up) and kept for the run.
QString SettingsFilePath();

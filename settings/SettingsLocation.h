#pragma once

#include <QString>

// Where the settings file lies: beside the executable (its name with the
// extension ".ini") when that file exists or the folder is writable, as for
// a build run in place; otherwise the same name under $XDG_CONFIG_HOME.
// Worked out anew at each call.
QString SettingsFilePath();

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

class TIniFile;

// Every setting of the gadget, with its default: what the settings file
// holds, read and written as a whole.
struct GadgetSettings {
    std::int32_t left = 0;
    std::int32_t top = 0;
    bool autoUpdate = false;
    bool topMost = false;
    std::string tile = "-1";  // "-1": the built-in tile (a path in the local encoding)
    bool locked = false;  // the tile stays where it is (the Lock command)
    bool emptyingAnimation = true;
    std::int32_t countColor = 0x000000;   // colours as 0x00BBGGRR: a black count
    std::int32_t shadowColor = 0xFFFFFF;  // on a white shadow
    bool trayIcon = true;
    std::int32_t itemLimit = 30;  // the count from which the fuller look shows
    std::uint32_t interval = 5000;  // milliseconds
};

namespace settings_keys {

inline constexpr const char* kSection = "Config";

// How a key is kept in the file: an integer, a switch, a string, or the
// interval, an unsigned 32-bit count stored as the signed integer of the same
// bit pattern (-1 is 4294967295 ms).
using Field = std::variant<std::int32_t GadgetSettings::*, bool GadgetSettings::*, std::string GadgetSettings::*,
                           std::uint32_t GadgetSettings::*>;

struct Key {
    const char* name;
    Field field;
};

// The keys in the order in which a save writes them.
inline const std::array<Key, 12> kKeys{{
    {"Left", &GadgetSettings::left},
    {"Top", &GadgetSettings::top},
    {"AutoUpdate", &GadgetSettings::autoUpdate},
    {"TopMost", &GadgetSettings::topMost},
    {"Tile", &GadgetSettings::tile},
    {"Position", &GadgetSettings::locked},
    {"Anime", &GadgetSettings::emptyingAnimation},
    {"Color1", &GadgetSettings::countColor},
    {"Color2", &GadgetSettings::shadowColor},
    {"TrayIcon", &GadgetSettings::trayIcon},
    {"Object", &GadgetSettings::itemLimit},
    {"Interval", &GadgetSettings::interval},
}};

}  // namespace settings_keys

// Every key from the file; a missing or unreadable one gives its default.
GadgetSettings ReadGadgetSettings(const TIniFile& file);

// Every key to the file in the table's order, with one replace of the file.
// Throws EIniFileException ("Unable to write to ...") when the file cannot be
// written (nothing is written then) or a value cannot be stored (the keys
// before it are written, it and the ones after it are not).
void WriteGadgetSettings(TIniFile& file, const GadgetSettings& settings);

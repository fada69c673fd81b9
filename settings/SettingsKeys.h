#pragma once

// Every key of the settings file with its default, in the order in which a
// save writes them. All live in one section.
namespace settings_keys {

inline constexpr const char* kSection = "Config";

struct IntegerKey {
    const char* name;
    int fallback;
};
struct BooleanKey {
    const char* name;
    bool fallback;
};
struct StringKey {
    const char* name;
    const char* fallback;
};

inline constexpr IntegerKey kLeft{"Left", 0};
inline constexpr IntegerKey kTop{"Top", 0};
inline constexpr BooleanKey kAutoUpdate{"AutoUpdate", false};
inline constexpr BooleanKey kTopMost{"TopMost", false};
// "-1" means: the built-in tile.
inline constexpr StringKey kTile{"Tile", "-1"};
inline constexpr BooleanKey kPosition{"Position", false};
inline constexpr BooleanKey kAnime{"Anime", true};
// Colours as 0x00BBGGRR: black count on a white shadow.
inline constexpr IntegerKey kColor1{"Color1", 0};
inline constexpr IntegerKey kColor2{"Color2", 16777215};
inline constexpr BooleanKey kTrayIcon{"TrayIcon", true};
inline constexpr IntegerKey kObject{"Object", 30};
// Milliseconds; stored as the signed number of the same 32-bit pattern.
inline constexpr IntegerKey kInterval{"Interval", 5000};

}  // namespace settings_keys

// One save of the gadget's settings: the twelve keys written with one replace
// of the file, against the anchor of the same twelve keys written one call
// each (a read, a parse and a replace per key, as saves went before), on a
// settings file as the gadget leaves it and on one with 1 MiB of other
// sections.
#include "framework/IniFiles.h"
#include "settings/GadgetSettings.h"
#include "tests/bench/bench_groups.h"
#include "tests/bench/ratio.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <string>

namespace bench {
namespace {

std::string make_settings_file(const std::string& dir, std::size_t padding)
{
    const std::string path = dir + "/trashlet.ini";
    std::ofstream out(path);
    for (std::size_t written = 0, i = 0; written < padding; ++i) {
        const std::string line = "[Other" + std::to_string(i) + "]\nKey=" + std::string(100, 'x') + "\n";
        out << line;
        written += line.size();
    }
    out << "[Config]\nLeft=100\nTop=200\n";
    return path;
}

GadgetSettings moved_settings(int round)
{
    GadgetSettings settings;
    settings.left = round % 1000;
    settings.top = round % 700;
    return settings;
}

void save_key_by_key(TIniFile& file, const GadgetSettings& s)
{
    file.WriteInteger("Config", "Left", s.left);
    file.WriteInteger("Config", "Top", s.top);
    file.WriteBool("Config", "AutoUpdate", s.autoUpdate);
    file.WriteBool("Config", "TopMost", s.topMost);
    file.WriteString("Config", "Tile", s.tile);
    file.WriteBool("Config", "Position", s.locked);
    file.WriteBool("Config", "Anime", s.emptyingAnimation);
    file.WriteInteger("Config", "Color1", s.countColor);
    file.WriteInteger("Config", "Color2", s.shadowColor);
    file.WriteBool("Config", "TrayIcon", s.trayIcon);
    file.WriteInteger("Config", "Object", s.itemLimit);
    file.WriteInteger("Config", "Interval", static_cast<int>(s.interval));
}

}  // namespace

void run_save_bench(bool quick)
{
    for (const std::size_t padding : {std::size_t{0}, std::size_t{1} << 20}) {
        const testing_support::TempDir dir;
        TIniFile file(make_settings_file(dir.path(), padding));
        int round = 0;
        const auto timed = [&](auto save) {
            const GadgetSettings settings = moved_settings(++round);
            const Clock::time_point start = Clock::now();
            save(settings);
            return seconds_since(start);
        };
        const PairedTimes times = interleave(
            quick ? 5 : 20, [&] { return timed([&](const GadgetSettings& s) { WriteGadgetSettings(file, s); }); },
            [&] { return timed([&](const GadgetSettings& s) { save_key_by_key(file, s); }); }, 2);
        const std::string name = padding ? "save_1MiB_file_vs_key_by_key" : "save_vs_key_by_key";
        print_ratio(name, times);
        print_time(name + "_one_replace", times.ours, "ms");
        print_time(name + "_key_by_key", times.anchor, "ms");
    }
}

}  // namespace bench

// The gadget's settings read and written as a whole: one replace of the file
// per save, the refusal rule, and the interval's bit pattern.
#include "framework/IniFiles.h"
#include "framework/SysUtils.h"
#include "settings/GadgetSettings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    // A file that can't be opened inserts no characters, so a missing file reads as an empty
    // string, not as an error.
    text << in.rdbuf();
    return text.str();
}

// How many times a file was renamed into `dir` while `action` ran.
template <class Action>
int renames_into(const std::string& dir, Action action)
{
    // The watch is in place before the action runs, so its events queue up in the kernel.
    // Non-blocking mode lets the read loop below stop once that queue is empty instead of waiting
    // for more.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    // Only names that arrive by a rename are reported; writing the file in place would count as 0.
    EXPECT_GE(::inotify_add_watch(fd, dir.c_str(), IN_MOVED_TO), 0);
    action();
    int renames = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            renames += (event->mask & IN_MOVED_TO) != 0;
            // Events vary in size: `len` bytes of name follow each header, so the step must
            // include them to land on the next event.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(fd);
    return renames;
}

TEST(GadgetSettings, OneSaveIsOneReplaceOfTheFileWithEveryKeyInOrder)
{
    const testing_support::TempDir dir;
    const std::string path = dir / "trashlet.ini";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is opened below.
    std::ofstream(path) << "[Config]\nTop=9\n[Other]\nKey=kept\n";
    TIniFile file(path);
    GadgetSettings settings;
    settings.left = 12;
    settings.top = -3;
    EXPECT_EQ(renames_into(dir.path(), [&] { WriteGadgetSettings(file, settings); }), 1);
    // Top stays ahead of Left because it was already in the section: its 9 is replaced in place,
    // while the new keys are appended in the order they are written.
    EXPECT_EQ(read_text(path), "[Config]\nTop=-3\nLeft=12\nAutoUpdate=0\nTopMost=0\nTile=-1\nPosition=0\nAnime=1\n"
                               "Color1=0\nColor2=16777215\nTrayIcon=1\nObject=30\nInterval=5000\n[Other]\nKey=kept\n");
}

TEST(GadgetSettings, ARefusedValueWritesTheKeysBeforeItAndNoneAfter)
{
    const testing_support::TempDir dir;
    const std::string path = dir / "trashlet.ini";
    TIniFile file(path);
    GadgetSettings settings;
    settings.left = 7;
    settings.tile = "/pictures/two\nlines.bmp";  // no line holds it
    EXPECT_THROW(WriteGadgetSettings(file, settings), EIniFileException);
    // The four keys ahead of Tile reach the disk although the call throws; Position and the later
    // keys are missing.
    EXPECT_EQ(read_text(path), "[Config]\nLeft=7\nTop=0\nAutoUpdate=0\nTopMost=0\n");
}

TEST(GadgetSettings, ReadsBackWhatItWroteWithTheIntervalAsItsSignedPattern)
{
    const testing_support::TempDir dir;
    TIniFile file(dir / "trashlet.ini");
    GadgetSettings settings;
    // The lowest 32-bit int, spelled as a subtraction because 2147483648 itself doesn't fit an
    // int.
    settings.left = -2147483647 - 1;
    settings.autoUpdate = true;
    settings.tile = "/pictures/tile one.bmp";
    settings.emptyingAnimation = false;
    settings.countColor = 0x00FF8000;
    settings.interval = 4294967295u;
    WriteGadgetSettings(file, settings);
    // The line breaks on both sides pin the whole line, so Interval=-10 would not match. With all
    // 32 bits set, 4294967295 reads as -1 when signed.
    EXPECT_NE(read_text(dir / "trashlet.ini").find("\nInterval=-1\n"), std::string::npos);
    const GadgetSettings back = ReadGadgetSettings(file);
    EXPECT_EQ(back.left, settings.left);
    EXPECT_EQ(back.autoUpdate, true);
    EXPECT_EQ(back.tile, settings.tile);
    EXPECT_EQ(back.emptyingAnimation, false);
    EXPECT_EQ(back.countColor, settings.countColor);
    EXPECT_EQ(back.interval, 4294967295u);
}

}  // namespace

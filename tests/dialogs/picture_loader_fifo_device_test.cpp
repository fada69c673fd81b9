// Picture files that are no regular files (FIFOs, devices): Linux only.
#include "framework/dialogs/PictureLoader.h"

#include "framework/SysUtils.h"
#include "tests/support/fifo_feeder.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::TempDir;

QString In(const TempDir& dir, const char* name)
{
    return QString::fromStdString(dir / name);
}

void WriteBitmap(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(&file, "bmp"));
}

// A FIFO would wait for a writer and a device may never end: only a regular
// file, or a link to one, is read. The feeder writes into the FIFO after two
// seconds, so a loader that opens it fails here instead of hanging.
TEST(LoadPicture, OnlyRegularFilesAreOpened)
{
    TempDir dir;
    const QString fifo = In(dir, "fifo.bmp");
    const QString device = In(dir, "null.ico");
    const QString linked = In(dir, "linked.bmp");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", device.toLocal8Bit().constData()), 0);
    WriteBitmap(In(dir, "real.bmp"));
    ASSERT_EQ(::symlink("real.bmp", linked.toLocal8Bit().constData()), 0);
    const testing_support::FifoFeeder feeder(fifo.toStdString());
    for (const QString& path : {fifo, device}) {
        try {
            LoadPictureFromFile(path);
            ADD_FAILURE() << "loaded " << path.toStdString();
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.what(), ("Cannot open file " + path).toStdString());
        } catch (const std::exception& error) {
            ADD_FAILURE() << path.toStdString() << ": " << error.what();
        }
    }
    EXPECT_FALSE(feeder.fed()) << "the loader waited for a writer";
    EXPECT_EQ(LoadPictureFromFile(linked).image.size(), QSize(4, 4));
}

}  // namespace

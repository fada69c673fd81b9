// Broken metafiles are refused with "Metafile is not valid"; none of them
// crashes, hangs or is drawn in part.
#include "framework/SysUtils.h"
#include "framework/metafile/MetafileImage.h"
#include "tests/metafile/metafile_writer.h"
#include "tests/support/temp_dir.h"

#include <QFile>

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace metafile_test;

// 64 units at 96 units per inch come out as 64 pixels. The byte patches in the table below rely on
// this picture's layout.
QByteArray GoodWmf()
{
    WmfWriter w = WmfWriter::Placeable(64, 64, 96);
    w.Window(0, 0, 64, 64).Rectangle(0, 0, 10, 10);
    return w.Finish();
}

QByteArray GoodEmf()
{
    EmfWriter e(64, 64);
    e.Rectangle(0, 0, 10, 10);
    return e.Finish();
}

// The bytes come from a function, so the large inputs are built when their test runs and not while
// the table is set up. `enhanced` picks the reader: true for EMF, false for WMF.
struct BrokenCase {
    const char* name;
    bool enhanced;
    std::function<QByteArray()> make;
};

class BrokenMetafile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenMetafile, IsNotValid)
{
    const QByteArray bytes = GetParam().make();
    // Another exception type is not caught here and fails the test through the framework, so a
    // stray std::bad_alloc does not pass as a refusal.
    try {
        RenderMetafile(bytes, GetParam().enhanced);
        FAIL() << "accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Metafile is not valid");
    }
}

// Offset of the first record after the placeable and standard headers.
constexpr int kWmfFirstRecord = 22 + 18;
// An EMF record holds its type first and its size in bytes at offset 4, while a WMF record starts
// with its size in 16-bit words. That is why the EMF cases patch at + 4 and the WMF cases at the
// record's start.
constexpr int kEmfFirstRecord = 88;

// Stores v in little-endian order: 100000 is 0x000186A0 and becomes A0 86 01 00. The array is
// taken by value, so the caller's bytes stay as they were.
QByteArray Patched32(QByteArray bytes, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(v >> (8 * i));
    return bytes;
}

const BrokenCase kCases[] = {
    {"WmfEmpty", false, [] { return QByteArray(); }},
    {"EmfEmpty", true, [] { return QByteArray(); }},
    {"WmfTruncatedHeader", false, [] { return GoodWmf().left(30); }},
    {"EmfTruncatedHeader", true, [] { return GoodEmf().left(60); }},
    {"EmfSignature", true, [] { QByteArray b = GoodEmf(); b[41] = 'X'; return b; }},
    {"WmfHeaderSize", false, [] { QByteArray b = GoodWmf(); b[22 + 2] = 8; return b; }},
    {"WmfRecordPastTheEnd", false, [] { return Patched32(GoodWmf(), kWmfFirstRecord, 100000); }},
    {"EmfRecordPastTheEnd", true, [] { return Patched32(GoodEmf(), kEmfFirstRecord + 4, 100000); }},
    {"EmfHeaderSizePastTheEnd", true, [] { return Patched32(GoodEmf(), 4, 100000); }},
    {"EmfFileSizePastTheEnd", true, [] { return Patched32(GoodEmf(), 48, 100000); }},
    {"WmfRecordCutShort", false, [] { QByteArray b = GoodWmf(); return b.left(b.size() - 8); }},
    {"WmfZeroSizeRecord", false, [] { return Patched32(GoodWmf(), kWmfFirstRecord, 0); }},
    {"EmfZeroSizeRecord", true, [] { return Patched32(GoodEmf(), kEmfFirstRecord + 4, 0); }},
    {"WmfHugeExtents", false, [] { return WmfWriter::Placeable(32000, 64, 96).Finish(); }},
    {"WmfZeroExtents", false, [] { return WmfWriter::Placeable(0, 64, 96).Finish(); }},
    {"WmfZeroUnitsPerInch", false, [] { return WmfWriter::Placeable(64, 64, 0).Finish(); }},
    {"WmfWithoutPlaceableOrWindow", false, [] { return WmfWriter::Standard().Finish(); }},
    {"EmfHugeFrame", true, [] { return Patched32(GoodEmf(), 32, 2000000000); }},
    {"EmfZeroFrame", true, [] { return Patched32(GoodEmf(), 32, 0); }},
    {"EmfInsideWmfName", false, [] { return GoodEmf(); }},
    {"WmfInsideEmfName", true, [] { return GoodWmf(); }},
    {"WmfPolygonCountPastItsRecord", false,
        [] {
            WmfWriter w = WmfWriter::Placeable(64, 64, 96);
            // The count promises 1000 points, or 4000 bytes, but only two points follow.
            w.Record(META_POLYGON, Bytes().words({1000, 0, 0, 10, 10}));
            return w.Finish();
        }},
    {"EmfPolygonCountPastItsRecord", true,
        [] {
            EmfWriter e(64, 64);
            // 0x40000000 points of 4 bytes each make 2^32 bytes, which wraps to 0 in 32-bit
            // arithmetic. A length check done in that width would let the record through.
            e.Record(EMR_POLYGON16, Bytes().longs({0, 0, 0, 0}).u32(0x40000000).words({0, 0, 10, 10}));
            return e.Finish();
        }},
    {"WmfBitmapBitsCutShort", false,
        [] {
            Bytes dib = PackedDib(24, {{0, 0}, {0, 0}});
            // A row of two 24-bit pixels takes 6 bytes, padded to 8, so the bits need 16 bytes; 12
            // are left.
            dib.data.resize(dib.size() - 4);
            WmfWriter w = WmfWriter::Placeable(64, 64, 96);
            w.Record(META_DIBSTRETCHBLT, Bytes().u32(0x00CC0020).words({2, 2, 0, 0, 64, 64, 0, 0}).append(dib));
            return w.Finish();
        }},
    {"WmfBitmapOfAbsurdSize", false,
        [] {
            Bytes dib;
            // One bit per pixel still gives 12500 bytes a row and 1.25 GB in all, while just the
            // header and two colours follow. The size has to be refused before memory is taken for
            // it.
            dib.u32(40).i32(100000).i32(100000).u16(1).u16(1).u32(0).u32(0).i32(0).i32(0).u32(2).u32(0);
            dib.u32(0).u32(0xFFFFFF);
            WmfWriter w = WmfWriter::Placeable(64, 64, 96);
            w.Record(META_DIBSTRETCHBLT, Bytes().u32(0x00CC0020).words({2, 2, 0, 0, 64, 64, 0, 0}).append(dib));
            return w.Finish();
        }},
    {"WmfEndlessRecords", false,
        [] {
            WmfWriter w = WmfWriter::Placeable(64, 64, 96);
            // Each record is well formed by itself, so the refusal has to come from their number.
            for (int i = 0; i < 600000; ++i)
                w.Record(0x0035, Bytes());  // META_REALIZEPALETTE: no parameters
            return w.Finish();
        }},
    {"EmfPaintsThePictureOverAndOver", true,
        [] {
            EmfWriter e(64, 64);
            // Each rectangle covers all 64 x 64 pixels, so 40000 of them ask for about 164 million
            // pixel writes from a small file.
            for (int i = 0; i < 40000; ++i)
                e.Rectangle(-100, -100, 200, 200);
            return e.Finish();
        }},
};

// The test framework needs unique names made of letters, digits and underscores, which a new
// case's name must keep to.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenMetafile, ::testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrokenMetafile, GoodBaselinesRender)
{
    // The broken cases above differ from these in one place each.
    EXPECT_EQ(RenderMetafile(GoodWmf(), false).size(), QSize(64, 64));
    EXPECT_EQ(RenderMetafile(GoodEmf(), true).size(), QSize(64, 64));
}

TEST(BrokenMetafile, UnknownRecordsAreSkippedBySize)
{
    WmfWriter w = WmfWriter::Placeable(64, 64, 96);
    // The unknown record stands before the rectangle, so pixel (5, 5) is opaque only if the reader
    // steps over exactly its length and goes on drawing.
    w.Window(0, 0, 64, 64).Record(0x0777, Bytes().words({1, 2, 3, 4, 5})).Rectangle(0, 0, 10, 10);
    EXPECT_EQ(qAlpha(RenderMetafile(w.Finish(), false).pixel(5, 5)), 255);
    EmfWriter e(64, 64);
    e.Record(999, Bytes().longs({1, 2, 3})).Rectangle(0, 0, 10, 10);
    EXPECT_EQ(qAlpha(RenderMetafile(e.Finish(), true).pixel(5, 5)), 255);
}

TEST(BrokenMetafile, UnreadableFileIsNotValid)
{
    // A folder opens but cannot be read as a file.
    testing_support::TempDir dir;
    EXPECT_THROW(LoadMetafileImage(QString::fromStdString(dir.path()), false), EInvalidGraphic);
}

}  // namespace

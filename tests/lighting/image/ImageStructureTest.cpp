// TIFF and PSD files whose structure claims a picture their bytes do not hold (strips and tiles
// past the end of the file or over its own directories, chains of directories that loop or run
// on, runs and rows cut short), through the structure checks and ka::LoadImageFile: each is
// refused within the bounds every reader keeps, while whole files of independent writers (python
// PIL, ImageMagick and tiffcp, several pages, strips and tiles, every usual coding) still load.

#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageFiles.h"
#include "lighting/image/PsdChannelCheck.h"
#include "lighting/image/TiffPageCheck.h"

#include "support/HostileInput.h"
#include "support/ResourceCost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace {

using ka::ImageFileChecks::Verdict;

class ImageStructureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString failure;
        s_folder = ka::testing::MakeScriptFixtures(
            ka::testing::SourceDir() + QStringLiteral("/tests/lighting/image/structural_images.py"),
            QStringLiteral("structural-images"), &failure);
        s_failure = failure;
    }

    void SetUp() override { ASSERT_FALSE(s_folder.isEmpty()) << "python3 with PIL and ImageMagick: " << s_failure.toStdString(); }

    static QString File(const char* name) { return s_folder + QLatin1Char('/') + QLatin1String(name); }

    // What the structure check of the file's format finds in its bytes.
    static Verdict Check(const QString& path)
    {
        const QByteArray bytes = ka::testing::ReadFileBytes(path);
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
        return path.endsWith(QLatin1String(".psd")) ? ka::ImageFileChecks::PsdChannelsFit(data, bytes.size())
                                                    : ka::ImageFileChecks::TiffPageFits(data, bytes.size());
    }

    static QString s_folder;
    static QString s_failure;
};

QString ImageStructureTest::s_folder;
QString ImageStructureTest::s_failure;

// Every file a decoder would take gigabytes and seconds for, as the script describes them, or
// whose structure a reader cannot trust: a chain of directories that loops or runs on past a whole
// page, a page or its Exif data of more fields than a directory may list, and row counts that
// claim more than the file holds around whole runs.
const char* const kDamaged[] = {
    "hostile-lzw-strip-of-2-gb-100000-directories.tif", // 11 MB: the chain, and a strip past the end
    "hostile-bigtiff-lzw-strip-of-2-gb.tif",            // a strip past the end
    "hostile-packbits-strip-of-2-gb.tif",
    "hostile-lzw-tiles-past-the-end.tif",               // 4096 tiles, each past the end
    "hostile-deflate-strips-past-the-end.tif",          // 16384 strips over the file's own tables
    "hostile-lzw-strip-over-its-directories.tif",       // one strip over 3000 directories
    "hostile-lzw-strip-of-9-bytes.tif",                 // honest counts, too few bytes
    "hostile-directory-loop.tif",                       // a whole page, then a loop
    "hostile-large-directory-linking-to-itself.tif",
    "hostile-page-and-65535-directories.tif",           // a whole page, then one directory too many
    "hostile-page-of-4000-fields.tif",                  // a whole page of too many fields
    "hostile-exif-of-4000-fields.tif",                  // its Exif data of too many
    "hostile-runs-cut-short.psd",                       // 271 KB: runs end after 140 KB
    "hostile-runs-cut-short-behind-zero-counts.psd",
    "hostile-16-bit-runs-cut-short.psd",
    "hostile-alpha-runs-cut-short.psd",                 // colour whole, the alpha channel cut
    "hostile-counts-cut-short.psd",                     // the file ends inside the row counts
    "hostile-raw-cut-short.psd",
    "hostile-row-counts-past-the-end.psd",              // whole runs, counts that claim more
};

TEST_F(ImageStructureTest, DamagedStructuresAreRefusedWithinBounds)
{
    for (const char* name : kDamaged) {
        const QString path = File(name);
        ASSERT_TRUE(QFileInfo::exists(path)) << name;
        EXPECT_EQ(Check(path), Verdict::Damaged) << name;
        QImage image;
        ka::FloatImage floats;
        int result = -1, floatResult = -1;
        const ka::testing::Cost cost = ka::testing::Measure([&] {
            result = ka::LoadImageFile(path, image);
            floatResult = ka::LoadImageFile(path, floats);
        });
        EXPECT_EQ(result, ka::ImageFileResult::Done) << name;
        EXPECT_EQ(floatResult, ka::ImageFileResult::Done) << name;
        EXPECT_TRUE(image.isNull()) << name;
        EXPECT_TRUE(floats.IsNull()) << name;
        ka::testing::ExpectHostileInputBounds(cost, QString::fromUtf8(name)
                                                        + QStringLiteral(" (%1 bytes)").arg(QFileInfo(path).size()));
    }
}

struct WholeFile
{
    const char* name;
    bool loads;    // FreeImage gives an 8-bit picture of it (not of 16-bit samples)
    int tolerance; // the most a channel may differ from the reference (JPEG coding)
    // The picture python PIL reads from the file, beside it; none: the reference picture.
    const char* read = nullptr;
};

const WholeFile kWhole[] = {
    {"whole-pil-raw.tif", true, 0},
    {"whole-pil-tiff_lzw.tif", true, 0},
    {"whole-pil-tiff_adobe_deflate.tif", true, 0},
    {"whole-pil-packbits.tif", true, 0},
    {"whole-pil-jpeg.tif", true, 40},
    {"whole-pil-jpeg-grey.tif", true, 0, "whole-pil-jpeg-grey.png"},
    {"whole-tiffcp-jpeg-ycbcr-strips.tif", true, 0, "whole-tiffcp-jpeg-ycbcr-strips.png"},
    {"whole-tiffcp-jpeg-rgb-tiles.tif", true, 0, "whole-tiffcp-jpeg-rgb-tiles.png"},
    {"whole-tiffcp-jpeg-grey.tif", true, 0, "whole-tiffcp-jpeg-grey.png"},
    {"whole-tiffcp-jpeg-grey-alpha.tif", true, 0, "whole-tiffcp-jpeg-grey-alpha.png"},
    {"whole-script-old-style-jpeg.tif", true, 0, "whole-script-old-style-jpeg.png"},
    {"whole-script-old-style-jpeg-header.tif", true, 0, "whole-script-old-style-jpeg-header.png"},
    {"whole-magick-lzw-strips.tif", true, 0},
    {"whole-magick-zip-tiles.tif", true, 0},
    {"whole-magick-none-tiles.tif", true, 0},
    {"whole-magick-rle-strips.tif", true, 0},
    {"whole-magick-bigtiff.tif", true, 0},
    {"whole-magick-16-bit-lzw.tif", false, 0},
    {"whole-page-and-65534-directories.tif", true, 0},
    {"whole-page-of-512-fields.tif", true, 0},
    {"whole-magick-rle.psd", true, 0},
    {"whole-magick-raw.psd", true, 0},
    {"whole-script-rle.psd", true, 0},
    {"whole-script-raw.psd", true, 0},
    {"whole-script-rle-alpha.psd", true, 0},
    {"whole-script-raw-alpha.psd", true, 0},
};

// The checks never refuse what writers make: multi-page TIFFs of every usual layout and coding (JPEG
// pages of PIL, tiffcp and old-style ones among them, each read as PIL reads it), a page behind as
// many directories as a file may chain, a page and Exif data of as many fields as a directory may
// list, and PSDs raw and run-coded, with and without alpha, read back as the reference picture they
// hold.
TEST_F(ImageStructureTest, WholeFilesOfIndependentWritersStillLoad)
{
    for (const WholeFile& w : kWhole) {
        const QString path = File(w.name);
        ASSERT_TRUE(QFileInfo::exists(path)) << w.name;
        EXPECT_EQ(Check(path), Verdict::Whole) << w.name;
        if (!w.loads)
            continue;
        QImage image;
        ASSERT_EQ(ka::LoadImageFile(path, image), ka::ImageFileResult::Done) << w.name;
        ASSERT_EQ(image.size(), QSize(160, 80)) << w.name;
        const QImage read = w.read ? QImage(File(w.read)) : QImage();
        if (w.read) {
            ASSERT_EQ(read.size(), image.size()) << w.read;
        }
        int worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const QRgb r = w.read ? read.pixel(x, y) : qRgb((2 * x) % 256, (3 * y) % 256, (x + y) % 256);
                worst = std::max({worst, std::abs(qRed(p) - qRed(r)), std::abs(qGreen(p) - qGreen(r)),
                                  std::abs(qBlue(p) - qBlue(r))});
            }
        EXPECT_LE(worst, w.tolerance) << w.name;
    }
}

} // namespace

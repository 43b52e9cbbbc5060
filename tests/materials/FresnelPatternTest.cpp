#include "materials/FresnelPattern.h"

#include "materials/FresnelLensImages.h"
#include "materials/PatternPageMap.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/resource.h>

namespace {

using ka::FloatImage;
using ka::FresnelLens;
using ka::FresnelPattern;
using ka::testing::MakeTempFolder;
using ka::testing::RunProgram;
using ka::testing::SourceDir;

QStringList RunReader(const QStringList& arguments)
{
    QString output;
    const int code = RunProgram(QStringLiteral("python3"),
                                QStringList{SourceDir() + QStringLiteral("/tests/materials/pattern_fields.py")} + arguments,
                                &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A lens of side millimetres whose mask is white where inside(x, y) holds and whose relief is the
// constant (nx, ny) everywhere, so a map pixel tells which lens wrote it.
FresnelLens FlatLens(int side, float nx, float ny, const std::function<bool(int, int)>& inside = {})
{
    const int px = ka::fresnel::PixelsForMillimetres(float(side));
    QImage mask(px, px, QImage::Format_ARGB32);
    for (int y = 0; y < px; ++y) {
        for (int x = 0; x < px; ++x)
            mask.setPixel(x, y, !inside || inside(x, y) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    FloatImage relief(px, px, 2, 1);
    for (int y = 0; y < px; ++y) {
        for (int x = 0; x < px; ++x) {
            relief.Pixel(x, y)[0] = nx;
            relief.Pixel(x, y)[1] = ny;
        }
    }
    QImage display(px, px, QImage::Format_ARGB32);
    display.fill(qRgba(128, 128, 255, 255));
    return FresnelLens(QStringLiteral("flat"), display, mask, relief, {}, 180.0f, 0.0f, 0.0f, float(side), float(side));
}

QPointF MapPixel(const FloatImage& map, int x, int y)
{
    return QPointF(map.ConstPixel(x, y)[0], map.ConstPixel(x, y)[1]);
}

TEST(FresnelPattern, EmptyPatternAndTwoLensesAsAnIndependentReaderSeesThem)
{
    const QString folder = MakeTempFolder();
    const QString empty = folder + QStringLiteral("/empty.ptn");
    ka::SaveSingleObject(empty, FresnelPattern(), {}, 4);
    EXPECT_EQ(RunReader({empty}), (QStringList{"keys=name lenses lensPositions pageWidth pageHeight",
                                               "name=New Fresnel Pattern", "lenses=0", "lensPositions=0",
                                               "pageWidth=0", "pageHeight=0"}));

    FresnelLens a = FlatLens(10, 0.5f, -0.25f);
    a.name = QStringLiteral("A");
    FresnelLens b = FlatLens(20, 0.1f, 0.2f);
    b.name = QStringLiteral("B");
    const FresnelPattern pattern(QStringLiteral("door"), {a, b, a}, {{10, 20}, {-5.5, 3.25}, {0, 0}}, 297.0f, 210.5f);
    const QString path = folder + QStringLiteral("/three.ptn");
    ka::SaveSingleObject(path, pattern, {}, 4);
    EXPECT_EQ(RunReader({path}),
              (QStringList{"keys=name lenses lensPositions pageWidth pageHeight", "name=door", "lenses=3",
                           "lens[0]=A 10 10", "lens[1]=B 20 20", "lens[2]=A 10 10", "lensPositions=3",
                           "position[0]=10,20", "position[1]=-5.5,3.25", "position[2]=0,0", "pageWidth=297",
                           "pageHeight=210.5"}));

    FresnelPattern back;
    ka::LoadSingleObject(path, back);
    EXPECT_EQ(back.name, QStringLiteral("door"));
    ASSERT_EQ(back.lenses.size(), 3);
    EXPECT_EQ(back.lensPositions, pattern.lensPositions);
    EXPECT_EQ(back.lenses[1].name, QStringLiteral("B"));
    EXPECT_EQ(back.lenses[2].maskImage, a.maskImage) << "a lens placed twice is stored twice, pictures and all";
    EXPECT_EQ(back.pageWidth, 297.0f);
    EXPECT_EQ(back.pageHeight, 210.5f);
}

TEST(FresnelPattern, DamagedFilesAreRefused)
{
    const QString folder = MakeTempFolder();
    const QString path = folder + QStringLiteral("/good.ptn");
    ka::SaveSingleObject(path, FresnelPattern(QStringLiteral("x"), {FlatLens(10, 0, 0)}, {{1, 2}}, 100, 100), {}, 4);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString truncated = folder + QStringLiteral("/truncated.ptn");
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() * 2 / 3));
    cut.close();
    const QString huge = folder + QStringLiteral("/huge.ptn");
    RunReader({QStringLiteral("--lens-count"), path, huge, QString::number(1 << 30)});

    for (const QString& damaged : {truncated, huge}) {
        FresnelPattern pattern;
        EXPECT_THROW(ka::LoadSingleObject(damaged, pattern), ka::Exception) << damaged.toStdString();
        EXPECT_TRUE(pattern.lenses.isEmpty()) << "no list sized from a count the file cannot hold";
    }
}

TEST(FresnelPattern, ShorterPositionListPlacesOnlyLensesWithAPosition)
{
    const FresnelPattern pattern(QString(), {FlatLens(10, 0.5f, 0.5f), FlatLens(10, 0.9f, 0.9f)}, {{0, 0}}, 50, 50);
    EXPECT_EQ(pattern.PlacedCount(), 1);
    const FloatImage map = ka::fresnel::ComposePageMap(pattern);
    EXPECT_EQ(MapPixel(map, 5, 5), QPointF(0.5, 0.5)) << "the second lens has no position";
}

TEST(PatternPageMap, LensesLandAtTheirMillimetrePixelsInStackingOrder)
{
    const int lensPx = ka::fresnel::PixelsForMillimetres(10.0f); // 118
    // The page of 200 mm: 2362 pixels, two floats each, tag 1, zeros where no lens lies.
    const FloatImage blank = ka::fresnel::ComposePageMap(FresnelPattern(QString(), {}, {}, 200.0f, 100.0f));
    EXPECT_EQ(blank.Size(), QSize(2362, 1181));
    EXPECT_EQ(blank.Channels(), 2);
    EXPECT_EQ(blank.Tag(), 1);
    EXPECT_EQ(blank.MaxValue(), 0.0f);

    struct Case
    {
        const char* what;
        QPointF position;
        QPoint firstPixel; // page pixel of the lens's source pixel (sx, sy)
        QPoint source;
    };
    const Case cases[] = {
        {"inside the page", {10, 20}, {118, 236}, {0, 0}},
        {"left of the page: truncated toward zero", {-5, 0}, {0, 0}, {59, 0}},
        {"above the page", {0, -5}, {0, 0}, {0, 59}},
    };
    for (const Case& c : cases) {
        // The mask marks its own pixels: relief x = source column, y = source row.
        FresnelLens lens = FlatLens(10, 0, 0);
        for (int y = 0; y < lensPx; ++y)
            for (int x = 0; x < lensPx; ++x) {
                lens.materialImage.Pixel(x, y)[0] = float(x);
                lens.materialImage.Pixel(x, y)[1] = float(y);
            }
        const FloatImage map = ka::fresnel::ComposePageMap(FresnelPattern(QString(), {lens}, {c.position}, 100, 100));
        EXPECT_EQ(MapPixel(map, c.firstPixel.x(), c.firstPixel.y()), QPointF(c.source)) << c.what;
        if (c.firstPixel.x() > 0) {
            EXPECT_EQ(MapPixel(map, c.firstPixel.x() - 1, c.firstPixel.y()), QPointF(0, 0)) << c.what;
        }
        if (c.firstPixel.y() > 0) {
            EXPECT_EQ(MapPixel(map, c.firstPixel.x(), c.firstPixel.y() - 1), QPointF(0, 0)) << c.what;
        }
    }

    // Cut at the right and bottom edges: a lens over the corner of a 20 mm page.
    const FloatImage corner = ka::fresnel::ComposePageMap(
        FresnelPattern(QString(), {FlatLens(10, 0.3f, 0.3f)}, {{15, 15}}, 20.0f, 20.0f));
    EXPECT_EQ(MapPixel(corner, 235, 235), QPointF(0.3f, 0.3f));

    // Overlap: the higher lens wins only where its mask is not black; a lens without mask or
    // relief leaves no trace.
    const FresnelLens low = FlatLens(10, 0.25f, 0.25f);
    const FresnelLens ring = FlatLens(10, 0.75f, -0.75f, [](int x, int) { return x >= 59; });
    FresnelLens noMask = FlatLens(10, 0.9f, 0.9f);
    noMask.maskImage = QImage();
    FresnelLens noRelief = FlatLens(10, 0.9f, 0.9f);
    noRelief.materialImage = FloatImage();
    const FloatImage overlap = ka::fresnel::ComposePageMap(
        FresnelPattern(QString(), {low, ring, noMask, noRelief}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 50, 50));
    EXPECT_EQ(MapPixel(overlap, 10, 10), QPointF(0.25f, 0.25f)) << "the upper mask is black there";
    EXPECT_EQ(MapPixel(overlap, 100, 10), QPointF(0.75f, -0.75f)) << "the upper lens wins";
}

TEST(PatternPageMap, OversizedPagesAreRefusedBeforeAnythingIsAllocated)
{
    EXPECT_EQ(ka::fresnel::PagePixels(5000.0f), 59055);
    EXPECT_EQ(ka::fresnel::PagePixels(200.0f), 2362);
    EXPECT_EQ(ka::fresnel::PagePixels(-3.0f), 0);
    EXPECT_EQ(ka::fresnel::PagePixels(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_TRUE(ka::fresnel::PageMapProblem(600.0f, 600.0f).isEmpty());
    EXPECT_FALSE(ka::fresnel::PageMapProblem(0.0f, 100.0f).isEmpty());
    EXPECT_FALSE(ka::fresnel::PageMapProblem(1e30f, 100.0f).isEmpty());

    // 5000 mm a side would be 59055 x 59055 pixels of 8 bytes, 28 GB: with at most 2 GB more
    // address space than the process already has, any attempt to allocate it would end the process.
    const FresnelPattern page(QString(), {FlatLens(10, 1, 1)}, {{0, 0}}, 5000.0f, 5000.0f);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    qint64 used = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            used = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    ASSERT_GT(used, 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(used) + (rlim_t(2) << 30);
    if (saved.rlim_cur != RLIM_INFINITY && tight.rlim_cur > saved.rlim_cur)
        tight.rlim_cur = saved.rlim_cur;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    QString message;
    try {
        ka::fresnel::ComposePageMap(page);
    } catch (const ka::Exception& e) {
        message = e.Message();
    }
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_TRUE(message.contains(QStringLiteral("59055 x 59055 pixels at 300 dpi; the largest")))
        << "refused by size, not by a failed allocation: " << message.toStdString();
}

} // namespace

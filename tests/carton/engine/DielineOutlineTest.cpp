#include "carton/engine/DielineOutline.h"

#include "support/ResourceCost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using ka::DielineOutline;

QString WritePointFile(const QString& name, const QByteArray& bytes)
{
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("outline")) + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

QByteArray PointListBytes(quint32 count, const QVector<QPointF>& points)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << count;
    for (const QPointF& p : points)
        out << p.x() << p.y();
    return bytes;
}

void ExpectPoints(const QVector<QVector2D>& actual, const QVector<QPointF>& expected, float tolerance = 1e-4f)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), tolerance) << "point " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), tolerance) << "point " << i;
    }
}

TEST(DielineOutlinePointFile, BuiltInSeamCurves)
{
    const DielineOutline straight(QStringLiteral(":/resource/straight.crv"), DielineOutline::ReadBySuffix);
    EXPECT_TRUE(straight.Loaded());
    ExpectPoints(straight.mainOutline, {{0, 0}, {100, 0}}, 0.0f);
    EXPECT_EQ(straight.maxX, 100.0f);
    EXPECT_EQ(straight.maxY, 0.0f);
    EXPECT_EQ(straight.BaseOffset(), 0.0f);
    EXPECT_TRUE(straight.secondLine.isEmpty());
    EXPECT_TRUE(straight.features.isEmpty());

    // 44 stored points, the last one four times: the arc is normalised onto its first point and,
    // since it dips below its ends, mirrored to bulge upwards.
    QFile raw(QStringLiteral(":/resource/curve0.crv"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.size(), 4 + 16 * 44);
    const DielineOutline curve(QStringLiteral(":/resource/curve0.crv"), DielineOutline::ReadBySuffix);
    ASSERT_EQ(curve.mainOutline.size(), 41);
    EXPECT_EQ(curve.mainOutline.first(), QVector2D(0, 0));
    EXPECT_NEAR(curve.mainOutline.last().x(), 481.29229736328125 - 138.3922882080078, 1e-3);
    EXPECT_NEAR(curve.mainOutline.last().y(), 0.0, 1e-4);
    EXPECT_NEAR(curve.maxX, 342.9000091552734, 1e-3);
    EXPECT_NEAR(curve.maxY, 581.8597412109375 - 492.955810546875, 1e-3);
    EXPECT_NEAR(curve.mainOutline[20].y(), curve.maxY, 1e-4); // the middle is the top after mirroring
}

TEST(DielineOutlinePointFile, RepeatsDamageAndMissingFiles)
{
    // Only a repeat of the point just before is dropped.
    const DielineOutline repeats(
        WritePointFile(QStringLiteral("repeats.crv"), PointListBytes(5, {{0, 0}, {0, 0}, {10, 5}, {0, 0}, {20, 0}})),
        DielineOutline::ReadBySuffix);
    ExpectPoints(repeats.mainOutline, {{0, 0}, {10, 5}, {0, 0}, {20, 0}}, 0.0f);
    EXPECT_TRUE(repeats.LoadError().isEmpty());

    struct Case
    {
        const char* what;
        QString path;
    };
    const Case damaged[] = {
        {"missing", ka::testing::MakeTempFolder() + QStringLiteral("/none.crv")},
        {"truncated point", WritePointFile(QStringLiteral("short.crv"), PointListBytes(2, {{0, 0}, {100, 0}}).left(30))},
        // A count far beyond the file must be refused before anything is allocated for it.
        {"huge count", WritePointFile(QStringLiteral("huge.crv"), PointListBytes(0xFFFFFFFFu, {{0, 0}}))},
        {"count without points", WritePointFile(QStringLiteral("count.crv"), PointListBytes(3, {}))},
        {"not a number", WritePointFile(QStringLiteral("nan.crv"),
                                        PointListBytes(2, {{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 1}}))},
        {"beyond single precision", WritePointFile(QStringLiteral("big.crv"), PointListBytes(2, {{0, 0}, {1e300, 1}}))},
        {"empty file", WritePointFile(QStringLiteral("empty.crv"), QByteArray())},
        {"no points", WritePointFile(QStringLiteral("zero.crv"), PointListBytes(0, {}))},
    };
    for (const Case& c : damaged) {
        const DielineOutline outline(c.path, DielineOutline::ReadBySuffix);
        EXPECT_FALSE(outline.Loaded()) << c.what;
        EXPECT_FALSE(outline.LoadError().isEmpty()) << c.what;
        EXPECT_TRUE(outline.mainOutline.isEmpty()) << c.what;
        EXPECT_EQ(outline.maxX, 0.0f) << c.what;
    }
}

TEST(DielineOutlinePlacement, OutlinesWithoutWidthPlaceNothing)
{
    const DielineOutline none;
    const DielineOutline upright(
        WritePointFile(QStringLiteral("upright.crv"), PointListBytes(2, {{0, 0}, {0, 10}})), DielineOutline::ReadPointList);
    ASSERT_TRUE(upright.Loaded());
    ASSERT_EQ(upright.maxX, 0.0f);
    for (const DielineOutline* outline : {&none, &upright}) {
        EXPECT_EQ(outline->EndHeight(100.0f, 0), 0.0f);
        EXPECT_EQ(outline->EndHeight(100.0f, 1), 0.0f);
        EXPECT_TRUE(outline->PlacedOutlineSegments(100.0f, QPointF(5, 5), 0, 0).isEmpty());
        EXPECT_TRUE(outline->PlacedPoints(100.0f, 3.0f, QPointF(5, 5), 1, 1).isEmpty());
        EXPECT_TRUE(outline->PlacedFeatures(100.0f, 3.0f, QPointF(5, 5), 0, 0).isEmpty());
    }
}

TEST(DielineOutlinePlacement, StraightSeamPlacedAndOffset)
{
    const DielineOutline straight(QStringLiteral(":/resource/straight.crv"), DielineOutline::ReadBySuffix);
    const QVector<QLineF> placed = straight.PlacedOutlineSegments(50.0f, QPointF(10, 20), 0, 0);
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed[0], QLineF(10, 20, 60, 20));
    // Reversed and mirrored the curve runs backwards from the anchor; with no second line the seal
    // edge is the curve moved along its left-hand normal, which for the mirrored run is downwards.
    EXPECT_EQ(straight.PlacedOutlineSegments(50.0f, QPointF(10, 20), 1, 1)[0], QLineF(10, 20, -40, 20));
    EXPECT_EQ(straight.PlacedPoints(50.0f, 4.0f, QPointF(10, 20), 0, 0)[0], QLineF(10, 24, 60, 24));
    EXPECT_EQ(straight.PlacedPoints(50.0f, 4.0f, QPointF(10, 20), 1, 1)[0], QLineF(10, 16, -40, 16));
    EXPECT_EQ(straight.EndHeight(50.0f, 1), 0.0f);
}

// The drawings written by tests/carton/outline_fixtures.py with ezdxf.
class DielineOutlineDxf : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = ka::testing::MakeScriptFixtures(
            ka::testing::SourceDir() + QStringLiteral("/tests/carton/outline_fixtures.py"),
            QStringLiteral("outline-fixtures"), &s_failure);
    }

    void SetUp() override
    {
        if (s_folder.isEmpty())
            GTEST_SKIP() << "python3 with ezdxf (Debian package python3-ezdxf) is needed: " << s_failure.toStdString();
    }

    static DielineOutline Read(const char* name)
    {
        return DielineOutline(s_folder + QLatin1Char('/') + QLatin1String(name), DielineOutline::ReadBySuffix);
    }

    static QString s_folder;
    static QString s_failure;
};

QString DielineOutlineDxf::s_folder;
QString DielineOutlineDxf::s_failure;

TEST_F(DielineOutlineDxf, NormalisedLeftToRightAboveTheAxis)
{
    struct Case
    {
        const char* file;
        QVector<QPointF> points;
    };
    const Case cases[] = {
        {"right_to_left.dxf", {{0, 0}, {50, 30}, {100, 0}}}, // reversed
        {"below.dxf", {{0, 0}, {50, 30}, {100, 0}}},         // mirrored upwards
        {"blue_only.dxf", {{0, 0}, {50, 30}, {100, 0}}},     // one colour: the outline whatever it is
        // Joined end to end; the backwards piece is turned round; blue stays apart.
        {"gap_0009.dxf", {{0, 0}, {10, 0}, {20, 5}, {30, 0}}},
        {"gap_001.dxf", {{0, 0}, {10, 0}}}, // 0.01 apart: the first red group alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const DielineOutline outline = Read(c.file);
        EXPECT_TRUE(outline.Loaded()) << outline.LoadError().toStdString();
        ExpectPoints(outline.mainOutline, c.points);
        EXPECT_NEAR(outline.maxX, c.points.last().x(), 1e-4);
    }
    EXPECT_EQ(Read("right_to_left.dxf").maxY, 30.0f);

    const DielineOutline noRed = Read("no_red.dxf");
    EXPECT_FALSE(noRed.Loaded());
    EXPECT_FALSE(noRed.LoadError().isEmpty());
    EXPECT_TRUE(noRed.secondLine.isEmpty());
    const DielineOutline tooMany = Read("too_many.dxf");
    EXPECT_FALSE(tooMany.Loaded());
    EXPECT_TRUE(tooMany.LoadError().contains(QStringLiteral("too many"))) << tooMany.LoadError().toStdString();
    const DielineOutline missing = Read("missing.dxf");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_FALSE(missing.LoadError().isEmpty());
}

TEST_F(DielineOutlineDxf, SecondLineFeaturesAndReferencePoint)
{
    const DielineOutline seam = Read("seam.dxf");
    ASSERT_TRUE(seam.Loaded()) << seam.LoadError().toStdString();
    EXPECT_NEAR(seam.BaseOffset(), 5.0f, 1e-4);
    ExpectPoints(seam.secondLine, {{-10, 30}, {110, 30}});
    EXPECT_NEAR(seam.referencePoint.x(), 45.0f, 1e-4);
    EXPECT_NEAR(seam.referencePoint.y(), 45.0f, 1e-4);
    EXPECT_NEAR(seam.featureDepth, 45.0f - 27.0f, 1e-4); // the outline is 27 high at x 45
    ASSERT_EQ(seam.features.size(), 1);
    EXPECT_EQ(seam.features[0].size(), 5);

    // Crossing magenta lines give the crossing; lines apart give the middle of the first one.
    const DielineOutline apart = Read("apart.dxf");
    ASSERT_TRUE(apart.Loaded());
    EXPECT_NEAR(apart.referencePoint.x(), 25.0f, 1e-4);
    EXPECT_NEAR(apart.referencePoint.y(), 40.0f, 1e-4);
    EXPECT_NEAR(apart.featureDepth, 40.0f - 15.0f, 1e-4);
}

TEST_F(DielineOutlineDxf, PlacementAtWidthAnchorAndSide)
{
    const DielineOutline seam = Read("seam.dxf");
    ASSERT_TRUE(seam.Loaded());
    EXPECT_NEAR(seam.EndHeight(200.0f, 0), 60.0f, 1e-4);

    // Features are placed once the seal is as deep as the base offset, not just below it.
    const float base = seam.BaseOffset();
    EXPECT_TRUE(seam.PlacedFeatures(200.0f, std::nextafter(base, 0.0f), QPointF(0, 0), 0, 0).isEmpty());
    const auto features = seam.PlacedFeatures(200.0f, base, QPointF(0, 0), 0, 0);
    ASSERT_EQ(features.size(), 1);
    // The reference point scaled to (90, 90) drops onto the scaled outline (54 high at x 90) and
    // stands the drawn depth above it; the square keeps its drawn size.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const QVector2D& p : features[0]) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    EXPECT_NEAR(minX, 80.0f, 1e-3);
    EXPECT_NEAR(maxX, 100.0f, 1e-3);
    EXPECT_NEAR(minY, 54.0f + 18.0f - 5.0f, 1e-3);
    EXPECT_NEAR(maxY, 54.0f + 18.0f + 5.0f, 1e-3);

    // Reversed and flipped: the last point lands on the anchor and the curve hangs below it.
    const QPointF anchor(10, 20);
    const QVector<QLineF> down = seam.PlacedOutlineSegments(200.0f, anchor, 1, 1);
    ASSERT_EQ(down.size(), 2);
    EXPECT_EQ(down[0].p1(), anchor);
    EXPECT_NEAR(down[0].p2().x(), anchor.x() - 100.0, 1e-3);
    EXPECT_NEAR(down[0].p2().y(), anchor.y() - 60.0, 1e-3);
    EXPECT_NEAR(down[1].p2().x(), anchor.x() - 200.0, 1e-3);
    EXPECT_NEAR(down[1].p2().y(), anchor.y(), 1e-3);

    const auto flipped = seam.PlacedFeatures(200.0f, base, QPointF(0, 0), 1, 1);
    ASSERT_EQ(flipped.size(), 1);
    // Under the flipped curve the reference point (-110, -90) meets it at -54 and stands 18 below.
    float fy = 0.0f;
    for (const QVector2D& p : flipped[0])
        fy += p.y() / float(flipped[0].size() - 1);
    fy -= flipped[0].last().y() / float(flipped[0].size() - 1); // the closing point repeats the first
    EXPECT_NEAR(fy, -72.0f, 1e-3);

    // The second line follows the placed outline: lowered onto its top and moved by the distance.
    const QVector<QLineF> seal = seam.PlacedPoints(200.0f, 3.0f, QPointF(0, 0), 0, 0);
    ASSERT_EQ(seal.size(), 1);
    EXPECT_NEAR(seal[0].p1().x(), -20.0, 1e-3);
    EXPECT_NEAR(seal[0].p1().y(), 63.0, 1e-3);
    EXPECT_NEAR(seal[0].p2().x(), 220.0, 1e-3);
}

// The joining as it always was, one scan of every piece for each join: the reference.
QVector<ka::DielineOutline::SegmentGroup> JoinByScanning(QVector<ka::DielineOutline::SegmentGroup> items, float tolerance)
{
    const auto reversed = [](const QVector<QLineF>& segments) {
        QVector<QLineF> result;
        for (int i = segments.size() - 1; i >= 0; --i)
            result.append(QLineF(segments[i].p2(), segments[i].p1()));
        return result;
    };
    QVector<ka::DielineOutline::SegmentGroup> result;
    const float limit = tolerance * tolerance;
    while (!items.isEmpty()) {
        ka::DielineOutline::SegmentGroup group = items.takeFirst();
        if (group.segments.isEmpty())
            continue;
        for (;;) {
            float best = std::numeric_limits<float>::max();
            int bestItem = -1, bestCase = -1;
            const QPointF gs = group.segments.first().p1(), ge = group.segments.last().p2();
            for (int i = 0; i < items.size(); ++i) {
                if (items[i].colour != group.colour || items[i].segments.isEmpty())
                    continue;
                const QPointF is = items[i].segments.first().p1(), ie = items[i].segments.last().p2();
                const QPointF pairs[4][2] = {{is, gs}, {ie, gs}, {is, ge}, {ie, ge}};
                for (int k = 0; k < 4; ++k) {
                    const double dx = pairs[k][0].x() - pairs[k][1].x(), dy = pairs[k][0].y() - pairs[k][1].y();
                    const float d = float(dx * dx + dy * dy);
                    if (d < best) {
                        best = d;
                        bestItem = i;
                        bestCase = k;
                    }
                }
            }
            if (bestItem < 0 || !(best < limit))
                break;
            const QVector<QLineF> piece = items.takeAt(bestItem).segments;
            switch (bestCase) {
            case 0: group.segments = reversed(piece) + group.segments; break;
            case 1: group.segments = piece + group.segments; break;
            case 2: group.segments += piece; break;
            default: group.segments += reversed(piece); break;
            }
        }
        result.append(group);
    }
    return result;
}

TEST(DielineOutlineJoin, PiecesJoinAsByScanningAndManyInLinearTime)
{
    using Group = ka::DielineOutline::SegmentGroup;
    // Ends on a grid finer than the tolerance, so that many lie within it of several others, in two
    // colours, with empty pieces and points that are not numbers among them.
    std::mt19937 random(180);
    for (int round = 0; round < 300; ++round) {
        QVector<Group> items;
        const int count = 1 + int(random() % 40);
        for (int i = 0; i < count; ++i) {
            Group g{random() % 3 == 0 ? QColor(Qt::blue) : QColor(Qt::red), {}};
            const int lines = int(random() % 4);
            auto point = [&random] {
                return QPointF(0.004 * double(random() % 12), 0.004 * double(random() % 12));
            };
            QPointF at = point();
            for (int l = 0; l < lines; ++l) {
                QPointF next = point();
                if (random() % 50 == 0)
                    next.setX(std::numeric_limits<double>::quiet_NaN());
                g.segments.append(QLineF(at, next));
                at = next;
            }
            items.append(g);
        }
        const QVector<Group> joined = ka::DielineOutline::JoinSegments(items, 0.01f);
        const QVector<Group> expected = JoinByScanning(items, 0.01f);
        ASSERT_EQ(joined.size(), expected.size()) << "round " << round;
        for (int g = 0; g < joined.size(); ++g) {
            EXPECT_EQ(joined[g].colour, expected[g].colour) << "round " << round;
            ASSERT_EQ(joined[g].segments.size(), expected[g].segments.size()) << "round " << round;
            for (int l = 0; l < joined[g].segments.size(); ++l) {
                const QLineF a = joined[g].segments[l], b = expected[g].segments[l];
                const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
                EXPECT_TRUE(same(a.x1(), b.x1()) && same(a.y1(), b.y1()) && same(a.x2(), b.x2()) && same(a.y2(), b.y2()))
                    << "round " << round << " group " << g << " line " << l;
            }
        }
    }

    // The most pieces an outline drawing may have, one seam cut into them and shuffled, half of
    // them drawn backwards: one group, in order, in well under the seconds a scan of every piece
    // for each join took.
    constexpr int kPieces = 20000;
    QVector<Group> pieces;
    for (int i = 0; i < kPieces; ++i) {
        const QPointF a(i * 0.5, std::sin(i * 0.01)), b((i + 1) * 0.5, std::sin((i + 1) * 0.01));
        pieces.append(Group{QColor(Qt::red), {i % 2 ? QLineF(b, a) : QLineF(a, b)}});
    }
    std::shuffle(pieces.begin() + 1, pieces.end(), random);
    const qint64 start = ka::testing::ProcessorMs();
    const QVector<Group> seam = ka::DielineOutline::JoinSegments(pieces, 0.01f);
    const qint64 ms = ka::testing::ProcessorMs() - start;
    ASSERT_EQ(seam.size(), 1);
    ASSERT_EQ(seam[0].segments.size(), kPieces);
    for (int l = 1; l < kPieces; ++l)
        ASSERT_EQ(seam[0].segments[l - 1].p2(), seam[0].segments[l].p1()) << l;
    EXPECT_LT(ms, 3000);
}

} // namespace

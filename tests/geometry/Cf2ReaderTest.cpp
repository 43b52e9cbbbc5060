#include "geometry/Cf2Reader.h"

#include "model/core/Exception.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

using ka::Cf2Reader;

struct Cf2Lines
{
    QVector<QLineF> cut;
    QVector<QLineF> crease;
};

// Writes the die-line for this test, and keeps a copy as a seed of the CF2 fuzz target.
QString WriteCf2(const QStringList& lines)
{
    static const QString folder = ka::testing::MakeTempFolder(QStringLiteral("cf2"));
    static int counter = 0;
    const QByteArray content = lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
    const QString path = QStringLiteral("%1/die%2.cf2").arg(folder).arg(counter++);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

Cf2Lines Read(const QStringList& lines)
{
    Cf2Lines out;
    Cf2Reader(WriteCf2(lines)).GetLines(out.cut, out.crease);
    return out;
}

QLineF Line(float x1, float y1, float x2, float y2)
{
    return QLineF(x1, y1, x2, y2);
}

TEST(Cf2ReaderTest, ReadsTheMainSectionAndItsSubBlocks)
{
    struct Case
    {
        const char* what;
        QStringList file;
        QVector<QLineF> cut;
        QVector<QLineF> crease;
    };
    const Case cases[] = {
        {"inches", {"$BOF", "V2", "ORDER", "x", "END", "MAIN,box", "UI", "L,1,1,0,0,0,1,0,0,0", "END"},
         {Line(0, 0, 25.4f, 0)}, {}},
        {"creases flipped top to bottom", {"MAIN,box", "UM", "L,1,2,0,0,0,0,10,0,0", "L,1,2,0,10,10,10,0,0,0", "END"},
         {}, {Line(0, 10, 0, 0), Line(10, 0, 10, 10)}},
        {"types above 4 and short records are dropped",
         {"MAIN,m", "L,1,5,0,0,0,5,5,0,0", "A,1,7,0,10,0,0,10,0,0,1", "L,1,1,0,0,0,10", "A,1,1,10,0,0,10,0,0,0",
          "L,1,3,0,0,0,7,0,0,0", "C,s,0,0,0,1,1", "END", "SUB,s", "L,1,1,0,0,0,10", "L,1,9,0,0,0,1,0,0,0", "END"},
         {Line(0, 0, 7, 0)}, {}},
        {"placed blocks come before the section's own lines",
         {"MAIN,m", "L,1,1,0,0,0,1,0,0,0", "C,b,50,0,0,1,1", "END", "SUB,b", "L,1,1,0,0,0,2,0,0,0", "END"},
         {Line(50, 0, 52, 0), Line(0, 0, 1, 0)}, {}},
        {"rotated about the block's middle, then moved (scale 1 has no effect)",
         {"MAIN,m", "C,flap,100,0,90,1,1", "END", "SUB,flap", "L,1,1,0,0,0,10,0,0,0", "END"},
         {Line(105, -5, 105, 5)}, {}},
        {"a mirrored block", {"MAIN,m", "C,flap,100,0,0,-1,1", "END", "SUB,flap", "L,1,2,0,0,0,10,0,0,0", "END"},
         {}, {Line(100, 0, 90, 0)}},
        {"a block before MAIN is never found",
         {"SUB,early", "L,1,1,0,0,0,10,0,0,0", "END", "MAIN,m", "C,early,0,0,0,1,1", "END"}, {}, {}},
        {"blocks placed inside blocks",
         {"MAIN,m", "C,outer,100,0,0,1,1", "END", "SUB,outer", "L,1,1,0,0,0,1,0,0,0", "C,inner,10,0,0,-1,1", "END",
          "SUB,inner", "L,1,1,0,0,0,3,0,0,0", "END"},
         {Line(100, 0, 101, 0), Line(110, 0, 107, 0)}, {}},
        {"a call without placement and a SUB without a name are skipped",
         {"MAIN,m", "C,b", "C", "L,1,1,0,0,0,4,0,0,0", "END", "SUB", "L,1,1,0,0,0,9,0,0,0", "END"},
         {Line(0, 0, 4, 0)}, {}},
        {"long lines are read whole",
         {"MAIN,m", QString(1023, QLatin1Char('X')) + QStringLiteral("L,1,1,0,0,0,99,0,0,0"), "L,1,1,0,0,0,10,0,0,0",
          "END"},
         {Line(0, 0, 10, 0)}, {}},
    };
    for (const Case& c : cases) {
        const Cf2Lines lines = Read(c.file);
        EXPECT_EQ(lines.cut, c.cut) << c.what;
        EXPECT_EQ(lines.crease, c.crease) << c.what;
    }
}

TEST(Cf2ReaderTest, ArcsBecomeShortLines)
{
    // Radius 10 from (10, 0) to (0, 10) counter-clockwise: a quarter circle in 25 lines, walked from
    // the end back to the start, then flipped (y' = 10 - y).
    const Cf2Lines lines = Read({"MAIN,m", "A,1,1,0,10,0,0,10,0,0,1", "END"});
    ASSERT_EQ(lines.cut.size(), 25);
    EXPECT_EQ(lines.cut.first().p1(), QPointF(0, 0));
    EXPECT_EQ(lines.cut.last().p2(), QPointF(10, 10));
    for (int i = 0; i < lines.cut.size(); ++i) {
        EXPECT_NEAR(QLineF(QPointF(0, 10), lines.cut[i].p2()).length(), 10.0, 1e-4) << i;
        if (i > 0) {
            EXPECT_EQ(lines.cut[i].p1(), lines.cut[i - 1].p2());
        }
    }
    // Clockwise (direction 0) the short way round from start to end.
    const QVector<QPointF> cw = Cf2Reader::ArcToPoints(QPointF(0, 10), QPointF(10, 0), QPointF(0, 0), 0);
    ASSERT_EQ(cw.size(), 26);
    EXPECT_EQ(cw.first(), QPointF(0, 10));
    EXPECT_EQ(cw.last(), QPointF(10, 0));
    EXPECT_NEAR(cw[13].x(), cw[13].y(), 0.5);
    EXPECT_GT(cw[13].x(), 0.0);
}

TEST(Cf2ReaderTest, ArcsEndingWhereTheyStartAreFullCircles)
{
    // A punch hole of radius 5 about the origin, drawn either way round from (5, 0).
    for (const char* record : {"A,1,1,0,5,0,5,0,0,0,1", "A,1,1,0,5,0,5,0,0,0,0"}) {
        SCOPED_TRACE(record);
        const Cf2Lines lines = Read({"MAIN,m", record, "END"});
        ASSERT_EQ(lines.cut.size(), 100);
        EXPECT_EQ(lines.cut.last().p2(), lines.cut.first().p1());
        QRectF extent;
        for (int i = 0; i < lines.cut.size(); ++i) {
            const QLineF& line = lines.cut[i];
            EXPECT_NEAR(QLineF(QPointF(), line.p2()).length(), 5.0, 1e-4) << i;
            EXPECT_NEAR(line.length(), 2 * 3.14159265 * 5 / 100, 1e-3) << i;
            extent = extent.united(QRectF(line.p1(), line.p2()).normalized());
        }
        EXPECT_NEAR(extent.left(), -5.0, 1e-3);
        EXPECT_NEAR(extent.right(), 5.0, 1e-3);
        EXPECT_NEAR(extent.top(), -5.0, 1e-3);
        EXPECT_NEAR(extent.bottom(), 5.0, 1e-3);
    }
    // A point with no radius stays what it was: nothing to cut.
    for (const QPointF& p : Cf2Reader::ArcToPoints(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2), 1))
        EXPECT_EQ(p, QPointF(2, 2));
}

TEST(Cf2ReaderTest, UnreadableFilesFailWithAMessage)
{
    QStringList nested{"MAIN,m", "C,a,0,0,0,1,1", "END"};
    for (int i = 0; i < 40; ++i)
        nested << "SUB,a" << "C,a,1,0,0,1,1" << "L,1,1,0,0,0,1,0,0,0" << "END";
    struct Case
    {
        const char* what;
        QString path;
        const char* message;
    };
    const Case cases[] = {
        {"missing", ka::testing::TestRoot() + QStringLiteral("/no such die.cf2"), "could not be opened"},
        {"no MAIN", WriteCf2({"$BOF", "L,1,1,0,0,0,1,0,0,0"}), "no MAIN"},
        {"main without END", WriteCf2({"MAIN,m", "L,1,1,0,0,0,1,0,0,0"}), "truncated"},
        {"block without END", WriteCf2({"MAIN,m", "C,b,0,0,0,1,1", "END", "SUB,b", "L,1,1,0,0,0,1,0,0,0"}),
         "truncated"},
        {"blocks nested without end", WriteCf2(nested), "nests"},
    };
    for (const Case& c : cases) {
        try {
            Cf2Reader reader(c.path);
            ADD_FAILURE() << c.what << ": read without complaint";
        } catch (const ka::Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.what << ": " << e.Message().toStdString();
        }
    }
}

TEST(Cf2ReaderTest, EachPlacedLineAndRecordCountsOnceAgainstTheLimits)
{
    // A block of 30 whole circles (100 lines each) placed 1300 times is 3.9 million lines of
    // 39000 records: within the limits, however the placements are counted inside the reader.
    // 1400 placements are over the line limit; a block of 3000 lines placed 84 times (252000
    // records) is over the record limit, which is a DXF drawing's entity limit.
    auto drawing = [](int placements, bool circles) {
        QStringList lines{"MAIN,m"};
        for (int i = 0; i < placements; ++i)
            lines << QStringLiteral("C,b,%1,0,0,1,1").arg(i);
        lines << "END" << "SUB,b";
        for (int i = 0; i < (circles ? 30 : 3000); ++i)
            lines << (circles ? QStringLiteral("A,1,1,0,%1,0,%1,0,%2,0,1").arg(i + 100).arg(i)
                              : QStringLiteral("L,1,1,0,%1,0,%1,1,0,0").arg(i));
        lines << "END";
        return WriteCf2(lines);
    };
    QVector<QLineF> cut, crease;
    Cf2Reader(drawing(1300, true)).GetLines(cut, crease);
    EXPECT_EQ(cut.size() + crease.size(), 3900000);
    cut.clear();
    crease.clear();
    const struct
    {
        int placements;
        bool circles;
        const char* message; // its end
    } over[] = {{1400, true, "places more than 4000000 lines."}, {84, false, "places more than 250000 lines and arcs."}};
    for (const auto& c : over) {
        try {
            Cf2Reader reader(drawing(c.placements, c.circles));
            ADD_FAILURE() << c.message << " read without complaint";
        } catch (const ka::Exception& e) {
            EXPECT_TRUE(e.Message().endsWith(QLatin1String(c.message))) << e.Message().toStdString();
        }
    }
    Cf2Reader(drawing(83, false)).GetLines(cut, crease);
    EXPECT_EQ(cut.size() + crease.size(), 249000);
}

} // namespace

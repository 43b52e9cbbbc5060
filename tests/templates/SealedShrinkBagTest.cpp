/*
 * Checks the outline geometry and the saved record of SealedShrinkTemplate through its static
 * functions, without opening the dialog. Parameters go into BuildBagOutline(), which returns the
 * border as lines tagged with a seam index and fills the seal lines and cut paths handed in by
 * reference. Seams are indexed top 0, bottom 1, left 2, right 3 throughout, in sizes, types and
 * offsets alike. The first two tests need geometry alone; the SealedShrinkCurves cases rely on the
 * suite's set-up for the fixture folder and the user outline "Deep".
 */
#include "model/SingleObjectFile.h"
#include "templates/SealedShrinkTemplate.h"

#include "templates/SealedShrinkFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRectF>
#include <QTextStream>
#include <QTranslator>

namespace {

using ka::SealedShrinkTemplate;
using Params = SealedShrinkTemplate::ShrinkParams;
using Line = ka::SealedShrinkwrap::Line;

// Seam types are left at their default, "straight", so a caller that wants a curve sets seamtypes
// on the result.
Params Bag(float width, float height, const QVector<float>& seals = {0, 0, 0, 0}, int orientation = 0)
{
    Params p;
    p.width = width;
    p.height = height;
    p.seamsizes = seals;
    p.orientation = orientation;
    return p;
}

QRectF LinesBounds(const QVector<Line>& lines)
{
    // Starts as a null rectangle, which united() ignores. An upright or level edge still counts,
    // because QRectF is null only when both its width and its height are zero.
    QRectF r;
    for (const Line& l : lines)
        r = r.united(QRectF(l.line.p1(), l.line.p2()).normalized());
    return r;
}

TEST(SealedShrinkBag, OutlineOfTheDesign)
{
    // Plain 200 × 300 bag: right side, bottom, left side, top, all without seals.
    {
        QVector<QLineF> seals;
        QVector<QVector<QVector2D>> cuts;
        const QVector<Line> lines = SealedShrinkTemplate::BuildBagOutline(Bag(200, 300), seals, cuts);
        // Y runs upwards. The border starts at the top right corner and goes clockwise, each line
        // beginning where the one before ended.
        const QVector<QLineF> expected = {QLineF(100, 150, 100, -150), QLineF(100, -150, -100, -150),
                                          QLineF(-100, -150, -100, 150), QLineF(-100, 150, 100, 150)};
        // Fatal on a mismatch, because the loop indexes expected by the position in lines.
        ASSERT_EQ(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].line, expected[i]) << i;
            // A seam of -1 marks a side whose seal size is zero.
            EXPECT_EQ(lines[i].seam, -1) << i;
        }
        EXPECT_TRUE(seals.isEmpty());
        EXPECT_TRUE(cuts.isEmpty());
    }
    // A top seal of 10: its edge 10 above the top with a lead-in and a lead-out of 10.
    {
        QVector<QLineF> seals;
        QVector<QVector<QVector2D>> cuts;
        const QVector<Line> lines = SealedShrinkTemplate::BuildBagOutline(Bag(200, 300, {10, 0, 0, 0}), seals, cuts);
        // The top is drawn last and the right side first, so only the last line carries the index
        // of the sized seal.
        EXPECT_EQ(lines.last().seam, 0);
        EXPECT_EQ(lines.first().seam, -1);
        // The height is 300 / 2 + 10 = 160. The lead-in and lead-out are separate lines, running
        // from x -110 to -100 and from 100 to 110.
        const QVector<QLineF> expected = {QLineF(-110, 160, -100, 160), QLineF(-100, 160, 100, 160),
                                          QLineF(100, 160, 110, 160)};
        EXPECT_EQ(seals, expected);
    }
    // A right seal of 5: parallel to the right side, reaching 10 beyond both ends.
    {
        QVector<QLineF> seals;
        QVector<QVector<QVector2D>> cuts;
        const QVector<Line> lines = SealedShrinkTemplate::BuildBagOutline(Bag(200, 300, {0, 0, 0, 5}), seals, cuts);
        EXPECT_EQ(lines.first().seam, 3);
        ASSERT_EQ(seals.size(), 1);
        // x is 200 / 2 + 5 = 105, and y runs from 150 + 10 down to -160. Unlike the top seal, this
        // is one line with its overrun included.
        EXPECT_EQ(seals.first(), QLineF(105, 160, 105, -160));
    }
    // Turned: the same extents, the top seal on the left, the centre held without the offset.
    {
        QVector<QLineF> seals;
        QVector<QVector<QVector2D>> cuts;
        Params p = Bag(200, 300, {10, 0, 0, 0}, 1);
        const QVector<Line> lines = SealedShrinkTemplate::BuildBagOutline(p, seals, cuts);
        EXPECT_EQ(LinesBounds(lines), QRectF(QPointF(-100, -150), QPointF(100, 150)));
        for (const QLineF& s : seals)
            EXPECT_LE(std::max(s.p1().x(), s.p2().x()), -100.0);
        // The border must close on itself, whichever side it starts with after the turn.
        EXPECT_EQ(lines.first().line.p1(), lines.last().line.p2());
    }
}

TEST(SealedShrinkBag, SealOffsetsFollowTheOrientation)
{
    const QVector<float> sizes = {10, 20, 0, 5};
    // Each offset points outwards from its own side: 10 up for the top, 20 down for the bottom, 5
    // to the right for the right side.
    EXPECT_EQ(SealedShrinkTemplate::SeamOffsets(Bag(1, 1, sizes)),
              (QVector<QVector2D>{{0, 10}, {0, -20}, {0, 0}, {5, 0}}));
    // The quarter turn maps (x, y) to (-y, x): the top's (0, 10) becomes (-10, 0) and the right
    // side's (5, 0) becomes (0, 5).
    EXPECT_EQ(SealedShrinkTemplate::SeamOffsets(Bag(1, 1, sizes, 1)),
              (QVector<QVector2D>{{-10, 0}, {20, 0}, {0, 0}, {0, 5}}));
}

// Inherits the suite's set-up, which skips these cases when the seam fixtures could not be made.
class SealedShrinkCurves : public ka::testing::SealedShrinkSuite
{
};

TEST_F(SealedShrinkCurves, BuiltInCurvesAsStored)
{
    // Read by python's struct from the shipped files (the fixture script).
    QFile file(s_fixtures + QStringLiteral("/curves.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    QMap<QString, QVector<QPointF>> curves;
    // Each curve is a head line with its name and point count, followed by that many lines of "x
    // y".
    while (!in.atEnd()) {
        const QStringList head = in.readLine().split(QLatin1Char(' '));
        ASSERT_EQ(head.size(), 2);
        QVector<QPointF>& points = curves[head[0]];
        for (int i = head[1].toInt(); i > 0; --i) {
            const QStringList xy = in.readLine().split(QLatin1Char(' '));
            points << QPointF(xy[0].toDouble(), xy[1].toDouble());
        }
    }
    // Looking up a name that was not read inserts an empty list, so a missing curve fails the
    // comparison here and the size check below.
    EXPECT_EQ(curves[QStringLiteral("straight.crv")], (QVector<QPointF>{{0, 0}, {100, 0}}));
    const QVector<QPointF>& arc = curves[QStringLiteral("curve0.crv")];
    // 41 points bound the 40 pieces, and the last point is stored three more times. The check is
    // fatal because the fixed indices below depend on it.
    ASSERT_EQ(arc.size(), 44);
    EXPECT_EQ(arc[0], QPointF(138.3922882080078, 581.8597412109375));
    EXPECT_EQ(arc[20], QPointF(309.8423156738281, 492.955810546875));
    EXPECT_EQ(arc[40], QPointF(481.29229736328125, 581.8597412109375));
    for (int i = 41; i < 44; ++i)
        EXPECT_EQ(arc[i], arc[40]) << i;
    for (int i = 0; i < 40; ++i) {
        EXPECT_NEAR(QLineF(arc[i], arc[i + 1]).length(), 10.0, 0.2) << i;
        // Symmetric about the middle point's x.
        EXPECT_NEAR(arc[i].x() + arc[40 - i].x(), 2 * 309.8423156738281, 1e-3) << i;
        EXPECT_NEAR(arc[i].y(), arc[40 - i].y(), 1e-3) << i;
    }
    // The table lists the built-ins first, then the user's outline files.
    const QStringList names = SealedShrinkTemplate::SeamCurveNames(BagFolder());
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(0, 2), (QStringList{QStringLiteral("straight"), QStringLiteral("curve")}));
    EXPECT_TRUE(names.contains(QStringLiteral("Deep")));
    EXPECT_FLOAT_EQ(SealedShrinkTemplate::FindSeamCurve(QStringLiteral("Deep")).outline.BaseOffset(), 5.0f);
}

/// Translates the seam names as a German interface would.
class GermanSeams : public QTranslator
{
public:
    // A null string tells Qt that this translator has no entry, so the lookup goes on and ends at
    // the source text.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QLatin1String(context) != QLatin1String("SealedShrinkTemplate"))
            return QString();
        if (QLatin1String(source) == QLatin1String("Straight"))
            return QStringLiteral("Gerade");
        if (QLatin1String(source) == QLatin1String("Curve"))
            return QStringLiteral("Kurve");
        return QString();
    }
    // A QTranslator that has loaded no file reports itself empty; this one supplies its strings in
    // code and has to say otherwise.
    bool isEmpty() const override { return false; }
};

TEST_F(SealedShrinkCurves, DesignRecordsKeepTheirSeamsInAnyLanguage)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("params"));
    Params p;
    EXPECT_EQ(p.seamtypes, QVector<QString>(4, QStringLiteral("straight")));
    EXPECT_EQ(p.seamsizes, QVector<float>(4, 0.0f));
    p.orientation = 1;
    // The fractions used here are exact in binary, so the values read back can be compared for
    // equality.
    p.width = 123.5f;
    p.height = 77.25f;
    p.centre = QVector3D(1, 2, 3);
    p.voffset = -4.5f;
    p.seamtypes = {QStringLiteral("curve"), QStringLiteral("Deep"), QStringLiteral("straight"),
                   QStringLiteral("straight")};
    p.seamsizes = {6, 7, 8, 9};
    p.pucker = 3;

    // Saved while the interface speaks German, read back in English.
    const QString path = folder + QStringLiteral("/german.sb");
    {
        GermanSeams german;
        QCoreApplication::installTranslator(&german);
        ka::SaveSingleObject(path, p, {}, 4);
        // Removed before the load, so a German name written to the record would have no
        // translation to match it.
        QCoreApplication::removeTranslator(&german);
    }
    Params back;
    ka::LoadSingleObject(path, back);
    EXPECT_EQ(back.orientation, 1);
    EXPECT_EQ(back.width, 123.5f);
    EXPECT_EQ(back.height, 77.25f);
    EXPECT_EQ(back.centre, QVector3D(1, 2, 3));
    EXPECT_EQ(back.voffset, -4.5f);
    EXPECT_EQ(back.seamtypes, p.seamtypes);
    EXPECT_EQ(back.seamsizes, p.seamsizes);
    EXPECT_EQ(back.pucker, 3);
    // The bottom curve is drawn: an arc of 40 pieces, not a straight edge.
    QVector<QLineF> seals;
    QVector<QVector<QVector2D>> cuts;
    Params curved = Bag(200, 300);
    // Index 1 is the bottom, and the type comes from the loaded record, so the identifier read
    // back must also find its curve. The count is the right side, 40 bottom pieces, the left side
    // and the top: 43 lines.
    curved.seamtypes[1] = back.seamtypes[0];
    EXPECT_EQ(SealedShrinkTemplate::BuildBagOutline(curved, seals, cuts).size(), 2 + 40 + 1);

    // Files of earlier releases stored the shown names: English ones and those of the language of
    // the moment become identifiers; short seal lists still give four seals; a record without
    // "orientation" keeps its own.
    struct Legacy : ka::Serialise
    {
        QVector<QString> types;
        QVector<float> sizes;
        // Empty because a Legacy is only ever written; the record is read back into Params.
        void Read(ka::DocumentReader&) override {}
        void Write(ka::DocumentWriter& w) const override
        {
            // The keys are those Params reads, which lets it load a record written by another
            // type.
            w.WriteValue(QStringLiteral("seamtypes"), types);
            w.WriteValue(QStringLiteral("seamsizes"), sizes);
        }
    };
    Legacy legacy;
    // Two names and one size, both short of four: the missing types become "straight" and the
    // missing sizes 0.
    legacy.types = {QStringLiteral("Curve"), QStringLiteral("Kurve")};
    legacy.sizes = {4};
    const QString old = folder + QStringLiteral("/old.sb");
    ka::SaveSingleObject(old, legacy, {}, 4);
    GermanSeams german;
    // This time the translator is active during the load, since "Kurve" can be matched only while
    // German is the current language.
    QCoreApplication::installTranslator(&german);
    Params read;
    // Set beforehand, so that a load which finds no such key has a value to leave alone.
    read.orientation = 1;
    ka::LoadSingleObject(old, read);
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(read.orientation, 1);
    EXPECT_EQ(read.seamtypes, (QVector<QString>{QStringLiteral("curve"), QStringLiteral("curve"),
                                                QStringLiteral("straight"), QStringLiteral("straight")}));
    EXPECT_EQ(read.seamsizes, (QVector<float>{4, 0, 0, 0}));
}

TEST_F(SealedShrinkCurves, UnknownSeamTypesAreDrawnStraight)
{
    // Top and bottom get a size so that there are seal lines to compare, not just borders.
    Params unknown = Bag(200, 300, {10, 10, 0, 0});
    unknown.seamtypes[0] = QStringLiteral("Oval");
    unknown.seamtypes[1] = QStringLiteral("Oval");
    const Params straight = Bag(200, 300, {10, 10, 0, 0});
    QVector<QLineF> sealsA, sealsB;
    QVector<QVector<QVector2D>> cutsA, cutsB;
    const QVector<Line> a = SealedShrinkTemplate::BuildBagOutline(unknown, sealsA, cutsA);
    const QVector<Line> b = SealedShrinkTemplate::BuildBagOutline(straight, sealsB, cutsB);
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].line, b[i].line);
        EXPECT_EQ(a[i].seam, b[i].seam);
    }
    EXPECT_EQ(sealsA, sealsB);
    EXPECT_FALSE(SealedShrinkTemplate::HasSeamCurve(QStringLiteral("Oval")));
    // The size of 10 is not part of the base offset, which comes from the curve alone; an unknown
    // curve adds nothing.
    EXPECT_EQ(SealedShrinkTemplate::SeamBaseOffset(unknown, 0), 0.0f);
    // The side seals never take a curve's minimum.
    Params deep;
    // Sizes stay at zero, so the 5 expected for the top can come only from the outline's own
    // minimum depth.
    deep.seamtypes = QVector<QString>(4, QStringLiteral("Deep"));
    // Lists the bag folder first, so that "Deep" is known even when this case runs by itself.
    SealedShrinkTemplate::SeamCurveNames(BagFolder());
    EXPECT_EQ(SealedShrinkTemplate::SeamBaseOffset(deep, 0), 5.0f);
    EXPECT_EQ(SealedShrinkTemplate::SeamBaseOffset(deep, 2), 0.0f);
    EXPECT_EQ(SealedShrinkTemplate::SeamBaseOffset(deep, 3), 0.0f);
}

} // namespace

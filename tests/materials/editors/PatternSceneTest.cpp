/*
 * Drives a PatternScene through its public calls and through real viewport mouse events, then
 * checks the lens records and the graphics items that show them. Small helpers build lenses with
 * one-letter names, so a stacking order can be read as a string such as "ACBD" and compared with a
 * table. The tests share no scene, but lens identifiers come from a counter that runs across
 * scenes, so they are compared with one another and not with fixed numbers. The drag test shows a
 * window and waits for it, so it needs a working Qt application and platform.
 */
#include "materials/editors/PatternScene.h"

#include "materials/editors/PatternBackgroundImage.h"

#include <gtest/gtest.h>

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

using ka::FresnelLens;
using ka::PatternScene;

// The display picture is always 64 by 64 pixels whatever the size, so a pixmap of another size in
// the scene shows that it was scaled. Height is half the width, which lets a test tell which side
// sets the scale.
FresnelLens Lens(float size, const QString& name)
{
    QImage display(64, 64, QImage::Format_ARGB32);
    display.fill(qRgba(128, 128, 255, 255));
    FresnelLens lens;
    lens.name = name;
    lens.displayImage = display;
    lens.width = size;
    lens.height = size / 2;
    return lens;
}

// The names of the placed lenses in list order.
QString Order(const PatternScene& scene)
{
    QString names;
    for (const PatternScene::PlacedLens& lens : scene.Lenses())
        names += lens.lens.name;
    return names;
}

// Returns the heights from the records, after checking each against its item. The check is an
// EXPECT because gtest's ASSERT macros return without a value and so compile only in void
// functions.
QVector<float> ZValues(const PatternScene& scene)
{
    QVector<float> z;
    for (const PatternScene::PlacedLens& lens : scene.Lenses()) {
        EXPECT_EQ(float(lens.item->zValue()), lens.z) << "item and record agree";
        z.append(lens.z);
    }
    return z;
}

// The heights expected of a tidy stack: 15 for the lowest lens, then steps of 5, so a count of 3
// gives 15, 20, 25. These are small whole numbers that a float holds exactly, so comparing with ==
// is sound.
QVector<float> Normalised(int count)
{
    QVector<float> z;
    for (int i = 0; i < count; ++i)
        z.append(15.0f + 5.0f * float(i));
    return z;
}

// Places one lens for each character, all at the origin, the first character lowest. A failed
// ASSERT here leaves only this helper; the calling test goes on.
void AddNamed(PatternScene& scene, const QString& names)
{
    for (const QChar c : names)
        ASSERT_TRUE(scene.AddLens(Lens(10, c), 0, 0));
}

// Works by substring search, so it relies on lens names being one character long. The order of the
// letters in the argument has no effect.
void Select(PatternScene& scene, const QString& names)
{
    scene.clearSelection();
    for (const PatternScene::PlacedLens& lens : scene.Lenses())
        lens.item->setSelected(names.contains(lens.lens.name));
}

TEST(PatternScene, PlacesLensesAtOneMillimetrePerPixelWithRisingIdentifiers)
{
    PatternScene scene(nullptr);
    scene.SetPage(200, 100);
    EXPECT_EQ(scene.Page()->rect(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(scene.Page()->zValue(), PatternScene::kPageZ);
    // In Qt a pen of width 0 is cosmetic: the page outline stays one pixel wide at any zoom.
    EXPECT_EQ(scene.Page()->pen().widthF(), 0.0);
    scene.SetPage(300, 100);
    int pages = 0;
    for (QGraphicsItem* item : scene.items())
        pages += item->type() == QGraphicsRectItem::Type;
    EXPECT_EQ(pages, 1) << "the new page replaces the old one";

    EXPECT_FALSE(scene.AddLens(FresnelLens(), 0, 0)) << "no display picture";
    // This lens has a valid picture, so its width alone is the reason for refusal.
    FresnelLens tooLarge = Lens(10, QStringLiteral("x"));
    tooLarge.width = 1e9f;
    EXPECT_FALSE(scene.AddLens(tooLarge, 0, 0)) << "refused before a picture of 10^9 pixels is made";
    EXPECT_EQ(scene.LensCount(), 0);
    EXPECT_EQ(scene.NextZ(), 15.0f) << "nothing placed, nothing counted";

    AddNamed(scene, QStringLiteral("ABC"));
    EXPECT_EQ(ZValues(scene), Normalised(3));
    // Earlier tests in the same process may have used up identifiers, so the first one is read
    // here and the rest are expected relative to it.
    const quint32 first = scene.Lenses()[0].id;
    EXPECT_EQ(scene.Lenses()[2].id, first + 2);
    EXPECT_EQ(scene.Lenses()[1].item->data(PatternScene::kIdRole).toUInt(), first + 1);
    EXPECT_EQ(scene.Lenses()[0].item->pixmap().size(), QSize(10, 10)) << "the larger side, one pixel a millimetre";
    EXPECT_TRUE(scene.Lenses()[0].item->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_FALSE(scene.Lenses()[0].item->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_EQ(scene.LensById(first + 1).lens.name, QStringLiteral("B"));
    EXPECT_EQ(scene.LensById(9999999).item, nullptr);

    scene.RemoveAll();
    EXPECT_EQ(scene.LensCount(), 0);
    EXPECT_EQ(scene.NextZ(), 15.0f);
    ASSERT_TRUE(scene.AddLens(Lens(10, QStringLiteral("D")), 0, 0));
    EXPECT_GT(scene.Lenses()[0].id, first + 2) << "identifiers keep rising";
    PatternScene other(nullptr);
    ASSERT_TRUE(other.AddLens(Lens(10, QStringLiteral("E")), 0, 0));
    EXPECT_GT(other.Lenses()[0].id, scene.Lenses()[0].id) << "across scenes too";
}

TEST(PatternScene, StackingCommandsAsATable)
{
    struct Case
    {
        const char* command;
        std::function<void(PatternScene&)> run;
        const char* lenses;
        const char* selected;
        const char* order;
    };
    // In the first two rows the selected pair does not travel as a block. BringForward on B and C
    // gives ACDB, with B above D and C below it, where a block move would give ADBC. SendToBack
    // does keep the order within the selection: B and D of ABCDE become BDACE.
    const Case cases[] = {
        {"BringForward", &PatternScene::BringForward, "ABCD", "BC", "ACDB"},
        {"SendBackward", &PatternScene::SendBackward, "ABCD", "BC", "CABD"},
        {"BringForward one", &PatternScene::BringForward, "ABCD", "B", "ACBD"},
        {"SendBackward one", &PatternScene::SendBackward, "ABCD", "C", "ACBD"},
        {"BringToFront the lowest", &PatternScene::BringToFront, "ABC", "A", "BCA"},
        {"SendToBack two of five", &PatternScene::SendToBack, "ABCDE", "BD", "BDACE"},
        {"NormaliseZOrder alone", &PatternScene::NormaliseZOrder, "ABC", "B", "ABC"},
        {"DeleteSelected", &PatternScene::DeleteSelected, "ABCD", "BD", "AC"},
        {"DeleteSelected everything", &PatternScene::DeleteSelected, "ABC", "ABC", ""},
    };
    for (const Case& c : cases) {
        // A fresh scene for each row keeps stacking and selection from carrying over.
        PatternScene scene(nullptr);
        AddNamed(scene, QLatin1String(c.lenses));
        Select(scene, QLatin1String(c.selected));
        c.run(scene);
        EXPECT_EQ(Order(scene), QLatin1String(c.order)) << c.command;
        // Holds for each command, deletion included: the heights are renumbered without gaps.
        // After deleting B and D from ABCD, A and C must stand at 15 and 20.
        EXPECT_EQ(ZValues(scene), Normalised(scene.LensCount())) << c.command;
        if (scene.LensCount() > 0) {
            EXPECT_EQ(scene.NextZ(), 15.0f + 5.0f * float(scene.LensCount())) << c.command;
        }
        QString selected;
        for (const PatternScene::PlacedLens& lens : scene.Lenses())
            if (lens.item->isSelected())
                selected += lens.lens.name;
        QString expected = QLatin1String(c.selected);
        // The selected names are gathered in stacking order, which the command may have changed:
        // the first row yields "CB" against "BC" in the table. Sorting both compares them as sets.
        std::sort(expected.begin(), expected.end());
        std::sort(selected.begin(), selected.end());
        // Deletion leaves no selected lens to compare. The row that deletes everything has a
        // longer label and is skipped by the count instead.
        if (scene.LensCount() > 0 && QLatin1String(c.command) != QLatin1String("DeleteSelected")) {
            EXPECT_EQ(selected, expected) << c.command << ": the selection stays";
        }
    }

}

TEST(PatternScene, SelectionMovesAndAnnouncesWhereItIs)
{
    PatternScene scene(nullptr);
    ASSERT_TRUE(scene.AddLens(Lens(10, QStringLiteral("A")), 20, 30));
    ASSERT_TRUE(scene.AddLens(Lens(20, QStringLiteral("B")), 50, 40));
    EXPECT_EQ(scene.SelectionBoundingRect(), QRectF(0, 0, 0, 0));
    scene.SelectAll();
    // A covers 20 to 30 across and 30 to 40 down; B, whose picture is 20 square, covers 50 to 70
    // and 40 to 60. Together that is 50 wide and 30 high from (20, 30).
    EXPECT_EQ(scene.SelectionBoundingRect(), QRectF(20, 30, 50, 30)) << "the pictures, not their selection margin";
    QSignalSpy moved(&scene, &PatternScene::positionChanged);
    scene.MoveSelectionBy(1.0f, -10.0f);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.last().at(0).toRectF(), QRectF(21, 20, 50, 30));
    EXPECT_EQ(scene.Lenses()[1].position, QPointF(51, 30));
    // Narrows the selection to B, so that A can show that unselected lenses stay put.
    scene.SelectIndexes({1});
    scene.MoveSelectionTo(0.0f, 0.0f);
    EXPECT_EQ(scene.Lenses()[1].position, QPointF(0, 0));
    EXPECT_EQ(scene.Lenses()[1].item->scenePos(), QPointF(0, 0));
    EXPECT_EQ(scene.Lenses()[0].position, QPointF(21, 20)) << "not selected";
    EXPECT_EQ(moved.count(), 1) << "placing by value announces nothing";
}

TEST(PatternScene, DragEndsOnReleaseSoHoverMovesNothing)
{
    PatternScene scene(nullptr);
    scene.SetPage(100, 100);
    ASSERT_TRUE(scene.AddLens(Lens(20, QStringLiteral("A")), 10, 10));
    QGraphicsView view(&scene);
    view.setMouseTracking(true);
    view.resize(400, 400);
    // A fixed scene rectangle keeps the view from growing with its items, so the mapping between
    // scene and viewport holds still during the drag.
    view.setSceneRect(0, 0, 100, 100);
    view.fitInView(QRectF(0, 0, 100, 100));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QWidget* viewport = view.viewport();
    // The lens covers 10 to 30 both ways, so (20, 20) is its centre. The drag goes on to (30, 25),
    // a shift of (10, 5), and should take the corner from (10, 10) to (20, 15).
    const QPoint onLens = view.mapFromScene(QPointF(20, 20));
    QTest::mousePress(viewport, Qt::LeftButton, {}, onLens);
    EXPECT_TRUE(scene.Lenses()[0].item->isSelected()) << "a press selects as Qt does";
    EXPECT_TRUE(scene.Dragging());
    // Sent straight to the viewport: QTest's own moves go through the X server's cursor, whose
    // events may come late.
    QMouseEvent drag(QEvent::MouseMove, view.mapFromScene(QPointF(30, 25)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &drag);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, view.mapFromScene(QPointF(30, 25)));
    const QPointF dropped = scene.Lenses()[0].position;
    // Mouse positions are rounded to whole pixels, at a little under four pixels a millimetre
    // here, so the drop is exact only to a fraction of a millimetre.
    EXPECT_NEAR(dropped.x(), 20.0, 0.5) << "dragged by 10 mm";
    EXPECT_NEAR(dropped.y(), 15.0, 0.5);
    EXPECT_FALSE(scene.Dragging());
    // Hover moves without a button, as a tracking view delivers them.
    for (const QPointF p : {QPointF(60, 60), QPointF(80, 20)}) {
        QMouseEvent move(QEvent::MouseMove, view.mapFromScene(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    EXPECT_EQ(scene.Lenses()[0].position, dropped);
    EXPECT_TRUE(scene.Lenses()[0].item->isSelected()) << "the selection stays where it was";
}

TEST(PatternScene, BackgroundIsReplacedInPlace)
{
    PatternScene scene(nullptr);
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The rectangle is in scene units and sets the size, whatever the picture's 40 by 20 pixels.
    // Opacity is given in percent, so 50 reads back as 0.5.
    scene.SetBackgroundImage(picture, QRectF(-10, 5, 80, 40), 50);
    ka::PatternBackgroundImage* first = scene.Background();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->opacity(), 0.5);
    EXPECT_FALSE(first->flags() & QGraphicsItem::ItemIsSelectable);
    scene.SetBackgroundImage(picture, QRectF(3, 4, 60, 30), 100);
    EXPECT_EQ(scene.Background(), first) << "one background item";
    EXPECT_EQ(first->zValue(), PatternScene::kBackgroundZ);
    EXPECT_EQ(first->pos(), QPointF(3, 4));
    // The item's own rectangle starts at its origin; the offset (3, 4) is held in its position
    // alone.
    EXPECT_EQ(first->boundingRect(), QRectF(0, 0, 60, 30));
    scene.SetBackgroundRect(QRectF(7, 8, 10, 5));
    EXPECT_EQ(first->pos(), QPointF(7, 8));
    scene.SetBackgroundOpacity(25);
    EXPECT_EQ(first->opacity(), 0.25);
    scene.RemoveBackgroundImage();
    EXPECT_EQ(scene.Background(), nullptr);
    scene.SetBackgroundOpacity(10); // nothing to change, nothing happens
}

} // namespace

/*
 * Feeds mouse events straight into the PDF editor scene, without a view, and checks what its tools
 * report by signal and leave among its items. The scene's mode picks the tool before a press;
 * press, move and release then follow in that order, because a drag is measured from the press.
 * Delivery is synchronous, so a check can come right after the call. Two tests leave the mouse out
 * and look at the guide lines and the page item.
 */
#include "artwork/PDFEditorScene.h"

#include "model/EditorLabelRecord.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ka::testing {
namespace {

// The event's button is the one that caused it, and buttons are those still down. A move has no
// causing button, so a drag shows just in buttons; a release names the left button but has none
// down.
void SendSceneMouse(PDFEditorScene& scene, QEvent::Type type, const QPointF& pos, Qt::MouseButtons buttons)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(pos);
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(buttons);
    QCoreApplication::sendEvent(&scene, &event);
}

void Press(PDFEditorScene& scene, const QPointF& pos)
{
    SendSceneMouse(scene, QEvent::GraphicsSceneMousePress, pos, Qt::LeftButton);
}

void Move(PDFEditorScene& scene, const QPointF& pos, bool pressed)
{
    SendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, pos, pressed ? Qt::LeftButton : Qt::NoButton);
}

void Release(PDFEditorScene& scene, const QPointF& pos)
{
    SendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, pos, Qt::NoButton);
}

// The band is recognised by its dashed pen, and null means that there is none. The item goes with
// the release, so the tests look it up again instead of keeping the pointer.
QGraphicsRectItem* RubberBand(const PDFEditorScene& scene)
{
    for (QGraphicsItem* item : scene.items()) {
        if (auto* rect = dynamic_cast<QGraphicsRectItem*>(item); rect && rect->pen().style() == Qt::DashLine)
            return rect;
    }
    return nullptr;
}

TEST(PDFEditorScene, ZoomAreaToolKeepsTheSmallBandAndReportsWhatWasDragged)
{
    PDFEditorScene scene;
    scene.mode = PDFEditorScene::ZoomToRectangle;
    QSignalSpy zoomed(&scene, &PDFEditorScene::zoomArea);

    Press(scene, QPointF(20, 30));
    Release(scene, QPointF(20, 30));
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_EQ(zoomed[0][0].toRectF(), QRectF(20, 30, 0, 0)) << "a click gives a zero-size area";
    EXPECT_EQ(RubberBand(scene), nullptr) << "the band goes with the release";

    Press(scene, QPointF(20, 30));
    ASSERT_NE(RubberBand(scene), nullptr);
    // The drag is now 15 x 5. Its height is not over 10, so the band keeps its starting size of 1
    // x 1; at (45, 50) the drag is 25 x 20 and the band follows.
    Move(scene, QPointF(35, 35), true);
    EXPECT_EQ(RubberBand(scene)->rect(), QRectF(20, 30, 1, 1)) << "both sides must exceed 10";
    Move(scene, QPointF(45, 50), true);
    EXPECT_EQ(RubberBand(scene)->rect(), QRectF(20, 30, 25, 20));
    Release(scene, QPointF(35, 35));
    ASSERT_EQ(zoomed.count(), 2);
    EXPECT_EQ(zoomed[1][0].toRectF(), QRectF(20, 30, 15, 5)) << "measured to the release, whatever its size";
}

TEST(PDFEditorScene, ZoomToolReportsTheClick)
{
    PDFEditorScene scene;
    scene.mode = PDFEditorScene::ZoomAtClick;
    QSignalSpy zoomed(&scene, &PDFEditorScene::zoomInOut);
    Press(scene, QPointF(7, 8));
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_EQ(zoomed[0][0].toPointF(), QPointF(7, 8));
}

TEST(PDFEditorScene, CartonGuidesStartAtTheSheetCornerAndMirrorForTheBack)
{
    EditorLabelRecord label;
    label.width = 100;
    label.height = 50;
    // These are the points (10, 10) and (30, 10). Moved to the corner, the line runs from x 0 to
    // 20; mirrored on the width of 100, x becomes 100 - x, so it runs from 100 to 80. The
    // horizontal guide at 5 spans the whole width and is the same either way.
    label.cartonGuides = {10, 10, 30, 10};
    label.horizGuides = {5};
    struct Case
    {
        bool mirror;
        QLineF line;
    };
    for (const Case& c : {Case{false, QLineF(0, 0, 20, 0)}, Case{true, QLineF(100, 0, 80, 0)}}) {
        PDFEditorScene scene;
        scene.SetLayout(label, c.mirror);
        QVector<QLineF> lines;
        for (QGraphicsItem* item : scene.items()) {
            if (auto* line = dynamic_cast<QGraphicsLineItem*>(item)) {
                lines.append(line->line());
                EXPECT_EQ(line->zValue(), 100);
                EXPECT_EQ(line->pen().color(), QColor(74, 255, 255));
                EXPECT_TRUE(line->pen().isCosmetic());
            }
        }
        EXPECT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines.contains(c.line)) << "mirror " << c.mirror;
        EXPECT_TRUE(lines.contains(QLineF(0, 5, 100, 5)));
        EXPECT_EQ(scene.backgroundBrush().color(), QColor(128, 128, 128));
    }
}

TEST(PDFEditorScene, SetPageKeepsTheImageOfItsCall)
{
    PDFEditorScene scene;
    PDFPageItem& page = scene.Page();
    page.image = QImage(4, 4, QImage::Format_ARGB32);
    page.image.fill(Qt::red);
    scene.SetPage(QRectF(0, 0, 10, 10), QRectF(0, 0, 4, 4));
    // Size and colour both differ from the first call, so an image left over from it would show in
    // the backImage checks.
    page.image = QImage(6, 6, QImage::Format_ARGB32);
    page.image.fill(Qt::blue);
    scene.SetPage(QRectF(0, 0, 20, 20), QRectF(0, 0, 6, 6));
    EXPECT_EQ(page.backImage.size(), QSize(6, 6));
    EXPECT_EQ(page.backImage.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(page.savedRect, QRectF(0, 0, 20, 20));
    EXPECT_EQ(page.savedSourceRect, QRectF(0, 0, 6, 6));
    EXPECT_TRUE(scene.HasPage());
    EXPECT_EQ(scene.items().count(), 1) << "the page is added once";
    EXPECT_GT(page.zValue(), 2) << "on the sheet";
    scene.RemovePage();
    EXPECT_FALSE(scene.HasPage());
}

TEST(PDFEditorScene, MoveToolDragsThePickedPageOnlyWhileTheButtonIsDown)
{
    PDFEditorScene scene;
    scene.SetPage(QRectF(0, 0, 50, 50), QRectF(0, 0, 50, 50));
    PDFPageItem& page = scene.Page();
    QSignalSpy moved(&scene, &PDFEditorScene::pagePositionChanged);

    // No mode is set, so the scene starts with the move tool. The press is the anchor: going from
    // (10, 10) to (15, 12) shifts the page by (5, 2).
    Press(scene, QPointF(10, 10));
    EXPECT_TRUE(page.showBorder) << "a press on the page picks it";
    Move(scene, QPointF(15, 12), true);
    EXPECT_EQ(page.pos(), QPointF(5, 2));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved[0][0].toPointF(), QPointF(5, 2));
    Release(scene, QPointF(15, 12));
    EXPECT_TRUE(page.showBorder) << "the frame stays after the release";

    // A view that tracks the mouse delivers moves without a button.
    Move(scene, QPointF(40, 40), false);
    EXPECT_EQ(page.pos(), QPointF(5, 2));
    EXPECT_EQ(moved.count(), 1);

    scene.mode = PDFEditorScene::ZoomAtClick;
    Press(scene, QPointF(200, 200));
    Release(scene, QPointF(200, 200));
    EXPECT_TRUE(page.showBorder) << "other tools leave the frame";

    scene.mode = PDFEditorScene::MovePage;
    // The page now covers (5, 2) to (55, 52), so this point is off it and the drag that follows
    // has no page to move.
    Press(scene, QPointF(200, 200));
    EXPECT_FALSE(page.showBorder) << "a press off the page clears its frame";
    Move(scene, QPointF(210, 210), true);
    EXPECT_EQ(page.pos(), QPointF(5, 2));
    EXPECT_EQ(moved.count(), 1);
    Release(scene, QPointF(210, 210));
}

} // namespace
} // namespace ka::testing

/*
 * Tests the error bubbles, point handles and faces of the carton editor. Some tests read geometry
 * and state straight from the items; the others put the items into the fixture's scene, grab the
 * view as an image and measure coloured areas in it. The order of setup matters there, since
 * flags, selection and zoom have to be in place before the grab.
 */
#include "carton/editor/CartonError.h"
#include "carton/editor/CartonFace.h"
#include "carton/editor/CartonPoint.h"

#include "CartonViewFixture.h"

#include <QFontMetrics>
#include <QPainterPath>

#include <cmath>

namespace {

using ka::CartonError;
using ka::CartonFace;
using ka::CartonPoint;
using ka::testing::PixelBox;

// The expected bubble height is measured with these flags and the marker's own font, so it follows
// whatever font the machine provides.
constexpr int kBubbleFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

TEST(CartonErrorBubble, TextColoursAndHeight)
{
    struct Case
    {
        int message;
        int severity;
        QString text;
        QColor fill;
    };
    // Severity decides the first line and the fill: 3 and 1 each have a heading, 2 has none. The
    // texts are compared letter for letter. Message 9 shows that a number without a text leaves
    // just the heading.
    const Case cases[] = {
        {1, 3, QStringLiteral("Critical Error:\nThis line does not appear to be connected at either end"),
         QColor(255, 191, 191)},
        {2, 1, QStringLiteral("Advisary Only:\nThis line only seems to be connected at one end"), QColor(255, 255, 191)},
        {2, 2, QStringLiteral("This line only seems to be connected at one end"), QColor(255, 255, 128)},
        {3, 3,
         QStringLiteral("Critical Error:\nThis line looks like it should be set to a fold as it splits the layout\n\n"
                        "Suggestion: Set to FOLD or delete"),
         QColor(255, 191, 191)},
        {4, 1,
         QStringLiteral("Advisary Only:\nThis line appears to be incorrectly assigned as a cut. Try assigning as None "
                        "or Deleting."),
         QColor(255, 255, 191)},
        {9, 1, QStringLiteral("Advisary Only:\n"), QColor(255, 255, 191)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const CartonError marker(1, c.message, c.severity, nullptr, nullptr);
        EXPECT_EQ(marker.text, c.text);
        EXPECT_FALSE(marker.edgeMarker);
        EXPECT_TRUE(marker.acceptHoverEvents());

        // The bubble is the text's wrapped height plus 24 pixels; its rounded box ends just above.
        const QRect bounds = QFontMetrics(marker.font).boundingRect(QRect(12, 12, 188, 188), kBubbleFlags, c.text);
        EXPECT_EQ(marker.bubbleWidth, 200);
        EXPECT_EQ(marker.bubbleHeight, bounds.height() + 24);
        // The text ends 12 pixels above the bubble's height, so a sample 6 pixels above it meets
        // plain fill. The row at the height itself already lies outside the box and must be
        // transparent.
        EXPECT_EQ(QColor(marker.bubble.pixel(100, marker.bubbleHeight - 6)), c.fill);
        EXPECT_EQ(qAlpha(marker.bubble.pixel(100, marker.bubbleHeight)), 0);
    }

    // Message 3 wraps and keeps its empty line: at least four lines of text.
    const CartonError split(3, 3, 3, nullptr, nullptr);
    // The severity is the same as above, so only the message can account for the difference in
    // height.
    const CartonError loose(2, 1, 3, nullptr, nullptr);
    const int line = QFontMetrics(split.font).lineSpacing();
    EXPECT_GE(split.bubbleHeight - 24, 4 * line - 1);
    EXPECT_GT(split.bubbleHeight, loose.bubbleHeight);
}

TEST(CartonPointItem, GeometryAndHitRectangle)
{
    CartonPoint::PointData end;
    end.line = 2;
    end.start = true;
    CartonPoint handle(QPointF(10, 20), {end});
    const CartonPoint other(QPointF(0, 0));
    // Serial numbers go up by one with each point constructed, so this depends on no other point
    // being made between the two.
    EXPECT_EQ(other.serial, handle.serial + 1);
    // The outer square reaches 1 unit from the position and the core a quarter of a unit.
    EXPECT_EQ(handle.rect(), QRectF(9, 19, 2, 2));
    EXPECT_EQ(handle.core, QRectF(9.75, 19.75, 0.5, 0.5));
    EXPECT_EQ(handle.shared.size(), 1);
    handle.SetPosition(QPointF(-4, 6));
    EXPECT_EQ(handle.position, QPointF(-4, 6));
    EXPECT_EQ(handle.core, QRectF(-4.25, 5.75, 0.5, 0.5));
    EXPECT_EQ(handle.shared.size(), 1);
    // The bounding rectangle (with half the item pen) grown by half a unit.
    EXPECT_EQ(handle.HitRect(), handle.sceneBoundingRect().adjusted(-0.5, -0.5, 0.5, 0.5));
    // At (-4, 6) the square reaches to -5 and 7. Half of a pen one unit wide and the extra half
    // unit take it to -6 and 8, so this point lies just inside the corner.
    EXPECT_TRUE(handle.HitRect().contains(QPointF(-5.9, 7.9)));
    // The handle is in no scene here, and a pixel then counts as one unit.
    float sx = 0, sy = 0;
    handle.PixelSize(&sx, &sy);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(sy, 1.0f);
}

class CartonItemsView : public ka::testing::CartonViewFixture
{
};

TEST_F(CartonItemsView, HandleAndBubbleKeepTheirPixelSizeAtEveryZoom)
{
    // Placed so that the bubble covers the handle at no zoom.
    const QPointF at(-32, -24);
    auto* handle = new CartonPoint(at);
    handle->setFlag(QGraphicsItem::ItemIsSelectable);
    scene->addItem(handle);
    auto* marker = new CartonError(1, 2, 2, nullptr, nullptr);
    // The scene takes ownership of both items, so the test does not delete them.
    scene->addItem(marker);
    marker->setRect(QRectF(10, 10, 10, 10));
    // Set by hand, as no mouse event is sent; the bubble is measured below as if the pointer were
    // on the marker.
    marker->hovered = true;

    // Antialiased lines blend with what is behind them, so these two accept a range of colours.
    // The bubble's inside is flat and can be matched exactly, in the fill of severity 2.
    auto blue = [](const QColor& c) { return c.blue() > 150 && c.red() < 110 && c.green() < 110; };
    auto black = [](const QColor& c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; };
    auto bubbleFill = [](const QColor& c) { return c == QColor(255, 255, 128); };
    for (double zoom : {0.25, 1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        SetZoom(zoom);
        const QImage image = Grab();
        // The crop leaves the bubble and its dark text out of the handle's measurements.
        const QImage around = image.copy(QRect(Pixel(at) - QPoint(20, 20), QSize(40, 40)));
        const QRect outline = PixelBox(around, blue);
        const QRect core = PixelBox(around, black);
        // Lines 8 pixels apart, each a one-pixel antialiased line over up to two pixels.
        EXPECT_GE(outline.width(), 8);
        EXPECT_LE(outline.width(), 10);
        EXPECT_GE(outline.height(), 8);
        EXPECT_LE(outline.height(), 10);
        EXPECT_NEAR(core.width(), 4, 1);
        EXPECT_NEAR(core.height(), 4, 1);
        EXPECT_LE(std::abs(outline.center().x() - core.center().x()), 1);

        const QRect bubble = PixelBox(image, bubbleFill);
        // The box is slightly smaller than the bubble's 200 pixels, and its blended border pixels
        // do not match the fill, hence 198 with a tolerance.
        EXPECT_NEAR(bubble.width(), 198, 3);
        EXPECT_NEAR(bubble.height(), marker->bubbleHeight - 2, 3);
        // Wherever the marker is, the bubble stays inside the view.
        EXPECT_TRUE(image.rect().contains(bubble));
    }
    // Selection turns the outline from blue to red, so it needs a colour test of its own.
    handle->setSelected(true);
    SetZoom(1.0);
    const QImage selected = Grab().copy(QRect(Pixel(at) - QPoint(20, 20), QSize(40, 40)));
    EXPECT_NEAR(PixelBox(selected, [](const QColor& c) { return c.red() > 180 && c.green() < 110; }).width(), 9, 1);
}

TEST_F(CartonItemsView, BubbleStaysInsideTheVisibleArea)
{
    auto* marker = new CartonError(3, 3, 3, nullptr, nullptr);
    scene->addItem(marker);
    // In scene coordinates, like the rectangle that BubbleRect returns for a viewport rectangle in
    // pixels.
    const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
    // Near every corner and edge of the visible area, including one partly outside it.
    const QPointF places[] = {{-200, -150}, {185, -150}, {-200, 135}, {185, 135}, {0, 0}, {195, 0}, {-205, -155}};
    for (const QPointF& at : places) {
        SCOPED_TRACE(testing::Message() << at.x() << ", " << at.y());
        marker->setRect(QRectF(at, QSizeF(10, 10)));
        const QRectF r = marker->BubbleRect(view->viewport()->rect());
        EXPECT_NEAR(r.width(), 200.0, 1e-3);
        // The height is halved as a whole number and doubled again, so an odd one loses a pixel:
        // 95 would give 94.
        EXPECT_NEAR(r.height(), 2.0 * std::floor(marker->bubbleHeight / 2.0), 1e-3);
        EXPECT_TRUE(visible.contains(r));
    }
    // Room below and to the right: just below the marker, at its left edge.
    marker->setRect(QRectF(-150, -120, 10, 10));
    // The marker ends at -120 + 10 = -110, and the bubble starts 4 units below it.
    EXPECT_EQ(marker->BubbleRect(view->viewport()->rect()).topLeft(), QPointF(-150, -106));
}

TEST_F(CartonItemsView, FaceColoursAndEye)
{
    // Each face is given to the scene twice: addItem makes it a drawn item, and AppendFace puts it
    // on the scene's own list of faces.
    auto face = [this](const QRectF& r) {
        auto* f = new CartonFace;
        QPainterPath path;
        path.addRect(r);
        f->setPath(path);
        f->setFlag(QGraphicsItem::ItemIsSelectable);
        scene->addItem(f);
        scene->AppendFace(f);
        return f;
    };
    CartonFace* plain = face(QRectF(-190, -140, 60, 60));
    CartonFace* cut = face(QRectF(-120, -140, 60, 60));
    CartonFace* selected = face(QRectF(-50, -140, 60, 60));
    CartonFace* selectedCut = face(QRectF(20, -140, 60, 60));
    CartonFace* foldCut = face(QRectF(90, -140, 60, 60));
    CartonFace* front = face(QRectF(-190, -60, 160, 120));
    // One unit under the width of 20 from which an eye is drawn, but tall, so that only the width
    // can rule it out.
    CartonFace* narrow = face(QRectF(0, -60, 19, 200));
    EXPECT_EQ(plain->zValue(), 5.0);
    EXPECT_EQ(plain->faceID, -1);
    EXPECT_GT(cut->serial, plain->serial);

    // A cut-out without a fold can no longer be selected, and it moves from the initial level 5 to
    // 8.
    cut->SetCutout(true, false);
    EXPECT_TRUE(cut->cutout);
    EXPECT_FALSE(cut->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_EQ(cut->zValue(), 8.0);
    selected->setSelected(true);
    // The field is set directly because SetCutout would also take away the selectable flag, and
    // setSelected would then do nothing.
    selectedCut->cutout = true;
    selectedCut->setSelected(true);
    foldCut->SetCutout(true, true); // a cut-out with a fold stays a selectable, normal face
    EXPECT_FALSE(foldCut->cutout);
    EXPECT_TRUE(foldCut->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_EQ(foldCut->zValue(), 10.0);
    // Set on two faces of different width, so that the eye's presence depends on the room alone.
    front->front = true;
    narrow->front = true;
    EXPECT_TRUE(front->Contains(QPointF(-100, 0)));
    EXPECT_FALSE(front->Contains(QPointF(0, 100)));

    const QImage image = Grab();
    auto at = [&](const QPointF& p) { return QColor(image.pixel(Pixel(p))); };
    // Each sample lies 5 units inside the top left corner of its face. The fourth face is both
    // selected and a cut-out, and selection decides its colour.
    EXPECT_EQ(at(QPointF(-185, -135)), QColor(235, 255, 235));
    EXPECT_EQ(at(QPointF(-115, -135)), QColor(255, 255, 255));
    EXPECT_EQ(at(QPointF(-45, -135)), QColor(255, 235, 235));
    EXPECT_EQ(at(QPointF(25, -135)), QColor(255, 235, 235));
    EXPECT_EQ(at(QPointF(95, -135)), QColor(235, 255, 235));

    // The eye is 120 wide in a face with room for it, drawn in its middle; none in a face under 20.
    auto iris = [](const QColor& c) { return c.blue() > 150 && c.red() < 120 && c.green() < 160; };
    // The crop starts at the face's corner and takes one pixel per unit, so the middle of the 160
    // x 120 face is at (80, 60).
    const QRect eye = PixelBox(image.copy(QRect(Pixel(QPointF(-190, -60)), QSize(160, 120))), iris);
    EXPECT_FALSE(eye.isNull());
    EXPECT_NEAR(eye.center().x(), 80, 2);
    EXPECT_NEAR(eye.center().y(), 60, 2);
    EXPECT_TRUE(PixelBox(image.copy(QRect(Pixel(QPointF(0, -60)), QSize(19, 200))), iris).isNull());

    // The faces are the only items this test added, so clearing them must empty the scene as well
    // as the list.
    scene->ClearFaces();
    EXPECT_TRUE(scene->Faces().isEmpty());
    EXPECT_TRUE(scene->items().isEmpty());
}

} // namespace

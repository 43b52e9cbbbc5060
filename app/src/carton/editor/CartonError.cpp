/*
 * Shows a layout check's finding as a translucent rectangle with a message bubble. The
 * constructors store the finding and render the bubble once into an image, and later paints just
 * copy that image while the hover flag is set. CartonScene::ShowErrors gives the marker its
 * rectangle and adds it to the scene. The bubble's place is worked out anew on each paint, in
 * scene coordinates, from the marker's rectangle and the visible area of the first view.
 */
#include "carton/editor/CartonError.h"

#include "carton/editor/ScenePixels.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr int kBubbleSide = 200;
constexpr int kBubbleTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

CartonError::CartonError(int kind, int message, int severity, LayoutSegment* segment, LayoutVertex* vertex)
    : kind(kind), message(message), severity(severity), segment(segment), vertex(vertex)
{
    setAcceptHoverEvents(true);
    // Reads severity and message, which the initialiser list has set by now. Code that changes
    // either field later has to call BuildBubble again, or the bubble keeps its old text and
    // colours.
    BuildBubble();
}

// Sets edgeMarker, which makes ShowErrors take the rectangle from the edge's end points and not
// from a segment or vertex.
CartonError::CartonError(int kind, int message, int severity, CartonEdgeItem* edge)
    : kind(kind), message(message), severity(severity), edge(edge), edgeMarker(true)
{
    setAcceptHoverEvents(true);
    BuildBubble();
}

CartonError::~CartonError() = default;

QRectF CartonError::boundingRect() const
{
    return QGraphicsRectItem::boundingRect();
}

// The prefix comes from the severity field, the sentence from the argument. A severity other than
// Advisory or Critical adds no prefix, and an unknown number adds no sentence, so the result may
// be empty.
QString CartonError::MessageText(int number) const
{
    QString result;
    if (severity == Advisory)
        result = QCoreApplication::translate("CartonError", "Advisary Only:") + QLatin1Char('\n');
    else if (severity == Critical)
        result = QCoreApplication::translate("CartonError", "Critical Error:") + QLatin1Char('\n');
    switch (number) {
    case 1:
        result += QCoreApplication::translate("CartonError", "This line does not appear to be connected at either end");
        break;
    case 2:
        result += QCoreApplication::translate("CartonError", "This line only seems to be connected at one end");
        break;
    case 3:
        result += QCoreApplication::translate("CartonError",
                                              "This line looks like it should be set to a fold as it splits the "
                                              "layout\n\nSuggestion: Set to FOLD or delete");
        break;
    case 4:
        result += QCoreApplication::translate("CartonError", "This line appears to be incorrectly assigned as a "
                                                             "cut. Try assigning as None or Deleting.");
        break;
    case 5:
        result += QCoreApplication::translate("CartonError", "This line is not part of any face: the carton is "
                                                             "built without it. Close the face it belongs to, or "
                                                             "set it to None.");
        break;
    default:
        break;
    }
    return result;
}

void CartonError::BuildBubble()
{
    text = MessageText(message);
    font = QFont(QStringLiteral("Arial"), 10, 50, false);
    switch (severity) {
    case Advisory:
        fillColour = QColor(255, 255, 0, 64);
        outlineColour = QColor(255, 255, 0);
        bubbleFill = QColor(255, 255, 191);
        bubbleOutline = QColor(64, 64, 0);
        break;
    case Critical:
        fillColour = QColor(255, 0, 0, 64);
        outlineColour = QColor(255, 0, 0);
        bubbleFill = QColor(255, 191, 191);
        bubbleOutline = QColor(64, 0, 0);
        break;
    default:
        fillColour = QColor(255, 255, 0, 64);
        outlineColour = QColor(255, 255, 0);
        bubbleFill = QColor(255, 255, 128);
        bubbleOutline = QColor(64, 0, 0);
        break;
    }

    // The item's own pen is the cosmetic outline, so the marker's area is its rectangle exactly.
    QPen itemPen(outlineColour);
    itemPen.setWidth(0);
    setPen(itemPen);
    setBrush(QBrush(fillColour, Qt::SolidPattern));

    bubble = QImage(kBubbleSide, kBubbleSide, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn; the area
    // around the rounded frame stays transparent.
    bubble.fill(Qt::transparent);
    const QRect textRect(12, 12, kBubbleSide - 12, kBubbleSide - 12);
    QPainter painter(&bubble);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black));
    QRect bounds;
    // This first pass is there to measure the wrapped text in bounds. The frame drawn next depends
    // on that height and covers the text with an opaque fill, which is why the text is drawn a
    // second time afterwards.
    painter.drawText(textRect, kBubbleTextFlags, text, &bounds);

    QPen outline(bubbleOutline);
    outline.setWidth(1);
    painter.setPen(outline);
    painter.setBrush(QBrush(bubbleFill, Qt::SolidPattern));
    painter.drawRoundedRect(QRectF(1.0, 1.0, kBubbleSide - 2, bounds.height() + 22), 5.0, 5.0);
    painter.setPen(QPen(Qt::black));
    painter.drawText(textRect, kBubbleTextFlags, text);
    painter.end();

    bubbleWidth = kBubbleSide;
    // A text 40 pixels high gets a frame of 62 starting at y 1 and a bubble height of 64, which
    // leaves one pixel below the frame.
    bubbleHeight = int(bounds.height() + 24);
}

void CartonError::PixelSize(float* sx, float* sy) const
{
    ScenePixelSize(scene(), *sx, *sy);
}

QRectF CartonError::BubbleRect(const QRect& viewport) const
{
    float sx = 1.0f, sy = 1.0f;
    PixelSize(&sx, &sy);
    // Scaling by the pixel size keeps the bubble equally large on screen at any zoom. Halving,
    // rounding down and doubling makes the pixel count even: a height of 63 counts as 62.
    const qreal w = 2.0 * qreal(sx) * std::floor(bubbleWidth / 2.0);
    const qreal h = 2.0 * qreal(sy) * std::floor(bubbleHeight / 2.0);
    const QRectF m = mapRectToScene(boundingRect());

    qreal left = m.left();
    // The gaps of 4 and 14 are scene units, not pixels, so they grow on screen as the view zooms
    // in.
    qreal top = m.bottom() + 4.0;
    if (const QGraphicsView* view = FirstSceneView(scene())) {
        const QRectF v = view->mapToScene(viewport).boundingRect();
        // Below and to the right by default; the other side where the bubble would leave the
        // visible area, and pushed back inside where neither side has room.
        if (left + w + 14.0 > v.right())
            left = m.right() - w;
        // std::clamp needs a lower limit no greater than the upper one, so a bubble wider than the
        // visible area is left where it is. Example: with w 200, a marker from 700 to 750 and a
        // visible right edge of 800, 914 exceeds 800 and left becomes 550.
        if (w <= v.width())
            left = std::clamp(left, v.left(), v.right() - w);
        if (top + h + 4.0 > v.bottom())
            top = m.top() - 4.0 - h;
        if (h <= v.height())
            top = std::clamp(top, v.top(), v.bottom() - h);
    }
    return QRectF(QPointF(float(left), float(top)), QSizeF(float(w), float(h)));
}

void CartonError::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen());
    painter->setBrush(brush());
    painter->drawRect(rect());
    if (hovered) {
        // The painter works in item coordinates, BubbleRect in scene coordinates. The source
        // rectangle leaves out the unused lower part of the square image.
        const QRectF target = mapRectFromScene(BubbleRect(painter->viewport()));
        painter->drawImage(target, bubble, QRectF(0, 0, bubbleWidth, bubbleHeight));
    }
}

void CartonError::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    // Sets just the flag. The repaint comes from CartonScene::mouseMoveEvent, which updates the
    // whole scene and so also the bubble's area outside boundingRect.
    hovered = true;
}

void CartonError::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    hovered = false;
}

} // namespace ka

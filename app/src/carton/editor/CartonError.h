#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsRectItem>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

namespace ka {

class CartonEdgeItem;
struct LayoutSegment;
struct LayoutVertex;

/// \brief A translucent marker over die-line lines that a layout check found wrong; while the
/// mouse hovers over it a speech bubble with the check's message is drawn beside it.
///
/// The marker points to the record it is about without owning it and never reads it; the scene
/// derives the marker's rectangle from that record when it shows the markers.
class CartonError : public QGraphicsRectItem
{
public:
    /// The checks that raise markers.
    enum Kind { OneEndConnected = 1, NotConnected = 2, SplitsLayout = 3, StoredLocation = 4 };
    enum Severity { Advisory = 1, Critical = 3 };

    /// A marker of a clean-up segment and vertex (either may be null).
    CartonError(int kind, int message, int severity, LayoutSegment* segment, LayoutVertex* vertex);
    /// A marker of a die-line edge (may be null).
    CartonError(int kind, int message, int severity, CartonEdgeItem* edge);
    ~CartonError() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// Composes text and renders the bubble picture.
    void BuildBubble();
    /// The severity prefix, then the text of message number.
    QString MessageText(int message) const;
    /// The scene size of one pixel of the first view of the item's scene (1 and 1 outside a scene).
    void PixelSize(float* sx, float* sy) const;
    /// The scene rectangle the bubble is drawn into: below the marker at its left edge, moved to
    /// the other side where it would leave the visible area of the first view.
    QRectF BubbleRect(const QRect& viewport) const;

    int kind = 0;
    int message = 0;
    int severity = 0;
    LayoutSegment* segment = nullptr;
    LayoutVertex* vertex = nullptr;
    CartonEdgeItem* edge = nullptr;
    QString text;
    QFont font;
    bool hovered = false;
    QColor fillColour;
    QColor outlineColour;
    QColor bubbleFill;
    QColor bubbleOutline;
    QImage bubble;
    int bubbleWidth = 200;
    int bubbleHeight = 0;
    bool edgeMarker = false;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
};

} // namespace ka

/*
 * Draws a die-line edge in a QGraphicsScene with one object that is both the scene item and the
 * edge record. PathRebuilt copies the record's path into the item, which gives Qt the bounds for
 * finding and repainting it, while paint strokes the record's own path. Pen width and debug label
 * are sized through the first view of the scene, so they keep their screen size when that view
 * zooms. Colour shows state in a fixed order of precedence: selection, linked fold, curve group
 * member, then edge type.
 */
#include "carton/editor/CartonEdgeItem.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPen>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

QPen CartonEdgePen(const QColor& colour, float width)
{
    return QPen(QBrush(colour, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

CartonEdgeItem::CartonEdgeItem() = default;

CartonEdgeItem::CartonEdgeItem(quint32 index) : CartonEdge(index) {}

CartonEdgeItem::CartonEdgeItem(const CartonEdge& other) : QGraphicsPathItem(nullptr), CartonEdge(other) {}

// QGraphicsItem cannot be copied, so the graphics base starts afresh and only the record half is
// copied. The item's bounds stay empty until its path is set again.
CartonEdgeItem::CartonEdgeItem(const CartonEdgeItem& other) : QGraphicsPathItem(nullptr), CartonEdge(other) {}

CartonEdgeItem::~CartonEdgeItem() = default;

QRectF CartonEdgeItem::boundingRect() const
{
    return QGraphicsPathItem::boundingRect();
}

QVector<CartonEdge*> CartonEdgeItem::Records(const QVector<CartonEdgeItem*>& items)
{
    // Built element by element because a vector of items does not convert to a vector of records,
    // and each pointer has to be adjusted to the CartonEdge base. The result borrows the items.
    QVector<CartonEdge*> records;
    records.reserve(items.size());
    for (CartonEdgeItem* item : items)
        records.append(item);
    return records;
}

void CartonEdgeItem::PathRebuilt()
{
    setPath(CartonEdge::path());
}

QGraphicsView* CartonEdgeItem::FirstView() const
{
    const QGraphicsScene* s = scene();
    if (!s || s->views().isEmpty())
        return nullptr;
    // Sizes follow this view alone; a second view at another zoom draws with the first one's
    // scale.
    return s->views().first();
}

float CartonEdgeItem::PixelsToScene(float n) const
{
    // The fraction is cut off, so 2.9 counts as 2 pixels. At a plain zoom of 2, those 2 pixels
    // give a width of 1 scene unit.
    const int pixels = int(n);
    const QGraphicsView* view = FirstView();
    if (!view)
        return float(pixels); // outside a view one pixel is one unit
    return float(view->mapToScene(QRect(0, 0, pixels, pixels)).boundingRect().width());
}

void CartonEdgeItem::PixelSize(float& sx, float& sy) const
{
    sx = sy = 1.0f;
    const QGraphicsView* view = FirstView();
    if (!view)
        return;
    // At a plain zoom of 4 the point maps to (4, 4) and both sizes become 0.25. A coordinate of
    // zero leaves its size at 1, which avoids a division by zero.
    const QPointF p = view->transform().map(QPointF(1.0, 1.0));
    if (p.x() != 0.0)
        sx = float(1.0 / std::abs(p.x()));
    if (p.y() != 0.0)
        sy = float(1.0 / std::abs(p.y()));
}

void CartonEdgeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const float w = PixelsToScene(2.0f);
    const bool groupMember = curveGroupEdge && !curveGroupMaster;
    const QColor paleGreen(210, 255, 210);
    const QColor linked(255, 177, 140);
    // The range test relies on the fold types being consecutive in the enumeration; a new type
    // placed between them would count as a fold.
    const bool foldType = edgeType >= EdgeFold && edgeType <= EdgeCurvedCrushFold;

    if (isSelected()) {
        painter->setPen(CartonEdgePen(groupMember ? paleGreen : QColor(255, 0, 0), w));
    } else if (foldType && linkFold) {
        painter->setPen(CartonEdgePen(linked, w));
    } else if (groupMember) {
        painter->setPen(CartonEdgePen(paleGreen, w));
    } else {
        switch (edgeType) {
        case EdgeNone:
            // Width 0 makes a cosmetic pen, one pixel wide at any zoom.
            painter->setPen(QPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            break;
        case EdgeCut:
            painter->setPen(CartonEdgePen(isCutOutEdge || isOutsideEdge ? QColor(0, 255, 255) : QColor(0, 255, 0), w));
            break;
        case EdgeFold:
        case EdgeCurvedFold:
            painter->setPen(CartonEdgePen(QColor(255, 0, 255), w));
            break;
        case EdgeCrushFold:
        case EdgeCurvedCrushFold:
            painter->setPen(CartonEdgePen(QColor(0, 0, 255), w));
            break;
        case EdgeBridge:
            painter->setPen(CartonEdgePen(QColor(143, 94, 0), w));
            break;
        default:
            break; // an unknown type keeps the painter's pen
        }
    }

    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path());

    if (!showDebug)
        return;
    float sx = 1.0f, sy = 1.0f;
    PixelSize(sx, sy);
    const QPointF m = path().pointAtPercent(0.5);
    QFont font(QStringLiteral("Arial"), 3, 50, false);
    // QFont needs a pixel size above zero, hence the lower limit of 1. With sx 1 the size is
    // int(17.5) = 17, with sx 0.25 it is int(4.75) = 4.
    font.setPixelSize(std::max(1, int(20.0f * sx * 0.85f + 0.5f)));
    const QString text = QString::number(index);
    const QFontMetricsF metrics(font);
    const qreal tw = metrics.horizontalAdvance(text);
    const qreal th = metrics.height();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    const QRectF box(m.x() - 0.75 * tw, m.y() - 0.75 * th, 1.5 * tw, 1.5 * th);
    painter->drawRoundedRect(box, 0.15 * tw, 0.15 * tw, Qt::AbsoluteSize);
    painter->setPen(QPen(Qt::white));
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter->setFont(font);
    painter->drawText(QRectF(m.x() - 0.5 * tw, m.y() - 0.5 * th, tw, th), text, QTextOption());
}

} // namespace ka

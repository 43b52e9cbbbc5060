/*
 * Draws a square handle whose size on screen does not change with zoom. The handle keeps its place
 * in its rectangles, not in the item's pos(), and SetPosition updates position, rectangle and core
 * together.
 */
#include "carton/editor/CartonPoint.h"

#include "carton/editor/ScenePixels.h"

#include <QPainter>
#include <QPen>

namespace ka {

namespace {

int g_cartonPointCounter = 0;

} // namespace

CartonPoint::CartonPoint(const QPointF& position) : serial(++g_cartonPointCounter)
{
    SetPosition(position);
}

CartonPoint::CartonPoint(const QPointF& position, const QVector<PointData>& shared)
    : serial(++g_cartonPointCounter), shared(shared)
{
    SetPosition(position);
}

CartonPoint::~CartonPoint() = default;

QRectF CartonPoint::boundingRect() const
{
    return QGraphicsRectItem::boundingRect();
}

// Change the place through this method: picking uses the rectangle and position, painting uses the
// rectangle and core, so setting one alone would pull them apart.
void CartonPoint::SetPosition(const QPointF& p)
{
    position = p;
    setRect(QRectF(p.x() - 1.0, p.y() - 1.0, 2.0, 2.0));
    core = QRectF(p.x() - 0.25, p.y() - 0.25, 0.5, 0.5);
}

QRectF CartonPoint::HitRect() const
{
    return sceneBoundingRect().adjusted(-0.5, -0.5, 0.5, 0.5);
}

void CartonPoint::PixelSize(float* sx, float* sy) const
{
    ScenePixelSize(scene(), *sx, *sy);
}

void CartonPoint::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    float sx = 1.0f, sy = 1.0f;
    PixelSize(&sx, &sy);

    QPen pen(isSelected() ? QColor(255, 0, 0) : QColor(0, 0, 255));
    pen.setWidth(1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QPointF c = rect().center();
    // The factors are pixels: at a zoom of 4, sx is 0.25 and the 8 pixel outline is 2 scene units
    // wide. The drawn size is independent of the 2 by 2 rectangle set in SetPosition.
    painter->drawRect(QRectF(c.x() - 4.0 * sx, c.y() - 4.0 * sy, 8.0 * sx, 8.0 * sy));

    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    const QPointF k = core.center();
    painter->drawRect(QRectF(k.x() - 2.0 * sx, k.y() - 2.0 * sy, 4.0 * sx, 4.0 * sy));
}

} // namespace ka

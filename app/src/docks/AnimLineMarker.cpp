/*
 * Draws the red vertical line that marks the current frame, 5 units into its cell.
 */
#include "docks/AnimLineMarker.h"

#include <QPainter>

namespace ka {

AnimLineMarker::AnimLineMarker(QGraphicsItem* parent) : QGraphicsItem(parent) {}

QRectF AnimLineMarker::boundingRect() const
{
    return QRectF(5, 0, 1, height);
}

void AnimLineMarker::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(QColor(255, 0, 0));
    painter->drawLine(5, 0, 5, height);
}

void AnimLineMarker::SetHeight(int h)
{
    // Must precede the change, so that the scene can drop the old bounds.
    prepareGeometryChange();
    height = h;
}

} // namespace ka

/*
 * Draws the translucent red box that marks the current frame in the ruler.
 */
#include "docks/AnimMarker.h"

#include <QPainter>

namespace ka {

AnimMarker::AnimMarker(QGraphicsItem* parent) : QGraphicsItem(parent) {}

QRectF AnimMarker::boundingRect() const
{
    return QRectF(0, 0, 10, 20);
}

void AnimMarker::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(QColor(255, 0, 0));
    painter->setBrush(QColor(255, 0, 0, 128));
    // Both corners are included: 10 wide, 20 high.
    painter->drawRect(QRect(QPoint(1, 0), QPoint(10, 19)));
}

} // namespace ka

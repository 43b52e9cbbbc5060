#include "lighting/VanishingPointLineItem.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace ka {

VanishingPointLineItem::VanishingPointLineItem(const VanishingPointLine& record, QGraphicsItem* parent)
    : QGraphicsLineItem(record.line(), parent), vpType(record.vpType)
{
}

VanishingPointLine VanishingPointLineItem::Record() const
{
    return VanishingPointLine(line(), vpType);
}

void VanishingPointLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QColor colour;
    if (vpType == VanishingPointLine::X)
        colour = QColor(255, 0, 128);
    else if (vpType == VanishingPointLine::Y)
        colour = QColor(255, 255, 0);
    else if (vpType == VanishingPointLine::Z)
        colour = QColor(0, 0, 255);
    const qreal sceneWidth = scene() ? scene()->sceneRect().width() : 0.0;
    painter->setPen(QPen(colour, 0.001 * sceneWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(line());

    float sx = 1.0f, sy = 1.0f;
    PixelSize(sx, sy);
    QPen outline(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    outline.setCosmetic(true);
    for (const QPointF& end : {line().p1(), line().p2()}) {
        painter->setPen(outline);
        painter->setBrush(Qt::white);
        painter->drawRect(QRectF(end.x() - 4 * sx, end.y() - 4 * sy, 8 * sx, 8 * sy));
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        painter->drawRect(QRectF(end.x() - 2 * sx, end.y() - 2 * sy, 4 * sx, 4 * sy));
    }
}

void VanishingPointLineItem::PixelSize(float& sx, float& sy) const
{
    sx = 1.0f;
    sy = 1.0f;
    const QGraphicsScene* itemScene = scene();
    if (!itemScene || itemScene->views().isEmpty())
        return;
    const QPointF mapped = itemScene->views().first()->transform().map(QPointF(1.0, 1.0));
    if (mapped.x() != 0.0)
        sx = float(1.0 / std::abs(mapped.x()));
    if (mapped.y() != 0.0)
        sy = float(1.0 / std::abs(mapped.y()));
}

} // namespace ka

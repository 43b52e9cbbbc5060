#include "templates/modeller/DropIcon.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>

#include <cmath>

namespace ka {

DropIcon::DropIcon() = default;

DropIcon::~DropIcon() = default;

void DropIcon::SetOnPoint(bool onPoint)
{
    if (m_onPoint == onPoint)
        return;
    m_onPoint = onPoint;
    update();
}

float DropIcon::PixelScale() const
{
    if (!scene() || scene()->views().isEmpty())
        return 1.0f;
    const QPointF mapped = scene()->views().first()->transform().map(QPointF(1.0, 1.0));
    const double x = std::fabs(mapped.x());
    return x > 0.0 ? float(1.0 / x) : 1.0f;
}

QPainterPath DropIcon::Figure(float s)
{
    QPainterPath path;
    path.moveTo(-15.0 * s, -15.0 * s);
    path.lineTo(-15.0 * s, 15.0 * s);
    path.lineTo(15.0 * s, -15.0 * s);
    path.lineTo(15.0 * s, 15.0 * s);
    path.closeSubpath();
    return path;
}

QPainterPath DropIcon::Square(float s)
{
    QPainterPath path;
    path.moveTo(-5.0 * s, -5.0 * s);
    path.lineTo(-5.0 * s, 5.0 * s);
    path.lineTo(5.0 * s, 5.0 * s);
    path.lineTo(5.0 * s, -5.0 * s);
    path.closeSubpath();
    return path;
}

QRectF DropIcon::boundingRect() const
{
    if (!m_lastOutline.isEmpty())
        return m_lastOutline.boundingRect();
    const float s = PixelScale();
    return QRectF(-15.0 * s, -15.0 * s, 30.0 * s, 30.0 * s);
}

void DropIcon::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(Qt::black, 0.0);
    pen.setCosmetic(true);
    painter->setPen(pen);
    const float s = PixelScale();
    const QPainterPath figure = Figure(s);
    if (figure.boundingRect() != m_lastOutline.boundingRect())
        prepareGeometryChange();
    painter->setBrush(QColor(255, 0, 0));
    painter->drawPath(figure);
    if (m_onPoint) {
        painter->setBrush(QColor(0, 255, 0));
        painter->drawPath(Square(s));
    }
    m_lastOutline = figure;
}

} // namespace ka

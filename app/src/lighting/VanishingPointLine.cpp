#include "lighting/VanishingPointLine.h"

#include "model/DocumentReader.h"
#include "model/DocumentWriter.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace ka {

VanishingPointLine::VanishingPointLine() = default;

VanishingPointLine::VanishingPointLine(const QLineF& line, int vpType, QGraphicsItem* parent)
    : QGraphicsLineItem(line, parent), vpType(vpType)
{
}

VanishingPointLine::VanishingPointLine(const VanishingPointLine& other)
    : QGraphicsLineItem(other.line()), Serialise(other), vpType(other.vpType)
{
}

VanishingPointLine& VanishingPointLine::operator=(const VanishingPointLine& other)
{
    if (this != &other) {
        setLine(other.line());
        vpType = other.vpType;
    }
    return *this;
}

bool VanishingPointLine::operator==(const VanishingPointLine& other) const
{
    const QLineF a = line();
    const QLineF b = other.line();
    constexpr double tolerance = 1e-12;
    return vpType == other.vpType && std::abs(a.x1() - b.x1()) <= tolerance && std::abs(a.y1() - b.y1()) <= tolerance
           && std::abs(a.x2() - b.x2()) <= tolerance && std::abs(a.y2() - b.y2()) <= tolerance;
}

void VanishingPointLine::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QColor colour;
    if (vpType == X)
        colour = QColor(255, 0, 128);
    else if (vpType == Y)
        colour = QColor(255, 255, 0);
    else if (vpType == Z)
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

void VanishingPointLine::PixelSize(float& sx, float& sy) const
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

void VanishingPointLine::Read(DocumentReader& reader)
{
    QLineF stored;
    reader.ReadValue(QStringLiteral("lineData"), stored);
    reader.ReadValue(QStringLiteral("vpType"), vpType);
    setLine(stored);
}

void VanishingPointLine::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("lineData"), line());
    writer.WriteValue(QStringLiteral("vpType"), vpType);
}

} // namespace ka

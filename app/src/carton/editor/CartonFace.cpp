/*
 * Paints a generated face as a filled path and, on the front face, centres an eye picture in it.
 * SetCutout decides stacking and whether the face can be selected, and CartonScene uses Contains
 * to find the face under a click.
 */
#include "carton/editor/CartonFace.h"

#include <QPainter>

namespace ka {

namespace {

int g_cartonFaceCounter = 0;

} // namespace

CartonFace::CartonFace() : serial(++g_cartonFaceCounter), eye(QStringLiteral(":/resource/eye.png"))
{
    // A picture that failed to load has width 0; the ratio then stays 1 and paint skips the null
    // picture.
    if (eye.width() > 0)
        eyeAspect = float(eye.height()) / float(eye.width());
    setZValue(5.0);
}

CartonFace::~CartonFace() = default;

QRectF CartonFace::boundingRect() const
{
    return QGraphicsPathItem::boundingRect();
}

void CartonFace::SetCutout(bool isCutout, bool hasFold)
{
    // Returns early, so cutout and the selectable flag keep their earlier values.
    if (hasFold) {
        setZValue(10.0);
        return;
    }
    cutout = isCutout;
    setFlag(QGraphicsItem::ItemIsSelectable, !isCutout);
    setZValue(8.0);
}

bool CartonFace::Contains(const QPointF& p) const
{
    return path().contains(p);
}

void CartonFace::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    QColor fill(235, 255, 235);
    if (isSelected())
        fill = QColor(255, 235, 235);
    else if (cutout)
        fill = QColor(255, 255, 255);
    painter->setBrush(QBrush(fill, Qt::SolidPattern));
    painter->drawPath(path());

    if (!front || eye.isNull())
        return;
    const QRectF r = sceneBoundingRect();
    const qreal roomW = r.width() - 20.0;
    const qreal roomH = r.height() - 20.0;
    // A face smaller than the margins has no room for the mark.
    if (roomW <= 0.0 || roomH <= 0.0)
        return;
    qreal w = roomW >= 120.0 ? 120.0 : roomW;
    qreal h = w * qreal(eyeAspect);
    // Room of 80 by 40 with a ratio of 1 gives 80 by 80, too high, so the mark becomes 40 by 40.
    if (h > roomH) {
        h = roomH;
        w = h / qreal(eyeAspect);
    }
    const QPointF c = mapFromScene(r.center());
    painter->drawPixmap(QRectF(c.x() - w / 2.0, c.y() - h / 2.0, w, h), eye, QRectF(eye.rect()));
}

} // namespace ka

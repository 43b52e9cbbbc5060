/*
 * Draws a picture stretched over a rectangle of which only the size is used here: the item's
 * bounds start at its own origin, so its position has to be set from outside.
 */
#include "materials/editors/PatternBackgroundImage.h"

#include <QPainter>

namespace ka {

PatternBackgroundImage::PatternBackgroundImage(const QImage& image, const QRectF& rect, int opacityPercent)
{
    Set(image, rect, opacityPercent);
}

QRectF PatternBackgroundImage::boundingRect() const
{
    return QRectF(0.0, 0.0, m_rect.width(), m_rect.height());
}

void PatternBackgroundImage::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(boundingRect(), m_image, QRectF(0.0, 0.0, m_image.width(), m_image.height()));
}

void PatternBackgroundImage::Set(const QImage& image, const QRectF& rect, int opacityPercent)
{
    // The scene must hear of the change while boundingRect still returns the old size, or its
    // index goes stale and traces of the old area stay on screen.
    prepareGeometryChange();
    m_image = image;
    m_rect = rect;
    SetOpacityPercent(opacityPercent);
}

void PatternBackgroundImage::SetRect(const QRectF& rect)
{
    prepareGeometryChange();
    m_rect = rect;
}

void PatternBackgroundImage::SetOpacityPercent(int percent)
{
    // 25 percent becomes an item opacity of 0.25.
    m_opacity = percent;
    setOpacity(percent / 100.0);
}

} // namespace ka

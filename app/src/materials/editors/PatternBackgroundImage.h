#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QRectF>

namespace ka {

/// \brief The tracing picture under a Fresnel pattern: drawn stretched over its rectangle (in
/// millimetres, the item placed at the rectangle's top-left corner) at its opacity.
class PatternBackgroundImage : public QGraphicsItem
{
public:
    PatternBackgroundImage(const QImage& image, const QRectF& rect, int opacityPercent);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// The three values at once; the item opacity follows the percentage.
    void Set(const QImage& image, const QRectF& rect, int opacityPercent);
    void SetRect(const QRectF& rect);
    void SetOpacityPercent(int percent);

    const QImage& Image() const { return m_image; }
    const QRectF& Rect() const { return m_rect; }
    int OpacityPercent() const { return m_opacity; }

private:
    QImage m_image;
    QRectF m_rect;
    int m_opacity = 100;
};

} // namespace ka

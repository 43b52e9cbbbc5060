#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QRectF>

class QString;

namespace ka {

/// \brief The picture the user traces over in the outline scenes (the bottle profile and the
/// shape modeller), stretched into a rectangle of scene units behind everything else.
///
/// The editor views show their scenes flipped upside down so that y grows upwards; pictures are
/// therefore stored mirrored vertically (TracingPicture), and they look upright in the view.
class BackgroundImage : public QGraphicsItem
{
public:
    BackgroundImage(const QImage& image, const QRectF& rect, int opacityPercent);
    ~BackgroundImage() override;

    /// The picture file loaded and mirrored vertically for the flipped editor views, read only as
    /// one of the kinds of picture the Background Image Manager offers; a null image when the file
    /// is missing, not one of those or cannot be decoded (callers then show no picture), with why
    /// in reason when given.
    static QImage TracingPicture(const QString& file, QString* reason = nullptr);

    /// Replaces the picture, its rectangle and its opacity, and places the item on the rectangle.
    void Set(const QImage& image, const QRectF& rect, int opacityPercent);
    void SetRect(const QRectF& rect);
    void SetOpacityPercent(int opacityPercent);

    const QImage& Image() const { return m_image; }
    const QRectF& Rect() const { return m_rect; }
    int OpacityPercent() const { return m_opacity; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage m_image;
    QRectF m_rect;
    int m_opacity = 100;
};

} // namespace ka

/*
 * Keeps a picture with the rectangle and opacity it is shown at, and draws it stretched to that
 * rectangle. The rectangle's corner becomes the item's position and its size the local bounds, so
 * both have to change together, as SetRect does. TracingPicture prepares the image beforehand and
 * touches no item.
 */
#include "templates/turned/BackgroundImage.h"

#include "dialogs/ImagePositioner.h"
#include "lighting/image/CheckedImageReader.h"

#include <QFileInfo>
#include <QPainter>

namespace ka {

BackgroundImage::BackgroundImage(const QImage& image, const QRectF& rect, int opacityPercent)
{
    setFlag(ItemIsSelectable, false);
    setZValue(5.0);
    Set(image, rect, opacityPercent);
}

BackgroundImage::~BackgroundImage() = default;

QImage BackgroundImage::TracingPicture(const QString& file, QString* reason)
{
    if (!QFileInfo(file).isFile())
        return QImage();
    CheckedImageReader reader(file);
    reader.Offer(ImagePositioner::Filter());
    const QImage image = reader.Read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        if (reason)
            *reason = reader.ErrorString();
        return QImage();
    }
    return image.mirrored(false, true);
}

void BackgroundImage::Set(const QImage& image, const QRectF& rect, int opacityPercent)
{
    m_image = image;
    SetRect(rect);
    SetOpacityPercent(opacityPercent);
}

void BackgroundImage::SetRect(const QRectF& rect)
{
    // The scene must hear of the change while boundingRect still gives the old size, so this
    // precedes the assignment to m_rect.
    prepareGeometryChange();
    m_rect = rect;
    setPos(rect.topLeft());
    update();
}

void BackgroundImage::SetOpacityPercent(int opacityPercent)
{
    m_opacity = opacityPercent;
    // Percent becomes Qt's fraction: 40 gives 0.4.
    setOpacity(opacityPercent / 100.0);
}

QRectF BackgroundImage::boundingRect() const
{
    return QRectF(0.0, 0.0, m_rect.width(), m_rect.height());
}

void BackgroundImage::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(boundingRect(), m_image, QRectF(m_image.rect()));
}

} // namespace ka

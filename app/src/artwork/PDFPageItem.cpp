#include "artwork/PDFPageItem.h"

#include <QPainter>

namespace ka {

PDFPageItem::PDFPageItem()
    : image(100, 100, QImage::Format_ARGB32)
    , rect(0, 0, 100, 100)
    , sourceRect(0, 0, 100, 100)
{
    image.fill(Qt::transparent);
}

QRectF PDFPageItem::boundingRect() const
{
    return rect;
}

void PDFPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The source is the size of image also when the copy is drawn: the editor draws the copy only
    // while both are of one size.
    painter->drawImage(rect, useBackImage ? backImage : image, QRectF(0, 0, image.width(), image.height()));
    if (showBorder) {
        QPen pen(QColor(255, 0, 0), 0, Qt::DashLine);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect);
    }
}

void PDFPageItem::CommitImage()
{
    backImage = image;
    savedRect = rect;
    savedSourceRect = sourceRect;
}

void PDFPageItem::SetRects(const QRectF& newRect, const QRectF& newSourceRect)
{
    prepareGeometryChange();
    rect = newRect;
    sourceRect = newSourceRect;
}

} // namespace ka

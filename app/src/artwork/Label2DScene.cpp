#include "artwork/Label2DScene.h"

#include "formats/RasterBytes.h"
#include "model/Label.h"
#include "model/LayerArtwork.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QPainter>

namespace ka {

Label2DScene::Label2DScene(Label* label, QObject* parent)
    : QGraphicsScene(parent)
    , m_label(label)
{
    const QRectF rect(0, 0, qreal(label->width) * kUnitsPerMillimetre, qreal(label->height) * kUnitsPerMillimetre);
    setBackgroundBrush(QBrush(QColor(240, 240, 240)));

    m_labelRect = addRect(rect, QPen(Qt::black), QBrush(Qt::white));
    m_labelRect->setZValue(0);
    m_labelRect->setEnabled(false);

    m_artwork = new QGraphicsPixmapItem(m_labelRect);
    m_artwork->setZValue(300);

    m_outline = addRect(rect, QPen(QColor(255, 0, 0)), Qt::NoBrush);
    m_outline->setZValue(350);
    m_outline->setEnabled(false);
}

void Label2DScene::SetLabelSize(int width, int height)
{
    m_labelRect->setRect(0, 0, width, height);
    m_outline->setRect(0, 0, width, height);
}

void Label2DScene::FitSceneRect()
{
    setSceneRect(itemsBoundingRect());
}

void Label2DScene::SetArtwork(const LayerArtwork& artwork)
{
    if (artwork.artwork.isEmpty()) {
        m_artwork->setPixmap(QPixmap());
        m_artwork->setPos(0, 0);
        return;
    }
    QImage image(int(artwork.rasterWidth), int(artwork.rasterHeight), QImage::Format_ARGB32);
    const QByteArray bytes = QByteArray::fromRawData(artwork.artwork.constData(), artwork.artwork.size());
    // A raster that does not decode leaves the label as it was rather than showing noise.
    if (image.isNull() || !FillImageFromBytes(bytes, image, true))
        return;
    const QRectF& bounds = artwork.artBounds;
    const QImage scaled = image.scaled(int(bounds.width() * kUnitsPerMillimetre), int(bounds.height() * kUnitsPerMillimetre),
                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_artwork->setPixmap(QPixmap::fromImage(scaled));
    m_artwork->setPos(bounds.x() * kUnitsPerMillimetre, bounds.y() * kUnitsPerMillimetre);
}

QImage Label2DScene::RenderThumbnail(int width, int height)
{
    QImage thumbnail(qMax(width, 1), qMax(height, 1), QImage::Format_ARGB32);
    thumbnail.fill(Qt::black);
    const QRectF source = m_labelRect->rect();
    if (width <= 2 || height <= 2 || source.isEmpty())
        return thumbnail;
    const QSize fitted = source.size().toSize().scaled(width - 2, height - 2, Qt::KeepAspectRatio);
    QImage rendering(fitted.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    rendering.fill(Qt::transparent);
    {
        QPainter painter(&rendering);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        render(&painter, QRectF(QPointF(0, 0), rendering.size()), source, Qt::KeepAspectRatio);
    }
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(1, 1, width - 2, height - 2), rendering);
    return thumbnail;
}

} // namespace ka

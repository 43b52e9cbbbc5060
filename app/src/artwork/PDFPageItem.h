#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QRectF>

namespace ka {

/// \brief The rendered PDF page of one label side in the PDF editor, drawn stretched into its
/// place on the label (scene units are the label's millimetres).
///
/// The editor renders into `image` and says where it goes; `CommitImage` keeps a copy that is
/// drawn instead while a better render is on its way (`useBackImage`).
class PDFPageItem : public QGraphicsItem
{
public:
    PDFPageItem();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// Copies image, rect and sourceRect into backImage, savedRect and savedSourceRect.
    void CommitImage();
    /// Sets rect (the bounding rectangle) and sourceRect.
    void SetRects(const QRectF& newRect, const QRectF& newSourceRect);

    QImage image;
    QImage backImage;
    /// Use SetRects to change it while the item is in a scene.
    QRectF rect;
    QRectF sourceRect;
    QRectF savedRect;
    QRectF savedSourceRect;
    /// The red frame of the picked page; the scene's move tool drags the page while it is set.
    bool showBorder = false;
    bool useBackImage = false;
};

} // namespace ka

#pragma once

#include <QGraphicsPathItem>
#include <QPixmap>
#include <QPointF>

namespace ka {

/// \brief One generated face of the die-line, filled in a pale colour in the editor's scene; the
/// front face carries an eye picture. Its creator sets the outline as the item's path.
class CartonFace : public QGraphicsPathItem
{
public:
    CartonFace();
    ~CartonFace() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// Without a fold: stores cutout, selectable only when not a cut-out, z 8. With a fold only the
    /// z value changes, to 10.
    void SetCutout(bool cutout, bool hasFold);
    /// Whether the face's path contains p (item coordinates).
    bool Contains(const QPointF& p) const;

    int serial = 0;
    bool front = false;
    QPixmap eye;
    /// Height over width of the eye picture.
    float eyeAspect = 1.0f;
    int faceID = -1;
    bool cutout = false;
};

} // namespace ka

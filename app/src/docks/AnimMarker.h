#pragma once

#include <QGraphicsItem>

namespace ka {

/// The current-frame marker in the frame ruler of the animation time line.
class AnimMarker : public QGraphicsItem
{
public:
    explicit AnimMarker(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

} // namespace ka

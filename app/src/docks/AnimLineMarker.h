#pragma once

#include <QGraphicsItem>

namespace ka {

/// The current-frame line across the rows of the animation time line.
class AnimLineMarker : public QGraphicsItem
{
public:
    explicit AnimLineMarker(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void SetHeight(int height);

    int height = 50;
};

} // namespace ka

#pragma once

#include "carton/records/CartonEdge.h"

#include <QGraphicsPathItem>

class QGraphicsView;

namespace ka {

/// \brief A die-line edge as the editor's scene draws and picks it: the edge record and its drawn
/// path. The item itself is never moved, rotated or scaled (its coordinates are the record's
/// scene coordinates); the drawn path follows the record's segments.
class CartonEdgeItem : public QGraphicsPathItem, public CartonEdge
{
public:
    /// An edge with the next identity and index 0xFFFFFFFF.
    CartonEdgeItem();
    /// An edge with the next identity and the given index (its position in the owner's list).
    explicit CartonEdgeItem(quint32 index);
    /// A copy of every record field, identity included, without parent, scene, flags or drawn path.
    explicit CartonEdgeItem(const CartonEdge& other);
    CartonEdgeItem(const CartonEdgeItem& other);
    CartonEdgeItem& operator=(const CartonEdgeItem&) = delete;
    ~CartonEdgeItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// The scene width of an n by n pixel square in the first view of the edge's scene.
    float PixelsToScene(float n) const;
    /// The scene size of one pixel of the first view of the edge's scene.
    void PixelSize(float& sx, float& sy) const;

    using CartonEdge::path;

    /// The records of items, in their order.
    static QVector<CartonEdge*> Records(const QVector<CartonEdgeItem*>& items);

protected:
    void PathRebuilt() override;

private:
    // The first view showing the edge's scene, or null.
    QGraphicsView* FirstView() const;
};

} // namespace ka

#pragma once

#include <QGraphicsRectItem>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QVector>

namespace ka {

class CartonEdgeItem;

/// \brief A point handle of the die-line editor's move-points tool (and of the Fresnel lens
/// editor): drawn at a constant screen size, it remembers which line ends meet at its position so
/// that dragging it moves them all.
class CartonPoint : public QGraphicsRectItem
{
public:
    /// One line end at the handle.
    struct PointData
    {
        /// The edge holding the line; not owned, may be null (receivers skip such entries).
        CartonEdgeItem* edge = nullptr;
        /// Index into the edge's edgeLines.
        qint32 line = 0;
        /// The line's first point (true) or its second.
        bool start = false;
    };

    explicit CartonPoint(const QPointF& position);
    CartonPoint(const QPointF& position, const QVector<PointData>& shared);
    ~CartonPoint() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// Moves the handle; the line ends it stands for stay as they are.
    void SetPosition(const QPointF& p);
    /// The scene bounding rectangle grown by 0.5 on every side: where a mouse position picks it.
    QRectF HitRect() const;
    /// The scene size of one pixel of the first view of the item's scene (1 and 1 outside a scene).
    void PixelSize(float* sx, float* sy) const;

    int serial = 0;
    QPointF position;
    /// The square of side 0.5 around position.
    QRectF core;
    QVector<PointData> shared;
};

} // namespace ka

Q_DECLARE_METATYPE(ka::CartonPoint::PointData)

#pragma once

#include <QGraphicsItem>
#include <QPainterPath>

namespace ka {

/// \brief The marker the modeller's editing scene shows where a dragged library shape would land:
/// two red triangles meeting at the spot, with a green square over them when the shape would
/// replace the section there instead of going in between two sections.
///
/// It keeps its size on screen (30 pixels across) at every zoom.
class DropIcon : public QGraphicsItem
{
public:
    DropIcon();
    ~DropIcon() override;

    void SetOnPoint(bool onPoint);
    bool OnPoint() const { return m_onPoint; }

    /// The outline of the last paint; before the first one the 30-pixel square at the current
    /// zoom, so the scene repaints where the marker first appears.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// Scene units per screen pixel in x: 1 without a scene or a view.
    float PixelScale() const;
    /// The two triangles, 15 pixels to each side of the origin at scale s.
    static QPainterPath Figure(float s);
    /// The square shown on a section, 5 pixels to each side at scale s.
    static QPainterPath Square(float s);

private:
    bool m_onPoint = false;
    QPainterPath m_lastOutline;
};

} // namespace ka

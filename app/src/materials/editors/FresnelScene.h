#pragma once

#include <QGraphicsScene>
#include <QImage>
#include <QVector>

class QGraphicsPixmapItem;

namespace ka {

class CartonEdgeItem;
class CartonPoint;

/// \brief What the Fresnel lens editor shows of a lens, in millimetres with the drawing centred on
/// the origin: the coloured lens picture at the bottom, the outline's edges above it and the
/// lens-centre marker on top. It only displays; the editor decides what is in it.
///
/// The scene owns the items it holds and deletes them when they are replaced or cleared.
class FresnelScene : public QGraphicsScene
{
public:
    static constexpr qreal kLensZ = 10.0;
    static constexpr qreal kEdgeZ = 20.0;
    static constexpr qreal kCentreZ = 50.0;

    explicit FresnelScene(QObject* parent);

    /// Stored and repainted; nothing here depends on it.
    void SetMode(int mode);
    int Mode() const { return m_mode; }

    /// Takes the edges as the outline: each gets its list position as its index and is added
    /// unselectable. The previous list is forgotten, not deleted (its owner removed it already).
    void SetEdges(const QVector<CartonEdgeItem*>& edges);
    const QVector<CartonEdgeItem*>& Edges() const { return m_edges; }

    /// Replaces the centre marker (the old one is deleted).
    void SetCentrePoint(CartonPoint* point);
    CartonPoint* CentrePoint() const { return m_centre; }

    /// Replaces the lens picture by image scaled to span size millimetres, centred on the origin,
    /// and moves the centre marker to (xOffset, -yOffset) (offsets count y upwards).
    void SetLensImage(float size, float xOffset, float yOffset, const QImage& image);
    QGraphicsPixmapItem* LensImage() const { return m_lens; }

    /// Removes and deletes the picture, the edges and the centre marker.
    void Clear();

private:
    int m_mode = 1;
    QVector<CartonEdgeItem*> m_edges;
    CartonPoint* m_centre = nullptr;
    QGraphicsPixmapItem* m_lens = nullptr;
};

} // namespace ka

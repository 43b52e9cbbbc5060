#pragma once

#include <QGraphicsScene>
#include <QImage>

class QGraphicsPixmapItem;
class QGraphicsRectItem;

namespace ka {

class Label;
class LayerArtwork;

/// \brief The flat picture of one label side: the white label rectangle, its raster artwork on
/// it and a red outline on top, 10 scene units per millimetre.
class Label2DScene : public QGraphicsScene
{
    Q_OBJECT
public:
    /// Scene units per millimetre of the label.
    static constexpr int kUnitsPerMillimetre = 10;

    Label2DScene(Label* label, QObject* parent);

    /// Both rectangles become (0, 0, width, height), in scene units.
    void SetLabelSize(int width, int height);
    /// The scene rectangle becomes the bounding rectangle of all items.
    void FitSceneRect();
    /// Shows the artwork's raster at its bounds; an artwork without raster empties the picture.
    void SetArtwork(const LayerArtwork& artwork);
    /// The label drawn into width x height inside a one-pixel black border.
    QImage RenderThumbnail(int width, int height);

    QGraphicsRectItem* LabelRect() const { return m_labelRect; }
    QGraphicsPixmapItem* ArtworkItem() const { return m_artwork; }

private:
    Label* m_label;
    QGraphicsRectItem* m_labelRect;
    QGraphicsPixmapItem* m_artwork;
    QGraphicsRectItem* m_outline;
};

} // namespace ka

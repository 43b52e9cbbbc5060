#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QVector2D>
#include <QVector>

class QGraphicsEllipseItem;

namespace ka {

/// \brief The scene on which the lighting editor shows its 2048 x 1024 light map and lets the
/// user pick and drag lights.
///
/// Scene coordinates are the map's pixels (y down); each light is a round marker placed by its
/// horizontal angle (0..360 degrees) and vertical angle (-90..90). The editor draws the map as the
/// background and rebuilds the markers whenever the lights change.
class LightMapEditorScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit LightMapEditorScene(QObject* parent = nullptr);

    /// One hidden marker per entry (x horizontal angle, y vertical angle), replacing the old ones.
    void SetLightMarkers(const QVector<QVector2D>& angles);
    void ClearLightMarkers();
    /// Alpha 64 for every marker when shown, 0 when hidden.
    void SetMarkersVisible(bool visible);
    /// The light whose marker holds the point, nearest centre first (lower index on a tie); that
    /// marker is highlighted. -1 when none.
    int MarkerAt(const QPointF& point);
    /// Moves a marker: x wraps round the map, y stops at the poles.
    void MoveLight(int light, const QPointF& point);

    /// Angles (degrees) to scene position and back, in single precision.
    static QPointF MarkerPosition(float horizontal, float vertical);
    static QVector2D MarkerAngles(const QPointF& position);

    int CurrentLight() const { return m_currentLight; }
    /// A marker is being dragged (between the press that picked it and the release).
    bool Dragging() const { return m_dragging; }
    const QList<QGraphicsEllipseItem*>& Markers() const { return m_markers; }

Q_SIGNALS:
    void userLightPositionChanged(int light, float horizontal, float vertical);
    void userLightSelectionChanged(int light);
    void lightMoveComplete();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void SetMarkerAlpha(int alpha);

    QList<QGraphicsEllipseItem*> m_markers;
    int m_currentLight = -1;
    int m_previousLight = -1;
    bool m_dragging = false;
};

} // namespace ka

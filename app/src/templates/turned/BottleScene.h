#pragma once

#include "templates/turned/BackgroundImage.h"
#include "templates/turned/DrawPoint.h"
#include "templates/turned/SceneEditModes.h"
#include "templates/turned/SweepMesh.h"

#include <QGraphicsScene>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsView;

namespace ka {

class DrawPointWriter;

/// \brief The drawing board of the bottle template: the left half of a turned container's
/// outline as a chain of profile points, with x = 0 as the turning axis.
///
/// The scene shows the chain, the outline mirrored onto the right half and the inner wall, runs
/// the mouse tools, and turns the chain into the profile polyline the turned model is built from.
/// Point 0 is the fixed axis point at (0, 50), locked; every point but the last has its segment's
/// far end on the next point.
///
/// Edits are announced in two halves, undoMousePress with the step's text before anything changes
/// and undoMouseRelease when the gesture ends, so the dialog can snapshot the outline around them.
/// A gesture that changes no point (a selecting click, a drag that never moved, a miss with the
/// delete tool) announces nothing, so the history never holds empty steps.
class BottleScene : public QGraphicsScene, public SceneEditModes
{
    Q_OBJECT

public:
    using BottleBackgroundImage = BackgroundImage;

    explicit BottleScene(QObject* parent = nullptr);
    ~BottleScene() override;

    // The outline.
    void AddPoint(float x, float y, float radius, DrawType type, bool locked = false, bool splitMeshPoint = false,
                  bool addLabel = false, bool bendLabel = false);
    /// Inserts a point after the point at index after, which has a next point.
    void InsertPoint(float x, float y, float radius, DrawType type, int after, bool locked = false);
    /// Only the fixed axis point remains.
    void Reset();
    /// The most outline points the dialog takes from a file: every point turns into at least one
    /// ring of the mesh, as many as a loft's cross-sections.
    static constexpr int kMaxPoints = SweepMesh::kMaxSections;
    /// The most points a bottle data file may hold: loading one builds the bottle's model too, and
    /// an outline of 5000 arcs cost 2 to 3.5 s of processor time and 240 MB (the swept mesh and its
    /// search tree), past what reading a file may cost; 2000 arcs load in about a second.
    static constexpr int kMaxFilePoints = 2000;

    /// Reset, then one unlocked point per stored record, the outline redrawn once. Throws
    /// ka::Exception, changing nothing, when there are more than kMaxPoints records or a record
    /// holds a number that is not finite ("Not a valid outline").
    void RestorePoints(const DrawPointWriter& stored);
    /// Deletes the selected points but point 0, announcing "Delete Points" first; the caller ends
    /// the step. Nothing is announced when no point qualifies.
    void DeleteSelectedPoints();
    void SetSelectedType(DrawType type);
    void SetSelectedRadius(float r);
    void SetThickness(float thickness);
    float Thickness() const { return m_thickness; }
    /// Moves the unlocked selected points so that their centre lands on (x, y); not clamped to
    /// the axis.
    void MoveSelectionTo(float x, float y);
    void SetMode(int mode);
    int Mode() const { return m_mode; }

    // Queries.
    QVector<DrawPoint*> SelectedPoints() const;
    /// Appends the selected points' indices; returns the point count.
    int SelectedIndices(QVector<int>& indices) const;
    float SelectedRadius() const;
    DrawType SelectedType() const;
    QPointF SelectionCentre() const;
    float FirstPointY() const;
    const QVector<DrawPoint*>& Points() const { return m_points; }

    // The profile.
    /// Flattens the chain into the profile polyline (appended to out), ending on the axis, with
    /// the inner wall appended when asked and the thickness is above 0. Returns, for every split
    /// point, the index of its own vertex.
    QVector<int> BuildProfile(QVector<QPointF>& out, bool withWall) const;
    /// The inner wall of polyline at thickness t, from the offset of its last vertex back to the
    /// offset of its first, with the loops of concave corners cut off.
    static QVector<QPointF> OffsetProfile(float t, const QVector<QPointF>& polyline);
    /// Rebuilds the grey mirrored outline and the wall lines.
    void UpdateOutline();
    const QVector<QGraphicsLineItem*>& OutlineItems() const { return m_outline; }

    // The tracing picture.
    void SetBackgroundImage(const QImage& image, const QRectF& rect, int opacityPercent);
    void SetBackgroundRect(const QRectF& rect);
    void SetBackgroundOpacity(int opacityPercent);
    void RemoveBackgroundImage();
    BottleBackgroundImage* Background() const { return m_background; }

Q_SIGNALS:
    void radiusUpdated(float radius, bool isArc);
    void positionUpdated(QPointF position);
    void typeUpdated(ka::DrawType type);
    void zoomArea(QRectF rect);
    void zoomInOut(QPointF position);
    void pointSelectionChanged();
    void undoMousePress(QString text);
    void undoMouseRelease();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QGraphicsView* FirstView() const;
    QRectF SceneGrabSquare(const DrawPoint* p) const;
    void DeselectAll();
    // Appends one point to the outline (linking the previous point's handle to it) and returns
    // it; the outline is not redrawn.
    DrawPoint* AppendPoint(float x, float y, float radius, DrawType type, bool locked, bool splitMeshPoint,
                           bool addLabel, bool bendLabel);
    void DeletePoint(int index);
    void LinkPoints();
    /// Announces the gesture's step once, before its first change.
    void OpenStep();
    void PressSelect(QGraphicsSceneMouseEvent* event);
    void PressAddPoint(const QPointF& at);
    void PressRemovePoint(const QPointF& at);
    void MoveSelect(QGraphicsSceneMouseEvent* event);
    void ReleaseSelect(QGraphicsSceneMouseEvent* event);
    /// The radius SetSelectedRadius(r) would store on each selected point, in order.
    QVector<float> SelectedRadiiFor(float r) const;

    QVector<DrawPoint*> m_points;
    bool m_mousePressed = false;
    bool m_dragging = false;
    QPointF m_dragStart;
    int m_dragAnchor = -1;
    // Where the anchor and every point stood when the drag began: each step places the points
    // from there, so points held at the axis never creep while the mouse stays beyond it.
    QPointF m_anchorStart;
    QVector<QPointF> m_dragOrigins;
    bool m_radiusDrag = false;
    DrawPoint* m_radiusDragPoint = nullptr;
    QVector<QGraphicsLineItem*> m_outline;
    float m_thickness = 0.0f;
    int m_mode = ModeAddPoint;
    QPointF m_zoomOrigin;
    bool m_zoomActive = false;
    QGraphicsRectItem* m_zoomRect = nullptr;
    bool m_bandActive = false;
    bool m_bandMoved = false;
    QPointF m_bandOrigin;
    QGraphicsRectItem* m_bandRect = nullptr;
    BottleBackgroundImage* m_background = nullptr;
    // The step text of the gesture under way, and whether it has been announced.
    QString m_stepText;
    bool m_stepOpen = false;
};

} // namespace ka

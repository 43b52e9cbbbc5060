#pragma once

#include "carton/editor/CartonPoint.h"

#include <QGraphicsScene>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsView;

namespace ka {

class CartonEdgeItem;
class CartonError;
class CartonFace;

/// \brief The 2D scene of the carton die-line editor: shows the die-line edges, faces, point
/// handles and error markers, and turns mouse actions into selections, point moves, new lines and
/// zoom requests according to its mode.
///
/// It never edits die-line data itself: point moves and new lines are reported through signals,
/// and the dialog performs them and records the undo steps. It lists the items it shows without
/// owning them; only its rubber bands and the line being drawn are its own, and the faces and
/// handles it is told to clear are deleted by it.
class CartonScene : public QGraphicsScene
{
    Q_OBJECT

public:
    enum Mode { SelectLines = 0, AddPoint = 1, ZoomArea = 2, ZoomClick = 3, Pan = 4, MovePoints = 5, AddLineMode = 6 };

    explicit CartonScene(QObject* parent = nullptr);
    ~CartonScene() override;

    /// The edges shown (already in the scene).
    void SetEdges(const QVector<CartonEdgeItem*>& edges);
    void SetFaces(const QVector<CartonFace*>& faces);
    /// Appends to the face list; the caller adds the item to the scene.
    void AppendFace(CartonFace* face);
    /// Removes every listed face from the scene and deletes it.
    void ClearFaces();
    /// The point handles of the move-points mode (the caller adds them to the scene).
    void SetPoints(const QVector<CartonPoint*>& points);
    /// Removes every handle from the scene and deletes it; no handle stays selected.
    void ClearPoints();
    /// Select mode clears the point handles first.
    void SetMode(int m);
    int Mode() const { return mode; }

    /// Lays the markers out over what they are about (at least 10 by 10) and shows them at z 35.
    void ShowErrors(const QVector<CartonError*>& markers);
    /// Takes the markers out of the scene without deleting them.
    void HideErrors();

    void SelectAll();
    void InvertSelection();
    void SelectFolds();
    void SelectCuts();
    /// Drops the line being drawn without reporting it.
    void CancelLine();
    /// Ends the line being drawn by reporting the line that closes the chain.
    void CloseLine();
    /// Moves the selected handles by (dx, dy) as one reported point move.
    void NudgePoints(float dx, float dy);
    /// The nearest handle whose hit rectangle contains pos and that is nearer than radiusPixels
    /// of the first view (the first of equals), or -1.
    int FindPoint(const QPointF& pos, float radiusPixels, bool selectedOnly) const;
    /// The scene distance of px pixels of the first view.
    float PixelsToSceneDistance(float px) const;

    const QVector<CartonEdgeItem*>& Edges() const { return edges; }
    const QVector<CartonFace*>& Faces() const { return faces; }
    const QVector<CartonPoint*>& Points() const { return points; }
    const QList<CartonPoint*>& SelectedPoints() const { return selectedPoints; }
    const QVector<CartonError*>& Errors() const { return errors; }
    /// Whether a line is being drawn in add-line mode.
    bool DrawingLine() const { return lineItem != nullptr; }

    // Written by the dialog's navigation and keys.
    float zoomFactor = 1.0f;
    int zoomIn = 1;
    /// The S key is held: dragged handles snap onto the handle under the cursor.
    bool snapKey = false;
    CartonPoint* snapTarget = nullptr;
    /// Shift is held in add-line mode: lines are drawn vertical or horizontal.
    bool orthogonal = false;

Q_SIGNALS:
    void zoomArea(QRectF rect);
    /// The scene changed the edge or face selection (not the base class's signal).
    void selectionChanged();
    void deleteLines();
    void pointChanged(QPointF position, QVector<CartonPoint::PointData> shared);
    void addLine(QLineF line);
    void undoMousePress(QString text);
    void undoMouseRelease();
    void zoomInOut(QPointF position);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QGraphicsView* FirstView() const;
    float DragThreshold() const;
    QSizeF PickSquare() const;
    CartonEdgeItem* PickEdge(const QPointF& pos) const;
    // A band or zoom band item: a dashed cosmetic rectangle above everything.
    QGraphicsRectItem* NewBand(const QPointF& at);
    void DeleteItem(QGraphicsItem*& item);
    void TrackBand(const QPointF& pos);
    void DeselectPoints();
    void SelectPoint(CartonPoint* point);
    void DeselectPoint(CartonPoint* point);
    // Reports and moves every selected handle by delta, or onto target when given.
    void MoveSelectedPoints(const QPointF& delta, const CartonPoint* target = nullptr);
    void StartLine(const QPointF& at);
    void ShowLine();

    bool mouseDown = false;
    int mode = AddPoint;
    QPointF zoomBandStart;
    bool zoomBandActive = false;
    QPointF bandStart;
    bool bandActive = false;
    QGraphicsRectItem* zoomBand = nullptr;
    QGraphicsRectItem* band = nullptr;
    QVector<CartonEdgeItem*> edges;
    QVector<CartonFace*> faces;
    QVector<CartonPoint*> points;
    bool bandMoved = false;
    QList<CartonPoint*> selectedPoints;
    bool dragging = false;
    QPointF lastDragPos;
    QGraphicsLineItem* lineItem = nullptr;
    QPointF chainStart;
    QPointF lineStart;
    QPointF lineEnd;
    QLineF verticalRef = QLineF(0.0, 0.0, 0.0, 100.0);
    QLineF horizontalRef = QLineF(0.0, 0.0, 100.0, 0.0);
    QVector<CartonError*> errors;
    bool clickOnEmpty = false;
};

} // namespace ka

Q_DECLARE_METATYPE(QVector<ka::CartonPoint::PointData>)

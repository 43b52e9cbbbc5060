/*
 * Turns mouse input on the die-line into selection, point moves, new lines, zoom requests and
 * panning, according to the current mode. A press starts a gesture and sets its flags, moves
 * update a temporary band or line or shift the selected handles, and the release applies the
 * result and clears the flags. Changes to the die-line leave as signals such as addLine and
 * pointChanged; the scene itself alters just handles, selection and temporary items. The lists of
 * edges, faces, points and errors are plain pointers kept beside Qt's own item list, so both have
 * to be kept in step.
 */
#include "carton/editor/CartonScene.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonError.h"
#include "carton/editor/CartonFace.h"
#include "carton/editor/LayoutSegment.h"
#include "carton/editor/LayoutVertex.h"
#include "carton/editor/ScenePixels.h"

#include <QCoreApplication>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Bands and the line being drawn lie above the error markers, which in turn lie above the faces
// with their z values of up to 10.
constexpr qreal kTemporaryItemZ = 100.0;
constexpr qreal kErrorMarkerZ = 35.0;
constexpr float kPointPickPixels = 5.0f;

QPen DashedCosmeticPen()
{
    return QPen(QBrush(Qt::black), 0.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
}

// Clicks and bands do not select such edges; Alt can still deselect them.
bool IsGroupMember(const CartonEdgeItem* edge)
{
    return edge->curveGroupEdge && !edge->curveGroupMaster;
}

QString MovePointsText()
{
    return QCoreApplication::translate("ka::CartonScene", "Move Point(s)");
}

} // namespace

CartonScene::CartonScene(QObject* parent) : QGraphicsScene(parent)
{
    // Queued connections copy signal arguments through the meta-type system, which has to know the
    // types that pointChanged carries.
    qRegisterMetaType<CartonPoint::PointData>();
    qRegisterMetaType<QVector<CartonPoint::PointData>>();
}

CartonScene::~CartonScene()
{
    // The listed items belong to the dialog (or to whoever cleared them into this scene): take them
    // out so that the base class deletes only the scene's own bands and line.
    auto release = [this](QGraphicsItem* item) {
        // Reads the item, so a listed pointer must still be valid here: whoever deletes an item
        // first has to take it out of its list.
        if (item && item->scene() == this)
            removeItem(item);
    };
    for (CartonEdgeItem* e : edges)
        release(e);
    for (CartonFace* f : faces)
        release(f);
    for (CartonPoint* p : points)
        release(p);
    for (CartonError* m : errors)
        release(m);
}

QGraphicsView* CartonScene::FirstView() const
{
    return FirstSceneView(this);
}

float CartonScene::DragThreshold() const
{
    const QGraphicsView* view = FirstView();
    if (!view)
        return 3.0f;
    // Three view pixels in scene units: 1.5 at a zoom of 2. Smaller movements count as a click.
    return float(view->mapToScene(QRect(0, 0, 3, 3)).boundingRect().width());
}

QSizeF CartonScene::PickSquare() const
{
    const QGraphicsView* view = FirstView();
    if (!view)
        return QSizeF(4.0, 4.0);
    return view->mapToScene(QRect(0, 0, 4, 4)).boundingRect().size();
}

float CartonScene::PixelsToSceneDistance(float px) const
{
    const QGraphicsView* view = FirstView();
    // Rounds to whole pixels, so 4.6 becomes 5, which at a zoom of 2 is 2.5 scene units. Measuring
    // between two mapped points stays right in a rotated view, where a bounding rectangle would be
    // too wide.
    const int pixels = int(std::lround(px));
    if (!view)
        return float(pixels);
    const QPointF a = view->mapToScene(QPoint(0, 0));
    const QPointF b = view->mapToScene(QPoint(pixels, 0));
    return float(QLineF(a, b).length());
}

// Replaces the list and nothing else: items are neither added to the scene nor removed or deleted.
void CartonScene::SetEdges(const QVector<CartonEdgeItem*>& list)
{
    edges = list;
}

void CartonScene::SetFaces(const QVector<CartonFace*>& list)
{
    faces = list;
}

void CartonScene::AppendFace(CartonFace* face)
{
    faces.append(face);
}

// Deletes the faces, unlike SetFaces, so no other pointer to them may be used afterwards.
void CartonScene::ClearFaces()
{
    for (CartonFace* f : faces) {
        if (f->scene() == this)
            removeItem(f);
        delete f;
    }
    faces.clear();
}

void CartonScene::SetPoints(const QVector<CartonPoint*>& list)
{
    points = list;
}

void CartonScene::ClearPoints()
{
    for (CartonPoint* p : points) {
        if (p->scene() == this)
            removeItem(p);
        delete p;
    }
    points.clear();
    // These hold pointers to the handles just deleted. Ending the drag as well keeps the next
    // mouse move from continuing it.
    selectedPoints.clear();
    snapTarget = nullptr;
    dragging = false;
}

void CartonScene::SetMode(int m)
{
    if (m == SelectLines)
        ClearPoints();
    mode = m;
    update();
}

// Replaces the list without taking earlier markers out of the scene. Call HideErrors before
// showing a new set, since it finds the markers through this list.
void CartonScene::ShowErrors(const QVector<CartonError*>& markers)
{
    errors = markers;
    for (CartonError* marker : errors) {
        QVector<QPointF> collected;
        if (marker->edgeMarker && marker->edge) {
            collected << marker->edge->StartPoint() << marker->edge->EndPoint();
        } else if (marker->kind == CartonError::SplitsLayout) {
            if (marker->segment)
                collected << marker->segment->line.p1() << marker->segment->line.p2();
        } else if (marker->vertex) {
            // A segment listed twice at the vertex contributes its ends once, and segments that do
            // not dangle are left out.
            QVector<const LayoutSegment*> seen;
            for (const LayoutSegment* s : marker->vertex->segments) {
                if (!s || !s->dangling || seen.contains(s))
                    continue;
                seen.append(s);
                collected << s->line.p1() << s->line.p2();
            }
            // A vertex whose segments all join up still shows where it is.
            if (collected.isEmpty())
                collected << marker->vertex->pos;
        }
        if (collected.isEmpty())
            continue; // about nothing that has a place: not shown

        // The start values are reversed so that the first point replaces all four; this presumes
        // coordinates within a million units of zero.
        float minX = 1000000.0f, minY = 1000000.0f, maxX = -1000000.0f, maxY = -1000000.0f;
        for (const QPointF& p : collected) {
            minX = std::min(minX, float(p.x()));
            minY = std::min(minY, float(p.y()));
            maxX = std::max(maxX, float(p.x()));
            maxY = std::max(maxY, float(p.y()));
        }
        // Thin rectangles grow by 5 on both sides so that there is an area to see and hover over.
        // A line from (0, 20) to (50, 20) gives y 15 to 25 and keeps its width of 50; a single
        // point gives 10 by 10.
        QRectF r(minX, minY, maxX - minX, maxY - minY);
        if (r.height() < 10.0)
            r.adjust(0.0, -5.0, 0.0, 5.0);
        if (r.width() < 10.0)
            r.adjust(-5.0, 0.0, 5.0, 0.0);
        marker->setRect(r);
        marker->setZValue(kErrorMarkerZ);
        if (marker->scene() != this)
            addItem(marker);
    }
    update();
}

// Takes the markers out of the scene without deleting them; they remain their owner's to free.
void CartonScene::HideErrors()
{
    for (CartonError* marker : errors) {
        if (marker->scene() == this)
            removeItem(marker);
    }
    errors.clear();
}

void CartonScene::SelectAll()
{
    for (CartonEdgeItem* e : edges)
        e->setSelected(true);
    // Sent even if no edge changed its state, so receivers must accept a repeated notice.
    Q_EMIT selectionChanged();
}

void CartonScene::InvertSelection()
{
    for (CartonEdgeItem* e : edges)
        e->setSelected(!e->isSelected());
    update();
    Q_EMIT selectionChanged();
}

void CartonScene::SelectFolds()
{
    // Sets the state both ways: edges that are not folds lose their selection. The comparison
    // relies on consecutive fold types.
    for (CartonEdgeItem* e : edges)
        e->setSelected(e->edgeType >= CartonEdgeItem::EdgeFold && e->edgeType <= CartonEdgeItem::EdgeCurvedCrushFold);
    Q_EMIT selectionChanged();
}

void CartonScene::SelectCuts()
{
    for (CartonEdgeItem* e : edges)
        e->setSelected(e->edgeType == CartonEdgeItem::EdgeCut);
    Q_EMIT selectionChanged();
}

// Works only while the mode is still AddLineMode, so it has to be called before SetMode leaves
// that mode.
void CartonScene::CancelLine()
{
    if (mode != AddLineMode || !lineItem)
        return;
    // DeleteItem takes a reference to a QGraphicsItem pointer, which cannot bind to a member of a
    // derived pointer type. Hence the local copy, and the member is cleared by hand.
    QGraphicsItem* item = lineItem;
    lineItem = nullptr;
    DeleteItem(item);
}

void CartonScene::CloseLine()
{
    if (mode != AddLineMode || !lineItem)
        return;
    QGraphicsItem* item = lineItem;
    lineItem = nullptr;
    DeleteItem(item);
    // Joins the end of the last placed piece to the first point of the chain. After pieces A to B
    // and B to C this sends C to A; the piece still following the mouse is dropped.
    Q_EMIT addLine(QLineF(lineStart, chainStart));
}

void CartonScene::NudgePoints(float dx, float dy)
{
    // The pair of undo signals encloses the moves, so a receiver can take a nudge of several
    // handles as one step.
    Q_EMIT undoMousePress(MovePointsText());
    MoveSelectedPoints(QPointF(dx, dy));
    Q_EMIT undoMouseRelease();
    update();
}

int CartonScene::FindPoint(const QPointF& pos, float radiusPixels, bool selectedOnly) const
{
    // The radius serves as the first best distance, and the comparison is strict: a handle exactly
    // at the radius is not found, and of two equally near ones the lower index wins. The position
    // must also lie in the handle's HitRect, which sets the limit when the view is zoomed far out.
    float best = PixelsToSceneDistance(radiusPixels);
    int result = -1;
    for (int i = 0; i < points.size(); ++i) {
        const CartonPoint* p = points[i];
        if (selectedOnly && !p->isSelected())
            continue;
        if (!p->HitRect().contains(pos))
            continue;
        const float d = float(QLineF(p->position, pos).length());
        if (d < best) {
            best = d;
            result = i;
        }
    }
    return result;
}

CartonEdgeItem* CartonScene::PickEdge(const QPointF& pos) const
{
    const QSizeF size = PickSquare();
    const QRectF r(pos.x() - size.width() / 2.0, pos.y() - size.height() / 2.0, size.width(), size.height());
    CartonEdgeItem* chosen = nullptr;
    float best = 100000.0f;
    // The small square finds candidates by bounding rectangle, which for a slanted edge covers
    // much empty space, so DistanceToPoint then decides. Faces, markers and bands fail the cast
    // and are skipped.
    for (QGraphicsItem* item : items(r, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder)) {
        auto* edge = dynamic_cast<CartonEdgeItem*>(item);
        if (!edge)
            continue;
        float d = 100000.0f;
        if (edge->DistanceToPoint(pos, d) && d < best) {
            best = d;
            chosen = edge;
        }
    }
    return chosen;
}

QGraphicsRectItem* CartonScene::NewBand(const QPointF& at)
{
    auto* item = new QGraphicsRectItem(QRectF(at, QSizeF(0.0, 0.0)));
    item->setPen(DashedCosmeticPen());
    item->setZValue(kTemporaryItemZ);
    // The scene owns the band from here on and would delete it with itself; DeleteItem takes it
    // out first.
    addItem(item);
    return item;
}

void CartonScene::DeleteItem(QGraphicsItem*& item)
{
    if (!item)
        return;
    if (item->scene() == this)
        removeItem(item);
    delete item;
    item = nullptr;
}

void CartonScene::TrackBand(const QPointF& pos)
{
    const QPointF d = pos - bandStart;
    // The sum of both distances is compared, so with the threshold of 3 used without a view, a
    // move by (2, 2) counts. Once set, the flag stays set for this gesture even if the mouse
    // returns to its start.
    if (std::abs(d.x()) + std::abs(d.y()) > DragThreshold())
        bandMoved = true;
    if (band)
        band->setRect(QRectF(bandStart, pos).normalized());
}

void CartonScene::DeselectPoints()
{
    for (CartonPoint* p : points)
        p->setSelected(false);
    selectedPoints.clear();
}

// The item's selected state and selectedPoints have to agree: painting and picking use the first,
// moving uses the second. Change them through these helpers.
void CartonScene::SelectPoint(CartonPoint* point)
{
    point->setSelected(true);
    if (!selectedPoints.contains(point))
        selectedPoints.append(point);
}

void CartonScene::DeselectPoint(CartonPoint* point)
{
    point->setSelected(false);
    selectedPoints.removeAll(point);
}

void CartonScene::MoveSelectedPoints(const QPointF& delta, const CartonPoint* target)
{
    // The target is read first: it may itself be one of the handles that move.
    const QPointF onto = target ? target->position : QPointF();
    for (CartonPoint* p : selectedPoints) {
        const QPointF next = target ? onto : p->position + delta;
        // Sent before the handle moves, so a directly connected slot still finds the old position
        // in it. Such a slot must not change selectedPoints, which this loop is walking through.
        Q_EMIT pointChanged(next, p->shared);
        p->SetPosition(next);
    }
}

void CartonScene::StartLine(const QPointF& at)
{
    lineItem = new QGraphicsLineItem(QLineF(at, at));
    lineItem->setPen(DashedCosmeticPen());
    lineItem->setZValue(kTemporaryItemZ);
    addItem(lineItem);
}

void CartonScene::ShowLine()
{
    if (lineItem)
        lineItem->setLine(QLineF(lineStart, lineEnd));
}

// The base class handler is not called, so Qt's own click selection and item dragging stay out of
// the way and selection follows the rules below.
void CartonScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    mouseDown = true;
    const QPointF pos = event->scenePos();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;

    switch (mode) {
    case AddLineMode:
        if (!lineItem) {
            StartLine(pos);
            chainStart = lineStart = lineEnd = pos;
        } else {
            // A second press places the piece and ends the line. In a double click this press runs
            // first, and mouseDoubleClickEvent then starts the next piece while chainStart keeps
            // the first point.
            Q_EMIT addLine(QLineF(lineStart, lineEnd));
            QGraphicsItem* item = lineItem;
            lineItem = nullptr;
            DeleteItem(item);
        }
        break;

    case MovePoints: {
        // Sent for each press in this mode, before it is known whether a drag follows. The
        // matching undoMouseRelease comes only after a drag, so receivers have to cope with a
        // press that has no counterpart.
        Q_EMIT undoMousePress(MovePointsText());
        dragging = false;
        snapTarget = nullptr;
        int i = FindPoint(pos, kPointPickPixels, false);
        // Pressing a handle that is already selected keeps the selection, so that the entire group
        // can be dragged; with Alt the handle leaves the group.
        if (i >= 0 && points[i]->isSelected()) {
            if (!alt) {
                dragging = true;
                lastDragPos = pos;
            } else {
                DeselectPoint(points[i]);
            }
            break;
        }
        if (!shift && !alt)
            DeselectPoints();
        i = FindPoint(pos, kPointPickPixels, false);
        if (i < 0) {
            bandActive = true;
            bandMoved = false;
            bandStart = pos;
            // DeleteItem clears just this local copy, so band points to a deleted item until the
            // assignment below.
            QGraphicsItem* old = band;
            DeleteItem(old);
            band = NewBand(pos);
        } else if (!selectedPoints.contains(points[i])) {
            SelectPoint(points[i]);
            // A press with Shift adds the handle to the selection but starts no drag.
            if (!shift && !alt) {
                dragging = true;
                lastDragPos = pos;
            }
        }
        break;
    }

    case SelectLines: {
        clickOnEmpty = false;
        if (!shift && !alt) {
            for (CartonFace* f : faces)
                f->setSelected(false);
            for (CartonEdgeItem* e : edges)
                e->setSelected(false);
        }
        if (CartonEdgeItem* edge = PickEdge(pos)) {
            if (alt)
                edge->setSelected(false);
            else if (!IsGroupMember(edge))
                edge->setSelected(true);
        } else {
            // Remembered until the release, which selects the face under the mouse unless a band
            // was drawn.
            clickOnEmpty = true;
            bandActive = true;
            bandMoved = false;
            bandStart = pos;
            QGraphicsItem* old = band;
            DeleteItem(old);
            band = NewBand(pos);
        }
        break;
    }

    case ZoomArea: {
        zoomBandActive = true;
        zoomBandStart = pos;
        QGraphicsItem* old = zoomBand;
        DeleteItem(old);
        zoomBand = NewBand(pos);
        break;
    }

    case ZoomClick:
        Q_EMIT zoomInOut(pos);
        break;

    case Pan:
        if (QGraphicsView* view = FirstView()) {
            view->setDragMode(QGraphicsView::ScrollHandDrag);
            view->viewport()->setCursor(Qt::ClosedHandCursor);
        }
        break;

    default:
        break;
    }
    update();
}

void CartonScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF pos = event->scenePos();
    if (mode == AddLineMode && lineItem) {
        if (!orthogonal) {
            lineEnd = pos;
        } else {
            const qreal a = QLineF(lineStart, pos).angleTo(verticalRef);
            // Angles up to 45 degrees from the reference or its opposite direction count as
            // vertical: 30 or 200 keeps the x of the start, 90 keeps its y. Exactly 45 is
            // vertical.
            const bool vertical = (a >= 0.0 && a <= 45.0) || (a >= 135.0 && a <= 225.0) || (a >= 315.0 && a <= 360.0);
            lineEnd = vertical ? QPointF(lineStart.x(), pos.y()) : QPointF(pos.x(), lineStart.y());
        }
        ShowLine();
    } else if (mode == MovePoints && mouseDown) {
        if (!dragging) {
            if (bandActive)
                TrackBand(pos);
        } else if (!snapKey) {
            MoveSelectedPoints(pos - lastDragPos);
            // Each move applies the distance since the previous one: x positions 10, 13 and 15
            // shift the handles by 3 and then 2. Without this line the shifts would add up too
            // far.
            lastDragPos = pos;
        } else {
            // The search includes selected handles too, so the target can be one of the group. All
            // selected handles land on its position.
            const int i = FindPoint(pos, kPointPickPixels, false);
            snapTarget = i >= 0 ? points[i] : nullptr;
            if (snapTarget)
                MoveSelectedPoints(QPointF(), snapTarget);
        }
    } else if (mode == SelectLines && bandActive) {
        TrackBand(pos);
    } else if (mode == ZoomArea && zoomBandActive) {
        // No moved flag is kept here; below the threshold the band merely keeps its last size.
        const QPointF d = pos - zoomBandStart;
        if (zoomBand && std::abs(d.x()) + std::abs(d.y()) > DragThreshold())
            zoomBand->setRect(QRectF(zoomBandStart, pos).normalized());
    }
    update();
    // With no button held, the base class turns the move into hover events, which the error
    // markers need to open and close their bubbles. The repaint requested above runs later and so
    // shows the new hover state.
    QGraphicsScene::mouseMoveEvent(event);
}

void CartonScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    mouseDown = false;
    zoomBandActive = false;
    bandActive = false;
    const QPointF pos = event->scenePos();
    const bool alt = event->modifiers() & Qt::AltModifier;
    // A band counts only for the press that started it, not for a later click without one.
    const bool moved = bandMoved;
    bandMoved = false;

    switch (mode) {
    case MovePoints:
        if (!dragging) {
            QGraphicsItem* item = band;
            band = nullptr;
            DeleteItem(item);
            if (moved) {
                // Taken from the release position, which may lie beyond the last tracked move.
                const QRectF r = QRectF(bandStart, pos).normalized();
                for (CartonPoint* p : points) {
                    if (!r.contains(p->position))
                        continue;
                    if (alt)
                        DeselectPoint(p);
                    else
                        SelectPoint(p);
                }
            }
        } else {
            // A release where the last move already was applies nothing, and reports nothing.
            if (!snapKey && pos != lastDragPos)
                MoveSelectedPoints(pos - lastDragPos);
            lastDragPos = pos;
            // Closes the step opened by the press, even if the handles did not move.
            Q_EMIT undoMouseRelease();
            dragging = false;
        }
        break;

    case SelectLines: {
        QGraphicsItem* item = band;
        band = nullptr;
        DeleteItem(item);
        if (moved) {
            // A drawn band replaces the click, so no face is selected as well.
            clickOnEmpty = false;
            const QRectF r = QRectF(bandStart, pos).normalized();
            for (CartonEdgeItem* e : edges) {
                if (!e->IntersectsRect(r))
                    continue;
                if (alt)
                    e->setSelected(false);
                else if (!IsGroupMember(e))
                    e->setSelected(true);
            }
        }
        if (clickOnEmpty) {
            // Goes from the end of the list and stops at the first face hit. Qt ignores
            // setSelected on an item that is not selectable, so hitting a cut-out first leaves no
            // face selected.
            for (int i = faces.size() - 1; i >= 0; --i) {
                if (faces[i]->Contains(faces[i]->mapFromScene(pos))) {
                    faces[i]->setSelected(true);
                    break;
                }
            }
            clickOnEmpty = false;
        }
        Q_EMIT selectionChanged();
        break;
    }

    case ZoomArea: {
        QGraphicsItem* item = zoomBand;
        zoomBand = nullptr;
        DeleteItem(item);
        // The rectangle is not normalised: dragging up or left gives a negative height or width,
        // and a plain click gives an empty one. Receivers have to handle both.
        Q_EMIT zoomArea(QRectF(zoomBandStart, pos));
        break;
    }

    case Pan:
        if (QGraphicsView* view = FirstView()) {
            view->setDragMode(QGraphicsView::NoDrag);
            view->viewport()->setCursor(Qt::OpenHandCursor);
        }
        break;

    default:
        break;
    }
    update();
}

void CartonScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF pos = event->scenePos();
    if (mode == AddLineMode) {
        if (!lineItem) {
            StartLine(pos);
            lineEnd = pos;
        } else {
            Q_EMIT addLine(QLineF(lineStart, lineEnd));
        }
        // The next piece begins where this one ended, while chainStart stays untouched so that
        // CloseLine can return to the first point.
        lineStart = lineEnd;
        ShowLine();
    } else if (mode == ZoomClick) {
        // Qt sends a double click in place of the second press, so this call makes two quick
        // clicks zoom twice.
        Q_EMIT zoomInOut(pos);
    }
    update();
}

} // namespace ka

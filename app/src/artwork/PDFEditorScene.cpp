#include "artwork/PDFEditorScene.h"

#include "model/EditorLabelRecord.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// The page lies on the sheet and under the guides, the zoom band over everything; below the
// opaque sheet neither would be seen.
constexpr qreal kPageZ = 3;
constexpr qreal kRubberBandZ = 101;

QPen SceneGuidePen(const QColor& colour)
{
    QPen pen(colour, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

QGraphicsView* FirstSceneView(const QGraphicsScene& scene)
{
    const QList<QGraphicsView*> views = scene.views();
    return views.isEmpty() ? nullptr : views.first();
}

} // namespace

PDFEditorScene::PDFEditorScene(QObject* parent)
    : QGraphicsScene(parent)
{
    setBackgroundBrush(QBrush(QColor(128, 128, 128), Qt::SolidPattern));
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

PDFEditorScene::~PDFEditorScene()
{
    // The page item is a member: the scene must not delete it with its items.
    RemovePage();
}

void PDFEditorScene::SetLayout(const EditorLabelRecord& label, bool mirror)
{
    RemovePage();
    delete rubberBand;
    rubberBand = nullptr;
    zoomActive = false;
    clear();

    const qreal width = label.width;
    const qreal height = label.height;
    const QColor outline(96, 96, 96);
    QGraphicsRectItem* shadow = addRect(QRectF(2, 2, width, height), SceneGuidePen(outline), QBrush(outline));
    shadow->setZValue(1);
    QGraphicsRectItem* sheet = addRect(QRectF(0, 0, width, height), SceneGuidePen(outline), QBrush(Qt::white));
    sheet->setZValue(2);

    outlineRect = QRectF(0, 0, width, height);
    // A guide off the sheet marks nothing on this label (a list meant for the other direction, a
    // label made smaller since): it is left out rather than drawn across the grey.
    const QPen guidePen = SceneGuidePen(QColor(74, 255, 255));
    for (const float v : label.horizGuides)
        if (v >= 0 && v <= height)
            addLine(QLineF(0, v, width, v), guidePen)->setZValue(100);
    for (const float v : label.vertGuides)
        if (v >= 0 && v <= width)
            addLine(QLineF(v, 0, v, height), guidePen)->setZValue(100);

    // Carton guides are points (x, y) with y up; they are moved to the sheet's corner and turned
    // y down, then taken pairwise as lines.
    const std::vector<float>& guides = label.cartonGuides;
    const size_t pointCount = guides.size() / 2;
    if (pointCount == 0)
        return;
    float minX = guides[0], maxX = guides[0], minY = guides[1], maxY = guides[1];
    for (size_t i = 1; i < pointCount; ++i) {
        minX = std::min(minX, guides[2 * i]);
        maxX = std::max(maxX, guides[2 * i]);
        minY = std::min(minY, guides[2 * i + 1]);
        maxY = std::max(maxY, guides[2 * i + 1]);
    }
    Q_UNUSED(maxX);
    auto point = [&](size_t i) {
        qreal x = guides[2 * i] - minX;
        const qreal y = maxY - guides[2 * i + 1];
        if (mirror)
            x = width - x;
        return QPointF(x, y);
    };
    QRectF drawn;
    for (size_t i = 0; i + 1 < pointCount; i += 2) {
        const QLineF line(point(i), point(i + 1));
        addLine(line, guidePen)->setZValue(100);
        drawn |= QRectF(line.p1(), line.p2()).normalized();
    }
    // A straight outline has no area of its own to centre on; the sheet stands for it.
    if (drawn.width() > 0 && drawn.height() > 0)
        outlineRect = drawn;
}

void PDFEditorScene::SetPage(const QRectF& rect, const QRectF& sourceRect)
{
    pageItem.SetRects(rect, sourceRect);
    pageItem.CommitImage();
    pageItem.setZValue(kPageZ);
    pageItem.setPos(0, 0);
    if (!HasPage())
        addItem(&pageItem);
    update();
}

void PDFEditorScene::UpdatePage(const QRectF& rect, const QRectF& sourceRect)
{
    pageItem.SetRects(rect, sourceRect);
    update();
}

void PDFEditorScene::RemovePage()
{
    if (HasPage())
        removeItem(&pageItem);
}

void PDFEditorScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    pressed = true;
    const QPointF pos = event->scenePos();
    switch (mode) {
    case MovePage:
        // A page that is not on the sheet cannot be picked.
        pageItem.showBorder = HasPage() && pageItem.sceneBoundingRect().contains(pos);
        if (pageItem.showBorder)
            lastPos = pos;
        pageItem.update();
        break;
    case ZoomToRectangle: {
        zoomActive = true;
        zoomStart = pos;
        delete rubberBand;
        QPen pen(Qt::black, 0, Qt::DashLine);
        pen.setCosmetic(true);
        rubberBand = addRect(QRectF(zoomStart, QSizeF(1, 1)), pen);
        rubberBand->setZValue(kRubberBandZ);
        break;
    }
    case ZoomAtClick:
        Q_EMIT zoomInOut(pos);
        break;
    case Pan:
        if (QGraphicsView* view = FirstSceneView(*this)) {
            view->setDragMode(QGraphicsView::ScrollHandDrag);
            view->viewport()->setCursor(Qt::ClosedHandCursor);
        }
        break;
    default:
        break;
    }
    update();
}

void PDFEditorScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF pos = event->scenePos();
    // A view that tracks the mouse delivers moves between a release and the next press: the page
    // follows the mouse only while a button is down.
    if (mode == MovePage && pageItem.showBorder && pressed) {
        const QPointF delta = pos - lastPos;
        pageItem.moveBy(delta.x(), delta.y());
        Q_EMIT pagePositionChanged(delta);
    } else if (mode == ZoomToRectangle && zoomActive && rubberBand) {
        const qreal dx = pos.x() - zoomStart.x();
        const qreal dy = pos.y() - zoomStart.y();
        if (std::abs(dx) > 10 && std::abs(dy) > 10)
            rubberBand->setRect(QRectF(zoomStart, QSizeF(dx, dy)));
    }
    lastPos = pos;
    update();
}

void PDFEditorScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF pos = event->scenePos();
    const bool zooming = zoomActive;
    pressed = false;
    zoomActive = false;
    if (mode == ZoomToRectangle) {
        delete rubberBand;
        rubberBand = nullptr;
        if (zooming)
            Q_EMIT zoomArea(QRectF(zoomStart, QSizeF(pos.x() - zoomStart.x(), pos.y() - zoomStart.y())));
    } else if (mode == Pan) {
        if (QGraphicsView* view = FirstSceneView(*this)) {
            view->setDragMode(QGraphicsView::NoDrag);
            view->viewport()->setCursor(Qt::OpenHandCursor);
        }
    }
    update();
}

} // namespace ka

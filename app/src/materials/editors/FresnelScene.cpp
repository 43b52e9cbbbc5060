/*
 * Stacks the lens picture, the outline edges and the centre marker by z value, so they can be set
 * in any order. Deleting an item also takes it out of the scene, which is why the setters and
 * Clear delete without removing first.
 */
#include "materials/editors/FresnelScene.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonPoint.h"

#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QTransform>

namespace ka {

FresnelScene::FresnelScene(QObject* parent)
    : QGraphicsScene(parent)
{
}

void FresnelScene::SetMode(int mode)
{
    m_mode = mode;
    update();
}

void FresnelScene::SetEdges(const QVector<CartonEdgeItem*>& edges)
{
    m_edges = edges;
    for (int i = 0; i < m_edges.size(); ++i) {
        CartonEdgeItem* edge = m_edges[i];
        edge->index = quint32(i);
        edge->setZValue(kEdgeZ);
        edge->setFlag(QGraphicsItem::ItemIsSelectable, false);
        if (edge->scene() != this)
            addItem(edge);
    }
}

void FresnelScene::SetCentrePoint(CartonPoint* point)
{
    // Setting the marker already held must stop here, or the delete below would free the point
    // about to be added.
    if (m_centre == point)
        return;
    delete m_centre;
    m_centre = point;
    if (!m_centre)
        return;
    m_centre->setZValue(kCentreZ);
    m_centre->setFlag(QGraphicsItem::ItemIsSelectable, false);
    addItem(m_centre);
}

void FresnelScene::SetLensImage(float size, float xOffset, float yOffset, const QImage& image)
{
    delete m_lens;
    m_lens = new QGraphicsPixmapItem(QPixmap::fromImage(image));
    m_lens->setZValue(kLensZ);
    m_lens->setFlag(QGraphicsItem::ItemIsSelectable, false);
    addItem(m_lens);
    if (!image.isNull()) {
        const QRectF r = m_lens->sceneBoundingRect();
        const QPointF c = r.center();
        // A 400 pixel wide image for a 100 mm lens gives s = 0.25. The scaling is about the
        // picture's own centre c, so c stays put and moving the item by -c brings it to the
        // origin.
        const qreal s = size / image.width();
        QTransform transform;
        transform.translate(c.x(), c.y());
        transform.scale(s, s);
        transform.translate(-c.x(), -c.y());
        m_lens->setTransform(transform);
        m_lens->setPos(-c);
    }
    if (m_centre)
        m_centre->SetPosition(QPointF(xOffset, -yOffset));
}

void FresnelScene::Clear()
{
    delete m_lens;
    m_lens = nullptr;
    qDeleteAll(m_edges);
    m_edges.clear();
    delete m_centre;
    m_centre = nullptr;
}

} // namespace ka

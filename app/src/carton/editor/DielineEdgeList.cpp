#include "carton/editor/DielineEdgeList.h"

#include "carton/editor/CartonEdgeItem.h"

#include <QGraphicsItem>
#include <QSet>

namespace ka {

CartonEdgeItem* AddEdge(QVector<CartonEdgeItem*>& edges, const QVector<QLineF>& lines, int pathType, int edgeType,
                    bool inside, bool outside, bool cutOut)
{
    auto* edge = new CartonEdgeItem(quint32(edges.size()));
    edge->setFlag(QGraphicsItem::ItemIsSelectable, true);
    edge->pathType = pathType;
    edge->edgeType = edgeType;
    if (inside) {
        edge->isInsideEdge = true;
        edge->isOutsideEdge = edge->isCutOutEdge = false;
    }
    if (outside) {
        edge->isOutsideEdge = true;
        edge->isInsideEdge = edge->isCutOutEdge = false;
    }
    if (cutOut) {
        edge->isCutOutEdge = true;
        edge->isInsideEdge = edge->isOutsideEdge = false;
    }
    edge->SetEdgeLines(lines);
    edges.append(edge);
    return edge;
}

QRectF EdgesBounds(const QVector<CartonEdgeItem*>& edges)
{
    float minX = 100000.0f, minY = 100000.0f, maxX = -100000.0f, maxY = -100000.0f;
    for (const CartonEdgeItem* edge : edges) {
        for (const QLineF& line : edge->edgeLines) {
            for (const QPointF& p : {line.p1(), line.p2()}) {
                minX = qMin(minX, float(p.x()));
                minY = qMin(minY, float(p.y()));
                maxX = qMax(maxX, float(p.x()));
                maxY = qMax(maxY, float(p.y()));
            }
        }
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

void MoveEdges(const QVector<CartonEdgeItem*>& edges, float dx, float dy)
{
    const QPointF d(dx, dy);
    for (CartonEdgeItem* edge : edges) {
        QVector<QLineF> lines = edge->edgeLines;
        for (QLineF& line : lines)
            line = QLineF(line.p1() + d, line.p2() + d);
        edge->SetEdgeLines(lines);
    }
}

void CentreEdges(const QVector<CartonEdgeItem*>& edges)
{
    if (edges.isEmpty())
        return;
    const QRectF r = EdgesBounds(edges);
    MoveEdges(edges, float(-(r.x() + r.width() / 2)), float(-(r.y() + r.height() / 2)));
}

void DeleteEdge(QVector<CartonEdgeItem*>& edges, int p)
{
    if (p < 0 || p >= edges.size())
        return;
    CartonEdgeItem* gone = edges[p];
    QSet<quint32> group;
    if (gone->linkFold) {
        for (int position : gone->linkEdges) {
            if (position >= 0 && position < edges.size())
                group.insert(edges[position]->iD);
        }
    }
    edges.remove(p);
    delete gone;
    if (!group.isEmpty()) {
        QVector<int> positions;
        for (int i = 0; i < edges.size(); ++i) {
            if (group.contains(edges[i]->iD))
                positions.append(i);
        }
        for (int i : positions) {
            edges[i]->linkFold = positions.size() >= 2;
            edges[i]->linkEdges = positions.size() >= 2 ? positions : QVector<int>();
        }
    }
    for (CartonEdgeItem* edge : edges) {
        if (!edge->linkFold || group.contains(edge->iD))
            continue;
        for (int& position : edge->linkEdges) {
            if (position > p)
                --position;
        }
    }
}

void IndexEdges(const QVector<CartonEdgeItem*>& edges)
{
    for (int i = 0; i < edges.size(); ++i)
        edges[i]->index = quint32(i);
}

} // namespace ka

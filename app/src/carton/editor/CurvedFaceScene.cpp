#include "carton/editor/CurvedFaceScene.h"

#include "carton/editor/CFEditPoint.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPen>
#include <QTransform>

#include <cmath>

namespace ka {

CurvedFaceScene::CurvedFaceScene(const QVector<float>& values, QObject* parent)
    : QGraphicsScene(parent), angles(values)
{
    for (int v = -300; v <= 300; v += 30) {
        QPen pen(v == -300 || v == 0 || v == 300 ? QColor(128, 128, 128) : QColor(192, 192, 192));
        pen.setCosmetic(true);
        addLine(-300, v, 300, v, pen)->setZValue(5);
        addLine(v, -300, v, 300, pen)->setZValue(5);
    }
    Rebuild();
}

CurvedFaceScene::~CurvedFaceScene() = default;

void CurvedFaceScene::Rebuild()
{
    chain.clear();
    for (int j = 0; j < kJoints; ++j)
        chain.append(QPointF(0.0, -30.0 * j));
    QVector<bool> picks;
    for (const CFEditPoint* p : pointItems)
        picks.append(p->picked);
    qDeleteAll(pointItems);
    pointItems.clear();
    qDeleteAll(lineItems);
    lineItems.clear();
    for (int k = 0; k < angles.size() && k < kJoints; ++k) {
        if (angles[k] == 0.0f)
            continue;
        QTransform bend;
        bend.translate(chain[k].x(), chain[k].y());
        bend.rotate(angles[k]);
        bend.translate(-chain[k].x(), -chain[k].y());
        for (int j = k + 1; j < kJoints; ++j)
            chain[j] = bend.map(chain[j]);
    }
    QPen link(Qt::black);
    link.setWidthF(2.0);
    for (int j = 0; j < kJoints; ++j) {
        auto* joint = new CFEditPoint(chain[j].x() - 4.0, chain[j].y() - 4.0, 8.0, 8.0);
        joint->setPen(Qt::NoPen);
        joint->setZValue(15);
        joint->SetPicked(false);
        addItem(joint);
        pointItems.append(joint);
        if (j > 0) {
            auto* line = new QGraphicsLineItem(QLineF(chain[j - 1], chain[j]));
            line->setPen(link);
            line->setZValue(10);
            addItem(line);
            lineItems.append(line);
        }
    }
    if (picks.size() == pointItems.size()) {
        for (int j = 0; j < picks.size(); ++j) {
            if (picks[j])
                pointItems[j]->SetPicked(true);
        }
    }
    update();
}

void CurvedFaceScene::SetSelectedAngle(float angle)
{
    for (int k = 0; k < pointItems.size(); ++k) {
        if (pointItems[k]->picked && HasAngle(k))
            angles[k] = angle;
    }
    Rebuild();
}

int CurvedFaceScene::HitPoint(const QPointF& position) const
{
    for (int j = 0; j < pointItems.size(); ++j) {
        if (pointItems[j]->sceneBoundingRect().contains(position))
            return j;
    }
    return -1;
}

void CurvedFaceScene::SelectInRect(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    for (CFEditPoint* p : pointItems) {
        if (r.contains(p->rect().center()))
            p->SetPicked(!altHeld);
        else if (!shiftHeld && !altHeld)
            p->SetPicked(false);
    }
    EmitSelection();
}

void CurvedFaceScene::MoveSelection(bool up)
{
    for (int i = 0; i < pointItems.size(); ++i) {
        if (!pointItems[i]->picked)
            continue;
        const int to = up ? i + 1 : i - 1;
        if ((up && i < kJoints - 2) || (!up && i > 0)) {
            pointItems[i]->SetPicked(false);
            pointItems[to]->SetPicked(true);
        }
        break;
    }
    EmitSelection();
}

void CurvedFaceScene::EmitSelection()
{
    QVector<int> joints;
    QVector<float> values;
    for (int k = 0; k < pointItems.size(); ++k) {
        if (pointItems[k]->picked && HasAngle(k)) {
            joints.append(k);
            values.append(angles[k]);
        }
    }
    Q_EMIT selChanged(joints, values);
}

void CurvedFaceScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF at = event->scenePos();
    if (!shiftHeld && !altHeld) {
        for (CFEditPoint* p : pointItems)
            p->SetPicked(false);
    }
    const int hit = HitPoint(at);
    if (hit >= 0) {
        pointItems[hit]->SetPicked(!altHeld);
        EmitSelection();
        return;
    }
    pressPos = at;
    pressed = true;
    dragged = false;
    delete band;
    band = new QGraphicsRectItem(QRectF(at, QSizeF(0, 0)));
    QPen pen(Qt::black);
    pen.setCosmetic(true);
    pen.setStyle(Qt::DashLine);
    band->setPen(pen);
    band->setBrush(Qt::NoBrush);
    band->setZValue(100);
    addItem(band);
}

void CurvedFaceScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!pressed || !band)
        return;
    const QPointF at = event->scenePos();
    double threshold = 3.0;
    if (!views().isEmpty()) {
        const QGraphicsView* view = views().first();
        threshold = view->mapToScene(QRect(0, 0, 3, 3)).boundingRect().width();
    }
    if (std::abs(at.x() - pressPos.x()) + std::abs(at.y() - pressPos.y()) > threshold)
        dragged = true;
    band->setRect(QRectF(pressPos, at));
}

void CurvedFaceScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    pressed = false;
    if (!band)
        return;
    delete band;
    band = nullptr;
    if (dragged)
        SelectInRect(QRectF(pressPos, event->scenePos()));
}

void CurvedFaceScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    update();
}

} // namespace ka

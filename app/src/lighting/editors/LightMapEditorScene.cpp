#include "lighting/editors/LightMapEditorScene.h"

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneMouseEvent>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr float kSceneMapWidth = 2048.0f;
constexpr float kSceneMapHeight = 1024.0f;

QBrush MarkerBrush(int alpha)
{
    return QBrush(QColor(239, 125, 0, alpha));
}

} // namespace

LightMapEditorScene::LightMapEditorScene(QObject* parent) : QGraphicsScene(parent)
{
}

QPointF LightMapEditorScene::MarkerPosition(float horizontal, float vertical)
{
    const float x = horizontal / 360.0f * kSceneMapWidth;
    const float y = (vertical + 90.0f) / -180.0f * kSceneMapHeight + kSceneMapHeight;
    return QPointF(x, y);
}

QVector2D LightMapEditorScene::MarkerAngles(const QPointF& position)
{
    const float horizontal = float(position.x()) / kSceneMapWidth * 360.0f;
    const float vertical = (kSceneMapHeight - float(position.y())) / kSceneMapHeight * 180.0f - 90.0f;
    return QVector2D(horizontal, vertical);
}

void LightMapEditorScene::SetLightMarkers(const QVector<QVector2D>& angles)
{
    ClearLightMarkers();
    for (const QVector2D& a : angles) {
        auto* marker = new QGraphicsEllipseItem(-30, -30, 60, 60);
        marker->setPos(MarkerPosition(a.x(), a.y()));
        marker->setZValue(100);
        marker->setPen(Qt::NoPen);
        marker->setBrush(MarkerBrush(0));
        // A view hands plain mouse moves (the hover highlight) to its scene only when some item
        // takes hover events.
        marker->setAcceptHoverEvents(true);
        m_markers.append(marker);
        addItem(marker);
    }
    update();
}

void LightMapEditorScene::ClearLightMarkers()
{
    for (QGraphicsEllipseItem* marker : m_markers) {
        removeItem(marker);
        delete marker;
    }
    m_markers.clear();
}

void LightMapEditorScene::SetMarkerAlpha(int alpha)
{
    for (QGraphicsEllipseItem* marker : m_markers)
        marker->setBrush(MarkerBrush(alpha));
}

void LightMapEditorScene::SetMarkersVisible(bool visible)
{
    SetMarkerAlpha(visible ? 64 : 0);
    update();
}

int LightMapEditorScene::MarkerAt(const QPointF& point)
{
    int found = -1;
    double best = 10000.0;
    for (int i = 0; i < m_markers.size(); ++i) {
        const QRectF box = m_markers[i]->sceneBoundingRect();
        if (!box.contains(point))
            continue;
        const QPointF d = box.center() - point;
        const double distance = std::hypot(d.x(), d.y());
        if (distance < best) {
            best = distance;
            found = i;
        }
    }
    if (found >= 0)
        m_markers[found]->setBrush(MarkerBrush(255));
    return found;
}

void LightMapEditorScene::MoveLight(int light, const QPointF& point)
{
    // A position that is no number would never wrap into the map.
    if (light < 0 || light >= m_markers.size() || !std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    double x = point.x();
    while (x < 0)
        x += kSceneMapWidth;
    while (x > kSceneMapWidth)
        x -= kSceneMapWidth;
    // Latitude does not wrap: past a pole the light stays on it rather than jumping to the other.
    const double y = std::clamp(point.y(), 0.0, double(kSceneMapHeight));
    const QPointF position(x, y);
    m_markers[light]->setPos(position);
    const QVector2D angles = MarkerAngles(position);
    Q_EMIT userLightPositionChanged(light, angles.x(), angles.y());
}

void LightMapEditorScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    SetMarkerAlpha(64);
    m_previousLight = m_currentLight;
    m_currentLight = MarkerAt(event->scenePos());
    if (m_currentLight >= 0)
        m_dragging = true;
    event->accept();
}

void LightMapEditorScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging) {
        SetMarkerAlpha(64);
        MarkerAt(event->scenePos());
        return;
    }
    MoveLight(m_currentLight, event->scenePos());
}

void LightMapEditorScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    Q_UNUSED(event)
    if (m_previousLight != m_currentLight)
        Q_EMIT userLightSelectionChanged(m_currentLight);
    if (m_dragging) {
        m_dragging = false;
        Q_EMIT lightMoveComplete();
    }
}

void LightMapEditorScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    Q_UNUSED(event)
}

} // namespace ka

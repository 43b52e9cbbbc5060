/*
 * Turns mouse input on the ruler into frame numbers for the editor scene, which clamps them and
 * moves the marker.
 */
#include "docks/AnimTimeBar.h"

#include "docks/AnimEditorScene.h"
#include "docks/AnimationDockWidget.h"

#include <QGraphicsSceneMouseEvent>

namespace ka {

AnimTimeBar::AnimTimeBar(AnimationDockWidget* dock) : QGraphicsScene(dock), m_dock(dock) {}

void AnimTimeBar::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    AnimEditorScene* editor = m_dock->EditorScene();
    // The marker is null when the scene was last cleared without a document.
    if (!editor || !editor->Marker())
        return;
    const QGraphicsItem* marker = editor->Marker();
    const QRectF area = marker->boundingRect().translated(marker->pos());
    const QPointF p = event->scenePos();
    if (p.x() > area.left() && p.x() < area.right() && p.y() > area.top() && p.y() < area.bottom())
        m_dragging = true;
}

void AnimTimeBar::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_dragging)
        SetFrameAt(event->scenePos().x());
}

void AnimTimeBar::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging)
        return;
    // Applied before the flag falls, so the release position counts too.
    SetFrameAt(event->scenePos().x());
    m_dragging = false;
}

void AnimTimeBar::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    SetFrameAt(event->scenePos().x());
}

void AnimTimeBar::SetFrameAt(qreal x)
{
    AnimEditorScene* editor = m_dock->EditorScene();
    // With a header of 200, x = 257 gives frame 5. Positions over the header give zero or negative
    // numbers, which MoveCurrentFrame clamps to 0.
    if (editor)
        editor->MoveCurrentFrame(int((x - m_headerWidth) / 10.0));
}

} // namespace ka

/*
 * Hovering marks a gizmo handle, a left press on a marked handle stores the nodes' scales, and
 * moves then push new scales until the button is released. Each move computes from the stored
 * scales and the total distance since the press, so rounding does not build up and going back to
 * the press point restores the start. A right press is passed on to orbiting.
 */
#include "view/RenderViewPresenterScale.h"

#include "document/Document.h"
#include "document/commands/TransformNode.h"
#include "gl/GizmoScale.h"
#include "model/Node.h"
#include "view/RenderView.h"

#include <QDebug>
#include <QLineF>
#include <QMatrix4x4>
#include <QMouseEvent>

#include <algorithm>

namespace ka {

RenderViewPresenterScale::RenderViewPresenterScale(const QSharedPointer<Document>& document, RenderView* view)
    : RenderViewGizmoPresenterWith(document, view, false)
{
}

void RenderViewPresenterScale::MousePress(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        OrbitWhileRightButton();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int handle = m_gizmo->ActiveAxis();
    if (handle == Gizmo::kNoHandle)
        return;
    m_activeHandle = handle;
    m_startScales.clear();
    for (const Node* node : qAsConst(m_nodes))
        m_startScales.append(node->scaling);
    m_pressPosition = EventPosition(event);
    m_firstCommand = true;
}

void RenderViewPresenterScale::MouseRelease(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_activeHandle = Gizmo::kNoHandle;
}

void RenderViewPresenterScale::MouseMove(QMouseEvent* event)
{
    if (m_nodes.isEmpty())
        return;
    if (m_activeHandle == Gizmo::kNoHandle)
        Hover(EventPosition(event));
    else
        Drag(EventPosition(event));
}

void RenderViewPresenterScale::Hover(const QPoint& position)
{
    QVector3D start;
    QVector3D end;
    PickSegment(position.x(), position.y(), start, end);
    const QVector3D r = m_nodes.first()->rotation;
    QMatrix4x4 rotation;
    // Each call multiplies on the right, so a vector is turned about z first, then y, then x.
    // MouseMove has already made sure that a first node exists.
    rotation.rotate(r.x(), 1.0f, 0.0f, 0.0f);
    rotation.rotate(r.y(), 0.0f, 1.0f, 0.0f);
    rotation.rotate(r.z(), 0.0f, 0.0f, 1.0f);
    const QVector3D axes[3] = {rotation.mapVector(QVector3D(1, 0, 0)), rotation.mapVector(QVector3D(0, 1, 0)),
                               rotation.mapVector(QVector3D(0, 0, 1))};
    const int code = PickArrowHandle(start, end, SelectionCentre(), m_gizmo->Size(), axes, 0.17f);
    if (m_gizmo->SetActiveAxis(code) != code)
        m_view->update();
}

void RenderViewPresenterScale::Drag(const QPoint& position)
{
    // The stored scales are paired with the ids by index, so a drag stops having an effect if
    // their counts differ.
    if (m_startScales.size() != m_nodeIds.size())
        return;
    const QVector3D d = ViewPlanePoint(position) - ViewPlanePoint(m_pressPosition);
    const float dist = float(QLineF(QPointF(position), QPointF(m_pressPosition)).length());
    // The distance sets the amount and the sign of d[c] the direction, separately for each
    // component. At 50 pixels the step is 0.5, so 1.0 becomes 1.5 or 0.5; at 150 pixels shrinking
    // would give -0.5 and is held at 0.01.
    const float step = dist < 1.0f ? 0.01f : dist * 0.01f;
    QVector<QVector3D> scales = m_startScales;
    for (QVector3D& s : scales) {
        for (int c = 0; c < 3; ++c) {
            if (!HandleMovesComponent(m_activeHandle, c))
                continue;
            if (d[c] > 0.0f)
                s[c] = std::max(s[c] + step, 0.01f);
            else if (d[c] < 0.0f)
                s[c] = std::max(s[c] - step, 0.01f);
        }
        qDebug() << "Dist: " << dist << "Direction: " << d << "Scaling: " << s;
    }
    PushCommand(new TransformNode(m_document, TransformNode::Scaling, m_nodeIds, scales, {}, !m_firstCommand));
    m_firstCommand = false;
    m_gizmo->SetCentre(SelectionCentre());
}

} // namespace ka

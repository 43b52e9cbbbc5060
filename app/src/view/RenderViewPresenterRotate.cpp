#include "view/RenderViewPresenterRotate.h"

#include "document/Document.h"
#include "document/commands/TransformNode.h"
#include "geometry/primitives/Intersection.h"
#include "gl/GizmoRotate.h"
#include "model/Node.h"
#include "model/core/Plane.h"
#include "view/RenderView.h"

#include <QLineF>
#include <QMouseEvent>

namespace ka {

RenderViewPresenterRotate::RenderViewPresenterRotate(const QSharedPointer<Document>& document, RenderView* view)
    : RenderViewGizmoPresenterWith(document, view, true)
{
}

void RenderViewPresenterRotate::NodesChanged()
{
    m_pivotOffsets.clear();
    if (m_nodes.isEmpty() || m_nodeIds.isEmpty() || m_document->CountModelsOf(m_nodeIds) < 2)
        return;
    const QVector3D centre = SelectionCentre();
    for (uint id : qAsConst(m_nodeIds))
        m_pivotOffsets.append(m_document->NodeCentre(id) - centre);
}

void RenderViewPresenterRotate::MousePress(QMouseEvent* event)
{
    m_lastPosition = EventPosition(event);
    if (event->button() == Qt::RightButton) {
        OrbitWhileRightButton();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int ring = m_gizmo->ActiveAxis();
    if (ring == GizmoRotate::kNoRing)
        return;
    m_activeRing = ring;
    m_firstCommand = true;
    // The nodes may have moved since they were selected: each drag turns them about where they
    // stand now.
    NodesChanged();
    const TimeLineFrame& frame = m_document->CurrentFrame();
    m_startRotations.clear();
    for (const Node* node : qAsConst(m_nodes))
        m_startRotations.append(node->rotation + frame.nodeOffsets.value(node->Id()).rotation);
    m_angle = 0.0f;
}

void RenderViewPresenterRotate::MouseRelease(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_activeRing = GizmoRotate::kNoRing;
}

void RenderViewPresenterRotate::MouseMove(QMouseEvent* event)
{
    if (m_nodes.isEmpty())
        return;
    if (m_activeRing == GizmoRotate::kNoRing)
        Hover(EventPosition(event));
    else
        Drag(EventPosition(event));
}

void RenderViewPresenterRotate::Hover(const QPoint& position)
{
    QVector3D start;
    QVector3D end;
    PickSegment(position.x(), position.y(), start, end);
    const QVector3D c = SelectionCentre();
    const float s = m_gizmo->Size();
    int ring = GizmoRotate::kNoRing;
    float t = 0.0f;
    if (IntersectSegmentSphere(start, end, c, 1.2f * s, t)) {
        const auto onRing = [&](float fraction) {
            const float r = (start + fraction * (end - start) - c).length() / s;
            return r > 0.9f && r < 1.1f;
        };
        float best = 999999.0f;
        for (int i = 0; i < 3; ++i) {
            const QVector3D n = m_gizmo->RingAxis(i);
            if (IntersectSegmentCylinder(start, end, c - 0.025f * s * n, c + 0.025f * s * n, s, t) && onRing(t) &&
                t < best) {
                best = t;
                ring = i;
            }
        }
        for (int i = 0; i < 3; ++i) {
            const QVector3D n = m_gizmo->RingAxis(i);
            if (IntersectSegmentPlane(start, end, Plane(n, c), t) && onRing(t) && t < best) {
                best = t;
                ring = i;
            }
        }
    }
    if (m_gizmo->SetActiveAxis(ring) != ring)
        m_view->update();
}

void RenderViewPresenterRotate::Drag(const QPoint& position)
{
    if (m_startRotations.size() != m_nodeIds.size())
        return;
    // WorldToScreen gives device pixels; the event positions are widget pixels.
    const QPointF c2 = m_view->WorldToScreen(SelectionCentre()).toPointF() / m_view->devicePixelRatioF();
    float a = float(QLineF(c2, QPointF(m_lastPosition)).angleTo(QLineF(c2, QPointF(position))));
    if (a > 180.0f)
        a -= 360.0f;
    m_angle += a;
    QVector<QVector3D> rotations = m_startRotations;
    for (QVector3D& r : rotations) {
        if (m_activeRing == 0)
            r.setX(r.x() + m_angle);
        else if (m_activeRing == 1)
            r.setY(r.y() - m_angle);
        else
            r.setZ(r.z() + m_angle);
    }
    PushCommand(new TransformNode(m_document, TransformNode::Rotation, m_nodeIds, rotations, m_pivotOffsets,
                                  !m_firstCommand));
    m_firstCommand = false;
    m_view->update();
    m_gizmo->SetCentre(SelectionCentre());
    m_lastPosition = position;
}

} // namespace ka

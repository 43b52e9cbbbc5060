#include "view/RenderViewGizmoPresenter.h"

#include "document/Document.h"
#include "geometry/primitives/Intersection.h"
#include "gl/Gizmo.h"
#include "view/RenderView.h"

#include <QKeyEvent>

namespace ka {

RenderViewGizmoPresenter::RenderViewGizmoPresenter(const QSharedPointer<Document>& document, RenderView* view,
                                                   bool zoomKey)
    : RenderViewPresenter(document, view), m_zoomKey(zoomKey)
{
}

namespace {

bool IsGizmoModeArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

} // namespace

bool RenderViewGizmoPresenter::KeyPress(QKeyEvent* event)
{
    // The arrows are taken and do nothing here: in rotate-select they nudge labels.
    if (IsGizmoModeArrowKey(event->key()))
        return true;
    switch (event->key()) {
    case Qt::Key_Alt:
        m_view->PushPresenter(0, 0);
        return true;
    case Qt::Key_Z:
        // With Control it is the undo shortcut, which must still reach the menu.
        if (!m_zoomKey || (event->modifiers() & Qt::ControlModifier))
            return false;
        m_view->PushPresenter(2, 0);
        return true;
    default:
        return false;
    }
}

bool RenderViewGizmoPresenter::KeyRelease(QKeyEvent* event)
{
    return IsGizmoModeArrowKey(event->key());
}

void RenderViewGizmoPresenter::SelectionChanged(const QVector<uint>& selection, const QVector<uint>& hierarchy)
{
    m_labelSelected = !LabelsOf(selection).isEmpty();
    if (m_labelSelected) {
        SetGizmoNodes({});
        if (m_labelClearsNodes)
            m_nodes.clear();
        return;
    }
    if (hierarchy.isEmpty()) {
        SetGizmoNodes({});
        m_nodes.clear();
        m_nodeIds.clear();
        NodesChanged();
        return;
    }
    m_nodeIds = hierarchy;
    m_document->PruneNodeSelection(m_nodeIds);
    m_nodes.clear();
    for (uint id : qAsConst(m_nodeIds)) {
        if (Node* node = m_document->NodeById(id))
            m_nodes.append(node);
    }
    if (!m_nodes.isEmpty() && !m_nodeIds.isEmpty()) {
        TheGizmo().SetCentre(SelectionCentre());
        SetGizmoNodes(m_nodes);
    }
    NodesChanged();
}

void RenderViewGizmoPresenter::Refresh()
{
    if (!m_nodeIds.isEmpty())
        TheGizmo().SetCentre(SelectionCentre());
}

bool RenderViewGizmoPresenter::ActivateIfAvailable()
{
    if (SelectionHasCartonFace()) {
        if (m_view->PresenterCount() > 1)
            m_view->PopPresenter(true);
        return false;
    }
    return true;
}

void RenderViewGizmoPresenter::Activate()
{
    if (!ActivateIfAvailable())
        return;
    m_view->setCursor(Qt::SizeAllCursor);
    m_view->SetGizmo(SharedGizmo());
    SelectionChanged(m_document->Selection(), m_document->SelectionBelow());
}

void RenderViewGizmoPresenter::OrbitWhileRightButton()
{
    m_view->PushPresenter(0, 1);
}

QVector3D RenderViewGizmoPresenter::SelectionCentre() const
{
    return m_document->NodeCentres(m_nodeIds);
}

bool HandleMovesComponent(int handle, int component)
{
    static const bool table[7][3] = {{true, false, false}, {false, true, false}, {false, false, true},
                                     {true, true, false},  {false, true, true},  {true, false, true},
                                     {true, true, true}};
    return handle >= 0 && handle < 7 && component >= 0 && component < 3 && table[handle][component];
}

int PickArrowHandle(const QVector3D& start, const QVector3D& end, const QVector3D& centre, float size,
                    const QVector3D axes[3], float planeOffset)
{
    float t = 0.0f;
    if (!IntersectSegmentSphere(start, end, centre, size, t))
        return Gizmo::kNoHandle;
    if (IntersectSegmentSphere(start, end, centre, 0.05f * size, t))
        return 6;
    // Shafts give fractions of the segment and tips distances; both are compared as distances,
    // so the handle nearest the eye under the cursor wins.
    const float length = (end - start).length();
    float best = 999999.0f;
    int code = Gizmo::kNoHandle;
    for (int axis = 0; axis < 3; ++axis) {
        const QVector3D tip = centre + size * axes[axis];
        if (IntersectSegmentCylinder(start, end, centre, tip, 0.05f * size, t) && t * length < best) {
            best = t * length;
            code = axis;
        }
        if (IntersectSegmentSphere(start, end, tip, 0.2f * size, t) && t < best) {
            best = t;
            code = axis;
        }
    }
    if (code != Gizmo::kNoHandle)
        return code;
    const QVector3D planes[3][2] = {{axes[0], axes[1]}, {axes[1], axes[2]}, {axes[0], axes[2]}};
    for (int plane = 0; plane < 3; ++plane) {
        const QVector3D handle = centre + size * planeOffset * (planes[plane][0] + planes[plane][1]);
        if (IntersectSegmentSphere(start, end, handle, 0.05f * size, t))
            return 3 + plane;
    }
    return Gizmo::kNoHandle;
}

} // namespace ka

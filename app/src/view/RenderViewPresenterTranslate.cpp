/*
 * Applies translate-gizmo drags to nodes and cursor drags to labels. A selected label takes
 * precedence: left presses and moves then follow the label path and the gizmo handles are not
 * consulted. Node drags add the total movement on the view plane to translations stored at the
 * press, while label drags cast a ray through the cursor on each move and attach the label where
 * it hits. Hovering must have marked a handle before a left press can start a node drag.
 */
#include "view/RenderViewPresenterTranslate.h"

#include "document/Document.h"
#include "document/commands/MoveLabels.h"
#include "document/commands/TransformNode.h"
#include "geometry/primitives/Intersection.h"
#include "model/MeshTopology.h"
#include "gl/GizmoTranslate.h"
#include "gl/RenderContext.h"
#include "model/Label.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/SegmentHit.h"
#include "view/RenderView.h"

#include <QGuiApplication>
#include <QMouseEvent>

#include <algorithm>

namespace ka {

RenderViewPresenterTranslate::RenderViewPresenterTranslate(const QSharedPointer<Document>& document,
                                                           RenderView* view)
    : RenderViewGizmoPresenterWith(document, view, true)
{
    m_labelClearsNodes = true;
}

void RenderViewPresenterTranslate::MousePress(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        OrbitWhileRightButton();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = EventPosition(event);
    if (m_labelSelected) {
        m_labelLastPosition = m_pressPosition = position;
        m_labelDrag = true;
        return;
    }
    const int handle = m_gizmo->ActiveAxis();
    if (handle == Gizmo::kNoHandle)
        return;
    m_activeHandle = handle;
    const TimeLineFrame& frame = m_document->CurrentFrame();
    m_startTranslations.clear();
    // The frame's offset is included, so the drag starts from the node's translation in the
    // current frame and not from its base value alone.
    for (const Node* node : qAsConst(m_nodes))
        m_startTranslations.append(node->m_translation + frame.nodeOffsets.value(node->Id()).translation);
    m_pressPosition = position;
    m_firstCommand = true;
}

void RenderViewPresenterTranslate::MouseRelease(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_labelSelected) {
        m_labelDrag = false;
        // The count check keeps this presenter in place when it is the only one on the view.
        if (m_view->PresenterCount() > 1)
            m_view->PopPresenter(true);
    } else {
        m_activeHandle = Gizmo::kNoHandle;
    }
}

void RenderViewPresenterTranslate::MouseMove(QMouseEvent* event)
{
    const QPoint position = EventPosition(event);
    if (m_labelSelected) {
        if (m_labelDrag)
            DragLabels(position);
        return;
    }
    if (m_nodes.isEmpty())
        return;
    if (m_activeHandle == Gizmo::kNoHandle)
        Hover(position);
    else
        DragNodes(position);
}

void RenderViewPresenterTranslate::Hover(const QPoint& position)
{
    QVector3D start;
    QVector3D end;
    PickSegment(position.x(), position.y(), start, end);
    static const QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int code = PickArrowHandle(start, end, SelectionCentre(), m_gizmo->Size(), axes, 0.25f);
    if (m_gizmo->SetActiveAxis(code) != code)
        m_view->update();
}

void RenderViewPresenterTranslate::DragNodes(const QPoint& position)
{
    if (m_startTranslations.size() != m_nodeIds.size())
        return;
    const QVector3D d = ViewPlanePoint(position) - ViewPlanePoint(m_pressPosition);
    QVector<QVector3D> translations = m_startTranslations;
    for (QVector3D& translation : translations) {
        for (int c = 0; c < 3; ++c) {
            // With a start of (1, 2, 3), a movement of (4, 5, 6) and a handle that moves x only,
            // the result is (5, 2, 3).
            if (HandleMovesComponent(m_activeHandle, c))
                translation[c] += d[c];
        }
    }
    PushCommand(new TransformNode(m_document, TransformNode::Translation, m_nodeIds, translations, {},
                                  !m_firstCommand));
    m_firstCommand = false;
    m_gizmo->SetCentre(SelectionCentre());
}

// Finds the surface under the cursor across the models and gives each selected label a new origin
// there, provided the nearest usable hit lies on a node that the label's membrane covers. Off
// those surfaces the label keeps its place, as no record is made.
void RenderViewPresenterTranslate::DragLabels(const QPoint& position)
{
    QVector3D origin;
    QVector3D direction;
    RenderContext::Unproject(position.x(), position.y(), origin, direction);
    const QVector3D end = origin + direction * 20000.0f;
    const TimeLineFrame& frame = m_document->CurrentFrame();
    QList<SegmentHit*> hits;
    for (Model& model : m_document->models)
        hits.append(model.RayIntersect(origin, end, frame.nodeMatrices, 1));
    // The same segment is tested against each model, so t can be compared between models and the
    // smallest is nearest to the viewer.
    std::stable_sort(hits.begin(), hits.end(), [](const SegmentHit* a, const SegmentHit* b) { return a->t < b->t; });

    QVector<LabelPlacement> records;
    // The second row of the view matrix is the camera's up direction in world space.
    const QVector3D up = SnapToAxis(RenderContext::GetMatrix(RenderContext::View).row(1).toVector3D());
    for (uint id : m_document->Selection()) {
        if (hits.isEmpty() || m_document->ObjectType(id) != Document::LabelObject)
            continue;
        int kind = Document::NoObject;
        int modelIndex = -1;
        int labelIndex = -1;
        m_document->FindObject(id, &kind, &modelIndex, &labelIndex);
        if (kind != Document::LabelObject || modelIndex < 0 || modelIndex >= m_document->models.size())
            continue;
        Model& model = m_document->models[modelIndex];
        if (labelIndex < 0 || labelIndex >= model.labels.size())
            continue;
        const QVector<int> covered = model.UpdateShrinkMembrane(model.labels[labelIndex], frame.nodeMatrices).nodeIds;
        // Only the nearest covered hit: a later record of the same label would win and put the
        // label on a surface hidden behind the one under the cursor.
        for (const SegmentHit* hit : qAsConst(hits)) {
            const Node* node = m_document->NodeById(uint(hit->nodeId));
            if (!node)
                continue;
            // A hit on a clone counts as a hit on its source, since both the coverage test and the
            // new origin use the source's id.
            const int reference = node->cloneSource > 0 ? node->cloneSource : node->Id();
            if (!covered.contains(reference))
                continue;
            records.append({id,
                            Label::Origin(uint(reference), uint(hit->meshId), hit->faceIndex, hit->weights[0],
                                          hit->weights[1], hit->weights[2]),
                            up});
            break;
        }
    }
    // The hits are owned here and are read by the loop above, so they can be freed only after it.
    qDeleteAll(hits);
    if (!records.isEmpty()) {
        // The last argument is false while the two positions are equal, as on the first move after
        // a press, which sets that command apart from those continuing the drag.
        PushCommand(new MoveLabels(m_document, records, m_labelLastPosition != m_pressPosition));
        m_view->update();
    }
    m_labelLastPosition = position;
}

void RenderViewPresenterTranslate::Activate()
{
    if (!ActivateIfAvailable())
        return;
    // The press that pushed this mode from rotate-select goes on as a label drag.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        // The press went to the presenter below, so the drag state is set up here. Two equal
        // positions make the next label command count as the first. Without a selected label the
        // flag has no effect, because MouseMove reads it only on the label path.
        m_labelDrag = true;
        m_labelLastPosition = m_pressPosition = QPoint();
    }
    RenderViewGizmoPresenter::Activate();
    m_view->setFocus(Qt::OtherFocusReason);
}

} // namespace ka

// Input side of the render view: the presenter stack that every mouse, wheel and key event goes
// through, the tool actions choosing the mode, and picking.

#include "view/RenderView.h"

#include "carton/engine/CartonFold.h"
#include "gl/RenderContext.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/SegmentHit.h"
#include "view/RenderViewPresenter.h"
#include "view/RenderViewPresenterFactory.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ka {

namespace {

void ActivatePresenter(RenderViewPresenter& presenter)
{
    if (presenter.Inactive() == 1) {
        presenter.SetInactive(0);
        presenter.Activate();
    }
}

void DeactivatePresenter(RenderViewPresenter& presenter)
{
    if (presenter.Inactive() == 0) {
        presenter.SetInactive(1);
        presenter.Deactivate();
    }
}

void AppendOnce(QVector<uint>& ids, uint id)
{
    if (!ids.contains(id))
        ids.append(id);
}

} // namespace

// --- Presenter stack ----------------------------------------------------------------------------

QSharedPointer<RenderViewPresenter> RenderView::ActivePresenter() const
{
    return m_presenters.isEmpty() ? QSharedPointer<RenderViewPresenter>() : m_presenters.last();
}

void RenderView::PushPresenter(int mode, int temporary)
{
    const QSharedPointer<RenderViewPresenter> presenter = CreateRenderViewPresenter(mode, m_document, this);
    if (!presenter)
        return;
    if (!m_presenters.isEmpty()) {
        DeactivatePresenter(*m_presenters.last());
        m_presenters.last()->SetTemporary(0);
    } else {
        m_presenterMode = mode;
    }
    m_presenters.append(presenter);
    presenter->SetTemporary(temporary);
    ActivatePresenter(*presenter);
}

void RenderView::PopPresenter(bool keepLast)
{
    if (m_presenters.isEmpty() || (keepLast && m_presenters.size() == 1))
        return;
    // Held here while it deactivates: its handler may be what called this.
    const QSharedPointer<RenderViewPresenter> top = m_presenters.takeLast();
    top->SetTemporary(0);
    DeactivatePresenter(*top);
    if (!m_presenters.isEmpty())
        ActivatePresenter(*m_presenters.last());
}

void RenderView::actionTriggered(QAction* action)
{
    MakeContextCurrent();
    static const struct
    {
        const char* name;
        int mode;
    } tools[] = {{"actionSelect", 0}, {"actionZoom", 2},      {"actionPan", 1},
                 {"actionTransform", 3}, {"actionScale", 5}, {"actionRotate", 4}};
    if (!action)
        return;
    const QString name = action->objectName();
    for (const auto& tool : tools) {
        if (name != QLatin1String(tool.name))
            continue;
        // A mode without a presenter leaves the current one in place rather than none.
        if (!CreateRenderViewPresenter(tool.mode, m_document, this))
            return;
        while (!m_presenters.isEmpty())
            PopPresenter(false);
        PushPresenter(tool.mode, 0);
        return;
    }
}

// --- Events -------------------------------------------------------------------------------------

void RenderView::mousePressEvent(QMouseEvent* event)
{
    MakeContextCurrent();
    if (const QSharedPointer<RenderViewPresenter> presenter = ActivePresenter())
        presenter->MousePress(event);
    setFocus(Qt::OtherFocusReason);
}

void RenderView::mouseReleaseEvent(QMouseEvent* event)
{
    MakeContextCurrent();
    if (const QSharedPointer<RenderViewPresenter> presenter = ActivePresenter())
        presenter->MouseRelease(event);
    setFocus(Qt::OtherFocusReason);
}

void RenderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    MakeContextCurrent();
    if (const QSharedPointer<RenderViewPresenter> presenter = ActivePresenter())
        presenter->MouseDoubleClick(event);
}

void RenderView::mouseMoveEvent(QMouseEvent* event)
{
    MakeContextCurrent();
    if (const QSharedPointer<RenderViewPresenter> presenter = ActivePresenter())
        presenter->MouseMove(event);
}

void RenderView::wheelEvent(QWheelEvent* event)
{
    MakeContextCurrent();
    if (const QSharedPointer<RenderViewPresenter> presenter = ActivePresenter())
        presenter->Wheel(event);
}

void RenderView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier) && m_document)
        m_document->SelectAll();
    if (const QSharedPointer<RenderViewPresenter> presenter = ActivePresenter()) {
        if (presenter->KeyPress(event))
            return;
    }
    OffscreenRendererSource::keyPressEvent(event);
}

void RenderView::keyReleaseEvent(QKeyEvent* event)
{
    if (const QSharedPointer<RenderViewPresenter> presenter = ActivePresenter()) {
        if (presenter->KeyRelease(event))
            return;
    }
    OffscreenRendererSource::keyReleaseEvent(event);
}

// --- Picking ------------------------------------------------------------------------------------

void RenderView::Pick(const QVector3D& origin, const QVector3D& direction, const int& flags,
                      QVector<uint>& selection, QVector<uint>& hierarchy)
{
    if (!m_document)
        return;
    const QVector3D far = origin + 20000.0f * direction;
    const TimeLineFrame& frame = m_document->CurrentFrame();
    QList<SegmentHit*> rawHits;
    for (Model& model : m_document->models) {
        if (model.flags & 0x1)
            continue;
        rawHits += model.RayIntersect(origin, far, frame.nodeMatrices, 1);
    }
    std::vector<std::unique_ptr<SegmentHit>> owned;
    for (SegmentHit* hit : rawHits)
        owned.emplace_back(hit);
    if (owned.empty())
        return;
    std::sort(owned.begin(), owned.end(), [](const auto& a, const auto& b) { return a->t < b->t; });
    if (flags & 2)
        selection = m_document->Selection();
    const SegmentHit& nearest = *owned.front();
    if (!(flags & 1) || owned.size() == 1) {
        uint id = 0;
        int type = Document::NoObject;
        if (selection.isEmpty()) {
            LabelAtHit(nearest, id);
        } else {
            int modelIndex = -1;
            int subIndex = -1;
            m_document->FindObject(uint(nearest.nodeId), &type, &modelIndex, &subIndex);
            if (type == Document::LabelObject || type == Document::NoObject)
                LabelAtHit(nearest, id);
        }
        if ((id == 0 && type == Document::NoObject) || type == Document::NodeObject || type == Document::ModelObject)
            id = uint(nearest.nodeId);
        AppendOnce(selection, id);
    } else {
        const QVector<uint>& current = m_document->Selection();
        size_t start = 0;
        for (size_t i = 0; i < owned.size(); ++i) {
            if (current.contains(uint(owned[i]->nodeId))) {
                start = i;
                break;
            }
        }
        bool found = false;
        for (size_t i = start; i < owned.size() && !found; ++i) {
            if (!current.contains(uint(owned[i]->nodeId))) {
                AppendOnce(selection, uint(owned[i]->nodeId));
                found = true;
            }
        }
        if (!found)
            AppendOnce(selection, uint(nearest.nodeId));
    }
    QSet<uint> below;
    for (uint id : qAsConst(selection)) {
        for (uint b : m_document->IdsBelow(id))
            below.insert(b);
    }
    for (uint b : qAsConst(below))
        hierarchy.append(b);
}

bool RenderView::LabelAtHit(const SegmentHit& hit, uint& labelId) const
{
    const Node* node = m_document->NodeById(uint(hit.nodeId));
    const Mesh* mesh = m_document->MeshById(uint(hit.meshId));
    if (!node || !mesh || hit.faceIndex < 0 || hit.faceIndex >= mesh->faces.FaceCount() ||
        mesh->faces.FaceVertexCount(hit.faceIndex) != 3)
        return false;
    const uint key = node->cloneSource != 0 ? uint(node->cloneSource) : uint(node->Id());
    const uint* face = mesh->faces.Face(hit.faceIndex);
    const QHash<uint, SceneRenderer::LabelGeometry>& geometries = m_sceneRenderer.LabelGeometries();
    for (auto it = geometries.constBegin(); it != geometries.constEnd(); ++it) {
        const QSharedPointer<SceneRenderer::LabelPart> part = it->parts.value(key);
        if (!part)
            continue;
        const auto p0 = part->labelPoints.constFind(int(face[0]));
        const auto p1 = part->labelPoints.constFind(int(face[1]));
        const auto p2 = part->labelPoints.constFind(int(face[2]));
        const auto none = part->labelPoints.constEnd();
        if (p0 == none || p1 == none || p2 == none)
            continue;
        const QVector2D p = hit.weights[0] * *p0 + hit.weights[1] * *p1 + hit.weights[2] * *p2;
        const Label* label = m_document->LabelById(it.key());
        if (label && std::fabs(p.x()) <= label->width / 2.0f && std::fabs(p.y()) <= label->height / 2.0f) {
            labelId = it.key();
            return true;
        }
    }
    return false;
}

void RenderView::ClickSelect(const QVector3D& origin, const QVector3D& direction, const int& flags)
{
    if (!m_document)
        return;
    QVector<uint> selection;
    QVector<uint> hierarchy;
    Pick(origin, direction, flags, selection, hierarchy);
    Document& document = *m_document;
    if (selection.isEmpty()) {
        if (flags & 2)
            return;
        document.selection.clear();
        document.selectionBelow.clear();
        Q_EMIT document.selectionChanged(document.selection, document.selectionBelow);
        return;
    }
    if (!(flags & 8)) {
        QVector<uint> picked;
        hierarchy.clear();
        for (uint id : qAsConst(selection)) {
            int labelIndex = -1;
            int modelIndex = -1;
            document.LabelIndexById(id, &labelIndex, &modelIndex);
            if (labelIndex >= 0) {
                picked.append(id);
                hierarchy = document.IdsBelow(id);
                break;
            }
            uint modelId = 0;
            document.FindOwningModel(id, &modelIndex, &modelId);
            if (modelIndex < 0 || modelIndex >= document.models.size() || (document.models[modelIndex].flags & 0x1) ||
                picked.contains(modelId))
                continue;
            picked.append(modelId);
            for (uint below : document.IdsBelow(modelId)) {
                if (!document.LabelById(below))
                    hierarchy.append(below);
            }
        }
        document.SetSelection(picked, hierarchy);
        return;
    }
    for (int i = 0; i < selection.size(); ++i) {
        int type = Document::NoObject;
        int modelIndex = -1;
        int nodeIndex = -1;
        document.FindObject(selection[i], &type, &modelIndex, &nodeIndex);
        if (type != Document::NodeObject || modelIndex < 0 || modelIndex >= document.models.size())
            continue;
        const Model& model = document.models[modelIndex];
        if ((model.flags & 0x1) || nodeIndex < 0 || nodeIndex >= model.nodes.size())
            continue;
        const Node& node = model.nodes[nodeIndex];
        if (node.meshes.isEmpty() || int(node.meshes.first()) >= model.meshes.size() ||
            !(model.meshes[int(node.meshes.first())].flags & 0xC))
            continue;
        if (node.parent < 0 || node.parent >= model.nodes.size())
            continue;
        for (uint groupId : FoldGroupNodes(model, model.nodes[node.parent])) {
            if (selection.contains(groupId))
                continue;
            selection.append(groupId);
            const int groupIndex = model.NodeIndexFromId(int(groupId));
            if (groupIndex >= 0 && !model.nodes[groupIndex].meshes.isEmpty() &&
                int(model.nodes[groupIndex].meshes.first()) < model.meshes.size())
                hierarchy.append(uint(model.meshes[int(model.nodes[groupIndex].meshes.first())].Id()));
        }
    }
    document.SetSelection(selection, hierarchy);
}

QVector2D RenderView::WorldToScreen(const QVector3D& point) const
{
    // The matrices of this view's last frame are kept in its own context's state, which another
    // view or a lighting task may have left not current.
    const_cast<RenderView*>(this)->MakeContextCurrent();
    const QVector4D c = RenderContext::GetMatrix(RenderContext::Projection) *
                        RenderContext::GetMatrix(RenderContext::View) * QVector4D(point, 1.0f);
    if (qFuzzyIsNull(c.w()))
        return QVector2D();
    const QRect& viewport = RenderContext::GetViewport();
    const float x = c.x() / c.w();
    const float y = c.y() / c.w();
    return QVector2D((x + 1.0f) * 0.5f * float(viewport.width()), (1.0f - y) * 0.5f * float(viewport.height()));
}

} // namespace ka

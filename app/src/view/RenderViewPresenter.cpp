#include "view/RenderViewPresenter.h"

#include "document/commands/DocCmd.h"
#include "document/Document.h"
#include "geometry/primitives/Intersection.h"
#include "gl/RenderContext.h"
#include "model/core/Plane.h"
#include "view/RenderView.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace ka {

RenderViewPresenter::RenderViewPresenter(const QSharedPointer<Document>& document, RenderView* view)
    : m_document(document), m_view(view)
{
}

RenderViewPresenter::~RenderViewPresenter()
{
    if (m_inactive == 0)
        m_inactive = 1;
}

void RenderViewPresenter::MouseDoubleClick(QMouseEvent* event)
{
    event->ignore();
}

void RenderViewPresenter::MouseMove(QMouseEvent* event)
{
    event->ignore();
}

void RenderViewPresenter::MousePress(QMouseEvent* event)
{
    event->ignore();
}

void RenderViewPresenter::MouseRelease(QMouseEvent* event)
{
    event->ignore();
}

void RenderViewPresenter::Wheel(QWheelEvent* event)
{
    event->ignore();
}

bool RenderViewPresenter::KeyPress(QKeyEvent*)
{
    return false;
}

bool RenderViewPresenter::KeyRelease(QKeyEvent*)
{
    return false;
}

void RenderViewPresenter::SelectionChanged(const QVector<uint>&, const QVector<uint>&) {}

QVector<Node*> RenderViewPresenter::SelectedNodes()
{
    return {};
}

QVector<uint> RenderViewPresenter::SelectedNodeIds()
{
    return {};
}

void RenderViewPresenter::Refresh() {}

void RenderViewPresenter::Activate() {}

void RenderViewPresenter::Deactivate() {}

void RenderViewPresenter::PickSegment(int x, int y, QVector3D& start, QVector3D& end) const
{
    QVector3D direction;
    RenderContext::Unproject(x, y, start, direction);
    end = start + direction * 20000.0f;
}

QVector3D RenderViewPresenter::ViewPlanePoint(const QPoint& p) const
{
    const QVector3D normal = RenderContext::GetMatrix(RenderContext::View).row(2).toVector3D();
    const Plane plane(normal, QVector3D(0.0f, 0.0f, 0.0f));
    QVector3D origin;
    QVector3D direction;
    RenderContext::Unproject(p.x(), p.y(), origin, direction);
    const QVector3D end = origin + direction * 100000.0f;
    float t = 0.0f;
    if (!IntersectSegmentPlane(origin, end, plane, t))
        return QVector3D(0.0f, 0.0f, 0.0f);
    return origin + t * (end - origin);
}

QVector<Label*> RenderViewPresenter::LabelsOf(const QVector<uint>& ids) const
{
    QVector<Label*> labels;
    for (uint id : ids) {
        if (Label* label = m_document->LabelById(id))
            labels.append(label);
    }
    return labels;
}

bool RenderViewPresenter::SelectionHasCartonFace() const
{
    for (uint id : m_document->Selection()) {
        if (!m_document->NodeById(id))
            return false;
        int nodeIndex = -1;
        int modelIndex = -1;
        m_document->NodeIndexById(id, &nodeIndex, &modelIndex);
        if (modelIndex < 0 || modelIndex >= m_document->models.size())
            continue;
        const Model& model = m_document->models[modelIndex];
        const auto type = model.metadata.modelType;
        if ((type == ModelMetaData::FoldedCarton || type == ModelMetaData::CurvedCarton) &&
            nodeIndex != model.rootNode)
            return true;
    }
    return false;
}

QPoint RenderViewPresenter::EventPosition(const QMouseEvent* event)
{
    return QPoint(qRound(event->localPos().x()), qRound(event->localPos().y()));
}

void RenderViewPresenter::PushCommand(QUndoCommand* command)
{
    // Without a stack (a tool run of the view) the edit still happens, only not undoably.
    DocCmd::PushOrRun(command);
}

QPoint RenderViewPresenter::CursorPosition() const
{
    return m_view->mapFromGlobal(QCursor::pos());
}

} // namespace ka

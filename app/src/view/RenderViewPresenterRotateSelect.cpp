/*
 * Turns mouse and key input into camera orbiting, selection clicks, turning of the environment or
 * the models, and label steps. A press records the cursor position and the model rotations; later
 * moves apply the change since the previous event to the mode chosen by the held keys. While the
 * last position still equals the press position no drag has begun, and the release becomes a
 * click. Environment, model and label changes go through PushCommand, whereas the camera is set
 * directly on the view.
 */
#include "view/RenderViewPresenterRotateSelect.h"

#include "common/PlatformHelpers.h"
#include "document/Document.h"
#include "document/commands/MoveLabelsKeypress.h"
#include "document/commands/RotateEnvironment.h"
#include "document/commands/TransformNode.h"
#include "model/LabelMembrane.h"
#include "model/LabelMeshes.h"
#include "view/RenderView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace ka {

// Gets the single button of a press but the whole mask of a move. Left passes in any combination;
// with m_temporary at 1, Right alone passes and Right plus Middle does not.
bool RenderViewPresenterRotateSelect::ButtonsAllowed(Qt::MouseButtons buttons) const
{
    return (buttons & Qt::LeftButton) || (buttons == Qt::RightButton && m_temporary == 1);
}

void RenderViewPresenterRotateSelect::MousePress(QMouseEvent* event)
{
    if (!ButtonsAllowed(event->button())) {
        event->ignore();
        return;
    }
    m_lastPosition = EventPosition(event);
    m_firstCommand = true;
    const TimeLineFrame& frame = m_document->CurrentFrame();
    m_startRotations.clear();
    // A model without a valid root still gets an entry, a zero rotation, so that index i means the
    // same model here as in m_turntableIds.
    for (const Model& model : qAsConst(m_document->models)) {
        QVector3D rotation;
        if (model.rootNode >= 0 && model.rootNode < model.nodes.size()) {
            const Node& root = model.nodes[model.rootNode];
            rotation = root.rotation + frame.nodeOffsets.value(root.Id()).rotation;
        }
        m_startRotations.append(rotation);
    }
    m_pressPosition = m_lastPosition;
    if (m_labelSelected) {
        QVector3D start;
        QVector3D end;
        PickSegment(m_lastPosition.x(), m_lastPosition.y(), start, end);
        QVector<uint> picked;
        QVector<uint> hierarchy;
        m_view->Pick(start, (end - start).normalized(), 0, picked, hierarchy);
        const QVector<Label*> pickedLabels = LabelsOf(picked);
        // Both lists have to match in content and order, so a press that picks one label while two
        // are selected starts an orbit instead.
        if (!pickedLabels.isEmpty() && pickedLabels == LabelsOf(m_document->Selection())) {
            m_view->PushPresenter(3, 0);
            // The translate mode is on top now and takes this drag over as a label drag.
            if (m_view->ActivePresenter().data() != this)
                return;
        }
    }
    m_orbit = true;
}

void RenderViewPresenterRotateSelect::MouseMove(QMouseEvent* event)
{
    if (!ButtonsAllowed(event->buttons()))
        return;
    const QPoint position = EventPosition(event);
    // The start distance holds back only the first step. The early return leaves m_lastPosition
    // alone, so slow movement adds up until it is long enough.
    if (m_lastPosition == m_pressPosition &&
        (position - m_lastPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    const float dx = float(position.x() - m_lastPosition.x());
    const float dy = float(position.y() - m_lastPosition.y());
    // The order of the tests matters: a press sets m_orbit even with S or G held, so those modes
    // have to be asked first. Letting go of the key in mid-drag falls back to orbiting.
    if (m_environment) {
        TurnEnvironment(dy, dx, m_lastPosition == m_pressPosition);
    } else if (m_turntable) {
        const int count = std::min(m_turntableIds.size(), m_startRotations.size());
        QVector<QVector3D> rotations = m_startRotations.mid(0, count);
        for (int i = 0; i < count; ++i) {
            // dx is only the step since the last event, so the sum is written back as the base for
            // the next one. The loops bring it into 0 to 360: 350 + 20 gives 370 and becomes 10, 5
            // - 10 gives -5 and becomes 355.
            float y = m_startRotations[i].y() + dx;
            while (y > 360.0f)
                y -= 360.0f;
            while (y < 0.0f)
                y += 360.0f;
            m_startRotations[i].setY(y);
            rotations[i] = m_startRotations[i];
        }
        PushCommand(new TransformNode(m_document, TransformNode::Rotation, m_turntableIds, rotations,
                                          m_turntableOffsets, !m_firstCommand));
        m_firstCommand = false;
    } else if (m_orbit) {
        const TimeLineFrame::CameraDesc camera = m_document->CurrentFrame().camera;
        m_view->SetCameraPitch(camera.pitch + dy);
        m_view->SetCameraYaw(m_document->CurrentFrame().camera.yaw + dx);
    } else {
        MacLog("No mouse down");
    }
    m_lastPosition = position;
    event->accept();
}

void RenderViewPresenterRotateSelect::MouseRelease(QMouseEvent* event)
{
    m_firstCommand = false;
    if (m_lastPosition == m_pressPosition) {
        const QPoint position = EventPosition(event);
        QVector3D start;
        QVector3D end;
        PickSegment(position.x(), position.y(), start, end);
        // The modifiers combine as bits, so Shift with Control gives 10.
        int flags = 0;
        if (event->modifiers() & Qt::AltModifier)
            flags |= 1;
        if (event->modifiers() & Qt::ShiftModifier)
            flags |= 2;
        if (event->modifiers() & Qt::ControlModifier)
            flags |= 8;
        m_view->ClickSelect(start, (end - start).normalized(), flags);
    }
    m_orbit = false;
    event->accept();
    if (m_temporary == 1) {
        m_temporary = 0;
        m_view->PopPresenter(true);
    }
}

void RenderViewPresenterRotateSelect::Wheel(QWheelEvent* event)
{
    // A usual wheel notch reports 120, which makes a change of 30 before the direction factor.
    m_view->SetCameraDistance(m_document->CurrentFrame().camera.position.z() +
                              RenderView::WheelZoomDirection() * float(event->angleDelta().y()) * 0.25f);
    event->accept();
}

void RenderViewPresenterRotateSelect::TurnEnvironment(float pitchChange, float yawChange, bool merge)
{
    PushCommand(new RotateEnvironment(m_document, merge, pitchChange, yawChange));
    Q_EMIT m_document->envRotationChanged();
}

bool RenderViewPresenterRotateSelect::KeyPress(QKeyEvent* event)
{
    // Arrow keys: environment pitch and yaw changes with S held, else label steps.
    struct Arrow
    {
        int key;
        float pitch;
        float yaw;
        QVector2D step;
    };
    static const Arrow arrows[] = {{Qt::Key_Left, 0.0f, 1.0f, {-1.0f, 0.0f}},
                                   {Qt::Key_Up, -1.0f, 0.0f, {0.0f, 1.0f}},
                                   {Qt::Key_Right, 0.0f, -1.0f, {1.0f, 0.0f}},
                                   {Qt::Key_Down, 1.0f, 0.0f, {0.0f, -1.0f}}};
    for (const Arrow& arrow : arrows) {
        if (event->key() != arrow.key)
            continue;
        if (m_environment)
            TurnEnvironment(arrow.pitch, arrow.yaw, true);
        else
            NudgeLabels(arrow.step);
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        m_view->PushPresenter(1, 0);
        return true;
    case Qt::Key_G:
        // The ids are gathered in model order, the same order in which MousePress fills
        // m_startRotations, because MouseMove pairs the two lists by index.
        m_turntable = true;
        m_turntableIds.clear();
        for (const Model& model : qAsConst(m_document->models))
            m_turntableIds.append(m_document->RootNodeIdOfModel(uint(model.Id())));
        m_turntableOffsets = QVector<QVector3D>(m_document->models.size(), QVector3D());
        return true;
    case Qt::Key_S:
        m_environment = true;
        return true;
    case Qt::Key_Control:
        m_controlSeen = true;
        return true;
    default:
        return false;
    }
}

bool RenderViewPresenterRotateSelect::KeyRelease(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_G:
        m_turntable = false;
        return true;
    case Qt::Key_Alt:
        // A Control press seen since activation makes the next Alt release clear the mark only;
        // the presenter then stays until a further Alt release.
        if (m_controlSeen)
            m_controlSeen = false;
        else
            m_view->PopPresenter(true);
        return true;
    case Qt::Key_S:
        m_environment = false;
        return true;
    default:
        return false;
    }
}

void RenderViewPresenterRotateSelect::Activate()
{
    m_controlSeen = false;
    m_view->setCursor(Qt::ArrowCursor);
    m_lastPosition = CursorPosition();
    // The right button went down before activation, so no press arrives here to set m_orbit. The
    // cursor position taken above gives the first move its base.
    if ((QGuiApplication::mouseButtons() & Qt::RightButton) && m_temporary == 1)
        m_orbit = true;
    m_view->ClearGizmo();
    SelectionChanged(m_document->Selection(), m_document->SelectionBelow());
}

void RenderViewPresenterRotateSelect::SelectionChanged(const QVector<uint>& selection, const QVector<uint>&)
{
    m_labelSelected = !LabelsOf(selection).isEmpty();
}

// Treats each selected label on its own: the stored face and weights give a position, the walk
// over the label's membrane starts there, and its end supplies the new face and weights. A label
// that cannot be placed is left out while the others still move.
void RenderViewPresenterRotateSelect::NudgeLabels(const QVector2D& step)
{
    QVector<LabelPlacement> records;
    const TimeLineFrame& frame = m_document->CurrentFrame();
    for (Label* label : LabelsOf(m_document->Selection())) {
        int labelIndex = -1;
        int modelIndex = -1;
        m_document->LabelIndexById(label->id, &labelIndex, &modelIndex);
        if (modelIndex < 0 || modelIndex >= m_document->models.size() || !label->origin.valid)
            continue;
        Model& model = m_document->models[modelIndex];
        const Label::Origin& origin = label->origin;
        const SurfacePointInfo point = model.SurfacePoint(int(origin.node), int(origin.mesh), origin.face, origin.b0,
                                                          origin.b1, origin.b2, -1.0f);
        if (point.faceVertexIndices.isEmpty())
            continue;
        MeshTopology& membrane = model.UpdateShrinkMembrane(*label, frame.nodeMatrices);
        const QVector3D up = model.LabelWorldUp(*label);
        const MembraneWalkResult walked =
            LabelMembrane::Walk(membrane, point.position, up, int(origin.node), origin.face, step);
        if (!walked.found)
            continue;
        records.append({label->id,
                        Label::Origin(origin.node, origin.mesh, walked.face, walked.b0, walked.b1, walked.b2),
                        model.LabelWorldUp(*label)});
    }
    // With no label selected or none placed, an arrow key leaves no undo step behind.
    if (records.isEmpty())
        return;
    PushCommand(new MoveLabelsKeypress(m_document, records, true));
    m_view->update();
}

} // namespace ka

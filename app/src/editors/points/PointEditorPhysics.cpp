// The physics mode of the point editor: the welded mesh, its net and the collision stop, and the
// physics locks the net may be built from.

#include "editors/points/PointEditor.h"

#include "common/AppGlobals.h"
#include "dialogs/CreatePhysics.h"
#include "dialogs/SplitProgressBar.h"
#include "dialogs/prompt/Prompt.h"
#include "editors/points/PhysicalMesh.h"
#include "editors/points/PhysicsCollisions.h"
#include "editors/points/PhysicsLockPairs.h"
#include "editors/points/PhysicsLocks.h"
#include "editors/points/PointEditorOps.h"
#include "editors/points/PointEditorPreview.h"

namespace ka {

namespace {

constexpr int kLockQuestionAbove = 1000;

} // namespace

void PointEditor::SetPhysicsWidgetsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             editGroup, selectButton, selectTriButton, selectEdgeButton, zoomButton, zoomAreaButton, panButton,
             fitToViewButton, undoButton, redoButton, wireFrameButton, solidButton, moveButton, movePointButton,
             rotateButton, scaleButton, curveButton, physicsConstraintsButton, delButton, mirrorButton, bitmapButton,
             physicsLocksButton, saveButton, cancelButton})
        w->setEnabled(enabled);
}

void PointEditor::on_physicsConstraintsButton_toggled(bool checked)
{
    if (updatingControls || !m_preview)
        return;
    if (checked)
        SwitchPhysicsOn();
    else
        SwitchPhysicsOff();
}

void PointEditor::SwitchPhysicsOn()
{
    CreatePhysics dialog(this);
    if (Prompt::Exec(dialog) != QDialog::Accepted || !RecordExists(m_current)) {
        physicsConstraintsButton->setChecked(false);
        return;
    }
    SetPhysicsWidgetsEnabled(false);
    m_preview->SetToolMode(1);
    m_vertexToNet.clear();
    statusLabel->setText(tr("Building Physical Mesh, Please Wait..."));
    m_preview->physicsBusy = true;
    m_collisions.reset();
    m_physicsNet.reset();

    // The clean-up is an undo step of its own, so the steps before it keep their numbering.
    PointEditorMeshState& record = m_records[m_current];
    // Locks whose points left the mesh go before the net is made from them.
    ValidatePhysicsLocks(m_current);
    const Mesh before = record.mesh;
    // The compaction renumbers the locks with the vertices (once); the step carries the hidden
    // faces and the sets over.
    const MeshRemap remap = PointEditorOps::CleanMesh(record.mesh);
    if (remap.changed)
        PushMeshStep(tr("Clean Mesh"), before, 0.0f, 0.0f, remap.vertices.isEmpty() ? nullptr : &remap.vertices);

    bool cancelled = false;
    m_physicalMesh = BuildPhysicalMesh(m_records[m_current].mesh, m_vertexToNet, PhysicalMesh::kWeldTolerance,
                                       cancelled);
    if (!cancelled) {
        m_collisions = std::make_unique<PhysicsCollisions>();
        m_collisions->Build(m_physicalMesh);
        if (m_records.size() > 1)
            for (int i = 0; i < m_records.size(); ++i)
                if (i != m_current)
                    m_collisions->AddCollider(m_records[i].mesh, i);
        CreatePhysicsNet(m_physicalMesh, dialog.constraintGenType);
    } else
        m_physicalMesh = Mesh();
    m_preview->physicsBusy = false;
    m_preview->toolModeLocked = true;
    SetPhysicsWidgetsEnabled(true);
    vertexGroup->setEnabled(false);
    m_preview->ClearSelection();
    if (cancelled) {
        physicsConstraintsButton->setChecked(false);
        return;
    }
    statusLabel->clear();
    UpdateToolControls();
}

void PointEditor::SwitchPhysicsOff()
{
    if (m_collisions)
        m_collisions->Clear();
    m_collisions.reset();
    m_physicsNet.reset();
    m_preview->toolModeLocked = false;
    vertexGroup->setEnabled(true);
    tessellateButton->setEnabled(!m_preview->renderer.SelectedFaceIndices().isEmpty());
    m_preview->SetToolMode(0);
    statusLabel->clear();
    UpdateToolControls();
}

Mesh PointEditor::BuildPhysicalMesh(const Mesh& mesh, QMap<int, int>& map, float tolerance, bool& cancelled)
{
    SplitProgressBar progress(updateProgressBar, nullptr, progressCancelButton);
    return PhysicalMesh::Build(mesh, map, tolerance, progress, cancelled);
}

void PointEditor::CreatePhysicsNet(const Mesh& physicalMesh, int type)
{
    m_physicsNet = std::make_unique<PointEditorPhysicsNet>(
        physicalMesh.vertices, PhysicalMesh::CollectNetLinks(physicalMesh, PhysicsLocks(), type));
}

bool PointEditor::PhysicsActive() const
{
    return m_physicsNet && m_preview && m_preview->ToolMode() == 1;
}

void PointEditor::PhysicsStep(MovedPoints& moved)
{
    for (int k = 0; k < moved.Indices().size(); ++k)
        m_physicsNet->SetPosition(m_vertexToNet.value(moved.Indices()[k], -1), moved.Positions()[k]);
    moved.clear();
    m_physicsNet->Relax(50);
    const QVector<QVector3D> net = m_physicsNet->Positions();
    m_physicalMesh.vertices = net;
    const QVector<QVector3D>& old = m_records[m_current].mesh.vertices;
    QVector<QVector3D> stepped = old;
    QVector<int> netPoint(old.size(), -1);
    for (auto it = m_vertexToNet.constBegin(); it != m_vertexToNet.constEnd(); ++it)
        if (it.key() >= 0 && it.key() < old.size()) {
            stepped[it.key()] = net.value(it.value());
            netPoint[it.key()] = it.value();
        }
    ResolvePhysicsCollisions(old, stepped, netPoint);
    for (auto it = m_vertexToNet.constBegin(); it != m_vertexToNet.constEnd(); ++it)
        if (it.key() >= 0 && it.key() < stepped.size()) {
            moved.insert(it.key(), stepped[it.key()]);
            // The net stays where the surface stopped its points, so it does not pull the rest of
            // the mesh through.
            m_physicsNet->SetPosition(it.value(), stepped[it.key()]);
        }
    m_physicalMesh.vertices = m_physicsNet->Positions();
}

void PointEditor::ResolvePhysicsCollisions(const QVector<QVector3D>& old, QVector<QVector3D>& moved,
                                           const QVector<int>& netPoint)
{
    if (m_collisions && m_collisions->Resolve(old, moved, netPoint, m_physicsNet->Positions()))
        m_refitPending = true;
}

void PointEditor::RefitCollisionTree()
{
    m_refitPending = false;
    if (m_collisions && m_physicsNet)
        m_collisions->Refit(m_physicsNet->Positions());
}

void PointEditor::on_physicsLocksButton_clicked()
{
    const QVector<QVector3D> positions = m_preview->renderer.SelectedPointPositions();
    const QVector<int> points = m_preview->renderer.SelectedPointIndices();
    AABoundingBox box;
    if (!positions.isEmpty())
        box = AABoundingBox(positions, 0, positions.size());
    ka::PhysicsLocks dialog(box, this);
    if (Prompt::Exec(dialog) == QDialog::Accepted && RecordExists(m_current)) {
        if (dialog.clearRequested)
            m_records[m_current].mesh.constraints.clear();
        else
            AddPhysicsLocks(points, positions, dialog.linkMode, dialog.linkDistance);
    }
    RefreshPhysicsLockDisplay();
}

bool PointEditor::AddPhysicsLocks(const QVector<int>& points, const QVector<QVector3D>& positions, int mode,
                                  float distance)
{
    // One lock per pair of positions (a star for all of them): the locks of every ordered pair of
    // a select-all would not fit in memory.
    const PhysicsLockPairs::Distinct distinct = PhysicsLockPairs::Gather(points, positions);
    const qint64 count = PhysicsLockPairs::Count(distinct, mode, distance);
    if (count == 0)
        return false;
    if (count > kLockQuestionAbove
        && Prompt::Question(this, tr("Physics Locks"), tr("This makes %1 locks. Do you want to make them?").arg(count),
                            PromptButton::Yes | PromptButton::No)
               != PromptButton::Yes)
        return false;
    if (!RecordExists(m_current))
        return false;
    QVector<PhysicsConstraint>& locks = m_records[m_current].mesh.constraints;
    for (const QPair<int, int>& pair : PhysicsLockPairs::Pairs(distinct, mode, distance))
        locks.append(PhysicsLockPairs::Lock(distinct, pair.first, pair.second));
    return true;
}

} // namespace ka

// The point editor's shape and line cuts: the two tool switches and the cuts the view's strokes ask
// for. The cutting itself is MeshCuts'.

#include "editors/points/PointEditor.h"

#include "dialogs/SplitProgressBar.h"
#include "editors/points/MeshCuts.h"
#include "editors/points/PointEditorPreview.h"

namespace ka {

namespace {

MeshCuts::CutView CutViewOf(const PointEditorPreview& preview)
{
    // The view hands the stroke over projected through its fitted camera: the faces go the same way.
    MeshCuts::CutView view;
    view.projection = preview.homeProjection;
    view.modelView = preview.homeView;
    view.viewport = preview.homeViewport;
    return view;
}

} // namespace

void PointEditor::CutToolToggled(QAbstractButton* button, int toolMode, const QString& status)
{
    const bool checked = button->isChecked();
    if (checked) {
        RestoreSelectionMode();
        m_savedToolMode = m_preview->ToolMode();
        m_preview->ClearSelection();
        m_preview->SetToolMode(toolMode);
        statusLabel->setText(status);
        m_savedCursor = m_preview->cursor();
        m_preview->setCursor(m_pointCursor);
        m_preview->setFocus(Qt::OtherFocusReason);
    } else if (toolMode == 4) {
        if (m_preview->ToolMode() == 4)
            m_preview->FinishCutShape();
        m_preview->SetToolMode(0);
        m_preview->SetTransformMode(0);
        m_preview->setCursor(m_pointCursor);
        statusLabel->clear();
    } else {
        if (m_preview->ToolMode() == 5)
            m_preview->FinishCutLine();
        if (m_savedToolMode == 5) {
            m_preview->SetToolMode(0);
            m_preview->SetTransformMode(0);
            m_preview->setCursor(m_pointCursor);
        } else {
            m_preview->SetToolMode(m_savedToolMode);
            m_preview->setCursor(m_savedCursor);
        }
        statusLabel->clear();
    }
    // The other tools wait while a cut is being drawn; the line tool leaves the shape tool on.
    const bool others = !button->isChecked();
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(moveButton), static_cast<QAbstractButton*>(curveButton),
                               static_cast<QAbstractButton*>(rotateButton), static_cast<QAbstractButton*>(scaleButton),
                               static_cast<QAbstractButton*>(breakButton), static_cast<QAbstractButton*>(weldButton),
                               static_cast<QAbstractButton*>(addFaceButton), static_cast<QAbstractButton*>(turnEdgeButton),
                               static_cast<QAbstractButton*>(movePointButton),
                               static_cast<QAbstractButton*>(physicsConstraintsButton),
                               static_cast<QAbstractButton*>(cutLineButton), static_cast<QAbstractButton*>(splitEdgeButton)})
        if (b != button)
            b->setEnabled(others);
    m_preview->update();
}

void PointEditor::on_cutShapeButton_toggled(bool checked)
{
    Q_UNUSED(checked);
    if (updatingControls || !m_preview)
        return;
    CutToolToggled(cutShapeButton, 4,
                   tr("Click to create shape outline. Use 'C' to Close ( or click on first point ). Use Esc to cancel. "
                      "Use 'Shift' to lock axis."));
}

void PointEditor::on_cutLineButton_toggled(bool checked)
{
    Q_UNUSED(checked);
    if (updatingControls || !m_preview)
        return;
    CutToolToggled(cutLineButton, 5,
                   tr("Click to create line points. Use 'C' or Double-Click to Apply. Use Esc to cancel. Use 'Shift' "
                      "to lock axis."));
}

void PointEditor::ApplyCut(const QString& text, bool line, const QVector<QVector2D>& screenPoints)
{
    if (!RecordExists(m_current) || !m_preview)
        return;
    SetBusy(true);
    PointEditorMeshState& record = m_records[m_current];
    const Mesh before = record.mesh;
    MeshCuts::CutResult result;
    bool changed = false;
    {
        // The bar shows how far the cut is; a cut runs to its end.
        SplitProgressBar progress(updateProgressBar, nullptr, nullptr);
        const bool ignoreBackFaces = ignoreBackFacesCheckBox->isChecked();
        changed = line ? MeshCuts::CutLine(record.mesh, screenPoints, CutViewOf(*m_preview), ignoreBackFaces, result,
                                           progress)
                       : MeshCuts::CutShape(record.mesh, screenPoints, CutViewOf(*m_preview),
                                            m_preview->renderer.HiddenFaces(), ignoreBackFaces, result, progress);
        progress.finished();
    }
    if (changed) {
        PushMeshStep(text, before, extrusionDepth, 0.0f);
    }
    if (m_preview->selectionType != 1) {
        m_preview->ClearSelection();
        ReselectAt(result.newPoints);
    }
    SetBusy(false);
}

void PointEditor::userCutShape(const QVector<QVector3D>& points, const QVector<QVector2D>& screenPoints)
{
    Q_UNUSED(points);
    ApplyCut(tr("Cut Shape"), false, screenPoints);
    if (m_preview) {
        m_preview->ClearCutOutline();
        m_preview->renderer.gizmoShown = false;
    }
    updatingControls = true;
    cutShapeButton->setChecked(false);
    updatingControls = false;
    on_cutShapeButton_toggled(false);
}

void PointEditor::userCutLine(const QVector<QVector3D>& points, const QVector<QVector2D>& screenPoints)
{
    if (!screenPoints.isEmpty() && screenPoints.first() == screenPoints.last())
        // A closed line is a shape; the line tool goes off with it.
        userCutShape(points, screenPoints);
    else
        ApplyCut(tr("Cut Line"), true, screenPoints);
    updatingControls = true;
    cutLineButton->setChecked(false);
    updatingControls = false;
    on_cutLineButton_toggled(false);
}

} // namespace ka

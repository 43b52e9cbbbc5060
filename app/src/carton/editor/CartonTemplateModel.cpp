/*
 * Takes a fold angle or the Add button through to the carton model in m_model. Each angle change
 * is stored on the die-line edges in qgdata first, then either turns the folds of the existing
 * preview or has the preview generated again, depending on which builder useLegacy picks and which
 * one made the model. Such a change also clears validGeneration, so adding the carton first
 * rebuilds it from the edges. The add step then measures, names and indexes the model before
 * handing it to two undo commands whose order matters.
 */
#include "carton/editor/CartonTemplate.h"

#include "carton/engine/CartonCommon.h"
#include "carton/editor/CartonEdgeItem.h"
#include "carton/engine/CartonFold.h"
#include "carton/engine/CurvedFold.h"
#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "view/MatPreview.h"

#include <QUndoStack>

#include "ui_cartonTemplateClass.h"

// Model creation of the carton template: the fold-angle field that turns the preview's folds, and
// "Add Carton Template", which puts the carton and its artwork label into the project as one step
// of the program's undo stack.

namespace ka {

void CartonTemplate::on_addModelButton_clicked()
{
    // validGeneration is false after an angle edit even though the preview looks current, so this
    // rebuild is the normal path after turning folds, not just a fallback for an empty preview.
    if (!validGeneration || m_model->meshes.isEmpty() || faces.isEmpty()) {
        showStatusText = false;
        UpdateModel();
        showStatusText = true;
    }
    // A generation that stopped early leaves the preview of an earlier die-line: never added.
    if (!validGeneration || m_model->nodes.isEmpty() || m_model->meshes.isEmpty()) {
        const auto answer = Prompt::Warning(
            this, tr("Model Creation Error"),
            tr("The Carton Template failed to generate a valid model.\n\nClick 'YES' to continue and close the "
               "template editor without generation a model.\n\nClick 'NO' to return to the template editor and "
               "correct the error.\n\nWould you like to continue?"),
            PromptButton::Yes | PromptButton::No, PromptButton::No);
        // Yes closes the dialog with nothing added; No, the default button, keeps it open so that
        // the die-line can be corrected.
        if (answer == PromptButton::Yes)
            reject();
        return;
    }
    QUndoStack* stack = AppGlobals::UndoStack();
    float width = 0.0f;
    float height = 0.0f;
    // Measured before the model's metadata is touched: when the bounding box throws, the dialog
    // stays open and neither the model nor the document has been changed by the steps below.
    try {
        const AABoundingBox box = CartonBoundingBox(*m_model, false);
        width = box.maxima.x() - box.minima.x();
        height = box.maxima.y() - box.minima.y();
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Model Creation Error"), e.Message(), PromptButton::Ok);
        return;
    }

    // Everything from here to the push has to be done first, because AddModel is given the model
    // as it stands then.
    m_model->RebuildMeshTrees();
    m_model->metadata.modelType = useLegacy ? ModelMetaData::FoldedCarton : ModelMetaData::CurvedCarton;
    m_model->metadata.name = tr("Carton Template");
    AssignBaseArtworkIndex();
    const QVector<float> outline = LabelOutlineLines();
    // Shifts a curved carton so that the centre of its bounding box lies at the origin: a box from
    // 0 to 100 in x gives c.x = 50 and a shift of -50. An invalid box gives no shift. The matrix
    // and m_translation must carry the same offset, so change them together.
    if (!useLegacy && m_model->rootNode >= 0 && m_model->rootNode < m_model->nodes.size()) {
        const AABoundingBox box = m_model->BoundingBox();
        const QVector3D c = box.valid ? (box.minima + box.maxima) / 2.0f : QVector3D();
        Node& root = m_model->nodes[m_model->rootNode];
        root.transformation.setToIdentity();
        root.transformation.translate(-c);
        root.m_translation = -c;
    }

    QVector<uint> nodes;
    for (int id : LabelNodeIds())
        nodes.append(uint(id));
    // Without the program's stack (a dialog run on its own) the carton is still added.
    QUndoStack local;
    // The local stack is gone when this method returns, so a carton added through it cannot be
    // undone from there.
    QUndoStack* target = stack ? stack : &local;
    target->beginMacro(tr("Add Carton Template"));
    target->push(new AddModel(m_document, *m_model, AddModel::Placement::BesideScene));
    // QUndoStack::push runs a command's redo at once, so the model pushed above is already in the
    // document here and models.size() - 1 is taken as its index. Pushing the label first would tie
    // it to another model, or to -1 in an empty document.
    target->push(new AddLabel(m_document, m_document->models.size() - 1, tr("Carton Artwork"), 9, nodes, true, width,
                              height, 10.0f, 0.0f, 1, 0.0f, 0.0f, m_width, m_height, m_sideDepth, 0.0f, {}, {},
                              outline, {}));
    target->endMacro();
    accept();
}

// Gives the nodes the index just past the model's present labels, so 0 when it has none. Only a
// node's first mesh decides: nodes without meshes, with an invalid mesh index or with the
// kSideMesh bit set keep the index they had.
void CartonTemplate::AssignBaseArtworkIndex()
{
    constexpr quint32 kSideMesh = 16;
    const int label = m_model->labels.size();
    for (Node& node : m_model->nodes) {
        if (node.meshes.isEmpty())
            continue;
        const int mesh = node.meshes.first();
        // A bit test, so other flags do not matter: flags of 24 contain 16 and skip the node,
        // flags of 8 do not.
        if (mesh >= 0 && mesh < m_model->meshes.size() && (m_model->meshes[mesh].flags & kSideMesh) == 0)
            node.baseArtworkIndex = label;
    }
}

// Returns four floats per die-line segment, x1, y1, x2, y2, measured from the centre of all edges
// with y turned to point up. If the edges span 200 by 100 from (0, 0), the centre is (100, 50) and
// the point (0, 0) becomes (-100, 50).
QVector<float> CartonTemplate::LabelOutlineLines() const
{
    // The start values lie outside the expected range, so coordinates have to stay within 1e6 of
    // zero. With no edges they average to a centre of 0 and the result is an empty list.
    double minX = 1e6, minY = 1e6, maxX = -1e6, maxY = -1e6;
    for (const CartonEdgeItem* edge : qgdata) {
        for (const QLineF& line : edge->edgeLines) {
            for (const QPointF& p : {line.p1(), line.p2()}) {
                minX = std::min(minX, p.x());
                minY = std::min(minY, p.y());
                maxX = std::max(maxX, p.x());
                maxY = std::max(maxY, p.y());
            }
        }
    }
    const double cx = minX + (maxX - minX) * 0.5;
    const double cy = minY + (maxY - minY) * 0.5;
    QVector<float> out;
    // A second pass is needed because the centre is known only once every edge has been measured.
    for (const CartonEdgeItem* edge : qgdata) {
        for (const QLineF& line : edge->edgeLines) {
            out.append(float(line.x1() - cx));
            out.append(float(-(line.y1() - cy)));
            out.append(float(line.x2() - cx));
            out.append(float(-(line.y2() - cy)));
        }
    }
    return out;
}

// Writes the field without on_foldAngleSpinBox_valueChanged treating it as an edit. The earlier
// flag is put back rather than cleared, so a caller that already ignores signals keeps doing so.
void CartonTemplate::ShowFoldAngle(double value)
{
    const bool ignoring = ignoreControlSignals;
    ignoreControlSignals = true;
    ui->foldAngleSpinBox->setValue(value);
    ignoreControlSignals = ignoring;
}

void CartonTemplate::on_foldAngleSpinBox_valueChanged(double value)
{
    if (ignoreControlSignals || selectedEdges.isEmpty())
        return;
    // Stepping up from "Multi" (the value below -180) starts the folds at 0, not at -180.
    if (selectedEdges.size() > 1 && mixedFoldAngles && value == -180.0) {
        ShowFoldAngle(0.0);
        mixedFoldAngles = false;
    }
    if (value < -180.0)
        ShowFoldAngle(-180.0);
    // Read back from the field, not from value, since both corrections above change just the
    // field: with mixed angles a value of -180 ends as 0 here, and a value of -181 ends as -180.
    const float angle = float(ui->foldAngleSpinBox->value());

    const bool hasMeshes = m_model && !m_model->meshes.isEmpty();
    // A preview made by the other builder than "Use Legacy" now picks is made again, with the new
    // angles, instead of being turned by setters of the wrong kind.
    const int wanted = useLegacy ? ModelMetaData::FoldedCarton : ModelMetaData::CurvedCarton;
    const bool regenerate = hasMeshes && m_model->metadata.modelType != wanted;
    const bool turn = hasMeshes && !regenerate;
    QVector<int> curvedIds;
    try {
        for (CartonEdgeItem* edge : qAsConst(selectedEdges)) {
            // An unlinked edge takes the angle alone; a linked one passes it to its whole set.
            if (!edge->linkFold) {
                edge->SetFoldAngle(angle);
                if (turn && useLegacy)
                    ApplyLegacyFoldAngle(edge->iD, angle);
                else if (turn)
                    curvedIds.append(int(edge->iD));
                continue;
            }
            QVector<int> ids;
            // linkEdges holds positions in qgdata, whereas the fold setters want edge iDs, so both
            // are handled here. Positions outside the list are skipped.
            for (int position : qAsConst(edge->linkEdges)) {
                if (position < 0 || position >= qgdata.size())
                    continue;
                qgdata[position]->SetFoldAngle(angle);
                ids.append(int(qgdata[position]->iD));
            }
            if (!turn)
                continue;
            if (!useLegacy) {
                // Curved ids are gathered over the whole selection and turned in one call after
                // the loop, with one refresh; the legacy path turns and refreshes per edge or
                // linked set.
                curvedIds += ids;
                continue;
            }
            if (!qgdata.contains(edge))
                continue;
            // Every fold of the linked set turns.
            QVector<int> folds;
            for (int id : qAsConst(ids)) {
                // Several edges can map to the same fold, so each fold is listed once.
                const auto it = legacyFoldIds.constFind(uint(id));
                if (it != legacyFoldIds.constEnd() && !folds.contains(it.value()))
                    folds.append(it.value());
            }
            QHash<int, QMatrix4x4> overrides;
            SetCartonFoldAngles(*m_model, folds, QVector<float>(folds.size(), angle), true, overrides);
            RefreshPreview(false);
        }
        if (turn && !useLegacy)
            ApplyCurvedFoldAngles(curvedIds, angle);
    } catch (const Exception& e) {
        // Angles already stored on the edges stay there after an error, and validGeneration is
        // still cleared below, so the next add rebuilds from them.
        Prompt::Warning(this, tr("Model Generation Error"), e.Message(), PromptButton::Ok);
    }
    // Has to follow the loop, which puts the new angles on the edges.
    if (regenerate) {
        showStatusText = false;
        GenerateModel();
        showStatusText = true;
        RefreshPreview(true);
    }
    validGeneration = false;
}

// Translates an edge iD into the builder's fold through legacyFoldIds, and does nothing unless the
// model came from the legacy builder.
void CartonTemplate::ApplyLegacyFoldAngle(uint id, float angle)
{
    if (!m_model || m_model->metadata.modelType != ModelMetaData::FoldedCarton)
        return;
    // An edge the builder did not map has no fold to turn.
    const auto it = legacyFoldIds.constFind(id);
    if (it == legacyFoldIds.constEnd())
        return;
    QHash<int, QMatrix4x4> overrides;
    SetCartonFoldAngle(*m_model, it.value(), angle, true, overrides);
    RefreshPreview(false);
    validGeneration = false;
}

void CartonTemplate::ApplyCurvedFoldAngles(const QVector<int>& ids, float angle)
{
    if (!m_model || m_model->metadata.modelType != ModelMetaData::CurvedCarton)
        return;
    SetCurvedFoldAngle(m_model, ids, true, scaleCurvedFaces, {}, angle);
    RefreshPreview(false);
}

} // namespace ka

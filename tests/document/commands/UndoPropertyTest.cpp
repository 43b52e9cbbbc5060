// Seeded random edits pushed as commands on one undo stack: undoing them all must give back the
// project as saved before, redoing them all the project and every identifier as after the first
// pass. By default twenty-five seeds: 1 to 9, the seeds that once failed, and runs in which two models
// are often turned together about their common centre. ZUNO_UNDO_SEEDS=<n> runs seeds 1
// to n and n/4 turning runs; ZUNO_UNDO_SEED=<n> or ZUNO_UNDO_TURN_SEED=<n> runs only that one.
// A failure names the seed and the first entry whose own undo or redo does not give back the
// bytes (or, for redo, the identifiers).

#include "document/commands/AddBottleFill.h"
#include "document/commands/AddBottleInterior.h"
#include "document/commands/AddChildNode.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddLayer.h"
#include "document/commands/AddMaterial.h"
#include "document/commands/AddMesh.h"
#include "document/commands/AddModel.h"
#include "document/commands/AddModelToModel.h"
#include "document/commands/AddNode.h"
#include "document/commands/AdjustBrightness.h"
#include "document/commands/AdjustContrast.h"
#include "document/commands/AdjustDiffuseBrightness.h"
#include "document/commands/AdjustFlexiInterpolation.h"
#include "document/commands/AdjustHue.h"
#include "document/commands/AdjustLabelBrightness.h"
#include "document/commands/AdjustLabelContrast.h"
#include "document/commands/AdjustLabelHue.h"
#include "document/commands/AdjustLabelSaturation.h"
#include "document/commands/AdjustSaturation.h"
#include "document/commands/BakeNodeTransform.h"
#include "document/commands/ChangeEnvironment.h"
#include "document/commands/ChangeLabel.h"
#include "document/commands/ChangeLabelDimensions.h"
#include "document/commands/ChangeLabelMaterial.h"
#include "document/commands/ChangeLayer.h"
#include "document/commands/ChangeLayerMaterial.h"
#include "document/commands/ChangeMaterial.h"
#include "document/commands/ChangeMaterialIndependantOfModel.h"
#include "document/commands/ChangeRearSealDirection.h"
#include "document/commands/ConvertCartonToMesh.h"
#include "document/commands/ConvertLabelsToMeshes.h"
#include "document/commands/DeleteAnimationCmd.h"
#include "document/commands/DeleteKeyFrameCmd.h"
#include "document/commands/DeleteLabel.h"
#include "document/commands/DeleteMesh.h"
#include "document/commands/DeleteModel.h"
#include "document/commands/DeleteNode.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/commands/DuplicateModel.h"
#include "document/commands/DuplicateModelInPlace.h"
#include "document/commands/EnableAmbientOcclusion.h"
#include "document/commands/EnableFloorReflections.h"
#include "document/commands/EnableShadowLights.h"
#include "document/commands/FlexiModelToStandardModel.h"
#include "document/commands/MakeMeshUnique.h"
#include "document/commands/MergeModels.h"
#include "document/commands/MergeMultipleMeshes.h"
#include "document/commands/ModifyLabelFlags.h"
#include "document/commands/MoveKeyFrameCmd.h"
#include "document/commands/MoveLabels.h"
#include "document/commands/MoveLayerPosCmd.h"
#include "document/commands/OverwriteMesh.h"
#include "document/commands/RemoveLayer.h"
#include "document/commands/RenameModel.h"
#include "document/commands/ReplaceModelAndLabel.h"
#include "document/commands/ResetNodeTransform.h"
#include "document/commands/RotateEnvironment.h"
#include "document/commands/SetAmbientOcclusionOpacity.h"
#include "document/commands/SetBackgroundColour.h"
#include "document/commands/SetBackgroundImage.h"
#include "document/commands/SetBackgroundImageAlignment.h"
#include "document/commands/SetCartonFoldAngleCmd.h"
#include "document/commands/SetDBCameraFOV.h"
#include "document/commands/SetDBCameraPitch.h"
#include "document/commands/SetDBCameraYaw.h"
#include "document/commands/SetDBCameraZoom.h"
#include "document/commands/SetFloorReflectionDepth.h"
#include "document/commands/SetFloorReflectionOffset.h"
#include "document/commands/SetFloorReflectionOpacity.h"
#include "document/commands/SetForegroundImage.h"
#include "document/commands/SetNodeModifier.h"
#include "document/commands/SetShadowLights.h"
#include "document/commands/SetUseEnvironmentAsBackground.h"
#include "document/commands/TransformNode.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QUndoStack>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>

namespace {

using ka::Document;
using ka::TimeLineElement;

ka::Model UndoFixtureModel(const QString& name)
{
    return ka::testing::FileModel(name, true);
}

// A folded carton whose child node is hinged on edge 7.
ka::Model UndoFixtureCarton()
{
    ka::Model carton = UndoFixtureModel(QStringLiteral("Carton"));
    carton.metadata.modelType = ka::ModelMetaData::FoldedCarton;
    ka::PFoldData fold;
    fold.edgeID = 7;
    fold.angle = 10.0f;
    carton.physicalFoldData.folds = {fold};
    ka::NodeModifier hinge(ka::NodeModifier::Fold);
    hinge.edgeid = 7;
    hinge.foldangle = 10.0f;
    carton.nodes[1].modifiers.append(hinge);
    return carton;
}

// A shelf: its base node below the root, which the shelf record names.
ka::Model UndoFixtureShelf()
{
    ka::Model shelf = UndoFixtureModel(QStringLiteral("Shelf"));
    shelf.flags = ka::Model::ShelfBase;
    ka::Node base;
    base.name = QStringLiteral("ShelfBaseZ14G");
    base.parent = 0;
    shelf.nodes.append(base);
    shelf.nodes[0].children.append(quint32(shelf.nodes.size() - 1));
    return shelf;
}

// A colour from a small palette, so that equal materials and colours come up too.
QColor UndoFixtureColour(int n)
{
    return QColor::fromHsv((n % 6) * 60, 200, 200);
}

// Every identifier of the project, model by model.
QVector<uint> ProjectIds(const Document& document)
{
    QVector<uint> ids;
    for (const ka::Model& model : document.models) {
        ids += ka::testing::AllIds(model);
        for (const ka::Label& label : model.labels) {
            for (const ka::Layer& layer : label.layers)
                ids.append(layer.id);
        }
    }
    return ids;
}

// Labels and layers of the fixture: a double-sided label with back artwork and an effect layer on
// the first model, a bent label (small masks) on the second.
void AddLabelFixture(Document& document)
{
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/textureSize"), 64);
    ka::Label front(QStringLiteral("Front"), ka::Label::DoubleSided, 40, 20);
    front.backAIFile = {1, 2, 3};
    ka::LayerArtwork back;
    back.artwork = {'b', 'a', 'c', 'k'};
    back.numcolors = 4;
    back.rasterWidth = 1;
    back.rasterHeight = 1;
    back.artBounds = QRectF(0, 0, 40, 20);
    front.ArtworkLayer()->backLayerArt = {back};
    ka::Layer gloss(QStringLiteral("Gloss"), ka::Layer::EffectLayer);
    gloss.spotMaskName = QStringLiteral("Gold");
    front.AddLayer(gloss);
    front.spotList = {{QStringLiteral("Gold"), QColor(200, 160, 0)}};
    document.models[0].labels.append(front);
    const ka::Label band(QStringLiteral("Band"), 0, 60, 30);
    document.models[1].labels.append(band);
    document.SetLabelBend(band.id, 60, 2, false, false, true);
}

// One random label, layer or special-effect edit, or null (half the time, and for a project
// without models) to leave the choice to the other edits.
QUndoCommand* RandomLabelCommand(const QSharedPointer<Document>& document, std::mt19937& random)
{
    const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    if (document->models.isEmpty() || pick(2) == 0)
        return nullptr;
    struct LabelAt
    {
        int model;
        const ka::Label* label;
    };
    QVector<LabelAt> labels;
    QVector<std::pair<const ka::Label*, const ka::Layer*>> layers;
    for (int m = 0; m < document->models.size(); ++m) {
        for (const ka::Label& label : document->models[m].labels) {
            labels.append({m, &label});
            for (const ka::Layer& layer : label.layers)
                layers.append({&label, &layer});
        }
    }
    const int modelIndex = pick(document->models.size());
    const ka::Model& model = document->models[modelIndex];
    // Some of a model's nodes, ascending as labels keep them.
    const auto someNodes = [&](const ka::Model& owner) {
        QVector<uint> ids;
        for (const ka::Node& node : owner.nodes) {
            if (pick(2) == 1)
                ids.append(uint(node.Id()));
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const auto placementOn = [&](const LabelAt& at) {
        const ka::Model& owner = document->models[at.model];
        const ka::Node& node = owner.nodes[pick(owner.nodes.size())];
        const uint mesh = node.meshes.isEmpty() ? 0u : uint(owner.meshes[int(node.meshes.first())].Id());
        const float b0 = pick(5) * 0.25f;
        return ka::LabelPlacement{at.label->id, ka::Label::Origin(uint(node.Id()), mesh, 0, b0, 1 - b0, 0),
                                  pick(2) == 1 ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0)};
    };
    int kind = pick(13);
    // Edits of labels and layers need one: add it first.
    if (kind >= 8 && kind != 9 && layers.isEmpty())
        kind = 7;
    if (kind >= 2 && labels.isEmpty())
        kind = 0;
    const LabelAt at = labels.isEmpty() ? LabelAt{0, nullptr} : labels[pick(labels.size())];
    const auto [layerLabel, layer] = layers.isEmpty() ? std::pair<const ka::Label*, const ka::Layer*>{}
                                                      : layers[pick(layers.size())];
    ka::Material material(false, false);
    material.meta.name = QStringLiteral("Material %1").arg(pick(100));
    switch (kind) {
    case 0: {
        // A base-artwork label takes over the nodes from the labels they showed.
        const bool base = pick(2) == 1;
        const int flags = base ? ka::Label::BaseArtwork : pick(2) == 1 ? ka::Label::DoubleSided : 0;
        return new ka::AddLabel(document, modelIndex, base ? QStringLiteral("Front") : QStringLiteral("Label"), flags,
                                base ? someNodes(model) : QVector<uint>(), pick(2) == 1, 20 + pick(40),
                                10 + pick(20), pick(3), pick(5), pick(9), 1, 2, 3, 4, 5, 6, {1}, {2}, {3, 3, 3, 3}, {4});
    }
    case 1:
        return new ka::AddLabel(document, modelIndex,
                                ka::Label(QStringLiteral("Record %1").arg(pick(100)), pick(2) * ka::Label::DoubleSided,
                                          30, 20));
    case 2:
        return new ka::ChangeLabel(document, at.label->id, QStringLiteral("Edited %1").arg(pick(100)), 20 + pick(40),
                                   10 + pick(20), someNodes(document->models[at.model]), pick(2) == 1, false,
                                   pick(3), pick(2) == 1);
    case 3:
        return new ka::ChangeLabelDimensions(document, at.label->id, 20 + pick(40), 10 + pick(20));
    case 4:
        return new ka::DeleteLabel(document, at.label->id);
    case 5: {
        if (labels.size() > 1 && pick(2) == 1) {
            const LabelAt other = labels[pick(labels.size())];
            if (other.label != at.label)
                return new ka::MoveLabels(document, {placementOn(at), placementOn(other)}, pick(2) == 1);
        }
        return new ka::MoveLabels(document, placementOn(at), pick(2) == 1);
    }
    case 6: {
        // Liquid fills and embossing with the default channel: the two groups a node keeps.
        ka::NodeModifier modifier(pick(2) == 1 ? ka::NodeModifier::EmbossA : ka::NodeModifier::LiquidFill);
        modifier.enabled = pick(2) == 1;
        modifier.filllevel = pick(5) * 0.25f;
        modifier.opacity = pick(5) * 0.25f;
        if (model.nodes.isEmpty())
            return nullptr;
        return new ka::SetNodeModifier(document, uint(model.Id()), uint(model.nodes[pick(model.nodes.size())].Id()),
                                       modifier, pick(2) == 1);
    }
    case 7: {
        ka::Layer effect(QStringLiteral("Effect %1").arg(pick(3)), ka::Layer::EffectLayer);
        effect.spotMaskName = QStringLiteral("Gold");
        return new ka::AddLayer(document, at.label->id, effect);
    }
    case 8:
        return new ka::RemoveLayer(document, layerLabel->id, layer->name, layer->type);
    case 9:
        return new ka::ChangeLabelMaterial(document, at.label->id, material, pick(2) == 1);
    case 10:
        return new ka::ChangeLayer(document, layer->id, QStringLiteral("Changed %1").arg(pick(3)),
                                   QStringLiteral("Silver"), QColor(pick(256), 0, 0), material, uint(pick(2)),
                                   pick(5) * 0.25f);
    case 11:
        return new ka::ChangeLayerMaterial(document, layer->id, material);
    default:
        return new ka::MoveLayerPosCmd(document, layer->id, pick(2) == 1);
    }
}

// The model-edit fixture: a flexible model with a rear-sealed label.
void AddModelEditFixture(Document& document)
{
    ka::Model flexible = UndoFixtureModel(QStringLiteral("Flex"));
    flexible.metadata.modelType = ka::ModelMetaData::Flexible;
    flexible.metadata.interpolation = 0.5f;
    flexible.animMeshes = flexible.meshes;
    for (ka::Mesh& mesh : flexible.animMeshes) {
        for (QVector3D& v : mesh.vertices)
            v += QVector3D(0, 0, 2);
    }
    flexible.labels[0].artLayoutDetails.rearFlapSize = 5;
    flexible.labels[0].artLayoutDetails.rearFlapType = 3;
    document.models.append(flexible);
}

// One random model-level edit (shelves, seals, folds, merges, conversions, replacements,
// interiors, meshes, nodes and label flags), or null (two times in three) to leave the choice to
// the other edits.
QUndoCommand* RandomModelEditCommand(const QSharedPointer<Document>& document, std::mt19937& random)
{
    const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    if (document->models.isEmpty() || pick(3) != 0)
        return nullptr;
    const int modelIndex = pick(document->models.size());
    const ka::Model& model = document->models[modelIndex];
    const uint modelId = uint(model.Id());
    const auto firstIndex = [&](const std::function<bool(const ka::Model&)>& test) {
        for (int m = 0; m < document->models.size(); ++m) {
            if (test(document->models[m]))
                return m;
        }
        return -1;
    };
    const int shelf = firstIndex([](const ka::Model& m) { return (m.flags & Document::kShelfFlags) != 0; });
    const int carton =
        firstIndex([](const ka::Model& m) { return m.metadata.modelType == ka::ModelMetaData::FoldedCarton; });
    const int labelled = firstIndex([](const ka::Model& m) { return !m.labels.isEmpty(); });
    const auto box = [&](float size) { return ka::testing::BoxMeshBetween(QVector3D(), QVector3D(size, size, size)); };
    switch (pick(16)) {
    case 0:
        if (shelf < 0 || document->shelfData.isEmpty())
            return nullptr;
        return new ka::AddModelToModel(document, uint(document->models[shelf].Id()),
                                       UndoFixtureModel(QStringLiteral("Item")),
                                       document->shelfData[0].shelfItems.size(), false, pick(2) == 1);
    case 1:
        if (labelled < 0)
            return nullptr;
        return new ka::ChangeRearSealDirection(document, document->models[labelled].labels.last().id, pick(2) == 1);
    case 2: {
        // The hinged node may have been deleted.
        if (carton < 0 || document->models[carton].nodes.size() < 2)
            return nullptr;
        const ka::Model& folded = document->models[carton];
        document->animationMode = pick(2) == 1;
        return new ka::SetCartonFoldAngleCmd(document, uint(folded.Id()), 7, uint(folded.nodes[1].Id()),
                                             float(pick(9) * 10), pick(2) == 1);
    }
    case 3: {
        if (document->models.size() < 2)
            return nullptr;
        const int other = (modelIndex + 1 + pick(document->models.size() - 1)) % document->models.size();
        return new ka::MergeModels(document, {model, document->models[other]}, QStringLiteral("Merged Model"));
    }
    case 4:
        if (carton < 0)
            return nullptr;
        return new ka::ConvertCartonToMesh(document, carton);
    case 5:
        return new ka::ConvertLabelsToMeshes(document, modelIndex);
    case 6:
        return new ka::FlexiModelToStandardModel(document, modelId);
    case 7: {
        if (labelled < 0)
            return nullptr;
        Document::LabelValues values;
        values.name = QStringLiteral("Template %1").arg(pick(10));
        values.width = 20 + pick(20);
        values.height = 10 + pick(10);
        values.flags = pick(2);
        ka::Model regenerated = UndoFixtureModel(QStringLiteral("Regenerated"));
        values.validNodes = {regenerated.nodes[0].Id()};
        return new ka::ReplaceModelAndLabel(document, labelled, regenerated, values);
    }
    case 8: {
        const int other = pick(document->models.size());
        if (model.meshes.isEmpty() || document->models[other].meshes.isEmpty())
            return nullptr;
        QVector<ka::Model> after;
        QVector<ka::Model> before;
        QVector<int> changed;
        QVector<int> removed;
        document->MergeMeshSelection({modelIndex, other}, {pick(model.meshes.size()),
                                                           pick(document->models[other].meshes.size())},
                                     after, before, changed, removed);
        return new ka::MergeMultipleMeshes(document, after, before, changed, removed);
    }
    case 9:
        if (model.meshes.isEmpty())
            return nullptr;
        return new ka::AddBottleInterior(document, modelIndex, pick(model.meshes.size()), box(0.5f), -1, ka::Mesh());
    case 10:
        if (model.meshes.isEmpty())
            return nullptr;
        return new ka::AddBottleFill(document, modelIndex, pick(model.meshes.size()), box(0.25f),
                                     ka::Material(true, false));
    case 11: {
        if (model.meshes.isEmpty())
            return nullptr;
        return new ka::OverwriteMesh(document, modelId, model.meshes[pick(model.meshes.size())].Id(), box(2));
    }
    case 12: {
        ka::Material material(false, false);
        material.meta.name = QStringLiteral("Displacement %1").arg(pick(3));
        return new ka::AddMaterial(document, modelId, material);
    }
    case 13: {
        if (model.rootNode < 0)
            return nullptr;
        ka::Node node;
        node.name = QStringLiteral("Displaced");
        node.parent = model.rootNode;
        return new ka::AddNode(document, modelId, node);
    }
    case 14: {
        // Links a node the previous case appended, as the displacement template does.
        for (const ka::Node& node : model.nodes) {
            if (node.name == QStringLiteral("Displaced") && node.parent >= 0 && node.parent < model.nodes.size() &&
                !model.nodes[node.parent].children.contains(quint32(model.NodeIndexFromId(node.Id()))))
                return new ka::AddChildNode(document, uint(model.nodes[node.parent].Id()), node.Id());
        }
        return nullptr;
    }
    default: {
        if (labelled < 0)
            return nullptr;
        const uint masks[] = {1, 2, 8};
        return new ka::ModifyLabelFlags(document, document->models[labelled].labels.first().id, masks[pick(3)],
                                        pick(2) == 1);
    }
    }
}

class UndoProperty : public ka::testing::EmptySettingsTest
{
protected:
    // A fresh fixture project: three models, a carton, a shelf, labels and layers, and key frames
    // of a node, the carton's hinge and the camera.
    void Fill()
    {
        document = QSharedPointer<Document>::create(false);
        document->models = {UndoFixtureModel("Box"), UndoFixtureModel("Can"), UndoFixtureModel("Jar"),
                            UndoFixtureCarton(), UndoFixtureShelf()};
        const ka::Model& can = document->models[1];
        document->timeLine.AddElement(TimeLineElement(2.0f, {can.nodes[1].Id()}, can.Id(), QVector3D(1, 2, 3)));
        document->timeLine.AddElement(TimeLineElement(1.0f, 5.0f, 15.0f, QVector3D(0, 0, 1), QVector3D()));
        const ka::Model& carton = document->models[3];
        document->timeLine.AddElement(TimeLineElement(1.0f, 30.0f, {carton.nodes[1].Id()}, carton.nodes[0].Id()));
        const ka::Model& shelf = document->models[4];
        document->shelfData = {ka::ShelfData(shelf.Id(), shelf.nodes.last().Id())};
        AddLabelFixture(*document);
        AddModelEditFixture(*document);
        m_freeTime = 3.0f;
        m_turnedIds.clear();
    }

    QByteArray Saved()
    {
        // As the view brings the search trees up to date before it draws: whether they are out
        // of date is derived state that the file carries along in the model's flags.
        for (ka::Model& model : document->models)
            model.EnsureMeshTrees();
        const QString path = m_folder + QStringLiteral("/project.zun");
        document->Save(path, true, 4);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    int Pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(*m_random)); }
    // Tenths: float sums of them round, so an undo must put values back rather than subtract.
    float Step(int range) { return float(Pick(2 * range + 1) - range) * 0.1f; }
    QVector3D Value() { return QVector3D(Pick(9) - 4, Pick(9) - 4, Pick(9) - 4) * 0.5f; }
    QVector<uint> ModelIds() const
    {
        QVector<uint> ids;
        for (const ka::Model& model : document->models)
            ids.append(uint(model.Id()));
        return ids;
    }
    // Models (standing for their roots) and nodes.
    QVector<uint> NodeIds() const
    {
        QVector<uint> ids;
        for (const ka::Model& model : document->models) {
            ids.append(uint(model.Id()));
            for (const ka::Node& node : model.nodes)
                ids.append(uint(node.Id()));
        }
        return ids;
    }
    QVector<uint> MeshIds() const
    {
        QVector<uint> ids;
        for (const ka::Model& model : document->models) {
            for (const ka::Mesh& mesh : model.meshes)
                ids.append(uint(mesh.Id()));
        }
        return ids;
    }
    QVector<uint> LabelIds() const
    {
        QVector<uint> ids;
        for (const ka::Model& model : document->models) {
            for (const ka::Label& label : model.labels)
                ids.append(label.id);
        }
        return ids;
    }
    uint Any(const QVector<uint>& ids) { return ids.isEmpty() ? 0u : ids[Pick(ids.size())]; }
    ka::Material RandomMaterial()
    {
        ka::Material material;
        material.SetSource(0, ka::Material::ColourSource(UndoFixtureColour(Pick(3))));
        return material;
    }

    // Adding, deleting, renaming and moving whole models and nodes.
    QUndoCommand* ModelCommand()
    {
        switch (Pick(5)) {
        case 0:
            return new ka::AddModel(document, UndoFixtureModel(QStringLiteral("Added %1").arg(Pick(100))));
        case 1:
            return new ka::DeleteModel(document, Any(ModelIds()));
        case 2:
            return new ka::RenameModel(document, Any(ProjectIds(*document)), QStringLiteral("Name %1").arg(Pick(100)));
        case 3:
            return new ka::ResetNodeTransform(document, Any(NodeIds()), Pick(4) == 0);
        default: {
            const int mode = Pick(3);
            const uint node = Any(NodeIds());
            // Half the transforms are recorded as key frames (at the run's one time: a key frame
            // goes to the time line's time at each redo).
            document->animationMode = Pick(2) == 1;
            // A drag: commands after the first merge into it.
            return new ka::TransformNode(document, mode, {node}, {mode == 1 ? Value() + QVector3D(3, 3, 3) : Value()},
                                         {}, Pick(2) == 1);
        }
        }
    }

    // Two models turned together about their common centre as the rotate gizmo does it: each
    // with its centre's offset from the common one, the angle added to its rotation on one axis;
    // half the time the next step of the drag before, which merges into it when nothing came
    // between.
    QUndoCommand* TurnTogetherCommand()
    {
        const bool nextStep = !m_turnedIds.isEmpty() && Pick(2) == 1;
        if (!nextStep) {
            const int first = Pick(document->models.size());
            const int second = (first + 1 + Pick(document->models.size() - 1)) % document->models.size();
            m_turnedIds = {uint(document->models[first].Id()), uint(document->models[second].Id())};
            m_turnOffsets.clear();
            const QVector3D centre = document->NodeCentres(m_turnedIds);
            for (uint id : qAsConst(m_turnedIds))
                m_turnOffsets.append(document->NodeCentre(id) - centre);
            m_turnStarts.clear();
            for (uint id : qAsConst(m_turnedIds)) {
                int node = -1;
                int model = -1;
                document->NodeIndexById(id, &node, &model);
                m_turnStarts.append(model >= 0 && node >= 0 ? document->models[model].nodes[node].rotation : QVector3D());
            }
        }
        QVector3D turn;
        turn[Pick(3)] = float(Pick(13) - 6) * 30.0f;
        document->animationMode = Pick(4) == 0;
        return new ka::TransformNode(document, ka::TransformNode::Rotation, m_turnedIds,
                                     {m_turnStarts[0] + turn, m_turnStarts[1] + turn}, m_turnOffsets, nextStep);
    }

    // Nodes and meshes taken out, added and split, transforms baked, materials changed, copies.
    QUndoCommand* NodeMeshCommand()
    {
        switch (Pick(9)) {
        case 0:
            return new ka::DeleteNode(document, Any(NodeIds()));
        case 1:
            return new ka::DeleteMesh(document, Any(MeshIds()));
        case 2: {
            ka::Mesh mesh = ka::testing::FileModel(QStringLiteral("Part")).meshes[0];
            mesh.name = QStringLiteral("Added mesh %1").arg(Pick(100));
            return new ka::AddMesh(document, Any(ModelIds()), mesh);
        }
        case 3:
            return new ka::MakeMeshUnique(document, Any(MeshIds()));
        case 4:
            return new ka::BakeNodeTransform(document, Any(NodeIds()), Pick(4) == 0);
        case 5: {
            QVector<uint> meshes;
            for (int n = 1 + Pick(3); n > 0; --n)
                meshes.append(Any(MeshIds()));
            return new ka::ChangeMaterial(document, meshes, RandomMaterial(), false);
        }
        case 6: {
            const int model = Pick(document->models.size());
            return new ka::ChangeMaterialIndependantOfModel(
                document, model, Pick(document->models[model].materials.size() + 1), RandomMaterial(), false);
        }
        case 7: {
            const ka::Model& model = document->models[Pick(document->models.size())];
            const uint id = Pick(2) == 0 || model.rootNode < 0 ? uint(model.Id()) : uint(model.nodes[model.rootNode].Id());
            return new ka::DuplicateModelInPlace(document, id, Value());
        }
        default: {
            QVector<uint> ids{Any(ProjectIds(*document))};
            if (Pick(2) == 0)
                ids.append(Any(NodeIds()));
            return new ka::DuplicateModel(document, ids, Pick(4), 1 + Pick(2), Pick(2), Pick(3) == 0, Pick(3) == 0,
                                          Pick(2) == 0);
        }
        }
    }

    // The key frames of the time line: whole animations and single key frames removed or moved.
    QUndoCommand* AnimationCommand()
    {
        const QVector<TimeLineElement>& keys = document->timeLine.Elements();
        if (keys.isEmpty() || Pick(4) == 0)
            return new ka::DeleteAnimationCmd(document, Pick(3) == 0 ? 0u : Any(NodeIds()));
        const TimeLineElement& key = keys[Pick(keys.size())];
        uint object = 0;
        if (key.type != TimeLineElement::Camera)
            object = key.nodeIDs.isEmpty() ? uint(key.modelID) : uint(key.nodeIDs.first());
        if (Pick(2) == 0)
            return new ka::DeleteKeyFrameCmd(document, object, key.time, key.type);
        // Mostly to a time no key frame has, sometimes onto the time of another key frame.
        m_freeTime += 0.25f;
        const float to = Pick(4) == 0 ? keys[Pick(keys.size())].time : m_freeTime;
        return new ka::MoveKeyFrameCmd(document, object, key.time, key.type, to, Pick(2) == 0);
    }

    // The look of the scene: environment, background, floor, shadows, colour adjustments, camera.
    QUndoCommand* SceneSettingsCommand()
    {
        const int key = Pick(2);
        switch (Pick(29)) {
        case 0:
            return new ka::ChangeEnvironment(document, QStringLiteral("Map %1").arg(Pick(3)),
                                             Pick(2) ? ka::Environment::PlainEnvironment()
                                                     : ka::Environment::DefaultEnvironment());
        case 1:
            return new ka::SetBackgroundColour(document, Pick(3), UndoFixtureColour(Pick(3)));
        case 2:
            return new ka::SetUseEnvironmentAsBackground(document, Pick(2) == 1);
        case 3:
        case 4: {
            QImage image(2, 2, QImage::Format_ARGB32);
            image.fill(UndoFixtureColour(Pick(3)));
            if (Pick(3) == 0)
                image = QImage();
            if (Pick(2) == 0)
                return new ka::SetBackgroundImage(document, image);
            return new ka::SetForegroundImage(document, image);
        }
        case 5:
            return new ka::SetBackgroundImageAlignment(document, Pick(9), Pick(2) == 1, Pick(2) == 1);
        case 6:
            return new ka::EnableFloorReflections(document, Pick(2) == 1);
        case 7:
            return new ka::SetFloorReflectionOpacity(document, Step(8));
        case 8:
            return new ka::SetFloorReflectionDepth(document, Step(8));
        case 9:
            return new ka::SetFloorReflectionOffset(document, Step(8));
        case 10:
            return new ka::SetAmbientOcclusionOpacity(document, Step(8));
        case 11:
            return new ka::EnableAmbientOcclusion(document, Pick(2) == 1);
        case 12:
            return new ka::EnableShadowLights(document, Pick(2) == 1);
        case 13: {
            ka::ShadowMap lights;
            lights.name = QStringLiteral("Lights %1").arg(Pick(3));
            return new ka::SetShadowLights(document, lights);
        }
        case 14:
            return new ka::RotateEnvironment(document, Pick(2) == 1, Step(80), Step(800));
        case 15:
            return new ka::AdjustDiffuseBrightness(document, key, Step(8));
        case 16:
            return new ka::AdjustBrightness(document, key, Step(8));
        case 17:
            return new ka::AdjustContrast(document, key, Step(8));
        case 18:
            return new ka::AdjustSaturation(document, key, Step(8));
        case 19:
            return new ka::AdjustHue(document, key, Step(8));
        case 20:
            return new ka::AdjustLabelBrightness(document, Any(LabelIds()), key, Step(8));
        case 21:
            return new ka::AdjustLabelContrast(document, Any(LabelIds()), key, Step(8));
        case 22:
            return new ka::AdjustLabelSaturation(document, Any(LabelIds()), key, Step(8));
        case 23:
            return new ka::AdjustLabelHue(document, Any(LabelIds()), key, Step(8));
        case 24: {
            const ka::Model& model = document->models[Pick(document->models.size())];
            return new ka::AdjustFlexiInterpolation(document, uint(model.Id()), Step(8),
                                                    model.metadata.interpolation);
        }
        case 25:
            return new ka::SetDBCameraFOV(document, float(Pick(200)));
        case 26:
            return new ka::SetDBCameraZoom(document, float(Pick(40)));
        case 27:
            return new ka::SetDBCameraPitch(document, Step(400));
        default:
            return new ka::SetDBCameraYaw(document, Step(1600));
        }
    }

    // One random edit of the project as it stands, from one of the command families.
    QUndoCommand* RandomCommand(std::mt19937& random)
    {
        m_random = &random;
        if (m_turning && document->models.size() > 1 && Pick(3) == 0)
            return TurnTogetherCommand();
        if (QUndoCommand* labelCommand = RandomLabelCommand(document, random))
            return labelCommand;
        if (QUndoCommand* editCommand = RandomModelEditCommand(document, random))
            return editCommand;
        // Only an addition fits an empty project.
        if (document->models.isEmpty())
            return new ka::AddModel(document, UndoFixtureModel(QStringLiteral("Added")));
        using Family = QUndoCommand* (UndoProperty::*)();
        static const Family families[] = {&UndoProperty::ModelCommand, &UndoProperty::NodeMeshCommand,
                                          &UndoProperty::AnimationCommand, &UndoProperty::SceneSettingsCommand};
        return (this->*families[Pick(int(std::size(families)))])();
    }

    // The seed's edits on a fresh fixture; each entry of the stack is undone and redone at once
    // when stepwise, which names the first entry that does not give back the bytes around it.
    bool RunSeed(unsigned seed, bool stepwise)
    {
        Fill();
        std::mt19937 random(seed);
        document->timeLine.SetTime(float(seed % 3));
        QUndoStack stack;
        const QByteArray before = Saved();
        // The saved project at each index of the stack.
        QVector<QByteArray> states{before};
        for (int i = 0; i < 16; ++i) {
            stack.push(RandomCommand(random));
            if (!stepwise)
                continue;
            states.resize(stack.index());
            states.append(Saved());
            const QVector<uint> ids = ProjectIds(*document);
            const QString text = stack.text(stack.index() - 1);
            stack.undo();
            if (Saved() != states[stack.index()]) {
                ADD_FAILURE() << "undo of entry " << stack.index() << " \"" << text.toStdString() << "\"";
                return false;
            }
            stack.redo();
            if (Saved() != states[stack.index()] || ProjectIds(*document) != ids) {
                ADD_FAILURE() << "redo of entry " << stack.index() - 1 << " \"" << text.toStdString() << "\"";
                return false;
            }
        }
        const QByteArray after = Saved();
        const QVector<uint> idsAfter = ProjectIds(*document);
        const int entries = stack.count();
        while (stack.canUndo())
            stack.undo();
        bool same = Saved() == before;
        EXPECT_TRUE(same) << "undo all";
        while (stack.canRedo())
            stack.redo();
        EXPECT_EQ(stack.count(), entries);
        same = Saved() == after && same;
        EXPECT_TRUE(Saved() == after) << "redo all";
        EXPECT_EQ(ProjectIds(*document), idsAfter);
        stack.clear();
        return same && ProjectIds(*document) == idsAfter;
    }

    /// With turning, one edit in three turns two models together (the rotate gizmo's drags).
    void RunSeed(unsigned seed, const char* variable, bool turning)
    {
        SCOPED_TRACE(::testing::Message() << "seed " << seed << (turning ? " with turns" : "") << " (rerun with "
                                          << variable << "=" << seed << ")");
        m_turning = turning;
        if (!RunSeed(seed, false))
            RunSeed(seed, true);
    }

    QSharedPointer<Document> document;
    std::mt19937* m_random = nullptr;
    // The next move of a key frame goes past this time.
    float m_freeTime = 3.0f;
    bool m_turning = false;
    // The two models of the last turn together, their centres' offsets and rotations at its start.
    QVector<uint> m_turnedIds;
    QVector<QVector3D> m_turnOffsets;
    QVector<QVector3D> m_turnStarts;
    QString m_folder = ka::testing::MakeTempFolder(QStringLiteral("undo-property"));
};

TEST_F(UndoProperty, UndoAllGivesTheProjectBeforeAndRedoAllTheProjectAfter)
{
    for (const auto& [variable, turning] : {std::pair{"ZUNO_UNDO_SEED", false}, std::pair{"ZUNO_UNDO_TURN_SEED", true}}) {
        if (qEnvironmentVariableIsSet(variable)) {
            RunSeed(qgetenv(variable).toUInt(), variable, turning);
            return;
        }
    }
    if (qEnvironmentVariableIsSet("ZUNO_UNDO_SEEDS")) {
        // The wide run: every plain seed up to n and a quarter as many with turns.
        const unsigned last = qgetenv("ZUNO_UNDO_SEEDS").toUInt();
        for (unsigned seed = 1; seed <= last; ++seed)
            RunSeed(seed, "ZUNO_UNDO_SEED", false);
        for (unsigned seed = 1; seed <= std::max(1u, last / 4); ++seed)
            RunSeed(seed, "ZUNO_UNDO_TURN_SEED", true);
        return;
    }
    // Twenty-five seeds: every seed that ever failed stays in, beside the first plain and turning ones.
    const unsigned failedOnce[] = {26, 61, 100, 114, 122, 730, 1471, 1875};
    const unsigned turnsFailedOnce[] = {8, 12, 30, 46, 47, 82, 128};
    for (unsigned seed = 1; seed <= 9; ++seed)
        RunSeed(seed, "ZUNO_UNDO_SEED", false);
    for (unsigned seed : failedOnce)
        RunSeed(seed, "ZUNO_UNDO_SEED", false);
    RunSeed(1, "ZUNO_UNDO_TURN_SEED", true);
    for (unsigned seed : turnsFailedOnce)
        RunSeed(seed, "ZUNO_UNDO_TURN_SEED", true);
}

} // namespace

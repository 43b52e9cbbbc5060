// Node transforms, special-effect modifiers and materials of the document's models: the document
// side of the transform, modifier and material commands.

#include "document/Document.h"
#include "document/DocumentHelpers.h"
#include "lighting/image/CheckedImageReader.h"

#include <QFileInfo>
#include <QImage>

namespace ka {

namespace {

// At rest means unit scale with zero rotation and translation, the same values
// ChangeNodeTransforms leaves behind. The matrices are not looked at, so a node can be at rest and
// still have a transformation.
bool NodeAtRest(const Node& node)
{
    return node.scaling == QVector3D(1.0f, 1.0f, 1.0f) && node.rotation == QVector3D() &&
           node.m_translation == QVector3D();
}

} // namespace

// Sets the node's first modifier, adding it when there is none; later modifiers are left alone.
// The result tells whether the node was found, not whether anything changed: setting an equal
// modifier returns true without a signal.
bool Document::SetNodeModifier(uint modelId, uint nodeId, const NodeModifier& modifier, bool everyField)
{
    Model* model = ModelById(modelId);
    if (model == nullptr)
        return false;
    const int nodeIndex = model->NodeIndexFromId(int(nodeId));
    if (nodeIndex < 0)
        return false;
    QVector<NodeModifier>& modifiers = model->nodes[nodeIndex].modifiers;
    if (modifiers.isEmpty()) {
        modifiers.append(modifier);
    } else if (everyField) {
        // A copy, not an assignment: every field of the kept one comes back.
        const bool changed = modifiers.first() != modifier;
        modifiers.removeFirst();
        modifiers.prepend(modifier);
        // The stored modifier has been replaced even here, since the comparison may find two
        // modifiers equal whose remaining fields differ; only the signal is left out.
        if (!changed)
            return true;
    } else if (modifiers.first() != modifier) {
        modifiers.first() = modifier;
    } else {
        return true;
    }
    Q_EMIT modifierChanged(modelId, nodeId);
    return true;
}

// Finds the node and the identifier to report for it. The indices should be -1 on entry, as they
// are tested after the lookup. For a carton the root's identifier is reported instead of the
// node's, while *nodeIndex still names the node that was asked for.
bool Document::TransformedNode(uint id, int* modelIndex, int* nodeIndex, uint* reportedId) const
{
    NodeIndexById(id, nodeIndex, modelIndex);
    if (*modelIndex < 0 || *nodeIndex < 0)
        return false;
    const Model& model = models[*modelIndex];
    *reportedId = id;
    if (IsDocumentCarton(model) && model.rootNode >= 0 && model.rootNode < model.nodes.size())
        *reportedId = uint(model.nodes[model.rootNode].Id());
    return true;
}

// Common frame of the node setters below: finds the node, runs step on its model with the node
// matrices of the current frame, then marks the frame dirty and sends the signals. An unknown id
// does nothing and sends nothing.
template <typename Step>
void Document::TransformNodeAtCurrentFrame(uint id, const Step& step)
{
    int modelIndex = -1;
    int nodeIndex = -1;
    uint reported = 0;
    if (!TransformedNode(id, &modelIndex, &nodeIndex, &reported))
        return;
    // The step needs the matrices as they were before this change, so the frame is marked dirty
    // only afterwards.
    step(models[modelIndex], nodeIndex, CurrentFrame().nodeMatrices);
    // The frame's matrices of animated nodes are built from the nodes' own values.
    m_frameDirty |= FrameDirtyAll;
    Q_EMIT nodeMatrixChanged(reported);
    Q_EMIT updateView();
}

void Document::SetNodeTranslation(uint id, float x, float y, float z)
{
    TransformNodeAtCurrentFrame(id, [&](Model& model, int node, const QHash<int, QMatrix4x4>& matrices) {
        model.SetNodeTranslation(node, matrices, x, y, z);
    });
}

// rebuildAgain and offset are handed through to the model; note that the model takes the flag
// before the angles, while this method takes it last.
void Document::SetNodeRotation(uint id, float x, float y, float z, const QVector3D& offset, bool rebuildAgain)
{
    TransformNodeAtCurrentFrame(id, [&](Model& model, int node, const QHash<int, QMatrix4x4>& matrices) {
        model.SetNodeRotation(node, matrices, rebuildAgain, x, y, z, offset);
    });
}

void Document::SetNodeScaling(uint id, float x, float y, float z)
{
    TransformNodeAtCurrentFrame(id, [&](Model& model, int node, const QHash<int, QMatrix4x4>& matrices) {
        model.SetNodeScaling(node, matrices, x, y, z);
    });
}

void Document::TurnNodeAbout(uint id, const QVector3D& startTranslation, const QVector3D& startRotation,
                             const QVector3D& rotation, const QVector3D& offset)
{
    TransformNodeAtCurrentFrame(id, [&](Model& model, int node, const QHash<int, QMatrix4x4>& matrices) {
        model.TurnNodeAbout(node, matrices, startTranslation, startRotation, rotation, offset);
    });
}

// Puts back values that were stored earlier, so the frame's matrices are not needed and their
// parameter stays unnamed.
void Document::RestoreNodePlacement(uint id, const QVector3D& translation, const QVector3D& rotation,
                                    const QMatrix4x4& transformation)
{
    TransformNodeAtCurrentFrame(id, [&](Model& model, int node, const QHash<int, QMatrix4x4>&) {
        model.RestoreNodePlacement(node, translation, rotation, transformation);
    });
}

// Shared body of reset and bake. A forward run fills records with the old values of the nodes it
// changes, and an undo writes them back. Records name nodes by position, so the model and node
// lists must be in the same order again when the undo runs.
void Document::ChangeNodeTransforms(uint id, QVector<NodeTransformRecord>& records, bool undo, bool allModels,
                                    bool bake)
{
    m_frameDirty |= FrameDirtyAll;
    if (undo) {
        // A record whose position no longer exists is skipped and the others are still restored.
        for (const NodeTransformRecord& r : records) {
            if (r.modelIndex < 0 || r.modelIndex >= models.size() || r.nodeIndex < 0 ||
                r.nodeIndex >= models[r.modelIndex].nodes.size())
                continue;
            Node& node = models[r.modelIndex].nodes[r.nodeIndex];
            node.origTransformation = r.origTransformation;
            node.transformation = r.transformation;
            node.m_translation = r.translation;
            node.rotation = r.rotation;
            node.scaling = r.scaling;
        }
        return;
    }
    // The records describe this change only, also when a command redoes it again.
    records.clear();
    // The nodes are gathered first, so that both ways of choosing them share the loop that records
    // and changes them.
    QVector<std::pair<int, int>> handled;
    if (allModels) {
        for (int m = 0; m < models.size(); ++m) {
            for (int n = 0; n < models[m].nodes.size(); ++n) {
                // Nodes at rest are left out, so records holds just the nodes with something to
                // undo. A single node at rest likewise ends the call below with empty records.
                if (!NodeAtRest(models[m].nodes[n]))
                    handled.append({m, n});
            }
        }
    } else {
        int modelIndex = -1;
        int nodeIndex = -1;
        NodeIndexById(id, &nodeIndex, &modelIndex);
        if (modelIndex < 0 || nodeIndex < 0 || NodeAtRest(models[modelIndex].nodes[nodeIndex]))
            return;
        handled.append({modelIndex, nodeIndex});
    }
    for (const auto& [m, n] : handled) {
        Node& node = models[m].nodes[n];
        // Recorded before the matrices and offsets are overwritten below.
        records.append({node.origTransformation, node.transformation, node.m_translation, node.rotation,
                        node.scaling, m, n});
        // Take a node with original matrix A that was moved to B. Baking makes B the new original,
        // so the node stays where it is; a reset returns the current matrix to A, so the node goes
        // back. In both cases the offsets then start again from rest.
        if (bake)
            node.origTransformation = node.transformation;
        else
            node.transformation = node.origTransformation;
        node.m_translation = QVector3D();
        node.rotation = QVector3D();
        node.scaling = QVector3D(1.0f, 1.0f, 1.0f);
    }
    Q_EMIT updateView();
}

// Returns nodes to their original matrix; with undo set, records must come from an earlier forward
// call. id is ignored when allModels is set.
void Document::ResetNodeTransforms(uint id, QVector<NodeTransformRecord>& records, bool undo, bool allModels)
{
    ChangeNodeTransforms(id, records, undo, allModels, false);
}

// Makes the current placement the original one, so a later reset returns to it. It uses records in
// the same way as ResetNodeTransforms.
void Document::BakeNodeTransforms(uint id, QVector<NodeTransformRecord>& records, bool undo, bool allModels)
{
    ChangeNodeTransforms(id, records, undo, allModels, true);
}

void Document::SetMaterial(int modelIndex, int materialIndex, const Material& material)
{
    if (modelIndex >= 0 && modelIndex < models.size() && materialIndex >= 0 &&
        materialIndex < models[modelIndex].materials.size())
        models[modelIndex].materials[materialIndex] = material;
    Q_EMIT updateView();
}

// The positions are checked here because NotifyMeshMaterialChanged uses them unchecked.
void Document::SetMeshMaterial(int modelIndex, int meshIndex, const Material& material)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    Model& model = models[modelIndex];
    if (meshIndex < 0 || meshIndex >= model.meshes.size())
        return;
    model.SetMeshMaterial(meshIndex, material);
    NotifyMeshMaterialChanged(modelIndex, meshIndex);
}

// Captures the material list together with the material index of each mesh, in mesh order, for
// RestoreMeshMaterials. An unknown model gives an empty state.
Document::MaterialState Document::MaterialStateOf(int modelIndex) const
{
    MaterialState state;
    if (modelIndex < 0 || modelIndex >= models.size())
        return state;
    const Model& model = models[modelIndex];
    state.materials = model.materials;
    for (const Mesh& mesh : model.meshes)
        state.meshMaterials.append(mesh.materialIndex);
    return state;
}

void Document::RestoreMeshMaterials(int modelIndex, int meshIndex, const MaterialState& state)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    Model& model = models[modelIndex];
    // A state of another mesh list does not belong to this model.
    if (meshIndex < 0 || meshIndex >= model.meshes.size() || state.meshMaterials.size() != model.meshes.size())
        return;
    // List and indices go back together, since the saved indices count in the saved list. This
    // restores all meshes of the model; meshIndex only decides which change is reported.
    model.materials = state.materials;
    for (int m = 0; m < model.meshes.size(); ++m)
        model.meshes[m].materialIndex = state.meshMaterials[m];
    NotifyMeshMaterialChanged(modelIndex, meshIndex);
}

// Tells whether the mesh belongs to a label or to the base model and sends the matching signals.
// Both positions must be valid, which the two callers have checked.
void Document::NotifyMeshMaterialChanged(int modelIndex, int meshIndex)
{
    const Model& model = models[modelIndex];
    for (const Node& node : qAsConst(model.nodes)) {
        // Looks for a live node that shows the mesh and carries artwork; -1 means none. The first
        // one found decides.
        if (node.deleted || node.baseArtworkIndex == -1 || !node.meshes.contains(quint32(meshIndex)))
            continue;
        // An index outside the label list ends the search, and the change is reported as one of
        // the base material.
        if (node.baseArtworkIndex < 0 || node.baseArtworkIndex >= model.labels.size())
            break;
        const uint labelId = model.labels[node.baseArtworkIndex].id;
        Q_EMIT labelMaterialChanged(labelId);
        Q_EMIT labelChanged(labelId);
        return;
    }
    Q_EMIT baseMaterialChanged(modelIndex, int(model.meshes[meshIndex].materialIndex));
    Q_EMIT updateView();
}

// The new material takes the last position, so the material indices held by meshes stay valid. No
// signal is sent.
void Document::AddMaterial(int modelIndex, const Material& material)
{
    if (modelIndex >= 0 && modelIndex < models.size())
        models[modelIndex].materials.append(material);
}

void Document::RemoveMaterial(int modelIndex, int materialIndex)
{
    if (modelIndex >= 0 && modelIndex < models.size() && materialIndex >= 0 &&
        materialIndex < models[modelIndex].materials.size())
        models[modelIndex].materials.removeAt(materialIndex);
}

// Gives null for a position that does not exist. The pointer reaches into the model's material
// list and must not be kept across changes to the models or their materials.
const Material* Document::GetMaterial(int modelIndex, int materialIndex) const
{
    if (modelIndex < 0 || modelIndex >= models.size() || materialIndex < 0 ||
        materialIndex >= models[modelIndex].materials.size())
        return nullptr;
    return &models[modelIndex].materials[materialIndex];
}

// A labelId of 0 stands for no label, and the change is then reported for the base material at the
// given positions.
void Document::NotifyMaterialChanged(int modelIndex, int materialIndex, uint labelId)
{
    if (labelId != 0)
        Q_EMIT labelMaterialChanged(labelId);
    else
        Q_EMIT baseMaterialChanged(modelIndex, materialIndex);
}

// Loads an image file as the source of one material channel. An unknown material or an unreadable
// image leaves the material as it was.
void Document::LoadMaterialImage(int modelIndex, const MaterialChannelKey& key, const QString& file)
{
    if (modelIndex < 0 || modelIndex >= models.size() || key.materialIndex < 0 ||
        key.materialIndex >= models[modelIndex].materials.size())
        return;
    // The format name comes from the last suffix alone, in upper case: "wood.old.png" gives "PNG".
    const QByteArray format = QFileInfo(file).suffix().toUpper().toLatin1();
    const QImage image = CheckedImageReader(file, format).Read();
    if (image.isNull())
        return;
    models[modelIndex].materials[key.materialIndex].SetSource(key.channel, Material::ColourSource(image, 0));
    Q_EMIT updateView();
}

} // namespace ka

// Replacement of meshes and whole models of ka::Document: the swaps that merge, displacement and
// template commands make between a computed state and the one they replace.

#include "document/Document.h"

#include <algorithm>

namespace ka {

namespace {

// Both lists emptied without a signal of their own; the caller announces the empty selection.
void ReplacementClearSelection(QVector<uint>& selection, QVector<uint>& below)
{
    selection.clear();
    below.clear();
}

} // namespace

void Document::ModelGeometryChanged(Model& model)
{
    model.RebuildMeshTrees();
    ModelBuffersChanged(model);
}

void Document::ModelBuffersChanged(const Model& model)
{
    const QVector<uint> ids{uint(model.Id())};
    Q_EMIT resetVBOs(ids);
    Q_EMIT resetIBOs(ids);
    Q_EMIT modelChanged();
    Q_EMIT updateView();
}

void Document::OverwriteMesh(int modelIndex, int meshIndex, const Mesh& source)
{
    if (modelIndex < 0 || modelIndex >= models.size() || meshIndex < 0 ||
        meshIndex >= models[modelIndex].meshes.size())
        return;
    Model& model = models[modelIndex];
    Mesh& mesh = model.meshes[meshIndex];
    mesh.vertices = source.vertices;
    mesh.normals = source.normals;
    mesh.tangents = source.tangents;
    mesh.bitangents = source.bitangents;
    mesh.colors = source.colors;
    mesh.textureCoords = source.textureCoords;
    mesh.numUVComponents = source.numUVComponents;
    mesh.uvqflags = source.uvqflags;
    mesh.weights = source.weights;
    mesh.faces = source.faces;
    mesh.facesHD = source.facesHD;
    model.RebuildMeshTrees();
    const QVector<uint> ids{uint(model.Id())};
    Q_EMIT resetVBOs(ids);
    Q_EMIT resetIBOs(ids);
    Q_EMIT meshChanged(uint(mesh.Id()));
}

void Document::ApplyModelChanges(const QVector<Model>& changedModels, const QVector<int>& changed,
                                 const QVector<int>& removed, bool reinsert)
{
    QVector<uint> ids;
    // Put back lowest first: each model removed then goes in where the list below it is whole again.
    QVector<int> putBack = changed;
    if (reinsert) {
        std::sort(putBack.begin(), putBack.end());
        putBack.erase(std::unique(putBack.begin(), putBack.end()), putBack.end());
    }
    for (int i : qAsConst(putBack)) {
        if (i < 0 || i >= changedModels.size())
            continue;
        int at = i;
        if (reinsert && removed.contains(i)) {
            at = std::min(i, int(models.size()));
            models.insert(at, changedModels[i]);
        } else if (i < models.size()) {
            models[i] = changedModels[i];
        } else if (reinsert) {
            at = models.size();
            models.append(changedModels[i]);
        } else {
            continue;
        }
        Model& model = models[at];
        // The models put back keep what earlier edits deleted softly: those edits' undo needs it.
        if (!reinsert)
            model.PurgeDeleted();
        model.RebuildMeshTrees();
        ids.append(uint(model.Id()));
    }
    Q_EMIT resetVBOs(ids);
    Q_EMIT resetIBOs(ids);
    bool hadLabels = false;
    bool hadCarton = false;
    if (!reinsert) {
        QVector<int> order = removed;
        std::sort(order.begin(), order.end(), std::greater<int>());
        order.erase(std::unique(order.begin(), order.end()), order.end());
        for (int r : qAsConst(order)) {
            if (r < 0 || r >= models.size())
                continue;
            hadLabels = hadLabels || !models[r].labels.isEmpty();
            const int type = models[r].metadata.modelType;
            hadCarton = hadCarton || type == ModelMetaData::FoldedCarton || type == ModelMetaData::CurvedCarton;
            models.remove(r);
            Q_EMIT modelRemove(r);
        }
    }
    ReplacementClearSelection(selection, selectionBelow);
    Q_EMIT selectionChanged(selection, selectionBelow);
    if (hadLabels)
        Q_EMIT rebuildLabels();
    if (hadCarton)
        Q_EMIT cartonRemoved();
    Q_EMIT modelChanged();
    Q_EMIT updateView();
}

void Document::SetModels(const QVector<Model>& replacement)
{
    models = replacement;
    QVector<uint> ids;
    for (Model& model : models) {
        model.RebuildMeshTrees();
        ids.append(uint(model.Id()));
    }
    Q_EMIT resetVBOs(ids);
    Q_EMIT resetIBOs(ids);
    ReplacementClearSelection(selection, selectionBelow);
    Q_EMIT selectionChanged(selection, selectionBelow);
    Q_EMIT modelChanged();
    Q_EMIT updateView();
}

void Document::SetModel(const Model& model, int modelIndex)
{
    if (modelIndex < 0 || modelIndex >= models.size())
        return;
    models[modelIndex] = model;
    ModelGeometryChanged(models[modelIndex]);
}

void Document::ReplaceModelAndLabel(int modelIndex, const Model& model, const LabelValues& values)
{
    if (modelIndex < 0 || modelIndex >= models.size() || models[modelIndex].labels.isEmpty())
        return;
    const Model& current = models[modelIndex];
    Model copy = model;
    // The old labels and materials win over the new model's first entries.
    for (int i = 0; i < current.labels.size(); ++i) {
        if (i < copy.labels.size())
            copy.labels[i] = current.labels[i];
        else
            copy.labels.append(current.labels[i]);
    }
    for (int i = 0; i < current.materials.size(); ++i) {
        if (i < copy.materials.size())
            copy.materials[i] = current.materials[i];
        else
            copy.materials.append(current.materials[i]);
    }
    for (Node& node : copy.nodes) {
        if (node.baseArtworkIndex == -1 && values.validNodes.contains(node.Id()))
            node.baseArtworkIndex = 0;
    }
    Label first = current.labels.first();
    first.SetWidth(values.width);
    first.SetHeight(values.height);
    first.name = values.name;
    first.flags = values.flags;
    QVector<uint> validNodes;
    for (int id : values.validNodes)
        validNodes.append(uint(id));
    first.SetValidNodes(validNodes);
    first.gapJumpingDistance = values.gapJumpingDistance;
    first.SetOverlapRight(values.overlapRight);
    Label::LayoutDetails& layout = first.artLayoutDetails;
    layout.rearFlapSize = values.rearFlapSize;
    layout.rearFlapType = values.rearFlapType;
    layout.rearFlapOffset = values.rearFlapOffset;
    layout.artworkHeightOffset = values.artworkHeightOffset;
    layout.templateWidth = values.templateWidth;
    layout.templateHeight = values.templateHeight;
    layout.templateDepth = values.templateDepth;
    layout.longLapSize = values.longLapSize;
    first.horizGuides = values.horizGuides;
    first.vertGuides = values.vertGuides;
    first.cartonGuides = values.cartonGuides;
    first.shrinkGuides = values.shrinkGuides;
    copy.labels[0] = first;
    models[modelIndex] = copy;
    Model& placed = models[modelIndex];
    Q_EMIT labelMaterialChanged(placed.labels.first().id);
    ModelGeometryChanged(placed);
}

} // namespace ka

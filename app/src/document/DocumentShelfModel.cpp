// Any model made a shelf by ka::Document: the base found in its geometry by a vertical segment
// (widened into boxes when the centre misses), the base nudged by the shelf dock, and the shelf
// taken away again.

#include "document/Document.h"

#include "dialogs/prompt/Prompt.h"
#include "model/SegmentHit.h"

#include <algorithm>

namespace ka {

namespace {

const QString kShelfModelBaseName = QStringLiteral("ShelfBaseZ14G");
constexpr qint32 kShelfModelFlag = 0x2;
constexpr qint32 kShelfTemplateFlag = 0x8;

int ShelfModelNodeIndex(const Model& model, uint nodeId)
{
    for (int n = 0; n < model.nodes.size(); ++n) {
        if (uint(model.nodes[n].Id()) == nodeId)
            return n;
    }
    return -1;
}

// Heights of the geometry met by the segment, or (the centre missing) by boxes widening around it.
QVector<float> ShelfModelBaseHeights(Model& model, const AABoundingBox& box, const Model::Overrides& overrides)
{
    const float cx = box.valid ? (box.minima.x() + box.maxima.x()) * 0.5f : 0.0f;
    const float cz = box.valid ? (box.minima.z() + box.maxima.z()) * 0.5f : 0.0f;
    const QVector3D upper(cx, box.maxima.y() + 50.0f, cz);
    const QVector3D lower(cx, box.minima.y() - 50.0f, cz);
    QVector<float> heights;
    const QList<SegmentHit*> hits = model.RayIntersect(upper, lower, overrides, 3);
    for (const SegmentHit* hit : hits)
        heights.append(hit->point.y());
    qDeleteAll(hits);
    if (!heights.isEmpty())
        return heights;
    const QVector3D extent = box.maxima - box.minima;
    const float widest = 0.9f * std::min(extent.x(), extent.z());
    for (float s = 5.0f; s < widest; s += 1.0f) {
        const QVector3D margin(s, s, s);
        const AABoundingBox search(lower - margin, upper + margin);
        QVector<QVector3D> corners;
        model.CollectTrianglesInBox(search, overrides, corners, true);
        for (const QVector3D& p : qAsConst(corners)) {
            if (p.x() >= search.minima.x() && p.x() <= search.maxima.x() && p.z() >= search.minima.z() &&
                p.z() <= search.maxima.z())
                heights.append(p.y());
        }
        if (!heights.isEmpty())
            break;
    }
    return heights;
}

} // namespace

void Document::SetModelAsShelf(uint modelId, bool asShelf, uint nodeId)
{
    int modelIndex = -1;
    ModelIndexById(modelId, &modelIndex);
    if (modelIndex < 0 || (models[modelIndex].flags & kShelfTemplateFlag))
        return;

    if (!asShelf) {
        Model& model = models[modelIndex];
        model.flags &= ~kShelfModelFlag;
        // Removing a base renumbers the nodes: the bases are collected first, then removed by id.
        QVector<uint> bases;
        for (const Node& node : qAsConst(model.nodes)) {
            if (node.name == kShelfModelBaseName && !node.deleted)
                bases.append(uint(node.Id()));
        }
        for (uint baseId : qAsConst(bases)) {
            const Model& current = models[modelIndex];
            const int at = ShelfModelNodeIndex(current, baseId);
            if (at < 0)
                continue;
            const int parent = current.nodes[at].parent;
            const uint parentId =
                parent >= 0 && parent < current.nodes.size() ? uint(current.nodes[parent].Id()) : 0u;
            RemoveShelfItem(int(baseId), modelIndex, 0, 0);
            auto record = std::find_if(shelfData.begin(), shelfData.end(), [&](const ShelfData& s) {
                return uint(s.modelID) == modelId && uint(s.shelfNodeID) == parentId;
            });
            if (record == shelfData.end())
                record = std::find_if(shelfData.begin(), shelfData.end(),
                                      [&](const ShelfData& s) { return uint(s.modelID) == modelId; });
            if (record != shelfData.end())
                shelfData.erase(record);
        }
        Q_EMIT shelfRemoved();
        Q_EMIT updateView();
        return;
    }

    if (nodeId == modelId)
        nodeId = RootNodeIdOfModel(modelId);
    if (ShelfModelNodeIndex(models[modelIndex], nodeId) < 0)
        return;
    const int type = models[modelIndex].metadata.modelType;
    if (type == ModelMetaData::FoldedCarton || type == ModelMetaData::CurvedCarton) {
        const auto answer = Prompt::Warning(
            nullptr, tr("Set Carton Model As Shelf"),
            tr("Setting a carton model as a shelf will make it non editable. Are you sure you want to continue?"),
            PromptButton::Yes | PromptButton::No, PromptButton::No);
        if (answer != PromptButton::Yes)
            return;
        ConvertCartonToMesh(modelIndex);
        // The conversion rebuilds the node tree; a node that went gives way to the root.
        if (ShelfModelNodeIndex(models[modelIndex], nodeId) < 0)
            nodeId = RootNodeIdOfModel(modelId);
    }
    Model& model = models[modelIndex];
    const int shelfNode = ShelfModelNodeIndex(model, nodeId);
    if (shelfNode < 0)
        return;
    const Model::Overrides overrides = CurrentFrame().nodeMatrices;
    const AABoundingBox box = model.BoundingBox(overrides);
    const QVector<float> heights = ShelfModelBaseHeights(model, box, overrides);
    if (heights.isEmpty()) {
        Prompt::Warning(nullptr, tr("Set As Shelf Error"),
                        tr("Unable to find a base for this shelf. Shelf will not be created."));
        return;
    }
    bool found = false;
    float baseHeight = 0.0f;
    for (float y : heights) {
        if (y >= box.minima.y() && y <= box.maxima.y() && (!found || y > baseHeight)) {
            baseHeight = y;
            found = true;
        }
    }
    if (!found) {
        Prompt::Warning(nullptr, tr("Set As Shelf Error"),
                        tr("Unable to find a base within the bounding rect of this object to make a shelf. "
                           "Shelf will not be created."));
        return;
    }

    model.flags |= kShelfModelFlag;
    model.metadata.shelfNodeIndex = shelfNode;
    Node base;
    base.name = kShelfModelBaseName;
    base.parent = shelfNode;
    const int baseIndex = model.nodes.size();
    model.nodes.append(base);
    model.nodes[shelfNode].children.append(quint32(baseIndex));
    const QHash<int, QMatrix4x4> world = model.WorldTransforms(overrides);
    const QVector3D origin = world.value(model.nodes[shelfNode].Id()).map(QVector3D());
    QMatrix4x4 place;
    place.translate(0.0f, baseHeight - origin.y(), box.maxima.z() - 10.0f - origin.z());
    model.nodes[baseIndex].transformation = place;
    model.nodes[baseIndex].origTransformation = place;
    Q_EMIT shelfAdded(modelId, nodeId);
    Q_EMIT updateView();
}

void Document::MoveShelfBase(int modelIndex, int nodeIndex, float x, float y, float z)
{
    if (modelIndex >= 0 && modelIndex < models.size() && nodeIndex >= 0 &&
        nodeIndex < models[modelIndex].nodes.size()) {
        Node& node = models[modelIndex].nodes[nodeIndex];
        if (node.name == kShelfModelBaseName) {
            QMatrix4x4 moved;
            moved.translate(x, y, z);
            moved *= node.transformation;
            node.transformation = moved;
            node.origTransformation = moved;
        }
    }
    Q_EMIT updateView();
}

} // namespace ka

#include "docks/NodeBoxCache.h"

#include "model/ModelMetaData.h"
#include "model/NodeWalk.h"

#include <algorithm>

namespace ka {

AABoundingBox NodeBoxCache::NodeBox(const Model& model, int nodeIndex, const QMatrix4x4& parent,
                                    const Model::Overrides& overrides)
{
    if (model.metadata.modelType == ModelMetaData::Flexible)
        return model.NodeBoundingBox(nodeIndex, parent, overrides, QVector<int>());
    AABoundingBox box;
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return box;
    NodeWalk walk(model.nodes, nodeIndex, parent);
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const Node& node = model.nodes[visit.node];
        const auto own = overrides.constFind(node.Id());
        const QMatrix4x4 world = visit.parent * (own == overrides.constEnd() ? node.transformation
                                                                              : node.transformation * own.value());
        for (quint32 meshIndex : node.meshes) {
            if (meshIndex >= quint32(model.meshes.size()))
                continue;
            const Mesh& mesh = model.meshes[int(meshIndex)];
            if (mesh.vertices.isEmpty() || mesh.faces.IsEmpty())
                continue;
            const int count = std::min(int(mesh.faces.HighestIndex()), mesh.vertices.size() - 1) + 1;
            Entry& entry = m_entries[mesh.Id()];
            if (entry.vertices != mesh.vertices.constData() || entry.count != count || entry.world != world) {
                entry.world = world;
                entry.vertices = mesh.vertices.constData();
                entry.count = count;
                entry.box = AABoundingBox();
                entry.box.AddPoints(mesh.vertices, world, 0, count);
                ++m_measured;
            }
            box = box.United(entry.box);
        }
        walk.PushChildren(node.children, world);
    }
    return box;
}

} // namespace ka

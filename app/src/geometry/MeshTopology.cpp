/*
 * Keeps the list of nodes a membrane comes from and lets callers replace it or rename its entries
 * in place.
 */
#include "geometry/MeshTopology.h"

namespace ka {

void MeshTopology::Build(const Model& model, int nodeId)
{
    Build(model, QVector<int>{nodeId});
}

void MeshTopology::Build(const Model& /*model*/, const QVector<int>& nodeIds)
{
    m_nodeIds = nodeIds;
}

void MeshTopology::Refresh(const Model& /*model*/, const QHash<int, QMatrix4x4>& /*worldMatrices*/) {}

void MeshTopology::RemapIds(const QHash<int, int>& map)
{
    // Each entry is looked up once, so with 1→2 and 2→3 a stored 1 becomes 2, not 3.
    for (int& id : m_nodeIds)
        id = map.value(id, id);
}

} // namespace ka

#include "geometry/UnwrapLabel.h"

#include "model/LabelMembrane.h"
#include "model/LabelMeshes.h"
#include "model/MeshTopology.h"
#include "model/Model.h"

#include <QHash>

#include <algorithm>

namespace ka {

QVector<QVector<UnwrappedVertex>> UnwrapLabel(const Model& model, MeshTopology& membrane, const QVector3D& surfacePoint,
                                              const QVector3D& up, float width, float height, int originNodeId,
                                              int originMeshId, int originFace, const QRectF& clipRegion,
                                              bool overlapRight)
{
    // The membrane counts a node's faces from its last mesh; the origin names its own mesh.
    const auto meshStart = membrane.meshFirstFaces.constFind(qMakePair(originNodeId, originMeshId));
    const int face = meshStart == membrane.meshFirstFaces.constEnd()
                         ? originFace
                         : meshStart.value() - membrane.nodeFirstFaces.value(originNodeId, 0) + originFace;
    const QVector<QVector<LabelLayoutPoint>> sides = LabelSurfaceMapping(
        membrane, width, height, surfacePoint, QVector3D(), up, originNodeId, face, clipRegion, overlapRight);
    QHash<int, int> keys;
    auto nodeKey = [&](int nodeId) {
        const auto known = keys.constFind(nodeId);
        if (known != keys.constEnd())
            return known.value();
        const int index = model.NodeIndexFromId(nodeId);
        const int key = index >= 0 ? model.nodes[index].Key() : nodeId;
        keys.insert(nodeId, key);
        return key;
    };
    // One entry per membrane vertex and node key (a welded vertex can join meshes of several
    // nodes), each listing the mesh vertices with their mesh ids.
    auto group = [&](const QVector<LabelLayoutPoint>& side) {
        QVector<UnwrappedVertex> entries;
        for (const LabelLayoutPoint& point : side) {
            if (point.nodeIds.isEmpty())
                continue;
            const int first = entries.size();
            for (int i = 0; i < point.vertexIndices.size(); ++i) {
                // The last node id stands for the rest when the lists differ in length.
                const int key = nodeKey(point.nodeIds[std::min(i, point.nodeIds.size() - 1)]);
                int at = first;
                while (at < entries.size() && entries[at].nodeKey != key)
                    ++at;
                if (at == entries.size())
                    entries.append({key, {}, {}, point.position});
                entries[at].vertexIndices.append(point.vertexIndices[i]);
                entries[at].meshIds.append(point.meshIds.value(i, -1));
            }
        }
        return entries;
    };
    // Each half of the wrap keeps a set of its own wherever it reaches, as the view and the labels'
    // own conversion keep them: a face then takes a set only where all its corners have it, and no
    // face joins corners of the two unfoldings, which part ways where a label reaches round onto
    // itself (or round a narrowing shoulder).
    QVector<QVector<UnwrappedVertex>> sets(2);
    for (int s = 0; s < sides.size() && s < 2; ++s)
        sets[LabelLayoutSlot(s, overlapRight)] = group(sides[s]);
    return sets;
}

} // namespace ka

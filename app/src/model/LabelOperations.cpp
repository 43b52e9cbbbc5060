// The label operations that follow the label's model: valid nodes, the membrane key, identifier
// remapping after a model copy and the upgrade of labels from old files.

#include "model/Label.h"

#include "model/Hash.h"
#include "model/Model.h"

#include <algorithm>
#include <cstring>

namespace ka {

void Label::SetValidNodes(const QVector<uint>& nodeIds)
{
    validNodes = nodeIds;
    std::sort(validNodes.begin(), validNodes.end());
}

quint32 Label::ContentHash() const
{
    QVector<uint> key = validNodes;
    key.append(flags & ShrinkSleeve ? 1u : 2u);
    quint32 gapBits = 0;
    std::memcpy(&gapBits, &gapJumpingDistance, sizeof gapBits);
    key.append(gapBits);
    return HashIntVector(key);
}

void Label::RemapIds(const QHash<uint, uint>& map)
{
    for (quint32& node : validNodes)
        node = map.value(node, node);
    origin.node = map.value(origin.node, origin.node);
    origin.mesh = map.value(origin.mesh, origin.mesh);
}

void Label::UpgradePlacement(Model& model, int version)
{
    if (!origin.valid) {
        const QList<SegmentHit*> hits =
            model.RayIntersect(centre + centrenormal, centre - centrenormal, Model::NoOverrides(), 3);
        const auto nearest = std::min_element(hits.begin(), hits.end(),
                                              [](const SegmentHit* a, const SegmentHit* b) { return a->t < b->t; });
        if (nearest != hits.end()) {
            const SegmentHit& hit = **nearest;
            origin = Origin(uint(hit.nodeId), uint(hit.meshId), hit.faceIndex, hit.weights[0], hit.weights[1],
                            hit.weights[2]);
        }
        qDeleteAll(hits);
    }
    if (version > 1)
        return;
    // Old files kept up in world space: move it into the space of the origin's node.
    QMatrix4x4 toWorld;
    int index = model.NodeIndexFromId(int(origin.node));
    for (int guard = 0; index >= 0 && index < model.nodes.size() && guard <= model.nodes.size(); ++guard) {
        toWorld = model.nodes[index].transformation * toWorld;
        index = model.nodes[index].parent;
    }
    up = QMatrix4x4(toWorld.inverted().normalMatrix()).mapVector(up).normalized();
}

} // namespace ka

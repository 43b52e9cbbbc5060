#include "document/DisplacementTargets.h"

#include "document/Document.h"

namespace ka {

DisplacementTargets GatherDisplacementTargets(const Document& document, const QVector<uint>& selection)
{
    DisplacementTargets targets;
    for (uint id : selection) {
        int kind = Document::NoObject;
        int modelIndex = -1;
        int subIndex = -1;
        document.FindObject(id, &kind, &modelIndex, &subIndex);
        if (modelIndex < 0 || modelIndex >= document.models.size())
            continue;
        DisplacementTarget target{id, modelIndex, kind, subIndex};
        if (kind == Document::NodeObject) {
            const Model& model = document.models[modelIndex];
            if (subIndex < 0 || subIndex >= model.nodes.size() || model.nodes[subIndex].meshes.isEmpty())
                continue;
            target.kind = Document::MeshObject;
            target.subIndex = int(model.nodes[subIndex].meshes.first());
        } else if (kind == Document::ModelObject) {
            target.subIndex = -1;
        } else if (kind != Document::MeshObject && kind != Document::LabelObject) {
            continue;
        }
        targets.insert(target, 0);
    }
    return targets;
}

int CheckDisplacementTargets(const DisplacementTargets& targets)
{
    if (targets.isEmpty())
        return 2;
    return targets.constBegin().value();
}

} // namespace ka

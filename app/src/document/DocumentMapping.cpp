// Base-artwork mapping of ka::Document: texture coordinates projected onto selected nodes over the
// one box that holds them all, so that a pack of several nodes gets one continuous mapping.

#include "document/Document.h"

#include <algorithm>
#include <functional>

namespace ka {

namespace {

using MappingProjection = std::function<void(Model&, int nodeIndex, const AABoundingBox&)>;

// Entry i of a mapping call is the pair modelIndexes[i] and nodeIndexes[i]. The model index is
// tested first because the node count is read from that model.
bool MappingEntryValid(const QVector<Model>& models, int modelIndex, int nodeIndex)
{
    return modelIndex >= 0 && modelIndex < models.size() && nodeIndex >= 0 &&
           nodeIndex < models[modelIndex].nodes.size();
}

// Unites the boxes of all valid entries, each taken over the node and its descendants. It reads
// nodeIndexes at each position of modelIndexes, so the callers compare the two sizes first.
AABoundingBox MappingJointBox(const QVector<Model>& models, const QVector<int>& modelIndexes,
                              const QVector<int>& nodeIndexes, const Model::Overrides& overrides)
{
    AABoundingBox joint;
    for (int i = 0; i < modelIndexes.size(); ++i) {
        if (!MappingEntryValid(models, modelIndexes[i], nodeIndexes[i]))
            continue;
        const Model& model = models[modelIndexes[i]];
        QVector<int> ids{model.nodes[nodeIndexes[i]].Id()};
        model.CollectDescendantIds(nodeIndexes[i], ids);
        joint = joint.United(model.BoundingBox(ids, overrides));
    }
    return joint;
}

} // namespace

namespace {

// Runs the projection on every entry over the joint box and announces each model once.
void MappingApply(Document& document, const QVector<int>& modelIndexes, const QVector<int>& nodeIndexes,
                  const MappingProjection& projection, QVector<uint>& changed)
{
    // Taken once, before any projection, so that each node is mapped against the same box and the
    // pieces join up. The empty overrides leave the matrices of the current frame out of it.
    const AABoundingBox joint = MappingJointBox(document.models, modelIndexes, nodeIndexes, Model::Overrides());
    for (int i = 0; i < modelIndexes.size(); ++i) {
        if (!MappingEntryValid(document.models, modelIndexes[i], nodeIndexes[i]))
            continue;
        Model& model = document.models[modelIndexes[i]];
        projection(model, nodeIndexes[i], joint);
        // Several nodes of one model add its id once: entries (0,3), (0,5) and (2,1) leave the ids
        // of models 0 and 2.
        if (!changed.contains(uint(model.Id())))
            changed.append(uint(model.Id()));
    }
}

} // namespace

void Document::ApplyCylindricalMapping(const QVector<int>& modelIndexes, const QVector<int>& nodeIndexes,
                                       int degrees)
{
    if (modelIndexes.size() != nodeIndexes.size())
        return;
    QVector<uint> changed;
    MappingApply(*this, modelIndexes, nodeIndexes,
                 [degrees](Model& model, int node, const AABoundingBox& box) { model.GenerateUVs(node, box, degrees); },
                 changed);
    // Sent once after the last node is mapped, so each changed model is announced a single time,
    // with its coordinates complete.
    Q_EMIT resetVBOs(changed);
}

void Document::ApplyFrontPlanarMapping(const QVector<int>& modelIndexes, const QVector<int>& nodeIndexes)
{
    if (modelIndexes.size() != nodeIndexes.size())
        return;
    QVector<uint> changed;
    MappingApply(*this, modelIndexes, nodeIndexes,
                 [](Model& model, int node, const AABoundingBox& box) { model.GeneratePlanarUVs(node, box); },
                 changed);
    Q_EMIT resetVBOs(changed);
}

void Document::ApplyBoxMapping(const QVector<int>& modelIndexes, const QVector<int>& nodeIndexes)
{
    if (modelIndexes.size() != nodeIndexes.size())
        return;
    QVector<uint> changed;
    MappingApply(*this, modelIndexes, nodeIndexes,
                 [](Model& model, int node, const AABoundingBox& box) { model.BoxMapNode(node, box); }, changed);
    Q_EMIT resetVBOs(changed);
}

// Maps front and back as two halves with a band between them. The gap is a length in the same
// units as the box's height, and share is the fraction of the texture that each half takes.
void Document::ApplyFrontBackPlanarMapping(float gap, const QVector<int>& modelIndexes,
                                           const QVector<int>& nodeIndexes)
{
    if (modelIndexes.size() != nodeIndexes.size())
        return;
    QVector<uint> changed;
    MappingApply(*this, modelIndexes, nodeIndexes,
                 [gap](Model& model, int node, const AABoundingBox& box) {
                     // Each half spans the box's height; the band between them is gap at that scale:
                     // 1 - 2 share = gap * share / height.
                     const float height = box.valid ? box.maxima.y() - box.minima.y() : 0.0f;
                     // A negative gap counts as none, which keeps share from rising above one
                     // half, where the two halves would overlap.
                     const float g = std::max(0.0f, gap);
                     // With height 100 and gap 50, share is 100 / 250 = 0.4: the halves take 0.8
                     // and the band 0.2, which is 50 * 0.4 / 100. A gap of 0 gives 0.5. A flat or
                     // invalid box also gets 0.5, which avoids dividing by zero.
                     const float share = height > 0.0f ? height / (2.0f * height + g) : 0.5f;
                     model.GenerateTwoSidedUVs(node, box, share);
                 },
                 changed);
    Q_EMIT resetVBOs(changed);
}

// Gives the size of artwork that wraps once around the selection: the circumference of a cylinder
// as wide as the larger of the x and z extents, by the height. Extents of 60, 100 and 40 give
// about 188.5 by 100. Lists of unequal size leave both outputs unwritten.
void Document::SelectionArtworkSize(const QVector<int>& modelIndexes, const QVector<int>& nodeIndexes, float* width,
                                    float* height)
{
    if (modelIndexes.size() != nodeIndexes.size())
        return;
    // Unlike the mappings, this measures the nodes where the current frame places them.
    const AABoundingBox joint = MappingJointBox(models, modelIndexes, nodeIndexes, CurrentFrame().nodeMatrices);
    if (!joint.valid) {
        *width = 0.0f;
        *height = 0.0f;
        return;
    }
    const QVector3D extent = joint.maxima - joint.minima;
    *width = 3.1415927f * std::max(extent.x(), extent.z());
    *height = extent.y();
}

} // namespace ka

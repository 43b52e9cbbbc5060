// Label geometry of the scene renderer: each placed label's coordinates over the meshes it
// covers, kept per label and placement, and the label draw items.

#include "gl/SceneRenderer.h"
#include "gl/ImageBorders.h"

#include "model/LabelMembrane.h"
#include "model/MeshTopology.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "model/Label.h"
#include "model/LabelMeshes.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/SegmentHit.h"

#include <QImage>
#include <QTransform>

#include <algorithm>

namespace ka {

namespace {

// Maps labels onto the meshes they cover and turns the result into transparent draw items.
// UpdateLabelGeometry compares each eligible label's placement hash with the one stored for it
// and, on a difference, rebuilds one LabelPart per covered node together with the label's texture
// matrix. Entries in m_labelGeometry own the parts, while m_nodeLabels holds raw pointers to them
// by node id, so both must change together, which DropLabelParts takes care of. LabelsOnNode looks
// up the parts for a node, and AddLabelItems needs the entry that the update left behind. Entries
// that the current stamp did not reach go away in PurgeLabelGeometry.
constexpr qint32 kLabelSkippedFlags = 0x1 | 0x10 | 0x100;
// Written to both coordinates of a vertex the label does not reach. The texture matrix divides by
// the label size and adds 0.5, so for an unrotated label 4 wide it gives u = 1000 / 4 + 0.5 =
// 250.5, far outside the label's 0 to 1 range.
constexpr float kLabelUncovered = 1000.0f;

/// The node whose labels a node shows: a clone shows those of the node it was duplicated from.
uint LabelLinkNodeId(const Node& node)
{
    // Zero and negative values both mean that the node is no clone. A node with id 12 and
    // cloneSource 5 yields 5. PlaceLabel maps hit nodes in the same way, and the two must agree,
    // or labels placed on a clone would not be found here.
    return node.cloneSource > 0 ? uint(node.cloneSource) : uint(node.Id());
}

/// White inside, opaque black at the outermost pixels: as an opacity map under the label's texture
/// matrix it shows the label's rectangle and nothing around it.
QImage LabelRectangleOpacity()
{
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(Qt::white);
    return AddBlackBorder(image);
}

} // namespace

// The result points into m_labelGeometry, so it must not be kept across calls that add or erase
// entries. It is null for a label that has no entry.
const SceneRenderer::LabelGeometry* SceneRenderer::FindLabelGeometry(uint labelId) const
{
    auto found = m_labelGeometry.constFind(labelId);
    return found == m_labelGeometry.constEnd() ? nullptr : &*found;
}

QMap<int, const SceneRenderer::LabelPart*> SceneRenderer::LabelsOnNode(const Model& model, const Node& node) const
{
    // Keyed by the label's index in model.labels, so iterating the result follows the model's
    // label order, whatever order the parts were created in.
    QMap<int, const LabelPart*> result;
    const uint nodeId = LabelLinkNodeId(node);
    for (auto it = m_nodeLabels.constFind(nodeId); it != m_nodeLabels.constEnd() && it.key() == nodeId; ++it) {
        // Matching by label id turns a part into an index. A part whose label is not in this model
        // finds no match and is left out.
        for (int i = 0; i < model.labels.size(); ++i) {
            if (model.labels[i].id == (*it)->labelId) {
                result.insert(i, *it);
                break;
            }
        }
    }
    return result;
}

void SceneRenderer::DropLabelParts(uint labelId, LabelGeometry& entry)
{
    // Label items point at the parts; a frame that drops parts builds its lists again.
    if (!entry.parts.isEmpty())
        ClearDrawLists();
    // The container is keyed by node id, so finding the parts of one label takes a walk over all
    // of it.
    for (auto it = m_nodeLabels.begin(); it != m_nodeLabels.end();) {
        if ((*it)->labelId == labelId)
            it = m_nodeLabels.erase(it);
        else
            ++it;
    }
    m_labelNodes.remove(labelId);
    // Must come after the loop above, which reads labelId through the raw pointers. Clearing first
    // could free the parts while m_nodeLabels still refers to them.
    entry.parts.clear();
}

// Creates the part with all vertices marked uncovered and registers it under both label and node.
// The label's entry owns it, and the caller gets a plain pointer. Null means that the node is
// unknown or has no mesh, or that the mesh has no vertex array to build on. The coordinate buffers
// come back still locked: UpdateLabelGeometry writes the covered vertices and unlocks them.
SceneRenderer::LabelPart* SceneRenderer::MakeLabelPart(const Model& model, uint labelId, uint nodeId)
{
    const int nodeIndex = model.NodeIndexFromId(int(nodeId));
    if (nodeIndex < 0 || model.nodes[nodeIndex].meshes.isEmpty())
        return nullptr;
    const int meshIndex = int(model.nodes[nodeIndex].meshes.first());
    const ModelBuffers* buffers = FindModelBuffers(uint(model.Id()));
    if (!buffers || meshIndex >= model.meshes.size() || !buffers->arrays.value(meshIndex))
        return nullptr;
    const Mesh& mesh = model.meshes[meshIndex];
    // The highest index used by either face list sets the buffer size, so that each index a face
    // can draw has a coordinate. Faces (0, 1, 2) and (2, 3, 5) give 5 and thus 6 entries; a mesh
    // without faces still gets one.
    uint highest = 0;
    for (const FaceArray* faces : {&mesh.faces, &mesh.facesHD}) {
        for (int f = 0; f < faces->FaceCount(); ++f) {
            const uint* face = faces->Face(f);
            for (int k = 0; k < faces->FaceVertexCount(f); ++k)
                highest = std::max(highest, face[k]);
        }
    }
    QSharedPointer<LabelPart> part(new LabelPart);
    part->labelId = labelId;
    part->nodeId = nodeId;
    part->meshIndex = meshIndex;
    // A mesh without geometry that carries over the UV component counts, the UV flags and whether
    // there are weights. Set 0 is forced to two components, whatever the source mesh has there,
    // because the label coordinates that replace it are pairs of floats.
    part->layout = std::make_shared<Mesh>();
    part->layout->numUVComponents = mesh.numUVComponents;
    part->layout->uvqflags = mesh.uvqflags;
    if (part->layout->numUVComponents.isEmpty())
        part->layout->numUVComponents.append(2);
    part->layout->numUVComponents[0] = 2;
    if (!mesh.weights.isEmpty())
        part->layout->weights = {0.0f};
    const QVector<uchar> attribute = ShaderProgram::DefaultAttributes(QStringLiteral("a_multitexcoord0"));
    const QSharedPointer<VertexArray>& source = buffers->arrays[meshIndex];
    for (int s = 0; s < 2; ++s) {
        part->coordinates[s] = VertexBuffer::Make("2f", qint64(highest) + 1, 1);
        part->coordinates[s]->Lock(2, 0, VertexBuffer::ToEnd);
        for (uint v = 0; v <= highest; ++v)
            part->coordinates[s]->Add(kLabelUncovered, kLabelUncovered);
        // Each coordinate set gets its own clone, since attaching the label's coordinates to the
        // source array would alter how the mesh itself is drawn.
        part->arrays[s] = VertexArray::Clone(source);
        // Bound after the mesh's own buffer, so it takes the place of the mesh's set 0.
        part->arrays[s]->SetVertexBuffer(1, part->coordinates[s], attribute, 0);
        // A label lies over the ordinary faces, not the high-detail ones.
        if (mesh.facesHD.FaceCount(3) > 0)
            part->arrays[s]->SetIndexBuffer(1);
    }
    LabelPart* raw = part.data();
    m_labelGeometry[labelId].parts.insert(nodeId, part);
    m_nodeLabels.insert(nodeId, raw);
    return raw;
}

void SceneRenderer::UpdateLabelGeometry(Model& model, const QHash<int, QMatrix4x4>& nodeTransforms)
{
    // Labels passed over here or by the flag test below keep their old stamp, so
    // PurgeLabelGeometry with the current stamp removes their entries.
    if (model.flags & 0x1)
        return;
    for (int i = 0; i < model.labels.size(); ++i) {
        if (qAsConst(model.labels)[i].flags & kLabelSkippedFlags)
            continue;
        // The label caches its hash; writing to the list only then keeps it shared with copies.
        if (!qAsConst(model.labels)[i].placementHashValid)
            model.labels[i].PlacementHash();
        const Label& label = qAsConst(model.labels)[i];
        const uint hash = label.placementHash;
        // Has to be asked before operator[] creates the entry. It keeps a new entry from being
        // taken for one already handled, should its initial stamp equal m_stamp.
        const bool fresh = !m_labelGeometry.contains(label.id);
        LabelGeometry& entry = m_labelGeometry[label.id];
        // The second draw of a frame (kept draw lists point at the parts) changes nothing.
        if (!fresh && entry.stamp == m_stamp)
            continue;
        // Set before any of the early exits below, so a label that is unchanged or cannot be
        // placed still survives the purge for this stamp.
        entry.stamp = m_stamp;
        entry.modelId = uint(model.Id());
        // Zero stands for "rebuild", which is what InvalidateLabelGeometry stores, so it never
        // counts as a match.
        if (entry.placementHash == hash && entry.placementHash != 0)
            continue;
        // From here on the label has no parts until the steps below succeed. Each continue on the
        // way leaves it without anything to draw.
        DropLabelParts(label.id, entry);

        // A label without an origin is placed on a copy: the models stay as they are and the
        // owner applies what PlacedLabels reports (and marks its document modified).
        const Label* placed = &label;
        Label placedCopy;
        if (!label.origin.valid) {
            placedCopy = label;
            if (!PlaceLabel(model, placedCopy, nodeTransforms))
                continue;
            m_placedLabels.append({uint(model.Id()), label.id, placedCopy.origin, placedCopy.up});
            placed = &placedCopy;
        }
        const Label::Origin& origin = placed->origin;
        const SurfacePointInfo point = model.SurfacePoint(int(origin.node), int(origin.mesh), origin.face, origin.b0,
                                                          origin.b1, origin.b2, -1.0f);
        if (point.faceVertexIndices.isEmpty())
            continue;
        MeshTopology& membrane = model.UpdateShrinkMembrane(*placed, nodeTransforms);
        const QVector3D up = model.LabelWorldUp(*placed);
        const QVector<QVector<LabelLayoutPoint>> sets =
            LabelSurfaceMapping(membrane, placed->width, placed->height, point.position, point.normal, up,
                                int(origin.node), origin.face, placed->clipregion, placed->overlapRight);
        for (int s = 0; s < sets.size() && s < 2; ++s) {
            for (const LabelLayoutPoint& p : sets[s]) {
                // A point can belong to several vertices, paired by position with the node ids.
                // Three vertices with node ids {7, 9} go to nodes 7, 9 and 9. Points without node
                // ids are skipped, because last() needs a non-empty list.
                for (int k = 0; k < p.vertexIndices.size() && !p.nodeIds.isEmpty(); ++k) {
                    // The last node id stands for the rest when the lists differ in length.
                    const uint nodeId = uint(p.nodeIds.value(k, p.nodeIds.last()));
                    // Recorded before the part is looked up, so the set also holds nodes for which
                    // MakeLabelPart returns null.
                    m_labelNodes[label.id].insert(nodeId);
                    const QSharedPointer<LabelPart> existing = entry.parts.value(nodeId);
                    LabelPart* part = existing ? existing.data() : MakeLabelPart(model, label.id, nodeId);
                    if (!part)
                        continue;
                    const int vertex = p.vertexIndices[k];
                    // The buffer ends at the highest index found in the mesh's faces, so indices
                    // beyond it, and negative ones, are dropped. If a vertex occurs twice in a
                    // set, the later point wins.
                    if (vertex >= 0 && vertex < part->coordinates[s]->VertexCount()) {
                        part->coordinates[s]->Set(vertex, p.position);
                        if (s == 0)
                            part->labelPoints.insert(vertex, p.position);
                    }
                }
            }
        }
        // Unlocking waits until both sets are done, since points of one node can be scattered
        // through the lists and write to the same buffer many times.
        for (const QSharedPointer<LabelPart>& part : entry.parts) {
            for (const QSharedPointer<VertexBuffer>& buffer : part->coordinates) {
                if (buffer->IsLocked())
                    buffer->Unlock();
            }
        }
        // Applied to a point in reverse order: rotation in degrees, then scaling, then the shift.
        // On an unrotated 4 by 2 label, (-2, -1) becomes (0, 0) and (2, 1) becomes (1, 1), so the
        // label's centre lands at (0.5, 0.5).
        QMatrix4x4 matrix;
        matrix.translate(0.5f, 0.5f, 0.0f);
        matrix.scale(1.0f / placed->width, 1.0f / placed->height, 1.0f);
        // Any angle turns the label, negative ones too.
        if (placed->rotation != 0.0f)
            matrix.rotate(placed->rotation, 0.0f, 0.0f, 1.0f);
        entry.textureMatrix = matrix;
        // For a label placed on a copy, the stored hash is the copy's. Once ApplyLabelPlacements
        // has given the model's label the same origin and up, a later update can find the hashes
        // equal and keep these parts.
        entry.placementHash = placed == &label ? hash : placedCopy.PlacementHash();
    }
}

// Picks an origin by casting a ray from the current camera towards the centre of the label's valid
// nodes, and takes the nearest hit on a node of the label's membrane. RenderContext must already
// hold the viewport and view matrix of the frame. False means that no hit qualified.
bool SceneRenderer::PlaceLabel(Model& model, Label& label, const QHash<int, QMatrix4x4>& nodeTransforms)
{
    const QRect& viewport = RenderContext::GetViewport();
    QVector3D eye;
    QVector3D direction;
    RenderContext::Unproject(viewport.x() + viewport.width() / 2, viewport.y() + viewport.height() / 2, eye,
                             direction);
    const QVector<int> valid(label.validNodes.begin(), label.validNodes.end());
    const AABoundingBox box = model.BoundingBox(valid, nodeTransforms);
    // Without a valid box the ray aims at the world origin.
    const QVector3D centre = box.valid ? box.Centre() : QVector3D();
    const QVector3D towards = (centre - eye).normalized();
    const QVector3D far = eye + 5000.0f * towards;
    const MeshTopology& membrane = model.UpdateShrinkMembrane(label, nodeTransforms);
    const QVector<int> membraneNodes = membrane.nodeIds;
    QList<SegmentHit*> hits = model.RayIntersect(eye, far, nodeTransforms, 3);
    // Hits are tried from the nearest outwards, so the first acceptable one is the surface facing
    // the camera.
    std::sort(hits.begin(), hits.end(), [](const SegmentHit* a, const SegmentHit* b) { return a->t < b->t; });
    bool placed = false;
    for (const SegmentHit* hit : hits) {
        const int index = model.NodeIndexFromId(hit->nodeId);
        if (index < 0)
            continue;
        const Node& node = model.nodes[index];
        const int nodeId = node.cloneSource > 0 ? node.cloneSource : node.Id();
        if (!membraneNodes.contains(nodeId))
            continue;
        label.origin = Label::Origin(uint(nodeId), uint(hit->meshId), hit->faceIndex, hit->weights[0],
                                     hit->weights[1], hit->weights[2]);
        label.placementHashValid = false;
        const QMatrix4x4& view = RenderContext::GetMatrix(RenderContext::View);
        // The second row of the view matrix is the camera's up direction in world space, so the
        // label stands upright as seen at the moment of placement.
        model.SetLabelWorldUp(label, QVector3D(view(1, 0), view(1, 1), view(1, 2)).normalized());
        placed = true;
        // Leaves the loop instead of returning, because the hits belong to this method and are
        // deleted below.
        break;
    }
    qDeleteAll(hits);
    return placed;
}

bool SceneRenderer::ApplyLabelPlacements(Model& model, const QVector<LabelPlacement>& placements)
{
    bool changed = false;
    for (const LabelPlacement& placement : placements) {
        if (placement.modelId != uint(model.Id()))
            continue;
        for (Label& label : model.labels) {
            // A label that already has an origin keeps it, so applying the same placements twice
            // changes nothing and the second call returns false.
            if (label.id != placement.labelId || label.origin.valid)
                continue;
            label.origin = placement.origin;
            label.up = placement.up;
            label.placementHashValid = false;
            changed = true;
        }
    }
    return changed;
}

void SceneRenderer::InvalidateLabelGeometry(uint modelId)
{
    for (LabelGeometry& entry : m_labelGeometry) {
        // The parts stay alive, because draw items may still point at them. The next
        // UpdateLabelGeometry that handles the label drops and rebuilds them.
        if (entry.modelId == modelId)
            entry.placementHash = 0;
    }
}

void SceneRenderer::PurgeLabelGeometry(qint64 stamp)
{
    for (auto it = m_labelGeometry.begin(); it != m_labelGeometry.end();) {
        if (it->stamp != stamp) {
            // Comes before the erase: it needs the entry's parts, and m_nodeLabels must lose its
            // pointers to them before they are freed.
            DropLabelParts(it.key(), *it);
            it = m_labelGeometry.erase(it);
        } else {
            ++it;
        }
    }
}

void SceneRenderer::AddLabelItems(float depthKey, const Model& model, const Node& node, int meshIndex,
                                  int labelIndex, const LabelPart* part, const QMatrix4x4& world, int pass,
                                  const QSet<uint>& selection)
{
    const Label& label = model.labels[labelIndex];
    const LabelGeometry* entry = FindLabelGeometry(label.id);
    if (!entry || !part)
        return;
    const Mesh& mesh = model.meshes[meshIndex];
    auto item = std::make_unique<DrawItem>();
    item->modelId = uint(model.Id());
    item->meshIndex = meshIndex;
    // The item keeps plain pointers to the node, mesh and part, so these must outlive the draw
    // lists. DropLabelParts clears the lists for that reason.
    item->node = &node;
    item->mesh = &mesh;
    item->kind = (mesh.flags & 0x3c) ? 3 : 2;
    item->flags = selection.contains(label.id) ? 1 : 0;
    item->world = world;
    item->labelGeometry = part;
    item->depthKey = depthKey;
    // Widened to 64 bits so that the pass can sit above the label id in the bake key. Label 7 gets
    // 0x400000007 in pass 4 and 0x200000007 otherwise, which keeps its two materials apart.
    const quint64 id = label.id;
    if (pass == 4) {
        item->labelTextureMatrix = entry->textureMatrix;
        item->cullMode = 2;
        item->baked = BakedMaterial(id | (quint64(4) << 32), label.labelFrontMaterial, label, 1, 0, 0, {});
    } else {
        // Multiplied on the right, so x is negated before the label's own matrix applies. On an
        // unrotated 4 by 2 label, (2, 1) now gives (0, 1) instead of (1, 1).
        QMatrix4x4 mirror;
        mirror.scale(-1.0f, 1.0f, 1.0f);
        // Seen from inside the label is mirrored left to right.
        item->labelTextureMatrix = entry->textureMatrix * mirror;
        item->cullMode = 1;
        const quint64 key = id | (quint64(2) << 32);
        // Asked before BakedMaterial can add the key. The opacity image is flipped in the stored
        // material, so flipping it on each call would turn it back and forth.
        const bool known = m_baked.contains(key);
        if (label.flags & 0x8) {
            item->baked = BakedMaterial(key, label.labelBackMaterial, label, 1, 1, 0, {});
        } else {
            item->baked = BakedMaterial(key, label.labelFrontMaterial, label, 1, 0, 2, {});
            Material::ColourSource opacity = item->baked->material.Source(Material::Opacity);
            if (!known && opacity.valid && opacity.textureenabled && opacity.HasTexture() &&
                !opacity.texturevector.isEmpty()) {
                // Makes up for the mirrored matrix. Where an unrotated label now reads u = 0, the
                // flipped image holds what the original has at u = 1, so the cut-out keeps the
                // front's outline on the surface.
                opacity.SetTexture(opacity.texturevector.first().mirrored(true, false), 0);
                item->baked->material.SetSource(Material::Opacity, opacity);
            }
        }
    }
    // The label parts cover whole meshes: a label without a cut-out or an opacity texture of its
    // own (its bake leaves the opacity a plain value) still ends at its rectangle.
    Material& material = item->baked->material;
    const Material::ColourSource& opacity = material.Source(Material::Opacity);
    if (!(opacity.valid && opacity.textureenabled && opacity.HasTexture())) {
        Material::ColourSource rectangle(LabelRectangleOpacity(), 0);
        rectangle.uwrap = 0;
        rectangle.vwrap = 0;
        material.SetSource(Material::Opacity, rectangle);
    }
    m_transparent.push_back(std::move(item));
}

} // namespace ka

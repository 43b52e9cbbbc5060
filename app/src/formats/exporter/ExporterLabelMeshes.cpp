// Labels turned into export geometry: per covered mesh a front mesh following the surface under
// the label at a small offset, with the label's coordinates, and a mirrored back mesh.

#include "formats/exporter/ExporterUtils.h"

#include "geometry/UnwrapLabel.h"
#include "model/ExportMaterial.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/MeshTopology.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/NodeWalk.h"
#include "model/Progress.h"

namespace ka {

namespace {

// Label flags whose labels are not turned into meshes: base artwork and those left out of the
// membranes.
constexpr qint32 kLabelMeshSkippedFlags = 0x11;
// Two coordinate sets closer than this (squared, at every corner) are one layer of the label.
constexpr float kLabelSetsApart = 0.1f;

// The label's own material baked for one side: mode 1, no modifiers.
Material LabelMeshMaterial(const Material& source, const Label& label, bool back, unsigned int flags,
                           bool generateTextures, const QSize& textureSize)
{
    // Without texture generation the slot is still filled with a plain Material, so each label
    // adds the same number of materials either way and the front and back indices keep their
    // meaning.
    if (!generateTextures)
        return Material(false, false);
    return BakeExportMaterial(source, label, 1, back, flags, {}, textureSize);
}

} // namespace

// Locates the label's origin on the surface, unwraps the shrink membrane around it and stores the
// resulting coordinates by node key, mesh id and vertex index. The model is not const because the
// membrane is updated on the way.
ExporterUtils::LabelUvTable ExporterUtils::LabelVertexUVs(Model& model, const Label& label)
{
    LabelUvTable table;
    const Label::Origin& origin = label.origin;
    const SurfacePointInfo point =
        model.SurfacePoint(int(origin.node), int(origin.mesh), origin.face, origin.b0, origin.b1, origin.b2, -1.0f);
    // An origin that yields no face, or a label without a positive width and height, gives an
    // empty table, and BuildLabelNodeMeshes then finds no node to work on. The size check also
    // protects the divisions by width and height below.
    if (point.faceVertexIndices.isEmpty() || label.width <= 0.0f || label.height <= 0.0f)
        return table;
    MeshTopology& membrane = model.UpdateShrinkMembrane(label, Model::NoOverrides());
    const QVector3D up = model.LabelWorldUp(label);
    const QVector<QVector<UnwrappedVertex>> sets =
        UnwrapLabel(model, membrane, point.position, up, label.width, label.height, int(origin.node),
                    int(origin.mesh), origin.face, label.clipregion, label.overlapRight);

    // Each call multiplies from the right, so a point is rotated first, then scaled, then shifted
    // to the middle of the label. For a label 40 wide and 20 high without rotation, the unwrapped
    // point (10, -5) becomes (10 / 40 + 0.5, -5 / 20 + 0.5) = (0.75, 0.25).
    QMatrix4x4 toLabel;
    toLabel.translate(0.5f, 0.5f, 0.0f);
    toLabel.scale(1.0f / label.width, 1.0f / label.height, 1.0f);
    // Any angle turns the label, as the view draws it.
    if (label.rotation != 0.0f)
        toLabel.rotate(label.rotation, 0.0f, 0.0f, 1.0f);
    // The first set fills slot a of an entry and the second slot b; further sets are ignored. A
    // vertex reached by both sets keeps both coordinates, which is how an overlap survives to
    // LabelFaceCoords.
    for (int s = 0; s < sets.size() && s < 2; ++s) {
        for (const UnwrappedVertex& vertex : sets[s]) {
            const QVector2D uv = toLabel.map(QVector3D(vertex.position, 0.0f)).toVector2D();
            QHash<int, QHash<int, LabelCoordinateEntry>>& node = table[vertex.nodeKey];
            // One unwrapped vertex can stand for several mesh vertices; meshIds and vertexIndices
            // are read in parallel, and an index without a mesh id is filed under -1.
            for (int i = 0; i < vertex.vertexIndices.size(); ++i) {
                LabelCoordinateEntry& entry = node[vertex.meshIds.value(i, -1)][vertex.vertexIndices[i]];
                if (s == 0) {
                    entry.a = uv;
                    entry.setA = true;
                } else {
                    entry.b = uv;
                    entry.setB = true;
                }
            }
        }
    }
    return table;
}

// Returns the label coordinates of one face. Six values are two layers, with corner k of the first
// paired with k + 3 of the second; three values are a single layer.
QVector<QVector2D> ExporterUtils::LabelFaceCoords(const QHash<int, LabelCoordinateEntry>& vertices, uint a, uint b,
                                                  uint c, bool* firstIsLowest)
{
    bool firstIsA = false;
    QVector<QVector2D> coords = FaceLabelCoordinates(vertices, a, b, c, &firstIsA);
    if (coords.size() == 6) {
        // The corner that differs most decides. If the worst corner is (0.3, 0) apart, its square
        // 0.09 is under the limit and the second layer is dropped; at (0.4, 0) the square is 0.16
        // and both layers stay.
        float largest = 0.0f;
        for (int k = 0; k < 3; ++k)
            largest = std::max(largest, (coords[k] - coords[k + 3]).lengthSquared());
        if (largest < kLabelSetsApart)
            coords.resize(3);
    }
    // Each half of the wrap has a set of its own: the one half alone is the only layer there.
    if (firstIsLowest)
        *firstIsLowest = firstIsA || coords.size() == 3;
    return coords;
}

// Walks the nodes from nodeIndex down and, for each covered mesh, appends a front and a back mesh
// to the list under the node's key. They refer to materials firstMaterial and firstMaterial + 1,
// so the caller must have appended that pair in this order.
void ExporterUtils::BuildLabelNodeMeshes(float firstOffset, float secondOffset, const Model& model, int nodeIndex,
                                         const Label& label, const LabelUvTable& coordinates,
                                         const QMatrix4x4& parentMatrix, LabelDoneSet& done, LabelMeshTable& meshes,
                                         int firstMaterial)
{
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return;
    // At least one channel is needed, because slot 0 is written below even when the model's first
    // mesh lists none.
    const int channels = std::max(1, model.meshes.isEmpty() ? 1 : model.meshes[0].numUVComponents.size());
    NodeWalk walk(model.nodes, nodeIndex, parentMatrix);
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const Node& node = model.nodes[visit.node];
        const QMatrix4x4 world = visit.parent * node.transformation;
        // The children are pushed before the node is tested, so a deleted or uncovered node does
        // not hide the nodes beneath it.
        walk.PushChildren(node.children, world);
        const int key = node.Key();
        const auto nodeTable = coordinates.constFind(key);
        if (node.deleted || nodeTable == coordinates.constEnd() || done.contains({key, int(label.id)}))
            continue;

        const float scale = InverseScale(world);
        // The second lift contains the first: at scale 1, offsets of 0.01 and 0.02 give lifts of
        // 0.01 and 0.03.
        const float lifts[2] = {scale * firstOffset, scale * (firstOffset + secondOffset)};
        for (quint32 meshIndex : node.meshes) {
            if (meshIndex >= quint32(model.meshes.size()))
                continue;
            const Mesh& source = model.meshes[int(meshIndex)];
            // Nodes list meshes by index, but the coordinates are keyed by the mesh's Id(), so the
            // lookup has to go through the mesh itself.
            const auto vertexTable = nodeTable->constFind(source.Id());
            if ((source.flags & Mesh::Deleted) || source.primitiveTypes != 4 || vertexTable == nodeTable->constEnd())
                continue;
            QVector<QVector3D> positions, normals, uvs;
            for (int f = 0; f < source.faces.FaceCount(); ++f) {
                if (source.faces.FaceVertexCount(f) != 3)
                    continue;
                const uint* corner = source.faces.Face(f);
                bool firstIsA = false;
                const QVector<QVector2D> label2D =
                    LabelFaceCoords(*vertexTable, corner[0], corner[1], corner[2], &firstIsA);
                if (!label2D.isEmpty())
                    AppendLiftedLabelFace(model, int(meshIndex), corner, label2D, firstIsA, lifts, positions, normals,
                                          uvs);
            }
            if (positions.isEmpty())
                continue;

            Mesh front;
            front.name = label.name;
            front.primitiveTypes = 4;
            LabelTriangleTangents(positions, normals, uvs, front.tangents, front.bitangents);
            front.vertices = positions;
            front.normals = normals;
            front.textureCoords = {uvs};
            front.numUVComponents = QVector<quint32>(channels, 0u);
            front.numUVComponents[0] = 2u;
            // The corners were collected three per triangle without sharing, so the index list is
            // simply 0, 1, 2 and so on. Sharing is left to WeldLabelMesh.
            QVector<uint> triangles(positions.size());
            for (int v = 0; v < triangles.size(); ++v)
                triangles[v] = uint(v);
            front.faces.SetTriangles(triangles.constData(), triangles.size() / 3);
            front.materialIndex = quint32(firstMaterial);
            WeldLabelMesh(front.vertices, front.normals, front.textureCoords, front.numUVComponents, front.tangents,
                          front.bitangents, front.faces);

            // The back is derived from the front only after the weld, so that its vertices and
            // faces match the final ones. Normals and tangents change sign while bitangents stay:
            // the cross product of tangent and bitangent then turns over together with the normal,
            // and the handedness of the frame is kept.
            Mesh back;
            back.name = label.name;
            back.primitiveTypes = 4;
            back.vertices = front.vertices;
            for (const QVector3D& n : front.normals)
                back.normals.append(-n);
            for (const QVector3D& t : front.tangents)
                back.tangents.append(-t);
            back.bitangents = front.bitangents;
            back.textureCoords = front.textureCoords;
            back.numUVComponents = front.numUVComponents;
            back.faces = front.faces.Reversed();
            back.materialIndex = quint32(firstMaterial + 1);
            meshes[key].append(front);
            meshes[key].append(back);
        }
        // Set once all meshes of the node are through, so that a later visit to the same key with
        // this label adds no second pair.
        done.insert({key, int(label.id)});
    }
}

// Builds materials and meshes for the given labels, or for all of them when labelIndices is empty.
// Results are added to what the caller's containers already hold; after a cancel they keep
// whatever was finished by then.
void ExporterUtils::BuildLabelMeshes(float firstOffset, float secondOffset, Model& model,
                                     const QVector<int>& labelIndices, LabelMeshTable& meshes,
                                     QVector<Material>& materials, QHash<int, int>* materialLabels,
                                     bool generateTextures, Progress& progress, const QSize& textureSize)
{
    QVector<int> indices = labelIndices;
    if (indices.isEmpty()) {
        for (int i = 0; i < model.labels.size(); ++i)
            indices.append(i);
    }
    LabelDoneSet done;
    // Three steps are counted per label: front material, back material and meshes. A skipped label
    // must take all three as well, or the total would not be reached.
    progress.BeginSection(3 * indices.size(), QString(), __FILE__, __LINE__);
    auto step = [&progress]() {
        progress.Step(QString());
        return !progress.cancelled();
    };
    auto append = [&](const Material& material, const Label& label) {
        materials.append(material);
        if (materialLabels)
            materialLabels->insert(materials.size() - 1, int(label.id));
    };
    for (int index : indices) {
        if (progress.cancelled())
            break;
        if (index < 0 || index >= model.labels.size() || (model.labels[index].flags & kLabelMeshSkippedFlags)) {
            if (!step() || !step() || !step())
                break;
            continue;
        }
        // A copy: the membrane update may add nodes, and the label vector with them.
        const Label label = model.labels[index];
        const LabelUvTable coordinates = LabelVertexUVs(model, label);
        // Taken before the two appends: with five materials already present, the front gets index
        // 5 and the back index 6.
        const int first = materials.size();
        append(LabelMeshMaterial(label.labelFrontMaterial, label, false, 0, generateTextures, textureSize), label);
        if (!step())
            break;
        if (label.flags & Label::DoubleSided)
            append(LabelMeshMaterial(label.labelBackMaterial, label, true, 0, generateTextures, textureSize), label);
        else
            // The front artwork seen from behind.
            append(LabelMeshMaterial(label.labelFrontMaterial, label, false, 2, generateTextures, textureSize), label);
        if (!step())
            break;
        BuildLabelNodeMeshes(firstOffset, secondOffset, model, model.rootNode, label, coordinates, QMatrix4x4(),
                             done, meshes, first);
        if (!step())
            break;
    }
    // The section is closed after a cancel too. finished() is held back while more than one
    // section remains, so a run nested deeper in a larger task does not report the end of the
    // whole.
    progress.EndSection();
    if (progress.Sections().size() <= 1)
        progress.finished();
}

} // namespace ka

#include "templates/displacement/DisplacementEntries.h"

#include "carton/engine/CartonFold.h"
#include "formats/exporter/ExporterUtils.h"
#include "model/Label.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "templates/displacement/DisplacementUVSources.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr qint32 kHiddenMesh = 0x02;
constexpr qint32 kCartonFrontMesh = 0x04;
constexpr qint32 kCartonBackMesh = 0x08;

QVector<QVector3D> LastChannel(const Mesh& mesh)
{
    return mesh.textureCoords.isEmpty() ? QVector<QVector3D>() : mesh.textureCoords.last();
}

bool FacesWithin(const FaceArray& faces, int vertexCount)
{
    for (int f = 0; f < faces.FaceCount(-1); ++f) {
        const uint* face = faces.Face(f);
        for (int i = 0; i < faces.FaceVertexCount(f); ++i) {
            if (face[i] >= uint(vertexCount))
                return false;
        }
    }
    return true;
}

template <typename T>
void PadTo(QVector<T>& list, int size, const T& value)
{
    if (list.isEmpty() || list.size() >= size)
        return;
    const int old = list.size();
    list.resize(size);
    std::fill(list.begin() + old, list.end(), value);
}

} // namespace

QVector<QVector3D> DisplacementEntries::InterpolatePoints(float t, const QVector<QVector3D>& a,
                                                          const QVector<QVector3D>& b)
{
    if (a.size() != b.size())
        return {};
    if (t == 0.0f)
        return a;
    if (t == 1.0f)
        return b;
    QVector<QVector3D> out(a.size());
    for (int i = 0; i < a.size(); ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
    return out;
}

QVector<QVector3D> DisplacementEntries::InterpolateDirections(float t, const QVector<QVector3D>& a,
                                                              const QVector<QVector3D>& b)
{
    QVector<QVector3D> out = InterpolatePoints(t, a, b);
    if (t != 0.0f && t != 1.0f) {
        for (QVector3D& v : out)
            v.normalize();
    }
    return out;
}

void DisplacementEntries::BakeFlexibleModel(Model& model)
{
    if (model.metadata.modelType != ModelMetaData::Flexible)
        return;
    const float t = model.metadata.interpolation;
    for (int i = 0; i < model.meshes.size(); ++i) {
        if (i >= model.animMeshes.size())
            break;
        Mesh& mesh = model.meshes[i];
        const Mesh& anim = model.animMeshes[i];
        const auto matches = [&mesh](const QVector<QVector3D>& own, const QVector<QVector3D>& other) {
            return own.size() == other.size() || own.isEmpty();
        };
        // A blend mesh that does not match its mesh would leave faces over no vertices.
        if (anim.vertices.size() != mesh.vertices.size() || !matches(mesh.normals, anim.normals) ||
            !matches(mesh.tangents, anim.tangents) || !matches(mesh.bitangents, anim.bitangents))
            continue;
        mesh.vertices = InterpolatePoints(t, mesh.vertices, anim.vertices);
        if (!mesh.normals.isEmpty())
            mesh.normals = InterpolateDirections(t, mesh.normals, anim.normals);
        if (!mesh.tangents.isEmpty())
            mesh.tangents = InterpolateDirections(t, mesh.tangents, anim.tangents);
        if (!mesh.bitangents.isEmpty())
            mesh.bitangents = InterpolateDirections(t, mesh.bitangents, anim.bitangents);
    }
    for (Mesh& anim : model.animMeshes)
        anim = Mesh(0);
    model.metadata.modelType = ModelMetaData::Standard;
    model.metadata.interpolation = 0.0f;
}

QHash<int, int> DisplacementEntries::BuildIdMap(const Model& working, const Model& document)
{
    QHash<int, int> map;
    map.insert(working.Id(), document.Id());
    if (working.nodes.size() == document.nodes.size()) {
        for (int i = 0; i < working.nodes.size(); ++i)
            map.insert(working.nodes[i].Id(), document.nodes[i].Id());
    }
    if (working.meshes.size() == document.meshes.size()) {
        for (int i = 0; i < working.meshes.size(); ++i)
            map.insert(working.meshes[i].Id(), document.meshes[i].Id());
    }
    if (working.labels.size() == document.labels.size()) {
        for (int i = 0; i < working.labels.size(); ++i)
            map.insert(int(working.labels[i].id), int(document.labels[i].id));
    }
    return map;
}

int DisplacementEntries::OppositeFaceMesh(const Model& model, int nodeIndex, int meshIndex)
{
    if (meshIndex < 0 || meshIndex >= model.meshes.size() || nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return -1;
    const qint32 flags = model.meshes[meshIndex].flags;
    if (!(flags & (kCartonFrontMesh | kCartonBackMesh)))
        return -1;
    int fold = model.nodes[nodeIndex].parent;
    for (int guard = model.nodes.size(); fold >= 0 && fold < model.nodes.size() && guard > 0; --guard) {
        if (IsCartonFoldNode(model, model.nodes[fold]))
            break;
        fold = model.nodes[fold].parent;
    }
    if (fold < 0 || fold >= model.nodes.size() || !IsCartonFoldNode(model, model.nodes[fold]))
        return -1;
    const qint32 wanted = (flags & kCartonFrontMesh) ? kCartonBackMesh : kCartonFrontMesh;
    // The other side sits beside the mesh's own node: under its parent (a face's fold node, or the
    // group of a hinge strip, whose sides would otherwise be matched with the face's), else
    // further up, but never past the first fold node.
    int level = model.nodes[nodeIndex].parent;
    for (int guard = model.nodes.size(); level >= 0 && level < model.nodes.size() && guard > 0; --guard) {
        for (quint32 child : model.nodes[level].children) {
            if (child >= quint32(model.nodes.size()) || IsCartonFoldNode(model, model.nodes[int(child)]))
                continue;
            for (quint32 m : model.nodes[int(child)].meshes) {
                if (m < quint32(model.meshes.size()) && (model.meshes[int(m)].flags & wanted))
                    return int(m);
            }
        }
        if (IsCartonFoldNode(model, model.nodes[level]))
            break;
        level = model.nodes[level].parent;
    }
    return -1;
}

bool DisplacementEntries::HasDegenerateFace(const Mesh& mesh)
{
    for (int f = 0; f < mesh.faces.FaceCount(-1); ++f) {
        const uint* face = mesh.faces.Face(f);
        if (mesh.faces.FaceVertexCount(f) < 3)
            continue;
        const uint n = uint(mesh.vertices.size());
        if (face[0] >= n || face[1] >= n || face[2] >= n)
            return true;
        const QVector3D& p0 = mesh.vertices[int(face[0])];
        const QVector3D cross =
            QVector3D::crossProduct(mesh.vertices[int(face[1])] - p0, mesh.vertices[int(face[2])] - p0);
        if (cross.length() * 0.5f == 0.0f)
            return true;
    }
    return false;
}

DisplacementMeshEntries DisplacementEntries::BuildMeshEntries(const Model& document, const DisplacementTarget& target)
{
    DisplacementMeshEntries entries;
    auto insert = [&entries](int mesh, int reverse, const QMatrix4x4& world,
                             const QSharedPointer<MeshDisplacer::DisplacementUV>& uv) {
        DisplacementMeshEntry entry;
        entry.reverse = reverse;
        entry.world = world;
        entry.uv = uv;
        entries.insert(mesh, entry);
    };
    auto baseLabel = [](bool seam, bool mirror) {
        return QSharedPointer<MeshDisplacer::DisplacementUV>(new DisplacementUVSourceBaseLabel(seam, mirror));
    };

    if (target.kind == DisplacementTarget::MaterialSource) {
        for (int n = 0; n < document.nodes.size(); ++n) {
            const Node& node = document.nodes[n];
            if (node.deleted)
                continue;
            const QMatrix4x4 world = document.NodeWorldMatrix(n);
            for (quint32 m : node.meshes) {
                if (m >= quint32(document.meshes.size()) || int(document.meshes[int(m)].materialIndex) != target.index)
                    continue;
                insert(int(m), 0, world, baseLabel(true, false));
                const int other = OppositeFaceMesh(document, n, int(m));
                if (other >= 0)
                    insert(other, 1, world, baseLabel(true, true));
            }
        }
        return entries;
    }
    if (target.index < 0 || target.index >= document.labels.size())
        return entries;
    const Label& label = document.labels[target.index];
    if (label.flags & Label::BaseArtwork) {
        const bool seam = (label.flags & Label::ShrinkB) != 0;
        const Layer* layer = target.layerIndex >= 0 && target.layerIndex < label.layers.size()
                                 ? &label.layers[target.layerIndex]
                                 : nullptr;
        for (int n = 0; n < document.nodes.size(); ++n) {
            const Node& node = document.nodes[n];
            if (node.deleted || node.baseArtworkIndex != target.index)
                continue;
            const QMatrix4x4 world = document.NodeWorldMatrix(n);
            for (quint32 mm : node.meshes) {
                const int m = int(mm);
                if (m >= document.meshes.size() || entries.contains(m))
                    continue;
                const Mesh& mesh = document.meshes[m];
                if (mesh.vertices.size() == 4 && HasDegenerateFace(mesh))
                    continue;
                const int other = OppositeFaceMesh(document, n, m);
                if (mesh.flags & kCartonFrontMesh) {
                    if (layer && !layer->frontLayerArt.isEmpty()) {
                        insert(m, 0, world, baseLabel(seam, false));
                        if (other >= 0)
                            insert(other, 1, world, baseLabel(seam, true));
                    }
                } else if (mesh.flags & kCartonBackMesh) {
                    if (layer && !layer->backLayerArt.isEmpty()) {
                        insert(m, 1, world, baseLabel(seam, true));
                        if (other >= 0)
                            insert(other, 0, world, baseLabel(seam, false));
                    }
                } else {
                    insert(m, 0, world, baseLabel(seam, false));
                }
            }
        }
        return entries;
    }
    // An ordinary label: its coordinates on the meshes it reaches. The exporter works on a model it
    // may update (the label's membrane), so it gets a copy.
    Model scratch(document);
    const ExporterUtils::LabelUvTable table = ExporterUtils::LabelVertexUVs(scratch, label);
    QList<int> keys = table.keys();
    std::sort(keys.begin(), keys.end());
    for (int key : keys) {
        const QHash<int, QHash<int, LabelCoordinateEntry>>& meshes = table[key];
        for (int n = 0; n < document.nodes.size(); ++n) {
            const Node& node = document.nodes[n];
            if (node.deleted || node.Key() != key)
                continue;
            const QMatrix4x4 world = document.NodeWorldMatrix(n);
            for (quint32 mm : node.meshes) {
                const int m = int(mm);
                if (m >= document.meshes.size() || entries.contains(m))
                    continue;
                const auto vertices = meshes.constFind(document.meshes[m].Id());
                if (vertices == meshes.constEnd())
                    continue;
                insert(m, 0, world, QSharedPointer<MeshDisplacer::DisplacementUV>(
                                        new DisplacementUVSourceLabelUVs(*vertices, false)));
                const int other = OppositeFaceMesh(document, n, m);
                if (other >= 0)
                    insert(other, 1, world, QSharedPointer<MeshDisplacer::DisplacementUV>(
                                                new DisplacementUVSourceLabelUVs(*vertices, true)));
            }
        }
    }
    return entries;
}

DisplacementMeshEntries DisplacementEntries::BuildLabelMeshes(const Model& document, const DisplacementTarget& target,
                                                              Model& working)
{
    DisplacementMeshEntries entries;
    if (target.kind != DisplacementTarget::LabelSource || target.index < 0 || target.index >= document.labels.size() ||
        (document.labels[target.index].flags & Label::BaseArtwork) || target.index >= working.labels.size())
        return entries;
    const Label& label = document.labels[target.index];
    Model scratch(document);
    ExporterUtils::LabelMeshTable table;
    QVector<Material> unused;
    Progress idle;
    ExporterUtils::BuildLabelMeshes(0.05f, 0.05f, scratch, {target.index}, table, unused, nullptr, false, idle);
    QList<int> keys = table.keys();
    std::sort(keys.begin(), keys.end());
    for (int key : keys) {
        const QVector<Mesh>& pieces = table[key];
        int source = -1;
        for (int n = 0; n < document.nodes.size() && source < 0; ++n) {
            if (!document.nodes[n].deleted && document.nodes[n].Key() == key)
                source = n;
        }
        if (source < 0 || source >= working.nodes.size() || pieces.isEmpty())
            continue;
        Node node;
        node.AssignAsNew(working.nodes[source]);
        node.cloneSource = 0;
        // The new node carries the label piece only: children copied along would be drawn twice.
        node.children.clear();
        Mesh piece = pieces.first();
        piece.AssignAsNew(pieces.first());
        piece.flags |= kHiddenMesh;
        working.materials.append(label.labelFrontMaterial);
        piece.materialIndex = quint32(working.materials.size() - 1);
        working.meshes.append(piece);
        node.meshes = {quint32(working.meshes.size() - 1)};
        node.baseArtworkIndex = target.index;
        working.labels[target.index].flags |= Label::BaseArtwork;
        const int parent = working.nodes[source].parent;
        if (parent < 0) {
            // Under the source node itself, whose transformation already applies.
            node.parent = source;
            node.transformation = QMatrix4x4();
            node.origTransformation = QMatrix4x4();
        } else {
            node.parent = parent;
        }
        working.nodes.append(node);
        const int added = working.nodes.size() - 1;
        working.nodes[node.parent].children.append(quint32(added));
        DisplacementMeshEntry entry;
        entry.world = working.NodeWorldMatrix(added);
        entry.uv = QSharedPointer<MeshDisplacer::DisplacementUV>(new DisplacementUVSourceBaseLabel(false, false));
        entries.insert(working.meshes.size() - 1, entry);
    }
    return entries;
}

bool DisplacementEntries::AnyCartonFaceMesh(const Model& model, const DisplacementMeshEntries& entries)
{
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (it.key() >= 0 && it.key() < model.meshes.size() &&
            (model.meshes[it.key()].flags & (kCartonFrontMesh | kCartonBackMesh)))
            return true;
    }
    return false;
}

void DisplacementEntries::TransformPoints(const QVector<QVector3D>& source, QVector<QVector3D>& target,
                                          const QMatrix4x4& m)
{
    if (m.isIdentity()) {
        target = source;
        return;
    }
    target.resize(source.size());
    for (int i = 0; i < source.size(); ++i)
        target[i] = m.map(source[i]);
}

void DisplacementEntries::TransformDirections(const QVector<QVector3D>& source, QVector<QVector3D>& target,
                                              const QMatrix4x4& m)
{
    if (m.isIdentity()) {
        target = source;
        return;
    }
    target.resize(source.size());
    for (int i = 0; i < source.size(); ++i)
        target[i] = m.map(source[i]).normalized();
}

Mesh DisplacementEntries::MakeWorldMesh(const Mesh& mesh, const QMatrix4x4& world)
{
    Mesh copy;
    copy.AssignAsNew(mesh);
    if (copy.facesHD.FaceCount(-1) > 0) {
        copy.faces = copy.facesHD;
        copy.facesHD = FaceArray();
    }
    const int n = copy.vertices.size();
    if (copy.tangents.size() < n)
        copy.tangents.resize(n);
    if (copy.bitangents.size() < n)
        copy.bitangents.resize(n);
    if (!world.isIdentity()) {
        QMatrix4x4 normal(world.normalMatrix());
        TransformPoints(copy.vertices, copy.vertices, world);
        TransformDirections(copy.normals, copy.normals, normal);
        TransformDirections(copy.tangents, copy.tangents, normal);
        TransformDirections(copy.bitangents, copy.bitangents, normal);
    }
    return copy;
}

void DisplacementEntries::TakeResult(const Mesh& result, const QMatrix4x4& world, Mesh& mesh)
{
    const QMatrix4x4 inverse = world.inverted();
    const QMatrix4x4 normal(inverse.normalMatrix());
    TransformPoints(result.vertices, mesh.vertices, inverse);
    TransformDirections(result.normals, mesh.normals, normal);
    TransformDirections(result.tangents, mesh.tangents, normal);
    TransformDirections(result.bitangents, mesh.bitangents, normal);
    for (int c = 0; c < result.textureCoords.size(); ++c) {
        if (c < mesh.textureCoords.size())
            mesh.textureCoords[c] = result.textureCoords[c];
        else
            mesh.textureCoords.append(result.textureCoords[c]);
    }
    mesh.weights = result.weights;
    mesh.facesHD = result.faces;
    const int n = mesh.vertices.size();
    // The displacer keeps every source vertex at its index, so the mesh's own faces stay valid;
    // should a result ever renumber them, its faces take their place rather than name vertices
    // that are gone.
    if (!FacesWithin(mesh.faces, n))
        mesh.faces = result.faces;
    for (QVector<QColor>& colours : mesh.colors)
        PadTo(colours, n, colours.isEmpty() ? QColor(Qt::white) : colours.last());
    for (QVector<QVector3D>& channel : mesh.textureCoords)
        PadTo(channel, n, QVector3D());
    PadTo(mesh.uvqflags, n, qint32(0));
}

void DisplacementEntries::Restore(Model& model, int meshIndex, DisplacementMeshEntry& entry)
{
    if (!entry.modified || meshIndex < 0 || meshIndex >= model.meshes.size())
        return;
    model.meshes[meshIndex] = entry.undisplaced;
    entry.modified = false;
}

bool DisplacementEntries::Update(Model& model, DisplacementMeshEntries& entries, MeshDisplacer& displacer,
                                 bool applyInverse, QVector<int>& displacedIds, Progress& progress)
{
    displacedIds.clear();
    progress.BeginSection(entries.size(), QString(), __FILE__, __LINE__);
    bool cancelled = false;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const int m = it.key();
        DisplacementMeshEntry& entry = it.value();
        if (m < 0 || m >= model.meshes.size()) {
            progress.Step();
            continue;
        }
        if (!applyInverse && entry.reverse == 1) {
            Restore(model, m, entry);
            progress.Step();
            continue;
        }
        if (!entry.hasWorking) {
            // The geometry as it was before any change: an entry restored earlier is whole again.
            const Mesh& source = entry.modified ? entry.undisplaced : model.meshes[m];
            entry.working = MakeWorldMesh(source, entry.world);
            entry.hasWorking = true;
            if (entry.uv && entry.uv->SourceKind() == 1)
                static_cast<DisplacementUVSourceBaseLabel*>(entry.uv.data())
                    ->Setup(entry.working.faces, LastChannel(entry.working));
        }
        Mesh out;
        const bool displaced = displacer.Displace(entry.working, entry.uv.data(), entry.reverse == 1, out, progress);
        if (progress.cancelled()) {
            cancelled = true;
            break;
        }
        if (!displaced) {
            Restore(model, m, entry);
        } else {
            if (!entry.modified)
                entry.undisplaced = model.meshes[m];
            Mesh& mesh = model.meshes[m];
            mesh = entry.undisplaced;
            TakeResult(out, entry.world, mesh);
            entry.modified = true;
            displacedIds.append(mesh.Id());
        }
        progress.Step();
    }
    if (cancelled) {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            Restore(model, it.key(), it.value());
        return false;
    }
    progress.EndSection();
    if (progress.Sections().size() <= 1)
        progress.finished();
    return true;
}

} // namespace ka

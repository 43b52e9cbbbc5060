#include "shrink/ContentsModel.h"

#include "model/Mesh.h"
#include "model/Model.h"
#include "model/NodeModifier.h"
#include "geometry/VertexWelder.h"

#include <QVector3D>

namespace ka {

namespace {

struct ContentsBatch
{
    qint64 vertices = 0;
    qint64 faces = 0;
    qint64 indices = 0;
};

bool IsContentsMesh(const Mesh& mesh)
{
    return (mesh.flags & (Mesh::Deleted | Mesh::Detach)) == 0 && mesh.primitiveTypes == 4 && !mesh.vertices.isEmpty();
}

// Depth-first over the node tree, a node's own meshes before its children. The depth guard keeps a
// damaged tree with a cycle from recursing without end.
template <typename Visit>
void WalkContentsNodes(const Model& model, int nodeIndex, int depth, const QMatrix4x4& parentMatrix,
                       const Visit& visit)
{
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size() || depth > model.nodes.size())
        return;
    const QMatrix4x4 world = visit(nodeIndex, parentMatrix);
    for (quint32 child : model.nodes[nodeIndex].children)
        WalkContentsNodes(model, int(child), depth + 1, world, visit);
}

// The matrix that places vertices weighted below 1: the second recorded fold ancestor above the node.
QMatrix4x4 SecondFoldMatrix(const Model& model, int nodeIndex, const QHash<int, QMatrix4x4>& recorded)
{
    int passed = 0;
    int guard = 0;
    for (int n = model.nodes[nodeIndex].parent; n >= 0 && n < model.nodes.size() && guard <= model.nodes.size();
         n = model.nodes[n].parent, ++guard) {
        const auto it = recorded.constFind(model.nodes[n].Id());
        if (it == recorded.constEnd())
            continue;
        if (passed++ == 1)
            return *it;
    }
    return QMatrix4x4();
}

void AppendContentsMesh(const Model& model, int meshIndex, int nodeIndex, const QMatrix4x4& world,
                        const QHash<int, QMatrix4x4>& recorded, Mesh& out)
{
    const Mesh& mesh = model.meshes[meshIndex];
    const int offset = out.vertices.size();
    const float t = model.metadata.interpolation;
    if (model.metadata.modelType == ModelMetaData::Flexible && t != 0.0f) {
        const QVector<QVector3D>* anim =
            meshIndex < model.animMeshes.size() ? &model.animMeshes[meshIndex].vertices : nullptr;
        for (int i = 0; i < mesh.vertices.size(); ++i) {
            const QVector3D& v = mesh.vertices[i];
            const QVector3D a = anim && i < anim->size() ? (*anim)[i] : v;
            out.vertices.append(world.map(v + (a - v) * t));
        }
    } else if (!mesh.weights.isEmpty()) {
        const QMatrix4x4 second = SecondFoldMatrix(model, nodeIndex, recorded);
        for (int i = 0; i < mesh.vertices.size(); ++i) {
            const bool whole = i < mesh.weights.size() && mesh.weights[i] == 1.0f;
            out.vertices.append((whole ? world : second).map(mesh.vertices[i]));
        }
    } else {
        for (const QVector3D& v : mesh.vertices)
            out.vertices.append(world.map(v));
    }
    out.faces.Append(mesh.faces, offset);
}

} // namespace

void BuildContentsModel(float inflate, const std::vector<Model>& models, const std::vector<int>& selected,
                        const QHash<int, QMatrix4x4>& overrides, Model& output, int batchVertexLimit)
{
    auto selectedModels = [&models, &selected](auto&& each) {
        for (int index : selected) {
            if (index >= 0 && size_t(index) < models.size())
                each(models[size_t(index)]);
        }
    };
    auto qualifyingMeshes = [](const Model& model, int nodeIndex, auto&& each) {
        for (quint32 m : model.nodes[nodeIndex].meshes) {
            if (m < quint32(model.meshes.size()) && IsContentsMesh(model.meshes[int(m)]))
                each(int(m));
        }
    };

    std::vector<ContentsBatch> batches;
    selectedModels([&](const Model& model) {
        WalkContentsNodes(model, model.rootNode, 0, QMatrix4x4(), [&](int nodeIndex, const QMatrix4x4& parent) {
            qualifyingMeshes(model, nodeIndex, [&](int m) {
                const Mesh& mesh = model.meshes[m];
                if (batches.empty() || batches.back().vertices >= batchVertexLimit)
                    batches.emplace_back();
                batches.back().vertices += mesh.vertices.size();
                batches.back().faces += mesh.faces.FaceCount(-1);
                batches.back().indices += mesh.faces.IndexCount();
            });
            return parent;
        });
    });

    output = Model();
    selectedModels([&](const Model& model) {
        QHash<int, QMatrix4x4> recorded;
        WalkContentsNodes(model, model.rootNode, 0, QMatrix4x4(), [&](int nodeIndex, const QMatrix4x4& parent) {
            const Node& node = model.nodes[nodeIndex];
            QMatrix4x4 world = parent * node.transformation;
            const auto override = overrides.constFind(node.Id());
            if (override != overrides.constEnd())
                world = world * *override;
            if (node.FindModifier(NodeModifier::Fold))
                recorded.insert(node.Id(), world);
            qualifyingMeshes(model, nodeIndex, [&](int m) {
                const size_t count = size_t(output.meshes.size());
                if (count == 0 || output.meshes.last().vertices.size() == batches[count - 1].vertices) {
                    const ContentsBatch next = count < batches.size() ? batches[count] : ContentsBatch();
                    Mesh fresh(0);
                    fresh.primitiveTypes = 4;
                    fresh.vertices.reserve(int(next.vertices));
                    fresh.faces.Reserve(int(next.faces), int(next.indices));
                    output.meshes.append(fresh);
                }
                AppendContentsMesh(model, m, nodeIndex, world, recorded, output.meshes.last());
            });
            return world;
        });
    });

    Node root;
    root.parent = -1;
    for (int m = 0; m < output.meshes.size(); ++m)
        root.meshes.append(quint32(m));
    output.nodes.append(root);
    output.rootNode = 0;

    if (inflate > 0.0f) {
        for (Mesh& mesh : output.meshes) {
            WeldMeshVertices(mesh);
            InflateMesh(mesh, inflate);
        }
    }
    output.RebuildMeshTrees();
}

void WeldMeshVertices(Mesh& mesh)
{
    QVector3D origin;
    if (!mesh.vertices.isEmpty()) {
        QVector3D lo = mesh.vertices.first();
        QVector3D hi = lo;
        for (const QVector3D& v : mesh.vertices) {
            lo = QVector3D(qMin(lo.x(), v.x()), qMin(lo.y(), v.y()), qMin(lo.z(), v.z()));
            hi = QVector3D(qMax(hi.x(), v.x()), qMax(hi.y(), v.y()), qMax(hi.z(), v.z()));
        }
        origin = (lo + hi) / 2.0f;
    }
    VertexWelder welder(origin, 0.000001f, QVector2D(0.001f, 0.001f));
    welder.Reserve(mesh.vertices.size());
    for (const QVector3D& v : mesh.vertices)
        welder.AddPoint(v);
    mesh.vertices = welder.Points();
    const FaceArray faces = mesh.faces;
    mesh.faces.AssignRemapped(faces, welder.Remap());
}

void InflateMesh(Mesh& mesh, float distance)
{
    QVector<QVector<QVector3D>> directions(mesh.vertices.size());
    const int faceCount = mesh.faces.FaceCount(-1);
    for (int f = 0; f < faceCount; ++f) {
        if (mesh.faces.FaceVertexCount(f) != 3)
            continue;
        const uint* face = mesh.faces.Face(f);
        if (face[0] >= uint(mesh.vertices.size()) || face[1] >= uint(mesh.vertices.size()) ||
            face[2] >= uint(mesh.vertices.size()))
            continue;
        const QVector3D& v0 = mesh.vertices[int(face[0])];
        const QVector3D& v1 = mesh.vertices[int(face[1])];
        const QVector3D& v2 = mesh.vertices[int(face[2])];
        const QVector3D n = QVector3D::crossProduct(v2 - v1, v0 - v1).normalized();
        for (int c = 0; c < 3; ++c) {
            QVector<QVector3D>& list = directions[int(face[c])];
            bool known = false;
            for (const QVector3D& d : list) {
                if (QVector3D::dotProduct(d, n) > 0.99f) {
                    known = true;
                    break;
                }
            }
            if (!known)
                list.append(n);
        }
    }
    for (int i = 0; i < mesh.vertices.size(); ++i) {
        if (directions[i].isEmpty())
            continue;
        QVector3D sum;
        for (const QVector3D& d : directions[i])
            sum += d;
        mesh.vertices[i] += sum.normalized() * distance;
    }
}

} // namespace ka

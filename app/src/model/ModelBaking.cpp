#include "model/Model.h"

#include <QSet>

#include <cmath>

namespace ka {

namespace {

// t is not 0 (a NaN counts as not 0).
bool BakingBlendActive(const Model& model)
{
    return model.metadata.modelType == ModelMetaData::Flexible && !(model.metadata.interpolation == 0.0f);
}

QVector<QVector3D> BakingBlend(const QVector<QVector3D>& base, const QVector<QVector3D>* other, float t,
                               bool normalise)
{
    if (!other || other->size() != base.size())
        return base;
    QVector<QVector3D> result(base.size());
    for (int i = 0; i < base.size(); ++i) {
        const QVector3D v = base[i] + ((*other)[i] - base[i]) * t;
        result[i] = normalise ? v.normalized() : v;
    }
    return result;
}

void BakingPoints(QVector<QVector3D>& points, const QMatrix4x4& matrix)
{
    for (QVector3D& point : points)
        point = matrix.map(point);
}

void BakingDirections(QVector<QVector3D>& directions, const QMatrix3x3& normalMatrix)
{
    for (QVector3D& d : directions) {
        const float* m = normalMatrix.constData(); // column-major
        d = QVector3D(m[0] * d.x() + m[3] * d.y() + m[6] * d.z(), m[1] * d.x() + m[4] * d.y() + m[7] * d.z(),
                      m[2] * d.x() + m[5] * d.y() + m[8] * d.z())
                .normalized();
    }
}

void BakingMesh(Mesh& mesh, const QMatrix4x4& matrix, const QMatrix3x3& normalMatrix)
{
    BakingPoints(mesh.vertices, matrix);
    BakingDirections(mesh.normals, normalMatrix);
    BakingDirections(mesh.tangents, normalMatrix);
    BakingDirections(mesh.bitangents, normalMatrix);
}

QVector3D BakingTurn(const QVector3D& d, const QMatrix3x3& normalMatrix)
{
    QVector<QVector3D> one{d};
    BakingDirections(one, normalMatrix);
    return one[0];
}

} // namespace

const QVector<QVector3D>& Model::CurrentSource(int meshIndex, int channel, bool anim) const
{
    const Mesh& mesh = anim ? animMeshes[meshIndex] : meshes[meshIndex];
    switch (channel) {
    case 0:
        return mesh.vertices;
    case 1:
        return mesh.normals;
    case 2:
        return mesh.tangents;
    default:
        return mesh.bitangents;
    }
}

QVector<QVector3D> Model::CurrentChannel(int meshIndex, int channel) const
{
    const QVector<QVector3D>& base = CurrentSource(meshIndex, channel, false);
    if (!BakingBlendActive(*this) || meshIndex >= animMeshes.size())
        return base;
    return BakingBlend(base, &CurrentSource(meshIndex, channel, true), metadata.interpolation, channel != 0);
}

QVector<QVector3D> Model::CurrentVertices(int meshIndex) const { return CurrentChannel(meshIndex, 0); }
QVector<QVector3D> Model::CurrentNormals(int meshIndex) const { return CurrentChannel(meshIndex, 1); }
QVector<QVector3D> Model::CurrentTangents(int meshIndex) const { return CurrentChannel(meshIndex, 2); }
QVector<QVector3D> Model::CurrentBitangents(int meshIndex) const { return CurrentChannel(meshIndex, 3); }

std::array<QVector3D, 3> Model::CurrentFaceChannel(int meshIndex, int channel, uint a, uint b, uint c) const
{
    const QVector<QVector3D>& base = CurrentSource(meshIndex, channel, false);
    const bool blend = BakingBlendActive(*this) && meshIndex < animMeshes.size();
    const QVector<QVector3D>* other = blend ? &CurrentSource(meshIndex, channel, true) : nullptr;
    std::array<QVector3D, 3> result;
    const uint corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const int v = int(corners[k]);
        QVector3D value = base.value(v);
        if (other && v < other->size()) {
            value += ((*other)[v] - value) * metadata.interpolation;
            if (channel != 0)
                value.normalize();
        }
        result[k] = value;
    }
    return result;
}

std::array<QVector3D, 3> Model::CurrentFaceVertices(int meshIndex, uint a, uint b, uint c) const
{
    return CurrentFaceChannel(meshIndex, 0, a, b, c);
}

std::array<QVector3D, 3> Model::CurrentFaceNormals(int meshIndex, uint a, uint b, uint c) const
{
    return CurrentFaceChannel(meshIndex, 1, a, b, c);
}

void Model::BakeNodeTransforms(const QMatrix4x4& parent)
{
    BakeNodeTransforms(rootNode, parent, parent);
}

void Model::BakeNodeTransforms(int nodeIndex, const QMatrix4x4& meshParent, const QMatrix4x4& animParent)
{
    if (nodeIndex < 0 || nodeIndex >= nodes.size())
        return;
    // A mesh carried by several nodes would be moved once per node: every further node gets
    // its own copy first, so each instance keeps its place.
    QSet<quint32> carried;
    for (Node& node : nodes) {
        for (quint32& mesh : node.meshes) {
            if (mesh >= quint32(meshes.size()))
                continue;
            if (!carried.contains(mesh)) {
                carried.insert(mesh);
                continue;
            }
            Mesh copy;
            copy.AssignAsNew(meshes[int(mesh)]);
            copy.flags = meshes[int(mesh)].flags;
            if (int(mesh) < animMeshes.size() && animMeshes.size() == meshes.size()) {
                Mesh anim;
                anim.AssignAsNew(animMeshes[int(mesh)]);
                anim.flags = animMeshes[int(mesh)].flags;
                animMeshes.append(anim);
            }
            meshes.append(copy);
            mesh = quint32(meshes.size() - 1);
            carried.insert(mesh);
        }
    }
    QSet<int> visited;
    BakeNode(nodeIndex, meshParent, animParent, visited);
    flags |= TreesOutOfDate;
}

void Model::BakeNode(int nodeIndex, const QMatrix4x4& meshParent, const QMatrix4x4& animParent, QSet<int>& visited)
{
    if (nodeIndex < 0 || nodeIndex >= nodes.size() || visited.contains(nodeIndex))
        return;
    visited.insert(nodeIndex);
    const QMatrix4x4 meshMatrix = meshParent * nodes[nodeIndex].transformation;
    const QMatrix4x4 animMatrix = animParent * nodes[nodeIndex].transformation;
    const QMatrix3x3 meshNormals = meshMatrix.normalMatrix();
    const QMatrix3x3 animNormals = animMatrix.normalMatrix();
    for (quint32 m : nodes[nodeIndex].meshes) {
        if (m >= quint32(meshes.size()))
            continue;
        BakingMesh(meshes[int(m)], meshMatrix, meshNormals);
        if (m < quint32(animMeshes.size()))
            BakingMesh(animMeshes[int(m)], animMatrix, animNormals);
    }
    const int id = nodes[nodeIndex].Id();
    for (Label& label : labels) {
        if (!(label.flags & Label::BaseArtwork) && !label.validNodes.isEmpty() && int(label.validNodes.first()) == id)
            label.up = BakingTurn(label.up, meshNormals);
    }
    const QVector<quint32> children = nodes[nodeIndex].children;
    for (quint32 child : children)
        BakeNode(int(child), meshMatrix, animMatrix, visited);
    Node& node = nodes[nodeIndex];
    node.transformation.setToIdentity();
    node.origTransformation.setToIdentity();
    node.m_translation = QVector3D();
    node.rotation = QVector3D();
    node.scaling = QVector3D(1, 1, 1);
}

void Model::CentreOnOrigin()
{
    if (rootNode < 0 || rootNode >= nodes.size())
        return;
    const AABoundingBox box = BoundingBox(Overrides());
    const QVector3D centre = box.valid ? box.Centre() : QVector3D();
    // The centre is a world position: the move goes before the root's own matrix, and into the
    // matrix the user's edits start from, so that the next edit keeps it.
    QMatrix4x4 move;
    move.translate(-centre);
    Node& root = nodes[rootNode];
    root.transformation = move * root.transformation;
    root.origTransformation = move * root.origTransformation;
}

} // namespace ka

// Appending one mesh to another under two matrices: the document's and the point editor's mesh
// merges, the exporters' merging of labels into the base mesh and the carton conversion.

#include "model/Mesh.h"

#include <algorithm>

namespace ka {

namespace {

template <class T>
void MergePadTo(QVector<T>& list, int size, const T& fill)
{
    while (list.size() < size)
        list.append(fill);
    list.resize(size);
}

// Brings list to size entries and appends tail, padded (or cut) to tailSize; gaps hold fill.
template <class T>
void MergeJoinList(QVector<T>& list, int size, const QVector<T>& tail, int tailSize, const T& fill)
{
    MergePadTo(list, size, fill);
    list.reserve(size + tailSize);
    for (int k = 0; k < tailSize; ++k)
        list.append(k < tail.size() ? tail[k] : fill);
}

// A direction list of other mapped onto the end of this mesh's list; the result has one entry per
// vertex when either mesh has the list, and stays empty when neither has.
void MergeDirections(QVector<QVector3D>& list, int n, const QVector<QVector3D>& tail, int m,
                     const QVector<bool>& useA, const QMatrix4x4& normalA, const QMatrix4x4& normalB)
{
    if (list.isEmpty() && tail.isEmpty())
        return;
    MergePadTo(list, n, QVector3D());
    list.reserve(n + m);
    for (int k = 0; k < m; ++k) {
        if (k >= tail.size()) {
            list.append(QVector3D());
            continue;
        }
        list.append((useA[k] ? normalA : normalB).mapVector(tail[k]));
    }
}

} // namespace

void Mesh::Merge(const Mesh& other, const QMatrix4x4& a, const QMatrix4x4& b)
{
    // A copy, so that merging a mesh into itself reads the lists as they were.
    const Mesh source = other;
    const int n = vertices.size();
    const int m = source.vertices.size();

    // Which matrix each vertex of other takes: a for weight 0, b otherwise and without weights.
    QVector<bool> useA(m, false);
    if (!source.weights.isEmpty()) {
        for (int k = 0; k < m && k < source.weights.size(); ++k)
            useA[k] = source.weights[k] == 0.0f;
    }
    const QMatrix4x4 normalA(a.normalMatrix());
    const QMatrix4x4 normalB(b.normalMatrix());

    vertices.reserve(n + m);
    for (int k = 0; k < m; ++k)
        vertices.append((useA[k] ? a : b).map(source.vertices[k]));
    MergeDirections(normals, n, source.normals, m, useA, normalA, normalB);
    MergeDirections(tangents, n, source.tangents, m, useA, normalA, normalB);
    MergeDirections(bitangents, n, source.bitangents, m, useA, normalA, normalB);

    primitiveTypes |= source.primitiveTypes;
    materialIndex = source.materialIndex;
    flags = source.flags;

    // Colour channel j of both meshes becomes one channel; missing colours are opaque white, which
    // leaves the surface colour as it is.
    const QColor white(255, 255, 255, 255);
    const int colourChannels = std::max(colors.size(), source.colors.size());
    colors.resize(colourChannels);
    for (int j = 0; j < colourChannels; ++j) {
        MergeJoinList(colors[j], n, j < source.colors.size() ? source.colors[j] : QVector<QColor>(), m, white);
    }

    // Texture-coordinate channel j likewise, missing coordinates (0, 0, 0).
    const int uvChannels = std::max(textureCoords.size(), source.textureCoords.size());
    textureCoords.resize(uvChannels);
    for (int j = 0; j < uvChannels; ++j) {
        MergeJoinList(textureCoords[j], n,
                      j < source.textureCoords.size() ? source.textureCoords[j] : QVector<QVector3D>(), m,
                      QVector3D());
    }
    // Component counts are other's, per channel; a channel other does not have keeps this mesh's
    // count (2 when neither says). The renderer flags keep one entry per channel.
    if (!numUVComponents.isEmpty() || !source.numUVComponents.isEmpty()) {
        QVector<quint32> counts(uvChannels, 2u);
        for (int j = 0; j < uvChannels; ++j) {
            if (j < source.numUVComponents.size())
                counts[j] = source.numUVComponents[j];
            else if (j < numUVComponents.size())
                counts[j] = numUVComponents[j];
        }
        // Without any channel, other's list is taken as it stands.
        numUVComponents = uvChannels > 0 ? counts : source.numUVComponents;
    }
    if (!uvqflags.isEmpty() || !source.uvqflags.isEmpty()) {
        QVector<qint32> joined(uvChannels, 0);
        for (int j = 0; j < uvChannels; ++j) {
            if (j < uvqflags.size())
                joined[j] = uvqflags[j];
            else if (j < source.uvqflags.size())
                joined[j] = source.uvqflags[j];
        }
        uvqflags = uvChannels > 0 ? joined : uvqflags + source.uvqflags;
    }

    // Weights: kept when this mesh has them (other's appended; a vertex of other without a weight
    // counts 1, the weight of vertices placed by b). This mesh without weights stays without.
    if (!weights.isEmpty()) {
        MergeJoinList(weights, n, source.weights, m, 1.0f);
    }

    if (facesHD.IsEmpty() && !source.facesHD.IsEmpty()) {
        facesHD = faces;
        facesHD.Append(source.facesHD, n);
    } else if (!facesHD.IsEmpty()) {
        facesHD.Append(source.facesHD.IsEmpty() ? source.faces : source.facesHD, n);
    }
    faces.Append(source.faces, n);
}

} // namespace ka

/*
 * Prepares mesh arrays for export: positions and normals as they stand in the current pose, and a
 * weld that merges close vertices and re-indexes the faces. Posing tries the same cases in the
 * same order for positions and normals (fold first, then blend, else the stored array), so the two
 * arrays of one mesh stay matched. Both welds share one path: each source vertex is built, its
 * texture coordinates are trimmed, it enters a grid in source order, and the grid's vertices and
 * index map then give the new arrays and faces. Nothing is kept between calls; the model is only
 * read.
 */
#include "formats/exporter/ExporterUtils.h"

#include "formats/exporter/VertexGrid.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/FaceArray.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/ModelMetaData.h"
#include "model/Node.h"
#include "model/NodeModifier.h"

#include <QQuaternion>

#include <cmath>
#include <functional>

namespace ka {

namespace {

// The fold that a carton panel's hinge vertices (weight 0) are stored against: the node itself or
// its nearest ancestor with a fold modifier; null when the mesh has no weights or no such node.
const Node* ExportFoldNode(const Model& model, const Node& node, const Mesh& mesh)
{
    if (mesh.weights.isEmpty())
        return nullptr;
    const Node* at = &node;
    // The guard only protects against a parent chain that loops.
    for (int guard = 0; at && guard <= model.nodes.size(); ++guard) {
        if (at->FindModifier(NodeModifier::Fold))
            return at;
        // A parent index outside the node list ends the walk, so a root with parent -1 leads to
        // the null return below.
        at = at->parent >= 0 && at->parent < model.nodes.size() ? &model.nodes[at->parent] : nullptr;
    }
    return nullptr;
}

// Inverse of the fold node's placement in the current pose.
QMatrix4x4 ExportFoldCompensation(const Node& fold, const ExporterUtils::Overrides& overrides)
{
    // A fold node without an override gets the identity, which leaves its own transformation alone
    // to be inverted. With a turn of 30 degrees and an override of 60 about the same axis, the
    // result turns by -90. Qt returns the identity for a matrix that can't be inverted, so the
    // vertices then stay where they are.
    return (fold.transformation * overrides.value(fold.Id(), QMatrix4x4())).inverted();
}

// The animation mesh blended into a blended-animation model's mesh; null for other models.
const Mesh* ExportBlendTarget(const Model& model, const Mesh& mesh)
{
    if (model.metadata.modelType != ModelMetaData::Flexible)
        return nullptr;
    // Meshes and animation meshes are paired by position in their lists, so reordering one list
    // alone would blend the wrong shapes. A mesh without a partner is exported unblended.
    const int index = model.MeshIndexFromId(mesh.Id());
    return index >= 0 && index < model.animMeshes.size() ? &model.animMeshes[index] : nullptr;
}

template <typename Vertex>
Vertex ExportWeldVertex(int i, const QVector<QVector3D>& positions, const QVector<QVector3D>& normals,
                        const QVector<QVector<QVector3D>>& channels, int channelCount)
{
    // Only the position must exist at i. A short normal list or a missing channel gives zero
    // vectors instead of an out-of-range read.
    Vertex vertex;
    vertex.position = positions[i];
    vertex.normal = normals.value(i);
    vertex.coords.resize(channelCount);
    for (int c = 0; c < channelCount; ++c)
        vertex.coords[c] = c < channels.size() ? channels[c].value(i) : QVector3D();
    return vertex;
}

// Channels before the first count of 0, each with its coordinates kept to its component count.
int ExportChannelCount(const QVector<quint32>& componentCounts)
{
    // Counts of {2, 3, 0, 2} give 2: the first zero ends the list, and the channel behind it is
    // dropped.
    int count = 0;
    while (count < componentCounts.size() && componentCounts[count] != 0)
        ++count;
    return count;
}

// With two components (0.5, 0.25, 7) becomes (0.5, 0.25, 0), so a leftover value in an unused
// component can't reach the grid and affect the weld. x is kept whatever the count.
QVector3D ExportCoordinate(const QVector3D& c, quint32 components)
{
    return QVector3D(c.x(), components >= 2 ? c.y() : 0.0f, components >= 3 ? c.z() : 0.0f);
}

// Must hold before a weld, because the remap looks up every face index in the grid's index map. An
// empty face list fits without its highest index being asked for.
bool ExportFacesFit(const FaceArray& faces, int vertexCount)
{
    return faces.FaceCount() == 0 || int(faces.HighestIndex()) < vertexCount;
}

// The welds' common part: one grid over every vertex, in order, and the remapped faces.
template <typename Vertex>
BasicVertexGrid<Vertex> ExportWeld(const QVector<QVector3D>& positions, const QVector<QVector3D>& normals,
                                   const QVector<QVector<QVector3D>>& channels,
                                   const QVector<quint32>& componentCounts, const WeldTolerances& tolerances,
                                   const std::function<void(int, Vertex&)>& extra)
{
    const AABoundingBox box(positions, 0, -1);
    BasicVertexGrid<Vertex> grid(box.valid ? (box.minima + box.maxima) * 0.5f : QVector3D(), tolerances);
    const int channelCount = ExportChannelCount(componentCounts);
    // Vertices go in without gaps or reordering, since the faces are later remapped by source
    // index; skipping one here would shift every index after it.
    for (int i = 0; i < positions.size(); ++i) {
        Vertex vertex = ExportWeldVertex<Vertex>(i, positions, normals, channels, channelCount);
        for (int c = 0; c < channelCount; ++c)
            vertex.coords[c] = ExportCoordinate(vertex.coords[c], componentCounts[c]);
        // Runs before the insertion, so the grid receives the vertex with its additional fields
        // already filled.
        if (extra)
            extra(i, vertex);
        grid.Insert(vertex);
    }
    return grid;
}

template <typename Vertex>
void ExportWeldOutputs(const BasicVertexGrid<Vertex>& grid, int channelCount, const FaceArray& faces,
                       QVector<QVector3D>& outPositions, QVector<QVector3D>& outNormals,
                       QVector<QVector<QVector3D>>& outChannels, FaceArray& outFaces)
{
    // Results are collected in locals and assigned at the end, because a caller may pass the same
    // arrays as source and destination. Each channel gets one entry per grid vertex, even where
    // its source was shorter.
    QVector<QVector3D> positions(grid.vertices.size()), normals(grid.vertices.size());
    QVector<QVector<QVector3D>> channels(channelCount, QVector<QVector3D>(grid.vertices.size()));
    for (int k = 0; k < grid.vertices.size(); ++k) {
        positions[k] = grid.vertices[k].position;
        normals[k] = grid.vertices[k].normal;
        for (int c = 0; c < channelCount; ++c)
            channels[c][k] = grid.vertices[k].coords[c];
    }
    FaceArray remapped;
    remapped.AssignRemapped(faces, grid.indexMap);
    outPositions = positions;
    outNormals = normals;
    outChannels = channels;
    outFaces = remapped;
}

WeldTolerances ExportTolerances(float position, float normal, float texture)
{
    // The per-axis tolerances are made positive, while the last two entries pass on the caller's
    // values with their sign.
    const float p = std::abs(position);
    const float t = std::abs(texture);
    return {p, p, p, normal, t, t, t, position, texture};
}

} // namespace

QVector<QVector3D> ExporterUtils::ExportVertices(const Model& model, const Node& node, const Mesh& mesh,
                                                 const Overrides& overrides)
{
    if (const Node* fold = ExportFoldNode(model, node, mesh)) {
        const QMatrix4x4 c = ExportFoldCompensation(*fold, overrides);
        QVector<QVector3D> vertices = mesh.vertices;
        for (int v = 0; v < vertices.size() && v < mesh.weights.size(); ++v) {
            // Only weights of exactly 0 are moved; other vertices, and those past the end of the
            // weights, keep their stored position. Applying the fold's placement on top of this
            // inverse brings a moved vertex back to its stored coordinates.
            if (mesh.weights[v] == 0.0f)
                vertices[v] = c.map(vertices[v]);
        }
        return vertices;
    }
    if (const Mesh* target = ExportBlendTarget(model, mesh)) {
        const float t = model.metadata.interpolation;
        QVector<QVector3D> vertices = mesh.vertices;
        // A linear blend over the vertices both meshes have: from 2 to 6 with t = 0.25 gives 3.
        // Vertices without a partner stay unblended.
        for (int v = 0; v < vertices.size() && v < target->vertices.size(); ++v)
            vertices[v] += (target->vertices[v] - vertices[v]) * t;
        return vertices;
    }
    return mesh.vertices;
}

QVector<QVector3D> ExporterUtils::ExportNormals(const Model& model, const Node& node, const Mesh& mesh,
                                                const Overrides& overrides)
{
    if (const Node* fold = ExportFoldNode(model, node, mesh)) {
        // Normals need the inverse transpose rather than the matrix itself, or uneven scaling
        // would tilt them off their surface. It can change their length, hence the normalizing
        // below.
        const QMatrix4x4 c(ExportFoldCompensation(*fold, overrides).normalMatrix());
        QVector<QVector3D> normals = mesh.normals;
        for (int v = 0; v < normals.size() && v < mesh.weights.size(); ++v) {
            if (mesh.weights[v] == 0.0f)
                normals[v] = c.mapVector(normals[v]).normalized();
        }
        return normals;
    }
    if (const Mesh* target = ExportBlendTarget(model, mesh)) {
        const float t = model.metadata.interpolation;
        QVector<QVector3D> normals = mesh.normals;
        // Turned rather than blended linearly, so that a normal halfway between two directions
        // doesn't shrink.
        for (int v = 0; v < normals.size() && v < target->normals.size(); ++v)
            normals[v] = RotateToward(normals[v], target->normals[v], t).normalized();
        return normals;
    }
    return mesh.normals;
}

// Expects unit vectors, as the dot product is used directly as the cosine of the angle. From (1,
// 0, 0) to (0, 1, 0) the dot is 0, the axis (0, 0, 1) and the angle 90 degrees; t = 0.25 turns a
// by 22.5.
QVector3D ExporterUtils::RotateToward(const QVector3D& a, const QVector3D& b, float t)
{
    const float d = QVector3D::dotProduct(a, b);
    // Written as a negation so that NaN also returns here. Parallel and opposite vectors have no
    // cross product to turn about, and rounding past 1 would make acos give NaN.
    if (!(std::abs(d) < 1.0f))
        return a;
    const QVector3D axis = QVector3D::crossProduct(a, b).normalized();
    const float degrees = float(std::acos(double(d)) * 57.29577951308232);
    const QQuaternion turn =
        QQuaternion::slerp(QQuaternion(), QQuaternion::fromAxisAndAngle(axis, degrees), t);
    return turn.rotatedVector(a);
}

bool ExporterUtils::HasNonDegenerateFace(const QVector<QVector3D>& positions, const FaceArray& faces)
{
    for (int f = 0; f < faces.FaceCount(); ++f) {
        const uint* corner = faces.Face(f);
        if (!corner || faces.FaceVertexCount(f) < 3)
            continue;
        if (int(corner[0]) >= positions.size() || int(corner[1]) >= positions.size()
            || int(corner[2]) >= positions.size())
            continue;
        const QVector3D& p = positions[int(corner[0])];
        // The length of the cross product is twice the triangle's area, so sides of 0.01 at a
        // right angle give 0.0001 and count, while 0.0005 by 0.001 does not. For larger faces only
        // the first three corners are measured.
        const QVector3D cross =
            QVector3D::crossProduct(positions[int(corner[1])] - p, positions[int(corner[2])] - p);
        if (cross.length() > 1e-6f)
            return true;
    }
    return false;
}

void ExporterUtils::WeldForExport(const QVector<QVector3D>& positions, const QVector<QVector3D>& normals,
                                  const QVector<QVector<QVector3D>>& channels,
                                  const QVector<quint32>& componentCounts, const FaceArray& faces,
                                  float positionTolerance, float normalThreshold, float textureTolerance,
                                  QVector<QVector3D>& outPositions, QVector<QVector3D>& outNormals,
                                  QVector<QVector<QVector3D>>& outChannels, FaceArray& outFaces)
{
    const int channelCount = ExportChannelCount(componentCounts);
    // Faces that point past the vertices can't be remapped, so the mesh goes out unwelded. The
    // channel list is still cut to the used channels, so callers get the same channel count on
    // both paths.
    if (!ExportFacesFit(faces, positions.size())) {
        outPositions = positions;
        outNormals = normals;
        outChannels = channels.mid(0, channelCount);
        outFaces = faces;
        return;
    }
    const VertexGrid grid = ExportWeld<WeldVertex>(
        positions, normals, channels, componentCounts,
        ExportTolerances(positionTolerance, normalThreshold, textureTolerance), nullptr);
    ExportWeldOutputs(grid, channelCount, faces, outPositions, outNormals, outChannels, outFaces);
}

void ExporterUtils::WeldLabelMesh(QVector<QVector3D>& positions, QVector<QVector3D>& normals,
                                  QVector<QVector<QVector3D>>& channels, const QVector<quint32>& componentCounts,
                                  QVector<QVector3D>& tangents, QVector<QVector3D>& bitangents, FaceArray& faces)
{
    // The arrays are welded in place; when the faces don't fit, all of them are left untouched.
    if (!ExportFacesFit(faces, positions.size()))
        return;
    const TangentVertexGrid grid = ExportWeld<TangentWeldVertex>(
        positions, normals, channels, componentCounts, ExportTolerances(0.0001f, 0.98f, 0.001f),
        [&](int i, TangentWeldVertex& vertex) {
            vertex.tangent = tangents.value(i);
            vertex.bitangent = bitangents.value(i);
        });
    // Must follow the weld: the lambda above reads these arrays by source index, and from here on
    // they are overwritten by grid index.
    tangents.resize(grid.vertices.size());
    bitangents.resize(grid.vertices.size());
    for (int k = 0; k < grid.vertices.size(); ++k) {
        tangents[k] = grid.vertices[k].tangent;
        bitangents[k] = grid.vertices[k].bitangent;
    }
    // faces is both source and destination of the call below, so the remap reads from a copy.
    const FaceArray input = faces;
    ExportWeldOutputs(grid, ExportChannelCount(componentCounts), input, positions, normals, channels, faces);
}

} // namespace ka

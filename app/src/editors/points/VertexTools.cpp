#include "editors/points/VertexTools.h"

#include "editors/points/PointEditorOps.h"
#include "editors/points/VertexFaceTable.h"
#include "editors/points/WeldGrid.h"
#include "geometry/primitives/AABoundingBox.h"


#include <algorithm>
#include <cmath>
#include <numeric>

namespace ka {
namespace VertexTools {
namespace {

/// One section of ten steps over a list of count items: a step at each tenth, the rest at the end,
/// so a list of fewer than ten items completes like any other.
class TenthSteps
{
public:
    TenthSteps(Progress& progress, int count) : m_progress(progress), m_count(std::max(count, 0))
    {
        m_progress.BeginSection(10, QString());
    }
    ~TenthSteps()
    {
        while (m_steps < 10) {
            m_progress.Step();
            ++m_steps;
        }
        m_progress.EndSection();
    }
    TenthSteps(const TenthSteps&) = delete;
    TenthSteps& operator=(const TenthSteps&) = delete;

    void Item()
    {
        ++m_done;
        while (m_steps < 10 && qint64(m_done) * 10 >= qint64(m_steps + 1) * m_count) {
            m_progress.Step();
            ++m_steps;
        }
    }

private:
    Progress& m_progress;
    int m_count;
    int m_done = 0;
    int m_steps = 0;
};


/// The first three corners of every face, one flat list.
QVector<int> CornerList(const Mesh& mesh)
{
    QVector<int> corners;
    const int faceCount = mesh.faces.FaceCount();
    corners.reserve(3 * faceCount);
    for (int f = 0; f < faceCount; ++f) {
        if (mesh.faces.FaceVertexCount(f) < 3)
            continue;
        const uint* c = mesh.faces.Face(f);
        corners << int(c[0]) << int(c[1]) << int(c[2]);
    }
    return corners;
}

void SetTriangles(Mesh& mesh, const QVector<int>& corners)
{
    QVector<uint> indices(corners.size());
    for (int i = 0; i < corners.size(); ++i)
        indices[i] = uint(corners[i]);
    mesh.faces.SetTriangles(indices.constData(), indices.size() / 3);
}

/// Appends a copy of vertex v with every per-vertex entry it has; returns the copy's index.
int DuplicateVertex(Mesh& mesh, int v)
{
    const int copy = PointEditorOps::AppendVertices(mesh, {mesh.vertices[v]}, {mesh.normals.value(v)});
    if (v < mesh.tangents.size() && copy < mesh.tangents.size())
        mesh.tangents[copy] = mesh.tangents[v];
    if (v < mesh.bitangents.size() && copy < mesh.bitangents.size())
        mesh.bitangents[copy] = mesh.bitangents[v];
    for (QVector<QVector3D>& channel : mesh.textureCoords)
        if (v < channel.size() && copy < channel.size())
            channel[copy] = channel[v];
    for (QVector<QColor>& channel : mesh.colors)
        if (v < channel.size() && copy < channel.size())
            channel[copy] = channel[v];
    if (v < mesh.weights.size() && copy < mesh.weights.size())
        mesh.weights[copy] = mesh.weights[v];
    return copy;
}

} // namespace

MovedPoints AlignPoints(const QVector<int>& points, const QVector<QVector3D>& positions, bool alignX,
                                 bool alignY, bool alignZ, bool alignToFirst)
{
    MovedPoints moved;
    if (positions.isEmpty())
        return moved;
    AABoundingBox box;
    for (const QVector3D& p : positions)
        box.AddPoint(p);
    const QVector3D target = alignToFirst ? positions.first() : box.valid ? box.Centre() : QVector3D();
    for (int i = 0; i < points.size() && i < positions.size(); ++i) {
        const QVector3D& p = positions[i];
        moved.insert(points[i], QVector3D(alignX ? target.x() : p.x(), alignY ? target.y() : p.y(),
                                          alignZ ? target.z() : p.z()));
    }
    return moved;
}

void BreakVertices(Mesh& mesh, const QVector<int>& points, QVector<QVector3D>& reference, Progress& progress)
{
    TenthSteps tenths(progress, points.size());
    QVector<int> corners = CornerList(mesh);
    const int vertexCount = mesh.vertices.size();
    // The corners of every vertex, found once.
    VertexFaceTable cornersOf;
    cornersOf.BuildCorners(corners, vertexCount);
    QVector<uchar> done(vertexCount, 0);
    for (int s : points) {
        tenths.Item();
        if (s < 0 || s >= vertexCount || done[s]) // a vertex listed twice adds nothing the second time
            continue;
        done[s] = 1;
        const int* at = cornersOf.CornersOf(s);
        for (int k = 1; k < cornersOf.CornerCountOf(s); ++k) {
            corners[at[k]] = DuplicateVertex(mesh, s);
            reference.append(mesh.vertices[s]);
        }
    }
    SetTriangles(mesh, corners);
}

float WeldCellSize(const QVector3D& extent, float distance)
{
    const float size = WeldGrid::CellSizeFor(extent, distance, distance);
    return size > 0.0f && std::isfinite(size) ? size : 1.0f;
}

int WeldVertices(Mesh& mesh, const QVector<int>& points, const QVector<QVector3D>& positions, float distance,
                 QVector<QVector3D>& reference, Progress& progress, QVector<int>* vertexTable)
{
    const int vertexCount = mesh.vertices.size();
    const int n = std::min(points.size(), positions.size());
    if (n < 2)
        return 0;
    TenthSteps tenths(progress, n);
    AABoundingBox box;
    for (int k = 0; k < n; ++k)
        box.AddPoint(positions[k]);
    // A point is looked for in its own cell and the 26 around it (the grid the physics mode welds with).
    const WeldGrid grid(positions.mid(0, n), WeldCellSize(box.maxima - box.minima, distance), distance);
    QVector<bool> done(vertexCount, false);
    QVector<QVector<int>> clusters;
    QVector<int> near;
    for (int k = 0; k < n; ++k) {
        tenths.Item();
        const int v = points[k];
        if (v < 0 || v >= vertexCount || done[v])
            continue;
        done[v] = true;
        QVector<int> cluster = {v};
        near.clear();
        grid.ForNear(positions[k], [&near](int c) { near.append(c); });
        std::sort(near.begin(), near.end()); // list order, as one grid cell keeps it
        for (int c : qAsConst(near)) {
            const int w = points[c];
            if (w < 0 || w >= vertexCount || done[w])
                continue;
            if ((mesh.vertices[w] - positions[k]).length() <= distance) {
                cluster.append(w);
                done[w] = true;
            }
        }
        if (cluster.size() > 1)
            clusters.append(cluster);
    }

    QVector<int> corners = CornerList(mesh);
    // The corners of each vertex.
    VertexFaceTable cornersOf;
    cornersOf.BuildCorners(corners, vertexCount);
    QVector<int> keep(vertexCount, 0);
    // Old vertex to the old vertex it became: the locks and the caller's lists follow a merged
    // vertex to its survivor instead of losing it.
    QVector<int> into(vertexCount);
    std::iota(into.begin(), into.end(), 0);
    QVector<QVector3D> moved = mesh.vertices;
    int counted = 0;
    QVector<QVector3D> centres;
    for (QVector<int> cluster : qAsConst(clusters)) {
        AABoundingBox around;
        for (int m : cluster)
            around.AddPoint(mesh.vertices[m]);
        const QVector3D target = around.Centre();
        centres.append(target);
        std::sort(cluster.begin(), cluster.end());
        const int survivor = cluster.first();
        for (int m : cluster) {
            for (int r = 0; r < cornersOf.CornerCountOf(m); ++r) {
                const int i = cornersOf.CornersOf(m)[r];
                if (m != survivor) {
                    keep[m] = -1;
                    into[m] = survivor;
                }
                corners[i] = survivor;
                moved[survivor] = target;
                ++counted;
            }
        }
    }
    if (counted == 0)
        return 0;
    mesh.vertices = moved;
    SetTriangles(mesh, corners);
    int next = 0;
    for (int v = 0; v < vertexCount; ++v)
        keep[v] = keep[v] < 0 ? -1 : next++;
    PointEditorOps::RemapLocks(mesh.constraints, into);
    PointEditorOps::CompactVertices(mesh, keep);
    const MeshRemap cleaned = PointEditorOps::CleanMesh(mesh);
    if (vertexTable)
        *vertexTable = PointEditorOps::ChainTables(PointEditorOps::ChainTables(into, keep), cleaned.vertices);
    reference += centres;
    return counted;
}

} // namespace VertexTools
} // namespace ka

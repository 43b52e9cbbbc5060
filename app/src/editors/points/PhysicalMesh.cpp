/*
 * Builds a reduced mesh in which vertices lying close together are welded into one, and derives
 * from such a mesh the vertex pairs that a net is made of. Build also fills a map from old to new
 * vertex indices, so results on the reduced mesh can be carried back. CollectNetLinks takes pairs
 * from triangle edges, from constraints matched to vertices by position, or from both.
 */
#include "editors/points/PhysicalMesh.h"

#include "editors/points/WeldGrid.h"
#include "model/Progress.h"
#include "model/core/PhysicsConstraint.h"

#include <QSet>

#include <algorithm>

namespace ka {
namespace PhysicalMesh {

namespace {

// Moves the kept values to their new places; newIndex holds -1 for a dropped one. A list that is
// not one value per vertex, such as an absent attribute, is left untouched.
template <typename T>
void Compact(QVector<T>& values, const QVector<int>& newIndex, int kept)
{
    if (values.size() != newIndex.size())
        return;
    QVector<T> out(kept);
    for (int i = 0; i < newIndex.size(); ++i)
        if (newIndex[i] >= 0)
            out[newIndex[i]] = values[i];
    values = out;
}

/// The last vertex at p (WeldGrid::SamePosition), -1 for none.
int LastMatching(const WeldGrid& grid, const QVector<QVector3D>& vertices, const QVector3D& p)
{
    // Keeping the highest index makes the answer independent of the order in which ForNear visits
    // the vertices.
    int last = -1;
    grid.ForNear(p, [&](int i) {
        if (i > last && WeldGrid::SamePosition(vertices[i], p))
            last = i;
    });
    return last;
}

} // namespace

// When cancelled, the returned mesh is empty, map is cleared and cancelled is true, so the caller
// must check the flag before using either.
Mesh Build(const Mesh& mesh, QMap<int, int>& map, float tolerance, Progress& progress, bool& cancelled)
{
    cancelled = false;
    Mesh result = mesh;
    const int vertexCount = mesh.vertices.size();
    QVector<uint> corners;
    corners.reserve(mesh.faces.FaceCount() * 3);
    // Faces with fewer than three corners or with an index out of range are left out, so the code
    // below can index by corner unchecked.
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* face = mesh.faces.Face(f);
        if (mesh.faces.FaceVertexCount(f) < 3)
            continue;
        bool valid = true;
        for (int k = 0; k < 3; ++k)
            valid = valid && face[k] < uint(vertexCount);
        if (valid)
            corners << face[0] << face[1] << face[2];
    }
    // corners is rewritten with new indices further down; the old ones are still needed to find
    // the removed vertices and to fill the map.
    const QVector<uint> original = corners;

    const WeldGrid grid(mesh.vertices, 10.0f, tolerance);
    progress.BeginSection(10, QString());
    // At least 1, since fewer than ten corners would otherwise give a modulo by zero.
    const int pace = std::max(1, int(corners.size() / 10));
    QVector<bool> processed(vertexCount, false);
    QVector<int> redirect(vertexCount);
    for (int i = 0; i < vertexCount; ++i)
        redirect[i] = i;
    QVector<int> cluster;
    auto cancel = [&] {
        if (!progress.cancelled())
            return false;
        cancelled = true;
        progress.EndSection();
        map.clear();
        return true;
    };
    for (int c = 0; c < corners.size(); ++c) {
        // Asking for cancel handles pending events: every 64th corner keeps that off the cost.
        if (c % 64 == 0 && cancel())
            return Mesh();
        if (c > 0 && c % pace == 0)
            progress.Step();
        const int v = int(corners[c]);
        if (processed[v])
            continue;
        processed[v] = true;
        cluster.clear();
        cluster.append(v);
        const QVector3D p = result.vertices[v];
        // Distance is measured to p alone, so clusters do not chain: with tolerance 1 and points
        // at 0, 0.9 and 1.8, starting from 0 welds only the first two. Vertices moved by an
        // earlier weld are already processed and are not picked up again.
        grid.ForNear(p, [&](int w) {
            if (!processed[w] && (result.vertices[w] - p).length() <= tolerance) {
                processed[w] = true;
                cluster.append(w);
            }
        });
        if (cluster.size() < 2)
            continue;
        QVector3D lo = p, hi = p;
        for (int m : qAsConst(cluster))
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], result.vertices[m][k]);
                hi[k] = std::max(hi[k], result.vertices[m][k]);
            }
        // The lowest index survives and moves to the centre of the cluster's bounding box, not to
        // the mean: x values 0, 0.2 and 1 give 0.5.
        const int keep = *std::min_element(cluster.begin(), cluster.end());
        for (int m : qAsConst(cluster))
            redirect[m] = keep;
        result.vertices[keep] = (lo + hi) * 0.5f;
    }
    // Vertices that a corner named and that were welded into another go; the rest keep their
    // order.
    QVector<bool> removed(vertexCount, false);
    for (uint v : qAsConst(original))
        if (redirect[int(v)] != int(v))
            removed[int(v)] = true;
    // If vertex 3 of five was welded into 1, this becomes 0, 1, 2, -1, 3. A surviving vertex
    // redirects to itself and is not removed, so the corners below do not pick up a -1.
    QVector<int> newIndex(vertexCount, -1);
    int kept = 0;
    for (int i = 0; i < vertexCount; ++i)
        if (!removed[i])
            newIndex[i] = kept++;
    for (uint& v : corners)
        v = uint(newIndex[redirect[int(v)]]);
    Compact(result.vertices, newIndex, kept);
    Compact(result.normals, newIndex, kept);
    if (!result.textureCoords.isEmpty())
        Compact(result.textureCoords[0], newIndex, kept);
    Compact(result.tangents, newIndex, kept);
    Compact(result.bitangents, newIndex, kept);
    if (cancel())
        return Mesh();
    result.faces.SetTriangles(corners.constData(), corners.size() / 3);
    if (cancel())
        return Mesh();
    // original and corners still match position by position. Only vertices named by a valid
    // triangle get an entry.
    for (int c = 0; c < original.size(); ++c)
        map.insert(int(original[c]), int(corners[c]));
    progress.EndSection();
    return result;
}

QVector<QPair<int, int>> CollectNetLinks(const Mesh& physical, const QVector<PhysicsConstraint>& locks, int type)
{
    QSet<QPair<int, int>> pairs;
    auto add = [&](int a, int b) {
        // Ordering the pair makes an edge shared by two triangles, seen as (3, 7) and (7, 3),
        // count once. Equal ends occur when welding has collapsed an edge.
        if (a != b)
            pairs.insert(qMakePair(std::min(a, b), std::max(a, b)));
    };
    if (type == EdgesAndLocks || type == EdgesOnly)
        for (int f = 0; f < physical.faces.FaceCount(); ++f) {
            if (physical.faces.FaceVertexCount(f) < 3)
                continue;
            const uint* face = physical.faces.Face(f);
            for (int k = 0; k < 3; ++k)
                add(int(face[k]), int(face[(k + 1) % 3]));
        }
    if ((type == EdgesAndLocks || type == LocksOnly) && !locks.isEmpty()) {
        const WeldGrid grid = WeldGrid::ForSamePosition(physical.vertices);
        for (const PhysicsConstraint& lock : locks) {
            // A constraint counts only if both its ends coincide with a vertex of this mesh;
            // otherwise it adds no link.
            const int a = LastMatching(grid, physical.vertices, lock.point3DA);
            const int b = LastMatching(grid, physical.vertices, lock.point3DB);
            if (a >= 0 && b >= 0)
                add(a, b);
        }
    }
    QVector<QPair<int, int>> list(pairs.begin(), pairs.end());
    // A set's order changes between runs; sorted, the net relaxes the same way every time.
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace PhysicalMesh
} // namespace ka

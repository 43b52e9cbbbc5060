/*
 * Cuts triangle meshes, closes the openings with flat caps, joins an inner wall to an outer one by
 * a ring at the top, and fills a cavity up to a level. The mesh operations share one path:
 * MeshTriangles flattens the active faces, directed edges are collected from them, ChainLoops
 * joins these into 2D loops, TessellatePolygon fills the loops, and the list goes back through
 * SetTriangles. SplitMeshByPlane runs CapMeshAtPlane on both halves, while CutTopOpening does its
 * own chaining in (x, z). Cap and ring vertices are appended at the end, so indices held by the
 * caller stay valid there. The clipping and fill functions near the end rest on InteriorGeometry.
 */
#include "formats/exporter/ExporterUtils.h"

#include "geometry/Tessellation.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/FaceArray.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/core/Plane.h"
#include "templates/interior/InteriorGeometry.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace ka {

namespace {

// Replaces the whole face list. The indices are taken in threes and must not be negative, since
// they are converted to unsigned.
void SetTriangles(FaceArray& faces, const QVector<int>& list)
{
    QVector<uint> indices(list.size());
    std::copy(list.begin(), list.end(), indices.begin());
    faces.SetTriangles(indices.constData(), indices.size() / 3);
}

// Appends one vertex to every per-vertex list the mesh keeps (those as long as its positions).
void AppendVertex(Mesh& mesh, const QVector3D& position, const QVector3D& normal, const QVector3D& texCoord,
                  const QVector3D& tangent, const QVector3D& bitangent)
{
    // The count is taken before anything grows. A list of another length is one the mesh does not
    // keep and is left alone; in a mesh without vertices every empty list matches and starts to be
    // filled.
    const int n = mesh.vertices.size();
    if (mesh.normals.size() == n)
        mesh.normals.append(normal);
    if (mesh.tangents.size() == n)
        mesh.tangents.append(tangent);
    if (mesh.bitangents.size() == n)
        mesh.bitangents.append(bitangent);
    if (!mesh.textureCoords.isEmpty() && mesh.textureCoords[0].size() == n)
        mesh.textureCoords[0].append(texCoord);
    mesh.vertices.append(position);
}

using Point2 = std::pair<double, double>;
using Edge2 = std::pair<Point2, Point2>;

// The tolerance applies to each axis separately, so points 0.00009 apart in both x and y are near
// at 0.0001 although their distance is about 0.00013.
bool Near(const Point2& a, const Point2& b, double tolerance)
{
    return std::fabs(a.first - b.first) <= tolerance && std::fabs(a.second - b.second) <= tolerance;
}

// Shoelace sum, positive for a counter-clockwise loop: (0,0), (1,0), (1,1), (0,1) gives 1, and the
// same points reversed give -1. The modulo closes the loop, so the first point must not be
// repeated at the end.
double SignedArea(const QVector<QVector2D>& loop)
{
    double area = 0.0;
    for (int i = 0; i < loop.size(); ++i) {
        const QVector2D& p = loop[i];
        const QVector2D& q = loop[(i + 1) % loop.size()];
        area += double(p.x()) * double(q.y()) - double(q.x()) * double(p.y());
    }
    return 0.5 * area;
}

// Chains directed segments into closed loops: each loop follows the segments whose start meets
// its end within tolerance, and closes when it comes back to its first point. A loop that finds
// no continuation is bridged to the nearest unused start (when bridge is set) or ends there, so
// the walk always stops.
QVector<QVector<QVector2D>> ChainLoops(const QVector<Edge2>& segments, double tolerance, bool bridge)
{
    QVector<QVector<QVector2D>> loops;
    QVector<bool> used(segments.size(), false);
    // Starts that meet an end exactly, as neighbouring faces' shared corners do, are found through
    // the table; only a gap falls back to the scan within tolerance.
    QMultiHash<QPair<double, double>, int> starts;
    for (int s = segments.size() - 1; s >= 0; --s)
        starts.insert(qMakePair(segments[s].first.first, segments[s].first.second), s);
    // Counts the segments not yet used. Each pass of the inner loop takes one or breaks off, which
    // bounds the walk.
    int remaining = segments.size();
    for (int first = 0; first < segments.size(); ++first) {
        if (used[first])
            continue;
        used[first] = true;
        --remaining;
        QVector<QVector2D> loop{QVector2D(float(segments[first].first.first), float(segments[first].first.second))};
        Point2 end = segments[first].second;
        const Point2 start = segments[first].first;
        // Only the start of each segment is stored. Four edges around a unit square give four
        // points: the last edge ends at the first point, which stops the walk before that point is
        // added again.
        while (!Near(end, start, tolerance) && remaining > 0) {
            loop.append(QVector2D(float(end.first), float(end.second)));
            int next = -1;
            for (auto it = starts.constFind(qMakePair(end.first, end.second));
                 it != starts.constEnd() && it.key() == qMakePair(end.first, end.second); ++it)
                if (!used[it.value()] && (next < 0 || it.value() < next))
                    next = it.value();
            // Runs only when the exact lookup found nothing; the test on next ends it at the first
            // match, so the lowest index wins here as well.
            for (int s = 0; s < segments.size() && next < 0; ++s)
                if (!used[s] && Near(segments[s].first, end, tolerance))
                    next = s;
            if (next < 0 && bridge) {
                // A gap of 1.0e6 or more is not bridged, because a start must be nearer than this
                // to be chosen. The start found is added as a point of its own, since it does not
                // coincide with the end stored just before.
                double best = 1.0e6;
                for (int s = 0; s < segments.size(); ++s) {
                    if (used[s])
                        continue;
                    const double d = std::hypot(segments[s].first.first - end.first,
                                                segments[s].first.second - end.second);
                    if (d < best) {
                        best = d;
                        next = s;
                    }
                }
                if (next >= 0)
                    loop.append(QVector2D(float(segments[next].first.first), float(segments[next].first.second)));
            }
            if (next < 0)
                break;
            used[next] = true;
            --remaining;
            end = segments[next].second;
        }
        // In a chain that stayed open the last end has not been stored yet; without this the final
        // corner would be lost.
        if (!Near(end, start, tolerance))
            loop.append(QVector2D(float(end.first), float(end.second)));
        if (loop.size() >= 3)
            loops.append(loop);
    }
    return loops;
}

} // namespace

// The HD faces take precedence as soon as there are any. Code that reads triangles and writes them
// back has to use this choice both times, or it would change a list other than the one it read.
const FaceArray& ExporterUtils::ActiveFaces(const Mesh& mesh)
{
    return mesh.facesHD.FaceCount() > 0 ? mesh.facesHD : mesh.faces;
}

FaceArray& ExporterUtils::ActiveFaces(Mesh& mesh)
{
    return mesh.facesHD.FaceCount() > 0 ? mesh.facesHD : mesh.faces;
}

// Flattens the active faces to three indices per triangle. Faces with another corner count or an
// index beyond the vertices are left out, so a position in this list does not have to match the
// face number in the mesh.
QVector<int> ExporterUtils::MeshTriangles(const Mesh& mesh)
{
    const FaceArray& faces = ActiveFaces(mesh);
    QVector<int> list;
    const int count = faces.FaceCount();
    list.reserve(3 * count);
    const uint n = uint(mesh.vertices.size());
    for (int f = 0; f < count; ++f) {
        if (faces.FaceVertexCount(f) != 3)
            continue;
        const uint* face = faces.Face(f);
        if (face[0] < n && face[1] < n && face[2] < n)
            list << int(face[0]) << int(face[1]) << int(face[2]);
    }
    return list;
}

// Finds the edges used by exactly one triangle, whichever way they run. For 0 1 2 and 0 2 3 the
// diagonal is met as (2,0) and then as (0,2), counts twice and drops out; (0,1), (1,2), (2,3) and
// (3,0) remain. The separate order list keeps the result in triangle order, which the hash would
// not.
QVector<QPair<int, int>> ExporterUtils::BorderEdges(const QVector<int>& triangles)
{
    QVector<QPair<int, int>> order;
    QHash<QPair<int, int>, int> counts;
    for (int t = 0; t + 2 < triangles.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            const QPair<int, int> edge(triangles[t + e], triangles[t + (e + 1) % 3]);
            const QPair<int, int> back(edge.second, edge.first);
            if (counts.contains(edge))
                ++counts[edge];
            else if (counts.contains(back))
                ++counts[back];
            else {
                counts.insert(edge, 1);
                order.append(edge);
            }
        }
    QVector<QPair<int, int>> border;
    for (const auto& edge : qAsConst(order))
        if (counts.value(edge) == 1)
            border.append(edge);
    return border;
}

// Closes the openings of a mesh at a plane of constant z. The cap is built from triangle edges
// whose two ends lie at height; if these form no loop, the faces stay as they are, although nearby
// vertices have been snapped.
void ExporterUtils::CapMeshAtPlane(float height, Mesh& mesh, const QVector3D& capNormal, const QVector3D& capTexCoord)
{
    constexpr float kSnap = 0.0001f;
    // After the snap the edge test can compare z exactly. With a height of 0, a vertex at 0.00005
    // moves to 0, while one at 0.0002 stays and is not part of the opening.
    for (QVector3D& v : mesh.vertices)
        if (std::fabs(v.z() - height) < kSnap)
            v.setZ(height);
    const QVector<int> triangles = MeshTriangles(mesh);
    // An in-plane edge that another triangle runs the other way is inside the surface (a vertex
    // of the cut lying exactly on the plane, or an in-plane face); only the unmatched ones border
    // an opening. Repeats in one direction count once.
    QVector<Edge2> edges;
    std::set<std::tuple<double, double, double, double>> seen;
    for (int t = 0; t + 2 < triangles.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            const QVector3D& a = mesh.vertices[triangles[t + e]];
            const QVector3D& b = mesh.vertices[triangles[t + (e + 1) % 3]];
            if (a.z() != height || b.z() != height)
                continue;
            const Edge2 edge{{double(a.x()), double(a.y())}, {double(b.x()), double(b.y())}};
            if (edge.first == edge.second)
                continue;
            // The key is made of coordinates rather than vertex indices, so triangles that meet
            // along duplicated vertices are still recognised as neighbours.
            const auto key = std::make_tuple(edge.first.first, edge.first.second, edge.second.first, edge.second.second);
            if (seen.count(key))
                continue;
            seen.insert(key);
            edges.append(edge);
        }
    QVector<Edge2> open;
    for (const Edge2& edge : qAsConst(edges))
        if (!seen.count(std::make_tuple(edge.second.first, edge.second.second, edge.first.first, edge.first.second)))
            open.append(edge);
    QVector<QVector<QVector2D>> loops = ChainLoops(open, double(kSnap), true);
    if (loops.isEmpty())
        return;
    // The loops keep the surface's winding relative to one another, so that the tessellator's
    // positive winding fills the openings and leaves the islands between them (an inner wall's
    // opening) empty; turned together they run counter-clockwise, and the cap's side comes from
    // capNormal alone.
    double area = 0.0;
    // An outer loop of area 100 with an island of -16 sums to 84 and is kept; the same pair wound
    // the other way sums to -84, and every loop is reversed, which preserves their opposition.
    for (const auto& loop : qAsConst(loops))
        area += SignedArea(loop);
    if (area < 0.0)
        for (auto& loop : loops)
            std::reverse(loop.begin(), loop.end());
    QVector<QVector2D> points;
    QVector<uint> indices;
    TessellatePolygon(loops.first(), loops.mid(1), points, indices);
    // The tessellator numbers its points from 0, so its indices are shifted by the vertex count as
    // it is before the cap's points are appended.
    const int base = mesh.vertices.size();
    QVector<int> list = triangles;
    for (int t = 0; t + 2 < indices.size(); t += 3) {
        if (capNormal.z() < 0.0f)
            list << base + int(indices[t + 2]) << base + int(indices[t + 1]) << base + int(indices[t]);
        else
            list << base + int(indices[t]) << base + int(indices[t + 1]) << base + int(indices[t + 2]);
    }
    // The cap gets vertices of its own even where they coincide with the wall's, so the wall keeps
    // its normals along the edge and the cap stays flat shaded.
    for (const QVector2D& p : qAsConst(points))
        AppendVertex(mesh, QVector3D(p.x(), p.y(), height), capNormal, capTexCoord, QVector3D(1, 0, 0),
                     QVector3D(0, 1, 0));
    SetTriangles(ActiveFaces(mesh), list);
}

// Splits one mesh in two and caps both parts. The positive side of the plane stays in the given
// mesh; the rest becomes a new mesh shown by a copy of each node that uses the original. A
// negative index means mesh 0, and an index past the end changes nothing and still returns true.
bool ExporterUtils::SplitMeshByPlane(Model& model, int meshIndex, const Plane& plane)
{
    if (meshIndex < 0)
        meshIndex = 0;
    if (meshIndex >= model.meshes.size())
        return true;
    Mesh& mesh = model.meshes[meshIndex];
    const int vertexCount = mesh.vertices.size();
    // These flags remember which attributes the mesh really has. Missing ones are filled with
    // defaults so that crossing can interpolate all five lists alike, and compact leaves them out
    // of the halves again.
    const bool hasNormals = mesh.normals.size() == vertexCount;
    const bool hasTex = !mesh.textureCoords.isEmpty() && mesh.textureCoords[0].size() == vertexCount;
    const bool hasTangents = mesh.tangents.size() == vertexCount;
    const bool hasBitangents = mesh.bitangents.size() == vertexCount;
    struct Attributes
    {
        QVector<QVector3D> p, n, t, tg, bt;
    } all;
    all.p = mesh.vertices;
    all.n = hasNormals ? mesh.normals : QVector<QVector3D>(vertexCount, QVector3D(0, 0, 1));
    all.t = hasTex ? mesh.textureCoords[0] : QVector<QVector3D>(vertexCount);
    all.tg = hasTangents ? mesh.tangents : QVector<QVector3D>(vertexCount, QVector3D(1, 0, 0));
    all.bt = hasBitangents ? mesh.bitangents : QVector<QVector3D>(vertexCount, QVector3D(0, 1, 0));
    QVector<float> distance(vertexCount);
    for (int v = 0; v < vertexCount; ++v) {
        const float d = plane.Distance(all.p[v]);
        // Distances this small become exactly zero, so the corner counts as lying on the plane and
        // no crossing vertex is made right beside it.
        distance[v] = std::fabs(d) < 1e-5f ? 0.0f : d;
    }
    // One crossing vertex per cut edge, computed from the edge's lower index so that both
    // triangles sharing the edge get the same point and the halves stay closed.
    QHash<QPair<int, int>, int> crossings;
    const auto crossing = [&](int u, int w) {
        const QPair<int, int> key(std::min(u, w), std::max(u, w));
        auto found = crossings.constFind(key);
        if (found != crossings.constEnd())
            return found.value();
        const int a = key.first, b = key.second;
        // The share of the way from a to b: distances of 3 and -1 give 3 / 4 = 0.75. The caller
        // asks only for edges whose ends have strictly opposite signs, so the divisor is not zero.
        const float t = std::fabs(distance[a]) / (std::fabs(distance[a]) + std::fabs(distance[b]));
        const auto lerp = [t, a, b](const QVector<QVector3D>& values) {
            return values[a] + (values[b] - values[a]) * t;
        };
        const int index = all.p.size();
        all.p.append(lerp(all.p));
        all.n.append(lerp(all.n));
        all.t.append(lerp(all.t));
        all.tg.append(lerp(all.tg));
        all.bt.append(lerp(all.bt));
        distance.append(0.0f);
        crossings.insert(key, index);
        return index;
    };
    QVector<int> positive, negative;
    const QVector<int> triangles = MeshTriangles(mesh);
    for (int t = 0; t + 2 < triangles.size(); t += 3) {
        const int corner[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
        bool anyAbove = false, anyBelow = false;
        for (int c : corner) {
            anyAbove |= distance[c] > 0.0f;
            anyBelow |= distance[c] < 0.0f;
        }
        if (!anyBelow && anyAbove) {
            positive << corner[0] << corner[1] << corner[2];
            continue;
        }
        // A triangle lying wholly in the plane sets neither flag and goes to the negative side.
        if (!anyAbove) {
            negative << corner[0] << corner[1] << corner[2];
            continue;
        }
        // Both sides of the triangle in winding order, crossing vertices where the sign changes;
        // on-plane corners belong to both. Each side is convex, so a fan keeps the winding.
        QVector<int> above, below;
        for (int c = 0; c < 3; ++c) {
            const int u = corner[c], w = corner[(c + 1) % 3];
            if (distance[u] >= 0.0f)
                above.append(u);
            if (distance[u] <= 0.0f)
                below.append(u);
            if ((distance[u] > 0.0f && distance[w] < 0.0f) || (distance[u] < 0.0f && distance[w] > 0.0f)) {
                const int x = crossing(u, w);
                above.append(x);
                below.append(x);
            }
        }
        // With corner distances 1, -1, -1 the upper part is corner 0 and the two crossings, one
        // triangle; the lower part is crossing, corner 1, corner 2, crossing, which the fan splits
        // into two.
        for (int j = 1; j + 1 < above.size(); ++j)
            positive << above[0] << above[j] << above[j + 1];
        for (int j = 1; j + 1 < below.size(); ++j)
            negative << below[0] << below[j] << below[j + 1];
    }
    // Writes one half with only the vertices it uses, renumbered in order of first use: the list 7
    // 2 7 becomes 0 1 0.
    const auto compact = [&](const QVector<int>& list, Mesh& half) {
        QHash<int, int> map;
        Attributes out;
        QVector<int> remapped;
        remapped.reserve(list.size());
        for (int old : list) {
            auto found = map.constFind(old);
            if (found == map.constEnd()) {
                found = map.insert(old, out.p.size());
                out.p.append(all.p[old]);
                out.n.append(all.n[old]);
                out.t.append(all.t[old]);
                out.tg.append(all.tg[old]);
                out.bt.append(all.bt[old]);
            }
            remapped.append(found.value());
        }
        half.vertices = out.p;
        half.normals = hasNormals ? out.n : QVector<QVector3D>();
        if (hasTex)
            half.textureCoords[0] = out.t;
        else if (!half.textureCoords.isEmpty())
            half.textureCoords[0].clear();
        half.tangents = hasTangents ? out.tg : QVector<QVector3D>();
        half.bitangents = hasBitangents ? out.bt : QVector<QVector3D>();
        // The new triangles go into faces, so the HD list must be empty; otherwise ActiveFaces
        // would go on returning the uncut surface to the cap step.
        half.facesHD = FaceArray();
        SetTriangles(half.faces, remapped);
    };
    // Has to be taken from the mesh before the upper half is written over it. The vertex data for
    // both halves comes from the lists in all, which compact does not change.
    Mesh lower;
    lower.AssignAsNew(mesh);
    compact(positive, mesh);
    compact(negative, lower);
    // Valid for a plane perpendicular to z: the normal (0, 0, 1) with dist 5 gives 5, and (0, 0,
    // -1) with dist 5 gives -5.
    const float height = plane.dist * plane.normal.z();
    // Each cap faces away from its own half: against the plane normal for the positive side, along
    // it for the other.
    CapMeshAtPlane(height, mesh, -plane.normal, QVector3D());
    CapMeshAtPlane(height, lower, plane.normal, QVector3D());

    // The count is fixed before the loop so that the node copies appended in it are not visited in
    // turn.
    const int nodeCount = model.nodes.size();
    for (int n = 0; n < nodeCount; ++n) {
        if (!model.nodes[n].meshes.contains(quint32(meshIndex)))
            continue;
        Node copy = model.nodes[n];
        // This is the index the lower mesh will have once it is appended at the end of this pass;
        // each node using the mesh gets its own copy of it.
        copy.meshes = {quint32(model.meshes.size())};
        // The children remain with the original node only, or the whole subtree would appear
        // twice.
        copy.children.clear();
        const int index = model.nodes.size();
        int parent = copy.parent;
        if (parent < 0 || parent >= nodeCount) {
            // A parentless node is the root: its copy goes beneath it, already in its frame.
            parent = n;
            copy.parent = n;
            copy.transformation.setToIdentity();
        }
        model.nodes.append(copy);
        model.nodes[parent].children.append(quint32(index));
        // Appending can move the stored meshes, so the reference taken at the top of the function
        // must not be used from here on.
        model.meshes.append(lower);
    }
    model.RebuildMeshTrees();
    return true;
}

// Replaces the flat lid of the outer wall by a ring that runs from the lid's outline to the rim of
// the inner wall. The interior indices count from interiorOffset, the exterior ones from 0, and
// the ring's triangles are added to exterior. When either wall has no usable vertex, nothing is
// changed.
void ExporterUtils::CutTopOpening(Model& model, int meshIndex, QVector<int>& exterior, const QVector<int>& interior,
                                  int interiorOffset)
{
    if (meshIndex < 0 || meshIndex >= model.meshes.size())
        return;
    Mesh& mesh = model.meshes[meshIndex];
    const QVector<QVector3D>& V = mesh.vertices;
    QSet<int> interiorSet, exteriorSet;
    float interiorTop = -INFINITY, exteriorTop = -INFINITY;
    for (int i : interior) {
        const int v = i + interiorOffset;
        if (v < 0 || v >= V.size())
            continue;
        interiorSet.insert(v);
        interiorTop = std::max(interiorTop, V[v].y());
    }
    for (int v : qAsConst(exterior)) {
        if (v < 0 || v >= V.size())
            continue;
        exteriorSet.insert(v);
        exteriorTop = std::max(exteriorTop, V[v].y());
    }
    if (interiorSet.isEmpty() || exteriorSet.isEmpty())
        return;
    const auto inBand = [](float y, float top) { return y > top - 0.01f && y < top + 0.01f; };
    const QVector<int> triangles = MeshTriangles(mesh);
    QVector<Edge2> rim;
    QVector<bool> removed(triangles.size() / 3, false);
    QVector<QVector3D> lid;
    for (int f = 0; f < triangles.size() / 3; ++f) {
        const int* c = triangles.constData() + 3 * f;
        bool rimCandidate = false, lidCandidate = false;
        for (int k = 0; k < 3; ++k) {
            rimCandidate |= inBand(V[c[k]].y(), interiorTop) && interiorSet.contains(c[k]);
            lidCandidate |= inBand(V[c[k]].y(), exteriorTop) && exteriorSet.contains(c[k]);
        }
        // The number of corners at the inner top decides: two form a rim edge, three are a flat
        // face closing the cavity, which is removed, and a single one contributes nothing.
        if (rimCandidate) {
            QVector<Point2> band;
            for (int k = 0; k < 3; ++k)
                if (inBand(V[c[k]].y(), interiorTop))
                    band.append({double(V[c[k]].x()), double(V[c[k]].z())});
            if (band.size() == 2)
                rim.append({band[0], band[1]});
            else if (band.size() == 3)
                removed[f] = true;
        }
        // One corner from the outer wall is enough to make a candidate, but all three must lie at
        // the outer top, so wall triangles that merely touch the edge are kept.
        if (lidCandidate && inBand(V[c[0]].y(), exteriorTop) && inBand(V[c[1]].y(), exteriorTop) &&
            inBand(V[c[2]].y(), exteriorTop)) {
            lid << V[c[0]] << V[c[1]] << V[c[2]];
            removed[f] = true;
        }
    }
    // The lid's border: its undirected edges used once, each in the direction first seen.
    QVector<QVector3D> points;
    QVector<int> corners;
    // BorderEdges compares indices, so corners at equal positions must first share one index;
    // otherwise an inner edge between faces with separate vertices would pass for border.
    for (const QVector3D& p : qAsConst(lid)) {
        int at = points.indexOf(p);
        if (at < 0) {
            at = points.size();
            points.append(p);
        }
        corners.append(at);
    }
    QVector<Edge2> border;
    for (const auto& edge : BorderEdges(corners))
        border.append({{double(points[edge.first].x()), double(points[edge.first].z())},
                           {double(points[edge.second].x()), double(points[edge.second].z())}});
    const QVector<QVector<QVector2D>> outlines = ChainLoops(border, 1e-4, false);
    // The rim edges come from the inner wall's faces in corner order, not winding order, so they
    // may run either way: chain them as undirected.
    QVector<Edge2> rimBoth = rim;
    for (const Edge2& e : qAsConst(rim))
        rimBoth.append({e.second, e.first});
    QVector<QVector<QVector2D>> holes = ChainLoops(rimBoth, 1e-4, false);
    // Each rim edge was chained in both directions: keep one loop per rim.
    QVector<QVector<QVector2D>> rims;
    // A loop is a repeat when its first point lies within 1e-4 of a point already kept; the limit
    // 1e-8 is that distance squared.
    for (const auto& loop : qAsConst(holes)) {
        bool repeat = false;
        for (const auto& kept : qAsConst(rims))
            for (const QVector2D& p : kept)
                repeat = repeat || (loop.first() - p).lengthSquared() < 1e-8f;
        if (!repeat)
            rims.append(loop);
    }
    // Up to here the mesh and the exterior list are only read, so returning without an outline or
    // a rim leaves both unchanged.
    if (outlines.isEmpty() || rims.isEmpty())
        return;
    // The ring is the lid's outline counter-clockwise in (x, z) with the rim clockwise inside it.
    QVector<QVector2D> outline = outlines.first();
    if (SignedArea(outline) < 0.0)
        std::reverse(outline.begin(), outline.end());
    for (auto& hole : rims)
        if (SignedArea(hole) > 0.0)
            std::reverse(hole.begin(), hole.end());
    QVector<QVector2D> ring;
    QVector<uint> ringIndices;
    TessellatePolygon(outline, rims, ring, ringIndices);
    QVector<int> list;
    // The flags follow the flattened triangle list, not the mesh's face numbers, so both have to
    // come from the same MeshTriangles call.
    for (int f = 0; f < removed.size(); ++f)
        if (!removed[f])
            list << triangles[3 * f] << triangles[3 * f + 1] << triangles[3 * f + 2];
    const int base = mesh.vertices.size();
    for (const QVector2D& p : qAsConst(ring))
        AppendVertex(mesh, QVector3D(p.x(), exteriorTop, p.y()), QVector3D(0, 1, 0), QVector3D(), QVector3D(1, 0, 0),
                     QVector3D(0, 1, 0));
    for (int t = 0; t + 2 < ringIndices.size(); t += 3) {
        // Counter-clockwise in (x, z) faces down; the ring faces up.
        const int a = base + int(ringIndices[t + 2]), b = base + int(ringIndices[t + 1]), c = base + int(ringIndices[t]);
        list << a << b << c;
        exterior << a << b << c;
    }
    SetTriangles(ActiveFaces(mesh), list);
    // The ring lies at the outer top. With an inner top of 9.5 and an outer one of 10, the
    // vertices near 9.5 that exterior does not list move up to 10 and meet the ring. The bound
    // base leaves out the ring's own vertices.
    if (interiorTop != exteriorTop) {
        const QSet<int> outside(exterior.begin(), exterior.end());
        for (int v = 0; v < base; ++v)
            if (!outside.contains(v) && inBand(mesh.vertices[v].y(), interiorTop))
                mesh.vertices[v].setY(exteriorTop);
    }
}

// Turns the wall of a cavity into the surface of its filling up to the top of liquidBox. Positions
// and texture coordinates are replaced along with the indices, so indices the caller took before
// the call no longer apply.
void ExporterUtils::FillFromInterior(const AABoundingBox& liquidBox, QVector<QVector3D>& positions,
                                     QVector<QVector3D>& normals, QVector<QVector3D>& texCoords,
                                     QVector<uint>& indices, bool flip)
{
    // Without a liquid there is no level to fill to; cutting at 0 would invent one.
    if (!liquidBox.valid)
        return;
    QVector<QVector3D> soup, soupTex;
    // Without indices the positions are already taken as three corners per triangle and go in
    // unchanged.
    if (indices.isEmpty()) {
        soup = positions;
        soupTex = texCoords;
    } else {
        // The bottle pass lists the wall's triangles reversed; the soup takes the wall's own
        // winding back, facing into the cavity like the wall it came from.
        for (int t = 0; t + 2 < indices.size(); t += 3) {
            const uint c[3] = {indices[t + 2], indices[t + 1], indices[t]};
            if (c[0] >= uint(positions.size()) || c[1] >= uint(positions.size()) || c[2] >= uint(positions.size()))
                continue;
            // A corner without a texture coordinate gets a zero one, which keeps soupTex as long
            // as soup.
            for (uint i : c) {
                soup.append(positions[int(i)]);
                soupTex.append(int(i) < texCoords.size() ? texCoords[int(i)] : QVector3D());
            }
        }
    }
    const float level = liquidBox.maxima.y();
    InteriorGeometry::TiltFillSurface(0.0f, 0.0f, level, AABoundingBox(), soup, normals, soupTex, indices, false);
    if (flip) {
        // The clip drops every triangle lying in the level, so the triangles there are the cap's.
        for (int t = 0; t + 2 < indices.size(); t += 3) {
            uint* c = indices.data() + t;
            if (soup[int(c[0])].y() != level || soup[int(c[1])].y() != level || soup[int(c[2])].y() != level)
                continue;
            // Swapping two corners turns the winding, and the normals are negated to agree with
            // it. This relies on the cap's triangles having their own vertices: a shared one would
            // be negated once per triangle.
            std::swap(c[0], c[2]);
            for (int k = 0; k < 3; ++k)
                normals[int(c[k])] = -normals[int(c[k])];
        }
    }
    positions = soup;
    texCoords = soupTex;
}

// Clips the triangles by one plane after another, each pass working on the result of the last. The
// pieces from all passes are collected in one list, and the result is true when at least one was
// added.
bool ExporterUtils::ClipTrianglesByPlanes(const QVector<QVector3D>& positions, const QVector<QVector3D>& attributes,
                                          const QVector<Plane>& planes, QVector<QVector3D>& outPositions,
                                          QVector<QVector3D>& outNormals, QVector<QVector3D>& outAttributes,
                                          QVector<uint>& outIndices, QVector<QVector<QVector3D>>& pieces)
{
    QVector<QVector3D> P = positions, A = attributes;
    QVector<QVector3D> N;
    QVector<uint> I;
    const int before = pieces.size();
    // Without planes the loop below does not run, so a single pass against a plane at infinite
    // distance supplies the normals and indices.
    if (planes.isEmpty())
        InteriorGeometry::ClipBelowPlane(P, A, Plane(QVector3D(0, 1, 0), INFINITY), P, N, A, I, pieces);
    for (const Plane& plane : planes) {
        QVector<QVector3D> nextP, nextN, nextA;
        // The indices refer to the output of one pass, so those of the previous pass are dropped
        // before the next is written.
        I.clear();
        InteriorGeometry::ClipBelowPlane(P, A, plane, nextP, nextN, nextA, I, pieces);
        P = nextP;
        N = nextN;
        A = nextA;
    }
    outPositions = P;
    outNormals = N;
    outAttributes = A;
    outIndices = I;
    // Compared with the count at entry, since the caller may pass a list that already holds
    // pieces.
    return pieces.size() > before;
}

bool ExporterUtils::ChainPolylines(const QVector<QVector<QVector3D>>& pieces, QVector<QVector3D>& outline,
                                   int orientation)
{
    return InteriorGeometry::ChainSegments(pieces, outline, orientation);
}

// The tolerance comes first here but last in the function called, so the arguments change places.
bool ExporterUtils::PointsClose(float tolerance, const QVector3D& a, const QVector3D& b)
{
    return InteriorGeometry::PointsCoincide(a, b, tolerance);
}

// The outline is passed on by non-const reference, so a caller that still needs its points in
// their present order should keep a copy.
void ExporterUtils::TriangulateCap(float angle, QVector<QVector3D>& outline, const QVector3D& normal,
                                   QVector<QVector3D>& positions, QVector<QVector3D>& normals,
                                   QVector<QVector3D>& texCoords, QVector<uint>& indices, bool keepOrder)
{
    InteriorGeometry::BuildCap(angle, outline, normal, positions, normals, texCoords, indices, keepOrder);
}

void ExporterUtils::CapTextureCoords(const QVector<QVector3D>& positions, QVector<QVector3D>& texCoords)
{
    InteriorGeometry::PlanarTexCoords(positions, texCoords);
}

} // namespace ka

/*
 * Welds, splits, finds, re-maps and straightens mesh points whose texture coordinates lie in
 * channel 0, one entry per vertex. Weld and Break flatten the faces into a corner list, change
 * vertex numbers in it and rebuild the faces, while the per-vertex lists are changed in step. The
 * three mappings start with Place, which computes placed positions and normals and prepares
 * channel 0 for writing. AlignToGrid finds the points of a grid through GridSearch and writes
 * coordinates only after the search is over. No state is kept between calls.
 */
#include "editors/uv/UVMeshOps.h"

#include "editors/points/PointEditorOps.h"
#include "editors/points/PositionClasses.h"
#include "editors/points/VertexFaceTable.h"
#include "editors/points/WeldGrid.h"

#include <QSet>

#include <unordered_map>
#include <unordered_set>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace ka {

namespace {

// Flattens the faces corner after corner, in face order. Rebuilt reads the list in the same order,
// so a caller may change the values but must keep the length.
QVector<uint> CornerList(const FaceArray& faces)
{
    QVector<uint> corners;
    corners.reserve(faces.IndexCount());
    for (int f = 0; f < faces.FaceCount(); ++f) {
        const uint* c = faces.Face(f);
        for (int i = 0; i < faces.FaceVertexCount(f); ++i)
            corners.append(c[i]);
    }
    return corners;
}

/// Faces of the same shapes as before, their indices taken from corners in order.
FaceArray Rebuilt(const FaceArray& shape, const QVector<uint>& corners)
{
    FaceArray faces;
    faces.Reserve(shape.FaceCount(), corners.size());
    // Start of the current face within corners: faces of 3, 4 and 3 corners start at 0, 3 and 7.
    int e = 0;
    for (int f = 0; f < shape.FaceCount(); ++f) {
        const int count = shape.FaceVertexCount(f);
        faces.AppendFace(corners.constData() + e, count, 0);
        e += count;
    }
    return faces;
}

/// Calls apply on every list of the mesh that holds one entry per vertex.
template <typename Apply>
void ForEachVertexList(Mesh& mesh, Apply apply)
{
    // A per-vertex list added to Mesh has to be added here too, or Weld and Break leave it out of
    // step with the vertices.
    apply(mesh.normals);
    apply(mesh.tangents);
    apply(mesh.bitangents);
    for (QVector<QColor>& channel : mesh.colors)
        apply(channel);
    for (QVector<QVector3D>& channel : mesh.textureCoords)
        apply(channel);
    apply(mesh.weights);
    apply(mesh.vertices); // last: the others compare their length with the vertex count before
}

} // namespace

// Groups selected points that share a position and lie within distance in UV, then moves their
// corners to one survivor. All changes go into copies first, so a false return leaves the mesh as
// it was. Points no face uses have no corner to move and are not removed.
bool UVMeshOps::Weld(Mesh& mesh, const QVector<int>& selection, float distance)
{
    const int n = mesh.vertices.size();
    const QVector<QVector3D> noUVs;
    const QVector<QVector3D>& uvs = mesh.textureCoords.isEmpty() ? noUVs : mesh.textureCoords[0];
    // A missing or short channel reads as zero, so points without coordinates compare as equal and
    // weld by position alone.
    auto uvAt = [&uvs](int i) { return i < uvs.size() ? uvs[i] : QVector3D(); };

    // Only points at one place can weld: a hash on position keeps the search near linear.
    QVector<int> order;
    QVector<QVector3D> orderPositions;
    QVector<char> processed(n, 0);
    {
        // Drops duplicates and out-of-range indices, since a point listed twice would otherwise be
        // hashed twice.
        QVector<char> listed(n, 0);
        for (int s : selection)
            if (s >= 0 && s < n && !listed[s]) {
                listed[s] = 1;
                order.append(s);
                orderPositions.append(mesh.vertices[s]);
            }
    }
    const WeldGrid cells = WeldGrid::ForSamePosition(orderPositions);

    QVector<uint> corners = CornerList(mesh.faces);
    VertexFaceTable byVertex;
    // The table holds places in corners, not vertex numbers, so it stays valid while the values in
    // corners are rewritten below.
    byVertex.BuildCorners(corners, n);
    QVector<char> removed(n, 0);
    QVector<QVector3D> vertices = mesh.vertices;
    int joined = 0;
    for (int a : qAsConst(order)) {
        if (processed[a])
            continue;
        processed[a] = 1;
        QVector<int> group{a};
        const QVector3D pa = mesh.vertices[a];
        cells.ForNear(pa, [&](int i) {
            // The hash was built over orderPositions, so i counts within order and has to be
            // turned into a vertex index.
            const int b = order[i];
            // Distance is measured from a, not from the last point added, so groups do not creep
            // along a chain. With distance 0.01 and u values 0, 0.008 and 0.016, starting at the
            // first, the second joins and the third stays out.
            if (processed[b] || (uvAt(b) - uvAt(a)).length() > distance || !WeldGrid::SamePosition(pa, mesh.vertices[b]))
                return;
            processed[b] = 1;
            group.append(b);
        });
        if (group.size() < 2)
            continue;
        // The survivor goes to the middle of the group's bounds rather than the average, so
        // several points at one end do not pull it their way.
        QVector3D lo = mesh.vertices[group[0]];
        QVector3D hi = lo;
        for (int g : qAsConst(group)) {
            const QVector3D& p = mesh.vertices[g];
            lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
            hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
        }
        std::sort(group.begin(), group.end());
        // After sorting, the lowest index survives, whatever order the user selected the points
        // in.
        const int survivor = group[0];
        for (int g : qAsConst(group))
            for (int c = 0; c < byVertex.CornerCountOf(g); ++c) {
                if (g != survivor)
                    removed[g] = 1;
                corners[byVertex.CornersOf(g)[c]] = uint(survivor);
                vertices[survivor] = (lo + hi) * 0.5f;
                ++joined;
            }
    }
    if (joined == 0)
        return false;

    // One removal list for every per-vertex list and the corners, lowest first.
    QVector<int> lowered(n, 0);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        // New index of vertex i once the removed ones below it are gone. With 5 vertices and 1 and
        // 3 removed, the table is 0, 1, 1, 2, 2, so vertex 4 becomes 2. The corners of a removed
        // vertex already point at its survivor.
        lowered[i] = i - count;
        count += removed[i];
    }
    for (uint& c : corners)
        if (int(c) < n)
            c = uint(lowered[int(c)]);
    // Must come before the filtering below, which shortens this list together with the others.
    // Stored afterwards, the full-length copy would bring the removed vertices back.
    mesh.vertices = vertices;
    // Filters each list in its existing order, which is what makes the lowered indices fit. Empty
    // lists stay empty, and entries past the old vertex count are kept.
    ForEachVertexList(mesh, [&removed, n](auto& list) {
        if (list.isEmpty())
            return;
        std::decay_t<decltype(list)> kept;
        kept.reserve(std::min(list.size(), n));
        for (int i = 0; i < list.size(); ++i)
            if (i >= n || !removed[i])
                kept.append(list[i]);
        list = kept;
    });
    mesh.faces = Rebuilt(mesh.faces, corners);
    if (!mesh.facesHD.IsEmpty()) {
        QVector<uint> hd = CornerList(mesh.facesHD);
        for (uint& c : hd)
            if (int(c) < n)
                c = uint(lowered[int(c)]);
        mesh.facesHD = Rebuilt(mesh.facesHD, hd);
    }
    return true;
}

// Gives each corner at a selected point a vertex of its own. The first corner keeps the original
// index, so a point used by 4 corners gains 3 copies at the end of the lists and existing indices
// stay valid.
void UVMeshOps::Break(Mesh& mesh, const QVector<int>& selection)
{
    const int n = mesh.vertices.size();
    QVector<uint> corners = CornerList(mesh.faces);
    VertexFaceTable byVertex;
    byVertex.BuildCorners(corners, n);
    // A point selected twice is split once: the table still lists its original corners, so a
    // second pass would append copies again and leave the first ones unused.
    QVector<char> done(n, 0);
    for (int s : selection) {
        if (s < 0 || s >= n || done[s])
            continue;
        done[s] = 1;
        for (int c = 1; c < byVertex.CornerCountOf(s); ++c) {
            const int count = mesh.vertices.size();
            // Only lists as long as the vertex count get a copy, so an absent channel stays empty.
            // The count is taken before the call, and the vertices grow last.
            ForEachVertexList(mesh, [s, count](auto& list) {
                if (list.size() == count)
                    list.append(list[s]);
            });
            corners[byVertex.CornersOf(s)[c]] = uint(count);
        }
    }
    mesh.faces = Rebuilt(mesh.faces, corners);
}

// Finds faces by where their corners lie, not by index, so triangles still match when their points
// have been split or renumbered. The result is a flat list of three indices per face, taken from
// this mesh; faces at the same place are all returned.
QVector<int> UVMeshOps::TrianglesAtPositions(const Mesh& mesh, const QVector<int>& triangles)
{
    // A triangle by the sorted classes of its corners' exact positions.
    const PositionClasses classes(mesh.vertices);
    const auto key = [&](int a, int b, int c) {
        return PointEditorOps::SortedTriangle(classes.ClassOf(a), classes.ClassOf(b), classes.ClassOf(c));
    };
    std::unordered_set<PointEditorOps::TriangleKey, PointEditorOps::TriangleKeyHash> wanted;
    for (int t = 0; t + 2 < triangles.size(); t += 3) {
        const PointEditorOps::TriangleKey k = key(triangles[t], triangles[t + 1], triangles[t + 2]);
        // The classes are sorted, so a negative one, standing for a corner without a class, comes
        // first and this one test covers all three.
        if (k[0] >= 0)
            wanted.insert(k);
    }
    QVector<int> found;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        if (mesh.faces.FaceVertexCount(f) < 3)
            continue;
        // Clamping before the conversion keeps a huge unsigned index from turning into a negative
        // int.
        const int a = int(std::min<uint>(c[0], uint(INT_MAX))), b = int(std::min<uint>(c[1], uint(INT_MAX))),
                  d = int(std::min<uint>(c[2], uint(INT_MAX)));
        const PointEditorOps::TriangleKey k = key(a, b, d);
        if (k[0] >= 0 && wanted.count(k))
            found << a << b << d;
    }
    return found;
}

// Collects everything reachable from start through shared vertex indices. Points that only share a
// position do not connect, so the search stops at a split seam.
void UVMeshOps::Connected(const Mesh& mesh, int start, QVector<int>& points, QVector<int>& triangles)
{
    points.clear();
    triangles.clear();
    const int n = mesh.vertices.size();
    if (start < 0 || start >= n)
        return;
    // The faces of every vertex through their first three corners.
    QVector<uint> corners;
    const int faceCount = mesh.faces.FaceCount();
    corners.reserve(faceCount * 3);
    for (int f = 0; f < faceCount; ++f) {
        const uint* c = mesh.faces.Face(f);
        const int count = mesh.faces.FaceVertexCount(f);
        for (int i = 0; i < 3; ++i)
            corners.append(i < count ? c[i] : uint(n)); // past every vertex: never followed
    }
    VertexFaceTable byVertex;
    byVertex.BuildCorners(corners, n);
    QVector<char> visited(n, 0);
    QVector<char> faceTaken(faceCount, 0);
    points.append(start);
    visited[start] = 1;
    // The points list is also the queue of a breadth-first search: the loop runs on while new
    // vertices are appended, and start comes out first.
    for (int q = 0; q < points.size(); ++q) {
        const int v = points[q];
        for (int c = 0; c < byVertex.CornerCountOf(v); ++c) {
            // Each face put exactly three entries into corners, so dividing gives the face: entry
            // 13 belongs to face 4, which holds entries 12 to 14.
            const int f = byVertex.CornersOf(v)[c] / 3;
            if (faceTaken[f])
                continue;
            // Marked at first sight, because the face is met again from its other corners and
            // would otherwise be listed up to three times.
            faceTaken[f] = 1;
            if (corners[f * 3] >= uint(n) || corners[f * 3 + 1] >= uint(n) || corners[f * 3 + 2] >= uint(n))
                continue; // not a triangle
            for (int i = 0; i < 3; ++i) {
                const int w = int(corners[f * 3 + i]);
                triangles.append(w);
                if (!visited[w]) {
                    visited[w] = 1;
                    points.append(w);
                }
            }
        }
    }
}

// --- re-mapping ----------------------------------------------------------------------------------

namespace {

/// A zero extent maps every point to the start instead of dividing by zero.
double Fraction(double value, double low, double extent)
{
    return extent != 0.0 ? (value - low) / extent : 0.0;
}

// A mesh's points and normals in placed space with their bounds. An empty mesh leaves the bounds
// at zero.
struct Placed
{
    QVector<QVector3D> p;  ///< placed positions
    QVector<QVector3D> n;  ///< placed normals, unit length (zero where the mesh has none)
    QVector3D lo, hi, centre;
};

// Reads the geometry without changing it, but does write to the mesh: channel 0 and its component
// count are made ready here, which is why the mappings may index textureCoords[0] directly
// afterwards.
Placed Place(Mesh& mesh, const QMatrix4x4& m)
{
    const int count = mesh.vertices.size();
    Placed placed;
    placed.p.reserve(count);
    placed.n.reserve(count);
    // Normals need the inverse transpose: under uneven scaling the plain matrix would tilt them
    // off their surface.
    const QMatrix3x3 normalMatrix = m.normalMatrix();
    for (int i = 0; i < count; ++i) {
        const QVector3D p = m.map(mesh.vertices[i]);
        placed.p.append(p);
        QVector3D n;
        if (i < mesh.normals.size()) {
            const QVector3D s = mesh.normals[i];
            for (int r = 0; r < 3; ++r)
                n[r] = normalMatrix(r, 0) * s.x() + normalMatrix(r, 1) * s.y() + normalMatrix(r, 2) * s.z();
        }
        placed.n.append(n.normalized());
        if (i == 0) {
            placed.lo = placed.hi = p;
        } else {
            for (int a = 0; a < 3; ++a) {
                placed.lo[a] = std::min(placed.lo[a], p[a]);
                placed.hi[a] = std::max(placed.hi[a], p[a]);
            }
        }
    }
    placed.centre = (placed.lo + placed.hi) * 0.5f;
    // Channel 0 becomes a two-component channel with one entry per vertex.
    if (mesh.textureCoords.isEmpty())
        mesh.textureCoords.append(QVector<QVector3D>());
    mesh.textureCoords[0].resize(count);
    if (mesh.numUVComponents.isEmpty())
        mesh.numUVComponents.append(2);
    mesh.numUVComponents[0] = 2;
    mesh.uvqflags.resize(mesh.numUVComponents.size());
    mesh.uvqflags[0] = 0;
    return placed;
}

// Turns the direction from the centre into a u value around the vertical axis. Facing +z gives
// 0.5, +x gives 0.75, -x gives 0.25, and the turn wraps at -z.
float AroundY(const QVector3D& p, const QVector3D& centre)
{
    const QVector3D d = (p - centre).normalized();
    // Straight above, below or at the centre there is no direction around the axis, and the sine
    // below would be zero.
    if (d.y() == 1.0f || d.y() == -1.0f || d.isNull())
        return 0.5f;
    const double a = std::acos(double(d.y()));
    // The sine of the polar angle is the horizontal length of d, so the quotient is the cosine of
    // the angle from +z. Rounding can push it just past 1, where acos would return NaN.
    const double r = std::clamp(double(d.z()) / std::sin(a), -1.0, 1.0);
    double u = std::acos(r) / (2.0 * M_PI) + 0.5;
    // The arc cosine covers only half a turn and gives 0.5 to 1; the -x side is mirrored into 0 to
    // 0.5.
    if (d.x() <= 0.0f)
        u = 1.0 - u;
    return float(u);
}

} // namespace

// Projects along z, with points facing +z in the right half of the UV square and the others in the
// left half.
void UVMeshOps::PlanarMap(Mesh& mesh, const QMatrix4x4& placement)
{
    const Placed placed = Place(mesh, placement);
    QVector<QVector3D>& uvs = mesh.textureCoords[0];
    const QVector3D size = placed.hi - placed.lo;
    for (int i = 0; i < placed.p.size(); ++i) {
        const QVector3D& p = placed.p[i];
        const double fx = Fraction(p.x(), placed.lo.x(), size.x());
        const double v = Fraction(p.y(), placed.lo.y(), size.y());
        // At 0.4 of the width a front point gets u 0.7 and a back point 0.2. The cap at 0.495
        // keeps the back half off the front half's edge at 0.5. A zero normal counts as front.
        const double u = placed.n[i].z() >= 0.0f ? fx * 0.5 + 0.5 : std::min(fx * 0.5, 0.495);
        uvs[i] = QVector3D(float(u), float(v), 0.0f);
    }
}

// Wraps u around the vertical axis through the centre of the bounds and spreads v over the full
// height.
void UVMeshOps::CylindricalMap(Mesh& mesh, const QMatrix4x4& placement)
{
    const Placed placed = Place(mesh, placement);
    QVector<QVector3D>& uvs = mesh.textureCoords[0];
    for (int i = 0; i < placed.p.size(); ++i) {
        const QVector3D& p = placed.p[i];
        const double v = Fraction(p.y(), placed.lo.y(), placed.hi.y() - placed.lo.y());
        uvs[i] = QVector3D(AroundY(p, placed.centre), float(v), 0.0f);
    }
}

// Lays the mesh out as a band of sides with the bottom cap below it and the top cap above. Points
// are sorted into groups first, because the layout needs the bounds of each cap before any
// coordinate can be written.
void UVMeshOps::BoxMap(Mesh& mesh, const QMatrix4x4& placement)
{
    const Placed placed = Place(mesh, placement);
    const int count = placed.p.size();
    const QVector3D size = placed.hi - placed.lo;
    const float margin = 0.02f * size.y();
    enum Group : char { Side, Top, Bottom };
    QVector<char> group(count, Side);
    QVector3D lo[3], hi[3];
    bool any[3] = {false, false, false};
    for (int i = 0; i < count; ++i) {
        const QVector3D& p = placed.p[i];
        // A cap point lies within 2% of the height from the end and has a normal less than 60
        // degrees off the axis. Both comparisons are strict, so a mesh of no height goes wholly to
        // the sides.
        if (p.y() > placed.hi.y() - margin && placed.n[i].y() > 0.5f)
            group[i] = Top;
        else if (p.y() < placed.lo.y() + margin && -placed.n[i].y() > 0.5f)
            group[i] = Bottom;
        const int g = group[i];
        if (!any[g]) {
            // The first point of a group starts its bounds; starting from zero would stretch them
            // to the origin. A group without points keeps zero bounds and takes no share of the
            // layout.
            lo[g] = hi[g] = p;
            any[g] = true;
        }
        for (int a = 0; a < 3; ++a) {
            lo[g][a] = std::min(lo[g][a], p[a]);
            hi[g][a] = std::max(hi[g][a], p[a]);
        }
    }
    const double topDepth = hi[Top].z() - lo[Top].z();
    const double bottomDepth = hi[Bottom].z() - lo[Bottom].z();
    // Height of the unfolded strip: bottom depth, sides, top depth. A unit cube with both caps
    // gives 3, so each part takes a third of v.
    const double total = bottomDepth + topDepth + size.y();
    const double perimeter = 2.0 * (double(size.z()) + size.x());
    const double topShare = total != 0.0 ? topDepth / total : 0.0;
    const double bottomShare = total != 0.0 ? bottomDepth / total : 0.0;
    auto widthShare = [perimeter](const QVector3D& l, const QVector3D& h) {
        return perimeter != 0.0 ? (h.x() - l.x()) / perimeter : 0.0;
    };
    const double topWidth = widthShare(lo[Top], hi[Top]);
    const double bottomWidth = widthShare(lo[Bottom], hi[Bottom]);
    QVector<QVector3D>& uvs = mesh.textureCoords[0];
    for (int i = 0; i < count; ++i) {
        const QVector3D& p = placed.p[i];
        double u = 0.0;
        double v = 0.0;
        if (group[i] == Top || group[i] == Bottom) {
            const int g = group[i];
            const double width = g == Top ? topWidth : bottomWidth;
            const double share = g == Top ? topShare : bottomShare;
            // Centres the cap in u at its share of the perimeter. For the unit cube that is 1 of
            // 4, so u runs from 0.375 to 0.625.
            u = std::fabs(Fraction(p.x(), lo[g].x(), hi[g].x() - lo[g].x())) * width + (1.0 - width) * 0.5;
            v = std::fabs(Fraction(p.z(), lo[g].z(), hi[g].z() - lo[g].z())) * share + (g == Top ? 1.0 - share : 0.0);
            u = std::clamp(u, 0.0, 1.0);
            v = std::clamp(v, 0.0, 1.0);
        } else {
            u = AroundY(p, placed.centre);
            // The sides fill what the caps leave, starting above the bottom share: from 1/3 to 2/3
            // for the unit cube.
            v = Fraction(p.y(), placed.lo.y(), size.y()) * (1.0 - topShare - bottomShare) + bottomShare;
        }
        uvs[i] = QVector3D(float(u), float(v), 0.0f);
    }
}

// --- grid alignment ------------------------------------------------------------------------------

namespace {

// One crossing of the grid: a place in UV space and the vertex indices that lie there. While found
// is false, position means nothing and indices is empty.
struct GridNode
{
    QVector<int> indices;
    QVector3D position;
    bool isCentre = false;
    bool found = false;
};

/// The texture coordinates hashed by place, and the triangles of every vertex.
class GridSearch
{
public:
    // Keeps a reference to uv, so the channel must outlive the search and stay unchanged during
    // it; otherwise the hash no longer fits the coordinates.
    GridSearch(const Mesh& mesh, const QVector<QVector3D>& uv) : uv(uv), cells(WeldGrid::ForSamePosition(uv))
    {
        const int faceCount = mesh.faces.FaceCount();
        triangles.reserve(faceCount * 3);
        for (int f = 0; f < faceCount; ++f) {
            const uint* c = mesh.faces.Face(f);
            const int count = mesh.faces.FaceVertexCount(f);
            // Three entries per face keep the division by 3 valid in Neighbour. Missing corners
            // take the value uv.size(), which is no vertex, and Neighbour skips such faces.
            for (int k = 0; k < 3; ++k)
                triangles.append(k < count && int(c[k]) < uv.size() ? c[k] : uint(uv.size()));
        }
        byVertex.BuildCorners(triangles, uv.size());
    }

    /// Every index whose coordinate matches p, ascending.
    QVector<int> Matching(const QVector3D& p) const
    {
        QVector<int> found;
        cells.ForNear(p, [&](int k) {
            if (WeldGrid::SamePosition(uv[k], p))
                found.append(k);
        });
        // Sorting makes the result independent of the order in which the hash visits its cells.
        std::sort(found.begin(), found.end());
        return found;
    }

    /// The corner opposite a, b and c in the first triangle that has two of them on an edge and a
    /// free vertex inside the rectangle.
    GridNode Neighbour(const GridNode& a, const GridNode& b, const GridNode& c, const QRectF& area,
                       QSet<int>& used, QVector<int>& usedOrder) const
    {
        // Faces are gathered from every index at the three places, so the search also crosses
        // seams where vertices are split but their coordinates meet.
        QVector<int> faces;
        for (const GridNode* node : {&a, &b, &c})
            for (int k : Matching(node->position))
                for (int e = 0; e < byVertex.CornerCountOf(k); ++e)
                    faces.append(byVertex.CornersOf(k)[e] / 3);
        // A face is found once per matching corner. Sorting before unique removes the repeats and
        // makes the lowest face number win when several would do.
        std::sort(faces.begin(), faces.end());
        faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
        const int n = uv.size();
        for (int f : qAsConst(faces)) {
            const uint* t = triangles.constData() + f * 3;
            if (t[0] >= uint(n) || t[1] >= uint(n) || t[2] >= uint(n))
                continue;
            int corner[3] = {-1, -1, -1};
            const GridNode* nodes[3] = {&a, &b, &c};
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < 3; ++k)
                    if (WeldGrid::SamePosition(nodes[x]->position, uv[int(t[k])]))
                        corner[x] = k;
            // This triangle is the half of the cell that is already known, so it has no new corner
            // to offer.
            if (corner[0] >= 0 && corner[1] >= 0 && corner[2] >= 0)
                continue;
            // Which pair matches depends on how the quad is split: along b and c, the far triangle
            // shares those two; along a, it shares a and one of the others.
            for (const auto& [x, y] : {std::pair<int, int>{0, 1}, {0, 2}, {1, 2}}) {
                if (corner[x] < 0 || corner[y] < 0 || corner[x] == corner[y])
                    continue;
                // Corner numbers add up to 3, so subtracting the two known ones leaves the third:
                // 3 - 0 - 2 = 1.
                const int taken = int(t[3 - corner[x] - corner[y]]);
                const QVector3D& p = uv[taken];
                // The used set stops a point from filling two cells, and the area keeps the search
                // from turning back into another quadrant. Points on the area's border are
                // allowed.
                if (used.contains(taken) || p.x() < area.left() || p.x() > area.right() || p.y() < area.top() ||
                    p.y() > area.bottom())
                    continue;
                GridNode result;
                result.position = p;
                result.found = true;
                // Takes all the points at that place, so split vertices move together and the seam
                // stays closed.
                for (int k : Matching(p)) {
                    result.indices.append(k);
                    if (!used.contains(k)) {
                        used.insert(k);
                        usedOrder.append(k);
                    }
                }
                return result;
            }
        }
        return GridNode();
    }

private:
    const QVector<QVector3D>& uv;
    WeldGrid cells;
    QVector<uint> triangles;
    VertexFaceTable byVertex;
};

/// The nodes of a selection: points at one place form one node.
QVector<GridNode> NodesOf(const QVector<int>& selection, const QVector<QVector3D>& uv, const QVector3D& centre)
{
    QVector<GridNode> nodes;
    for (int h : selection) {
        if (h < 0 || h >= uv.size())
            continue;
        // Compares with the position of each node's first point; later points join its indices
        // without moving it.
        auto it = std::find_if(nodes.begin(), nodes.end(),
                               [&](const GridNode& node) { return WeldGrid::SamePosition(node.position, uv[h]); });
        if (it != nodes.end()) {
            it->indices.append(h);
            continue;
        }
        GridNode node;
        node.indices = {h};
        node.position = uv[h];
        node.isCentre = WeldGrid::SamePosition(uv[h], centre);
        node.found = true;
        nodes.append(node);
    }
    return nodes;
}

} // namespace

// Straightens a grid that is given by one selected row and one selected column crossing at a
// shared point. Cells are filled outward from that crossing, then each found point takes the x of
// its column and the y of its row. The caller's placed list receives the grid's indices without
// repeats, and may be partly filled after a cancel.
UVMeshOps::GridResult UVMeshOps::AlignToGrid(Mesh& mesh, const QVector<int>& horizontal, const QVector<int>& vertical,
                                              QVector<int>& placed, Progress& progress)
{
    placed.clear();
    if (mesh.textureCoords.isEmpty())
        return GridResult::NoIntersection;
    QVector<QVector3D>& uv = mesh.textureCoords[0];
    int centre = -1;
    for (int v : vertical)
        if (v >= 0 && v < uv.size() && horizontal.contains(v)) {
            centre = v;
            break;
        }
    if (centre < 0)
        return GridResult::NoIntersection;
    QVector<GridNode> columns = NodesOf(horizontal, uv, uv[centre]);
    QVector<GridNode> rows = NodesOf(vertical, uv, uv[centre]);
    // Columns run left to right and rows from high v to low, so a larger row number lies lower.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const GridNode& a, const GridNode& b) { return a.position.x() < b.position.x(); });
    std::stable_sort(rows.begin(), rows.end(),
                     [](const GridNode& a, const GridNode& b) { return a.position.y() > b.position.y(); });
    auto firstCentre = [](const QVector<GridNode>& nodes) {
        for (int i = 0; i < nodes.size(); ++i)
            if (nodes[i].isCentre)
                return i;
        return -1;
    };
    const int hc = firstCentre(columns);
    const int vc = firstCentre(rows);
    if (hc < 0 || vc < 0)
        return GridResult::NoCentre;

    const int R = rows.size();
    const int C = columns.size();
    QVector<QVector<GridNode>> grid(R, QVector<GridNode>(C));
    QSet<int> used;
    // Marks the selected points as used before the search, so that Neighbour cannot hand them out
    // again as inner points.
    auto use = [&](const QVector<int>& indices) {
        for (int k : indices)
            if (!used.contains(k)) {
                used.insert(k);
                placed.append(k);
            }
    };
    for (int j = 0; j < R; ++j) {
        grid[j][hc] = rows[j];
        use(rows[j].indices);
    }
    for (int i = 0; i < C; ++i) {
        grid[vc][i] = columns[i];
        use(columns[i].indices);
    }

    // One step per searched cell and per placed node, and one for the caller's push.
    progress.BeginSection(2 * R * C - R - C + 2, QString());
    // Closes the progress section on each return path below, including the cancelled ones.
    struct SectionEnd
    {
        Progress& p;
        ~SectionEnd() { p.EndSection(); }
    } sectionEnd{progress};

    const GridSearch search(mesh, uv);
    const float cx = grid[vc][hc].position.x();
    const float cy = grid[vc][hc].position.y();
    // Rows run downward in v, so the first quadrant (rows down, columns right) searches below.
    struct Quadrant
    {
        int dr, dc;
        float left, bottom;
    };
    // Each quadrant grows away from the crossing, so the three corners a cell needs have been
    // tried before it. Its area reaches 2 units from the crossing in both directions.
    for (const Quadrant& q : {Quadrant{1, 1, cx, cy - 2}, Quadrant{-1, 1, cx, cy}, Quadrant{-1, -1, cx - 2, cy},
                              Quadrant{1, -1, cx - 2, cy - 2}}) {
        const QRectF area(q.left, q.bottom, 2.0, 2.0);
        for (int r = vc; r + q.dr >= 0 && r + q.dr < R; r += q.dr) {
            if (progress.cancelled())
                return GridResult::Cancelled;
            for (int c = hc; c + q.dc >= 0 && c + q.dc < C; c += q.dc) {
                if (progress.cancelled())
                    return GridResult::Cancelled;
                // Counted before the test below, so skipped cells also advance the progress. The
                // quadrants together hold (R - 1) * (C - 1) cells, 4 for a 3 by 3 grid.
                progress.Step();
                const GridNode& a = grid[r][c];
                const GridNode& b = grid[r][c + q.dc];
                const GridNode& n = grid[r + q.dr][c];
                // A corner never found has no place: searching from it would pull in points that
                // merely sit at the origin.
                if (!a.found || !b.found || !n.found)
                    continue;
                GridNode result = search.Neighbour(a, b, n, area, used, placed);
                // A miss leaves the cell unfound, which also blocks the cells that would build on
                // it; when placing, its empty index list writes nothing.
                if (result.found)
                    grid[r + q.dr][c + q.dc] = result;
            }
        }
    }
    // A cancel while placing must leave the mesh as it came.
    const QVector<QVector3D> original = uv;
    // Positions come from the columns and rows copies, not from uv, so a write cannot shift the
    // target of a later one. With columns at x 0.2 and 0.5 and rows at y 0.8 and 0.4, cell (1, 1)
    // goes to (0.5, 0.4).
    for (int j = 0; j < R; ++j) {
        for (int i = 0; i < C; ++i) {
            if (progress.cancelled()) {
                uv = original;
                return GridResult::Cancelled;
            }
            progress.Step();
            for (int k : qAsConst(grid[j][i].indices))
                uv[k] = QVector3D(columns[i].position.x(), rows[j].position.y(), 0.0f);
        }
    }
    return GridResult::Aligned;
}

namespace {

/// End points quantised into cells much wider than the tolerance: a line within tolerance of
/// another lies in its cell or, for a coordinate next to a cell border, in the neighbour.
using GuideKey = std::array<qint64, 4>;

// Mixes the four cell numbers in order, so exchanged end points usually hash differently. A
// collision costs only time, because the map compares whole keys.
struct GuideKeyHash
{
    size_t operator()(const GuideKey& k) const
    {
        size_t h = 1469598103934665603ull;
        for (qint64 c : k)
            h = (h ^ size_t(c)) * 1099511628211ull;
        return h;
    }
};

} // namespace

// Lists the UV edges of the faces, leaving out those that match an earlier line within tolerance.
// Faces with an index outside channel 0 are skipped, and larger faces contribute only the triangle
// of their first three corners.
QVector<QLineF> UVMeshOps::GuideLines(const Mesh& mesh, double tolerance)
{
    QVector<QLineF> lines;
    if (mesh.textureCoords.isEmpty())
        return lines;
    const QVector<QVector3D>& uv = mesh.textureCoords[0];
    const int n = uv.size();
    // The lower limit keeps a tolerance of zero from causing a division by zero.
    const double cell = std::max(tolerance * 1024.0, 1e-9);
    std::unordered_map<GuideKey, QVector<int>, GuideKeyHash> cells;
    // Start is compared with start and end with end, so a line and its reverse count as two lines.
    auto near = [tolerance](const QLineF& a, const QLineF& b) {
        return std::fabs(a.x1() - b.x1()) <= tolerance && std::fabs(a.y1() - b.y1()) <= tolerance
            && std::fabs(a.x2() - b.x2()) <= tolerance && std::fabs(a.y2() - b.y2()) <= tolerance;
    };
    auto seen = [&](const QLineF& line) {
        const double c[4] = {line.x1(), line.y1(), line.x2(), line.y2()};
        // Per coordinate its own cell and, when the tolerance reaches over a border, the other one.
        std::array<std::array<qint64, 2>, 4> options{};
        std::array<int, 4> counts{};
        // With tolerance 0.001 a cell is 1.024 wide: 0.5 falls in cell 0 alone, while 1.0245
        // reaches from 1.0235 to 1.0255 and needs cells 0 and 1. The range is far narrower than a
        // cell, so two entries are enough.
        for (int i = 0; i < 4; ++i) {
            const qint64 lo = qint64(std::floor((c[i] - tolerance) / cell));
            const qint64 hi = qint64(std::floor((c[i] + tolerance) / cell));
            options[i][0] = lo;
            options[i][1] = hi;
            counts[i] = lo == hi ? 1 : 2;
        }
        // Tries each combination of candidate cells: usually one lookup, and 16 when all four
        // coordinates lie next to a border.
        for (int a = 0; a < counts[0]; ++a)
            for (int b = 0; b < counts[1]; ++b)
                for (int d = 0; d < counts[2]; ++d)
                    for (int e = 0; e < counts[3]; ++e) {
                        const auto it = cells.find({options[0][a], options[1][b], options[2][d], options[3][e]});
                        if (it == cells.end())
                            continue;
                        for (int index : it->second)
                            if (near(lines[index], line))
                                return true;
                    }
        return false;
    };
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        if (mesh.faces.FaceVertexCount(f) < 3)
            continue;
        const uint* c = mesh.faces.Face(f);
        if (int(c[0]) >= n || int(c[1]) >= n || int(c[2]) >= n)
            continue;
        for (int e = 0; e < 3; ++e) {
            const QVector3D& p = uv[int(c[e])];
            // The remainder closes the triangle: the edges are 0 to 1, 1 to 2 and 2 to 0.
            const QVector3D& q = uv[int(c[(e + 1) % 3])];
            const QLineF line(double(p.x()), double(p.y()), double(q.x()), double(q.y()));
            if (seen(line))
                continue;
            const GuideKey key{qint64(std::floor(line.x1() / cell)), qint64(std::floor(line.y1() / cell)),
                               qint64(std::floor(line.x2() / cell)), qint64(std::floor(line.y2() / cell))};
            // Stores the index the line is about to get, so this must come before the append. The
            // line is filed under one cell only; seen does the looking across borders.
            cells[key].append(lines.size());
            lines.append(line);
        }
    }
    return lines;
}

} // namespace ka

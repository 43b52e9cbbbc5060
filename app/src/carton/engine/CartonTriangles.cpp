/*
 * Turns flat outlines with holes into indexed triangles and tidies the result. The polygons of one
 * face are triangulated one by one, then vertices within 0.1 of each other are merged, which can
 * leave triangles with a repeated corner. The cleaning step drops those, welds within 0.001 and
 * renumbers, so points are matched to vertices by distance, not by index. Edges that belong to one
 * triangle and lie on no fold are then linked into chains and turned into vertex lists. Corner
 * order is kept throughout, because the edge search needs neighbouring triangles to run along
 * their common edge in opposite directions.
 */
#include "carton/engine/CartonCreate.h"

#include "carton/engine/PointWeldTable.h"
#include "geometry/primitives/AABoundingBox.h"
#include "geometry/Tessellation.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace ka {

namespace {

// Reach of the merge in TriangulateFacePolygons, measured from the vertex that starts a cluster.
// The weld distance below is a hundred times finer and belongs to CleanFaceTriangles.
constexpr float kFaceMergeDistance = 0.1f;
constexpr float kFaceWeldDistance = 0.001f;

/// The grid cell coordinate of a value along one axis of the merge grid; NaN (a zero extent) and
/// values not above 0 give 0.
int MergeGridCell(float value, float minimum, float extent, float cells)
{
    // With an extent of 35 and 3 cells, a value 20 above the minimum gives 20 / 35 * 2 = 1.14, so
    // cell 1; the maximum itself gives 2, the last cell.
    const float f = (value - minimum) / extent * (cells - 1.0f);
    // Written as a negated test because NaN fails each comparison: f <= 0.0f would let it through
    // to the int conversion.
    if (!(f > 0.0f))
        return 0;
    return std::min(int(f), int(cells) - 1);
}

bool TriangleCornersDiffer(uint a, uint b, uint c)
{
    return a != b && b != c && a != c;
}

using SortedTriangle = std::array<uint, 3>;

// Gives one key for a corner set whatever its order or winding: (7, 2, 5) and (5, 7, 2) both
// become {2, 5, 7}.
SortedTriangle SortedCorners(uint a, uint b, uint c)
{
    SortedTriangle t{a, b, c};
    std::sort(t.begin(), t.end());
    return t;
}

} // namespace

// Reversing the order flips the winding; a closed outline stays closed, since its equal end points
// only change places.
QVector<QVector2D> ReversedOutline(const QVector<QVector2D>& points)
{
    return QVector<QVector2D>(points.crbegin(), points.crend());
}

void TessellateOutlines(const PolygonList& outlines, const PolygonList& holes, QVector<QVector2D>& vertices,
                        QVector<uint>& indices)
{
    for (const QVector<QVector2D>& outline : outlines) {
        QVector<QVector2D> localVertices;
        QVector<uint> localIndices;
        // An outline that fails to tessellate adds nothing, and the others still go in. Each
        // outline is cut by the full list of holes.
        if (!TessellatePolygon(outline, holes, localVertices, localIndices))
            continue;
        // Local indices start at 0 for each outline, so they are moved past the vertices already
        // there: after a first outline of 4 vertices, index 0 of the second becomes 4.
        const uint base = uint(vertices.size());
        vertices += localVertices;
        indices.reserve(indices.size() + localIndices.size());
        for (uint index : localIndices)
            indices.append(base + index);
    }
}

// Appends triangles with their points welded through a table that is new for each call, so nothing
// is welded to points already in outVertices. Vertices that no triangle uses are left behind, and
// spare indices after the last full triangle are ignored.
void WeldAppend(const QVector<QVector2D>& vertices, const QVector<uint>& indices, QVector<QVector2D>& outVertices,
                QVector<uint>& outIndices)
{
    const int base = outVertices.size();
    PointWeldTable table;
    outIndices.reserve(outIndices.size() + indices.size());
    const uint vertexCount = uint(vertices.size());
    for (int t = 0; t + 2 < indices.size(); t += 3) {
        // One bad corner drops the whole triangle before its first index is written, which keeps
        // outIndices in groups of three.
        if (indices.at(t) >= vertexCount || indices.at(t + 1) >= vertexCount || indices.at(t + 2) >= vertexCount)
            continue;
        for (int k = 0; k < 3; ++k)
            outIndices.append(uint(base + table.Index(vertices.at(int(indices.at(t + k))))));
    }
    outVertices.resize(base + table.Count());
    table.CopyPoints(outVertices, base);
}

void TriangulateFacePolygons(const PolygonList& polygons, const PolygonList& holes, QVector<QVector2D>& vertices,
                             QVector<uint>& triangles, PolygonList& rawPieces)
{
    QVector<QVector2D> v;
    QVector<uint> t;
    for (const QVector<QVector2D>& polygon : polygons) {
        QVector<QVector2D> pieceVertices;
        QVector<uint> pieceIndices;
        // The return value is not consulted: rawPieces gets one entry for each polygon in either
        // case, so the new entries stay in step with the polygons.
        TessellatePolygon(polygon, holes, pieceVertices, pieceIndices);
        const uint base = uint(v.size());
        for (uint index : pieceIndices)
            t.append(base + index);
        v += pieceVertices;
        rawPieces.append(pieceVertices);
    }
    if (v.size() <= 1) {
        vertices = v;
        triangles = t;
        return;
    }

    const int count = v.size();
    QVector<QVector3D> positions(count);
    for (int i = 0; i < count; ++i)
        positions[i] = QVector3D(v.at(i), 0.0f);
    QVector<QVector3D> working = positions;
    const AABoundingBox bounds(positions, 0, -1);
    const QVector3D extent = bounds.maxima - bounds.minima;
    std::array<float, 3> cells{};
    // A 35 wide extent gives 3 cells and anything under 20 gives one, as the flat z axis does. A
    // cell is then at least 10 wide, far more than the merge distance, so searching the direct
    // neighbours finds all candidates.
    for (int a = 0; a < 3; ++a)
        cells[a] = float(std::max(1, int(extent[a] / 10.0f)));
    const int nx = int(cells[0]), ny = int(cells[1]), nz = int(cells[2]);
    QVector<QVector<int>> grid(nx * ny * nz);
    QVector<std::array<int, 3>> cellOf(count);
    for (int i = 0; i < count; ++i) {
        for (int a = 0; a < 3; ++a)
            cellOf[i][a] = MergeGridCell(positions.at(i)[a], bounds.minima[a], extent[a], cells[a]);
        grid[cellOf.at(i)[0] + cellOf.at(i)[1] * nx + cellOf.at(i)[2] * nx * ny].append(i);
    }

    // Where each vertex stands in the triangle list; a vertex only ever changes to the first
    // member of its own cluster, so the positions stay valid while clusters are merged.
    QVector<QVector<int>> uses(count);
    for (int p = 0; p < t.size(); ++p) {
        if (t.at(p) < uint(count))
            uses[int(t.at(p))].append(p);
    }

    // Marks vertices already placed in a cluster, so that none can join a second one.
    QVector<bool> finished(count, false);
    std::set<int> removed;
    int merges = 0;
    for (int i = 0; i < count; ++i) {
        if (finished.at(i))
            continue;
        finished[i] = true;
        // Distances are measured to the starting vertex only, so a cluster can't creep along a
        // row: of points at 0, 0.08 and 0.16 the first two merge and the third stays.
        QVector<int> cluster{i};
        // The neighbouring cells are searched too: a cell border must not keep two vertices 0.05
        // apart from merging, or the strips of a curved face would crack along their cuts.
        const std::array<int, 3>& c = cellOf.at(i);
        for (int z = std::max(0, c[2] - 1); z <= std::min(nz - 1, c[2] + 1); ++z) {
            for (int y = std::max(0, c[1] - 1); y <= std::min(ny - 1, c[1] + 1); ++y) {
                for (int x = std::max(0, c[0] - 1); x <= std::min(nx - 1, c[0] + 1); ++x) {
                    for (int j : grid.at(x + y * nx + z * nx * ny)) {
                        if (!finished.at(j) && positions.at(j).distanceToPoint(positions.at(i)) <= kFaceMergeDistance) {
                            cluster.append(j);
                            finished[j] = true;
                        }
                    }
                }
            }
        }
        if (cluster.size() < 2)
            continue;
        // Built from the untouched positions, so the result doesn't depend on earlier merges.
        AABoundingBox clusterBox;
        for (int member : cluster)
            clusterBox.AddPoint(positions.at(member));
        // The lowest index survives and moves to the centre of the cluster's box: points at x 0
        // and 0.08 become one at 0.04.
        std::sort(cluster.begin(), cluster.end());
        const int first = cluster.first();
        for (int r = 0; r < cluster.size(); ++r) {
            for (int p : uses.at(cluster.at(r))) {
                // Marked from within the loop over uses, so a member that no triangle uses is not
                // removed and keeps its place in the vertex list.
                if (r > 0)
                    removed.insert(cluster.at(r));
                t[p] = uint(first);
                working[first] = clusterBox.Centre();
                ++merges;
            }
        }
    }

    if (merges != 0) {
        // Each index drops by the number of removed vertices below it.
        QVector<uint> shift(count + 1, 0);
        // With vertices 1 and 3 of 5 removed, shift is 0, 0, 1, 1, 2, 2, so index 2 becomes 1 and
        // index 4 becomes 2. Removed vertices need no entry of their own, as the triangles already
        // name the survivor.
        for (int i = 0; i < count; ++i)
            shift[i + 1] = shift.at(i) + (removed.count(i) ? 1u : 0u);
        for (uint& index : t) {
            if (index < uint(count))
                index -= shift.at(int(index));
        }
        v.clear();
        // Same ascending order as the shift table, or the lowered indices would name other
        // vertices.
        for (int i = 0; i < count; ++i) {
            if (!removed.count(i))
                v.append(working.at(i).toVector2D());
        }
    }
    vertices = v;
    triangles = t;
}

void CleanFaceTriangles(QVector<QVector2D>& vertices, QVector<uint>& triangles)
{
    const uint vertexCount = uint(vertices.size());
    // Triangles with a repeated corner go first, then the points are welded in order of use.
    QVector<QVector2D> welded;
    QVector<uint> weldedTriangles;
    weldedTriangles.reserve(triangles.size());
    for (int p = 0; p + 2 < triangles.size(); p += 3) {
        const uint a = triangles.at(p), b = triangles.at(p + 1), c = triangles.at(p + 2);
        // Also keeps the vertex lookups below within range.
        if (!TriangleCornersDiffer(a, b, c) || a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        for (uint corner : {a, b, c}) {
            const QVector2D& point = vertices.at(int(corner));
            int found = -1;
            // The first welded point in reach wins and stays where it is; positions are not
            // averaged here.
            for (int w = 0; w < welded.size() && found < 0; ++w) {
                if ((welded.at(w) - point).length() <= kFaceWeldDistance)
                    found = w;
            }
            if (found < 0) {
                found = welded.size();
                welded.append(point);
            }
            weldedTriangles.append(uint(found));
        }
    }

    // A triangle goes when an earlier kept one holds all its corners: a set lookup for proper
    // triangles, a search for those that welding made degenerate.
    QVector<uint> kept;
    kept.reserve(weldedTriangles.size());
    QVector<SortedTriangle> keptDegenerate;
    std::set<SortedTriangle> keptSorted;
    for (int p = 0; p < weldedTriangles.size(); p += 3) {
        const uint a = weldedTriangles.at(p), b = weldedTriangles.at(p + 1), c = weldedTriangles.at(p + 2);
        const SortedTriangle sorted = SortedCorners(a, b, c);
        bool repeated = false;
        if (TriangleCornersDiffer(a, b, c)) {
            // Winding is ignored, so a triangle lying on a kept one but facing the other way is
            // dropped too.
            repeated = keptSorted.count(sorted) != 0;
        } else {
            // Corners {x, y}: any kept triangle holding both repeats it.
            const auto holds = [](const SortedTriangle& t, uint v) { return t[0] == v || t[1] == v || t[2] == v; };
            repeated = std::any_of(keptSorted.cbegin(), keptSorted.cend(), [&](const SortedTriangle& t) {
                           return holds(t, a) && holds(t, b) && holds(t, c);
                       }) ||
                       std::any_of(keptDegenerate.cbegin(), keptDegenerate.cend(), [&](const SortedTriangle& t) {
                           return holds(t, a) && holds(t, b) && holds(t, c);
                       });
        }
        if (repeated)
            continue;
        // A triangle welded to corners 4, 4, 7 is kept if no earlier one holds both 4 and 7.
        if (TriangleCornersDiffer(a, b, c))
            keptSorted.insert(sorted);
        else
            keptDegenerate.append(sorted);
        kept << a << b << c;
    }
    // No renumbering is needed: the corners of a dropped triangle are all held by a kept one, so
    // each welded point is still in use.
    vertices = welded;
    triangles = kept;
}

// Gives one vertex index per point, in the order of the points. The first vertex that meets the
// point is taken, even if a later one is nearer; the nearest is sought only when none meets it.
QVector<int> MatchPointsToVertices(const QVector<QVector2D>& points, const QVector<QVector2D>& vertices)
{
    QVector<int> matches;
    matches.reserve(points.size());
    for (const QVector2D& p : points) {
        int match = -1;
        for (int v = 0; v < vertices.size() && match < 0; ++v) {
            if (DielinePointsMeet(vertices.at(v), p, 0.010000001f))
                match = v;
        }
        if (match < 0) {
            float best = 100000.0f;
            for (int v = 0; v < vertices.size(); ++v) {
                const float distance = (vertices.at(v) - p).length();
                if (distance < best) {
                    best = distance;
                    match = v;
                }
            }
        }
        // A point that found nothing, as with an empty vertex list, gets 0.
        matches.append(std::max(match, 0));
    }
    return matches;
}

QVector<EdgeChain> FreeEdgeChains(const QVector<uint>& triangles, const QVector<QVector<int>>& foldVertexLists)
{
    QSet<DirectedEdge> foldSegments;
    for (const QVector<int>& fold : foldVertexLists) {
        for (int i = 0; i + 1 < fold.size(); ++i) {
            // Stored both ways round, because a triangle may run along the fold in either
            // direction.
            foldSegments.insert(DirectedEdge(fold.at(i), fold.at(i + 1)));
            foldSegments.insert(DirectedEdge(fold.at(i + 1), fold.at(i)));
        }
    }

    std::set<DirectedEdge> boundary;
    for (int p = 0; p + 2 < triangles.size(); p += 3) {
        const int corners[3] = {int(triangles.at(p)), int(triangles.at(p + 1)), int(triangles.at(p + 2))};
        if (!TriangleCornersDiffer(uint(corners[0]), uint(corners[1]), uint(corners[2])))
            continue;
        for (int k = 0; k < 3; ++k) {
            const DirectedEdge edge(corners[k], corners[(k + 1) % 3]);
            // Neighbours with the same winding run along a shared edge in opposite directions, so
            // the second cancels the first. Triangles (0, 1, 2) and (0, 2, 3) share 2-0 and 0-2,
            // which leaves 0-1, 1-2, 2-3 and 3-0.
            const auto shared = boundary.find(DirectedEdge(edge.second, edge.first));
            if (shared != boundary.end())
                boundary.erase(shared);
            else if (!foldSegments.contains(edge))
                boundary.insert(edge);
        }
    }

    // Ascending edge order instead of a hash order, so the same face gives the same chains.
    QList<DirectedEdge> work(boundary.cbegin(), boundary.cend());
    QVector<EdgeChain> chains;
    while (!work.isEmpty()) {
        EdgeChain chain{work.takeFirst()};
        // The search restarts after each join, since the new end may fit an edge passed over
        // before. Edges are turned where needed so that each ends where the next begins: 0-1, 1-2,
        // 2-3, 3-0 becomes the chain 3-0, 0-1, 1-2, 2-3.
        for (bool grown = true; grown;) {
            grown = false;
            for (int i = 0; i < work.size() && !grown; ++i) {
                const int a = work.at(i).first, b = work.at(i).second;
                const int head = chain.first().first, tail = chain.last().second;
                if (a == head)
                    chain.prepend(DirectedEdge(b, a));
                else if (b == head)
                    chain.prepend(DirectedEdge(a, b));
                else if (a == tail)
                    chain.append(DirectedEdge(a, b));
                else if (b == tail)
                    chain.append(DirectedEdge(b, a));
                else
                    continue;
                work.removeAt(i);
                grown = true;
            }
        }
        chains.append(chain);
    }
    return chains;
}

// Lists the vertices against the direction of the chain, each raised by base. The chain 3-0, 0-1,
// 1-2, 2-3 with base 10 gives 13, 12, 11, 10, 13: a closed chain names its meeting vertex at both
// ends.
QVector<QVector<int>> ChainVertexIndexes(const QVector<EdgeChain>& chains, int base)
{
    QVector<QVector<int>> lists;
    for (const EdgeChain& chain : chains) {
        if (chain.isEmpty())
            continue;
        QVector<int> list;
        list.reserve(chain.size() + 1);
        for (auto edge = chain.crbegin(); edge != chain.crend(); ++edge)
            list.append(edge->second + base);
        list.append(chain.first().first + base);
        lists.append(list);
    }
    return lists;
}

} // namespace ka

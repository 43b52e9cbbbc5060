/*
 * Builds the convex hull of a point cloud, optionally moved inward by a distance, as vertices,
 * paired half-edges and faces. Compute snaps the points to an integer grid, sorts them and drops
 * duplicates, then finds whether they span a point, a line, a plane or a volume. Each case beyond
 * a single point ends as rings of point indices, counter-clockwise seen from outside; a volume's
 * rings come from ChQuickHull, and ChShrinker can then cut them with the shifted face planes.
 * ChEmit turns the rings into the output arrays, and ChFrame takes grid positions back to world
 * positions. Decisions about which side of a plane a point lies on are made in integers, so
 * rounding enters at the snap, at the shift of a plane and at the final conversion.
 */
#include "geometry/ConvexHullComputer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

// The hull is computed on integer points of at most about 14 bits per coordinate: face normals
// (cross products of edge vectors) stay below 2^28 and plane tests below 2^43, so the hull itself
// needs nothing wider than 64 bits. Shrinking works on rational points (128-bit numerators and
// denominator) and compares them with planes in 256-bit sums.

namespace ka {

namespace {

using ChI64 = std::int64_t;
using ChI128 = __int128;
using ChU128 = unsigned __int128;

/// Grid steps across the cloud on each axis (integer coordinates lie within 5108 of 0).
constexpr float kChGridSteps = 10216.0f;

using ChP = std::array<ChI64, 3>;

inline ChP ChSub(const ChP& a, const ChP& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

inline ChP ChCross(const ChP& a, const ChP& b)
{
    // Coordinate differences reach at most 10216, so a component is at most 2 * 10216 * 10216 =
    // 208733312, which is where the 2^28 bound above comes from.
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

inline ChI64 ChDot(const ChP& a, const ChP& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline bool ChIsZero(const ChP& a)
{
    return a[0] == 0 && a[1] == 0 && a[2] == 0;
}

/// Truncation toward zero that stays defined for values no finite cloud produces.
inline ChI64 ChTruncate(float t)
{
    // NaN is the one value unequal to itself, and it becomes 0, the grid's middle. Infinities end
    // at the clamps below, so the cast gets a value that fits: -3.7 gives -3, and infinity gives
    // 1000000000.
    if (!(t == t))
        return 0;
    return ChI64(std::max(-1.0e9f, std::min(t, 1.0e9f)));
}

// ---------------------------------------------------------------------------------------------
// Mapping between world coordinates and the integer grid.

struct ChFrame
{
    int axis[3] = {0, 1, 2}; ///< world axis of internal x, y, z
    // Zero on an axis where the cloud has no extent. All three are negative when the axis order
    // mirrors space (see Compute).
    float scaling[3] = {0.0f, 0.0f, 0.0f}; ///< per world axis
    float centre[3] = {0.0f, 0.0f, 0.0f}; ///< per world axis

    /// World position of an internal point given in (possibly fractional) internal coordinates.
    QVector3D ToWorld(const std::array<double, 3>& internal) const
    {
        QVector3D p;
        for (int i = 0; i < 3; ++i) {
            const int w = axis[i];
            // Internal axis i lands on world axis axis[i]. Where the scaling is 0, the result is
            // just the centre, which is the coordinate the whole flat cloud shares on that axis.
            p[w] = float(internal[size_t(i)]) * scaling[w] + centre[w];
        }
        return p;
    }
};

// ---------------------------------------------------------------------------------------------
// Hull of full-dimensional point sets: incremental construction with conflict lists.

struct ChFace
{
    // Point indices, counter-clockwise seen from outside; the normal's direction and the neighbour
    // search both depend on this order.
    int v[3];
    int adj[3]; ///< face across edge k (from v[k] to v[k + 1])
    // Outward normal, not of unit length.
    ChP n;
    // Offset of the plane: a point q sees the face when n . q - d > 0, and lies on its plane at 0.
    ChI64 d;
    int head = -1; ///< first point of the outside list
    // Stamp of the last AddPoint that tested this face; visible means something only while this
    // equals the current stamp.
    int visit = 0;
    bool visible = false;
    // False while the slot waits in m_free; NewFace overwrites the whole slot when it takes it
    // again.
    bool alive = true;
};

// Keeps a closed triangle mesh and grows it point by point. A point still outside sits in the list
// of one face it can see, so adding a point touches just the faces around it. The points are held
// by reference and must outlive the object.
class ChQuickHull
{
public:
    explicit ChQuickHull(const std::vector<ChP>& points) : m_pts(points) {}

    /// Builds the hull from a starting tetrahedron; returns the face polygons, counter-clockwise
    /// seen from outside, with coplanar triangles merged and points on edges dropped.
    std::vector<std::vector<int>> Run(const std::array<int, 4>& simplex)
    {
        // Faces 0 to 3 are taken to be the starting tetrahedron and nothing is cleared here, so an
        // object serves for one Run. The four simplex points must not lie in one plane.
        const int n = int(m_pts.size());
        m_next.assign(size_t(n), -1);
        m_horizonFrom.assign(size_t(n), -1);
        m_faces.reserve(size_t(2 * n + 16));
        MakeSimplex(simplex);

        for (int q = 0; q < n; ++q) {
            if (q == simplex[0] || q == simplex[1] || q == simplex[2] || q == simplex[3])
                continue;
            for (int f = 0; f < 4; ++f) {
                // One visible face is enough to keep the point in play. A point that sees none of
                // the four is inside or on the tetrahedron and is never looked at again.
                if (Distance(f, q) > 0) {
                    Push(f, q);
                    break;
                }
            }
        }
        std::vector<int> pending{0, 1, 2, 3};
        while (!pending.empty()) {
            const int f = pending.back();
            pending.pop_back();
            // Entries can be stale: a face may have been removed, or its slot reused, after it was
            // pushed. Skipping dead faces and empty lists makes such repeats harmless.
            if (!m_faces[size_t(f)].alive || m_faces[size_t(f)].head < 0)
                continue;
            int best = -1;
            ChI64 bestDistance = 0;
            // Points in the list have a positive distance, so a non-empty list yields a valid
            // best. Taking the farthest makes the hull grow quickly and leaves fewer points to
            // sort again.
            for (int q = m_faces[size_t(f)].head; q >= 0; q = m_next[size_t(q)]) {
                const ChI64 dist = Distance(f, q);
                if (dist > bestDistance) {
                    bestDistance = dist;
                    best = q;
                }
            }
            AddPoint(best, f, pending);
        }
        return Polygons();
    }

private:
    ChI64 Distance(int f, int q) const
    {
        // The value is scaled by the normal's length, so it serves for signs and for comparing
        // points against one face, not for comparing distances between faces.
        const ChFace& face = m_faces[size_t(f)];
        return ChDot(face.n, m_pts[size_t(q)]) - face.d;
    }

    void Push(int f, int q)
    {
        // Overwrites the point's link, so the point must be in no other list, and a caller walking
        // its old list must have read the following point first.
        m_next[size_t(q)] = m_faces[size_t(f)].head;
        m_faces[size_t(f)].head = q;
    }

    int NewFace(int a, int b, int c)
    {
        ChFace face;
        face.v[0] = a;
        face.v[1] = b;
        face.v[2] = c;
        face.adj[0] = face.adj[1] = face.adj[2] = -1;
        // The right-hand rule makes the normal point to the side from which a, b, c run
        // counter-clockwise. Neighbours are left at -1 for the caller to fill.
        face.n = ChCross(ChSub(m_pts[size_t(b)], m_pts[size_t(a)]), ChSub(m_pts[size_t(c)], m_pts[size_t(a)]));
        face.d = ChDot(face.n, m_pts[size_t(a)]);
        if (!m_free.empty()) {
            const int slot = m_free.back();
            m_free.pop_back();
            m_faces[size_t(slot)] = face;
            return slot;
        }
        // This can move the whole array, so no reference into m_faces may be kept across a call.
        m_faces.push_back(face);
        return int(m_faces.size()) - 1;
    }

    void MakeSimplex(const std::array<int, 4>& s)
    {
        // The simplex's fourth point lies below the first face, so that face's normal points out.
        const ChI64 side = ChDot(ChCross(ChSub(m_pts[size_t(s[1])], m_pts[size_t(s[0])]),
                                         ChSub(m_pts[size_t(s[2])], m_pts[size_t(s[0])])),
                                 ChSub(m_pts[size_t(s[3])], m_pts[size_t(s[0])]));
        int a = s[0], b = s[1], c = s[2];
        const int d = s[3];
        // A positive side means the fourth point is above a, b, c. For (0,0,0), (1,0,0), (0,1,0),
        // (0,0,1) it is 1, so b and c change places and the normal becomes (0,0,-1), away from the
        // fourth point.
        if (side > 0)
            std::swap(b, c);
        NewFace(a, b, c);
        // The other three faces run the base's edges backwards: a, d, b contains the edge from b
        // to a. Two neighbours thus always walk their common edge in opposite directions.
        NewFace(a, d, b);
        NewFace(b, d, c);
        NewFace(c, d, a);
        for (int f = 0; f < 4; ++f)
            for (int k = 0; k < 3; ++k) {
                // The neighbour across the edge from u to w is the face that holds it as w to u.
                const int u = m_faces[size_t(f)].v[k];
                const int w = m_faces[size_t(f)].v[(k + 1) % 3];
                for (int g = 0; g < 4; ++g)
                    for (int j = 0; j < 3; ++j)
                        if (m_faces[size_t(g)].v[j] == w && m_faces[size_t(g)].v[(j + 1) % 3] == u)
                            m_faces[size_t(f)].adj[k] = g;
            }
    }

    void AddPoint(int p, int start, std::vector<int>& pending)
    {
        // Adds p, which must see the face start, by removing the faces p sees and closing the hole
        // with triangles to p. A fresh stamp makes all earlier visit marks out of date without a
        // pass over the faces.
        const int stamp = ++m_stamp;
        m_visible.clear();
        m_visible.push_back(start);
        m_faces[size_t(start)].visit = stamp;
        m_faces[size_t(start)].visible = true;
        // The list grows while it is walked, which spreads the search over neighbours until it
        // meets faces p cannot see. Testing those neighbours is enough, because the visible faces
        // are connected.
        for (size_t i = 0; i < m_visible.size(); ++i) {
            const ChFace& face = m_faces[size_t(m_visible[i])];
            for (int k = 0; k < 3; ++k) {
                ChFace& other = m_faces[size_t(face.adj[k])];
                if (other.visit == stamp)
                    continue;
                other.visit = stamp;
                // A face whose plane contains p counts as not seen and stays. The new triangle
                // beside it may then be coplanar with it, and Polygons joins the two.
                other.visible = Distance(face.adj[k], p) > 0;
                if (other.visible)
                    m_visible.push_back(face.adj[k]);
            }
        }

        // The faces seen from p form a disc; its rim is one simple cycle of edges.
        m_horizon.clear();
        for (int f : m_visible) {
            const ChFace& face = m_faces[size_t(f)];
            for (int k = 0; k < 3; ++k) {
                const ChFace& other = m_faces[size_t(face.adj[k])];
                if (other.visible && other.visit == stamp)
                    continue;
                // Indexed by the point an edge starts at, so the edge that follows on the rim can
                // be found from an end point. The direction is that of the removed face.
                m_horizonFrom[size_t(face.v[k])] = int(m_horizon.size());
                m_horizon.push_back({face.v[k], face.v[(k + 1) % 3], face.adj[k]});
            }
        }
        m_cycle.clear();
        for (int e = 0;;) {
            m_cycle.push_back(e);
            // The next edge starts where this one ends. Coming back to edge 0 ends the walk; the
            // size test bounds it should the links not close.
            e = m_horizonFrom[size_t(m_horizon[size_t(e)].to)];
            if (e <= 0 || m_cycle.size() > m_horizon.size())
                break;
        }
        // Back to -1 for the next point, and for Polygons, which borrows this array.
        for (const HorizonEdge& h : m_horizon)
            m_horizonFrom[size_t(h.from)] = -1;

        const int m = int(m_cycle.size());
        m_created.resize(size_t(m));
        for (int i = 0; i < m; ++i) {
            const HorizonEdge& h = m_horizon[size_t(m_cycle[size_t(i)])];
            // p lies strictly above the removed face that owned this edge, so it cannot be on the
            // edge's line and the triangle has a non-zero normal. All triangles are made before
            // any is linked, since linking needs both neighbours and creation may move m_faces.
            m_created[size_t(i)] = NewFace(h.from, h.to, p);
        }
        for (int i = 0; i < m; ++i) {
            const HorizonEdge& h = m_horizon[size_t(m_cycle[size_t(i)])];
            const int f = m_created[size_t(i)];
            ChFace& face = m_faces[size_t(f)];
            // The triangle's edges are from-to, to-p and p-from. The first borders the face left
            // standing, the second the triangle of the next rim edge, the third that of the
            // previous one.
            face.adj[0] = h.outside;
            face.adj[1] = m_created[size_t((i + 1) % m)];
            face.adj[2] = m_created[size_t((i + m - 1) % m)];
            ChFace& outside = m_faces[size_t(h.outside)];
            // The standing face still names the removed face as its neighbour; its copy of the
            // edge runs from h.to to h.from.
            for (int k = 0; k < 3; ++k)
                if (outside.v[k] == h.to && outside.v[(k + 1) % 3] == h.from)
                    outside.adj[k] = f;
        }

        // Points that saw a removed face go to a new face they see; the others are now inside.
        for (int f : m_visible) {
            ChFace& face = m_faces[size_t(f)];
            face.alive = false;
            int q = face.head;
            face.head = -1;
            while (q >= 0) {
                // Read before Push, which reuses the same link for the point's new list.
                const int following = m_next[size_t(q)];
                if (q != p) {
                    for (int g : m_created) {
                        if (Distance(g, q) > 0) {
                            Push(g, q);
                            break;
                        }
                    }
                }
                q = following;
            }
            // Freed only now, after the new faces were created, so none of them could take a slot
            // whose list was still to be handed out.
            m_free.push_back(f);
        }
        for (int g : m_created)
            if (m_faces[size_t(g)].head >= 0)
                pending.push_back(g);
    }

    int Find(std::vector<int>& parent, int x) const
    {
        while (parent[size_t(x)] != x) {
            // Each step also hangs x on its grandparent, which shortens later walks. In a chain 3,
            // 2, 1, 0 a search from 3 sets parent[3] to 1 and parent[1] to 0, then returns 0.
            parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
            x = parent[size_t(x)];
        }
        return x;
    }

    std::vector<std::vector<int>> Polygons()
    {
        const int faceCount = int(m_faces.size());
        std::vector<int> parent(static_cast<size_t>(faceCount));
        std::iota(parent.begin(), parent.end(), 0);
        for (int f = 0; f < faceCount; ++f) {
            const ChFace& face = m_faces[size_t(f)];
            if (!face.alive)
                continue;
            for (int k = 0; k < 3; ++k) {
                const int g = face.adj[k];
                // Each neighbouring pair is handled once, from its lower index.
                if (g < f)
                    continue;
                const ChFace& other = m_faces[size_t(g)];
                const int u = face.v[k], w = face.v[(k + 1) % 3];
                for (int j = 0; j < 3; ++j) {
                    const int opposite = other.v[j];
                    // The corner of g that is not on the shared edge decides: if it lies on f's
                    // plane, the two triangles are parts of one flat face. The test is exact, so
                    // no tolerance is involved.
                    if (opposite != u && opposite != w && Distance(f, opposite) == 0)
                        parent[size_t(Find(parent, g))] = Find(parent, f);
                }
            }
        }

        // Boundary edges of each group of coplanar triangles, chained into one polygon.
        std::unordered_map<int, int> groupIndex;
        std::vector<std::vector<std::pair<int, int>>> rims;
        for (int f = 0; f < faceCount; ++f) {
            const ChFace& face = m_faces[size_t(f)];
            if (!face.alive)
                continue;
            const int root = Find(parent, f);
            auto it = groupIndex.find(root);
            if (it == groupIndex.end()) {
                it = groupIndex.emplace(root, int(rims.size())).first;
                rims.emplace_back();
            }
            // An edge between two triangles of the same group is interior to the flat face and is
            // left out. What remains is the group's outline, still counter-clockwise.
            for (int k = 0; k < 3; ++k)
                if (Find(parent, face.adj[k]) != root)
                    rims[size_t(it->second)].push_back({face.v[k], face.v[(k + 1) % 3]});
        }
        // Polygons in the order of their groups' first triangles.
        std::vector<std::pair<int, int>> order;
        order.reserve(groupIndex.size());
        for (const auto& entry : groupIndex)
            order.push_back({entry.second, entry.first});
        // The map's iteration order is unspecified; sorting by group number gives the same polygon
        // order for the same input.
        std::sort(order.begin(), order.end());

        std::vector<std::vector<int>> polygons;
        polygons.reserve(rims.size());
        std::vector<int>& nextOf = m_horizonFrom; // all -1 here, and left so
        for (const auto& entry : order) {
            const std::vector<std::pair<int, int>>& rim = rims[size_t(entry.first)];
            for (const auto& e : rim)
                nextOf[size_t(e.first)] = e.second;
            std::vector<int> ring;
            ring.reserve(rim.size());
            int v = rim.front().first;
            do {
                ring.push_back(v);
                // Follows the outline from start point to start point until it closes; the other
                // two conditions end the loop if a link is absent or the chain runs on.
                v = nextOf[size_t(v)];
            } while (v != rim.front().first && v >= 0 && ring.size() <= rim.size());
            for (const auto& e : rim)
                nextOf[size_t(e.first)] = -1;
            polygons.push_back(DropCollinear(ring));
        }
        return polygons;
    }

    /// A vertex in the middle of a straight run of a face's rim lies on a hull edge: not a vertex.
    std::vector<int> DropCollinear(const std::vector<int>& ring) const
    {
        const size_t n = ring.size();
        std::vector<int> kept;
        kept.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const ChP& prev = m_pts[size_t(ring[(i + n - 1) % n])];
            const ChP& cur = m_pts[size_t(ring[i])];
            const ChP& next = m_pts[size_t(ring[(i + 1) % n])];
            // A zero cross product means the way in and the way out are parallel: for (0,0,0),
            // (5,0,0), (10,0,0) the middle point goes. The two faces at a hull edge drop the same
            // points, which ChEmit needs to pair their half-edges.
            if (!ChIsZero(ChCross(ChSub(cur, prev), ChSub(next, cur))))
                kept.push_back(ring[i]);
        }
        return kept;
    }

    struct HorizonEdge
    {
        // Ends of the edge in the order the removed face had them.
        int from;
        int to;
        int outside; ///< the face beyond the rim
    };

    const std::vector<ChP>& m_pts;
    std::vector<ChFace> m_faces;
    // Next point in the same outside list, -1 at its end; one array serves all lists, as a point
    // is in at most one.
    std::vector<int> m_next;
    // Scratch by point index, -1 between uses: rim edge starting at a point in AddPoint, following
    // corner in Polygons.
    std::vector<int> m_horizonFrom;
    std::vector<int> m_visible;
    std::vector<HorizonEdge> m_horizon;
    std::vector<int> m_cycle;
    std::vector<int> m_created;
    std::vector<int> m_free; ///< slots of faces no longer on the hull
    int m_stamp = 0;
};

/// Convex polygon of coplanar points (normal is any non-zero normal of their plane), counter-
/// clockwise about normal, without collinear vertices.
std::vector<int> ChPlanarHull(const std::vector<ChP>& pts, const ChP& normal)
{
    // Drops the axis on which the normal is largest, so the projection cannot squash the plane to
    // a line and distinct points stay distinct. The points must be free of duplicates and not all
    // on one line.
    int drop = 0;
    for (int a = 1; a < 3; ++a)
        if (std::llabs(normal[size_t(a)]) > std::llabs(normal[size_t(drop)]))
            drop = a;
    // The two kept axes follow the dropped one cyclically, so counter-clockwise in u, v is
    // counter-clockwise about the positive dropped axis.
    const size_t u = size_t((drop + 1) % 3), v = size_t((drop + 2) % 3);
    std::vector<int> order(pts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const ChP& pa = pts[size_t(a)];
        const ChP& pb = pts[size_t(b)];
        return pa[u] != pb[u] ? pa[u] < pb[u] : pa[v] < pb[v];
    });
    // Twice the signed area of a, b, c, positive for a left turn: (0,0), (2,0), (2,1) gives 2.
    auto turn = [&](int a, int b, int c) {
        const ChP& pa = pts[size_t(a)];
        const ChP& pb = pts[size_t(b)];
        const ChP& pc = pts[size_t(c)];
        return (pb[u] - pa[u]) * (pc[v] - pa[v]) - (pb[v] - pa[v]) * (pc[u] - pa[u]);
    };
    // Andrew's monotone chain: lower then upper chain, strict turns only.
    std::vector<int> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t base = hull.size();
        for (size_t k = 0; k < order.size(); ++k) {
            const int p = pass == 0 ? order[k] : order[order.size() - 1 - k];
            // base keeps the second chain from popping points of the first. Using <= 0 also
            // removes points in the middle of a straight edge.
            while (hull.size() >= base + 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0)
                hull.pop_back();
            hull.push_back(p);
        }
        // A chain's last point is the other chain's first. For the unit square the first pass
        // leaves (0,0), (1,0) and the second adds (1,1), (0,1).
        hull.pop_back();
    }
    // The ring so far runs about the positive axis; a normal pointing the other way needs it
    // reversed.
    if (normal[size_t(drop)] < 0)
        std::reverse(hull.begin(), hull.end());
    return hull;
}

// ---------------------------------------------------------------------------------------------
// Exact arithmetic for shrinking.

/// Signed 256-bit integer (two's complement, little-endian limbs), enough for plane tests of
/// rational points.
struct ChWide
{
    std::uint64_t limb[4] = {0, 0, 0, 0};

    static ChWide Product(ChI64 a, ChI128 b)
    {
        // Multiplies magnitudes and applies the sign last. Negating in unsigned arithmetic stays
        // defined even for the most negative values.
        const bool negative = (a < 0) != (b < 0);
        const std::uint64_t ua = a < 0 ? std::uint64_t(0) - std::uint64_t(a) : std::uint64_t(a);
        const ChU128 ub = b < 0 ? ChU128(0) - ChU128(b) : ChU128(b);
        const ChU128 low = ChU128(ua) * std::uint64_t(ub);
        const ChU128 high = ChU128(ua) * std::uint64_t(ub >> 64);
        ChWide r;
        r.limb[0] = std::uint64_t(low);
        // b is split into 64-bit halves, and the high half's product is added one limb up. The
        // sums are formed in 128 bits, so the carry out of each limb reaches the next.
        const ChU128 mid = (low >> 64) + std::uint64_t(high);
        r.limb[1] = std::uint64_t(mid);
        const ChU128 top = (high >> 64) + (mid >> 64);
        r.limb[2] = std::uint64_t(top);
        r.limb[3] = std::uint64_t(top >> 64);
        return negative ? r.Negated() : r;
    }

    ChWide Negated() const
    {
        ChWide r;
        std::uint64_t carry = 1;
        for (int i = 0; i < 4; ++i) {
            const std::uint64_t inverted = ~limb[i];
            r.limb[i] = inverted + carry;
            // Inverting and adding one negates in two's complement. The carry goes on only while a
            // limb comes out 0, so zero stays zero and 1 becomes four limbs of all ones.
            carry = (carry && r.limb[i] == 0) ? 1 : 0;
        }
        return r;
    }

    ChWide& operator+=(const ChWide& o)
    {
        std::uint64_t carry = 0;
        for (int i = 0; i < 4; ++i) {
            const ChU128 sum = ChU128(limb[i]) + o.limb[i] + carry;
            // The low half is the limb and the high half the carry. A carry out of the top limb is
            // dropped, which is right for two's complement.
            limb[i] = std::uint64_t(sum);
            carry = std::uint64_t(sum >> 64);
        }
        return *this;
    }

    int Sign() const
    {
        if (limb[3] >> 63)
            return -1;
        return (limb[0] | limb[1] | limb[2] | limb[3]) ? 1 : 0;
    }
};

/// A point with rational coordinates num / den (den > 0), internal axes.
struct ChRational
{
    ChI128 num[3];
    ChI128 den;

    std::array<double, 3> Approx() const
    {
        // The first step where a cut vertex is rounded; cutting itself works on num and den.
        return {double(num[0]) / double(den), double(num[1]) / double(den), double(num[2]) / double(den)};
    }
};

/// The half-space n . x <= d.
struct ChPlane
{
    ChP n;
    ChI64 d;
};

inline int ChSide(const ChRational& p, const ChPlane& plane)
{
    // Computes n . num - d * den. Since den is positive, its sign is that of n . x - d: 1 beyond
    // the plane, 0 on it, -1 inside. For x = 3/2 and the plane x <= 1 it is 3 - 2 = 1.
    ChWide s = ChWide::Product(plane.n[0], p.num[0]);
    s += ChWide::Product(plane.n[1], p.num[1]);
    s += ChWide::Product(plane.n[2], p.num[2]);
    s += ChWide::Product(-plane.d, p.den);
    return s.Sign();
}

inline std::array<ChI128, 3> ChCross128(const ChP& a, const ChP& b)
{
    return {ChI128(a[1]) * b[2] - ChI128(a[2]) * b[1], ChI128(a[2]) * b[0] - ChI128(a[0]) * b[2],
            ChI128(a[0]) * b[1] - ChI128(a[1]) * b[0]};
}

/// The common point of three planes (they must be independent).
ChRational ChMeet(const ChPlane& a, const ChPlane& b, const ChPlane& c)
{
    const std::array<ChI128, 3> bc = ChCross128(b.n, c.n);
    const std::array<ChI128, 3> ca = ChCross128(c.n, a.n);
    const std::array<ChI128, 3> ab = ChCross128(a.n, b.n);
    ChRational r;
    // Cramer's rule: the planes x = 1, y = 2, z = 3 give den 1 and num (1, 2, 3). Normals stay
    // below 2^28 and offsets below 2^45, so num stays below 2^104 and fits. Planes without a
    // single common point give den 0, which the caller must test.
    r.den = ChI128(a.n[0]) * bc[0] + ChI128(a.n[1]) * bc[1] + ChI128(a.n[2]) * bc[2];
    for (size_t i = 0; i < 3; ++i)
        r.num[i] = ChI128(a.d) * bc[i] + ChI128(b.d) * ca[i] + ChI128(c.d) * ab[i];
    // ChSide relies on a positive denominator, so the sign is moved into the numerators.
    if (r.den < 0) {
        r.den = -r.den;
        for (ChI128& v : r.num)
            v = -v;
    }
    return r;
}

ChI64 ChGcd(ChI64 a, ChI64 b)
{
    // Euclid's algorithm on magnitudes; a zero argument gives the other's magnitude, and the
    // result is 0 only for two zeros.
    a = std::llabs(a);
    b = std::llabs(b);
    while (b) {
        const ChI64 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

/// A convex polytope as face polygons (counter-clockwise seen from outside) over rational
/// vertices, cut by half-spaces one at a time.
class ChShrinker
{
public:
    ChShrinker(const std::vector<ChP>& pts, const std::vector<std::vector<int>>& polygons)
    {
        // Points not used by a polygon get no vertex. Polygon i becomes face i, and Compute relies
        // on that match.
        std::vector<int> remap(pts.size(), -1);
        for (const std::vector<int>& polygon : polygons) {
            Face face;
            for (int v : polygon) {
                if (remap[size_t(v)] < 0) {
                    remap[size_t(v)] = int(m_vertices.size());
                    const ChP& p = pts[size_t(v)];
                    m_vertices.push_back({{p[0], p[1], p[2]}, 1});
                    m_vertexFaces.emplace_back();
                    m_alive.push_back(true);
                }
                face.ring.push_back(remap[size_t(v)]);
            }
            // Three consecutive corners of a strictly convex polygon give its outward normal.
            const ChP& a = pts[size_t(polygon[0])];
            ChP n = ChCross(ChSub(pts[size_t(polygon[1])], a), ChSub(pts[size_t(polygon[2])], a));
            const ChI64 g = ChGcd(ChGcd(n[0], n[1]), n[2]);
            // Shortening the normal keeps later products small: (0,0,6) on the plane z = 4 becomes
            // (0,0,1) with offset 4 instead of 24. The divisor is not 0, because the polygon has
            // no three corners in a line.
            for (ChI64& c : n)
                c /= g;
            face.plane = int(m_planes.size());
            m_planes.push_back({n, ChDot(n, a)});
            const int id = int(m_faces.size());
            for (int v : face.ring)
                m_vertexFaces[size_t(v)].push_back(id);
            m_faces.push_back(std::move(face));
        }
        m_aliveVertices = int(m_vertices.size());
        m_aliveFaces = int(m_faces.size());
        m_side.assign(m_vertices.size(), 0);
        m_sideStamp.assign(m_vertices.size(), 0);
        m_mark.assign(m_vertices.size(), 0);
        m_markStamp.assign(m_vertices.size(), 0);
        m_faceMark.assign(m_faces.size(), 0);
    }

    // The reference points into an array that Cut extends, so it is good until the next Cut. It
    // also works for a face that has been cut away entirely.
    const ChPlane& Plane(int face) const { return m_planes[size_t(m_faces[size_t(face)].plane)]; }
    int FaceCount() const { return int(m_faces.size()); }

    /// Cuts away everything beyond the plane of face f moved inward by shift. False when the
    /// polytope does not survive with a volume.
    bool Cut(int f, ChI64 shift)
    {
        // The shift is in units of n . x, so a shift of s moves the plane by s / |n| grid steps. A
        // shift that rounded to 0 leaves the face where it is.
        if (shift <= 0)
            return true;
        ChPlane cut = Plane(f);
        cut.d -= shift;
        const int planeId = int(m_planes.size());
        // Side tests against the last plane in the list, so the cut must be added before the first
        // test and stay last until the end. The new stamp discards the sides cached for the
        // previous cut.
        m_planes.push_back(cut);
        ++m_stamp;

        // The vertices beyond the plane are connected; the face itself lies furthest out.
        std::vector<int> outside;
        if (m_faces[size_t(f)].alive) {
            // A living face still lies on its old plane, so its corners are all beyond the shifted
            // one.
            for (int v : m_faces[size_t(f)].ring)
                if (Side(v) > 0)
                    outside.push_back(v);
        } else {
            // The face was already cut away by others. One vertex beyond the plane is enough to
            // start from, since the rest are reached along edges.
            for (int v = 0; v < int(m_vertices.size()) && outside.empty(); ++v)
                if (m_alive[size_t(v)] && Side(v) > 0)
                    outside.push_back(v);
        }
        // Earlier cuts already removed everything beyond this plane, so the shape stays as it is.
        if (outside.empty())
            return true;
        // Marks: 1 beyond the plane, 2 on it next to a vertex beyond (a corner of the new face).
        const int mark = m_stamp;
        for (int v : outside)
            SetMark(v, mark, 1);
        std::vector<int> rim;
        for (size_t i = 0; i < outside.size(); ++i) {
            const int v = outside[i];
            for (int g : m_vertexFaces[size_t(v)]) {
                const std::vector<int>& ring = m_faces[size_t(g)].ring;
                const size_t n = ring.size();
                const size_t at = size_t(std::find(ring.begin(), ring.end(), v) - ring.begin());
                // The corner's two neighbours in this ring are the far ends of its two edges
                // there, so going over the vertex's faces visits all its edges.
                for (int w : {ring[(at + 1) % n], ring[(at + n - 1) % n]}) {
                    if (MarkOf(w, mark) != 0)
                        continue;
                    const int side = Side(w);
                    if (side > 0) {
                        SetMark(w, mark, 1);
                        outside.push_back(w);
                    } else if (side == 0) {
                        SetMark(w, mark, 2);
                        rim.push_back(w);
                    }
                }
            }
        }
        // Nothing lies on or inside the plane, so the shape is gone.
        if (int(outside.size()) >= m_aliveVertices)
            return false;

        // Faces to clip: those with a corner beyond the plane, and those that may meet the new face
        // along a whole edge (a face untouched by the cut but with an edge lying on the plane).
        std::vector<int> touched;
        for (const std::vector<int>* list : {&outside, &rim})
            for (int v : *list)
                for (int g : m_vertexFaces[size_t(v)])
                    if (m_faceMark[size_t(g)] != mark) {
                        m_faceMark[size_t(g)] = mark;
                        touched.push_back(g);
                    }

        std::unordered_map<std::uint64_t, int> crossings;
        std::vector<std::pair<int, int>> capEdges;
        std::vector<int> onPlane = rim;
        for (int g : touched) {
            const std::vector<int> ring = m_faces[size_t(g)].ring;
            const size_t n = ring.size();
            std::vector<int> kept;
            for (size_t i = 0; i < n; ++i) {
                const int a = ring[i], b = ring[(i + 1) % n];
                const int sa = Side(a), sb = Side(b);
                if (sa <= 0)
                    kept.push_back(a);
                // A corner inside or on the plane stays, and an edge that passes through it adds
                // the crossing. A square with corners inside, beyond, beyond, inside becomes first
                // corner, crossing, crossing, last corner.
                if ((sa < 0 && sb > 0) || (sa > 0 && sb < 0)) {
                    const int x = Crossing(g, a, b, planeId, crossings);
                    // False can come after some faces were already clipped, so the shrinker must
                    // not be used again; Compute returns straight away.
                    if (x < 0)
                        return false;
                    kept.push_back(x);
                }
            }
            // The face leaves the lists of its old corners and then joins those of the kept ones,
            // so a vertex's list names exactly the living faces around it. A vanished face leaves
            // no entry behind.
            for (int v : ring)
                Unlink(v, g);
            // The face touches the remaining shape in a corner or an edge at most.
            if (kept.size() < 3) {
                m_faces[size_t(g)].alive = false;
                m_faces[size_t(g)].ring.clear();
                --m_aliveFaces;
                continue;
            }
            for (int v : kept)
                m_vertexFaces[size_t(v)].push_back(g);
            const size_t k = kept.size();
            for (size_t i = 0; i < k; ++i) {
                const int a = kept[i], b = kept[(i + 1) % k];
                // Such an edge also borders the new face, which walks it the other way round,
                // hence b before a.
                if (Side(a) == 0 && Side(b) == 0)
                    capEdges.push_back({b, a});
            }
            m_faces[size_t(g)].ring = kept;
        }
        for (int v : outside) {
            // Done after the clipping, because Crossing searches the face lists of vertices beyond
            // the plane too.
            m_alive[size_t(v)] = false;
            m_vertexFaces[size_t(v)].clear();
            --m_aliveVertices;
        }

        // The new face: the cut's rim, chained from the edges the cut faces left on the plane.
        std::unordered_map<int, int> nextOnCap;
        for (const auto& e : capEdges)
            nextOnCap[e.first] = e.second;
        if (capEdges.size() < 3)
            return false;
        Face cap;
        cap.plane = planeId;
        int v = capEdges.front().first;
        do {
            cap.ring.push_back(v);
            const auto it = nextOnCap.find(v);
            if (it == nextOnCap.end())
                return false;
            v = it->second;
        } while (v != capEdges.front().first && cap.ring.size() <= capEdges.size());
        // The chain must return to its start having used all the edges; two separate loops or a
        // dead end mean there is no proper face.
        if (v != capEdges.front().first || cap.ring.size() != capEdges.size())
            return false;
        const int capId = int(m_faces.size());
        for (int w : cap.ring) {
            m_vertexFaces[size_t(w)].push_back(capId);
            // A rim vertex can appear twice in onPlane; the second time it is either still needed
            // or no longer alive, so repeats do no harm.
            onPlane.push_back(w);
        }
        m_faces.push_back(std::move(cap));
        m_faceMark.push_back(0);
        ++m_aliveFaces;

        // A corner left on only two faces lies on their common edge: drop it; one on fewer is loose.
        for (int w : onPlane) {
            if (!m_alive[size_t(w)] || m_vertexFaces[size_t(w)].size() > 2)
                continue;
            for (int g : m_vertexFaces[size_t(w)]) {
                std::vector<int>& ring = m_faces[size_t(g)].ring;
                ring.erase(std::remove(ring.begin(), ring.end(), w), ring.end());
            }
            m_vertexFaces[size_t(w)].clear();
            m_alive[size_t(w)] = false;
            --m_aliveVertices;
        }
        // A solid needs at least four faces, as in a tetrahedron.
        return m_aliveFaces >= 4;
    }

    /// The surviving vertices' internal coordinates and the face polygons over them.
    void Result(std::vector<std::array<double, 3>>& coords, std::vector<std::vector<int>>& polygons) const
    {
        std::vector<int> remap(m_vertices.size(), -1);
        coords.clear();
        polygons.clear();
        for (const Face& face : m_faces) {
            if (!face.alive)
                continue;
            std::vector<int> polygon;
            for (int v : face.ring) {
                // Numbers vertices as they are met, so removed ones leave no gaps. The faces keep
                // their order, with the new ones from the cuts last.
                if (remap[size_t(v)] < 0) {
                    remap[size_t(v)] = int(coords.size());
                    coords.push_back(m_vertices[size_t(v)].Approx());
                }
                polygon.push_back(remap[size_t(v)]);
            }
            polygons.push_back(std::move(polygon));
        }
    }

private:
    struct Face
    {
        int plane = -1;
        std::vector<int> ring;
        bool alive = true;
    };

    int Side(int v)
    {
        // The exact test is costly and a vertex is asked about several times during a cut, so the
        // answer is kept for the current stamp.
        if (m_sideStamp[size_t(v)] != m_stamp) {
            m_sideStamp[size_t(v)] = m_stamp;
            m_side[size_t(v)] = ChSide(m_vertices[size_t(v)], m_planes.back());
        }
        return m_side[size_t(v)];
    }

    // A mark from an earlier cut reads as 0, so marks need no clearing.
    int MarkOf(int v, int stamp) const { return m_markStamp[size_t(v)] == stamp ? m_mark[size_t(v)] : 0; }

    void SetMark(int v, int stamp, int value)
    {
        m_markStamp[size_t(v)] = stamp;
        m_mark[size_t(v)] = value;
    }

    void Unlink(int v, int g)
    {
        std::vector<int>& list = m_vertexFaces[size_t(v)];
        list.erase(std::remove(list.begin(), list.end(), g), list.end());
    }

    /// The point where the cut crosses edge a-b of face g; shared by the face across the edge.
    int Crossing(int g, int a, int b, int planeId, std::unordered_map<std::uint64_t, int>& crossings)
    {
        // The smaller index goes in the upper half, so both directions of an edge share a key: 7-3
        // and 3-7 both give 3 above 7.
        const std::uint64_t key = (std::uint64_t(std::uint32_t(std::min(a, b))) << 32) | std::uint32_t(std::max(a, b));
        const auto it = crossings.find(key);
        if (it != crossings.end())
            return it->second;
        int across = -1;
        // Reached for the first of the edge's two faces. The other is not clipped yet, so its ring
        // still holds the edge as b to a.
        for (int h : m_vertexFaces[size_t(b)]) {
            if (h == g)
                continue;
            const std::vector<int>& ring = m_faces[size_t(h)].ring;
            const size_t n = ring.size();
            for (size_t i = 0; i < n && across < 0; ++i)
                if (ring[i] == b && ring[(i + 1) % n] == a)
                    across = h;
            if (across >= 0)
                break;
        }
        if (across < 0)
            return -1;
        // The point comes from the two faces' integer planes and the cut, not from the edge's end
        // points. Its numbers therefore do not grow from one cut to the next.
        const ChRational point = ChMeet(Plane(g), Plane(across), m_planes[size_t(planeId)]);
        if (point.den == 0)
            return -1;
        const int id = int(m_vertices.size());
        m_vertices.push_back(point);
        m_vertexFaces.emplace_back();
        m_alive.push_back(true);
        m_side.push_back(0);
        // Recorded as lying on the current plane, with the current stamp, so Side gives 0 without
        // a calculation and the cap edge test finds the point. The per-vertex arrays must all grow
        // together here.
        m_sideStamp.push_back(m_stamp);
        m_mark.push_back(0);
        m_markStamp.push_back(0);
        ++m_aliveVertices;
        crossings.emplace(key, id);
        return id;
    }

    std::vector<ChRational> m_vertices;
    // Living faces that have the vertex as a corner.
    std::vector<std::vector<int>> m_vertexFaces;
    std::vector<bool> m_alive;
    std::vector<Face> m_faces;
    // Planes are only added; during a cut the last one is the cutting plane.
    std::vector<ChPlane> m_planes;
    std::vector<int> m_side;
    std::vector<int> m_sideStamp;
    std::vector<int> m_mark;
    std::vector<int> m_markStamp;
    std::vector<int> m_faceMark;
    int m_stamp = 0;
    int m_aliveVertices = 0;
    int m_aliveFaces = 0;
};

// ---------------------------------------------------------------------------------------------
// Output.

/// Writes vertices, paired half-edges and faces from face polygons (counter-clockwise seen from
/// outside). Vertices are numbered in the order they are met, starting at start.
void ChEmit(const std::vector<std::array<double, 3>>& coords, const std::vector<std::vector<int>>& polygons, int start,
            const ChFrame& frame, ConvexHullComputer& out)
{
    // Half-edges of the polygons: h runs from origin[h] to the next corner of its polygon.
    std::vector<int> origin, target, faceNext, facePrev;
    for (const std::vector<int>& polygon : polygons) {
        // Half-edges of one polygon are stored in a row, so the neighbours in its ring are found
        // by wrapping an index.
        const int base = int(origin.size());
        const int n = int(polygon.size());
        for (int i = 0; i < n; ++i) {
            origin.push_back(polygon[size_t(i)]);
            target.push_back(polygon[size_t((i + 1) % n)]);
            faceNext.push_back(base + (i + 1) % n);
            facePrev.push_back(base + (i + n - 1) % n);
        }
    }
    const int halfEdges = int(origin.size());
    std::unordered_map<std::uint64_t, int> byEnds;
    byEnds.reserve(size_t(halfEdges));
    auto key = [](int a, int b) { return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b); };
    for (int h = 0; h < halfEdges; ++h)
        byEnds.emplace(key(origin[size_t(h)], target[size_t(h)]), h);
    std::vector<int> reverse(static_cast<size_t>(halfEdges), -1);
    for (int h = 0; h < halfEdges; ++h) {
        const auto it = byEnds.find(key(target[size_t(h)], origin[size_t(h)]));
        // The opposite half-edge has the same ends exchanged. A segment's single two-corner
        // polygon works too: its two half-edges are each other's reverse.
        reverse[size_t(h)] = it == byEnds.end() ? h : it->second;
    }
    std::vector<int> firstEdge(coords.size(), -1);
    // Going backwards leaves the lowest half-edge of each vertex. Points that are not on the hull
    // keep -1.
    for (int h = halfEdges - 1; h >= 0; --h)
        firstEdge[size_t(origin[size_t(h)])] = h;
    // Walking a vertex's ring this way round; the output's next runs the other way, so that the
    // next half-edge around a face after e is the output-next of e's reverse.
    auto ringStep = [&](int h) { return reverse[size_t(facePrev[size_t(h)])]; };

    std::vector<int> outIndex(coords.size(), -1);
    std::vector<int> copy(static_cast<size_t>(halfEdges), -1);
    std::vector<int> visitOrder{start};
    outIndex[size_t(start)] = 0;
    // Walks outward from start, adding vertices as edges reach them. Vertex k is written in step
    // k, so a position in visitOrder is also the index in out.vertices.
    for (size_t k = 0; k < visitOrder.size(); ++k) {
        const int v = visitOrder[k];
        out.vertices.append(frame.ToWorld(coords[size_t(v)]));
        const int first = firstEdge[size_t(v)];
        if (first < 0)
            continue;
        int firstCopy = -1, prevCopy = -1;
        int h = first;
        do {
            if (copy[size_t(h)] < 0) {
                const int t = target[size_t(h)];
                if (outIndex[size_t(t)] < 0) {
                    outIndex[size_t(t)] = int(visitOrder.size());
                    visitOrder.push_back(t);
                }
                // Both directions of an edge are written together, with offsets +1 and -1 to each
                // other and the vertex each leads to. The links around the vertex stay 0 until the
                // ring walk sets them.
                const int s = out.edges.size();
                out.edges.append({0, 1, outIndex[size_t(t)]});
                out.edges.append({0, -1, int(k)});
                copy[size_t(h)] = s;
                copy[size_t(reverse[size_t(h)])] = s + 1;
            }
            const int c = copy[size_t(h)];
            // Links are offsets relative to the edge itself and lead to the one met just before,
            // which turns the ring's direction round.
            if (prevCopy >= 0)
                out.edges[c].next = prevCopy - c;
            else
                firstCopy = c;
            prevCopy = c;
            h = ringStep(h);
        } while (h != first);
        // Closes the ring by linking the first edge to the last. With a single edge at the vertex,
        // as at the end of a segment, the offset is 0 and the edge follows itself.
        out.edges[firstCopy].next = prevCopy - firstCopy;
    }

    std::vector<char> assigned(static_cast<size_t>(halfEdges), 0);
    for (const int v : visitOrder) {
        const int first = firstEdge[size_t(v)];
        if (first < 0)
            continue;
        int h = first;
        do {
            if (!assigned[size_t(h)]) {
                // A face is recorded as the output index of one of its half-edges. Marking the
                // whole polygon keeps it from being recorded again at another corner.
                out.faces.append(copy[size_t(h)]);
                int g = h;
                do {
                    assigned[size_t(g)] = 1;
                    g = faceNext[size_t(g)];
                } while (g != h);
            }
            h = ringStep(h);
        } while (h != first);
    }
}

/// The index of the smallest point by internal x, then y, then z.
template <class Coords>
int ChLowestCorner(const Coords& coords, const std::vector<std::vector<int>>& polygons)
{
    // Looks only at points the polygons use, so the start always has edges. The polygon list must
    // not be empty.
    int best = polygons.front().front();
    for (const std::vector<int>& polygon : polygons)
        for (int v : polygon)
            if (coords[size_t(v)] < coords[size_t(best)])
                best = v;
    return best;
}

} // namespace

float ConvexHullComputer::Compute(const void* coords, bool doubleCoords, int stride, int count, float shrink,
                                  float shrinkClamp)
{
    // The result is the inward distance applied: 0 when the hull is not shrunk, and the negated
    // distance, with empty output, when shrinking leaves no solid. For example, a requested 0.04
    // that consumes the hull returns -0.04.
    vertices.clear();
    edges.clear();
    faces.clear();
    if (count <= 0 || !coords)
        return 0.0f;

    const unsigned char* bytes = static_cast<const unsigned char*>(coords);
    auto read = [&](int i, int k) {
        // stride is in bytes from one point to the next. Copying the bytes puts no alignment
        // demand on the input, and doubles are narrowed to float.
        const unsigned char* at = bytes + size_t(i) * size_t(stride);
        if (doubleCoords) {
            double v;
            std::memcpy(&v, at + size_t(k) * sizeof(double), sizeof v);
            return float(v);
        }
        float v;
        std::memcpy(&v, at + size_t(k) * sizeof(float), sizeof v);
        return v;
    };

    // Grid: internal y along the largest extent, z along the smallest, scaled to 10216 steps.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            const float v = read(i, k);
            // Comparisons with NaN are false, so a NaN coordinate does not affect the bounds;
            // ChTruncate later puts it at the grid's middle.
            if (v < lo[k])
                lo[k] = v;
            if (v > hi[k])
                hi[k] = v;
        }
    const float s[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    ChFrame frame;
    const int maxAxis = s[0] < s[1] ? (s[1] < s[2] ? 2 : 1) : (s[0] < s[2] ? 2 : 0);
    int minAxis = s[0] < s[1] ? (s[0] < s[2] ? 0 : 2) : (s[1] < s[2] ? 1 : 2);
    if (minAxis == maxAxis)
        minAxis = (maxAxis + 1) % 3;
    frame.axis[1] = maxAxis;
    frame.axis[2] = minAxis;
    frame.axis[0] = 3 - maxAxis - minAxis;
    // If the second axis does not follow the first cyclically, the reordering mirrors space.
    // Negating three scalings mirrors it again, so outward faces stay counter-clockwise. Extents
    // 3, 2, 1 give the axes 1, 0, 2, and (1 + 1) % 3 = 2 differs from 0, so the signs change.
    const bool negate = (frame.axis[0] + 1) % 3 != frame.axis[1];
    float inverse[3];
    for (int k = 0; k < 3; ++k) {
        // Each axis has its own step, so a thin cloud is resolved as finely across as along. A
        // flat axis gets scaling and inverse 0, which puts its points at grid coordinate 0.
        frame.scaling[k] = s[k] / kChGridSteps;
        if (negate)
            frame.scaling[k] = -frame.scaling[k];
        inverse[k] = frame.scaling[k] != 0.0f ? 1.0f / frame.scaling[k] : 0.0f;
        frame.centre[k] = (lo[k] + hi[k]) * 0.5f;
    }

    std::vector<ChP> pts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a) {
            const int w = frame.axis[a];
            pts[size_t(i)][size_t(a)] = ChTruncate((read(i, w) - frame.centre[w]) * inverse[w]);
        }
    // Sorting brings equal points together for unique, and makes the result independent of the
    // input order once points are snapped.
    std::sort(pts.begin(), pts.end(), [](const ChP& a, const ChP& b) {
        if (a[1] != b[1])
            return a[1] < b[1];
        if (a[0] != b[0])
            return a[0] < b[0];
        return a[2] < b[2];
    });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());

    auto exact = [&](const std::vector<ChP>& points) {
        std::vector<std::array<double, 3>> c(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            c[i] = {double(points[i][0]), double(points[i][1]), double(points[i][2])};
        return c;
    };
    const int n = int(pts.size());
    // The points all fell on one grid position: one vertex, no edges and no faces.
    if (n == 1) {
        vertices.append(frame.ToWorld(exact(pts)[0]));
        return 0.0f;
    }

    // Dimension of the cloud: a second point far from the first, a third off their line, a
    // fourth off their plane.
    auto farthest = [&](auto measure) {
        // Returns -1 when no point has a positive measure, which is how a missing dimension shows.
        // On a tie the earlier point wins.
        int best = -1;
        ChI64 bestValue = 0;
        for (int i = 0; i < n; ++i) {
            const ChI64 value = measure(pts[size_t(i)]);
            if (value > bestValue) {
                bestValue = value;
                best = i;
            }
        }
        return best;
    };
    const ChP& p0 = pts[0];
    const int i1 = farthest([&](const ChP& p) { return ChDot(ChSub(p, p0), ChSub(p, p0)); });
    const ChP axis = ChSub(pts[size_t(i1)], p0);
    const int i2 = farthest([&](const ChP& p) {
        const ChP c = ChCross(axis, ChSub(p, p0));
        // Components of c stay below 2^28, so the sum of their squares stays below 2^58 and fits
        // in 64 bits.
        return ChDot(c, c);
    });
    std::vector<std::vector<int>> polygons;
    if (i2 < 0) {
        auto along = [&](int i) { return ChDot(ChSub(pts[size_t(i)], p0), axis); };
        int a = 0, b = 0;
        for (int i = 1; i < n; ++i) {
            if (along(i) < along(a))
                a = i;
            if (along(i) > along(b))
                b = i;
        }
        // A line becomes one two-cornered polygon between its extreme points; the points between
        // them are left out.
        polygons.push_back({a, b});
    } else {
        const ChP normal = ChCross(axis, ChSub(pts[size_t(i2)], p0));
        const int i3 = farthest([&](const ChP& p) { return std::llabs(ChDot(normal, ChSub(p, p0))); });
        if (i3 < 0) {
            polygons.push_back(ChPlanarHull(pts, normal));
            // A flat cloud gets a front and a back, the same ring in both directions, so its edges
            // still pair up.
            polygons.push_back(std::vector<int>(polygons[0].rbegin(), polygons[0].rend()));
        } else {
            ChQuickHull hull(pts);
            polygons = hull.Run({0, i1, i2, i3});
        }
    }

    const bool solid = polygons.size() > 2;
    // A line has one polygon and a flat cloud two, so neither can be shrunk. Written this way, the
    // test also treats a NaN shrink as none.
    if (!(shrink > 0.0f) || !solid) {
        ChEmit(exact(pts), polygons, ChLowestCorner(pts, polygons), frame, *this);
        return 0.0f;
    }

    // Volume and centre of mass, from tetrahedra between the grid origin and each face's fan.
    ChI128 volume = 0;
    ChI128 weighted[3] = {0, 0, 0};
    for (const std::vector<int>& polygon : polygons) {
        const ChP& a = pts[size_t(polygon[0])];
        for (size_t i = 1; i + 1 < polygon.size(); ++i) {
            const ChP& b = pts[size_t(polygon[i])];
            const ChP& c = pts[size_t(polygon[i + 1])];
            // Six times the tetrahedron's signed volume; parts outside the hull cancel when the
            // grid origin is not inside it.
            const ChI128 v = ChDot(a, ChCross(b, c));
            volume += v;
            for (size_t k = 0; k < 3; ++k)
                weighted[k] += v * (a[k] + b[k] + c[k]);
        }
    }
    if (volume <= 0) {
        ChEmit(exact(pts), polygons, ChLowestCorner(pts, polygons), frame, *this);
        return 0.0f;
    }
    std::array<double, 3> centreOfMass;
    for (size_t k = 0; k < 3; ++k)
        centreOfMass[k] = double(weighted[k]) / (4.0 * double(volume));

    ChShrinker shrinker(pts, polygons);
    // Taken before the first cut, so only the original faces are moved, not those that cuts add.
    const int faceCount = shrinker.FaceCount();
    // World-space length of each face normal (internal normal over the per-axis scaling).
    std::vector<double> normalLength(static_cast<size_t>(faceCount));
    for (int f = 0; f < faceCount; ++f) {
        const ChP& nInternal = shrinker.Plane(f).n;
        double sum = 0.0;
        for (int a = 0; a < 3; ++a) {
            // A plane's normal transforms with the inverse scaling. The divisor is not 0, since a
            // cloud flat on an axis would not have been solid.
            const double c = double(nInternal[size_t(a)]) / double(frame.scaling[frame.axis[a]]);
            sum += c * c;
        }
        normalLength[size_t(f)] = std::sqrt(sum);
    }

    float amount = shrink;
    if (shrinkClamp > 0.0f) {
        const QVector3D com = frame.ToWorld(centreOfMass);
        float minDist = std::numeric_limits<float>::max();
        for (int f = 0; f < faceCount; ++f) {
            const ChPlane& plane = shrinker.Plane(f);
            const ChP& onFace = pts[size_t(polygons[size_t(f)][0])];
            const QVector3D originWorld = frame.ToWorld({double(onFace[0]), double(onFace[1]), double(onFace[2])});
            QVector3D normal;
            for (int a = 0; a < 3; ++a)
                normal[frame.axis[a]] = float(double(plane.n[size_t(a)]) / double(frame.scaling[frame.axis[a]]));
            normal.normalize();
            // Distance from the centre of mass to the nearest face plane, along a unit normal.
            minDist = std::min(minDist, QVector3D::dotProduct(normal, originWorld - com));
        }
        if (!(minDist > 0.0f)) {
            ChEmit(exact(pts), polygons, ChLowestCorner(pts, polygons), frame, *this);
            return 0.0f;
        }
        // Limits the shift to a share of that distance: a shrink of 0.04 with the nearest face at
        // 0.1 and a clamp of 0.25 becomes 0.025.
        amount = std::min(amount, minDist * shrinkClamp);
    }

    std::vector<int> order(static_cast<size_t>(faceCount));
    std::iota(order.begin(), order.end(), 0);
    std::uint32_t seed = 243703u;
    for (int i = 0; i < faceCount; ++i) {
        // A fixed seed and wrapping unsigned arithmetic shuffle the faces the same way on each
        // run. With 6 faces the first swap exchanges entries 0 and 1, as 243703 % 6 is 1.
        std::swap(order[size_t(i)], order[seed % std::uint32_t(faceCount)]);
        seed = 1664525u * seed + 1013904223u;
    }
    // Any shift beyond this exceeds the grid and empties the hull.
    const double maxShift = double(ChI64(1) << 44);
    for (int f : order) {
        // Turns a world distance into units of n . x: with a normal length of 100, an amount of
        // 0.05 is a shift of 5. Rounding to a whole number keeps the plane's offset an integer, as
        // the exact tests need.
        const double shift = std::min(double(amount) * normalLength[size_t(f)], maxShift);
        if (!shrinker.Cut(f, ChI64(std::llround(shift))))
            return -amount;
    }

    std::vector<std::array<double, 3>> shrunk;
    std::vector<std::vector<int>> shrunkPolygons;
    shrinker.Result(shrunk, shrunkPolygons);
    // The start corner is searched again, because cutting renumbered the vertices and the old
    // lowest one may be gone.
    ChEmit(shrunk, shrunkPolygons, ChLowestCorner(shrunk, shrunkPolygons), frame, *this);
    return amount;
}

} // namespace ka

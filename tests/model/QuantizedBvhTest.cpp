/*
 * Compares the answers of a bounding volume tree with 16-bit box corners to slow searches that
 * test each face in turn. ExpectedLeaves computes the leaf boxes from the mesh, LeafOrder reads
 * the face order out of the node array, and BruteOverlap and BruteCast walk the faces in that
 * order, so the result lists must match in order as well as content. Smaller tests with
 * hand-worked numbers cover the split rule, the quantisation, empty trees and progress reports.
 * FindOverlapping adds to the list it is given, whereas RayTest starts it afresh, so the use of
 * hits differs between calls.
 */
#include "model/QuantizedBvh.h"

#include "model/SpatialTestMeshes.h"
#include "model/Progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

using ka::AABoundingBox;
using ka::QuantizedBvh;
using ka::QuantizedBvhNode;
using ka::testing::Corner;
using ka::Mesh;

QuantizedBvh Build(const Mesh& mesh)
{
    // With a default box the tree takes its bounds from the mesh; SmallAndEmptyTrees checks this
    // through Bounds().
    return QuantizedBvh(mesh, AABoundingBox(), ka::DefaultProgress());
}

/// Leaf boxes of every face worked out directly from the mesh, as the tree should store them.
struct LeafBoxes
{
    // Indexed by face number, not by leaf position.
    std::vector<QuantizedBvh::QuantizedPoint> lo, hi;
    std::vector<AABoundingBox> faceBoxes; ///< unpadded, unquantised
};

LeafBoxes ExpectedLeaves(const Mesh& mesh, const QuantizedBvh& tree)
{
    LeafBoxes boxes;
    const int n = mesh.faces.FaceCount(-1);
    for (int f = 0; f < n; ++f) {
        AABoundingBox box;
        for (int k = 0; k < mesh.faces.FaceVertexCount(f); ++k)
            box.AddPoint(Corner(mesh, f, k));
        // Saved before the padding, because the geometric checks need the true extent of the face
        // while the tree stores the padded one.
        boxes.faceBoxes.push_back(box);
        box.PadThinAxes(0.002f, 0.001f);
        // The flag picks the rounding: false gives an even minimum, true an odd maximum. Swapping
        // the flags would shift the corners and break the exact comparison with the tree.
        boxes.lo.push_back(tree.QuantizePoint(box.minima, false));
        boxes.hi.push_back(tree.QuantizePoint(box.maxima, true));
    }
    return boxes;
}

bool QuantisedOverlap(const QuantizedBvh::QuantizedPoint& alo, const QuantizedBvh::QuantizedPoint& ahi,
                      const QuantizedBvh::QuantizedPoint& blo, const QuantizedBvh::QuantizedPoint& bhi)
{
    const quint16 *a0 = alo.data(), *a1 = ahi.data(), *b0 = blo.data(), *b1 = bhi.data();
    // Boxes that merely touch count as overlapping. The test works on the integers, because
    // comparing the float boxes would give other answers in borderline cases.
    return a1[0] >= b0[0] && b1[0] >= a0[0] && a1[1] >= b0[1] && b1[1] >= a0[1] && a1[2] >= b0[2] && b1[2] >= a0[2];
}

/// Every face whose leaf box meets the query, by testing each face in turn; in the order of the
/// tree's leaves, which is the order the tree must answer in.
QVector<int> BruteOverlap(const LeafBoxes& leaves, const std::vector<int>& leafOrder, const QuantizedBvh& tree,
                          const AABoundingBox& box)
{
    // A query may reach beyond the tree's bounds, so its corners are clamped first; leaf corners
    // come from the mesh and use the plain version.
    const auto qlo = tree.QuantizePointClamped(box.minima, false);
    const auto qhi = tree.QuantizePointClamped(box.maxima, true);
    QVector<int> hits;
    for (int f : leafOrder)
        if (QuantisedOverlap(leaves.lo[size_t(f)], leaves.hi[size_t(f)], qlo, qhi))
            hits.append(f);
    return hits;
}

/// The same for a box swept along a segment: quantised overlap with the sweep's box, and the
/// segment's parameter range inside the widened leaf box (largest entry <= smallest exit, entry
/// before the end, exit after the start).
QVector<int> BruteCast(const LeafBoxes& leaves, const std::vector<int>& leafOrder, const QuantizedBvh& tree,
                       const QVector3D& from, const QVector3D& to, const AABoundingBox& box)
{
    const QVector3D delta = to - from;
    const QVector3D dir = delta.normalized();
    // Since dir has length 1, this is the length of the segment, and the entry and exit values
    // below are distances from its start.
    const float reach = QVector3D::dotProduct(dir, delta);
    AABoundingBox swept;
    swept.AddPoint(from);
    swept.AddPoint(to);
    // box is given relative to the moving point, so adding its corners to the box around both end
    // points covers the whole sweep.
    const auto qlo = tree.QuantizePointClamped(swept.minima + box.minima, false);
    const auto qhi = tree.QuantizePointClamped(swept.maxima + box.maxima, true);
    QVector<int> hits;
    for (int f : leafOrder) {
        if (!QuantisedOverlap(leaves.lo[size_t(f)], leaves.hi[size_t(f)], qlo, qhi))
            continue;
        // The corners are taken back from their quantised form, not from faceBoxes, because the
        // rounding can decide whether a borderline face is hit.
        const QVector3D lo = tree.UnquantizePoint(leaves.lo[size_t(f)].data()) + box.minima;
        const QVector3D hi = tree.UnquantizePoint(leaves.hi[size_t(f)].data()) + box.maxima;
        float entry = -INFINITY, exit = INFINITY;
        for (int a = 0; a < 3; ++a) {
            // An axis without movement gets a large finite factor, since infinity times a zero
            // distance would be NaN. From 2 with a slab of 1 to 3 the range is -1e18 to 1e18 and
            // limits nothing; with a slab of 3 to 4 the entry is 1e18, past the end of the
            // segment.
            const float inv = dir[a] == 0.0f ? 1e18f : 1.0f / dir[a];
            const float t0 = (lo[a] - from[a]) * inv, t1 = (hi[a] - from[a]) * inv;
            // A negative direction reaches the upper side first, hence min and max instead of a
            // fixed order.
            entry = std::max(entry, std::min(t0, t1));
            exit = std::min(exit, std::max(t0, t1));
        }
        if (entry <= exit && entry < reach && exit > 0.0f)
            hits.append(f);
    }
    return hits;
}

/// Faces in the order their leaves appear in the node array.
std::vector<int> LeafOrder(const QuantizedBvh& tree)
{
    std::vector<int> order;
    for (const QuantizedBvhNode& node : tree.Nodes())
        if (node.IsLeaf())
            order.push_back(node.faceOrEscape);
    return order;
}

/// Checks the depth-first layout below node i and returns its subtree size: an internal node is
/// followed by its left subtree and then its right one, and its box holds both children's boxes.
int CheckSubtree(const QVector<QuantizedBvhNode>& nodes, int i, int& faults)
{
    const QuantizedBvhNode& node = nodes[i];
    if (node.IsLeaf())
        return 1;
    // No child index is stored; the position of the right child follows from the measured size of
    // the left subtree. For three leaves laid out as node, node, leaf, leaf, leaf, the root at 0
    // has its left child at 1 with size 3 and its right child at 4, which makes 5 nodes.
    const int left = i + 1;
    const int leftSize = CheckSubtree(nodes, left, faults);
    const int right = left + leftSize;
    const int rightSize = CheckSubtree(nodes, right, faults);
    for (int child : {left, right})
        for (int a = 0; a < 3; ++a)
            if (nodes[child].quantizedMin[a] < node.quantizedMin[a] || nodes[child].quantizedMax[a] > node.quantizedMax[a])
                ++faults;
    if (node.SubtreeSize() != 1 + leftSize + rightSize)
        ++faults;
    // Returns the measured size, not the one the node claims, so a wrong count in one node does
    // not mislead the checks of its parents.
    return 1 + leftSize + rightSize;
}

/// Möller-Trumbore, for the faces a segment really crosses.
bool SegmentCrossesTriangle(const QVector3D& p, const QVector3D& q, const QVector3D& a, const QVector3D& b,
                            const QVector3D& c)
{
    // d is not normalised, so t runs from 0 at p to 1 at q.
    const QVector3D d = q - p, e1 = b - a, e2 = c - a;
    const QVector3D h = QVector3D::crossProduct(d, e2);
    const float det = QVector3D::dotProduct(e1, h);
    // The segment is parallel to the triangle's plane, or the triangle has no area. It counts as
    // not crossed, so the caller demands no hit for it.
    if (std::fabs(det) < 1e-12f)
        return false;
    const QVector3D s = p - a;
    const float u = QVector3D::dotProduct(s, h) / det;
    const QVector3D qv = QVector3D::crossProduct(s, e1);
    const float v = QVector3D::dotProduct(d, qv) / det;
    const float t = QVector3D::dotProduct(e2, qv) / det;
    return u >= 0 && v >= 0 && u + v <= 1 && t >= 0 && t <= 1;
}

bool Contains(const QVector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Exact float boxes that share only a border still count as meeting.
bool Meets(const AABoundingBox& a, const AABoundingBox& b)
{
    for (int k = 0; k < 3; ++k)
        if (a.minima[k] > b.maxima[k] || b.minima[k] > a.maxima[k])
            return false;
    return true;
}

TEST(QuantizedBvhTest, RandomMeshQueriesEqualBruteForce)
{
    const int faces = 200000;
    const Mesh mesh = ka::testing::RandomTriangleSoup(faces, 100.0f, 1.5f, 7);
    const QuantizedBvh tree = Build(mesh);
    ASSERT_EQ(tree.LeafCount(), faces);
    // With one face per leaf and two children per internal node, n leaves need n - 1 internal
    // nodes: 399999 nodes for 200000 faces.
    ASSERT_EQ(tree.NodeCount(), 2 * faces - 1);

    const std::vector<int> order = LeafOrder(tree);
    std::vector<int> sorted = order;
    // Sorted, the leaves must read 0, 1, 2 and so on. A duplicate or a gap shows at once: 0, 1, 1,
    // 3 fails at index 2.
    std::sort(sorted.begin(), sorted.end());
    for (int f = 0; f < faces; ++f)
        ASSERT_EQ(sorted[size_t(f)], f) << "every face has exactly one leaf";
    int faults = 0;
    // The walk from the root must count as many nodes as the array should hold; otherwise some of
    // them could not be reached.
    EXPECT_EQ(CheckSubtree(tree.Nodes(), 0, faults), faces * 2 - 1);
    EXPECT_EQ(faults, 0) << "parents hold their children and escape counts match the layout";
    for (const ka::QuantizedBvhSubtree& header : tree.SubtreeHeaders()) {
        EXPECT_LE(header.size, 128);
        EXPECT_EQ(header.size, tree.Nodes()[header.rootIndex].SubtreeSize());
    }
    // The loop above passes without checking anything if there are no headers, so their presence
    // is checked separately.
    EXPECT_FALSE(tree.SubtreeHeaders().isEmpty());

    const LeafBoxes leaves = ExpectedLeaves(mesh, tree);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> where(-5.0f, 105.0f);
    std::uniform_real_distribution<float> extent(0.5f, 12.0f);
    int overlapHits = 0, rayHits = 0, castHits = 0;
    for (int q = 0; q < 8; ++q) {
        // C++ does not fix the order in which these arguments draw from rng, so queries may differ
        // between compilers. The test therefore compares with a search and with lower limits, not
        // with fixed hit lists.
        const QVector3D lo(where(rng), where(rng), where(rng));
        const AABoundingBox box(lo, lo + QVector3D(extent(rng), extent(rng), extent(rng)));
        // Declared inside the loop because FindOverlapping keeps earlier hits; the ray and box
        // casts below can reuse the list.
        QVector<int> hits;
        tree.FindOverlapping(box, hits);
        ASSERT_EQ(hits, BruteOverlap(leaves, order, tree, box)) << "box query " << q;
        overlapHits += hits.size();
        // A check against the real geometry that shares no quantising code with the tree. It works
        // one way only: the tree may report extra faces because of padding and rounding, but must
        // not miss one.
        for (int f = 0; f < faces; ++f) {
            if (Meets(leaves.faceBoxes[size_t(f)], box)) {
                ASSERT_TRUE(Contains(hits, f)) << "face " << f << " meets the box but was not reported";
            }
        }

        const QVector3D from(where(rng), where(rng), where(rng));
        const QVector3D to(where(rng), where(rng), where(rng));
        tree.RayTest(from, to, hits);
        // A ray answers like a box cast with 0.01 on each side, so the brute-force search gets
        // that box.
        const AABoundingBox pad(QVector3D(-0.01f, -0.01f, -0.01f), QVector3D(0.01f, 0.01f, 0.01f));
        ASSERT_EQ(hits, BruteCast(leaves, order, tree, from, to, pad)) << "ray " << q;
        rayHits += hits.size();
        AABoundingBox span;
        span.AddPoint(from);
        span.AddPoint(to);
        for (int f = 0; f < faces; ++f) {
            // The cheap box test comes first to spare most faces the triangle test. It loses no
            // crossing, because a crossing point lies in both boxes.
            if (Meets(leaves.faceBoxes[size_t(f)], span) &&
                SegmentCrossesTriangle(from, to, Corner(mesh, f, 0), Corner(mesh, f, 1), Corner(mesh, f, 2))) {
                ASSERT_TRUE(Contains(hits, f)) << "the segment crosses face " << f;
            }
        }

        const AABoundingBox moving(QVector3D(-1.0f, -0.5f, -2.0f), QVector3D(0.5f, 1.0f, 0.25f));
        tree.BoxCast(from, to, moving, hits);
        ASSERT_EQ(hits, BruteCast(leaves, order, tree, from, to, moving)) << "box cast " << q;
        castHits += hits.size();
    }
    // The queries were sized to meet something, so equality above is not between empty lists.
    EXPECT_GT(overlapHits, 100);
    EXPECT_GT(rayHits, 20);
    // The moving box contains the 0.01 box used for rays, so the casts should find more along the
    // same segments.
    EXPECT_GT(castHits, rayHits);
}

TEST(QuantizedBvhTest, UnitCubeMeshAnswersInFaceOrder)
{
    // Inside the unit cube every truncated centre is 0: no leaf moves and every split is in the
    // middle, so the leaves keep the face order.
    Mesh cube;
    // The bits of i are the coordinates: 5 is binary 101 and gives x = 1, y = 0, z = 1.
    for (int i = 0; i < 8; ++i)
        cube.vertices.append(QVector3D(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    const uint quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        // Both triangles share the diagonal from q[0] to q[2]; quad k becomes faces 2k and 2k + 1.
        cube.faces.AddTriangle(q[0], q[1], q[2]);
        cube.faces.AddTriangle(q[0], q[2], q[3]);
    }
    Mesh soup = ka::testing::RandomTriangleSoup(500, 1.0f, 0.2f, 3);
    // Triangles may stick out of the cube, which could give a truncated centre other than 0 and
    // change the order.
    for (QVector3D& v : soup.vertices)
        v = QVector3D(std::clamp(v.x(), 0.0f, 1.0f), std::clamp(v.y(), 0.0f, 1.0f), std::clamp(v.z(), 0.0f, 1.0f));

    for (const Mesh* mesh : {&cube, &soup}) {
        const QuantizedBvh tree = Build(*mesh);
        QVector<int> hits;
        // The query encloses the whole mesh, so the hit list is simply the leaf order.
        ASSERT_TRUE(tree.FindOverlapping(AABoundingBox(QVector3D(-1, -1, -1), QVector3D(2, 2, 2)), hits));
        QVector<int> ascending(mesh->faces.FaceCount(-1));
        std::iota(ascending.begin(), ascending.end(), 0);
        EXPECT_EQ(hits, ascending);
    }
}

TEST(QuantizedBvhTest, LeavesFollowTheSplitRule)
{
    // Faces centred at x = 30.5, 0.5, 20.5 and 10.5: the whole-number mean is 15, faces above it
    // go first ([0, 2 | 1, 3]); then 30 > 25 keeps 0 before 2, and 10 > 5 puts 3 before 1.
    Mesh row;
    for (float x : {30.5f, 0.5f, 20.5f, 10.5f}) {
        // Read before the vertices are added, so it is the index of the first of the three new
        // ones.
        const uint base = uint(row.vertices.size());
        // The x range is symmetric about x and the third vertex lies at x itself, so the box is
        // centred on the intended value.
        row.vertices += {{x - 0.5f, 0, 0}, {x + 0.5f, 0.1f, 0}, {x, 0, 0.1f}};
        row.faces.AddTriangle(base, base + 1, base + 2);
    }
    QVector<int> hits;
    Build(row).FindOverlapping(AABoundingBox(QVector3D(-1, -1, -1), QVector3D(40, 1, 1)), hits);
    EXPECT_EQ(hits, (QVector<int>{0, 2, 3, 1}));
}

TEST(QuantizedBvhTest, SmallAndEmptyTrees)
{
    Mesh single;
    single.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    single.faces.AddTriangle(0, 1, 2);
    const QuantizedBvh one = Build(single);
    ASSERT_EQ(one.NodeCount(), 1);
    EXPECT_TRUE(one.Nodes()[0].IsLeaf());
    EXPECT_EQ(one.Nodes()[0].faceOrEscape, 0);
    ASSERT_EQ(one.SubtreeHeaders().size(), 1);
    EXPECT_EQ(one.SubtreeHeaders()[0].rootIndex, 0);
    EXPECT_EQ(one.SubtreeHeaders()[0].size, 1);

    Mesh none;
    // Vertices without faces: the tree is built but has no leaves.
    none.vertices = single.vertices;
    const QuantizedBvh empty = Build(none);
    EXPECT_EQ(empty.NodeCount(), 0);
    QVector<int> hits;
    EXPECT_FALSE(empty.FindOverlapping(AABoundingBox(QVector3D(-9, -9, -9), QVector3D(9, 9, 9)), hits));
    EXPECT_FALSE(empty.RayTest(QVector3D(-9, 0, 0), QVector3D(9, 0, 0), hits));
    hits = {42};
    // The return value tells whether the list holds anything, not whether this call found
    // something, so an empty tree returns true here.
    EXPECT_TRUE(empty.FindOverlapping(AABoundingBox(), hits)) << "earlier hits are kept and count";
    EXPECT_EQ(hits, QVector<int>{42});

    const QuantizedBvh unbuilt;
    EXPECT_FALSE(unbuilt.Bounds().valid);
    EXPECT_EQ(unbuilt.NodeCount(), 0);
    EXPECT_EQ(one.Bounds(), AABoundingBox(QVector3D(0, 0, 0), QVector3D(1, 1, 0))) << "raw bounds, not inflated";

    // Copies share the built data.
    const QuantizedBvh copy = one;
    // constData does not detach Qt's shared vector, so equal pointers mean one common buffer.
    EXPECT_EQ(copy.Nodes().constData(), one.Nodes().constData());
}

TEST(QuantizedBvhTest, Quantisation)
{
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 10, 10}, {0, 10, 0}};
    mesh.faces.AddTriangle(0, 1, 2);
    const QuantizedBvh tree = Build(mesh);
    // Range -0.1 .. 10.1 on every axis onto 0 .. 65533; minima even, maxima odd.
    struct Case
    {
        float v;
        bool isMax;
        quint16 expected;
    };
    // One step is 10.2 / 65533, so 0 lies at 0.1 * 65533 / 10.2 = 642.48, which gives 642 as a
    // minimum and 643 as a maximum. 10.1 lies at 65533 and drops to the even 65532 as a minimum.
    const Case cases[] = {{-0.1f, false, 0}, {-0.1f, true, 1}, {5.0f, false, 32766}, {5.0f, true, 32767},
                          {10.1f, false, 65532}, {0.0f, false, 642}, {0.0f, true, 643}};
    for (const Case& c : cases) {
        const auto q = tree.QuantizePoint(QVector3D(c.v, c.v, c.v), c.isMax);
        EXPECT_EQ(q[0], c.expected) << c.v << (c.isMax ? " max" : " min");
    }
    // -50 is pulled up to the lower bound of -0.1, and below 500 is pulled down to 10.1.
    EXPECT_EQ(tree.QuantizePointClamped(QVector3D(-50, 3, 500), false)[0], 0);
    EXPECT_EQ(tree.QuantizePointClamped(QVector3D(-50, 3, 500), true)[2], tree.QuantizePoint(QVector3D(0, 0, 10.1f), true)[2]);
    EXPECT_GE(tree.QuantizePoint(QVector3D(0, 0, 10.1f), true)[2], 65533);
    const quint16 q[3] = {0, 32766, 65533};
    const QVector3D back = tree.UnquantizePoint(q);
    EXPECT_FLOAT_EQ(back.x(), -0.1f);
    // 32766 is just under half of 65533 and comes back as about 4.9999. The tolerance is a little
    // more than one step, which is about 0.00016.
    EXPECT_NEAR(back.y(), 5.0f, 2e-4f);
    EXPECT_NEAR(back.z(), 10.1f, 1e-5f);
}

TEST(QuantizedBvhTest, FlatMeshAndNearMisses)
{
    // All z equal: the z range is 0.2 high, so z still separates.
    const Mesh flat = [] {
        Mesh m = ka::testing::RandomTriangleSoup(2000, 50.0f, 1.0f, 5);
        for (QVector3D& v : m.vertices)
            v.setZ(3.0f);
        return m;
    }();
    const QuantizedBvh tree = Build(flat);
    QVector<int> hits;
    // The faces lie at z = 3 in a range of 2.9 to 3.1. The query starts at 3.05, inside that range
    // but above the leaves, so it must find nothing.
    EXPECT_FALSE(tree.FindOverlapping(AABoundingBox(QVector3D(-1, -1, 3.05f), QVector3D(60, 60, 4)), hits));
    EXPECT_TRUE(tree.FindOverlapping(AABoundingBox(QVector3D(-1, -1, 2.9f), QVector3D(60, 60, 3.1f)), hits));
    EXPECT_EQ(hits.size(), 2000);

    // A segment stopping 0.005 short of a face still reports it; one 0.2 off the bounds does not.
    Mesh wall;
    wall.vertices = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    wall.faces.AddTriangle(0, 1, 2);
    const QuantizedBvh wallTree = Build(wall);
    // The 7 must be gone after the call, which shows that RayTest clears the list on a hit too.
    hits = {7};
    // The end is 0.005 away from the wall, within the 0.01 that a ray is widened by.
    EXPECT_TRUE(wallTree.RayTest(QVector3D(-2, 0.2f, 0.2f), QVector3D(-0.005f, 0.2f, 0.2f), hits));
    EXPECT_EQ(hits, QVector<int>{0});
    EXPECT_FALSE(wallTree.RayTest(QVector3D(-2, 0.2f, 0.2f), QVector3D(-0.2f, 0.2f, 0.2f), hits));
    EXPECT_TRUE(hits.isEmpty()) << "RayTest clears earlier hits";
}

TEST(QuantizedBvhTest, FacesOfAnySizeAndProgress)
{
    struct Recorder : ka::Progress
    {
        int reports = 0;
        int finishes = 0;
        void setProgress(float) override { ++reports; }
        void finished() override { ++finishes; }
    } progress;

    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
    mesh.faces.AddFace({0, 1, 2, 3}); // a quad
    // This face runs from one corner of the box to the other, so its leaf box spans 0 to 5 on each
    // axis and meets both queries below.
    mesh.faces.AddFace({4, 0});       // a line
    mesh.faces.AddFace({2, 3, 99});   // an index past the vertices adds nothing to its box
    const QuantizedBvh tree(mesh, AABoundingBox(), progress);
    EXPECT_EQ(tree.LeafCount(), 3);
    EXPECT_EQ(progress.reports, 2) << "one step per face; the last step of a section reports nothing";
    EXPECT_EQ(progress.finishes, 1);
    QVector<int> hits;
    tree.FindOverlapping(AABoundingBox(QVector3D(4, 4, 4), QVector3D(6, 6, 6)), hits);
    EXPECT_EQ(hits, QVector<int>{1});
    // The tree compares boxes, not shapes: face 1 is reported although its line does not pass
    // through this query.
    tree.FindOverlapping(AABoundingBox(QVector3D(0.2f, 0.9f, -1), QVector3D(0.3f, 1.5f, 1)), hits);
    // Sorted because the leaf order is not what this check is about.
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (QVector<int>{0, 1, 1, 2})) << "face 1 from the first query is still in the list";
}

} // namespace

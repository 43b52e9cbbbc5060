/*
 * Cuts small generated meshes with a plane and checks how the resulting face cuts are linked into
 * a chain. Data runs one way: a mesh becomes a one-node model, Slice returns unordered cuts,
 * BuildSliceChain picks a seed and orders the cuts around it, and the chain is then intersected
 * with planes or walked at even spacing. Cylinders supply closed rings and flat grids supply open
 * strips, so both ways a chain can end are covered. The closure rule is tested separately on
 * chains built by hand, without any slicing.
 */
#include "geometry/SliceChain.h"
#include "model/SurfaceTestModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using namespace ka;
using namespace ka::testing;

// A model with one node carrying mesh, sliced in world space (the identity frame).
struct SlicedModel
{
    Model model;
    // Derived from model once, in the constructor. A test that changed model afterwards would
    // slice with outdated bounds and transforms.
    AABoundingBox box;
    QHash<int, QMatrix4x4> transforms;

    explicit SlicedModel(const Mesh& mesh) : model(SingleNodeModel({mesh}))
    {
        box = model.BoundingBox();
        transforms = model.WorldTransforms();
    }

    QList<FaceCut> Slice(const Plane& plane)
    {
        return SliceModel(model, {model.nodes[0].Id()}, box, plane, QMatrix4x4(), transforms);
    }
};

constexpr float kRadius = 30.0f;

// The slice of a faceted cylinder is a regular polygon whose sides are chords of length 2 r sin(pi
// / n). For 64 segments that is 64 * 2.944 = 188.42, while the true circle measures 188.50. The
// gap is wider than the 1e-2 tolerance used below, so the circumference would not do.
float PolygonPerimeter(int segments)
{
    return float(segments) * 2.0f * kRadius * float(std::sin(M_PI / segments));
}

// Adds the straight distance between the first and last crossing of each cut. Gaps between
// neighbouring cuts are not counted, and each cut needs at least one crossing.
float ChainLength(const SliceChain& chain)
{
    float length = 0.0f;
    for (const FaceCut& cut : chain.cuts)
        length += cut.crossings.first().position.distanceToPoint(cut.crossings.last().position);
    return length;
}

TEST(SliceChain, RingAroundACylinderClosesOnItselfAtBothEnds)
{
    // The expectations are the same for both values, so the ring has to close whether or not the
    // mesh has a seam.
    for (bool seam : {false, true}) {
        SCOPED_TRACE(seam);
        SlicedModel sliced(CylinderMesh(64, 4, kRadius, 20, seam));
        // The vertex rings lie 5 apart, at y = 0 and y = 5 among others, so 1.3 passes through no
        // vertex. Each crossed triangle then gives exactly two crossings, and one ring of 64 quads
        // gives 128 cuts.
        const QList<FaceCut> slice = sliced.Slice(Plane(QVector3D(0, 1, 0), 1.3f));
        // Each quad's two triangles are crossed.
        ASSERT_EQ(slice.size(), 128);
        for (const FaceCut& cut : slice) {
            ASSERT_EQ(cut.crossings.size(), 2);
            for (const SliceCrossing& c : cut.crossings)
                EXPECT_FLOAT_EQ(c.position.y(), 1.3f);
        }
        // At y = 1.3 the texture coordinate is v = 11.3 / 20 = 0.565, so the one passed here is
        // close to the cut wanted but not equal to it.
        const SliceChain chain = BuildSliceChain(slice, QVector3D(0, 1.3f, kRadius), QVector2D(0.5f, 0.55f));
        ASSERT_EQ(chain.cuts.size(), 128);
        EXPECT_NEAR(ChainLength(chain), PolygonPerimeter(64), 1e-2f);
        // Neighbouring cuts meet.
        for (int i = 0; i + 1 < chain.cuts.size(); ++i)
            EXPECT_LT(chain.cuts[i].crossings.last().position.distanceToPoint(chain.cuts[i + 1].crossings.first().position),
                      1e-4f);
        EXPECT_TRUE(chain.front.found);
        EXPECT_TRUE(chain.back.found);
        // Each end closes on the opposite end of the list: the front meets the last cut, the back
        // meets the first.
        EXPECT_EQ(chain.front.index, 127);
        EXPECT_EQ(chain.back.index, 0);
        EXPECT_LT(chain.front.position.distanceToPoint(chain.cuts.first().crossings.first().position), 1e-4f);
        const QVector3D seed = chain.cuts[chain.seedIndex].crossings.first().position;
        // One side of the polygon is about 2.94 long, so either end of a cut on the side at the
        // requested point lies within 3 of it.
        EXPECT_LT(seed.distanceToPoint(QVector3D(0, 1.3f, kRadius)), 3.0f);
    }
}

TEST(SliceChain, TextureCoordinateChoosesTheSeed)
{
    // Rings of height 5 from y = -10 (v = 0) to 10 (v = 1), cut by the plane x = 0.4.
    SlicedModel sliced(CylinderMesh(64, 4, kRadius, 20, true));
    const QList<FaceCut> slice = sliced.Slice(Plane(QVector3D(1, 0, 0), 0.4f));
    // The plane cuts the cylinder at the front, near z = 30, and at the back, near z = -30. With z
    // = 10 the front is nearer, and y = 8 falls in the top ring, which spans 5 to 10.
    const QVector3D between(0.4f, 8, 10);
    // Returns the lowest and highest y of the seed cut. It indexes cuts with seedIndex, so the
    // chain must have a seed.
    const auto seedHeights = [](const SliceChain& chain) {
        float lo = 1e9f, hi = -1e9f;
        for (const SliceCrossing& c : chain.cuts[chain.seedIndex].crossings) {
            lo = std::min(lo, c.position.y());
            hi = std::max(hi, c.position.y());
        }
        return std::make_pair(lo, hi);
    };
    // Near the point, in the top ring at the front.
    const SliceChain top = BuildSliceChain(slice, between, QVector2D(0.5f, 0.95f));
    ASSERT_GE(top.seedIndex, 0);
    EXPECT_GT(top.cuts[top.seedIndex].crossings.first().position.z(), 0.0f);
    EXPECT_GE(seedHeights(top).first, 5.0f - 1e-4f);
    // Texture coordinates more than 0.5 away from v = 0.05 rule the top ring out.
    const SliceChain low = BuildSliceChain(slice, between, QVector2D(0.5f, 0.05f));
    ASSERT_GE(low.seedIndex, 0);
    // The top ring covers v = 0.75 to 1, at least 0.7 away from 0.05, so the seed has to come from
    // a lower ring although the top one is nearer to the point.
    EXPECT_LE(seedHeights(low).second, 5.0f + 1e-4f);
    // Without a texture coordinate the distance alone decides, and the top ring wins again.
    EXPECT_GE(seedHeights(BuildSliceChain(slice, between)).first, 5.0f - 1e-4f);
    // No cut near the coordinate: no chain.
    const SliceChain none = BuildSliceChain(slice, between, QVector2D(0.25f, 3.0f));
    // v = 3 is 2 beyond the largest coordinate on the mesh, so no cut qualifies as a seed.
    EXPECT_EQ(none.seedIndex, -1);
    EXPECT_TRUE(none.cuts.isEmpty());
    EXPECT_FALSE(none.front.found || none.back.found);
    // An empty chain still yields one sample per plane, marked as not found, so results can be
    // matched to planes by index.
    const QVector<ChainSample> samples = IntersectChainWithPlanes(none, {Plane(QVector3D(0, 1, 0), 0.0f)});
    ASSERT_EQ(samples.size(), 1);
    EXPECT_FALSE(samples[0].found);
    // The two walks differ on an empty chain: the sample version keeps the requested count, the
    // path version returns nothing.
    EXPECT_EQ(WalkChainSamples(10, none, Plane(QVector3D(0, 1, 0), 0.0f), 4).size(), 4);
    EXPECT_TRUE(WalkChainPath(10, none, Plane(QVector3D(0, 1, 0), 0.0f), 4).isEmpty());
    EXPECT_EQ(BuildSliceChain({}, between).seedIndex, -1);
}

TEST(SliceChain, PlaneAlongMeshEdgesGivesASimpleChain)
{
    // x = 30 runs through a column of the grid's vertices and along its edges.
    SlicedModel sliced(GridMesh(7, 5, QVector3D(0, 0, 0), QVector2D(70, 50), true));
    // Vertices are 10 apart, so x = 30 is a column of them. Triangles on both sides share its
    // edges, and an edge reported from each side would make the chain double back.
    const QList<FaceCut> slice = sliced.Slice(Plane(QVector3D(1, 0, 0), 30.0f));
    const SliceChain chain = BuildSliceChain(slice, QVector3D(30, 25, 0), QVector2D(30.0f / 70, 0.5f));
    ASSERT_GE(chain.seedIndex, 0);
    EXPECT_EQ(chain.cuts.size(), slice.size());
    EXPECT_FALSE(chain.front.found || chain.back.found);
    // One way along the column, from one end of it to the other.
    float previous = chain.cuts.first().crossings.first().position.y();
    // The chain may run either way along the column, so the direction is read from its first
    // point. The exact comparison works because the ends are the grid's own border, y = 0 and y =
    // 50.
    const bool upwards = previous == 0.0f;
    EXPECT_TRUE(upwards || previous == 50.0f);
    for (const FaceCut& cut : chain.cuts) {
        for (const SliceCrossing& c : cut.crossings) {
            EXPECT_FLOAT_EQ(c.position.x(), 30.0f);
            // Equality is allowed because one cut ends where the next begins.
            EXPECT_TRUE(upwards ? c.position.y() >= previous : c.position.y() <= previous);
            previous = c.position.y();
        }
    }
    // The full height of the grid, once: a stretch covered twice or left out would change the sum.
    EXPECT_NEAR(ChainLength(chain), 50.0f, 1e-4f);
    // Five samples over a length of 40 are 40 / 4 = 10 apart. Centred on y = 25 they fall at 5,
    // 15, 25, 35 and 45.
    const QVector<ChainSample> samples = WalkChainSamples(40, chain, Plane(QVector3D(0, 1, 0), 25.0f), 5);
    ASSERT_EQ(samples.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(samples[i].found);
        EXPECT_NEAR(samples[i].position.y(), 5.0f + 10.0f * float(i), 1e-4f);
        EXPECT_NEAR(samples[i].textureCoordinate.x(), 30.0f / 70, 1e-6f);
    }

    // A plane that only touches a vertex: the triangle that reaches it from the negative side gives
    // a cut of no length there; the one on the positive side gives none.
    Mesh touching;
    touching.primitiveTypes = 4;
    touching.vertices = {{-1, -1, 0}, {-1, 1, 0}, {0, 0, 0}, {1, -1, 0}, {1, 1, 0}};
    touching.faces.AddTriangle(0, 2, 1);
    touching.faces.AddTriangle(2, 3, 4);
    touching.textureCoords = {{{0, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}, {1, 0, 0}, {1, 1, 0}}};
    SlicedModel touched(touching);
    const QList<FaceCut> cuts = touched.Slice(Plane(QVector3D(1, 0, 0), 0.0f));
    ASSERT_EQ(cuts.size(), 1);
    EXPECT_EQ(cuts[0].face, 0);
    ASSERT_EQ(cuts[0].crossings.size(), 2);
    for (const SliceCrossing& c : cuts[0].crossings) {
        EXPECT_EQ(c.position, QVector3D());
        EXPECT_EQ(c.textureCoordinate, QVector2D(0.5f, 0.5f));
    }
}

// A chain of n cuts round a small closed polygon, given by hand.
SliceChain PolygonChain(int n)
{
    // Cut i spans the angles from i to i + 1 nths of a turn. The last cut ends where the first
    // begins, but with texture x = 1 instead of 0 and the numbers n, n + 1 instead of 0, 1. Only
    // the position can therefore show that the polygon is closed.
    SliceChain chain;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        FaceCut cut;
        cut.face = i;
        cut.crossings.append({QVector3D(float(std::cos(a0)), float(std::sin(a0)), 0), QVector2D(float(i) / n, 0), i, i + 1});
        cut.crossings.append(
            {QVector3D(float(std::cos(a1)), float(std::sin(a1)), 0), QVector2D(float(i + 1) / n, 0), i + 1, i + 2});
        chain.cuts.append(cut);
    }
    chain.seedIndex = 0;
    return chain;
}

TEST(SliceChain, OnlyChainsOfMoreThanFourCutsClose)
{
    struct Case
    {
        int cuts;
        // The cases 4 and 5 sit on either side of the limit. All the polygons are closed in shape,
        // so the number of cuts alone decides.
        bool closes;
    } cases[] = {{3, false}, {4, false}, {5, true}, {12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cuts);
        const SliceChain chain = PolygonChain(c.cuts);
        // The last two arguments select a cut and one of its crossings: the start of the first cut
        // here, the end of the last cut below.
        const ChainClosure front = FindChainClosure(chain, 0, 0);
        const ChainClosure back = FindChainClosure(chain, c.cuts - 1, 1);
        EXPECT_EQ(front.found, c.closes);
        EXPECT_EQ(back.found, c.closes);
        if (c.closes) {
            EXPECT_EQ(front.index, c.cuts - 1);
            EXPECT_EQ(back.index, 0);
            // The coordinate comes from the cut that was met, not from the end that was asked
            // about: the front itself has x = 0 and gets 1.
            EXPECT_NEAR(front.textureCoordinate.x(), 1.0f, 1e-5f);
            EXPECT_NEAR(back.textureCoordinate.x(), 0.0f, 1e-5f);
        }
    }
}

TEST(SliceChain, PlaneIntersectionGivesOneSamplePerPlane)
{
    SlicedModel sliced(GridMesh(7, 5, QVector3D(0, 0, 0), QVector2D(70, 50), true));
    const QList<FaceCut> slice = sliced.Slice(Plane(QVector3D(0, 1, 0), 23.0f));
    const SliceChain chain = BuildSliceChain(slice, QVector3D(35, 23, 0), QVector2D(0.5f, 0.46f));
    // y = 23 runs between the vertex rows at 20 and 30, crossing seven cells of two triangles
    // each.
    ASSERT_EQ(chain.cuts.size(), 14);
    EXPECT_FALSE(chain.front.found || chain.back.found);
    QVector<Plane> planes;
    // Deliberately unsorted, with -1 and 71 outside the grid's range of 0 to 70. Samples must come
    // back in the order of the planes, not in the order met along the chain.
    for (float x : {3.0f, 69.0f, -1.0f, 36.5f, 71.0f})
        planes.append(Plane(QVector3D(1, 0, 0), x));
    const QVector<ChainSample> samples = IntersectChainWithPlanes(chain, planes);
    ASSERT_EQ(samples.size(), 5);
    const bool found[5] = {true, true, false, true, false};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(samples[i].found, found[i]);
        if (!found[i]) {
            // A plane that misses the chain leaves the position at zero, so found has to be
            // checked before the position is used.
            EXPECT_EQ(samples[i].position, QVector3D());
            continue;
        }
        // The normals are the unit x axis, so dist is the x coordinate itself. For example, 36.5
        // gives a texture x of 36.5 / 70 = 0.521.
        EXPECT_NEAR(samples[i].position.x(), planes[i].dist, 1e-4f);
        EXPECT_NEAR(samples[i].position.y(), 23.0f, 1e-4f);
        EXPECT_NEAR(samples[i].textureCoordinate.x(), planes[i].dist / 70.0f, 1e-5f);
        EXPECT_NEAR(samples[i].textureCoordinate.y(), 23.0f / 50.0f, 1e-5f);
    }
}

TEST(SliceChain, WalkSpacesPointsEvenlyAlongTheStartPlaneNormal)
{
    // The walk starts where the seed meets the start plane: the chains are seeded there.
    SlicedModel sliced(GridMesh(7, 5, QVector3D(0, 0, 0), QVector2D(70, 50), true));
    const QList<FaceCut> slice = sliced.Slice(Plane(QVector3D(0, 1, 0), 23.0f));
    const SliceChain chain = BuildSliceChain(slice, QVector3D(33, 23, 0));
    struct Case
    {
        int count;
        // The sign sets the direction of the walk. With 5 points and -1 the sequence starts at x =
        // 43 and falls to 23; with +1 it rises from 23 to 43.
        float normalX;
    } cases[] = {{5, 1}, {4, 1}, {5, -1}, {6, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " " << c.normalX);
        const Plane start(QVector3D(c.normalX, 0, 0), QVector3D(33, 23, 0));
        const QVector<ChainPathPoint> path = WalkChainPath(20, chain, start, c.count);
        const QVector<ChainSample> samples = WalkChainSamples(20, chain, start, c.count);
        ASSERT_EQ(path.size(), c.count);
        ASSERT_EQ(samples.size(), c.count);
        // There is one gap fewer than there are points. An odd count puts a point on the start
        // plane, while an even one straddles it: 4 points fall at 23, 29.67, 36.33 and 43.
        const float step = 20.0f / float(c.count - 1);
        for (int i = 0; i < c.count; ++i) {
            // The sequence runs along the normal, centred on x = 33.
            const float x = 33.0f + c.normalX * (float(i) * step - 10.0f);
            EXPECT_NEAR(path[i].position.x(), x, 1e-4f);
            EXPECT_NEAR(samples[i].position.x(), x, 1e-4f);
            EXPECT_TRUE(samples[i].found);
            EXPECT_NEAR(samples[i].textureCoordinate.x(), x / 70.0f, 1e-5f);
            EXPECT_NEAR(path[i].direction.x(), c.normalX, 1e-5f);
        }
    }

    // Longer than the chain on its right (x up to 70): padded at that side.
    const Plane start(QVector3D(1, 0, 0), QVector3D(65, 23, 0));
    // Seeded afresh, because a walk sets out from the seed and the earlier chain has its seed near
    // x = 33.
    const SliceChain right = BuildSliceChain(slice, QVector3D(65, 23, 0));
    const QVector<ChainPathPoint> path = WalkChainPath(40, right, start, 5);
    const QVector<ChainSample> samples = WalkChainSamples(40, right, start, 5);
    ASSERT_EQ(path.size(), 5);
    ASSERT_EQ(samples.size(), 5);
    // Unpadded, the points would be 45, 55, 65, 75 and 85. The path repeats the chain's end at 70
    // for the last two. The samples instead leave index 3 at zero and unfound, and place the end
    // at index 4.
    const float pathX[5] = {45, 55, 65, 70, 70};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(path[i].position.x(), pathX[i], 1e-4f);
    EXPECT_TRUE(samples[2].found);
    EXPECT_NEAR(samples[3].position.x(), 0.0f, 0.0f);
    EXPECT_FALSE(samples[3].found);
    EXPECT_TRUE(samples[4].found);
    EXPECT_NEAR(samples[4].position.x(), 70.0f, 1e-4f);
}

TEST(SliceChain, WalkContinuesRoundAClosedChain)
{
    constexpr int kSegments = 64;
    SlicedModel sliced(CylinderMesh(kSegments, 4, kRadius, 20, true));
    const SliceChain chain = BuildSliceChain(sliced.Slice(Plane(QVector3D(0, 1, 0), 1.3f)),
                                             QVector3D(0, 1.3f, kRadius), QVector2D(0.5f, 0.55f));
    ASSERT_TRUE(chain.front.found && chain.back.found);
    // 1.2 times round: both sides pass the seam at the back.
    const float perimeter = PolygonPerimeter(kSegments);
    // An odd count puts sample 20 exactly on the start point, which is checked after the loop. The
    // step is 1.2 * 188.42 / 40 = 5.65.
    const int count = 41;
    const float step = 1.2f * perimeter / float(count - 1);
    const QVector<ChainSample> samples = WalkChainSamples(1.2f * perimeter, chain,
                                                          Plane(QVector3D(1, 0, 0), QVector3D(0, 1.3f, kRadius)), count);
    ASSERT_EQ(samples.size(), count);
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(samples[i].found) << i;
        // The middle of a side lies 30 * (1 - cos(pi / 64)) = 0.036 inside the circle, hence the
        // tolerance of 0.05.
        EXPECT_NEAR(QVector2D(samples[i].position.x(), samples[i].position.z()).length(), kRadius, 0.05f);
        if (i > 0) {
            const float d = samples[i].position.distanceToPoint(samples[i - 1].position);
            EXPECT_LE(d, step + 1e-3f);
            // Steps are measured along the chain, so the straight distance shrinks slightly
            // wherever a step turns a corner. One percent covers that, yet still reveals a step
            // cut short where the chain's ends meet.
            EXPECT_GE(d, 0.99f * step);
        }
    }
    EXPECT_NEAR(samples[count / 2].position.distanceToPoint(QVector3D(0, 1.3f, kRadius)), 0.0f, 1e-4f);
    // The first and last samples lie a tenth of the way round past the back, on either side.
    EXPECT_LT(samples[0].position.z(), -20.0f);
    // The first sample lies 0.6 of a turn, or 216 degrees, from the start towards negative x. That
    // carries it past the back to about x = 17.6, z = -24.3.
    EXPECT_GT(samples[0].position.x(), 0.0f);
    EXPECT_LT(samples[count - 1].position.x(), 0.0f);
}

} // namespace

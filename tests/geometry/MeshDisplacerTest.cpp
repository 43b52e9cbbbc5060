// The mesh displacer: settings, height field, face selection and whole displacements of a plane.
#include "geometry/DisplacementTestUtil.h"
#include "geometry/MeshDisplacer.h"
#include "model/Mesh.h"
#include "model/Progress.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace {

using ka::MeshDisplacer;
using ka::testing::ChannelUVs;

/// The 100 × 100 mm two-triangle plane displaced by a 256 × 256 disc (radius 48 px), height 2,
/// smoothness 0.5: computed once for every test that reads it.
struct DiscDisplacement
{
    // The initialisers run when Disc() declares its local value, so the source plane is ready
    // before the UVs are taken from it. The flag starts false, and a reader has to check it before
    // using the result, because a refused displacement would leave the result mesh empty.
    ka::Mesh source = ka::testing::GridPlane(100.0f, 1);
    ka::Mesh result;
    bool ok = false;
};

// The function-local static runs its lambda on the first call and keeps the outcome until the
// program ends, so tests share one computation whatever order they run in. It is handed out as a
// const reference: a test that wants to change the meshes has to copy them first.
const DiscDisplacement& Disc()
{
    static const DiscDisplacement disc = [] {
        DiscDisplacement d;
        MeshDisplacer displacer;
        displacer.SetImage(ka::testing::DiscImage(256, 128.0f, 128.0f, 48.0f));
        const ChannelUVs uvs(d.source);
        ka::Progress progress;
        d.ok = displacer.Displace(d.source, &uvs, false, d.result, progress);
        return d;
    }();
    return disc;
}

// Starts from the defaults 2, 0.5 and 0.5 and then pushes each setting past its range. Height is
// limited on both sides, 25 to 20 and -25 to -20, and mesh smoothness stops at 1, so 1.5 becomes
// 1. Edge smoothness accepts 3 unchanged, so it does not share that upper limit of 1.
TEST(MeshDisplacerTest, SettersClampAndMarkOnlyChanges)
{
    MeshDisplacer displacer;
    EXPECT_FLOAT_EQ(displacer.Height(), 2.0f);
    EXPECT_FLOAT_EQ(displacer.MeshSmoothness(), 0.5f);
    EXPECT_FLOAT_EQ(displacer.EdgeSmoothness(), 0.5f);
    displacer.SetHeight(25.0f);
    EXPECT_FLOAT_EQ(displacer.Height(), 20.0f);
    displacer.SetHeight(-25.0f);
    EXPECT_FLOAT_EQ(displacer.Height(), -20.0f);
    displacer.SetMeshSmoothness(1.5f);
    EXPECT_FLOAT_EQ(displacer.MeshSmoothness(), 1.0f);
    displacer.SetEdgeSmoothness(3.0f);
    EXPECT_FLOAT_EQ(displacer.EdgeSmoothness(), 3.0f);

    // A copy shares nothing it could change: setting one leaves the other alone.
    MeshDisplacer copy = displacer;
    copy.SetInvert(true);
    EXPECT_TRUE(copy.Invert());
    EXPECT_FALSE(displacer.Invert());
}

// Uses the address of the height field's pixels as its identity: the same address after a second
// Displace means the field was kept, a different one means it was made anew. The three calls run
// on one displacer, since a fresh object would have nothing to keep.
TEST(MeshDisplacerTest, CachesAreRebuiltOnlyForAChangedImage)
{
    const ka::Mesh plane = ka::testing::GridPlane(10.0f, 1);
    const ChannelUVs uvs(plane);
    MeshDisplacer displacer;
    displacer.SetRemeshOnly(true);
    displacer.SetImage(ka::testing::DiscImage(32, 16, 16, 6));
    ka::Mesh result;
    ASSERT_TRUE(displacer.Displace(plane, &uvs, false, result, ka::DefaultProgress()));
    // This pointer is compared later but not read through. A rebuild may release the buffer it
    // refers to.
    const float* field = displacer.HeightField().ConstBits();
    displacer.SetImage(ka::testing::DiscImage(32, 16, 16, 6)); // equal image: nothing stale
    displacer.SetMeshSmoothness(0.25f);                        // read afresh, rebuilds nothing
    ASSERT_TRUE(displacer.Displace(plane, &uvs, false, result, ka::DefaultProgress()));
    EXPECT_EQ(displacer.HeightField().ConstBits(), field);
    // Inverting changes the heights themselves, so the kept field no longer fits and the next
    // Displace has to replace it.
    displacer.SetInvert(true);
    displacer.Displace(plane, &uvs, false, result, ka::DefaultProgress());
    EXPECT_NE(displacer.HeightField().ConstBits(), field);
}

// Feeds the same three red levels, 0, 255 and 51, through an 8-bit grey image, one with alpha and
// one without, and expects equal heights from each. With height 2, level 51 gives 51 / 255 * 2 =
// 0.4.
TEST(MeshDisplacerTest, HeightFieldReadsRedOfAnyFormat)
{
    // A grey-scale image is converted first: every height is set from its grey level.
    QImage grey(3, 1, QImage::Format_Grayscale8);
    grey.setPixel(0, 0, 0);
    // Format_Grayscale8 holds one byte per pixel, so writing the bytes directly fixes the exact
    // levels without any conversion from a colour. The image has a single row, so the padding at
    // the end of a scan line does not matter.
    grey.bits()[0] = 0;
    grey.bits()[1] = 255;
    grey.bits()[2] = 51;
    QImage argb(3, 1, QImage::Format_ARGB32);
    // Full green and blue beside zero red must still give height 0, which a reading of brightness
    // would not. The next pixel has full red but zero alpha and must give the full height, so
    // transparency does not lower the relief.
    argb.setPixel(0, 0, qRgba(0, 255, 255, 255));
    argb.setPixel(1, 0, qRgba(255, 0, 0, 0));
    argb.setPixel(2, 0, qRgba(51, 0, 0, 255));
    for (const QImage& image : {grey, argb, argb.convertToFormat(QImage::Format_RGB888)}) {
        const ka::FloatImage field = MeshDisplacer::MakeHeightField(image, 2.0f, false);
        ASSERT_EQ(field.Channels(), 1);
        EXPECT_EQ(field.Tag(), ka::FloatImage::Tags::Height);
        EXPECT_FLOAT_EQ(field.ConstPixel(0, 0)[0], 0.0f);
        EXPECT_FLOAT_EQ(field.ConstPixel(1, 0)[0], 2.0f);
        EXPECT_NEAR(field.ConstPixel(2, 0)[0], 0.4f, 1e-6f);
        // Inverting swaps the ends of the range: red 0 now yields the whole height of 2 and red
        // 255 yields 0.
        const ka::FloatImage inverted = MeshDisplacer::MakeHeightField(image, 2.0f, true);
        EXPECT_FLOAT_EQ(inverted.ConstPixel(0, 0)[0], 2.0f);
        EXPECT_NEAR(inverted.ConstPixel(1, 0)[0], 0.0f, 1e-6f);
    }
    EXPECT_TRUE(MeshDisplacer::MakeHeightField(QImage(), 1.0f, false).IsNull());
}

// Blurs a single bright pixel, so the output is the kernel itself. The reach in the table is the
// radius less one, but at least 1: radius 16 spreads 15 pixels, while radii 0 and 2 both spread
// one.
TEST(MeshDisplacerTest, BlurKernelFollowsTheRadius)
{
    // With the impulse at pixel 20 of 41, the widest case ends at 35 and the zero beyond it is
    // read at 36, still inside the image. A larger radius in the table would need a larger image,
    // or the border would disturb the sums.
    ka::FloatImage impulse(41, 41, 1, ka::FloatImage::Tags::Height);
    impulse.Fill(0.0f);
    impulse.Pixel(20, 20)[0] = 1.0f;
    struct Case
    {
        int radius;
        int reach; // the furthest pixel the impulse spreads to
    } cases[] = {{0, 1}, {2, 1}, {3, 2}, {16, 15}};
    for (const Case& c : cases) {
        const ka::FloatImage blurred = MeshDisplacer::BlurHeightField(impulse, c.radius);
        double sum = 0.0;
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x)
                sum += blurred.ConstPixel(x, y)[0];
        // A sum of 1 means the weights are normalised, so a flat area keeps its height after
        // blurring.
        EXPECT_NEAR(sum, 1.0, 1e-5) << c.radius;
        EXPECT_GT(blurred.ConstPixel(20 + c.reach, 20)[0], 0.0f) << c.radius;
        EXPECT_EQ(blurred.ConstPixel(20 + c.reach + 1, 20)[0], 0.0f) << c.radius;
        // The same value down the column as along the row shows that both directions use the same
        // kernel.
        EXPECT_FLOAT_EQ(blurred.ConstPixel(20, 20 + c.reach)[0], blurred.ConstPixel(20 + c.reach, 20)[0]);
    }
    // Radius 0: three taps whose side weight is exp(-5.56) of the centre.
    const ka::FloatImage r0 = MeshDisplacer::BlurHeightField(impulse, 0);
    // The ratio of two neighbours in one row is checked because it does not depend on the
    // normalisation. A standard deviation of 0.3 gives exp(-1 / 0.18), about 0.0039, so radius 0
    // is almost, but not quite, an unblurred field.
    const float centre = r0.ConstPixel(20, 20)[0], side = r0.ConstPixel(21, 20)[0];
    EXPECT_NEAR(side / centre, std::exp(-1.0f / (2.0f * 0.3f * 0.3f)), 1e-5f);
}

// Checks the shared displacement by turning each added vertex's UV back into image pixels and
// comparing its height with its distance from the disc's centre. The band between 30 and 70
// pixels, where the blurred rim slopes, is tested for finite normals and unchanged x and y, but
// not for a height.
TEST(MeshDisplacerTest, DiscRaisesThePlaneInsideAndLeavesItOutside)
{
    const DiscDisplacement& d = Disc();
    ASSERT_TRUE(d.ok);
    const ka::Mesh& r = d.result;
    // The source's vertices come first, unchanged; every per-vertex list stays one per vertex.
    ASSERT_GT(r.vertices.size(), d.source.vertices.size());
    for (int i = 0; i < d.source.vertices.size(); ++i) {
        EXPECT_EQ(r.vertices[i], d.source.vertices[i]);
        EXPECT_EQ(r.normals[i], d.source.normals[i]);
        EXPECT_EQ(r.textureCoords[0][i], d.source.textureCoords[0][i]);
    }
    EXPECT_EQ(r.normals.size(), r.vertices.size());
    ASSERT_EQ(r.textureCoords.size(), 1);
    EXPECT_EQ(r.textureCoords[0].size(), r.vertices.size());
    // The last vertex is used by some face and no index runs past the list, so the appended block
    // and its faces were shifted by the same offset.
    EXPECT_EQ(r.faces.HighestIndex(), uint(r.vertices.size() - 1));

    // Blur reaches 15 px; the disc has 48: inside 32 px the relief is full, beyond 64 px (and the
    // disc's own rim and the bilinear sampling) flat.
    int inside = 0, outside = 0;
    for (int i = d.source.vertices.size(); i < r.vertices.size(); ++i) {
        const QVector3D uv = r.textureCoords[0][i];
        // Image rows count downwards while v counts upwards, hence 1 - v. A UV of (0.5, 0.5) lands
        // on pixel (128, 128), the middle of the disc, and gives distance 0.
        const float px = std::hypot(uv.x() * 256.0f - 128.0f, (1.0f - uv.y()) * 256.0f - 128.0f);
        const QVector3D& p = r.vertices[i];
        // The plane is displaced along z, so x and y must still match the UV: u = 0.25 belongs to
        // x = 25. A mismatch would mean that positions and UVs were interpolated differently.
        EXPECT_NEAR(p.x(), uv.x() * 100.0f, 1e-3f);
        EXPECT_NEAR(p.y(), uv.y() * 100.0f, 1e-3f);
        if (px < 30.0f) {
            EXPECT_NEAR(p.z(), 2.0f, 0.05f) << px;
            EXPECT_NEAR(r.normals[i].z(), 1.0f, 1e-3f);
            ++inside;
        } else if (px > 70.0f) {
            EXPECT_NEAR(p.z(), 0.0f, 1e-6f) << px;
            ++outside;
        }
        EXPECT_TRUE(std::isfinite(r.normals[i].x()) && std::isfinite(r.normals[i].y()));
    }
    // Without these counts the two height checks could pass on a mesh with no vertices in either
    // zone.
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 0);
}

// Runs two new displacers with identical settings and compares the whole meshes exactly, with no
// tolerance. Any dependence on evaluation order, even one that merely renumbers vertices or faces,
// would fail here.
TEST(MeshDisplacerTest, TheSameInputGivesTheSameMesh)
{
    const ka::Mesh source = ka::testing::GridPlane(40.0f, 4);
    const ChannelUVs uvs(source);
    ka::Mesh results[2];
    for (ka::Mesh& result : results) {
        MeshDisplacer displacer;
        displacer.SetMeshSmoothness(0.2f);
        displacer.SetImage(ka::testing::DiscImage(64, 30.0f, 34.0f, 12.0f));
        ASSERT_TRUE(displacer.Displace(source, &uvs, false, result, ka::DefaultProgress()));
    }
    EXPECT_GT(results[0].faces.FaceCount(), 1000);
    EXPECT_TRUE(results[0] == results[1]);
}

TEST(MeshDisplacerTest, UntouchedFacesComeFirstInSourceOrder)
{
    // An 8 × 8 grid with a disc in one corner: most triangles miss it and stay as they were.
    const ka::Mesh source = ka::testing::GridPlane(40.0f, 8);
    const ChannelUVs uvs(source);
    MeshDisplacer displacer;
    displacer.SetMeshSmoothness(0.0f);
    displacer.SetEdgeSmoothness(0.0f);
    displacer.SetImage(ka::testing::DiscImage(64, 8, 56, 5));
    // Displace runs first in remesh-only mode, so the faces are asked for on a displacer whose
    // height field is already made. The scratch mesh is thrown away, and the mode is switched off
    // again because the same displacer performs the real displacement below.
    const QVector<int> selected = [&] {
        ka::Mesh scratch;
        displacer.SetRemeshOnly(true);
        displacer.Displace(source, &uvs, false, scratch, ka::DefaultProgress());
        displacer.SetRemeshOnly(false);
        return displacer.FacesInRegion(source, &uvs);
    }();
    // At least one face must be selected and at least one left over. Otherwise one of the two
    // halves of the comparison below would have nothing to check.
    ASSERT_FALSE(selected.isEmpty());
    ASSERT_LT(selected.size(), source.faces.FaceCount());

    ka::Mesh result;
    ASSERT_TRUE(displacer.Displace(source, &uvs, false, result, ka::DefaultProgress()));
    // Counts the unselected faces seen so far, which is also the position each must have in the
    // result. If faces 0 and 1 were selected, source face 2 would be expected at result face 0.
    int kept = 0;
    for (int f = 0; f < source.faces.FaceCount(); ++f) {
        if (selected.contains(f))
            continue;
        ASSERT_EQ(result.faces.FaceVertexCount(kept), 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(result.faces.Face(kept)[k], source.faces.Face(f)[k]);
        ++kept;
    }
    // The faces after the kept ones belong to the displaced region and refer solely to appended
    // vertices. The region therefore has its own copies along its border and does not share the
    // source's vertices there.
    for (int f = kept; f < result.faces.FaceCount(); ++f)
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(int(result.faces.Face(f)[k]), source.vertices.size());
    for (int i = 0; i < source.vertices.size(); ++i)
        EXPECT_EQ(result.vertices[i], source.vertices[i]);
    // The region is cut out of a grid whose source has no tangents: the result still has none.
    EXPECT_TRUE(result.tangents.isEmpty());
}

// Remeshing without displacement must leave z at exactly 0 and stay within the square. The
// shortest edge is 100, so the target edge is 100 / 4 = 25. An equilateral triangle of that size
// covers about 271, and the area of 10000 needs some 37 of them, well inside the limits of 8 and
// 200.
TEST(MeshDisplacerTest, RemeshOnlyKeepsTheRegionOnThePlane)
{
    const ka::Mesh source = ka::testing::GridPlane(100.0f, 1);
    const ChannelUVs uvs(source);
    MeshDisplacer displacer;
    displacer.SetRemeshOnly(true);
    displacer.SetImage(ka::testing::DiscImage(256, 128, 128, 48));
    ka::Mesh result;
    ASSERT_TRUE(displacer.Displace(source, &uvs, false, result, ka::DefaultProgress()));
    EXPECT_GT(result.faces.FaceCount(), 8);
    for (const QVector3D& p : result.vertices) {
        EXPECT_EQ(p.z(), 0.0f);
        EXPECT_TRUE(p.x() >= 0.0f && p.x() <= 100.0f && p.y() >= 0.0f && p.y() <= 100.0f);
    }
    // Not subdivided: about as many triangles as the remeshed plane has.
    EXPECT_LT(result.faces.FaceCount(), 200);
}

// Covers the ways Displace can return false: no height anywhere (black, or white inverted), no
// image, zero height, no UVs, and cancellation. In each case the caller's mesh must come back
// unchanged, so a result may be handed over only once the work has succeeded.
TEST(MeshDisplacerTest, NothingMarkedOrCancelledLeavesTheResultAlone)
{
    const ka::Mesh source = ka::testing::GridPlane(100.0f, 1);
    const ChannelUVs uvs(source);
    // A mesh with content of its own, unlike any expected result, so that clearing it or writing
    // part of a result would show up in the comparison.
    ka::Mesh untouched = ka::testing::GridPlane(5.0f, 2);
    const ka::Mesh before = untouched;

    QImage black(64, 64, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage white(64, 64, QImage::Format_RGB32);
    white.fill(Qt::white);
    struct Case
    {
        QImage image;
        bool invert;
        float height;
    } cases[] = {{black, false, 2.0f}, {white, true, 2.0f}, {QImage(), false, 2.0f}, {white, false, 0.0f}};
    for (const Case& c : cases) {
        MeshDisplacer displacer;
        displacer.SetImage(c.image);
        displacer.SetInvert(c.invert);
        displacer.SetHeight(c.height);
        // The limit is far beyond what these calls reach, so the object serves here to record
        // sections rather than to cancel.
        ka::testing::CancelAfter progress(1 << 30);
        EXPECT_FALSE(displacer.Displace(source, &uvs, false, untouched, progress));
        EXPECT_TRUE(progress.Sections().size() == 1); // the progress was not touched
        EXPECT_EQ(untouched, before);
    }
    MeshDisplacer displacer;
    displacer.SetImage(white);
    EXPECT_FALSE(displacer.Displace(source, nullptr, false, untouched, ka::DefaultProgress()));

    // Cancelled at the first check, inside the remeshing, and inside the sampling.
    for (int limit : {1, 30, 62}) {
        displacer.SetImage(ka::testing::DiscImage(256, 128, 128, 48));
        ka::testing::CancelAfter progress(limit);
        EXPECT_FALSE(displacer.Displace(source, &uvs, false, untouched, progress)) << limit;
        EXPECT_EQ(untouched, before) << limit;
    }
}

// The white image asks for the full height everywhere, so each added vertex, those on the border
// included, must lie at one z. The reverse flag flips the sign of the height: -1.5 with the flag
// set gives +1.5.
TEST(MeshDisplacerTest, DirectionFollowsTheSignAndTheReverseFlag)
{
    const ka::Mesh source = ka::testing::GridPlane(10.0f, 1);
    const ChannelUVs uvs(source);
    QImage white(16, 16, QImage::Format_RGB32);
    white.fill(Qt::white);
    struct Case
    {
        float height;
        bool reverse;
        float z;
    } cases[] = {{1.5f, false, 1.5f}, {-1.5f, false, -1.5f}, {1.5f, true, -1.5f}, {-1.5f, true, 1.5f}};
    for (const Case& c : cases) {
        MeshDisplacer displacer;
        displacer.SetImage(white);
        displacer.SetHeight(c.height);
        displacer.SetMeshSmoothness(0.0f);
        ka::Mesh result;
        ASSERT_TRUE(displacer.Displace(source, &uvs, c.reverse, result, ka::DefaultProgress()));
        // Makes sure that vertices were added, since the loop below skips the source's own and
        // would otherwise check nothing.
        ASSERT_GT(result.vertices.size(), source.vertices.size());
        for (int i = source.vertices.size(); i < result.vertices.size(); ++i)
            ASSERT_NEAR(result.vertices[i].z(), c.z, 1e-5f) << c.height << c.reverse;
    }
}

TEST(MeshDisplacerTest, PolygonsStayAndMissingNormalsComeFromTheFaces)
{
    // A quad beside a triangle, no normals, vertex colours: the quad is kept as it is, the
    // triangle displaced along its face normal, and every per-vertex list stays one per vertex.
    ka::Mesh source;
    // Vertices 1 and 2 are shared by the quad and the triangle. The triangle 1, 4, 2 runs
    // counter-clockwise seen from +z, so its face normal is +z and the default height of 2 lifts
    // it to z = 2. Its UVs run the other way round, which must not flip that direction.
    source.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {20, 0, 0}};
    source.textureCoords = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0, 0}}};
    source.numUVComponents = {2};
    source.colors = {QVector<QColor>(5, Qt::red)};
    source.faces.AddFace({0, 1, 2, 3});
    source.faces.AddTriangle(1, 4, 2);
    const ChannelUVs uvs(source);
    QImage white(8, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    MeshDisplacer displacer;
    displacer.SetImage(white);
    displacer.SetMeshSmoothness(0.0f);
    ka::Mesh result;
    ASSERT_TRUE(displacer.Displace(source, &uvs, false, result, ka::DefaultProgress()));
    ASSERT_EQ(result.faces.FaceVertexCount(0), 4);
    EXPECT_EQ(result.normals.size(), result.vertices.size());
    EXPECT_EQ(result.colors[0].size(), result.vertices.size());
    // The source has five vertices, so index 5 is the first one made for the displaced triangle.
    for (int i = 5; i < result.vertices.size(); ++i)
        EXPECT_NEAR(result.vertices[i].z(), 2.0f, 1e-5f);
}

// Extracts a region directly, without remeshing. The second texture channel is the displacement
// one, appended after the source's own, and the tangents are derived from it when the source has
// none.
TEST(MeshDisplacerTest, RegionTangentsComeFromTheDisplacementUVs)
{
    const ka::Mesh source = ka::testing::GridPlane(10.0f, 1);
    const ChannelUVs uvs(source);
    const ka::Mesh region = MeshDisplacer::ExtractRegion(source, {0, 1}, &uvs);
    EXPECT_EQ(region.name, QStringLiteral("Displaced Mesh"));
    ASSERT_EQ(region.textureCoords.size(), 2);
    ASSERT_EQ(region.tangents.size(), region.vertices.size());
    // u runs along x; the bitangent lies across it in the surface (remeshing replaces it).
    for (int i = 0; i < region.vertices.size(); ++i) {
        EXPECT_NEAR((region.tangents[i] - QVector3D(1, 0, 0)).length(), 0.0f, 1e-5f);
        // Only the axis of the bitangent is fixed here. Its sign is left open by taking the
        // absolute value.
        EXPECT_NEAR(std::fabs(region.bitangents[i].y()), 1.0f, 1e-5f);
    }
    // A source with tangents keeps them.
    ka::Mesh tangent = ka::testing::GridPlane(10.0f, 1);
    // The given tangents point along y, across the direction of u, so tangents computed from the
    // UVs would come out along x and be noticed.
    tangent.tangents = QVector<QVector3D>(tangent.vertices.size(), QVector3D(0, 1, 0));
    const ChannelUVs tangentUvs(tangent);
    const ka::Mesh kept = MeshDisplacer::ExtractRegion(tangent, {1}, &tangentUvs);
    for (const QVector3D& t : kept.tangents)
        EXPECT_EQ(t, QVector3D(0, 1, 0));
}

} // namespace

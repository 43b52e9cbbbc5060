#include "shrink/SleevedShrinkwrap.h"

#include "model/Model.h"
#include "model/Progress.h"
#include "shrink/SleeveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using ka::SleevedShrinkwrap;
using Sleeve = SleevedShrinkwrap;

// Counts its steps and the sections opened and closed.
class CountingProgress : public ka::Progress
{
public:
    void finished() override { ++finishedCalls; }
    int finishedCalls = 0;
};

struct Baked
{
    ka::Model model;
    int rings = 0;
    int around = 0; // particles per ring
    int columns = 0; // around, and one more when the seam cut the rings between particles
    float radius = 0.0f;
};

// A standing sleeve of radius layflat / π round the test pack, baked without shrinking.
Baked BakeStanding(float layflat, float longLength, float shortLength)
{
    const ka::Model pack = ka::testing::SleeveTestPack();
    Sleeve sleeve = ka::testing::SleeveRound(pack);
    sleeve.SetLayflatLength(layflat); // kept when within 0.01 of the fitted width
    sleeve.SetLongLength(longLength == layflat ? sleeve.LayflatLength() : longLength);
    sleeve.SetShortLength(shortLength);
    Baked baked;
    baked.rings = sleeve.Data()->ringSprings.size();
    baked.around = sleeve.Data()->ringSprings[0].size();
    baked.radius = sleeve.LayflatLength() / float(M_PI);
    // Where the label's seam falls, in the film's own around-coordinate.
    const float seam = 1.0f - (sleeve.TextureMatrix()(0, 3) - sleeve.LabelURange().x());
    bool onParticle = false;
    for (int i = 0; i < baked.around; ++i)
        onParticle = onParticle || sleeve.Data()->particles[i].uv.x() == seam;
    baked.columns = baked.around + (onParticle ? 0 : 1);
    CountingProgress progress;
    sleeve.CreateModel(baked.model, &progress);
    EXPECT_EQ(progress.finishedCalls, 1);
    EXPECT_EQ(progress.Sections().size(), 1);
    return baked;
}

const QVector<QVector3D>& Uvs(const Baked& b) { return b.model.meshes[0].textureCoords[0]; }

// The angle round the y axis from +z towards +x, as a share of a turn.
float TurnShare(const QVector3D& p)
{
    float a = float(std::atan2(double(p.x()), double(p.z())) / (2.0 * M_PI));
    return a < 0.0f ? a + 1.0f : a;
}

TEST(SleeveModelOutput, OneMeshOneMaterialAndTheSeamOnAColumn)
{
    // Lay-flat 95.82 puts the seam between two particles, 100 onto one.
    for (float layflat : {95.82f, 100.0f}) {
        const Baked b = BakeStanding(layflat, layflat, 0.0f);
        const ka::Model& model = b.model;
        ASSERT_EQ(model.nodes.size(), 1);
        EXPECT_EQ(model.nodes[0].name, QStringLiteral("SleevedShrinkwrap"));
        EXPECT_EQ(model.rootNode, 0);
        ASSERT_EQ(model.meshes.size(), 1);
        const ka::Mesh& mesh = model.meshes[0];
        EXPECT_EQ(mesh.name, QStringLiteral("SleevedShrinkwrapMesh"));
        EXPECT_EQ(mesh.flags, 0x40);
        EXPECT_EQ(mesh.primitiveTypes, 4u);
        EXPECT_EQ(mesh.numUVComponents, (QVector<quint32>{2, 0}));
        EXPECT_EQ(mesh.normals.size(), mesh.vertices.size());
        EXPECT_EQ(mesh.tangents.size(), mesh.vertices.size());
        ASSERT_EQ(model.materials.size(), 1);
        EXPECT_EQ(model.materials[0].Template(), 4);
        EXPECT_TRUE(model.materials[0].Transparent());
        EXPECT_TRUE(model.materials[0].TwoSided());

        // The net is cut at the seam (a new column unless the seam runs through one), and the seam
        // column has wrap copies at coordinate 1.
        const int cells = b.rings - 1;
        EXPECT_EQ(mesh.faces.FaceCount(), 2 * b.columns * cells) << layflat; // no flap without an overlap
        const QVector<QVector3D>& uv = Uvs(b);
        QVector<int> atZero, atOne;
        for (int i = 0; i < uv.size(); ++i) {
            if (uv[i].x() == 0.0f)
                atZero << i;
            if (uv[i].x() == 1.0f)
                atOne << i;
        }
        EXPECT_EQ(mesh.vertices.size(), b.rings * b.columns + atOne.size());
        ASSERT_EQ(atZero.size(), b.rings);
        ASSERT_EQ(atOne.size(), b.rings);
        // The seam sits where the label's seam falls, a quarter turn from the start of the net.
        for (int i : atZero + atOne) {
            EXPECT_NEAR(TurnShare(mesh.vertices[i]), 0.25f, 1e-4) << i;
            EXPECT_NEAR(std::hypot(mesh.vertices[i].x(), mesh.vertices[i].z()), b.radius, 0.01f);
        }

        // Without an overlap the label mapping leaves u as the film's own around-coordinate, counted
        // from the seam; no face spans the wrap, and faces at the wrap use the copies at 1.
        for (int i = 0; i < uv.size(); ++i) {
            ASSERT_GE(uv[i].x(), 0.0f);
            ASSERT_LE(uv[i].x(), 1.0f);
            if (uv[i].x() == 0.0f || uv[i].x() == 1.0f)
                continue;
            float expected = TurnShare(mesh.vertices[i]) - 0.25f;
            expected += expected < 0.0f ? 1.0f : 0.0f;
            ASSERT_NEAR(uv[i].x(), expected, 2e-3) << i;
            ASSERT_NEAR(uv[i].y(), mesh.vertices[i].y() / 40.0f, 2e-3) << i;
        }
        int atWrap = 0;
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            const uint* idx = mesh.faces.Face(f);
            float low = 2.0f, high = -1.0f;
            for (int k = 0; k < 3; ++k) {
                low = std::min(low, uv[int(idx[k])].x());
                high = std::max(high, uv[int(idx[k])].x());
            }
            ASSERT_LT(high - low, 0.5f) << f;
            atWrap += high == 1.0f ? 1 : 0;
        }
        EXPECT_EQ(atWrap, 2 * cells);
        // Normals point out of the sleeve.
        for (int i = 0; i < mesh.vertices.size(); ++i) {
            const QVector3D radial = QVector3D(mesh.vertices[i].x(), 0, mesh.vertices[i].z()).normalized();
            ASSERT_GT(QVector3D::dotProduct(mesh.normals[i], radial), 0.99f) << i;
        }
    }
}

TEST(SleeveModelOutput, OverlapAddsALiftedFlap)
{
    // Long 60, short 50, lay-flat 100: the label overlaps by 10 mm, 0.025 of the turn on each side.
    const Baked b = BakeStanding(100.0f, 60.0f, 50.0f);
    const ka::Mesh& mesh = b.model.meshes[0];
    const QVector<QVector3D>& uv = Uvs(b);
    const int filmFaces = 2 * b.columns * (b.rings - 1);
    ASSERT_GT(mesh.faces.FaceCount(), filmFaces);
    // The label mapping: u' = (u + 0.05) / 1.05, so the flap's -0.05 .. 0 becomes 0 .. 0.0476.
    auto unmapped = [](float u) { return u * 1.05f - 0.05f; };
    int lifted = 0;
    for (int f = filmFaces; f < mesh.faces.FaceCount(); ++f) {
        const uint* idx = mesh.faces.Face(f);
        for (int k = 0; k < 3; ++k) {
            const int v = int(idx[k]);
            const float c = unmapped(uv[v].x());
            ASSERT_GE(c, -0.05f - 1e-4f) << f;
            ASSERT_LE(c, 1e-4f) << f;
            const float r = std::hypot(mesh.vertices[v].x(), mesh.vertices[v].z());
            if (c < -1e-3f) {
                // On the film's chords (within 31.83 (1 - cos(π/160))) plus 0.01.
                ASSERT_GT(r, b.radius + 0.01f - 0.007f) << v;
                ASSERT_LT(r, b.radius + 0.01f + 0.001f) << v;
                ++lifted;
            } else {
                ASSERT_NEAR(r, b.radius, 0.007f) << v; // the flap meets the film at the seam
            }
        }
    }
    EXPECT_GT(lifted, 0);
    // Film and flap together cover the turn once plus the overlap: the flap covers 0.05 of it.
    double flapArea = 0.0, filmArea = 0.0;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* idx = mesh.faces.Face(f);
        const QVector3D a = mesh.vertices[int(idx[0])], c1 = mesh.vertices[int(idx[1])], c2 = mesh.vertices[int(idx[2])];
        const double area = 0.5 * double(QVector3D::crossProduct(c1 - a, c2 - a).length());
        (f < filmFaces ? filmArea : flapArea) += area;
    }
    EXPECT_NEAR(flapArea / filmArea, 0.05, 0.002);
    // The film's own coordinates are mapped into the label too.
    for (const QVector3D& t : uv) {
        ASSERT_GE(t.x(), 0.0f);
        ASSERT_LE(t.x(), 1.0f);
    }
}

TEST(SleeveModelOutput, LyingSleeveRunsTheFirstCoordinateAlongTheAxis)
{
    Sleeve sleeve;
    sleeve.TakeRecord(Sleeve::BuildCircularSleeve(30.0f, 80.0f, 0.0f, 80.0f, 0.0f, 0.0f, 1.25f, 0.5f,
                                                  QVector3D(0, 10, 0), 1, 0, false, 0.5f, 1.0f, 1.0f));
    ka::Model model;
    sleeve.CreateModel(model, nullptr);
    const ka::Mesh& mesh = model.meshes[0];
    const QVector<QVector3D>& uv = mesh.textureCoords[0];
    ASSERT_EQ(uv.size(), mesh.vertices.size());
    for (int i = 0; i < uv.size(); ++i) {
        ASSERT_NEAR(uv[i].x(), (mesh.vertices[i].x() + 15.0f) / 30.0f, 2e-3) << i;
        ASSERT_GE(uv[i].y(), 0.0f);
        ASSERT_LE(uv[i].y(), 1.0f);
    }
    // The second coordinate runs round: it takes every value across the turn.
    float low = 1.0f, high = 0.0f;
    for (const QVector3D& t : uv) {
        low = std::min(low, t.y());
        high = std::max(high, t.y());
    }
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 1.0f);

    // Without a record the model stays empty.
    ka::Model empty = model;
    Sleeve().CreateModel(empty, nullptr);
    EXPECT_TRUE(empty.meshes.isEmpty());
    EXPECT_TRUE(empty.nodes.isEmpty());
}

} // namespace

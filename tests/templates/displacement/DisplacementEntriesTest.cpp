#include "templates/displacement/DisplacementFixtures.h"

#include "carton/engine/CartonCreate.h"
#include "carton/engine/DielineSamples.h"
#include "model/Progress.h"
#include "templates/displacement/DisplacementEntries.h"
#include "templates/displacement/DisplacementTargets.h"
#include "templates/displacement/DisplacementUVSources.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

using ka::DisplacementEntries;
using ka::DisplacementMeshEntries;
using ka::DisplacementTarget;
using ka::Mesh;
using ka::Model;
using namespace ka::testing;

constexpr float kSize = 100.0f;

// Cancels once the work has gone past the given fraction.
class CancelPast : public ka::Progress
{
public:
    explicit CancelPast(float fraction) : m_fraction(fraction) {}
    bool cancelled() const override { return Value() > m_fraction; }

private:
    float m_fraction;
};

// Planes of 20 x 20 cells under one bump material: a white square over 0.3 to 0.7 of the picture,
// so the middle of each plane rises and its rim stays.
struct PlaneSet
{
    Model document;
    Model working;
    DisplacementMeshEntries entries;
    ka::MeshDisplacer displacer;

    explicit PlaneSet(int planes)
    {
        QVector<Mesh> meshes;
        for (int i = 0; i < planes; ++i)
            meshes.append(PlaneGrid(kSize, 20));
        document = NodesModel(meshes, QVector<int>(planes, 0));
        for (Mesh& mesh : document.meshes)
            mesh.primitiveTypes = 4;
        // Apart, and one of them turned, so the world matrices matter.
        for (int i = 0; i < planes; ++i) {
            document.nodes[i + 1].transformation.translate(0, 0, 300.0f * i);
            if (i == 1)
                document.nodes[i + 1].transformation.rotate(90.0f, 1, 0, 0);
        }
        document.materials = {BumpMaterial(SquareImage(1024, 0.3f, 0.7f))};
        working.CopyFrom(document);
        const DisplacementTarget target{DisplacementTarget::MaterialSource, 0, 0, -1, 0};
        entries = DisplacementEntries::BuildMeshEntries(document, target);
        displacer.SetImage(document.materials[0].Source(ka::Material::Bump).texturevector.first());
        displacer.SetHeight(2.0f);
    }

    bool Update(bool inverse, ka::Progress& progress)
    {
        QVector<int> ids;
        return DisplacementEntries::Update(working, entries, displacer, inverse, ids, progress);
    }
};

// The z of the displaced surface (the HD faces' vertices, in the node's frame) inside and outside
// the square, by the vertices' coordinates on the picture.
struct Relief
{
    float insideMin = 1e9f, insideMax = -1e9f, outsideMax = 0.0f;
    int inside = 0;
};

Relief Measure(const Mesh& mesh)
{
    Relief r;
    const QVector<QVector3D>& uv = mesh.textureCoords.last();
    for (int f = 0; f < mesh.facesHD.FaceCount(); ++f) {
        for (int k = 0; k < 3; ++k) {
            const int v = int(mesh.facesHD.Face(f)[k]);
            const float u = uv[v].x(), w = uv[v].y();
            const float z = mesh.vertices[v].z();
            if (u > 0.4f && u < 0.6f && w > 0.4f && w < 0.6f) {
                r.insideMin = std::min(r.insideMin, z);
                r.insideMax = std::max(r.insideMax, z);
                ++r.inside;
            } else if (u < 0.2f || u > 0.8f || w < 0.2f || w > 0.8f) {
                r.outsideMax = std::max(r.outsideMax, std::abs(z));
            }
        }
    }
    return r;
}

TEST(DisplacementEntries, PreviewRaisesTheSquareAndStartsEachUpdateFromTheUntouchedMesh)
{
    PlaneSet set(2);
    ASSERT_EQ(set.entries.keys(), (QList<int>{0, 1}));
    ka::Progress progress;
    ASSERT_TRUE(set.Update(false, progress));
    for (int m = 0; m < 2; ++m) {
        const Mesh& mesh = set.working.meshes[m];
        EXPECT_TRUE(MeshIsSound(mesh)) << m;
        ASSERT_GT(mesh.facesHD.FaceCount(), set.document.meshes[m].faces.FaceCount()) << m;
        // The mesh's own faces still name its original vertices.
        EXPECT_EQ(mesh.faces.FaceCount(), set.document.meshes[m].faces.FaceCount());
        const Relief r = Measure(mesh);
        EXPECT_GT(r.inside, 50) << m;
        EXPECT_NEAR(r.insideMin, 2.0f, 0.05f) << m;
        EXPECT_NEAR(r.insideMax, 2.0f, 0.05f) << m;
        EXPECT_LT(r.outsideMax, 1e-4f) << m;
    }
    set.displacer.SetHeight(1.0f);
    ASSERT_TRUE(set.Update(false, progress));
    for (int m = 0; m < 2; ++m) {
        const Relief r = Measure(set.working.meshes[m]);
        EXPECT_NEAR(r.insideMax, 1.0f, 0.05f) << "no second layer on top of the first";
        EXPECT_TRUE(MeshIsSound(set.working.meshes[m]));
    }
}

TEST(DisplacementEntries, CancelAndInverseRestoreTheUntouchedMeshes)
{
    PlaneSet set(2);
    ka::Progress progress;
    ASSERT_TRUE(set.Update(false, progress));
    // Cancelled while the second mesh is displaced: the first, done in this run, and both from the
    // earlier run come back as they were.
    set.displacer.SetHeight(1.5f);
    CancelPast cancel(0.6f);
    EXPECT_FALSE(set.Update(false, cancel));
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(set.working.meshes[m].vertices, set.document.meshes[m].vertices) << m;
        EXPECT_EQ(set.working.meshes[m].facesHD.FaceCount(), 0) << m;
        EXPECT_FALSE(set.entries[m].modified);
    }

    set.entries[1].reverse = 1;
    ASSERT_TRUE(set.Update(true, progress));
    EXPECT_NEAR(Measure(set.working.meshes[1]).insideMin, -1.5f, 0.05f) << "the back goes the other way";
    ASSERT_TRUE(set.Update(false, progress));
    EXPECT_EQ(set.working.meshes[1].vertices, set.document.meshes[1].vertices);
    EXPECT_EQ(set.working.meshes[1].facesHD.FaceCount(), 0);
    EXPECT_NEAR(Measure(set.working.meshes[0]).insideMax, 1.5f, 0.05f);
}

TEST(DisplacementEntries, FlexibleBakeSkipsMismatchedBlendMeshes)
{
    Model model = NodesModel({PlaneGrid(10, 1), PlaneGrid(10, 1)}, {0, 0});
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    model.metadata.interpolation = 0.5f;
    Mesh blend = model.meshes[0];
    for (QVector3D& v : blend.vertices)
        v.setZ(4.0f);
    Mesh mismatched = PlaneGrid(10, 2);
    model.animMeshes = {blend, mismatched};
    DisplacementEntries::BakeFlexibleModel(model);
    EXPECT_EQ(model.metadata.modelType, ka::ModelMetaData::Standard);
    EXPECT_EQ(model.metadata.interpolation, 0.0f);
    EXPECT_FLOAT_EQ(model.meshes[0].vertices[3].z(), 2.0f);
    EXPECT_EQ(model.meshes[1].vertices, PlaneGrid(10, 1).vertices);
    EXPECT_TRUE(MeshIsSound(model.meshes[1]));
    EXPECT_TRUE(model.animMeshes[0].vertices.isEmpty());
    EXPECT_TRUE(DisplacementEntries::InterpolatePoints(0.5f, {{0, 0, 0}}, {}).isEmpty());
}

TEST(DisplacementEntries, CartonBacksBecomeMirroredReverseEntriesInTheFrontsFrame)
{
    Model carton;
    QMap<uint, uint> edges;
    ka::CreateLegacyCarton(ka::testing::TwoPanelBlank(), 1, {}, {}, carton, edges, 0.5f);
    ASSERT_GE(carton.materials.size(), 1);
    carton.materials[0] = BumpMaterial(SquareImage(64, 0.2f, 0.8f));
    const DisplacementMeshEntries entries =
        DisplacementEntries::BuildMeshEntries(carton, {DisplacementTarget::MaterialSource, 0, 0, -1, 0});
    int fronts = 0, backs = 0;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const Mesh& mesh = carton.meshes[it.key()];
        if (it->reverse == 0) {
            EXPECT_TRUE(mesh.flags & 4) << it.key();
            EXPECT_EQ(int(mesh.materialIndex), 0);
            ++fronts;
            continue;
        }
        ++backs;
        EXPECT_TRUE(mesh.flags & 8) << it.key();
        // The front of the same face shares the world matrix.
        bool paired = false;
        for (auto front = entries.constBegin(); front != entries.constEnd(); ++front) {
            if (front->reverse == 0 && front->world == it->world)
                paired = true;
        }
        EXPECT_TRUE(paired) << it.key();
        // Mirrored: the back's UVs come out as 1 - u.
        auto* uv = static_cast<ka::DisplacementUVSourceBaseLabel*>(it->uv.data());
        ASSERT_EQ(it->uv->SourceKind(), 1);
        uv->Setup(mesh.faces, mesh.textureCoords.last());
        ASSERT_GT(mesh.faces.FaceCount(), 0);
        const int* face = reinterpret_cast<const int*>(mesh.faces.Face(0));
        const QVector<QVector3D> uvs = uv->FaceUVs(0, face);
        ASSERT_EQ(uvs.size(), 3);
        EXPECT_NEAR(uvs[0].x(), 1.0f - mesh.textureCoords.last()[face[0]].x(), 1e-6f);
    }
    EXPECT_GT(fronts, 0);
    EXPECT_EQ(backs, fronts);
    EXPECT_TRUE(DisplacementEntries::AnyCartonFaceMesh(carton, entries));
}

TEST(DisplacementEntries, DegenerateFacesAndIdMaps)
{
    Mesh flat = PlaneGrid(10, 1);
    EXPECT_FALSE(DisplacementEntries::HasDegenerateFace(flat));
    flat.vertices[3] = flat.vertices[1];
    EXPECT_TRUE(DisplacementEntries::HasDegenerateFace(flat));

    const Model document = NodesModel({PlaneGrid(10, 1)}, {0});
    Model working;
    working.CopyFrom(document);
    const QHash<int, int> map = DisplacementEntries::BuildIdMap(working, document);
    EXPECT_EQ(map.value(working.Id()), document.Id());
    EXPECT_EQ(map.value(working.nodes[1].Id()), document.nodes[1].Id());
    EXPECT_EQ(map.value(working.meshes[0].Id()), document.meshes[0].Id());
    EXPECT_NE(working.meshes[0].Id(), document.meshes[0].Id());
}

} // namespace

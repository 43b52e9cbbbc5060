#include "ModelBuildUtil.h"
#include "RecordTestUtil.h"

#include "model/core/Exception.h"
#include "model/Model.h"
#include "common/StatusMessages.h"
#include "model/core/SerialiseIdTable.h"
#include "model/ShrinkMembraneDetails.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <memory>

namespace {

using ka::Label;
using ka::Mesh;
using ka::Model;
using ka::Node;
using namespace ka::testing;

// An axis-aligned box mesh of the given side length centred at centre, faces wound outward.
Mesh BoxMesh(float side, const QVector3D& centre = QVector3D(), const QString& name = QStringLiteral("box"))
{
    Mesh mesh = BuildBoxMesh(side, centre);
    mesh.name = name;
    return mesh;
}

// Appends a node under parent (or as root) and returns its position.
int AddNode(Model& model, const QString& name, int parent, QVector<quint32> meshes = {})
{
    return AppendNode(model, name, parent, meshes);
}

// root(box 0) -> a(box 1) -> b(box 2)
Model ThreeNodeModel()
{
    Model model;
    model.meshes = {BoxMesh(2), BoxMesh(2, QVector3D(10, 0, 0)), BoxMesh(2, QVector3D(0, 10, 0))};
    const int root = AddNode(model, "root", -1, {0});
    const int a = AddNode(model, "a", root, {1});
    AddNode(model, "b", a, {2});
    // As every builder does: the trees are made on first use.
    model.flags |= Model::TreesOutOfDate;
    return model;
}

template <typename T>
T SaveAndLoad(const T& record)
{
    ka::SerialiseIdTable::Instance().Clear();
    const QString path = SaveRecordFile(record);
    ka::SerialiseIdTable::Instance().Clear();
    return LoadRecordFile<T>(path);
}

// Several models in one file, as a project keeps them.
struct ModelList : public ka::Serialise
{
    QVector<Model> models;
    void Read(ka::DocumentReader& reader) override { reader.ReadValue(QStringLiteral("models"), models); }
    void Write(ka::DocumentWriter& writer) const override { writer.WriteValue(QStringLiteral("models"), models); }
};

QByteArray Bytes(const ka::Serialise& record)
{
    ka::SerialiseIdTable::Instance().Clear();
    QFile file(SaveRecordFile(record));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ModelTest, DefaultModel)
{
    const Model model;
    EXPECT_EQ(model.rootNode, -1);
    EXPECT_TRUE(model.nodes.isEmpty());
    EXPECT_EQ(model.flags, 0);
    EXPECT_TRUE(model.RayTestsEnabled());
    EXPECT_EQ(model.interiorMeshOffset, 0xFFFFFFFFu);
    EXPECT_EQ(model.interiorMeshIndex, -1);
    EXPECT_EQ(model.physicsCartonMesh.Id(), model.Id() + 1);
    EXPECT_EQ(model.LabelIndexFromId(12345678), -1);
    EXPECT_FALSE(model.BoundingBox().valid);
    EXPECT_TRUE(model.WorldTransforms().isEmpty());
}

TEST(ModelTest, ContainerOfTwoModelsRoundTrips)
{
    ModelList list;
    list.models.append(ThreeNodeModel());
    Model second = ThreeNodeModel();
    second.metadata.name = QStringLiteral("second");
    const int clone = AddNode(second, "clone", second.rootNode, {1});
    second.nodes[clone].cloneSource = second.nodes[1].Id();
    // Materials, one with an icon of its own, and labels with their layers and an artwork raster.
    second.materials = {ka::Material(), ka::Material(true, true)};
    QImage swatch(4, 4, QImage::Format_ARGB32);
    swatch.fill(qRgba(10, 200, 30, 255));
    second.materials[1].SetIcon(QIcon(QPixmap::fromImage(swatch)));
    second.meshes[2].materialIndex = 1;
    Label onThird(QStringLiteral("on third"), 0, 60, 30);
    ka::EditorArtworkRecord raster;
    raster.artwork = {'z', 'i', 'p'};
    raster.numColors = 4;
    raster.width = 60;
    raster.height = 30;
    onThird.layers[0].SetArtwork({raster}, 0);
    onThird.validNodes = {quint32(second.nodes[2].Id())};
    onThird.origin = Label::Origin(second.nodes[2].Id(), second.meshes[2].Id(), 3, 0.2f, 0.3f, 0.5f);
    Label shrink(QStringLiteral("shrink"), Label::ShrinkSleeve, 40, 40);
    shrink.validNodes = {quint32(second.nodes[1].Id())};
    shrink.origin = Label::Origin(second.nodes[1].Id(), second.meshes[1].Id(), 0, 1, 0, 0);
    second.labels = {onThird, shrink};
    // The membrane's node is the first node: position 0 must come back as that node.
    second.shrinkMembranes[shrink.ContentHash()].Build(second, second.nodes[0].Id());
    list.models.append(second);
    // Reading rebuilds the trees, which clears their flag: start from built trees.
    for (Model& model : list.models)
        model.RebuildMeshTrees();

    const QByteArray firstBytes = Bytes(list);
    const ModelList read = SaveAndLoad(list);
    ASSERT_EQ(read.models.size(), 2);
    const Model& back = read.models[1];
    EXPECT_EQ(back.metadata.name, QStringLiteral("second"));
    ASSERT_EQ(back.nodes.size(), 4);
    ASSERT_EQ(back.labels.size(), 2);
    EXPECT_NE(back.Id(), second.Id());
    EXPECT_NE(back.Id(), read.models[0].Id());
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(back.nodes[i].Id(), second.nodes[i].Id());
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(back.meshes[i].Id(), second.meshes[i].Id());
    EXPECT_NE(back.labels[0].id, second.labels[0].id);

    EXPECT_EQ(back.nodes[3].cloneSource, back.nodes[1].Id());
    EXPECT_EQ(back.labels[0].validNodes, QVector<quint32>{quint32(back.nodes[2].Id())});
    EXPECT_EQ(back.labels[0].origin.node, quint32(back.nodes[2].Id()));
    EXPECT_EQ(back.labels[0].origin.mesh, quint32(back.meshes[2].Id()));
    EXPECT_TRUE(back.labels[0].origin.valid);
    EXPECT_EQ(back.labels[0].layers, second.labels[0].layers);
    ASSERT_EQ(back.labels[0].layers[0].frontLayerArt.size(), 1);
    EXPECT_EQ(back.labels[0].layers[0].frontLayerArt[0].artwork, (QVector<char>{'z', 'i', 'p'}));
    EXPECT_EQ(back.meshes[2].materialIndex, 1u);
    EXPECT_EQ(back.materials[1].Icon().pixmap(4, 4).toImage().pixel(1, 1), qRgba(10, 200, 30, 255));
    const auto membrane = back.shrinkMembranes.constFind(back.labels[1].ContentHash());
    ASSERT_NE(membrane, back.shrinkMembranes.constEnd());
    EXPECT_EQ(membrane->nodeIds, QVector<int>{back.nodes[0].Id()});
    EXPECT_EQ(read.models[0].nodes.size(), 3);

    // Positions, not identifiers, are stored: the model read back saves the same bytes.
    EXPECT_FALSE(firstBytes.isEmpty());
    EXPECT_EQ(Bytes(read), firstBytes);
}

TEST(ModelTest, MembraneRecordOfARecordNoLongerInTheModel)
{
    Model model = ThreeNodeModel();
    struct Probe : public ka::Serialise
    {
        Model* model = nullptr;
        ka::ShrinkMembraneDetails details;
        void Read(ka::DocumentReader& reader) override
        {
            ka::SerialiseIdTable::Instance().BeginModel(1);
            for (int i = 0; i < 3; ++i)
                ka::SerialiseIdTable::Instance().AddNode(1000 + i);
            reader.ReadValue(QStringLiteral("details"), details);
        }
        void Write(ka::DocumentWriter& writer) const override
        {
            model->Write(writer);
            writer.WriteValue(QStringLiteral("details"), details);
        }
    } probe;
    probe.model = &model;
    probe.details = ka::ShrinkMembraneDetails(987654, model.nodes[0].Id());
    ka::SerialiseIdTable::Instance().Clear();
    const QString path = SaveRecordFile(probe);
    Probe back;
    back.details = ka::ShrinkMembraneDetails(5, 5);
    ka::SerialiseIdTable::Instance().Clear();
    LoadSingleObject(path, back);
    EXPECT_EQ(back.details.label, -1);
    EXPECT_EQ(back.details.node, 1000);
}

// Each case builds a model in a shape that older or damaged files leave, and checks what
// reading it makes of it.
TEST(ModelTest, ReadRepairs)
{
    struct Case
    {
        const char* name;
        std::function<void(Model&)> damage;
        std::function<void(const Model&, const Model&)> check;
    };
    const Case cases[] = {
        {"node with two meshes is split into siblings",
         [](Model& m) { m.nodes[1].meshes.append(2); m.nodes[2].meshes.clear(); m.nodes[2].meshes.append(2); },
         [](const Model& in, const Model& out) {
             ASSERT_EQ(out.nodes.size(), in.nodes.size() + 1);
             const Node& extra = out.nodes.last();
             EXPECT_EQ(extra.name, QStringLiteral("a"));
             EXPECT_EQ(extra.parent, 0);
             EXPECT_EQ(extra.meshes, QVector<quint32>{2});
             EXPECT_TRUE(extra.children.isEmpty());
             EXPECT_EQ(extra.transformation, out.nodes[1].transformation);
             EXPECT_EQ(out.nodes[1].meshes, QVector<quint32>{1});
             EXPECT_TRUE(out.nodes[0].children.contains(quint32(out.nodes.size() - 1)));
         }},
        {"meshes of a root that carries several stay reachable",
         [](Model& m) {
             m.nodes[0].meshes = {0, 1};
             m.nodes[1].meshes = {2};
             m.nodes[0].transformation.translate(5, 0, 0);
             m.nodes[2].meshes.clear();
         },
         [](const Model&, const Model& out) {
             const Node& extra = out.nodes.last();
             EXPECT_EQ(extra.parent, out.rootNode);
             EXPECT_EQ(extra.meshes, QVector<quint32>{1});
             EXPECT_TRUE(out.WorldTransforms().contains(extra.Id()));
             // Mesh 1 spans x 9..11; under the root's (5,0,0) it reaches 16, not 21.
             EXPECT_FLOAT_EQ(out.BoundingBox().maxima.x(), 16.0f);
         }},
        {"mesh no node carries gets a node",
         [](Model& m) {
             m.meshes.append(BoxMesh(1, {}, "orphan"));
             Mesh deleted = BoxMesh(1, {}, "gone");
             deleted.flags = Mesh::Deleted;
             m.meshes.append(deleted);
             Mesh lines = BoxMesh(1, {}, "lines");
             lines.primitiveTypes = 2;
             m.meshes.append(lines);
         },
         [](const Model& in, const Model& out) {
             ASSERT_EQ(out.nodes.size(), in.nodes.size() + 1);
             EXPECT_EQ(out.nodes.last().name, QStringLiteral("Node for orphan"));
             EXPECT_EQ(out.nodes.last().meshes, QVector<quint32>{3});
             EXPECT_EQ(out.nodes.last().parent, 0);
             EXPECT_TRUE(out.nodes[0].children.contains(quint32(out.nodes.size() - 1)));
         }},
        {"legacy label without nodes: attached to its origin mesh's node, or erased",
         [](Model& m) {
             Label kept;
             kept.name = QStringLiteral("kept");
             kept.origin = Label::Origin(m.nodes[0].Id(), m.meshes[2].Id(), 0, 1, 0, 0);
             Mesh lines = BoxMesh(1, {}, "lines");
             lines.primitiveTypes = 2;
             m.meshes.append(lines);
             Label lost;
             lost.name = QStringLiteral("lost");
             lost.origin = Label::Origin(m.nodes[0].Id(), m.meshes[3].Id(), 0, 1, 0, 0);
             m.labels = {lost, kept};
             m.nodes[2].baseArtworkIndex = 1;
         },
         [](const Model&, const Model& out) {
             ASSERT_EQ(out.labels.size(), 1);
             EXPECT_EQ(out.labels[0].name, QStringLiteral("kept"));
             EXPECT_EQ(out.labels[0].validNodes, QVector<quint32>{quint32(out.nodes[2].Id())});
             EXPECT_EQ(out.labels[0].origin.node, quint32(out.nodes[2].Id()));
             EXPECT_FALSE(out.labels[0].origin.valid);
             EXPECT_EQ(out.nodes[2].baseArtworkIndex, 0);
         }},
        {"label whose nodes are all deleted is erased",
         [](Model& m) {
             Label first;
             first.validNodes = {quint32(m.nodes[2].Id())};
             Label second;
             second.validNodes = {quint32(m.nodes[1].Id())};
             m.labels = {first, second};
             m.nodes[2].deleted = true;
             m.nodes[0].baseArtworkIndex = 0;
             m.nodes[1].baseArtworkIndex = 1;
         },
         [](const Model&, const Model& out) {
             ASSERT_EQ(out.labels.size(), 1);
             EXPECT_EQ(out.nodes[0].baseArtworkIndex, -1);
             EXPECT_EQ(out.nodes[1].baseArtworkIndex, 0);
         }},
        {"type 2 becomes 0 with the shelf flag",
         [](Model& m) { m.metadata.modelType = ka::ModelMetaData::LegacyShelf; },
         [](const Model&, const Model& out) {
             EXPECT_EQ(out.metadata.modelType, ka::ModelMetaData::Standard);
             EXPECT_EQ(out.flags & Model::ShelfBase, Model::ShelfBase);
         }},
        {"curved carton without physics becomes type 5",
         [](Model& m) {
             m.metadata.modelType = ka::ModelMetaData::CurvedCarton;
             m.meshes[1].flags = 0x40;
         },
         [](const Model&, const Model& out) {
             EXPECT_EQ(out.metadata.modelType, ka::ModelMetaData::CurvedCartonNoPhysics);
         }},
        {"node its parent does not list reads back deleted",
         [](Model& m) { m.nodes[1].children.clear(); },
         [](const Model&, const Model& out) {
             EXPECT_TRUE(out.nodes[2].deleted);
             EXPECT_FALSE(out.nodes[1].deleted);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = ThreeNodeModel();
        c.damage(model);
        c.check(model, SaveAndLoad(model));
    }
}

TEST(ModelTest, PositionsOutsideTheModelAreRefused)
{
    const std::function<void(Model&)> damages[] = {
        [](Model& m) { m.nodes[1].meshes = {7}; },
        [](Model& m) { m.nodes[1].children.append(9); },
        [](Model& m) { m.meshes[2].materialIndex = 3; },
        [](Model& m) { m.materials.append(ka::Material()); m.meshes[2].materialIndex = 1; },
        [](Model& m) { m.rootNode = 3; },
    };
    for (const auto& damage : damages) {
        Model model = ThreeNodeModel();
        damage(model);
        ka::SerialiseIdTable::Instance().Clear();
        const QString path = SaveRecordFile(model);
        Model back;
        EXPECT_THROW(LoadSingleObject(path, back), ka::Exception);
    }
}

TEST(ModelTest, CopyFromGivesFreshIdentifiers)
{
    Model source = ThreeNodeModel();
    const int clone = AddNode(source, "clone", 0, {1});
    source.nodes[clone].cloneSource = source.nodes[1].Id();
    Label shrink;
    shrink.flags = Label::ShrinkSleeve;
    shrink.validNodes = {quint32(source.nodes[1].Id()), quint32(source.nodes[2].Id())};
    shrink.origin = Label::Origin(source.nodes[1].Id(), source.meshes[1].Id(), 0, 1, 0, 0);
    source.labels = {shrink};
    source.shrinkMembranes[shrink.ContentHash()].Build(source, source.nodes[2].Id());

    // The membrane update is announced on the status channel, first without a time-out.
    QStringList posted;
    QList<int> timeouts;
    ka::SetStatusMessageHandler([&](const QString& text, int timeoutMs) {
        posted << text;
        timeouts << timeoutMs;
    });
    Model copy;
    copy.CopyFrom(source);
    ka::SetStatusMessageHandler({});
    EXPECT_EQ(posted, QStringList({"Updating membrane layer. Please wait...", "Updating membrane layer finished"}));
    EXPECT_EQ(timeouts, QList<int>({0, 3000}));
    EXPECT_NE(copy.Id(), source.Id());
    for (int i = 0; i < source.nodes.size(); ++i)
        EXPECT_NE(copy.nodes[i].Id(), source.nodes[i].Id());
    for (int i = 0; i < source.meshes.size(); ++i)
        EXPECT_NE(copy.meshes[i].Id(), source.meshes[i].Id());
    EXPECT_NE(copy.labels[0].id, source.labels[0].id);
    EXPECT_EQ(copy.nodes[clone].cloneSource, copy.nodes[1].Id());
    EXPECT_EQ(copy.labels[0].origin.mesh, quint32(copy.meshes[1].Id()));
    QVector<quint32> expected{quint32(copy.nodes[1].Id()), quint32(copy.nodes[2].Id())};
    std::sort(expected.begin(), expected.end());
    QVector<quint32> got = copy.labels[0].validNodes;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    const auto membrane = copy.shrinkMembranes.constFind(copy.labels[0].ContentHash());
    ASSERT_NE(membrane, copy.shrinkMembranes.constEnd());
    EXPECT_EQ(membrane->nodeIds, QVector<int>{copy.nodes[2].Id()});

    const int id = copy.Id();
    const int firstNode = copy.nodes[0].Id();
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.Id(), id);
    EXPECT_EQ(copy.nodes[0].Id(), firstNode);
}

TEST(ModelTest, BoundingBoxes)
{
    Model model = ThreeNodeModel();
    model.nodes[1].transformation.translate(0, 0, 5);
    const int grandchild = model.nodes[2].Id();
    const QVector3D lo(-1, 9, 4), hi(1, 11, 6);
    EXPECT_EQ(model.BoundingBox({grandchild}), ka::AABoundingBox(lo, hi));
    EXPECT_EQ(model.TreeBoundingBox({grandchild}), ka::AABoundingBox(lo, hi));
    EXPECT_FALSE(model.BoundingBox(QVector<int>{}).valid);
    EXPECT_FALSE(model.TreeBoundingBox({}).valid);
    EXPECT_EQ(model.BoundingBox(), ka::AABoundingBox(QVector3D(-1, -1, -1), QVector3D(11, 11, 6)));

    // Scaling node a by 2 around its own origin scales its subtree too.
    Model::Overrides overrides;
    QMatrix4x4 twice;
    twice.scale(2);
    overrides.insert(model.nodes[1].Id(), twice);
    EXPECT_EQ(model.BoundingBox({grandchild}, overrides), ka::AABoundingBox(QVector3D(-2, 18, 3), QVector3D(2, 22, 7)));
    EXPECT_EQ(model.TreeBoundingBox({grandchild}, overrides),
              ka::AABoundingBox(QVector3D(-2, 18, 3), QVector3D(2, 22, 7)));
    EXPECT_EQ(model.WorldTransforms(overrides).value(grandchild).map(QVector3D(0, 10, 0)), QVector3D(0, 20, 5));

    // Two meshes on one node give the union in both forms; a changed mesh is seen after 0x04.
    model.nodes[0].meshes = {0, 1};
    const ka::AABoundingBox both(QVector3D(-1, -1, -1), QVector3D(11, 1, 1));
    EXPECT_EQ(model.BoundingBox({model.nodes[0].Id()}), both);
    EXPECT_EQ(model.TreeBoundingBox({model.nodes[0].Id()}), both);
    model.meshes[1] = BoxMesh(4, QVector3D(10, 0, 0));
    model.flags |= Model::TreesOutOfDate;
    EXPECT_EQ(model.MeshBounds(1), ka::AABoundingBox(QVector3D(8, -2, -2), QVector3D(12, 2, 2)));
    EXPECT_FALSE(model.MeshBounds(3).valid);
    EXPECT_FALSE(model.MeshBounds(-1).valid);
}

TEST(ModelTest, FlexibleModelBoxBlendsHalfway)
{
    Model model = FlexibleCubeModel(0.5f, QVector3D(4, 0, 0));
    EXPECT_EQ(model.BoundingBox(), ka::AABoundingBox(QVector3D(1, -1, -1), QVector3D(3, 1, 1)));
    model.RebuildMeshTrees();
    EXPECT_EQ(model.MeshBounds(0), ka::AABoundingBox(QVector3D(1, -1, -1), QVector3D(3, 1, 1)));
}

TEST(ModelTest, RayIntersect)
{
    struct Case
    {
        const char* name;
        QVector3D from, to;
        int sides;
        int hits;
        int side;
        float t;
        QVector3D normal;
    };
    // A box of side 2 around the origin.
    const Case cases[] = {
        {"through the box, both sides", {-5, 0.2f, 0.3f}, {5, 0.2f, 0.3f}, 3, 1, 1, 0.4f, {-1, 0, 0}},
        {"from inside, back faces only", {0, 0.2f, 0.3f}, {5, 0.2f, 0.3f}, 2, 1, 2, 0.2f, {-1, 0, 0}},
        {"from inside, front faces only", {0, 0.2f, 0.3f}, {5, 0.2f, 0.3f}, 1, 0, 0, 0, {}},
        {"ending on a face", {-5, 0.2f, 0.3f}, {-1, 0.2f, 0.3f}, 3, 1, 1, 1.0f, {-1, 0, 0}},
        {"missing the box", {-5, 3, 0}, {5, 3, 0}, 3, 0, 0, 0, {}},
    };
    Model model;
    model.meshes = {BoxMesh(2)};
    AddNode(model, "root", -1, {0});
    model.flags |= Model::TreesOutOfDate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ka::SegmentHit*> hits = model.RayIntersect(c.from, c.to, Model::NoOverrides(), c.sides);
        ASSERT_EQ(hits.size(), c.hits);
        if (c.hits) {
            EXPECT_EQ(hits[0]->side, c.side);
            EXPECT_NEAR(hits[0]->t, c.t, 1e-5);
            EXPECT_NEAR((hits[0]->normal - c.normal).length(), 0.0f, 1e-5);
            EXPECT_EQ(hits[0]->meshId, model.meshes[0].Id());
        }
        qDeleteAll(hits);
    }
    // A deleted node's meshes are never hit, its children's are.
    model.meshes.append(BoxMesh(2, QVector3D(0, 0, 0)));
    AddNode(model, "child", 0, {1});
    model.nodes[1].transformation.translate(10, 0, 0);
    model.nodes[0].deleted = true;
    model.flags |= Model::TreesOutOfDate;
    QList<ka::SegmentHit*> hits = model.RayIntersect({-5, 0, 0}, {15, 0, 0}, Model::NoOverrides(), 3);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0]->nodeId, model.nodes[1].Id());
    EXPECT_NEAR(hits[0]->point.x(), 9.0f, 1e-5);
    qDeleteAll(hits);
}

TEST(ModelTest, UpgradePlacementFromLegacyCentre)
{
    Model model = ThreeNodeModel();
    Label onBox;
    onBox.centre = QVector3D(0.2f, 0.1f, 1.0f);
    onBox.centrenormal = QVector3D(0, 0, 1);
    onBox.up = QVector3D(0, 1, 0);
    Label missing = onBox;
    missing.centre = QVector3D(0, 0, 50);
    onBox.UpgradePlacement(model, 4);
    missing.UpgradePlacement(model, 4);
    EXPECT_TRUE(onBox.origin.valid);
    EXPECT_EQ(onBox.origin.node, quint32(model.nodes[0].Id()));
    EXPECT_EQ(onBox.origin.mesh, quint32(model.meshes[0].Id()));
    // The +z side of box 0 is faces 2 and 3.
    EXPECT_TRUE(onBox.origin.face == 2 || onBox.origin.face == 3);
    EXPECT_EQ(onBox.up, QVector3D(0, 1, 0));
    EXPECT_FALSE(missing.origin.valid);

    // Archives of version 1 kept up in world space: under a node turned 90 degrees about z,
    // world +y is the node's +x... once it is moved into the node's space.
    model.nodes[0].transformation.rotate(90, 0, 0, 1);
    Label old;
    old.origin = Label::Origin(model.nodes[0].Id(), model.meshes[0].Id(), 0, 1, 0, 0);
    old.up = QVector3D(0, 1, 0);
    old.UpgradePlacement(model, 1);
    EXPECT_NEAR((old.up - QVector3D(1, 0, 0)).length(), 0.0f, 1e-5);
}

} // namespace

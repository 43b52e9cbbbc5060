#include "document/Document.h"
#include "document/DocumentTestUtil.h"

#include <gtest/gtest.h>

namespace {

using ka::testing::BoxMeshBetween;
using ka::testing::DocumentWith;
using ka::testing::SignalLog;

// A root holding a bottle node with two meshes (no texture coordinates) under it.
ka::Model Bottle()
{
    ka::Model model;
    model.meshes = {BoxMeshBetween(QVector3D(0, 0, 0), QVector3D(4, 10, 4)),
                    BoxMeshBetween(QVector3D(0, 10, 0), QVector3D(4, 12, 4))};
    ka::Node root;
    root.name = QStringLiteral("Root");
    root.children = {1};
    ka::Node body;
    body.name = QStringLiteral("Body");
    body.parent = 0;
    body.meshes = {0, 1};
    model.nodes = {root, body};
    model.rootNode = 0;
    model.materials.append(ka::Material(false, false));
    return model;
}

TEST(DocumentInteriors, InteriorIsMergedAndAnEarlierOneUndone)
{
    auto document = DocumentWith({Bottle()});
    const ka::Model plain = document->models[0];
    const ka::Mesh interior = BoxMeshBetween(QVector3D(1, 1, 1), QVector3D(3, 9, 3));
    SignalLog log(document.data());
    document->ApplyInterior(0, 0, interior, -1, ka::Mesh());
    const ka::Model& model = document->models[0];
    const ka::Mesh& merged = model.meshes[0];
    EXPECT_EQ(merged.vertices.size(), 16);
    EXPECT_EQ(merged.vertices.mid(8), interior.vertices);
    EXPECT_EQ(model.interiorMeshOffset, 8u);
    EXPECT_EQ(model.interiorMeshIndex, 0);
    // Projected coordinates first, then tangents for the whole merged mesh.
    ASSERT_FALSE(merged.textureCoords.isEmpty());
    EXPECT_EQ(merged.textureCoords[0].size(), 16);
    EXPECT_EQ(merged.tangents.size(), 16);
    EXPECT_EQ(log.names(), QStringList({"resetVBOs", "resetIBOs", "modelChanged", "updateView"}));

    // A second interior on the other mesh gives the first its plain copy back.
    document->ApplyInterior(0, 1, interior, 0, plain.meshes[0]);
    EXPECT_EQ(model.meshes[0].vertices, plain.meshes[0].vertices);
    EXPECT_EQ(model.meshes[1].vertices.size(), 16);
    EXPECT_EQ(model.interiorMeshIndex, 1);

    // A model of one node: the tangents are those of the node holding the mesh.
    ka::Model single = Bottle();
    single.nodes = {single.nodes[0]};
    single.nodes[0].children.clear();
    single.nodes[0].meshes = {0, 1};
    auto one = DocumentWith({single});
    one->ApplyInterior(0, 0, interior, -1, ka::Mesh());
    EXPECT_EQ(one->models[0].meshes[0].tangents.size(), 16);
    EXPECT_EQ(one->models[0].meshes[0].textureCoords[0].size(), 16);

    log.clear();
    document->ApplyInterior(0, 2, interior, -1, ka::Mesh());
    document->ApplyInterior(1, 0, interior, -1, ka::Mesh());
    EXPECT_TRUE(log.names().isEmpty());
}

TEST(DocumentInteriors, FillHangsBesideTheContainerNode)
{
    auto document = DocumentWith({Bottle()});
    ka::Material liquid(true, false);
    liquid.meta.name = QStringLiteral("Liquid");
    const ka::Mesh fill = BoxMeshBetween(QVector3D(1, 1, 1), QVector3D(3, 6, 3));
    document->AddFill(0, 0, fill, liquid);
    const ka::Model& model = document->models[0];
    ASSERT_EQ(model.nodes.size(), 3);
    const ka::Node& node = model.nodes[2];
    EXPECT_EQ(node.name, QStringLiteral("Fill"));
    EXPECT_EQ(node.parent, 0);
    EXPECT_EQ(node.meshes, QVector<quint32>({2}));
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>({1, 2}));
    EXPECT_EQ(model.meshes[2].name, QStringLiteral("Fill"));
    EXPECT_EQ(model.meshes[2].materialIndex, 1u);
    EXPECT_EQ(model.materials[1].meta.name, QStringLiteral("Liquid"));

    // A mesh held by the root has no parent node to hang a fill under.
    ka::Model rooted = Bottle();
    rooted.nodes[0].meshes = {0};
    rooted.nodes[1].meshes = {1};
    auto other = DocumentWith({rooted});
    other->AddFill(0, 0, fill, liquid);
    EXPECT_EQ(other->models[0].nodes.size(), 2);
    EXPECT_EQ(other->models[0].meshes.size(), 2);
    EXPECT_EQ(other->models[0].materials.size(), 1);
}

TEST(DocumentInteriors, ShelfScalingMovesPriceLabelsOnlyForDepth)
{
    ka::Model shelf = Bottle();
    shelf.meshes[1].name = QStringLiteral("Price Label");
    ka::Mesh strip = BoxMeshBetween(QVector3D(0, 0, 4), QVector3D(4, 1, 5));
    strip.name = QStringLiteral("PriceLabel");
    shelf.meshes.append(strip);
    shelf.nodes[0].meshes = {2};
    shelf.nodes[1].meshes = {0};
    struct Case
    {
        QVector3D scale;
        bool labelsMove;
    };
    for (const Case& c : {Case{{1, 1, 2}, true}, Case{{2, 1, 1}, false}, Case{{2, 1, 2}, false}}) {
        auto document = DocumentWith({shelf});
        SignalLog log(document.data());
        document->ScaleShelfMesh(0, 1, c.scale);
        const ka::Model& model = document->models[0];
        // About the centre (2, 5, 2) of the scaled mesh.
        const QVector3D corner = model.meshes[0].vertices[7];
        EXPECT_EQ(corner, QVector3D(2 + 2 * c.scale.x(), 10, 2 + 2 * c.scale.z()));
        EXPECT_EQ(model.meshes[1].vertices != shelf.meshes[1].vertices, c.labelsMove);
        EXPECT_EQ(model.meshes[2].vertices != shelf.meshes[2].vertices, c.labelsMove);
        if (c.labelsMove) {
            EXPECT_EQ(model.meshes[2].vertices[7], QVector3D(4, 1, 2 + 3 * 2));
        }
        EXPECT_EQ(log.names(), QStringList({"resetVBOs", "resetIBOs"}));
    }
}

} // namespace

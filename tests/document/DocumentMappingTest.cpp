#include "document/Document.h"
#include "document/DocumentTestUtil.h"

#include <gtest/gtest.h>

namespace {

using ka::testing::BoxMeshBetween;
using ka::testing::DocumentWith;
using ka::testing::SignalLog;

// A root with one child node per box.
ka::Model Boxes(const QVector<std::pair<QVector3D, QVector3D>>& boxes)
{
    ka::Model model;
    ka::Node root;
    model.nodes.append(root);
    model.rootNode = 0;
    for (const auto& box : boxes) {
        model.meshes.append(BoxMeshBetween(box.first, box.second));
        ka::Node node;
        node.parent = 0;
        node.meshes = {quint32(model.meshes.size() - 1)};
        model.nodes[0].children.append(quint32(model.nodes.size()));
        model.nodes.append(node);
    }
    model.materials.append(ka::Material(false, false));
    return model;
}

QVector<uint> ResetIds(const SignalLog& log)
{
    return log.spy("resetVBOs").at(0).at(0).value<QVector<uint>>();
}

TEST(DocumentMapping, SelectionArtworkSize)
{
    struct Case
    {
        QVector3D size;
        float width;
        float height;
    };
    for (const Case& c : {Case{{100, 200, 50}, 314.15927f, 200}, Case{{40, 10, 60}, 188.49556f, 10}}) {
        auto document = DocumentWith({Boxes({{QVector3D(), c.size}})});
        float width = -1;
        float height = -1;
        document->SelectionArtworkSize({0}, {0}, &width, &height);
        EXPECT_FLOAT_EQ(width, c.width);
        EXPECT_FLOAT_EQ(height, c.height);
        document->SelectionArtworkSize({0}, {}, &width, &height);
        EXPECT_FLOAT_EQ(width, c.width) << "lists of different lengths write nothing";
        document->SelectionArtworkSize({}, {}, &width, &height);
        EXPECT_EQ(width, 0.0f);
        EXPECT_EQ(height, 0.0f);
    }
}

TEST(DocumentMapping, FrontPlanarContinuesAcrossNodesAndModelsAreAnnouncedOnce)
{
    auto document = DocumentWith({Boxes({{QVector3D(0, 0, 0), QVector3D(1, 1, 1)}, {QVector3D(1, 0, 0), QVector3D(2, 1, 1)}}),
                                  Boxes({{QVector3D(0, 0, 0), QVector3D(1, 1, 1)}})});
    SignalLog log(document.data());
    document->ApplyFrontPlanarMapping({0}, {});
    EXPECT_TRUE(log.names().isEmpty());
    document->ApplyFrontPlanarMapping({0, 0}, {1, 2});
    EXPECT_EQ(ResetIds(log), QVector<uint>({uint(document->models[0].Id())}));
    // Vertex 1 is at x = 1: the right edge of the left box and the left edge of the right one.
    EXPECT_FLOAT_EQ(document->models[0].meshes[0].textureCoords[0][1].x(), 0.5f);
    EXPECT_FLOAT_EQ(document->models[0].meshes[1].textureCoords[0][0].x(), 0.5f);
    EXPECT_FLOAT_EQ(document->models[0].meshes[1].textureCoords[0][1].x(), 1.0f);
    log.clear();
    document->ApplyCylindricalMapping({1, 0}, {1, 1}, 0);
    EXPECT_EQ(ResetIds(log), QVector<uint>({uint(document->models[1].Id()), uint(document->models[0].Id())}));
}

TEST(DocumentMapping, BoxAndFrontBackPlanar)
{
    ka::Model model = Boxes({{QVector3D(0, 0, 0), QVector3D(10, 100, 20)}});
    ka::Mesh& mesh = model.meshes[0];
    // Vertex 7 is the corner (10, 100, 20): seen once as a side, a top and a front.
    for (const QVector3D& normal : {QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1), QVector3D(0, 0, -1)}) {
        mesh.normals = QVector<QVector3D>(8, normal);
        auto document = DocumentWith({model});
        document->ApplyBoxMapping({0}, {1});
        const QVector3D uv = document->models[0].meshes[0].textureCoords[0][7];
        const QVector3D expected = normal.x() > 0   ? QVector3D(0, 1, 0)
                                   : normal.y() > 0 ? QVector3D(1, 0, 0)
                                   : normal.z() > 0 ? QVector3D(1, 1, 0)
                                                    : QVector3D(0, 1, 0);
        EXPECT_EQ(uv, expected) << normal.x() << normal.y() << normal.z();
    }
    // Gap 20 at a height of 100: each half spans 100/220 of v, the band between them 20/220.
    mesh.normals = QVector<QVector3D>(8, QVector3D(0, 0, 1));
    mesh.normals[0] = QVector3D(0, 0, -1);
    mesh.normals[2] = QVector3D(0, 0, -1);
    auto document = DocumentWith({model});
    document->ApplyFrontBackPlanarMapping(20, {0}, {1});
    const QVector<QVector3D>& uv = document->models[0].meshes[0].textureCoords[0];
    EXPECT_FLOAT_EQ(uv[7].y(), 1.0f);
    EXPECT_FLOAT_EQ(uv[5].y(), 1.0f - 100.0f / 220.0f);
    EXPECT_FLOAT_EQ(uv[0].y(), 100.0f / 220.0f);
    EXPECT_NEAR(uv[5].y() - uv[0].y(), 20.0f / 220.0f, 1e-6);
}

} // namespace

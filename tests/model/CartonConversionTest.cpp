#include "ModelBuildUtil.h"

#include "model/Model.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ka::Label;
using ka::LayerArtwork;
using ka::Mesh;
using ka::Model;
using ka::Node;
using ka::NodeModifier;
using namespace ka::testing;

Mesh PanelMesh(qint32 flags, quint32 material)
{
    Mesh mesh(flags);
    mesh.primitiveTypes = 4;
    mesh.materialIndex = material;
    mesh.vertices = {QVector3D(0, 0, 0), QVector3D(10, 0, 0), QVector3D(0, 10, 0)};
    mesh.normals = QVector<QVector3D>(3, QVector3D(0, 0, 1));
    mesh.faces.AddTriangle(0, 1, 2);
    return mesh;
}

LayerArtwork Art(quint32 width)
{
    LayerArtwork art;
    art.rasterWidth = width;
    return art;
}

// Three panels in a chain, root -> A -> B (fold) -> C (fold), each with a front (material 0), a
// back (1) and a side (2) mesh, all under one double-sided base-artwork label; A also carries a
// mesh that conversion drops, and C's front mesh has weights.
struct Carton
{
    Model model;
    int a = 0, b = 0, c = 0;
    QMatrix4x4 foldState; // the animated state of B's fold
};

Carton BuildCarton()
{
    Carton carton;
    Model& model = carton.model;
    model.metadata.modelType = ka::ModelMetaData::FoldedCarton;
    model.materials = {ka::Material(), ka::Material(), ka::Material()};
    Label label("Carton", Label::BaseArtwork | Label::DoubleSided, 100, 100);
    label.frontAIFile = {1, 2};
    label.backAIFile = {3, 4};
    label.layers[0].frontLayerArt = {Art(11)};
    label.layers[0].backLayerArt = {Art(22)};
    model.labels.append(label);

    const int root = AppendNode(model, "root", -1);
    int* panels[] = {&carton.a, &carton.b, &carton.c};
    int parent = root;
    for (int p = 0; p < 3; ++p) {
        QVector<quint32> carried;
        for (quint32 kind = 0; kind < 3; ++kind) {
            model.meshes.append(PanelMesh(qint32(4u << kind), kind));
            carried.append(quint32(model.meshes.size() - 1));
        }
        *panels[p] = AppendNode(model, QStringLiteral("panel %1").arg(p), parent, carried);
        Node& node = model.nodes[*panels[p]];
        node.baseArtworkIndex = 0;
        if (p > 0) {
            node.transformation.translate(10, 0, 0);
            node.modifiers.append(NodeModifier(NodeModifier::Fold));
        }
        parent = *panels[p];
    }
    model.meshes.append(PanelMesh(0x20 | 0x04, 0));
    model.nodes[carton.a].meshes.append(quint32(model.meshes.size() - 1));
    model.meshes[int(model.nodes[carton.c].meshes[0])].weights = {0, 1, 1};
    carton.foldState.rotate(90, 0, 1, 0);
    return carton;
}

void ExpectAt(const QVector3D& actual, const QVector3D& expected)
{
    EXPECT_LT((actual - expected).length(), 1e-4f) << actual.x() << "," << actual.y() << "," << actual.z();
}

const Node* NodeNamed(const Model& model, const QString& name)
{
    const auto it = std::find_if(model.nodes.begin(), model.nodes.end(), [&](const Node& n) { return n.name == name; });
    return it == model.nodes.end() ? nullptr : &*it;
}

TEST(CartonConversionTest, PanelsBecomeOneNodePerFaceSideWithSplitArtwork)
{
    Carton carton = BuildCarton();
    Model& model = carton.model;
    const QMatrix4x4 worldB = model.NodeWorldMatrix(carton.b) * carton.foldState;
    const QMatrix4x4 worldC = worldB * model.nodes[carton.c].transformation;
    const int bId = model.nodes[carton.b].Id();
    const quint32 labelId = model.labels[0].id;

    model.ConvertCartonToModel({{bId, carton.foldState}});

    EXPECT_EQ(model.metadata.modelType, ka::ModelMetaData::Standard);
    ASSERT_EQ(model.nodes.size(), 4);
    EXPECT_EQ(model.nodes[model.rootNode].name, "root");
    EXPECT_EQ(model.nodes[model.rootNode].children.size(), 3);
    const Node* front = NodeNamed(model, "Carton Converted Node-Front");
    const Node* back = NodeNamed(model, "Carton Converted Node-Back");
    const Node* side = NodeNamed(model, "Carton Converted Node-Side");
    ASSERT_TRUE(front && back && side);
    ASSERT_EQ(model.meshes.size(), 3);
    EXPECT_EQ(model.meshTrees.size(), 3);
    for (const Node* node : {front, back, side}) {
        ASSERT_EQ(node->meshes.size(), 1);
        const Mesh& mesh = model.meshes[int(node->meshes[0])];
        EXPECT_EQ(mesh.name, "Carton Node Mesh");
        EXPECT_EQ(mesh.flags, 0);
        EXPECT_EQ(mesh.vertices.size(), 9); // three panels; the dropped mesh is gone
        EXPECT_EQ(node->parent, model.rootNode);
    }
    EXPECT_EQ(model.meshes[int(front->meshes[0])].materialIndex, 0u);
    EXPECT_EQ(model.meshes[int(back->meshes[0])].materialIndex, 1u);
    EXPECT_EQ(model.meshes[int(side->meshes[0])].materialIndex, 2u);

    // The geometry as the view showed it at the fold state; C's vertex of weight 0 stays in the
    // frame of the fold that carries C.
    const Mesh& frontMesh = model.meshes[int(front->meshes[0])];
    const Mesh& sideMesh = model.meshes[int(side->meshes[0])];
    const QVector3D corner(10, 0, 0);
    EXPECT_EQ(frontMesh.vertices[1], corner);
    ExpectAt(sideMesh.vertices[4], worldB.map(corner));
    ExpectAt(sideMesh.vertices[7], worldC.map(corner));
    ExpectAt(frontMesh.vertices[7], worldC.map(corner));
    ExpectAt(frontMesh.vertices[6], worldB.map(QVector3D()));
    ExpectAt(sideMesh.vertices[6], worldC.map(QVector3D()));

    // Front and back artwork.
    ASSERT_EQ(model.labels.size(), 2);
    const Label& frontLabel = model.labels[0];
    const Label& backLabel = model.labels[1];
    EXPECT_EQ(frontLabel.name, "Front Artwork");
    EXPECT_EQ(frontLabel.id, labelId);
    EXPECT_FALSE(frontLabel.flags & Label::DoubleSided);
    EXPECT_EQ(frontLabel.frontAIFile, (QVector<unsigned char>{1, 2}));
    EXPECT_TRUE(frontLabel.backAIFile.isEmpty());
    EXPECT_EQ(frontLabel.layers[0].frontLayerArt.value(0).rasterWidth, 11u);
    EXPECT_TRUE(frontLabel.layers[0].backLayerArt.isEmpty());
    EXPECT_EQ(backLabel.name, "Back Artwork");
    EXPECT_NE(backLabel.id, labelId);
    EXPECT_NE(backLabel.layers[0].id, frontLabel.layers[0].id);
    EXPECT_FALSE(backLabel.flags & Label::DoubleSided);
    EXPECT_EQ(backLabel.frontAIFile, (QVector<unsigned char>{3, 4}));
    EXPECT_TRUE(backLabel.backAIFile.isEmpty());
    EXPECT_EQ(backLabel.layers[0].frontLayerArt.value(0).rasterWidth, 22u);
    EXPECT_TRUE(backLabel.layers[0].backLayerArt.isEmpty());

    EXPECT_EQ(front->baseArtworkIndex, 0);
    EXPECT_EQ(side->baseArtworkIndex, 0);
    EXPECT_EQ(back->baseArtworkIndex, 1);
    QVector<quint32> frontNodes{quint32(front->Id()), quint32(side->Id())};
    std::sort(frontNodes.begin(), frontNodes.end());
    EXPECT_EQ(frontLabel.validNodes, frontNodes);
    EXPECT_EQ(backLabel.validNodes, (QVector<quint32>{quint32(back->Id())}));
}

TEST(CartonConversionTest, UnlabelledPanelsSplitNoLabel)
{
    Carton carton = BuildCarton();
    Model& model = carton.model;
    for (Node& node : model.nodes)
        node.baseArtworkIndex = -1;
    model.ConvertCartonToModel({});
    EXPECT_EQ(model.labels.size(), 1);
    EXPECT_EQ(model.labels[0].name, "Carton");
    const Node* back = NodeNamed(model, "Carton Converted Node-Back");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->baseArtworkIndex, -1);
    EXPECT_TRUE(model.labels[0].validNodes.isEmpty());
}

} // namespace

#include "templates/displacement/DisplacementFixtures.h"

#include "document/Document.h"
#include "templates/displacement/DisplacementTargets.h"

#include <gtest/gtest.h>

#include <QSharedPointer>

#include <algorithm>
#include <cstdlib>

namespace {

using ka::DisplacementTarget;
using ka::DisplacementTargets;
using ka::DisplacementTargetSet;
using ka::Label;
using ka::Material;
using ka::Mesh;
using ka::Model;
using namespace ka::testing;

constexpr int kLabel = DisplacementTarget::LabelSource;
constexpr int kMaterial = DisplacementTarget::MaterialSource;

QImage Gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 255 / (width - 1), y * 255 / (height - 1), 90, 255));
    return image;
}

// Model 0: materials 0 height bump, 1 normal map, 2 scale 0, 3 disabled, 4 bump nobody uses,
// 5 bump under a base-artwork label, 6 bump under a dead node's base-artwork label; nodes 1-4 carry
// meshes 0-3 (materials 0-3), node 5 mesh 4 (material 5, base artwork of label 1), node 6 deleted
// (mesh 5, material 6, base artwork of label 2), node 7 mesh 6 (material 1, "base artwork" the
// ordinary label 0). Label 0: ordinary, double-sided, bumps on both sides, effect layer 0 with both
// sides, effect layer 1 of scale 0. Model 1: one node with a bump material.
struct TargetDocument
{
    QSharedPointer<ka::Document> document = QSharedPointer<ka::Document>::create(false);

    TargetDocument()
    {
        const QImage grey = FlatImage(16, 200);
        QVector<Mesh> meshes;
        for (int i = 0; i < 7; ++i)
            meshes.append(PlaneGrid(10.0f, 1));
        Model model = NodesModel(meshes, {0, 1, 2, 3, 5, 6, 1});
        model.materials = {BumpMaterial(grey),         BumpMaterial(grey, 1),        BumpMaterial(grey, 2, 0.0f),
                           BumpMaterial(grey, 2, 1, false), BumpMaterial(grey),     BumpMaterial(grey),
                           BumpMaterial(grey)};
        for (int i = 0; i < 7; ++i)
            model.meshes[i].primitiveTypes = 4;
        model.nodes[5].baseArtworkIndex = 1;
        model.nodes[6].baseArtworkIndex = 2;
        model.nodes[6].deleted = true;
        model.nodes[7].baseArtworkIndex = 0;
        Label ordinary(QStringLiteral("Sticker"), Label::DoubleSided, 100.0f, 50.0f);
        ordinary.labelFrontMaterial = BumpMaterial(grey);
        ordinary.labelBackMaterial = BumpMaterial(FlatImage(16, 100));
        ordinary.layers = {BumpLayer(Gradient(64, 32), QRectF(0, 0, 100, 50), 1.0f, true),
                           BumpLayer(Gradient(8, 8), QRectF(0, 0, 10, 10), 0.0f, true)};
        model.labels = {ordinary, Label(QStringLiteral("Base"), Label::BaseArtwork, 80, 40),
                        Label(QStringLiteral("Dead"), Label::BaseArtwork, 80, 40)};
        document->models.append(model);
        Model other = NodesModel({PlaneGrid(10.0f, 1)}, {0});
        other.meshes[0].primitiveTypes = 4;
        other.materials = {BumpMaterial(grey)};
        document->models.append(other);
    }

    const Model& model(int i = 0) const { return document->models[i]; }
    uint MeshId(int i, int m = 0) const { return uint(model(i).meshes[m].Id()); }
    uint NodeId(int n) const { return uint(model().nodes[n].Id()); }
    uint LabelId(int l) const { return model().labels[l].id; }
};

QVector<DisplacementTarget> Sorted(const DisplacementTargetSet& set)
{
    return ka::OrderedTargets(set);
}

TEST(DisplacementTargets, SelectionsGiveTheirSources)
{
    const TargetDocument fixture;
    const QVector<DisplacementTarget> labelBothSides = {
        {kLabel, 0, 0, -1, 0}, {kLabel, 0, 0, -1, 1}, {kLabel, 0, 0, 0, 0}, {kLabel, 0, 0, 0, 1}};
    struct Case
    {
        const char* what;
        QVector<uint> selection;
        QVector<DisplacementTarget> expected;
    };
    const Case cases[] = {
        {"a label picked directly: its front only", {fixture.LabelId(0)}, {{kLabel, 0, 0, -1, 0}, {kLabel, 0, 0, 0, 0}}},
        {"its mesh: the back too", {fixture.MeshId(0, 6)}, labelBothSides},
        {"its node: the back too", {fixture.NodeId(7)}, labelBothSides},
        {"a model: used bump materials and live base-artwork labels, no ordinary label",
         {uint(fixture.model().Id())},
         {{kMaterial, 0, 0, -1, 0}, {kMaterial, 0, 5, -1, 0}}},
        {"a node under base artwork", {fixture.NodeId(5)}, {{kMaterial, 0, 5, -1, 0}}},
        {"a plain node", {fixture.NodeId(1)}, {{kMaterial, 0, 0, -1, 0}}},
        {"a normal map", {fixture.MeshId(0, 1)}, {}},
        {"a height scale of 0", {fixture.MeshId(0, 2)}, {}},
        {"a disabled texture", {fixture.MeshId(0, 3)}, {}},
        {"an unknown id", {0xFFFFFFF0u}, {}},
        {"two selections of one material: one target", {fixture.MeshId(0, 0), fixture.NodeId(1)},
         {{kMaterial, 0, 0, -1, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sorted(DisplacementTargets::CollectTargets(fixture.document, c.selection)), c.expected) << c.what;
}

TEST(DisplacementTargets, MaterialTargetsIgnoreLayerAndSideAndChecksCountModels)
{
    const DisplacementTarget a{kMaterial, 0, 5, -1, 0};
    const DisplacementTarget b{kMaterial, 0, 5, 3, 1};
    EXPECT_EQ(a, b);
    EXPECT_EQ(ka::qHash(a), ka::qHash(b));
    EXPECT_EQ((DisplacementTargetSet{a, b}).size(), 1);
    const DisplacementTarget front{kLabel, 0, 5, -1, 0};
    const DisplacementTarget back{kLabel, 0, 5, -1, 1};
    EXPECT_NE(front, back);
    EXPECT_EQ((DisplacementTargetSet{front, back}).size(), 2);

    const TargetDocument fixture;
    EXPECT_EQ(DisplacementTargets::CheckTargets({}), 2);
    EXPECT_EQ(DisplacementTargets::CheckTargets(DisplacementTargets::CollectTargets(fixture.document, {fixture.MeshId(0, 1)})),
              2);
    EXPECT_EQ(DisplacementTargets::CheckTargets(DisplacementTargets::CollectTargets(
                  fixture.document, {uint(fixture.model(0).Id()), uint(fixture.model(1).Id())})),
              1);
    EXPECT_EQ(DisplacementTargets::CheckTargets(DisplacementTargets::CollectTargets(fixture.document, {fixture.MeshId(0)})),
              0);
}

TEST(DisplacementTargets, TheChosenTargetIsTheFirstInTheDefinedOrder)
{
    const TargetDocument fixture;
    const DisplacementTargetSet targets =
        DisplacementTargets::CollectTargets(fixture.document, {fixture.MeshId(0, 6), fixture.MeshId(0, 0)});
    DisplacementTarget chosen;
    QImage image;
    ASSERT_TRUE(DisplacementTargets::ChooseTarget(*fixture.document, targets, chosen, image));
    // Label sources (kind 0) before materials; the label's own material before its layers.
    EXPECT_EQ(chosen, (DisplacementTarget{kLabel, 0, 0, -1, 0}));
    EXPECT_EQ(qGray(image.pixel(3, 3)), 200);

    // A source without a picture is passed over; none at all gives no target.
    DisplacementTargetSet pictureless{{kLabel, 0, 1, -1, 0}};
    EXPECT_FALSE(DisplacementTargets::ChooseTarget(*fixture.document, pictureless, chosen, image));
    pictureless.insert({kMaterial, 0, 4, -1, 0});
    ASSERT_TRUE(DisplacementTargets::ChooseTarget(*fixture.document, pictureless, chosen, image));
    EXPECT_EQ(chosen.index, 4);
}

TEST(DisplacementTargets, HeightImages)
{
    const TargetDocument fixture;
    const ka::Document& document = *fixture.document;

    // A layer whose scale is 0, used anyway: flat black.
    const QImage black = DisplacementTargets::HeightImage(document, {kLabel, 0, 0, 1, 0});
    ASSERT_EQ(black.size(), QSize(1024, 1024));
    EXPECT_EQ(black.format(), QImage::Format_RGB32);
    for (int y = 0; y < 1024; y += 31)
        for (int x = 0; x < 1024; x += 29)
            ASSERT_EQ(black.pixel(x, y), qRgb(0, 0, 0));

    // The layer's artwork over the whole 100 x 50 mm label fills a 1024 x 512 canvas.
    const QImage layer = DisplacementTargets::HeightImage(document, {kLabel, 0, 0, 0, 0});
    ASSERT_EQ(layer.size(), QSize(1024, 512));
    const QImage expected = Gradient(64, 32).scaled(1024, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int worst = 0;
    for (int y = 8; y < 504; y += 7) {
        for (int x = 8; x < 1016; x += 5) {
            const QRgb a = layer.pixel(x, y), b = expected.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(worst, 1);

    // The label's own back material; a material's own texture.
    EXPECT_EQ(qGray(DisplacementTargets::HeightImage(document, {kLabel, 0, 0, -1, 1}).pixel(0, 0)), 100);
    EXPECT_EQ(qGray(DisplacementTargets::HeightImage(document, {kMaterial, 0, 0, -1, 0}).pixel(0, 0)), 200);
    EXPECT_TRUE(DisplacementTargets::HeightImage(document, {kMaterial, 3, 0, -1, 0}).isNull());

    // An adjusted picture in the label's cache takes the raster's place.
    ka::Label cached = fixture.model().labels[0];
    cached.imageCache.insert(Label::ImageKey(true, 0, ka::Layer::EffectLayer), FlatImage(4, 77));
    const QImage fromCache = DisplacementTargets::LayerHeightImage(cached, 0, 0);
    EXPECT_EQ(fromCache.size(), QSize(1024, 512));
    EXPECT_EQ(qGray(fromCache.pixel(500, 300)), 77);
    EXPECT_EQ(Label::ImageKey(true, 0, 2) & 0x80000000u, 0x80000000u);
}

} // namespace

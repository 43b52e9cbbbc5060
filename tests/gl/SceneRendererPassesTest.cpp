/*
 * Exercises the scene renderer from list building to finished pixels: which draw items a model
 * yields, how transparent layers are composed, and how labels are placed, cached and drawn. The
 * first tests only inspect draw lists and bounds, so they use no GL context. The fixture tests
 * first push a render target, call InitialiseGL and then draw, reading back pixels and the
 * renderer's counters. The counters matter as much as the pixels, because they show whether a
 * frame reused its caches or did the work again. Models, labels and draw lists refer to one
 * another by index, id or pointer, so the order of the update, rebuild and purge calls is part of
 * what is tested.
 */
#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/SceneRenderer.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"
#include "lighting/image/FloatImage.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/NodeModifier.h"

#include "gl/SceneRendererTestScenes.h"
#include "support/FlatColourShader.h"
#include "support/GLTestFixture.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using ka::Material;
using ka::Mesh;
using ka::SceneRenderer;

// Writes each item as kind/cullMode in list order, separated by blanks, so that one string
// comparison checks the number of items, their order and both fields. Two items of kind 1 with
// cull modes 2 and 1 give "1/2 1/1"; an empty list gives "".
std::string PassKinds(const SceneRenderer::DrawList& list)
{
    std::string text;
    for (const auto& item : list)
        text += (text.empty() ? "" : " ") + std::to_string(item->kind) + "/" + std::to_string(item->cullMode);
    return text;
}

/// A folded carton part: a fold node (no meshes, a fold modifier) whose child carries a board mesh
/// with the mesh flags given.
ka::Model PassFoldModel(int meshFlags, const Material& material)
{
    ka::Model model;
    Mesh board = PassGrid(1, 0);
    board.flags = meshFlags;
    model.meshes = {board};
    model.materials = {material};
    // The three nodes must exist before they are indexed below: 0 is the root, 1 the fold node and
    // 2 the board's node.
    model.nodes.resize(3);
    model.rootNode = 0;
    model.nodes[0].children = {1};
    model.nodes[1].parent = 0;
    model.nodes[1].children = {2};
    model.nodes[1].modifiers = {ka::NodeModifier(ka::NodeModifier::Fold)};
    model.nodes[1].modifiers[0].aabb = ka::AABoundingBox({-1, -1, -1}, {1, 1, 1});
    // The shift gives the fold node a matrix other than the identity, so a test can tell it apart
    // from the root's world matrix.
    model.nodes[1].transformation.translate(0, 0, -3);
    model.nodes[2].parent = 1;
    model.nodes[2].meshes = {0};
    return model;
}

// Rebuilds the lists for one fold model per table row and checks three things: the items in each
// list, the side code under which each item's artwork was baked, and the matrices of the first
// item.
TEST(SceneRendererBakedListTest, FoldMeshesBaseArtworkAndSideCodes)
{
    SceneRenderer renderer;
    const Material glass = PassMatte(Qt::white, 0.5f);
    // The first two strings are in the form PassKinds writes. The third holds one entry per item
    // of the list under test: the decimal side code of its baked material, or "-" if it has none.
    struct Case
    {
        int meshFlags;
        bool transparent;
        bool artwork;
        const char* opaque;
        const char* transparentKinds;
        const char* codes;
    };
    // Codes are written in decimal while the search below uses hexadecimal, so 20 stands for 0x14
    // and 18 for 0x12. Flag 0x4 gives sides 4 and 0x14, flag 0x8 gives 2 and 0x12; the codes with
    // 0x10 added belong to the second item of a transparent mesh.
    const Case cases[] = {
        {0x4, false, true, "1/2", "", "4"},
        {0x8, false, true, "1/2", "", "2"},
        {0x4, true, true, "", "1/2 1/1", "4 20"},
        {0x8, true, true, "", "1/2 1/1", "2 18"},
        // Without a base-artwork label a transparent fold mesh gives only its near half.
        {0x8, true, false, "", "1/2", "-"},
        // Mesh flag 0x20: no items.
        {0x24, false, true, "", "", ""},
    };
    for (const Case& c : cases) {
        ka::Model model = PassFoldModel(c.meshFlags, c.transparent ? glass : PassMatte(Qt::white));
        ka::Label artwork(QStringLiteral("Artwork"), ka::Label::BaseArtwork, 40, 40);
        model.labels = {artwork};
        // An index of -1 means the node has no base artwork, although the model still holds the
        // label.
        model.nodes[2].baseArtworkIndex = c.artwork ? 0 : -1;
        renderer.RebuildDrawLists(&model, {0}, ka::Viewport(), {}, {});
        EXPECT_EQ(PassKinds(renderer.OpaqueList()), c.opaque) << c.meshFlags;
        EXPECT_EQ(PassKinds(renderer.TransparentList()), c.transparentKinds) << c.meshFlags;
        // Each row fills at most one of the two lists, chosen by the material's opacity, so only
        // that one is searched for codes.
        const auto& list = c.transparent ? renderer.TransparentList() : renderer.OpaqueList();
        std::string codes;
        for (const auto& item : list) {
            std::string code = "-";
            if (item->baked) {
                // The material of the entry is the label's artwork baked over the board's.
                for (quint64 side : {2u, 4u, 0x12u, 0x14u}) {
                    // The cache key holds the label id in the low 32 bits and the side code above
                    // them; side is a 64-bit value, so the shift by 32 keeps its bits. Asking for
                    // the key again must return the very object the item holds, which shows the
                    // side it was baked for. The empty Material passed here plays no part when the
                    // key is already cached.
                    if (item->baked == renderer.BakedMaterial(quint64(model.labels[0].id) | (side << 32), Material(),
                                                              model.labels[0], 0, 0, 0, {}))
                        code = std::to_string(side);
                }
            }
            codes += (codes.empty() ? "" : " ") + code;
        }
        EXPECT_EQ(codes, c.codes) << c.meshFlags;
        // The row for flag 0x24 leaves both lists empty, so the first item may only be read after
        // this check.
        if (!list.empty()) {
            // Drawn in the fold parent's world (the root), bent by the fold node's own matrix.
            EXPECT_EQ(list[0]->world, QMatrix4x4());
            EXPECT_EQ(list[0]->foldMatrix, model.nodes[1].transformation);
        }
        // Items point into the model, which is destroyed at the end of this pass of the loop, so
        // the lists are emptied first. The baked materials go next, and the following row starts
        // with an empty cache; label id 0 stands for all labels.
        renderer.ClearDrawLists();
        renderer.ForgetLabelMaterials(0);
    }
}

// Follows the number of baked materials over five frames: first use, reuse, forgetting one label,
// forgetting all labels, and finally no use at all.
TEST(SceneRendererBakedListTest, BaseArtworkBakesOncePerKeyAndAgainAfterForgetting)
{
    // Mesh 0 is opaque and mesh 1 half transparent. PassScene puts mesh i on node i + 1 below the
    // root, which is why the artwork indices are set on nodes 1 and 2.
    ka::Model model = PassScene({PassGrid(1, 0), PassGrid(1, -1)}, {PassMatte(Qt::white), PassMatte(Qt::white, 0.5f)});
    ka::Label artwork(QStringLiteral("Artwork"), ka::Label::BaseArtwork, 40, 40);
    ka::Label other(QStringLiteral("Other"), ka::Label::BaseArtwork, 40, 40);
    model.labels = {artwork, other};
    model.nodes[1].baseArtworkIndex = 0;
    model.nodes[2].baseArtworkIndex = 1;
    SceneRenderer renderer;
    // Runs one frame in the order the renderer expects: start, rebuild, stamp, purge. It returns
    // how many materials that frame baked; the count begins again at zero with each new frame id.
    auto frame = [&](qint64 id) {
        renderer.StartFrame(id);
        renderer.RebuildDrawLists(&model, {0}, ka::Viewport(), {}, {});
        // Stamped as drawing them would.
        for (const auto* list : {&renderer.OpaqueList(), &renderer.TransparentList()}) {
            for (const auto& item : *list) {
                // Items without artwork carry no baked material and have nothing to stamp.
                if (item->baked)
                    item->baked->stamp = id;
            }
        }
        // The purge has to follow the stamping: entries that do not carry this frame's stamp are
        // dropped, so purging earlier would throw away materials the lists still use.
        renderer.PurgeCaches(id);
        return renderer.Counters().materialsBaked;
    };
    // Opaque: side 4; transparent with base artwork: far half side 2, near half side 4.
    EXPECT_EQ(frame(1), 3);
    // The transparent mesh is split into two items, the far half first, so that the near half
    // blends over it.
    EXPECT_EQ(PassKinds(renderer.TransparentList()), "0/1 0/2");
    EXPECT_EQ(renderer.BakedMaterialCount(), 3);
    // The same keys are asked for again, so each lookup finds the material of frame 1.
    EXPECT_EQ(frame(2), 0);
    // Forgetting one label drops both of its sides, 2 and 4, and leaves the single entry of the
    // opaque mesh. The next frame therefore bakes two materials and not three.
    renderer.ForgetLabelMaterials(model.labels[1].id);
    EXPECT_EQ(renderer.BakedMaterialCount(), 1);
    EXPECT_EQ(frame(3), 2);
    renderer.ForgetLabelMaterials(0);
    EXPECT_EQ(renderer.BakedMaterialCount(), 0);
    EXPECT_EQ(frame(4), 3);

    // A base-artwork index from a damaged file that names no label counts as none.
    model.nodes[1].baseArtworkIndex = 7;
    // Index 7 lies beyond the two labels and -1 names none, so both meshes now fall back to their
    // plain materials.
    model.nodes[2].baseArtworkIndex = -1;
    EXPECT_EQ(frame(5), 0);
    EXPECT_FALSE(renderer.OpaqueList()[0]->baked);
    // Without a baked material the item points straight at the model's own material, so the model
    // must outlive the lists.
    EXPECT_EQ(renderer.OpaqueList()[0]->modelMaterial, &model.materials[0]);
    // With no artwork to tell the two sides apart, the transparent mesh stays one item with cull
    // mode 0.
    EXPECT_EQ(PassKinds(renderer.TransparentList()), "0/0");
    EXPECT_EQ(renderer.BakedMaterialCount(), 0) << "unused entries are purged";
}

// Checks the union over several models, the choice of models by index, the effect of moved nodes
// and the result for no models.
TEST(SceneRendererBakedListTest, SceneBoundsUniteEveryListedModelHiddenOnesToo)
{
    ka::Model models[2] = {PassScene({PassGrid(1, 0)}, {PassMatte(Qt::white)}),
                           PassScene({PassGrid(2, -3)}, {PassMatte(Qt::white)})};
    // The flag does not take the model out of the bounds: its grid reaches from -2 to 2 at z = -3,
    // the other from -1 to 1 at z = 0, and the union below needs both.
    models[1].flags = 0x1;
    const ka::AABoundingBox all = SceneRenderer::SceneBounds(models, 2, {});
    EXPECT_EQ(all.minima, QVector3D(-2, -2, -3));
    EXPECT_EQ(all.maxima, QVector3D(2, 2, 0));
    QHash<int, QMatrix4x4> moved;
    // Looking up a missing key inserts an identity matrix, which is then shifted; the grid at z =
    // 0 ends up at z = 5. The index list {0} keeps the second model out of this box.
    moved[models[0].nodes[1].Id()].translate(0, 0, 5);
    const ka::AABoundingBox first = SceneRenderer::SceneBounds(models, QVector<int>{0}, moved);
    EXPECT_EQ(first.minima, QVector3D(-1, -1, 5));
    // No models give an invalid box, so callers have to test valid before they use the corners.
    EXPECT_FALSE(SceneRenderer::SceneBounds(models, 0, {}).valid);
}

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class SceneRendererPassesTest : public SceneTargetFixture
{
};

/// The nearest-first composite of single layers over black: s0 + (1 - a0) s1 + ...
QVector3D PassFrontToBack(const QVector<QVector3D>& singles, const QVector<float>& alphas)
{
    QVector3D sum;
    // The share of light that the nearer layers let through. With alphas 0.5, 0.4 and 0.6 the
    // layers are weighted 1, 0.5 and 0.5 x 0.6 = 0.3. The singles were already drawn with their
    // own alpha, so it is not applied again, and both lists must run from near to far with equal
    // length.
    float passes = 1.0f;
    for (int i = 0; i < singles.size(); ++i) {
        sum += passes * singles[i];
        passes *= 1.0f - alphas[i];
    }
    return sum;
}

QVector3D PassRgb(const QColor& c)
{
    return QVector3D(float(c.red()), float(c.green()), float(c.blue()));
}

// Measures each of three layers alone, works out their composite by hand, then draws them together
// in all six submit orders and expects the same colour each time.
TEST_F(SceneRendererPassesTest, PeelingComposesLayersFrontToBackInAnySubmitOrder)
{
    PushTarget(8);
    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame frame = ConstantFrame(102);
    const QColor colours[3] = {QColor(230, 40, 40), QColor(40, 230, 40), QColor(40, 40, 230)};
    const float alphas[3] = {0.5f, 0.4f, 0.6f};
    // Identity projection: the smaller z is the nearer.
    const float depths[3] = {-0.6f, -0.4f, -0.2f};

    // Each layer alone over black, as the analytic terms.
    QVector<QVector3D> singles;
    for (int i = 0; i < 3; ++i) {
        const ka::Model one = PassScene({PassGrid(1, depths[i])}, {PassMatte(colours[i], alphas[i])});
        // Drawing one layer alone over black yields its colour times its alpha, as the renderer
        // itself lights it, so the expected value needs no lighting formula here.
        const QImage image = Draw(renderer, one, frame);
        singles.append(PassRgb(image.pixelColor(4, 4)));
        EXPECT_EQ(renderer.Counters().peelListDraws, 2) << "a single surface: first layer and an empty peel";
    }
    const QVector3D expected = PassFrontToBack(singles, {alphas[0], alphas[1], alphas[2]});
    // The order must start sorted: next_permutation steps through the orders that follow and
    // returns false once it wraps round, so another start would leave some of the six out.
    std::vector<int> order = {0, 1, 2};
    do {
        QVector<Mesh> meshes;
        QVector<Material> materials;
        // Mesh and material are appended together because PassScene pairs them by position; only
        // the submit order changes, while each colour keeps its depth.
        for (int i : order) {
            meshes.append(PassGrid(1, depths[i]));
            materials.append(PassMatte(colours[i], alphas[i]));
        }
        const ka::Model model = PassScene(meshes, materials);
        const QVector3D got = PassRgb(Draw(renderer, model, frame).pixelColor(4, 4));
        // The singles were read back as whole 8-bit values and are scaled and summed afterwards,
        // so a small rounding difference per channel is allowed.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], expected[k], 2.0) << order[0] << order[1] << order[2] << " channel " << k;
        EXPECT_EQ(renderer.Counters().peelListDraws, 4) << "three layers and an empty one";
    } while (std::next_permutation(order.begin(), order.end()));
}

// Fills the limit of twenty layers exactly, then adds a twenty-first behind them and expects
// neither another draw nor a change in colour.
TEST_F(SceneRendererPassesTest, PeelingStopsAfterTwentyLayers)
{
    PushTarget(8);
    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame frame = ConstantFrame(102);
    QVector<Mesh> meshes;
    QVector<Material> materials;
    for (int i = 0; i < 20; ++i) {
        // Depths run from -0.5 to -0.12, near to far. At alpha 0.05 the twenty layers still let
        // about 0.95^20 = 0.36 of the light through, so a strong layer behind them would be seen
        // if it were peeled.
        meshes.append(PassGrid(1, -0.5f + 0.02f * float(i)));
        materials.append(PassMatte(QColor(40, 40, 230), 0.05f));
    }
    const QImage twenty = Draw(renderer, PassScene(meshes, materials), frame);
    // Twenty draws and not twenty-one: the limit ends the loop before an empty peel can.
    EXPECT_EQ(renderer.Counters().peelListDraws, 20);
    // A strong red layer behind the twentieth is not shown.
    meshes.append(PassGrid(1, 0.9f));
    materials.append(PassMatte(QColor(255, 0, 0), 0.9f));
    const QImage twentyOne = Draw(renderer, PassScene(meshes, materials), frame);
    EXPECT_EQ(renderer.Counters().peelListDraws, 20);
    EXPECT_NEAR(twentyOne.pixelColor(4, 4).red(), twenty.pixelColor(4, 4).red(), 1);
    // Peeled alone, the red layer shows strongly.
    const QImage red = Draw(renderer, PassScene({PassGrid(1, 0.9f)}, {PassMatte(QColor(255, 0, 0), 0.9f)}), frame);
    // Guards the comparison above: the red layer is visible by itself, so its absence from the
    // full stack comes from the limit and not from its depth or material.
    EXPECT_GT(red.pixelColor(4, 4).red(), twenty.pixelColor(4, 4).red() + 60);
}

// Draws the same glass quad peeled, then under two viewport flags that replace peeling by sorted
// blending, and last over an empty background with the alpha kept.
TEST_F(SceneRendererPassesTest, WireframeAndReflectionBlendSortedAndAlphaOutputKeepsCoverage)
{
    PushTarget(8);
    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame frame = ConstantFrame(102);
    const ka::Model glass = PassScene({PassGrid(1, -0.5f)}, {PassMatte(QColor(200, 100, 50), 0.5f)});
    const QImage peeled = Draw(renderer, glass, frame);
    // The peeled picture is the reference for everything below, so the test stops here if it was
    // not made by peeling: one layer and one empty peel.
    ASSERT_EQ(renderer.Counters().peelListDraws, 2);
    for (int flags : {0x8, 0x200}) {
        frame.viewport.SetFlags(flags);
        const QImage sorted = Draw(renderer, glass, frame);
        EXPECT_EQ(renderer.Counters().peelListDraws, 0) << flags;
        if (flags == 0x200) {
            // Both halves blended over black show about what one peeled layer does.
            EXPECT_NEAR(sorted.pixelColor(4, 4).red(), peeled.pixelColor(4, 4).red(), 3);
        } else {
            // Only the edges are drawn, blended.
            int lit = 0;
            // Counts the lit pixels of the 8 x 8 target. The count must lie strictly between 0 and
            // 64, since edges leave part of the quad's inside dark.
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x)
                    lit += sorted.pixelColor(x, y).red() > 20 ? 1 : 0;
            }
            EXPECT_GT(lit, 0);
            EXPECT_LT(lit, 64);
        }
    }
    // On an empty background (alpha 0) the result is the layer's colour made straight, with its
    // coverage as alpha.
    frame.viewport.SetFlags(0x2);
    const QImage alpha = Draw(renderer, glass, frame, QColor(0, 0, 0, 0));
    EXPECT_EQ(renderer.Counters().peelListDraws, 2);
    // Alpha 0.5 is about 128 of 255. Over black the peeled picture holds colour times 0.5, so
    // dividing by the coverage doubles it, up to the limit of 255.
    const QColor pixel = alpha.pixelColor(4, 4);
    EXPECT_NEAR(pixel.alpha(), 128, 2);
    EXPECT_NEAR(pixel.red(), std::min(255, 2 * peeled.pixelColor(4, 4).red()), 3);
    EXPECT_NEAR(pixel.green(), std::min(255, 2 * peeled.pixelColor(4, 4).green()), 3);
}

// Follows one label through its life: coordinates made on the mesh, texture matrix, list items,
// reuse, rebuilding after new vertex buffers, and removal.
TEST_F(SceneRendererPassesTest, LabelGeometryCoversOnlyWhatTheLabelReaches)
{
    PushTarget(16);
    SceneRenderer renderer;
    renderer.InitialiseGL();
    // The grid has 8 x 8 quads and so 9 x 9 = 81 vertices. Two triangles per quad make face 2 x (4
    // x 8 + 4) = 72 the first one of the quad in row 4, column 4.
    ka::Model model = PassScene({PassGrid(10, -5, 8)}, {PassMatte(Qt::white)});
    const int nodeId = model.nodes[1].Id();
    ka::Label label(QStringLiteral("Front"), 0, 4, 4);
    label.SetValidNodes({uint(nodeId)});
    // Centre of the grid: face of the middle quad, at its corner vertex.
    label.origin = ka::Label::Origin(uint(nodeId), uint(model.meshes[0].Id()), 2 * (4 * 8 + 4), 1, 0, 0);
    label.up = QVector3D(0, 1, 0);
    label.rotation = -30.0f;
    model.labels = {label};

    renderer.StartFrame(1);
    // Model buffers come before the label geometry, because the label's parts take over the arrays
    // built here.
    renderer.UpdateModelBuffers(model);
    renderer.UpdateLabelGeometry(model, {});
    const SceneRenderer::LabelGeometry* entry = renderer.FindLabelGeometry(model.labels[0].id);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->parts.size(), 1);
    // The reference reaches into a part owned by the renderer, so it may be used only until the
    // parts are made again further down.
    const SceneRenderer::LabelPart& part = *entry->parts.value(uint(nodeId));
    ASSERT_EQ(part.coordinates[0]->VertexCount(), 81);
    std::vector<float> coords(81 * 2);
    // The copy-read target is used for reading back, so the binding used for vertex data is left
    // alone. There are two floats per vertex, 81 x 2 x 4 = 648 bytes.
    gl()->glBindBuffer(GL_COPY_READ_BUFFER, part.coordinates[0]->Name());
    gl()->glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(coords.size() * 4), coords.data());
    gl()->glBindBuffer(GL_COPY_READ_BUFFER, 0);
    // The grid's corner is far from the 4 x 4 label and keeps the uncovered mark; the origin
    // vertex is the label's centre.
    EXPECT_EQ(coords[0], 1000.0f);
    EXPECT_EQ(coords[1], 1000.0f);
    // Vertex 4 x 9 + 4 = 40 is the middle of the grid; its pair starts at float 80.
    EXPECT_NEAR(coords[2 * (4 * 9 + 4)], 0.0f, 1e-4);
    EXPECT_NEAR(coords[2 * (4 * 9 + 4) + 1], 0.0f, 1e-4);
    int covered = 0;
    // Steps over pairs and looks at the first coordinate only. Some vertices must be covered, but
    // not all 81.
    for (size_t i = 0; i < coords.size(); i += 2)
        covered += coords[i] != 1000.0f ? 1 : 0;
    EXPECT_GT(covered, 0);
    EXPECT_LT(covered, 81);

    // A negative angle turns the texture matrix too.
    QMatrix4x4 unturned;
    // Maps label units, centred on zero, to 0..1: for a width of 4, x = -2 gives 0.25 x -2 + 0.5 =
    // 0 and x = 2 gives 1.
    unturned.translate(0.5f, 0.5f, 0);
    unturned.scale(0.25f, 0.25f, 1);
    EXPECT_NE(entry->textureMatrix, unturned);
    QMatrix4x4 turned = unturned;
    // The rotation is multiplied in last and so acts on a point first, turning it about the
    // label's centre before it is scaled and shifted.
    turned.rotate(-30.0f, 0, 0, 1);
    EXPECT_EQ(entry->textureMatrix, turned);

    // Opaque mesh: the outside item only; a transparent one: inside, mesh, outside. A clone node
    // shows the labels of its source.
    ka::Node clone = model.nodes[1];
    clone.cloneSource = nodeId;
    // The size is read before the append, because at that moment it equals the index the clone is
    // about to get.
    model.nodes[0].children.append(quint32(model.nodes.size()));
    model.nodes.append(clone);
    renderer.RebuildDrawLists(&model, {0}, ka::Viewport(), {}, {model.labels[0].id});
    // Both nodes give the same items. With an opaque mesh the labels still go to the transparent
    // list, one outside item each.
    EXPECT_EQ(PassKinds(renderer.OpaqueList()), "0/2 0/2");
    EXPECT_EQ(PassKinds(renderer.TransparentList()), "2/2 2/2");
    EXPECT_EQ(renderer.TransparentList()[0]->flags, 1) << "the label is selected";
    model.materials[0] = PassMatte(Qt::white, 0.5f);
    renderer.RebuildDrawLists(&model, {0}, ka::Viewport(), {}, {});
    EXPECT_EQ(PassKinds(renderer.TransparentList()), "2/1 0/0 2/2 2/1 0/0 2/2");
    // Seen from the inside the label is mirrored: x is negated before the texture matrix is
    // applied.
    QMatrix4x4 mirror;
    mirror.scale(-1, 1, 1);
    EXPECT_EQ(renderer.TransparentList()[0]->labelTextureMatrix, entry->textureMatrix * mirror);

    // An unchanged placement rebuilds nothing; a moved origin rebuilds; a frame without the
    // model drops the entry.
    const ka::VertexBuffer* before = part.coordinates[0].data();
    renderer.StartFrame(2);
    renderer.UpdateLabelGeometry(model, {});
    // The same buffer object shows that the coordinates were kept and not computed again.
    EXPECT_EQ(renderer.FindLabelGeometry(model.labels[0].id)->parts.value(uint(nodeId))->coordinates[0].data(),
              before);
    // New vertex buffers of the model (a reset, or a new fill of a flexible bag) make the parts
    // again: they clone the model's arrays.
    renderer.ClearDrawLists();
    auto meshBuffer = [&] { return renderer.FindModelBuffers(uint(model.Id()))->arrays[0]->Bindings()[0].buffer; };
    const auto oldBuffer = meshBuffer();
    // Drops the model's buffers by model id. UpdateModelBuffers has to make new ones before the
    // label update, or there would be no arrays for the parts to take over.
    renderer.ResetVertexBuffers({uint(model.Id())});
    renderer.StartFrame(3);
    renderer.UpdateModelBuffers(model);
    renderer.UpdateLabelGeometry(model, {});
    // The entry is looked up again and not reused from above, since the rebuild may have replaced
    // it.
    const SceneRenderer::LabelGeometry* rebuilt = renderer.FindLabelGeometry(model.labels[0].id);
    ASSERT_EQ(rebuilt->parts.size(), 1);
    EXPECT_NE(meshBuffer(), oldBuffer);
    EXPECT_EQ(rebuilt->parts.value(uint(nodeId))->arrays[0]->Bindings()[0].buffer, meshBuffer());
    // Frame 4 begins without a label update, so the entry does not count as used in it and the
    // purge removes it. Without an entry the node lists no labels either.
    renderer.StartFrame(4);
    renderer.PurgeLabelGeometry(4);
    EXPECT_FALSE(renderer.FindLabelGeometry(model.labels[0].id));
    EXPECT_TRUE(renderer.LabelsOnNode(model, model.nodes[1]).isEmpty());
}

// Lets the renderer place a label that has no origin, then applies the reported placement to the
// model and checks that the following frame settles. A second label that cannot be placed must
// keep trying.
TEST_F(SceneRendererPassesTest, UnplacedLabelsArePlacedFromTheViewAndReported)
{
    PushTarget(16);
    SceneRenderer renderer;
    renderer.InitialiseGL();
    QMatrix4x4 projection;
    projection.perspective(45, 1, 1, 100);
    ka::RenderContext::SetMatrix(ka::RenderContext::Projection, projection);
    // At a distance of 20 a 45 degree view is about 8.3 units high on either side of the centre,
    // so the grid of half size 10 fills the view and a ray through it meets the mesh.
    ka::Model model = PassScene({PassGrid(10, -20, 4)}, {PassMatte(Qt::white)});
    const int nodeId = model.nodes[1].Id();
    ka::Label label(QStringLiteral("Front"), 0, 4, 4);
    label.SetValidNodes({uint(nodeId)});
    model.labels = {label};
    ASSERT_FALSE(model.labels[0].origin.valid);

    renderer.StartFrame(1);
    renderer.UpdateModelBuffers(model);
    renderer.UpdateLabelGeometry(model, {});
    ASSERT_EQ(renderer.PlacedLabels().size(), 1);
    EXPECT_FALSE(model.labels[0].origin.valid) << "the model is left to its owner";
    // The second draw of the frame neither places again nor remakes the parts its lists use.
    const SceneRenderer::LabelPart* firstPart = renderer.FindLabelGeometry(model.labels[0].id)->parts.begin()->data();
    // Starting the same frame id again stands for a second draw within the frame, so the results
    // of the first must survive it.
    renderer.StartFrame(1);
    renderer.UpdateLabelGeometry(model, {});
    EXPECT_EQ(renderer.PlacedLabels().size(), 1);
    EXPECT_EQ(renderer.FindLabelGeometry(model.labels[0].id)->parts.begin()->data(), firstPart);
    const SceneRenderer::LabelPlacement& placed = renderer.PlacedLabels()[0];
    EXPECT_EQ(placed.origin.node, uint(nodeId));
    EXPECT_TRUE(placed.origin.valid);
    EXPECT_EQ(renderer.FindLabelGeometry(model.labels[0].id)->parts.size(), 1);
    // Returns true when it changed a label. The second call below finds the origin already set and
    // returns false, so an owner can tell whether the model has to be saved or redrawn.
    EXPECT_TRUE(SceneRenderer::ApplyLabelPlacements(model, renderer.PlacedLabels()));
    EXPECT_TRUE(model.labels[0].origin.valid);
    EXPECT_NEAR(placed.up.y(), 1.0f, 1e-5) << "the camera's up";
    EXPECT_FALSE(SceneRenderer::ApplyLabelPlacements(model, renderer.PlacedLabels()));

    // Applied, the placement hashes the same: the next frame neither places nor rebuilds.
    renderer.StartFrame(2);
    renderer.UpdateLabelGeometry(model, {});
    EXPECT_TRUE(renderer.PlacedLabels().isEmpty());

    // A label whose nodes the ray does not reach (here the root, which carries no mesh, while the
    // grid is hit) stays unplaced, to be tried again next frame.
    ka::Label past(QStringLiteral("Past"), 0, 4, 4);
    past.SetValidNodes({uint(model.nodes[0].Id())});
    model.labels.append(past);
    QMatrix4x4 back;
    // The camera moves, yet the first label is not reported again: once its origin is valid, the
    // view no longer decides where it lies.
    back.translate(0, 0, -5);
    ka::RenderContext::SetMatrix(ka::RenderContext::View, back);
    for (qint64 id : {3, 4}) {
        renderer.StartFrame(id);
        renderer.UpdateLabelGeometry(model, {});
        EXPECT_TRUE(renderer.PlacedLabels().isEmpty());
        EXPECT_TRUE(renderer.FindLabelGeometry(model.labels[1].id)->parts.isEmpty());
        // A hash of zero marks the entry as unsettled, so the next frame does not take it for an
        // unchanged placement.
        EXPECT_EQ(renderer.FindLabelGeometry(model.labels[1].id)->placementHash, 0u) << "tried again";
    }
}

// Combines a textured box, a label and a glass sphere in one picture, compares it with a stored
// image, checks one pixel by calculation and then verifies that an equal frame reuses everything.
TEST_F(SceneRendererPassesTest, LabelledBoxAndGlassSphereMatchTheirGolden)
{
    constexpr int size = 64;
    PushTarget(size);
    QMatrix4x4 projection;
    projection.perspective(40, 1, 1, 50);
    ka::RenderContext::SetMatrix(ka::RenderContext::Projection, projection);
    QMatrix4x4 view;
    // The last call acts first on a point: it is turned about y, tilted about x, and only then
    // moved 8 units away from the camera.
    view.translate(0, 0, -8);
    view.rotate(20, 1, 0, 0);
    view.rotate(-30, 0, 1, 0);
    ka::RenderContext::SetMatrix(ka::RenderContext::View, view);

    QImage picture(32, 32, QImage::Format_RGB32);
    // One colour throughout means that the texture coordinates and the filter cannot affect the
    // pixel calculated below.
    picture.fill(QColor(180, 120, 60));
    Material textured = PassMatte(Qt::white);
    textured.SetSource(Material::Diffuse, Material::ColourSource(picture, 0));
    ka::Model model = PassScene({PassBox(1.0f), PassSphere({1.7f, 0.0f, 0.6f}, 0.8f)},
                            {textured, PassMatte(QColor(60, 120, 230), 0.45f)});
    const int boxNode = model.nodes[1].Id();
    ka::Label label(QStringLiteral("Front"), 0, 0.8f, 0.8f);
    label.SetValidNodes({uint(boxNode)});
    // The upper left quarter of the +z face (faces 8 and 9), so the face's centre shows the box.
    label.origin = ka::Label::Origin(uint(boxNode), uint(model.meshes[0].Id()), 9, 0.25f, 0.25f, 0.5f);
    label.up = QVector3D(0, 1, 0);
    label.labelFrontMaterial = PassMatte(QColor(250, 250, 250));
    model.labels = {label};

    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame frame = ConstantFrame(102);
    frame.viewport = ka::Viewport(QRect(0, 0, size, size), QRect(0, 0, size, size), {}, 0);
    const QImage image = Draw(renderer, model, frame, QColor(20, 20, 20, 255));
    // The opaque box is in the other list; its label counts as transparent even though the box is
    // not.
    EXPECT_EQ(renderer.TransparentList().size(), 2u) << "the label and the sphere";
    EXPECT_GE(renderer.Counters().peelListDraws, 2);
    EXPECT_TRUE(ka::testing::MatchesGolden(image, QStringLiteral("gl"), QStringLiteral("labelled-scene"), 3, 8));

    // The centre of the front-facing +z face shows the texture under the constant environment:
    // d x mix(g, 1, 0.5 + b).
    const QVector4D centre = projection * view * QVector4D(0, 0, 1, 1);
    // Dividing by w gives -1..1, which is scaled to the 64 pixels. The y axis is turned over
    // because the image's first row is its top.
    const int x = int((centre.x() / centre.w() * 0.5f + 0.5f) * size);
    const int y = int((0.5f - centre.y() / centre.w() * 0.5f) * size);
    const QColor pixel = image.pixelColor(x, y);
    // With g = b = 102 / 255 = 0.4 the mix is 0.4 x (1 - 0.9) + 0.9 only if b were added to 0.5 as
    // it stands;
    const double factor = 102 / 255.0 * 0.4 + 0.6;
    EXPECT_NEAR(pixel.red(), 180 * factor, 3.0);
    EXPECT_NEAR(pixel.green(), 120 * factor, 3.0);
    EXPECT_NEAR(pixel.blue(), 60 * factor, 3.0);

    // The same frame again builds nothing.
    Draw(renderer, model, frame, QColor(20, 20, 20, 255));
    EXPECT_EQ(renderer.Counters().vertexBuffersBuilt, 0);
    EXPECT_EQ(renderer.Counters().programsGenerated, 0);
    EXPECT_EQ(renderer.Counters().texturesMade, 0);
    EXPECT_EQ(renderer.Counters().materialsBaked, 0);
}

// Draws two half-quads through programs given by the caller and checks that the mask picks items
// by their flags.
TEST_F(SceneRendererPassesTest, DepthOnlyDrawsTheListsWithCallerProgramsByFlag)
{
    PushTarget(8);
    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame frame = ConstantFrame(102);
    Mesh left = PassGrid(1, 0);
    // Moving the vertices beyond the middle onto x = 0 flattens the quads there to nothing, so
    // this mesh covers the left half only; the next one covers the right half in the same way.
    for (QVector3D& v : left.vertices)
        v.setX(std::min(v.x(), 0.0f));
    Mesh right = PassGrid(1, 0);
    for (QVector3D& v : right.vertices)
        v.setX(std::max(v.x(), 0.0f));
    const ka::Model model = PassScene({left, right}, {PassMatte(Qt::red), PassMatte(Qt::red)});
    frame.selection = {uint(model.nodes[1].Id())};
    // A normal draw comes first, because it builds the lists that DrawDepthOnly walks. The
    // selected node's items carry flag 1 in them.
    Draw(renderer, model, frame);
    const auto flat = ka::ShaderProgram::Create(ka::testing::FlatColourVertexLines(),
                                                ka::testing::FlatColourFragmentLines(), {});
    ka::RenderContext::UseProgram(flat);
    flat->SetUniform("u_colour", QColor(255, 255, 255));
    // Mask 1 lets only the selected left mesh through, mask 0 lets both through.
    for (int mask : {1, 0}) {
        // Colour and depth are both cleared for each mask; otherwise the left half drawn by the
        // first pass would still be there in the second.
        ka::RenderContext::ClearColour(0, QColor(0, 0, 0, 255));
        ka::RenderContext::ClearDepth(1.0f);
        // No label programs: label items would be left out.
        renderer.DrawDepthOnly(&model, 1, flat, {}, flat, {}, mask);
        const QImage image = ReadPixels(8, 8);
        EXPECT_EQ(image.pixelColor(1, 4), QColor(255, 255, 255)) << mask;
        EXPECT_EQ(image.pixelColor(6, 4), mask == 1 ? QColor(0, 0, 0) : QColor(255, 255, 255)) << mask;
    }
}

// Checks a small label on a larger grid twice, in the normal colour pass and through label
// programs supplied by the caller.
TEST_F(SceneRendererPassesTest, LabelsDrawOnlyWhereTheyLie)
{
    constexpr int size = 16;
    PushTarget(size);
    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame frame = ConstantFrame(102);
    frame.viewport = ka::Viewport(QRect(0, 0, size, size), QRect(0, 0, size, size), {}, 0);
    ka::Model model = PassScene({PassGrid(1, 0, 8)}, {PassMatte(QColor(40, 40, 40))});
    const int nodeId = model.nodes[1].Id();
    ka::Label label(QStringLiteral("Front"), 0, 0.5f, 0.5f);
    label.SetValidNodes({uint(nodeId)});
    // Face 72 is the first triangle of the quad in row 4, column 4; the weights 1, 0, 0 pick its
    // first corner, which is the centre of the grid.
    label.origin = ka::Label::Origin(uint(nodeId), uint(model.meshes[0].Id()), 2 * (4 * 8 + 4), 1, 0, 0);
    label.up = QVector3D(0, 1, 0);
    label.labelFrontMaterial = PassMatte(QColor(250, 250, 250));
    model.labels = {label};

    // The colour pass: the label's white shows at the centre only.
    const QImage colour = Draw(renderer, model, frame);
    EXPECT_GT(colour.pixelColor(size / 2, size / 2).red(), 150);
    EXPECT_LT(colour.pixelColor(1, 1).red(), 60);
    EXPECT_LT(colour.pixelColor(size / 2, 2).red(), 60);

    // With caller programs: the label's opacity map (here its rectangle) under its texture matrix.
    // Uncovered vertices carry coordinates far outside 0..1; the program clamps before sampling
    // (Mesa's software sampler crawls over anisotropic levels at such distances).
    const QStringList vertex = {
        QStringLiteral("#version 150"), QStringLiteral("in vec3 a_vertex;"),
        QStringLiteral("in vec2 a_multitexcoord0;"), QStringLiteral("uniform mat4 u_ModelViewProjectionMatrix;"),
        QStringLiteral("uniform mat4 u_TextureMatrix0;"), QStringLiteral("out vec2 v_uv;"),
        QStringLiteral("void main() { v_uv = (u_TextureMatrix0 * vec4(a_multitexcoord0, 0.0, 1.0)).xy; "
                       "gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0); }")};
    const QStringList fragment = {QStringLiteral("#version 150"), QStringLiteral("uniform sampler2D u_opacityMap;"),
                                  QStringLiteral("in vec2 v_uv;"), QStringLiteral("out vec4 o_colour;"),
                                  QStringLiteral("void main() { o_colour = vec4(texture(u_opacityMap, clamp(v_uv, 0.0, 1.0)).rrr, 1.0); }")};
    const auto labelProgram = ka::ShaderProgram::Create(vertex, fragment, {});
    ka::RenderContext::ClearColour(0, QColor(0, 0, 0, 255));
    ka::RenderContext::ClearDepth(1.0f);
    ka::RenderContext::SetDepthTest(0);
    const auto flat = ka::ShaderProgram::Create(ka::testing::FlatColourVertexLines(),
                                                ka::testing::FlatColourFragmentLines(), {});
    ka::RenderContext::UseProgram(flat);
    // The meshes are painted black on black, so any red in the picture comes from the label
    // program.
    flat->SetUniform("u_colour", QColor(0, 0, 0));
    renderer.DrawDepthOnly(&model, 1, flat, labelProgram, flat, labelProgram, 0);
    ka::RenderContext::SetDepthTest(3);
    const QImage mask = ReadPixels(size, size);
    int covered = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            covered += mask.pixelColor(x, y).red() > 128 ? 1 : 0;
    }
    // A 0.5 x 0.5 label on a 2 x 2 grid of 16 x 16 pixels: about 16 pixels.
    EXPECT_GE(covered, 9);
    // The label's side is 0.5 / 2 x 16 = 4 pixels. The limits of 9 and 25 allow one pixel more or
    // less per side, 3 x 3 to 5 x 5.
    EXPECT_LE(covered, 25);
    EXPECT_GT(mask.pixelColor(size / 2, size / 2).red(), 128);
}

// Checks the textures that are shared by the whole renderer, how channel images are loaded, the
// holographic lookup, and the polygon offset.
TEST_F(SceneRendererPassesTest, SharedTexturesAndChannelLoads)
{
    PushTarget(8);
    SceneRenderer renderer;
    renderer.InitialiseGL();
    ASSERT_TRUE(renderer.NoiseTexture());
    EXPECT_EQ(renderer.NoiseTexture()->Width(), 64);
    ASSERT_TRUE(renderer.WavelengthTexture());
    EXPECT_EQ(renderer.WavelengthTexture()->Width(), 256);
    ASSERT_TRUE(renderer.FlatColourProgram());
    // The white default: one red channel, inside 1, edge 0.
    std::vector<uchar> red(128 * 128);
    gl()->glBindTexture(GL_TEXTURE_2D, renderer.WhiteTexture()->Name());
    // Rows are read back without padding, so texel (x, y) lies at y x 128 + x.
    gl()->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl()->glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
    gl()->glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(red[0], 0);
    EXPECT_EQ(red[64 * 128 + 64], 255);

    // One image as a plain, a float and a height-map channel: three load keys.
    QImage heights(32, 32, QImage::Format_RGB32);
    // A ramp along x: column x has the grey value 8x, so column 10 holds 80, which the lookup
    // below must return as its red.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            heights.setPixel(x, y, qRgb(x * 8, x * 8, x * 8));
    }
    Material::ColourSource plain(heights, 0);
    Material::ColourSource bump(heights, 2);
    bump.heightmapScale = 0.5f;
    Material::ColourSource floats(ka::FloatImage(heights, ka::FloatImage::ConvertColour), 1);
    // The keys must differ pairwise, or one image used in two ways would share a cached texture of
    // the wrong kind.
    const int keys[] = {SceneRenderer::ChannelLoadOptions(Material::Bump, plain, false),
                        SceneRenderer::ChannelLoadOptions(Material::Bump, bump, false),
                        SceneRenderer::ChannelLoadOptions(Material::Bump, floats, false)};
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[1], keys[2]);
    EXPECT_NE(keys[0], keys[2]);
    // Asks GL for the component type of the red channel, which shows whether the texture is stored
    // as float or as normalized bytes.
    auto redType = [this](const QSharedPointer<ka::Texture>& texture) {
        GLint type = 0;
        gl()->glBindTexture(GL_TEXTURE_2D, texture->Name());
        gl()->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_TYPE, &type);
        gl()->glBindTexture(GL_TEXTURE_2D, 0);
        return type;
    };
    // The height map becomes a float normal map; the float image stays float.
    EXPECT_EQ(redType(SceneRenderer::ChannelTexture(0, Material::Bump, bump, false)), GL_FLOAT);
    EXPECT_EQ(redType(SceneRenderer::ChannelTexture(0, Material::Bump, floats, false)), GL_FLOAT);
    EXPECT_EQ(redType(SceneRenderer::ChannelTexture(0, Material::Bump, plain, false)), GL_UNSIGNED_NORMALIZED);

    const QImage lookup = SceneRenderer::HolographicLookupImage(heights);
    EXPECT_EQ(lookup.pixel(10, 3), qRgba(80, 0, 255, 128));

    for (bool towards : {true, false}) {
        SceneRenderer::SetPolygonOffsetFill(towards);
        GLfloat factor = 0, units = 0;
        gl()->glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
        gl()->glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
        // A negative offset draws the surface nearer to the viewer, a positive one farther away;
        // factor and units have the same value.
        EXPECT_EQ(factor, towards ? -0.25f : 0.25f);
        EXPECT_EQ(units, factor);
        EXPECT_TRUE(gl()->glIsEnabled(GL_POLYGON_OFFSET_FILL));
        EXPECT_TRUE(gl()->glIsEnabled(GL_POLYGON_OFFSET_LINE));
    }
    // The offset is GL state and would outlast this test, so it is switched off again.
    ka::RenderContext::SetPolygonOffset(false, 0, 0);
}

} // namespace

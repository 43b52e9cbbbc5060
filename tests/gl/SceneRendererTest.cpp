/*
 * Checks the scene renderer from the bottom up: vertex layouts and camera fitting by plain
 * calculation, draw lists by their contents, then buffers, textures and shader programs by reading
 * results back from OpenGL. Small meshes built by the helpers go into a model whose nodes each
 * carry one mesh, and the renderer turns that model into cached buffers and two draw lists. A
 * frame runs in a fixed order: start with an id, update buffers, rebuild lists, draw, then purge
 * with the same id. The counters of that frame tell what was really built, which is how the cache
 * tests see reuse.
 */
#include "gl/GLInfo.h"
#include "gl/IndexBuffer.h"
#include "gl/RenderContext.h"
#include "gl/SceneRenderer.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"
#include "model/Mesh.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/NodeModifier.h"

#include "support/FlatColourShader.h"
#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using ka::Mesh;
using ka::SceneRenderer;

/// A mesh of one triangle per vertex triple; quads (4-vertex faces) as asked.
Mesh TriangleMesh(const QVector<QVector3D>& vertices, int quads = 0)
{
    Mesh mesh;
    mesh.vertices = vertices;
    // The bound i + 2 < size drops one or two left-over vertices instead of indexing past the end:
    // seven vertices give faces 0-1-2 and 3-4-5, and vertex 6 stays unused.
    for (int i = 0; i + 2 < vertices.size(); i += 3)
        mesh.faces.AddTriangle(uint(i), uint(i + 1), uint(i + 2));
    // The quads reuse vertices 0, 1 and 2, so a mesh that asks for them needs at least three
    // vertices. Their shape does not matter, since they exist to be skipped as faces that are not
    // triangles.
    for (int q = 0; q < quads; ++q)
        mesh.faces.AddFace({0, 1, 2, 0});
    return mesh;
}

/// Two triangles covering the rectangle x0..x1, y -1..1 at z 0.
Mesh Rectangle(float x0, float x1)
{
    // Vertices are not shared between the two triangles, so a rectangle has six, and per-vertex
    // data added to it later must also have six entries. With x0 < x1 both triangles run
    // counter-clockwise seen from +z.
    return TriangleMesh({{x0, -1, 0}, {x1, -1, 0}, {x1, 1, 0}, {x0, -1, 0}, {x1, 1, 0}, {x0, 1, 0}});
}

// Compares the format string and the attribute names for the same mesh. Both lists must skip the
// same data in the same order, because the n-th format group describes the n-th name.
TEST(SceneRendererLayoutTest, FormatAndAttributesFollowWhatTheMeshHas)
{
    Mesh full = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    full.normals = QVector<QVector3D>(3, {0, 0, 1});
    full.textureCoords = {QVector<QVector3D>(3)};
    // Texture coordinates are stored as three floats per vertex, but the component count decides
    // what is laid out: 2 here gives "2f" in the format.
    full.numUVComponents = {2};
    full.tangents = QVector<QVector3D>(3, {1, 0, 0});
    full.bitangents = QVector<QVector3D>(3, {0, 1, 0});
    full.weights = QVector<float>(3, 0.5f);

    Mesh gap = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The empty middle set takes no room in the vertex, yet the set after it keeps its own number:
    // the names go from a_multitexcoord0 to a_multitexcoord2, so a shader still finds each set by
    // its channel index.
    gap.textureCoords = {QVector<QVector3D>(3), {}, QVector<QVector3D>(3)};
    gap.numUVComponents = {2, 2, 3};

    Mesh oddChannels = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    oddChannels.textureCoords = {QVector<QVector3D>(3), QVector<QVector3D>(3)};
    // Sets with 1 or 0 components are left out although their coordinate arrays are filled, which
    // leaves the position alone in the layout.
    oddChannels.numUVComponents = {1, 0};

    struct Case
    {
        const Mesh* mesh;
        const char* format;
        const char* attributes;
    };
    const Case cases[] = {
        {&full, "3f3f2f3f3f1f", "a_vertex,a_normal,a_multitexcoord0,a_tangent,a_binomial,a_weight"},
        {&gap, "3f2f3f", "a_vertex,a_multitexcoord0,a_multitexcoord2"},
        {&oddChannels, "3f", "a_vertex"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SceneRenderer::VertexFormat(*c.mesh).toStdString(), c.format);
        EXPECT_EQ(SceneRenderer::VertexAttributes(*c.mesh).toStdString(), c.attributes);
    }
}

// Covers the degenerate size of zero as well as ordinary fits. The expected numbers follow from
// the tangent of half the view angle.
TEST(SceneRendererLayoutTest, FitModelAndFitCamera)
{
    QVector3D pivot, scale, position;
    float distance = 0;
    // With a size of 0 there is nothing to scale by, so the result must be the fixed distance 300
    // and scale 1 whatever the fill factor. The pivot still follows the centre.
    for (float fill : {0.5f, 1.0f, 3.0f}) {
        SceneRenderer::FitModel({1, 2, 3}, pivot, scale, distance, false, 0.0f, 45, 2, 500, fill);
        EXPECT_FLOAT_EQ(distance, 300.0f);
        EXPECT_EQ(scale, QVector3D(1, 1, 1));
        EXPECT_EQ(pivot, QVector3D(1, 2, 3));
    }
    SceneRenderer::FitModel({0, 0, 1}, pivot, scale, distance, false, 2.0f, 90, 2, 500, 1.0f);
    // The usable depth is 500 - 2 = 498, a quarter of it is 124.5, and divided by the size 2 this
    // gives a scale of 62.25.
    EXPECT_FLOAT_EQ(scale.x(), 498.0f * 0.25f / 2.0f);
    // The half angle is 45 degrees with tangent 1, so the distance is 62.25 * (1 + 2 / 1) =
    // 186.75, where the 1 is the centre's z. The centre is scaled along with the size.
    EXPECT_NEAR(distance, scale.x() * (1.0 + 2.0 / std::tan(M_PI / 4)), 1e-3);

    float wide = 0, clamped = 0;
    SceneRenderer::FitModel({0, 0, 0}, pivot, scale, wide, true, 2.0f, 45, 2, 500, 2.0f);
    SceneRenderer::FitModel({0, 0, 0}, pivot, scale, clamped, false, 2.0f, 45, 2, 500, 2.0f);
    // The two calls differ in the flag alone. With a fill factor of 2 the flag lets the camera
    // come nearer, so the distance must be smaller than without it.
    EXPECT_LT(wide, clamped);

    QVector3D clampedPosition;
    SceneRenderer::FitCamera({1, 2, 3}, position, pivot, 1.0f, 90, 1.0f);
    SceneRenderer::FitCamera({1, 2, 3}, clampedPosition, pivot, 1.0f, 90, 4.0f);
    // The camera pivot is the negated centre, unlike FitModel, which returns the centre itself.
    EXPECT_EQ(pivot, QVector3D(-1, -2, -3));
    // Centre z 3 plus size 1 divided by tan(45 degrees) gives 4. The second call asks for a fill
    // factor of 4 and must land on the same position, as factors above 1 bring the camera no
    // closer here.
    EXPECT_NEAR(position.z(), 4.0, 1e-5);
    EXPECT_EQ(position, clampedPosition);
}

TEST(SceneRendererLayoutTest, SamplerImageMapKeepsFirstAndLastAndSpreadsTheRest)
{
    struct Case
    {
        int images;
        int samplers;
        QVector<int> map;
    };
    // With two or more samplers the first and last image are kept, and from three on image 1 is
    // kept too. Ten images on four samplers give 0, 1, 5 and 9, where 5 lies midway between 1 and
    // 9. A single sampler takes the middle image, 3 of 0..6.
    const Case cases[] = {
        {10, 4, {0, 1, 5, 9}}, {5, 5, {0, 1, 2, 3, 4}}, {7, 2, {0, 6}},
        {7, 1, {3}},           {1, 1, {0}},             {6, 3, {0, 1, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneRenderer::SamplerImageMap(c.images, c.samplers), c.map) << c.images << " " << c.samplers;
}

/// A root node with one child per mesh; material 0 opaque, material 1 transparent.
ka::Model ListModel(const QVector<Mesh>& meshes)
{
    ka::Model model;
    model.meshes = meshes;
    model.materials = {ka::Material(), ka::Material(true)};
    model.nodes.append(ka::Node());
    model.rootNode = 0;
    for (int i = 0; i < meshes.size(); ++i) {
        ka::Node child;
        child.meshes = {quint32(i)};
        child.parent = 0;
        // The child's index is taken before the child is appended, so it equals the position the
        // child is about to get: mesh 0 sits on node 1, mesh 1 on node 2. Swapping the two steps
        // would link each child one place too far.
        model.nodes[0].children.append(quint32(model.nodes.size()));
        model.nodes.append(child);
    }
    return model;
}

// Takes the mesh by value, so one mesh can be passed several times with different materials and
// flags without the calls affecting each other.
Mesh WithMaterial(Mesh mesh, int material, int flags = 0)
{
    mesh.materialIndex = quint32(material);
    mesh.flags = flags;
    return mesh;
}

/// (kind, cull mode) of each item, as text: "0/2 0/0".
std::string Kinds(const SceneRenderer::DrawList& list)
{
    std::string text;
    for (const auto& item : list)
        text += (text.empty() ? "" : " ") + std::to_string(item->kind) + "/" + std::to_string(item->cullMode);
    return text;
}

// The four meshes pair each material with and without mesh flag 0x2. Viewport flags 0 leave the
// flagged meshes out, and 0x40 brings them in, which doubles both lists.
TEST(SceneRendererDrawListTest, OpaqueTransparentHiddenAndContentsItems)
{
    // A box of y 2..6 (z 0..4), its minimum y is 2.
    Mesh box = TriangleMesh({{0, 2, 0}, {1, 6, 4}, {0, 2, 4}});
    ka::Model model = ListModel({WithMaterial(box, 0), WithMaterial(box, 1), WithMaterial(box, 0, 0x2),
                                 WithMaterial(box, 1, 0x2)});
    // A node with two meshes draws only its first one.
    model.nodes[1].meshes.append(1);
    SceneRenderer renderer;
    struct Case
    {
        int flags;
        const char* opaque;
        const char* transparent;
    };
    const Case cases[] = {{0, "0/2", "0/0"}, {0x40, "0/2 0/2", "0/0 0/0"}};
    for (const Case& c : cases) {
        renderer.RebuildDrawLists(&model, {0}, ka::Viewport(QRect(0, 0, 8, 8), QRect(0, 0, 8, 8), {}, c.flags), {},
                                  {uint(model.nodes[2].Id())});
        EXPECT_EQ(Kinds(renderer.OpaqueList()), c.opaque) << c.flags;
        EXPECT_EQ(Kinds(renderer.TransparentList()), c.transparent) << c.flags;
        EXPECT_FALSE(renderer.IsTransparentListSorted());
    }
    // A reference into the current list, so it is read before the next rebuild replaces the items.
    const SceneRenderer::DrawItem& glass = *renderer.TransparentList()[0];
    EXPECT_EQ(glass.flags, 1) << "selected node";
    EXPECT_EQ(renderer.OpaqueList()[0]->flags, 0);
    // The plane faces down in y and its last component is minus the clip height. Without a
    // modifier that height is the box's minimum y, 2.
    EXPECT_EQ(glass.contentsPlane, QVector4D(0, -1, 0, -2));
    // The item points at the material inside the model instead of holding a copy, so the model and
    // its materials must stay in place for as long as the lists are used.
    EXPECT_EQ(glass.modelMaterial, &model.materials[1]);

    // Contents at fill level 0 and 1 clip at the bounds' ends on the axis pointing up.
    model.nodes[2].modifiers = {ka::NodeModifier()};
    // The reference reaches into the model's own modifier, so changing the fill level in the loop
    // below changes what the next rebuild sees.
    ka::NodeModifier& fill = model.nodes[2].modifiers[0];
    fill.enabled = true;
    fill.diffuse = QColor(10, 20, 30);
    fill.internals = true;
    for (float level : {0.0f, 1.0f}) {
        fill.filllevel = level;
        renderer.RebuildDrawLists(&model, {0}, ka::Viewport(), {}, {});
        // With the modifier on, the transparent mesh becomes two items that differ in cull mode,
        // in place of the single one with mode 0. The check is fatal because the code after it
        // indexes both items.
        ASSERT_EQ(Kinds(renderer.TransparentList()), "0/1 0/2");
        const auto& far = *renderer.TransparentList()[0];
        // The height is minimum plus level times extent: level 0 gives 2 + 0 * 4 = 2, level 1
        // gives 2 + 1 * 4 = 6. The second item stays at 2 for both levels.
        EXPECT_EQ(far.contentsPlane, QVector4D(0, -1, 0, -(2 + level * 4))) << level;
        EXPECT_EQ(far.contentsDiffuse, QColor(10, 20, 30));
        EXPECT_EQ(renderer.TransparentList()[1]->contentsPlane, QVector4D(0, -1, 0, -2)) << "internals";
    }
    // Turned a quarter about x, the mesh's z points up.
    model.nodes[0].transformation.rotate(-90, 1, 0, 0);
    renderer.RebuildDrawLists(&model, {0}, ka::Viewport(), {}, {});
    // The plane is given in the mesh's own coordinates, so the turn moves the clip axis from y to
    // z. The fill level is still 1 from the loop, and z runs from 0 to 4, hence 0 + 1 * 4 = 4.
    EXPECT_EQ(renderer.TransparentList()[0]->contentsPlane, QVector4D(0, 0, -1, -4));

    // No tree, or a hidden model: nothing.
    model.flags = 0x1;
    renderer.RebuildDrawLists(&model, {0}, ka::Viewport(), {}, {});
    EXPECT_TRUE(renderer.OpaqueList().empty());
    EXPECT_TRUE(renderer.TransparentList().empty());
}

// Fixture for the tests that need real GL objects. The layout and draw-list tests above do without
// it, as they check values computed from the mesh and model.
class SceneRendererTest : public ka::testing::GLTestFixture
{
protected:
    std::vector<float> ReadFloats(const QSharedPointer<ka::VertexBuffer>& vb, int count)
    {
        std::vector<float> data(static_cast<size_t>(count));
        // The copy-read target is used so that the array buffer binding is left alone. The count
        // is in floats, four bytes each, and must not exceed the buffer, since GL rejects a read
        // past its end and the result would stay all zeros.
        gl()->glBindBuffer(GL_COPY_READ_BUFFER, vb->Name());
        gl()->glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(count * 4), data.data());
        gl()->glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return data;
    }

    /// Binds a size x size target, identity matrices, and returns frame inputs whose three
    /// environment maps are one grey cube.
    SceneRenderer::FrameInputs ConstantScene(int size, int grey)
    {
        // With identity matrices the model coordinates are clip coordinates, so a test can tell
        // from the vertices which pixels are covered.
        BindTarget(size, size);
        ka::RenderContext::SetViewport(QRect(0, 0, size, size));
        for (int type : {ka::RenderContext::Projection, ka::RenderContext::View, ka::RenderContext::Model})
            ka::RenderContext::SetMatrix(type, QMatrix4x4());
        // 64 x 48 divides into a cross of four by three square tiles of 16 pixels. One grey on all
        // faces makes the lighting the same in all directions, which lets a test work out the
        // expected pixel by hand.
        QImage cross(64, 48, QImage::Format_RGB32);
        cross.fill(QColor(grey, grey, grey));
        SceneRenderer::FrameInputs inputs;
        inputs.ambientSpecular = ka::Texture::MakeCubeFromCross(cross, 0, 32);
        inputs.ambientDiffuse = inputs.ambientSpecular;
        inputs.background = inputs.ambientSpecular;
        return inputs;
    }

    // Returns a null pointer when the model has no cache entry or the mesh has no vertex array.
    // The shared pointer keeps the buffer alive while a test holds it, so a later equal pointer
    // really means the same buffer and not a new one at a reused address.
    static QSharedPointer<ka::VertexBuffer> SlotZero(const SceneRenderer& renderer, const ka::Model& model, int mesh)
    {
        const SceneRenderer::ModelBuffers* entry = renderer.FindModelBuffers(uint(model.Id()));
        if (!entry || !entry->arrays.value(mesh))
            return {};
        return entry->arrays[mesh]->Bindings().value(0).buffer;
    }
};

TEST_F(SceneRendererTest, MipChainsStopAt64AndKeepBordersOnEveryLevel)
{
    auto levelSize = [this](const QSharedPointer<ka::Texture>& texture, int level) {
        GLint w = 0, h = 0;
        gl()->glBindTexture(GL_TEXTURE_2D, texture->Name());
        gl()->glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        gl()->glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        gl()->glBindTexture(GL_TEXTURE_2D, 0);
        return QSize(w, h);
    };
    QImage small(100, 50, QImage::Format_ARGB32);
    small.fill(Qt::white);
    const auto one = SceneRenderer::MakeMipmappedTexture(small, 1, 32);
    // 100 x 50 is enlarged to the powers of two 128 x 64. Its height is already 64, so no smaller
    // level follows and the highest level number is 0.
    EXPECT_EQ(one->MipLevels(), 0);
    EXPECT_EQ(levelSize(one, 0), QSize(128, 64));

    QImage square(1024, 1024, QImage::Format_ARGB32);
    square.fill(Qt::white);
    const auto chain = SceneRenderer::MakeMipmappedTexture(square, 1, 32);
    // MipLevels gives the number of the last level, not the count: levels 0 to 3 are four images,
    // from 1024 down to 128.
    EXPECT_EQ(chain->MipLevels(), 3);
    const QSize sizes[] = {{1024, 1024}, {512, 512}, {256, 256}, {128, 128}};
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(levelSize(chain, level), sizes[level]) << level;

    // Level 0 keeps the picture; the levels drawn here get the transparent edge.
    std::vector<uchar> pixels(size_t(512 * 512 * 4));
    gl()->glBindTexture(GL_TEXTURE_2D, chain->Name());
    gl()->glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels[3], 0) << "corner alpha";
    // Four bytes per texel with alpha last: row 256 of 512 texels plus column 256, times 4, plus
    // 3. Together with the corner this shows that the clear edge does not spread into the picture.
    EXPECT_EQ(pixels[size_t((256 * 512 + 256) * 4 + 3)], 255) << "centre alpha";
    gl()->glBindTexture(GL_TEXTURE_2D, 0);

    // The chain never asks for more than the context takes.
    const ka::GLInfo saved = ka::GetGLInfo();
    ka::GLInfo capped = saved;
    capped.maxTextureSize = 300;
    ka::OverrideGLInfo(capped);
    QImage wide(600, 300, QImage::Format_ARGB32);
    wide.fill(Qt::white);
    const auto limited = SceneRenderer::MakeMipmappedTexture(wide, 0, 32);
    // The override is shared state, so the saved limits go back as soon as the texture is made,
    // before anything else relies on them.
    ka::OverrideGLInfo(saved);
    // With the limit at 300 both sides fall to the largest power of two that fits, 256, so the 2:1
    // picture gets a square texture. One more level of 128 x 128 follows.
    EXPECT_EQ(levelSize(limited, 0), QSize(256, 256));
    EXPECT_EQ(limited->MipLevels(), 1);
}

TEST_F(SceneRendererTest, ReflectionPassKeysHalvesAndSortsFarFirst)
{
    // Two glass meshes around z = -10 and z = -20 in front of the eye (unit boxes).
    Mesh nearBox = TriangleMesh({{0, 0, -10}, {1, 1, -10}, {0, 0, -11}});
    Mesh farBox = TriangleMesh({{0, 0, -20}, {1, 1, -20}, {0, 0, -21}});
    // The near mesh comes first in the model, so finding the far one at the front of the list
    // proves that the items were sorted and not just kept in order.
    ka::Model model = ListModel({WithMaterial(nearBox, 1), WithMaterial(farBox, 1)});
    ka::RenderContext::SetMatrix(2, QMatrix4x4());
    SceneRenderer renderer;
    renderer.RebuildDrawLists(&model, {0}, ka::Viewport(QRect(0, 0, 8, 8), QRect(0, 0, 8, 8), {}, 0x200), {}, {});
    EXPECT_TRUE(renderer.IsTransparentListSorted());
    ASSERT_EQ(Kinds(renderer.TransparentList()), "0/1 0/2 0/1 0/2");
    const ka::AABoundingBox farBounds(farBox.vertices, 0, 3);
    // The key is the distance to the centre of the bounds minus half their diagonal. For the far
    // box that is about 20.512 - 0.866 = 19.646, for the near one about 10.524 - 0.866 = 9.658.
    const float d = float(double(farBounds.Centre().length()) - 0.5 * double(farBounds.Size().length()));
    EXPECT_FLOAT_EQ(renderer.TransparentList()[0]->depthKey, d);
    // The second item of a mesh gets a key smaller by 0.1. Sorted by falling key, the two items of
    // one mesh therefore keep their order, cull mode 1 before 2.
    EXPECT_FLOAT_EQ(renderer.TransparentList()[1]->depthKey, d - 0.1f);
    EXPECT_EQ(renderer.TransparentList()[0]->mesh, &model.meshes[1]);
    EXPECT_LT(renderer.TransparentList()[3]->depthKey, renderer.TransparentList()[2]->depthKey);

    renderer.ClearDrawLists();
    EXPECT_FALSE(renderer.IsTransparentListSorted());
}

TEST_F(SceneRendererTest, IndexBuffersTakeTrianglesOnlyAndWidenPast65535Vertices)
{
    struct Case
    {
        int vertices;
        bool use32;
    };
    // The switch depends on the vertex count, not on whether the highest index fits: 65536
    // vertices have 65535 as last index, which sixteen bits can hold, and wide indices are still
    // expected.
    for (const Case c : {Case{65535, false}, Case{65536, true}, Case{3, false}}) {
        Mesh mesh = TriangleMesh(QVector<QVector3D>(3), 2);
        // Resizing after the faces are made changes the vertex count alone, so the three cases
        // share the same one triangle and two quads.
        mesh.vertices.resize(c.vertices);
        const auto ib = SceneRenderer::MakeIndexBuffer(mesh, true);
        ASSERT_TRUE(ib);
        EXPECT_EQ(ib->Use32(), c.use32) << c.vertices;
        // Two quads are left out: one triangle, three indices.
        EXPECT_EQ(ib->Count(), 3);
    }
    Mesh quadsOnly;
    quadsOnly.vertices = QVector<QVector3D>(4);
    quadsOnly.faces.AddFace({0, 1, 2, 3});
    // No triangles means a null buffer and not an empty one, so callers have to test the pointer
    // before use.
    EXPECT_FALSE(SceneRenderer::MakeIndexBuffer(quadsOnly, true));
    EXPECT_FALSE(SceneRenderer::IsDrawable(quadsOnly));
    // With false as second argument the result is null even though the rectangle has triangles.
    EXPECT_FALSE(SceneRenderer::MakeIndexBuffer(Rectangle(0, 1), false));
}

TEST_F(SceneRendererTest, VertexBuffersInterleaveAndMorphHalfway)
{
    Mesh a = TriangleMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    a.normals = QVector<QVector3D>(3, {1, 0, 0});
    a.bitangents = QVector<QVector3D>(3, {0, 1, 0});
    a.weights = {0.25f, 0.5f, 0.75f};
    Mesh b = a;
    for (QVector3D& v : b.vertices)
        v += QVector3D(0, 0, 4);
    b.normals = QVector<QVector3D>(3, {0, 1, 0});
    b.bitangents = QVector<QVector3D>(3, {0, 0, 1});

    // Layout "3f3f3f1f": position, normal, negated bitangent, weight.
    const std::vector<float> plain = ReadFloats(SceneRenderer::MakeVertexBuffer(a), 30);
    // One vertex takes 3 + 3 + 3 + 1 = 10 floats, so three vertices make the 30 read back and the
    // first vertex is the first ten.
    const std::vector<float> plainFirst(plain.begin(), plain.begin() + 10);
    EXPECT_EQ(plainFirst, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, -1, 0, 0.25f}));

    const std::vector<float> morph = ReadFloats(SceneRenderer::MakeMorphVertexBuffer(0.5f, a, b), 30);
    const float h = float(std::sqrt(0.5));
    // This is vertex 1, from float 10 on. Position (2,0,0) and (2,0,4) meet at (2,0,2). The
    // normals average to (0.5,0.5,0) and must be brought back to length 1, giving h = 0.7071. The
    // bitangent is treated likewise and then negated.
    const float expected[] = {2, 0, 2, h, h, 0, 0, -h, -h, 0.5f};
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(morph[size_t(10 + k)], expected[k], 1e-6) << k;
}

TEST_F(SceneRendererTest, CachesRebuildOnlyWhatChangedAndPurgeWhatNoFrameUses)
{
    ka::Model first, second;
    first.meshes = {Rectangle(-1, 0), Rectangle(0, 1)};
    second.meshes = {Rectangle(0, 1)};
    Mesh deleted = Rectangle(0, 1);
    deleted.flags = Mesh::Deleted;
    second.meshes.append(deleted);

    SceneRenderer renderer;
    // Runs one frame without drawing and returns the vertex buffers built in it. The reset lists
    // are emptied after all models were updated; emptying them inside the loop would make later
    // models miss their reset.
    auto frame = [&](qint64 id, const QVector<const ka::Model*>& models) {
        renderer.StartFrame(id);
        for (const ka::Model* m : models)
            renderer.UpdateModelBuffers(*m);
        renderer.ClearResetLists();
        renderer.PurgeCaches(id);
        return renderer.Counters().vertexBuffersBuilt;
    };

    // Two meshes of the first model and one of the second make 3. The deleted mesh is not built
    // but keeps an empty place in the array list, so mesh indices and array indices still match.
    EXPECT_EQ(frame(1, {&first, &second}), 3);
    EXPECT_EQ(renderer.Counters().indexBuffersBuilt, 3);
    EXPECT_FALSE(renderer.FindModelBuffers(uint(second.Id()))->arrays[1]) << "deleted mesh";
    const auto secondBuffer = SlotZero(renderer, second, 0);

    // Unchanged: nothing is built; the second pass of one frame keeps counting.
    EXPECT_EQ(frame(2, {&first, &second}), 0);
    EXPECT_EQ(renderer.Counters().indexBuffersBuilt, 0);
    EXPECT_EQ(frame(2, {&first, &second}), 0);

    renderer.ResetVertexBuffers({uint(first.Id())});
    // The reset names the first model alone and vertex data alone: its two vertex buffers are
    // rebuilt, while the index buffers and the second model's buffer object stay as they were.
    EXPECT_EQ(frame(3, {&first, &second}), 2);
    EXPECT_EQ(renderer.Counters().indexBuffersBuilt, 0);
    EXPECT_EQ(SlotZero(renderer, second, 0), secondBuffer);
    EXPECT_EQ(frame(4, {&first, &second}), 0) << "the reset list was emptied";

    renderer.ResetIndexBuffers({uint(second.Id())});
    EXPECT_EQ(frame(5, {&first, &second}), 0);
    EXPECT_EQ(renderer.Counters().indexBuffersBuilt, 1);

    // A changed mesh count builds the model again.
    second.meshes.append(Rectangle(-1, 0));
    // The count is 2 because the old rectangle is built again along with the new one. The deleted
    // mesh in between still adds nothing.
    EXPECT_EQ(frame(6, {&first, &second}), 2);

    // A model no frame draws is gone after one frame; a frame drawing nothing purges all.
    frame(7, {&first});
    EXPECT_TRUE(renderer.FindModelBuffers(uint(first.Id())));
    EXPECT_FALSE(renderer.FindModelBuffers(uint(second.Id())));
    frame(8, {});
    EXPECT_FALSE(renderer.FindModelBuffers(uint(first.Id())));
}

TEST_F(SceneRendererTest, ProgramsAreGeneratedOncePerKeyAcrossBothPassesOfAFrame)
{
    ka::Material material;
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(200, 100, 50)));
    Mesh mesh = Rectangle(0, 1);
    mesh.normals = QVector<QVector3D>(mesh.vertices.size(), {0, 0, 1});
    SceneRenderer renderer;
    // Mirrored pass in mode 0, main pass in 4, 1 and 2: one frame id, one program per mode.
    auto frame = [&](qint64 id, const QVector<int>& modes) {
        renderer.StartFrame(id);
        for (int mode : modes)
            EXPECT_TRUE(renderer.MeshProgram(material, mesh, mode));
        renderer.PurgeCaches(id);
        return renderer.Counters().programsGenerated;
    };
    // Six requests for four different modes give four programs, as the repeated 0 and 4 find the
    // ones made earlier in the frame.
    EXPECT_EQ(frame(1, {0, 4, 1, 2, 0, 4}), 4);
    EXPECT_EQ(renderer.MeshProgramCount(), 4);
    EXPECT_EQ(frame(2, {0, 4, 1, 2}), 0);
    EXPECT_EQ(frame(3, {4}), 0);
    EXPECT_EQ(renderer.MeshProgramCount(), 1) << "unused modes are purged";
    // Mode 0 was purged in frame 3, which used mode 4 alone, so asking for it again has to
    // generate it anew.
    EXPECT_EQ(frame(4, {0}), 1);
}

/// A screen-filling quad at z -0.5 facing +z with one 2-component coordinate set.
Mesh ScreenQuad()
{
    Mesh quad = Rectangle(-1, 1);
    for (QVector3D& v : quad.vertices)
        v.setZ(-0.5f);
    quad.normals = QVector<QVector3D>(6, {0, 0, 1});
    QVector<QVector3D> uv;
    // Maps clip -1..1 to texture 0..1: x = -1 gives 0 and x = 1 gives 1, so the picture fills the
    // quad exactly once.
    for (const QVector3D& v : quad.vertices)
        uv.append({(v.x() + 1) / 2, (v.y() + 1) / 2, 0});
    quad.textureCoords = {uv};
    quad.numUVComponents = {2};
    return quad;
}

TEST_F(SceneRendererTest, OpaqueItemsShowTheirMaterialUnderConstantEnvironment)
{
    constexpr int size = 8;
    const int grey = 102;
    SceneRenderer::FrameInputs inputs = ConstantScene(size, grey);
    gl()->glDisable(GL_DEPTH_TEST);
    inputs.diffuseBrightness = 0.1f;

    const QColor d(200, 100, 50);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(d);
    ka::Material coloured;
    coloured.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(d));
    ka::Material textured;
    textured.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(picture, 0));
    for (ka::Material* m : {&coloured, &textured}) {
        // A black specular colour and zero shininess take highlights out of the result, leaving
        // the diffuse term that the expected value is computed from.
        m->SetSource(ka::Material::Specular, ka::Material::ColourSource(Qt::black));
        m->SetSource(ka::Material::Shininess, ka::Material::ColourSource(0.0f));
    }
    // Lossy texture compression could shift the colour that is compared below. The setting is
    // stored outside the test, so it is removed again at the end.
    QSettings().setValue(QStringLiteral("Preferences/3DOptions/CompressTextures"), false);

    SceneRenderer renderer;
    for (const ka::Material* material : {&coloured, &textured}) {
        ka::Model model = ListModel({ScreenQuad()});
        model.materials[0] = *material;
        for (qint64 frame : {1, 2}) {
            // The clear alpha is 0, so the later check for alpha 255 also shows that the quad was
            // drawn at all.
            gl()->glClearColor(0, 0, 0, 0);
            gl()->glClear(GL_COLOR_BUFFER_BIT);
            renderer.StartFrame(frame);
            renderer.UpdateModelBuffers(model);
            renderer.RebuildDrawLists(&model, {0}, ka::Viewport(), {}, {});
            ASSERT_EQ(renderer.OpaqueList().size(), 1u);
            renderer.DrawItemWithMaterial(*renderer.OpaqueList()[0], inputs, 0, {}, {});
            // The program is unbound before the purge, which may drop programs from the cache.
            ka::RenderContext::UseProgram({});
            renderer.PurgeCaches(frame);
            const QColor pixel = ReadPixels(size, size).pixelColor(size / 2, size / 2);
            const double g = grey / 255.0;
            // Grey 102 is 0.4 and the brightness 0.1 gives a mix weight of 0.6, so the factor is
            // 0.4 * 0.4 + 0.6 = 0.76. The diffuse colour 200, 100, 50 should then read as 152, 76,
            // 38.
            const double factor = g * (1 - 0.6) + 0.6; // mix(g, 1, 0.5 + b)
            EXPECT_NEAR(pixel.red(), d.red() * factor, 2.0) << frame;
            EXPECT_NEAR(pixel.green(), d.green() * factor, 2.0);
            EXPECT_NEAR(pixel.blue(), d.blue() * factor, 2.0);
            EXPECT_EQ(pixel.alpha(), 255);
        }
        EXPECT_EQ(renderer.Counters().texturesMade, 0) << "second frame";
        EXPECT_EQ(renderer.Counters().programsGenerated, 0);
        EXPECT_EQ(renderer.TextureCount(), material == &textured ? 1 : 0);
    }
    // One image as a colour and as a single-channel opacity map gets two textures.
    ka::Model both = ListModel({ScreenQuad()});
    both.materials[0] = textured;
    ka::Material::ColourSource opacity(picture, 0);
    both.materials[0].SetSource(ka::Material::Opacity, opacity);
    renderer.StartFrame(3);
    renderer.UpdateModelBuffers(both);
    renderer.RebuildDrawLists(&both, {0}, ka::Viewport(), {}, {});
    // Both lists are drawn, so the texture count does not depend on which list an item with an
    // opacity map lands in.
    for (const auto& item : renderer.OpaqueList())
        renderer.DrawItemWithMaterial(*item, inputs, 0, {}, {});
    for (const auto& item : renderer.TransparentList())
        renderer.DrawItemWithMaterial(*item, inputs, 0, {}, {});
    ka::RenderContext::UseProgram({});
    renderer.PurgeCaches(3);
    // The colour texture of the frames before is reused; the opacity map is made.
    EXPECT_EQ(renderer.Counters().texturesMade, 1);
    // The same image is held twice because its use is part of what tells textures apart, not just
    // its pixels.
    EXPECT_EQ(renderer.TextureCount(), 2);

    renderer.StartFrame(4);
    renderer.PurgeCaches(4);
    EXPECT_EQ(renderer.TextureCount(), 0);
    EXPECT_EQ(renderer.MeshProgramCount(), 0);
    QSettings().remove(QStringLiteral("Preferences/3DOptions/CompressTextures"));
}

TEST_F(SceneRendererTest, DrawSceneCostsNothingWhenUnchangedAndPurgesWhatItDoesNotDraw)
{
    constexpr int size = 8;
    SceneRenderer::SceneFrame frame;
    frame.inputs = ConstantScene(size, 102);

    // An opaque screen quad behind a glass quad over the right half.
    Mesh glass = ScreenQuad();
    // Moving the left corners to x = 0 leaves the glass over the right half. At z -0.6 against
    // -0.5 it has the smaller depth and lies in front of the opaque quad.
    for (QVector3D& v : glass.vertices)
        v = QVector3D(std::max(v.x(), 0.0f), v.y(), -0.6f);
    glass.materialIndex = 1;
    ka::Model model = ListModel({ScreenQuad(), glass});
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 50));
    model.materials[0].SetSource(ka::Material::Diffuse, ka::Material::ColourSource(picture, 0));
    model.materials[1].SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(0, 0, 255)));
    model.materials[1].SetSource(ka::Material::Opacity, ka::Material::ColourSource(0.5f));
    ASSERT_TRUE(model.materials[1].Transparent());

    SceneRenderer renderer;
    // Draws one frame through the single entry point and returns the buffers, programs and
    // textures made, as text such as "2 2 1", so one comparison covers all three.
    auto draw = [&](qint64 id, int count, bool keep) {
        gl()->glClearColor(0, 0, 0, 0);
        gl()->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        frame.frameId = id;
        frame.keepDrawLists = keep;
        renderer.DrawScene(&model, count, frame);
        const SceneRenderer::FrameCounters& c = renderer.Counters();
        return std::to_string(c.vertexBuffersBuilt) + " " + std::to_string(c.programsGenerated) + " " +
               std::to_string(c.texturesMade);
    };
    // Two meshes need two vertex buffers and their materials two programs. One texture is enough,
    // since the glass has a plain colour and a plain opacity.
    EXPECT_EQ(draw(1, 1, false), "2 2 1");
    const QImage first = ReadPixels(size, size);
    EXPECT_EQ(renderer.OpaqueList().size(), 1u);
    EXPECT_EQ(renderer.TransparentList().size(), 1u);
    // The glass is blended over the right half only.
    const QColor left = first.pixelColor(1, size / 2);
    // Column 1 lies in the left half and column 6 in the right, both away from the boundary at
    // column 4 and from the edges of the target.
    const QColor right = first.pixelColor(size - 2, size / 2);
    EXPECT_GT(left.red(), 100);
    EXPECT_LT(right.red(), left.red() - 20);
    EXPECT_GT(right.blue(), left.blue() + 20);

    // Mirrored and main pass of one frame, then an unchanged frame: nothing is made again.
    EXPECT_EQ(draw(2, 1, false), "0 0 0");
    // Same frame id with the lists kept: the second pass draws from the lists that the first one
    // built.
    EXPECT_EQ(draw(2, 1, true), "0 0 0");
    EXPECT_EQ(draw(3, 1, false), "0 0 0");
    EXPECT_EQ(ReadPixels(size, size), first);
    EXPECT_EQ(renderer.TextureCount(), 1);

    // A frame drawing nothing purges every cache.
    draw(4, 0, false);
    EXPECT_EQ(renderer.TextureCount(), 0);
    EXPECT_EQ(renderer.MeshProgramCount(), 0);
    EXPECT_FALSE(renderer.FindModelBuffers(uint(model.Id())));
    EXPECT_TRUE(renderer.OpaqueList().empty());
    ka::RenderContext::UseProgram({});
}

TEST_F(SceneRendererTest, UncompressedSettingUploadsPlainTextures)
{
    QImage picture(128, 128, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    auto compressedLevel = [this](const QSharedPointer<ka::Texture>& texture) {
        GLint compressed = 0;
        gl()->glBindTexture(GL_TEXTURE_2D, texture->Name());
        gl()->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        gl()->glBindTexture(GL_TEXTURE_2D, 0);
        return compressed != 0;
    };
    // Support is forced so that the setting alone decides the outcome. The override and the
    // setting outlast a single call, so both are undone before the checks.
    ka::Texture::OverrideSupport(1, 1, -1);
    QSettings().setValue(QStringLiteral("Preferences/3DOptions/CompressTextures"), false);
    const bool off = compressedLevel(SceneRenderer::ChannelTexture(0, 0, ka::Material::ColourSource(picture, 0), false));
    QSettings().remove(QStringLiteral("Preferences/3DOptions/CompressTextures"));
    // With the key removed the default applies, and the check below shows that the default is to
    // compress.
    const bool on = compressedLevel(SceneRenderer::ChannelTexture(0, 0, ka::Material::ColourSource(picture, 0), false));
    ka::Texture::OverrideSupport(-1, -1, -1);
    EXPECT_FALSE(off);
    EXPECT_TRUE(on);
}

TEST_F(SceneRendererTest, FlexibleModelDrawsHalfwayToItsAnimMesh)
{
    constexpr int size = 32;
    BindTarget(size, size);
    ka::RenderContext::SetViewport(QRect(0, 0, size, size));

    ka::Model model;
    model.meshes = {Rectangle(-1.0f, -0.5f)};
    model.animMeshes = {Rectangle(0.5f, 1.0f)};
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    SceneRenderer renderer;
    auto drawnColumns = [&](float interpolation) {
        model.metadata.interpolation = interpolation;
        // Going one past the current stamp makes each call a new frame, so the counters read
        // afterwards belong to the latest call.
        renderer.StartFrame(renderer.FrameStamp() + 1);
        renderer.UpdateModelBuffers(model);
        gl()->glClearColor(0, 0, 0, 0);
        gl()->glClear(GL_COLOR_BUFFER_BIT);
        const auto program = ka::ShaderProgram::Create(ka::testing::FlatColourVertexLines(),
                                                       ka::testing::FlatColourFragmentLines(), {});
        ka::RenderContext::UseProgram(program);
        program->SetUniform("u_colour", QColor(255, 255, 255));
        ka::RenderContext::Draw(0, renderer.FindModelBuffers(uint(model.Id()))->arrays[0]);
        ka::RenderContext::UseProgram({});
        const QImage image = ReadPixels(size, size);
        QString row;
        for (int x = 0; x < size; ++x)
            row += qRed(image.pixel(x, size / 2)) > 128 ? QLatin1Char('#') : QLatin1Char('.');
        return row.toStdString();
    };
    // Clip x -1..-0.5 covers columns 0-7; halfway, -0.25..0.25 covers 12-19; 0.5..1 covers 24-31.
    EXPECT_EQ(drawnColumns(0.0f), "########........................");
    // Halfway the left edge is (-1 + 0.5) / 2 = -0.25 and the right edge 0.25. Column = (x + 1) /
    // 2 * 32 gives 12 and 20, with 20 itself outside.
    EXPECT_EQ(drawnColumns(0.5f), "............########............");
    // A new interpolation value is enough to rebuild the one vertex buffer, with no reset asked
    // for.
    EXPECT_EQ(renderer.Counters().vertexBuffersBuilt, 1);
    EXPECT_EQ(drawnColumns(1.0f), "........................########");
}

} // namespace

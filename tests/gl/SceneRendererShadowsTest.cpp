/*
 * Exercises everything the scene renderer adds around the plain picture: shadow maps, ambient
 * occlusion, floor shadows, normal lines, paths, and the bounds they rely on. Most tests push a
 * target, set the camera with Look, build a frame with ShadowFrame and compare pixels at world
 * points found with Pixel. Others count rendered shadow maps to show when a map may be kept and
 * when it must be made again. Two tests need no GL context and check the matrices and bounds
 * directly.
 */
#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/SceneRenderer.h"
#include "gl/Texture.h"
#include "gl/Viewport.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/NodeModifier.h"
#include "scene/ShadowLight.h"
#include "scene/ShadowMap.h"
#include "scene/TimeLineFrame.h"

#include "gl/SceneRendererTestScenes.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>

namespace {

// Builds a light from its two angles in degrees, with 90 straight above and -90 straight below. An
// opacity of n blocks n / 100.2 of the light, so 100 still leaves a trace; softness runs from 0 to
// 100 in these tests.
ka::ShadowLight ShadowTestLight(int vertPos, int horizPos, int opacity, int softness = 0, int fade = 0)
{
    ka::ShadowLight light;
    light.vertPos = vertPos;
    light.horizPos = horizPos;
    light.opacity = opacity;
    light.softness = softness;
    light.fade = fade;
    return light;
}

/// A quad of half size s at height y facing down (normal -y): the camera above culls it, the
/// light above still sees it.
Mesh ShadowCeiling(float s, float y)
{
    // The grid lies in the xy plane facing +z. Putting its y into z turns the winding so that the
    // faces point down without touching the indices; the normals are set to agree.
    Mesh mesh = PassGrid(s, 0.0f);
    for (QVector3D& v : mesh.vertices)
        v = QVector3D(v.x(), y, v.y());
    for (QVector3D& n : mesh.normals)
        n = QVector3D(0, -1, 0);
    return mesh;
}

/// A quad of half size s at height y facing up, centred at (x, z).
Mesh ShadowPlate(float s, float y, float x = 0.0f, float z = 0.0f)
{
    // Using -y for z, unlike the ceiling, keeps the winding facing up, so a camera above sees the
    // plate.
    Mesh mesh = PassGrid(s, 0.0f);
    for (QVector3D& v : mesh.vertices)
        v = QVector3D(x + v.x(), y, z - v.y());
    for (QVector3D& n : mesh.normals)
        n = QVector3D(0, 1, 0);
    return mesh;
}

// Keeps the matrices of the last Look call, so that Pixel projects with the same camera the
// renderer draws with. Call PushTarget first, because the viewport takes its size from the target,
// then Look, and only then ShadowFrame or Pixel.
class SceneRendererShadowsTest : public SceneTargetFixture
{
protected:
    /// The camera at eye looking at centre, a perspective of fov degrees over the target.
    void Look(const QVector3D& eye, const QVector3D& centre, float fov, const QVector3D& up = {0, 1, 0})
    {
        QMatrix4x4 view;
        // The up vector must not be parallel to the viewing direction, so tests that look straight
        // down pass -z.
        view.lookAt(eye, centre, up);
        ka::RenderContext::SetMatrix(ka::RenderContext::View, view);
        m_viewport = ka::Viewport(QRect(0, 0, m_size, m_size), QRect(0, 0, m_size, m_size), {}, 0);
        m_projection = ka::PerspectiveMatrix(fov, 1.0f, 500.0f, m_viewport);
        ka::RenderContext::SetMatrix(ka::RenderContext::Projection, m_projection);
        m_fov = fov;
        m_view = view;
    }

    // The frame stores the pointers to the lights and the bounds and does not copy what they point
    // to. The caller keeps both alive, and changes made to them show in the next draw. A null
    // lights pointer means no shadows.
    SceneRenderer::SceneFrame ShadowFrame(const ka::ShadowMap* lights, const ka::AABoundingBox* bounds,
                                          bool floorVisible, int flags = 0)
    {
        SceneRenderer::SceneFrame frame = ConstantFrame(102);
        frame.viewport.SetFlags(flags);
        frame.fieldOfView = m_fov;
        frame.shadowLights = lights;
        frame.sceneBounds = bounds;
        frame.floorVisible = floorVisible;
        return frame;
    }

    /// The pixel of a world point (top row first).
    QPoint Pixel(const QVector3D& world) const
    {
        // Only meaningful for points in front of the camera, as w is divided by without a check. A
        // point on the axis of view has x = 0 and lands in the middle column, m_size / 2.
        const QVector4D clip = m_projection * m_view * QVector4D(world, 1.0f);
        return QPoint(int((clip.x() / clip.w() * 0.5f + 0.5f) * float(m_size)),
                      int((0.5f - clip.y() / clip.w() * 0.5f) * float(m_size)));
    }

    QMatrix4x4 m_projection;
    QMatrix4x4 m_view;
    ka::Viewport m_viewport;
    // The default holds only until Look sets the angle; it must match m_projection, since the
    // frame passes it on as its field of view.
    float m_fov = 45.0f;
};

// Runs the light matrices through steep angles and degenerate scenes, where a view matrix or a
// depth range could collapse.
TEST(SceneRendererShadowLightTest, LightViewKeepsAnUpAndANearPlaneForEveryLightAndScene)
{
    const ka::AABoundingBox box({-1, 0, -1}, {1, 2, 1});
    const ka::AABoundingBox point({2, 3, 4}, {2, 3, 4});
    struct Case
    {
        int vertPos;
        int horizPos;
        ka::AABoundingBox bounds;
        QVector3D up;
    };
    // Straight above or below, the light looks along y, so y cannot serve as its up and z is
    // expected instead. The scenes include a box shrunk to one point and an invalid box, which
    // have no size from which to take a depth range.
    const Case cases[] = {
        {45, 0, box, {0, 1, 0}},         {90, 0, box, {0, 0, 1}},         {90, 30, box, {0, 0, 1}},
        {-90, 0, box, {0, 0, 1}},        {90, 0, point, {0, 0, 1}},       {60, 120, point, {0, 1, 0}},
        {90, 0, ka::AABoundingBox(), {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertPos " << c.vertPos << " horizPos " << c.horizPos);
        const SceneRenderer::ShadowLightView view = SceneRenderer::ShadowLightMatrices(
            ShadowTestLight(c.vertPos, c.horizPos, 50), c.bounds);
        EXPECT_EQ(view.up, c.up);
        EXPECT_GE(view.nearPlane, 0.1f);
        EXPECT_GT(view.farPlane, view.nearPlane);
        // Stops at the first value that is not finite, as the projected centre would mean nothing
        // after that.
        for (int i = 0; i < 16; ++i) {
            ASSERT_TRUE(std::isfinite(view.view.constData()[i]));
            ASSERT_TRUE(std::isfinite(view.projection.constData()[i]));
        }
        // The scene's centre lies straight ahead of the light, inside its depth range.
        const QVector3D centre = c.bounds.valid ? c.bounds.Centre() : QVector3D();
        // In the light's space it looks along -z, so the depth of the centre is -z and must fall
        // between the two planes.
        const QVector3D seen = view.view.map(centre);
        EXPECT_NEAR(seen.x(), 0.0f, 1e-3f);
        EXPECT_NEAR(seen.y(), 0.0f, 1e-3f);
        EXPECT_GT(-seen.z(), view.nearPlane);
        EXPECT_LT(-seen.z(), view.farPlane);
    }
    // Straight above, the light looks down.
    const SceneRenderer::ShadowLightView above = SceneRenderer::ShadowLightMatrices(ShadowTestLight(90, 0, 50), box);
    EXPECT_NEAR(above.direction.y(), -1.0f, 1e-5f);
    // The box ends at y = 2, so the light has to stand above it.
    EXPECT_GT(above.eye.y(), 2.0f);
}

// Checks the bounds of a node tree with its transforms, then which local axis counts as up after a
// rotation.
TEST(SceneRendererOverlayTest, NodeBoundsAndDominantUpAxis)
{
    ka::Model model = PassScene({PassBox(1.0f), PassBox(0.5f)}, {PassMatte(Qt::white), PassMatte(Qt::white)});
    model.nodes[1].transformation.translate(3, 0, 0);
    // The fold mesh on this node would reach from -1 to 1 after scaling. If it were counted, the
    // lowest x below would be -1 and not 2.
    model.nodes[2].transformation.scale(2.0f);
    model.meshes[1].flags = 0x4; // a fold mesh outside a fold node adds nothing
    QHash<int, QMatrix4x4> transforms;
    QMatrix4x4 lift;
    lift.translate(0, 5, 0);
    transforms.insert(model.nodes[1].Id(), lift);
    // The extra transform is combined with the node's own: a shift of 3 in x and of 5 in y puts
    // the box of half size 1 at 2..4 and 4..6.
    const ka::AABoundingBox box = SceneRenderer::NodeBounds(model, model.nodes[0], QMatrix4x4(), transforms);
    ASSERT_TRUE(box.valid);
    EXPECT_EQ(box.minima, QVector3D(2, 4, -1));
    EXPECT_EQ(box.maxima, QVector3D(4, 6, 1));

    struct Case
    {
        QVector3D axis;
        float angle;
        QVector2D expected;
    };
    // The expected value is the x and y of the local axis that the rotation turns towards world
    // up, negated. A turn of 90 degrees about z raises the local x axis, hence (-1, 0); a turn of
    // -90 degrees about x raises the local z axis, which leaves (0, 0).
    const Case cases[] = {
        {{0, 0, 1}, 0, {0, -1}}, {{0, 0, 1}, 90, {-1, 0}}, {{1, 0, 0}, -90, {0, 0}}, {{0, 1, 0}, 90, {0, -1}}};
    for (const Case& c : cases) {
        QMatrix4x4 world;
        world.rotate(c.angle, c.axis);
        EXPECT_EQ(SceneRenderer::DominantUpAxis(world), c.expected) << c.angle;
    }
}

// Draws the same scene with and without a light and compares floor points around the box.
TEST_F(SceneRendererShadowsTest, BoxAboveTheFloorShadowsTheFarSideOnly)
{
    PushTarget(64);
    // Seen from the side (+x), so that the floor on both sides of the box shows.
    Look({10, 12, 0}, {0, 0.5f, 0}, 45);
    ka::Model model = PassScene({PassBox(1.0f)}, {PassMatte(QColor(230, 160, 90))});
    model.nodes[1].transformation.translate(0, 2, 0);
    ka::AABoundingBox bounds = SceneRenderer::SceneBounds(&model, 1, {});
    // The raised box starts at y = 1. The extra point takes the bounds down to y = 0, the height
    // at which the floor is probed below.
    bounds.AddPoint(0, 0, 0);
    const ka::ShadowMap lights(QStringLiteral("one"), {ShadowTestLight(60, 0, 60, 30, 0)});

    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame plain = ShadowFrame(nullptr, &bounds, true);
    const QImage unshadowed = Draw(renderer, model, plain, QColor(200, 200, 200));
    SceneRenderer::SceneFrame frame = ShadowFrame(&lights, &bounds, true);
    const QImage image = Draw(renderer, model, frame, QColor(200, 200, 200));
    // One light needs one map.
    EXPECT_EQ(renderer.Counters().shadowMapsRendered, 1);
    EXPECT_TRUE(ka::testing::MatchesGolden(image, QStringLiteral("gl"), QStringLiteral("shadow-box"), 3, 8));

    // The light comes from +z and above: the floor on the -z side darkens, the floor on the +z
    // side and beside the box stays as it was.
    for (const QVector3D& lit : {QVector3D(0, 0, 2.5f), QVector3D(3.5f, 0, 0), QVector3D(-3.5f, 0, -1.5f)}) {
        const QPoint p = Pixel(lit);
        EXPECT_NEAR(qRed(image.pixel(p)), qRed(unshadowed.pixel(p)), 1) << lit.x() << " " << lit.z();
    }
    // With the light 60 degrees up, taken as parallel rays, a point at height h is shifted by h /
    // tan 60 towards -z. The box's far edge at y = 3 and z = -1 lands near z = -2.7, so z = -2
    // lies in the shadow.
    const QPoint far = Pixel({0, 0, -2.0f});
    // Where no shadow falls the floor shows the plain background value of 200.
    EXPECT_EQ(qRed(unshadowed.pixel(far)), 200);
    EXPECT_LT(qRed(image.pixel(far)), 200 - 40);
}

// Checks how much light is left under a ceiling for one and for two lights. The camera looks from
// above and culls the ceiling, so the middle pixel shows the floor below it.
TEST_F(SceneRendererShadowsTest, BlockedAmountsFollowOpacityAndLightsSubtractToZero)
{
    PushTarget(32);
    Look({0, 12, 0}, {0, 0, 0}, 40, {0, 0, -1});
    const ka::Model model = PassScene({ShadowCeiling(3.0f, 2.0f)}, {PassMatte(Qt::white)});
    const ka::AABoundingBox bounds({-3, 0, -3}, {3, 2, 3});
    struct Case
    {
        QVector<int> opacities;
        double light;
    };
    // Each light takes its opacity / 100.2 away from the whole: 50 leaves 0.501, two of 30 leave
    // 0.401. Two of 60 would take away 1.198, and the result stops at zero.
    const Case cases[] = {
        {{100}, 1 - 100 / 100.2}, {{50}, 1 - 50 / 100.2}, {{25}, 1 - 25 / 100.2},
        {{30, 30}, 1 - 2 * 30 / 100.2}, {{60, 60}, 0.0},
    };
    SceneRenderer renderer;
    renderer.InitialiseGL();
    const QPoint centre(16, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opacities.size() << " lights of " << c.opacities[0]);
        QVector<ka::ShadowLight> list;
        for (int opacity : c.opacities)
            list.append(ShadowTestLight(90, 0, opacity));
        const ka::ShadowMap lights(QStringLiteral("lights"), list);
        SceneRenderer::SceneFrame frame = ShadowFrame(&lights, &bounds, true);
        const QImage image = Draw(renderer, model, frame, QColor(255, 255, 255));
        // The floor under the ceiling: white times the light left; each light rounds once to 8 bits.
        EXPECT_NEAR(qRed(image.pixel(centre)), 255 * c.light, c.opacities.size() + 0.5);
        // The map entry holds the opacity already divided by 100.2, for example 0.499 for 50.
        EXPECT_NEAR(renderer.ShadowMapEntries()[0].opacity, c.opacities[0] / 100.2f, 1e-6f);
        // Far outside the ceiling's shadow the floor keeps the light.
        EXPECT_EQ(qRed(image.pixel(1, 1)), 255);
    }
}

// Compares three places with an unshadowed picture: a plate inside the light's view, one far
// outside it, and the bare floor.
TEST_F(SceneRendererShadowsTest, FacesAwayOutsideTheMapAndWithoutTheFloor)
{
    PushTarget(64);
    // From a height of 60 with a 60 degree view about 34.6 units show on either side, enough for
    // the plate at x = 26.
    Look({0, 60, 0}, {0, 0, 0}, 60, {0, 0, -1});
    // A ceiling far wider than the light's view blocks every texel of the map, even its edge.
    const ka::Model model = PassScene({ShadowCeiling(60.0f, 2.0f), ShadowPlate(4.0f, 0.0f), ShadowPlate(3.0f, 0.0f, 26.0f)},
                                      {PassMatte(Qt::white), PassMatte(Qt::white), PassMatte(Qt::white)});
    // The bounds cover the inner plate only, and the light's view is fitted to them. The far plate
    // is thus outside the map while still below the ceiling; if a lookup beyond the map took the
    // edge texel, it would wrongly turn dark.
    const ka::AABoundingBox bounds({-4, 0, -4}, {4, 2, 4});
    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame plain = ShadowFrame(nullptr, &bounds, false);
    const QImage base = Draw(renderer, model, plain, QColor(255, 255, 255));
    const QPoint inside = Pixel({0, 0, 0});
    const QPoint outside = Pixel({26, 0, 0});
    // The inner plate ends at x = -4, so this point shows the floor.
    const QPoint floor = Pixel({-7.5f, 0, 0});
    ASSERT_LT(qRed(base.pixel(inside)), 250) << "the plate is drawn";

    struct Case
    {
        int vertPos;
        bool floorVisible;
        double insideLight;
        double outsideLight;
        bool floorShadowed;
    };
    // About 0.501, the light left by a single light of opacity 50.
    const double half = 1 - 50 / 100.2;
    const Case cases[] = {
        // From above: the plate under the ceiling is blocked, the one beyond the light's view is not,
        // and the floor only shadows when it is visible.
        {90, false, half, 1, false},
        {90, true, half, 1, true},
        // From below every plate faces away: fully shadowed wherever it lies.
        {-90, false, half, half, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertPos " << c.vertPos << " floor " << c.floorVisible);
        const ka::ShadowMap lights(QStringLiteral("one"), {ShadowTestLight(c.vertPos, 0, 50)});
        SceneRenderer::SceneFrame frame = ShadowFrame(&lights, &bounds, c.floorVisible);
        const QImage image = Draw(renderer, model, frame, QColor(255, 255, 255));
        // The plates are shaded themselves, so the light left is applied to the value of the
        // unshadowed picture and not to white.
        EXPECT_NEAR(qRed(image.pixel(inside)), qRed(base.pixel(inside)) * c.insideLight, 2.0);
        EXPECT_NEAR(qRed(image.pixel(outside)), qRed(base.pixel(outside)) * c.outsideLight, 2.0);
        if (c.floorShadowed)
            EXPECT_LT(qRed(image.pixel(floor)), 255 - 10);
        else
            EXPECT_GE(qRed(image.pixel(floor)), 253) << "at most the blur's tail of the plate's shadow";
    }
}

// Measures how many pixels the edge of a shadow takes for the lowest and the highest softness.
TEST_F(SceneRendererShadowsTest, SoftnessWidensTheBlurStepFromOneToFourTexels)
{
    PushTarget(64);
    Look({0, 12, 0}, {0, 0, 0}, 40, {0, 0, -1});
    // The plate receives the shadow: unlike the floor's, it does not fade towards the edge.
    const ka::Model model = PassScene({ShadowCeiling(1.5f, 2.0f), ShadowPlate(8.0f, 0.0f)},
                                      {PassMatte(Qt::white), PassMatte(Qt::white)});
    const ka::AABoundingBox bounds({-1.5f, 0, -1.5f}, {1.5f, 2, 1.5f});
    SceneRenderer renderer;
    renderer.InitialiseGL();
    // The width of the shadow's edge along the middle row: pixels between 10 % and 90 % of the
    // step from shadow to light.
    auto edgeWidth = [&](int softness, float& step) {
        const ka::ShadowMap lights(QStringLiteral("one"), {ShadowTestLight(90, 0, 100, softness)});
        SceneRenderer::SceneFrame frame = ShadowFrame(&lights, &bounds, false);
        const QImage image = Draw(renderer, model, frame, QColor(255, 255, 255));
        // Hands back the blur step the renderer derived from the softness, which the caller checks
        // next to the measured width.
        step = renderer.ShadowMapEntries()[0].softness;
        // Column 32 lies in the middle of the shadow and column 62 in full light near the right
        // border. They are the two ends of the scale, and they have to differ for the division
        // below.
        const int dark = qRed(image.pixel(32, 32));
        const int lit = qRed(image.pixel(62, 32));
        int width = 0;
        for (int x = 32; x < 64; ++x) {
            // Scales the brightness so that 0 is full shadow and 1 full light; only pixels
            // strictly between 0.1 and 0.9 count as edge.
            const double f = double(qRed(image.pixel(x, 32)) - dark) / double(lit - dark);
            if (f > 0.1 && f < 0.9)
                ++width;
        }
        return width;
    };
    float sharpStep = 0.0f;
    float softStep = 0.0f;
    const int sharp = edgeWidth(0, sharpStep);
    const int soft = edgeWidth(100, softStep);
    EXPECT_EQ(sharpStep, 1.0f);
    EXPECT_EQ(softStep, 4.0f);
    EXPECT_GE(sharp, 1);
    EXPECT_LE(sharp, 4);
    // The ranges 1..4 and 8..14 do not overlap, so passing both also proves that the soft edge is
    // the wider one.
    EXPECT_GE(soft, 8);
    EXPECT_LE(soft, 14);
}

// Over an empty background a shadow cannot darken anything, so it has to be written as black with
// its strength in alpha: 255 x 50 / 100.2 is about 127.
TEST_F(SceneRendererShadowsTest, TransparentBackgroundShadowIsBlackWithTheAmountAsAlpha)
{
    PushTarget(32);
    Look({0, 12, 0}, {0, 0, 0}, 40, {0, 0, -1});
    const ka::Model model = PassScene({ShadowCeiling(3.0f, 2.0f)}, {PassMatte(Qt::white)});
    const ka::AABoundingBox bounds({-3, 0, -3}, {3, 2, 3});
    const ka::ShadowMap lights(QStringLiteral("one"), {ShadowTestLight(90, 0, 50)});
    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame frame = ShadowFrame(&lights, &bounds, true, ka::Viewport::KeepAlpha);
    const QImage image = Draw(renderer, model, frame, QColor(0, 0, 0, 0));
    const QRgb shadowed = image.pixel(16, 16);
    EXPECT_EQ(qRed(shadowed), 0);
    EXPECT_EQ(qGreen(shadowed), 0);
    EXPECT_EQ(qBlue(shadowed), 0);
    EXPECT_NEAR(qAlpha(shadowed), 255 * 50 / 100.2, 2.0);
    EXPECT_EQ(image.pixel(1, 1), qRgba(0, 0, 0, 0)) << "unshadowed empty pixels stay empty";
}

// Changes one input after another on a single renderer and counts the shadow maps made each time.
// Pictures from kept maps are compared exactly with those of a new renderer, so a stale map would
// show.
TEST_F(SceneRendererShadowsTest, UnchangedFramesKeepTheirShadowMapsAndMatchFreshOnes)
{
    PushTarget(48);
    Look({0, 9, 9}, {0, 0.5f, 0}, 45);
    ka::Model model = PassScene({PassBox(1.0f), PassSphere({2.5f, 1.0f, 0}, 1.0f)},
                                {PassMatte(QColor(230, 160, 90)), PassMatte(QColor(90, 160, 230))});
    model.nodes[1].transformation.translate(0, 1.5f, 0);
    ka::AABoundingBox bounds({-4, 0, -4}, {4, 3, 4});
    ka::ShadowMap lights(QStringLiteral("two"), {ShadowTestLight(60, 0, 60, 30), ShadowTestLight(45, 90, 40, 60)});

    SceneRenderer renderer;
    renderer.InitialiseGL();
    // The frame points at the local lights and bounds, so the edits further down reach the next
    // draw without building another frame.
    SceneRenderer::SceneFrame frame = ShadowFrame(&lights, &bounds, true);
    Draw(renderer, model, frame, QColor(200, 200, 200));
    EXPECT_EQ(renderer.Counters().shadowMapsRendered, 2);
    const QImage kept = Draw(renderer, model, frame, QColor(200, 200, 200));
    EXPECT_EQ(renderer.Counters().shadowMapsRendered, 0);
    EXPECT_EQ(renderer.Counters().vertexBuffersBuilt, 0);
    EXPECT_EQ(renderer.Counters().indexBuffersBuilt, 0);

    // Draws with a renderer that has no caches, which gives the picture to expect when nothing is
    // reused.
    auto fresh = [&](const ka::Model& m) {
        SceneRenderer other;
        other.InitialiseGL();
        SceneRenderer::SceneFrame again = ShadowFrame(&lights, &bounds, true);
        return Draw(other, m, again, QColor(200, 200, 200));
    };
    EXPECT_EQ(kept, fresh(model));

    // Moving one node renders each map once; the picture is the one rendered from scratch.
    frame.nodeTransforms.insert(model.nodes[2].Id(), QMatrix4x4(1, 0, 0, -0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    // The matrix constructor takes its values row by row, so the -0.5 is a shift along x. It moves
    // the sphere seen by both lights, and both maps are made again.
    const QImage moved = Draw(renderer, model, frame, QColor(200, 200, 200));
    EXPECT_EQ(renderer.Counters().shadowMapsRendered, 2);
    EXPECT_NE(moved, kept);
    {
        // Repeats the fresh drawing with the moved node, since the helper above builds its frame
        // without node transforms.
        SceneRenderer other;
        other.InitialiseGL();
        SceneRenderer::SceneFrame again = ShadowFrame(&lights, &bounds, true);
        again.nodeTransforms = frame.nodeTransforms;
        EXPECT_EQ(moved, Draw(other, model, again, QColor(200, 200, 200)));
    }

    // Opacity changes no depth; a light's angle and the bounds do (that light's map only).
    lights.lights[0].opacity = 90;
    // Opacity is applied when the map is read, so the picture changes while the depths stay valid.
    const QImage darker = Draw(renderer, model, frame, QColor(200, 200, 200));
    EXPECT_EQ(renderer.Counters().shadowMapsRendered, 0);
    EXPECT_NE(darker, moved);
    lights.lights[1].horizPos = 100;
    Draw(renderer, model, frame, QColor(200, 200, 200));
    EXPECT_EQ(renderer.Counters().shadowMapsRendered, 1);
    // Raises the top of the bounds from 3 to 4. Every light's view is fitted to the bounds, so
    // both maps are out of date.
    bounds.AddPoint(0, 4, 0);
    Draw(renderer, model, frame, QColor(200, 200, 200));
    EXPECT_EQ(renderer.Counters().shadowMapsRendered, 2);
    // A rebuilt vertex buffer counts as new geometry.
    renderer.ResetVertexBuffers({uint(model.Id())});
    Draw(renderer, model, frame, QColor(200, 200, 200));
    EXPECT_EQ(renderer.Counters().shadowMapsRendered, 2);
    // Without bounds, or in wireframe, no shadow is drawn.
    frame.sceneBounds = nullptr;
    // The lights are still set, but without bounds no view can be fitted to the scene, and the
    // picture must equal one drawn with no lights at all.
    const QImage none = Draw(renderer, model, frame, QColor(200, 200, 200));
    EXPECT_EQ(renderer.Counters().shadowMapsRendered, 0);
    SceneRenderer::SceneFrame unshadowed = ShadowFrame(nullptr, nullptr, true);
    unshadowed.nodeTransforms = frame.nodeTransforms;
    EXPECT_EQ(none, Draw(renderer, model, unshadowed, QColor(200, 200, 200)));
    // A set without lights (a shadow map file may hold none) darkens nothing.
    lights.lights.clear();
    // The bounds are put back, so that only the empty set of lights can explain the missing
    // shadow.
    frame.sceneBounds = &bounds;
    EXPECT_EQ(Draw(renderer, model, frame, QColor(200, 200, 200)), none);
}

// Draws each frame twice, once with sorted transparency and once without. The two passes hold the
// same items in a different order, and that order must not count as changed geometry.
TEST_F(SceneRendererShadowsTest, ReflectionAndMainPassOfOneFrameShareTheShadowMaps)
{
    PushTarget(32);
    Look({0, 9, 9}, {0, 0.5f, 0}, 45);
    // Two glass spheres, listed far to near in the reflection pass and in model order otherwise.
    ka::Model model = PassScene({PassBox(1.0f), PassSphere({0, 1, 3}, 0.7f), PassSphere({0, 1, -3}, 0.7f)},
                                {PassMatte(Qt::white), PassMatte(Qt::red, 0.5f), PassMatte(Qt::blue, 0.5f)});
    const ka::AABoundingBox bounds({-4, -1, -4}, {4, 3, 4});
    const ka::ShadowMap lights(QStringLiteral("one"), {ShadowTestLight(60, 0, 60)});
    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame mirrored = ShadowFrame(&lights, &bounds, true, ka::Viewport::SortedTransparency);
    SceneRenderer::SceneFrame main = ShadowFrame(&lights, &bounds, true);
    for (int frameId = 1; frameId <= 3; ++frameId) {
        SCOPED_TRACE(frameId);
        // Both passes carry the same frame id, which makes them parts of one frame.
        mirrored.frameId = frameId;
        main.frameId = frameId;
        renderer.DrawScene(&model, 1, mirrored);
        ASSERT_TRUE(renderer.IsTransparentListSorted());
        renderer.DrawScene(&model, 1, main);
        // The count covers both passes: the single light's map is rendered once in frame 1 and
        // then kept for frames 2 and 3.
        EXPECT_EQ(renderer.Counters().shadowMapsRendered, frameId == 1 ? 1 : 0);
    }
}

// Checks the two cases in which ambient occlusion must leave the picture as it was: opacity zero,
// and a scene that is flat.
TEST_F(SceneRendererShadowsTest, OcclusionOfAFlatFloorIsNoneAndOfNothingChangesNothing)
{
    PushTarget(48);
    Look({0, 30, 0}, {0, 0, 0}, 40, {0, 0, -1});
    const ka::Model model = PassScene({ShadowPlate(6.0f, 0.0f)}, {PassMatte(QColor(200, 180, 160))});
    const ka::AABoundingBox bounds = SceneRenderer::SceneBounds(&model, 1, {});
    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame plain = ShadowFrame(nullptr, &bounds, true);
    const QImage base = Draw(renderer, model, plain, QColor(120, 140, 160));
    SceneRenderer::SceneFrame frame = plain;
    frame.ambientOcclusion = true;
    // Opacity 0 multiplies by exactly 1.
    frame.occlusionOpacity = 0.0f;
    EXPECT_EQ(Draw(renderer, model, frame, QColor(120, 140, 160)), base);
    // The plate and the floor lie in one plane: no sample darkens another.
    frame.occlusionOpacity = 1.0f;
    const QImage flat = Draw(renderer, model, frame, QColor(120, 140, 160));
    ASSERT_TRUE(renderer.AmbientOcclusionTexture());
    int worst = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            // The shifts pick blue, green and red out of the packed pixel; alpha is left out. The
            // largest difference over all pixels is kept, and one step of rounding is allowed.
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(int((base.pixel(x, y) >> shift) & 0xff) -
                                                 int((flat.pixel(x, y) >> shift) & 0xff)));
        }
    }
    EXPECT_LE(worst, 1);
}

// Places a box on the floor, compares the floor next to it with the floor farther away, and
// repeats this over an empty background and at another target size.
TEST_F(SceneRendererShadowsTest, BoxOnTheFloorDarkensItsContactLine)
{
    PushTarget(64);
    Look({0, 22, 34}, {0, 3, 0}, 40);
    ka::Model model = PassScene({PassBox(5.0f)}, {PassMatte(QColor(230, 160, 90))});
    // Raising the box of half size 5 by 5 puts its underside exactly on y = 0.
    model.nodes[1].transformation.translate(0, 5, 0);
    const ka::AABoundingBox bounds = SceneRenderer::SceneBounds(&model, 1, {});
    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame frame = ShadowFrame(nullptr, &bounds, true);
    frame.ambientOcclusion = true;
    frame.occlusionOpacity = 1.0f;
    const QImage image = Draw(renderer, model, frame, QColor(220, 220, 220));
    EXPECT_TRUE(ka::testing::MatchesGolden(image, QStringLiteral("gl"), QStringLiteral("occlusion-box"), 3, 8));
    // The front face stands at z = 5, so this point is 0.6 in front of it, while the other is 7
    // units away and out of reach of the occlusion.
    const QPoint contact = Pixel({0, 0, 5.6f});
    const QPoint away = Pixel({0, 0, 12.0f});
    EXPECT_EQ(qRed(image.pixel(away)), 220);
    EXPECT_LT(qRed(image.pixel(contact)), 220 - 20);

    // With a transparent background the occluded empty pixel is black with alpha 1 - r.
    SceneRenderer::SceneFrame alpha = frame;
    alpha.viewport.SetFlags(ka::Viewport::KeepAlpha);
    const QImage clear = Draw(renderer, model, alpha, QColor(0, 0, 0, 0));
    const QImage white = Draw(renderer, model, frame, QColor(255, 255, 255));
    const QRgb occluded = clear.pixel(contact);
    EXPECT_EQ(qRed(occluded) + qGreen(occluded) + qBlue(occluded), 0);
    EXPECT_GT(qAlpha(occluded), 20);
    // Over white the pixel is 255 x r, where r is the light left, so the alpha of the empty pixel
    // must be 255 minus that value.
    EXPECT_NEAR(qAlpha(occluded), 255 - qRed(white.pixel(contact)), 2);
    EXPECT_EQ(clear.pixel(away), qRgba(0, 0, 0, 0));

    // A new size makes the term's target again before it is computed: the picture is the one a
    // fresh renderer makes at that size.
    PushTarget(40);
    // Look is called again because the viewport and the projection depend on the target's size.
    Look({0, 22, 34}, {0, 3, 0}, 40);
    SceneRenderer::SceneFrame resized = ShadowFrame(nullptr, &bounds, true);
    resized.ambientOcclusion = true;
    resized.occlusionOpacity = 1.0f;
    const QImage small = Draw(renderer, model, resized, QColor(220, 220, 220));
    ASSERT_TRUE(renderer.AmbientOcclusionTexture());
    EXPECT_EQ(renderer.AmbientOcclusionTexture()->Width(), 40);
    EXPECT_EQ(renderer.AmbientOcclusionTexture()->Height(), 40);
    SceneRenderer other;
    other.InitialiseGL();
    EXPECT_EQ(small, Draw(other, model, resized, QColor(220, 220, 220)));
}

// Checks the length of the normal lines on a scaled node, then how a large number of lines is
// split into draws.
TEST_F(SceneRendererShadowsTest, NormalLinesAreFiveWorldUnitsLongAndBatchedByFiveHundred)
{
    PushTarget(64);
    // Half a world unit per pixel, x from -8 to 24.
    ka::RenderContext::SetMatrix(ka::RenderContext::Projection, ka::OrthoMatrix(-8, 24, -16, 16, -50, 50));
    ka::RenderContext::SetMatrix(ka::RenderContext::View, QMatrix4x4());
    // A triangle seen edge on, its normals along +x, on a node scaled by 2.
    Mesh mesh;
    // The triangle lies in the plane x = 0 and is seen edge on, so it covers no pixels and the
    // green ones come from its normals.
    mesh.vertices = {{0, 0, 0}, {0, 0, -1}, {0, -4, 0}};
    mesh.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.primitiveTypes = 4;
    ka::Model model = PassScene({mesh}, {PassMatte(Qt::white)});
    // The scale moves the vertices but must not stretch the lines: 5 units are 10 pixels, whereas
    // a scaled line would take 20.
    model.nodes[1].transformation.scale(2.0f);

    SceneRenderer renderer;
    renderer.InitialiseGL();
    SceneRenderer::SceneFrame frame = ConstantFrame(102);
    frame.viewport.SetFlags(ka::Viewport::DrawNormals);
    const QImage image = Draw(renderer, model, frame);
    // Three vertices give three lines in a single batch.
    EXPECT_EQ(renderer.Counters().lineBatches, QVector<int>({3}));
    // The top vertex's line: row 32, from x = 0 (pixel 16) to x = 5 (pixel 26).
    int green = 0;
    for (int x = 0; x < 64; ++x) {
        // y = 0 falls on the border between rows 31 and 32, and either row may receive the line,
        // so both are searched and a column counts once.
        if (image.pixel(x, 31) == qRgba(0, 255, 0, 255) || image.pixel(x, 32) == qRgba(0, 255, 0, 255))
            ++green;
    }
    EXPECT_GE(green, 9);
    EXPECT_LE(green, 11);

    // 600 vertices: a batch of 500 lines, then one of 100.
    Mesh many;
    for (int i = 0; i < 600; ++i) {
        many.vertices.append({0, float(i) * 0.01f, 0});
        many.normals.append({0, 0, 1});
    }
    // A frame id not used before sets the counters back, so only the batches of the next call are
    // listed.
    renderer.StartFrame(frame.frameId + 100);
    renderer.DrawNormalLines(0.0f, 1.0f, many.vertices, many.vertices, many.normals, many.normals, Qt::green);
    EXPECT_EQ(renderer.Counters().lineBatches, QVector<int>({500, 100}));
}

// Draws a path of one point and a path of two points, checking the line count and the pixels of
// the cross and of the join.
TEST_F(SceneRendererShadowsTest, PathsDrawCrossesAndTheirJoins)
{
    PushTarget(64);
    ka::RenderContext::SetMatrix(ka::RenderContext::Projection, ka::OrthoMatrix(-16, 16, -16, 16, -50, 50));
    ka::RenderContext::SetMatrix(ka::RenderContext::View, QMatrix4x4());
    SceneRenderer renderer;
    renderer.InitialiseGL();
    const QRgb red = qRgba(255, 0, 0, 255);
    struct Case
    {
        QVector<QVector3D> points;
        QVector<int> batches;
        bool joined;
    };
    // Each point adds a cross of two lines and each pair of neighbours one joining line: one point
    // gives 2, two points give 2 + 2 + 1 = 5, all in one batch.
    const Case cases[] = {{{{-6, -6, 0}}, {2}, false}, {{{-6, -6, 0}, {6, 6, 0}}, {5}, true}};
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        ka::RenderContext::ClearColour(0, QColor(0, 0, 0, 255));
        // Each case gets its own frame id, so the line count of the first is not added to the
        // second.
        renderer.StartFrame(10 + i);
        renderer.DrawPath(c.points, Qt::red);
        EXPECT_EQ(renderer.Counters().lineBatches, c.batches);
        const QImage image = ReadPixels(64, 64);
        // The first cross's arms (2 pixels per unit, centre at pixel (20, 44)) and the middle of
        // the join.
        int arms = 0;
        // Searches a band three pixels wide along both arms, as a line may be drawn one pixel to
        // the side. Full arms give 2 x 9 = 18 hits; 14 allows for short ends.
        for (int d = -4; d <= 4; ++d) {
            for (int w = -1; w <= 1; ++w)
                arms += (image.pixel(20 + d, 44 + w) == red) + (image.pixel(20 + w, 44 + d) == red);
        }
        EXPECT_GE(arms, 14);
        bool join = false;
        // The join runs from (-6, -6) to (6, 6) and passes through the origin, which is at pixel
        // (32, 32); a small block around it is searched.
        for (int y = 30; y <= 33; ++y) {
            for (int x = 30; x <= 33; ++x)
                join |= image.pixel(x, y) == red;
        }
        EXPECT_EQ(join, c.joined);
    }
}

// Computes the bounds on the GPU for two models with rotated, scaled and animated nodes, and
// expects the box the CPU code finds for the same matrices.
TEST_F(SceneRendererShadowsTest, GpuBoundsEqualTheSceneBounds)
{
    PushTarget(8);
    SceneRenderer renderer;
    renderer.InitialiseGL();
    EXPECT_FALSE(renderer.GpuBounds().valid) << "nothing computed yet";

    ka::Model models[2] = {
        PassScene({PassBox(1.0f), PassSphere({1.7f, 0.2f, 0.6f}, 0.8f)}, {PassMatte(Qt::white), PassMatte(Qt::red)}),
        PassScene({PassGrid(2.0f, 0.5f, 3)}, {PassMatte(Qt::blue)}),
    };
    models[0].nodes[1].transformation.rotate(30, 0, 1, 0);
    models[0].nodes[1].transformation.translate(-2, 1, 0);
    models[1].nodes[0].transformation.translate(5, -3, 1);
    models[1].nodes[0].transformation.scale(1.5f);
    ka::TimeLineFrame frame;
    QMatrix4x4 turn;
    turn.rotate(40, 1, 0, 1);
    // Moves the sphere's node through the time line frame; the CPU call below is given the same
    // matrices, so both sides see the same pose.
    frame.nodeMatrices.insert(models[0].nodes[2].Id(), turn);

    renderer.ComputeGpuBounds(models, 2, frame);
    const ka::AABoundingBox gpu = renderer.GpuBounds();
    const ka::AABoundingBox cpu = SceneRenderer::SceneBounds(models, 2, frame.nodeMatrices);
    // The corners of an invalid box mean nothing, so the test stops here before comparing them.
    ASSERT_TRUE(gpu.valid);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(gpu.minima[k], cpu.minima[k], 1e-4f) << k;
        EXPECT_NEAR(gpu.maxima[k], cpu.maxima[k], 1e-4f) << k;
    }

    // Hidden meshes are left out.
    models[1].meshes[0].flags = 0x2;
    renderer.ComputeGpuBounds(models, 2, frame);
    const ka::AABoundingBox first = SceneRenderer::SceneBounds(models, 1, frame.nodeMatrices);
    const ka::AABoundingBox hidden = renderer.GpuBounds();
    // The second model reaches x = 5 + 1.5 x 2 = 8 and y = -3 - 3 = -6, well beyond the first on
    // both sides. These two values can only match if its hidden mesh was left out.
    EXPECT_NEAR(hidden.maxima.x(), first.maxima.x(), 1e-4f);
    EXPECT_NEAR(hidden.minima.y(), first.minima.y(), 1e-4f);
}

} // namespace

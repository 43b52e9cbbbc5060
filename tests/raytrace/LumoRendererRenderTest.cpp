/*
 * Renders small scenes through ka::LumoRenderer and checks single pixels of the finished frames,
 * in one process and over three node processes. Each test sets up observer, renderer, lighting,
 * geometry and camera, triggers the first frame, waits for the observer's semaphores, and only
 * then maps the framebuffer through Pixel or Frame. Later changes to materials, camera or sample
 * count start a new frame without another trigger, so each is followed by its own wait. Renderers
 * are shut down before their observer goes out of scope, and the expected pixels rest on the
 * scene's geometry.
 */
#include "raytrace/LumoRenderer.h"

#include "raytrace/LumoRendererObserver.h"
#include "raytrace/RendererPlugins.h"
#include "raytrace/MaterialTranslation.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Wrappers.h"

#include "lighting/image/FloatImage.h"
#include "model/Label.h"
#include "model/Material.h"
#include "support/GoldenImage.h"
#include "support/LayerRasters.h"
#include "support/NodeProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using namespace ka::testing;

// Turns the renderer's callbacks into semaphore permits, so a test can wait for a frame and can
// check at the end that no error was left over. A permit stays until it is acquired, so a frame
// that finishes before the test starts to wait is not lost.
class FinalFrames : public ka::LumoRendererObserver
{
public:
    void Created() override {}
    void IntermediateRenderAvailable(float) override {}
    void FinalRenderAvailable() override { frames.release(); }
    void RenderError(int code) override { errors.release(code > 0 ? 1 : 1); }
    QSemaphore frames;
    QSemaphore errors;
};

/// A closed cube of half size h about the origin, four vertices and one normal per face.
lu::Geometry Cube(lu::Scene scene, float h)
{
    // Six faces of four vertices make 24, and two triangles a face make 12. Corners are not shared
    // between faces, because each face needs its own normal at the same position.
    lu::Geometry cube = lu::GeometryCreate(scene, 24, 12);
    // The strides are used below as steps in elements of the mapped type (floats or unsigneds),
    // not in bytes. Vertex 5 with a stride of 4 starts at p[20].
    int stride = 0;
    auto* p = static_cast<float*>(lu::GeometryMapBuffer(cube, LU_BUFFER_POSITIONS, &stride));
    int nStride = 0;
    auto* n = static_cast<float*>(lu::GeometryMapBuffer(cube, LU_BUFFER_NORMALS, &nStride));
    int iStride = 0;
    auto* t = static_cast<unsigned*>(lu::GeometryMapBuffer(cube, LU_BUFFER_INDICES, &iStride));
    EXPECT_TRUE(p && n && t);
    // The function returns a value, so a fatal gtest assertion cannot be used here; the
    // expectation records the failure and this return keeps the loops from writing through a null
    // pointer.
    if (!p || !n || !t)
        return cube;
    for (int face = 0; face < 6; ++face) {
        // Faces run +x, -x, +y, -y, +z, -z. Face 3 gives axis 1 and sign -1, so it is the -y side,
        // with u = 2 (z) and v = 0 (x). Taking u and v in cyclic order makes u cross v point along
        // +axis.
        const int axis = face / 2;
        const float sign = face % 2 ? -1.0f : 1.0f;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            const int index = face * 4 + k;
            std::array<float, 3> position{};
            position[axis] = sign * h;
            position[u] = corners[k][0] * h;
            position[v] = corners[k][1] * h * sign; // turns the winding with the side
            for (int c = 0; c < 3; ++c) {
                p[index * stride + c] = position[c];
                n[index * nStride + c] = c == axis ? sign : 0.0f;
            }
        }
        // Both triangles keep the corner order of the quad, so they share its winding and meet
        // along the diagonal from corner 0 to corner 2.
        const unsigned base = unsigned(face * 4);
        const unsigned triangles[2][3] = {{base, base + 1, base + 2}, {base, base + 2, base + 3}};
        // Face 5 with k = 1 writes triangle 11, the last of the 12 allocated.
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 3; ++c)
                t[(face * 2 + k) * iStride + c] = triangles[k][c];
    }
    lu::GeometryUnmapBuffer(cube, LU_BUFFER_NORMALS);
    lu::GeometryUnmapBuffer(cube, LU_BUFFER_POSITIONS);
    lu::GeometryUnmapBuffer(cube, LU_BUFFER_INDICES);
    return cube;
}

// Sets just the template and the diffuse colour, so two papers made here differ in colour alone
// and a changed pixel can be put down to that.
ka::Material Paper(const QColor& colour)
{
    ka::Material paper;
    paper.SetTemplate(ka::Material::Paper);
    paper.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(colour));
    return paper;
}

/// A label quad facing +z at depth z, half size h, with texture coordinates 0..1 (u along x,
/// v along y).
lu::Geometry LabelQuad(lu::Scene scene, float h, float z)
{
    lu::Geometry quad = lu::GeometryCreate(scene, 4, 2);
    int stride = 0, nStride = 0, tStride = 0, iStride = 0;
    auto* p = static_cast<float*>(lu::GeometryMapBuffer(quad, LU_BUFFER_POSITIONS, &stride));
    auto* n = static_cast<float*>(lu::GeometryMapBuffer(quad, LU_BUFFER_NORMALS, &nStride));
    auto* uv = static_cast<float*>(lu::GeometryMapBuffer(quad, LU_BUFFER_TEXCOORDS, &tStride));
    auto* t = static_cast<unsigned*>(lu::GeometryMapBuffer(quad, LU_BUFFER_INDICES, &iStride));
    EXPECT_TRUE(p && n && uv && t);
    if (!p || !n || !uv || !t)
        return quad;
    // The corners serve twice: as they are for the texture coordinates, and stretched from 0..1 to
    // -h..h for the positions. With h = 0.4, corner (1, 0) lies at x = 0.4, y = -0.4. They run
    // counter-clockwise seen from +z, which agrees with the normal.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        p[k * stride] = (2.0f * corners[k][0] - 1.0f) * h;
        p[k * stride + 1] = (2.0f * corners[k][1] - 1.0f) * h;
        p[k * stride + 2] = z;
        n[k * nStride] = 0.0f;
        n[k * nStride + 1] = 0.0f;
        n[k * nStride + 2] = 1.0f;
        uv[k * tStride] = corners[k][0];
        uv[k * tStride + 1] = corners[k][1];
    }
    const unsigned triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 3; ++c)
            t[k * iStride + c] = triangles[k][c];
    lu::GeometryUnmapBuffer(quad, LU_BUFFER_TEXCOORDS);
    lu::GeometryUnmapBuffer(quad, LU_BUFFER_NORMALS);
    lu::GeometryUnmapBuffer(quad, LU_BUFFER_POSITIONS);
    lu::GeometryUnmapBuffer(quad, LU_BUFFER_INDICES);
    return quad;
}

/// A pinhole camera 3 units up +z looking down -z, 40 degrees, 64 x 64, that many samples.
void FrontCamera(ka::LumoRenderer& renderer, int samples)
{
    // The tests' pixel positions depend on this view. At distance d the picture reaches d * tan(20
    // degrees) either side of the middle: about 0.91 at the front of a cube of half size 0.5, so
    // that face covers about 17 of the 32 pixels on each side. Changing the distance, angle or
    // resolution moves all the sampled points.
    renderer.SetCamera(QStringLiteral("pinhole"));
    QMatrix4x4 camera;
    camera.translate(0.0f, 0.0f, 3.0f);
    renderer.SetCameraMatrix(camera);
    renderer.SetCameraFOV(40.0f);
    renderer.SetCameraResolution(QSize(64, 64));
    renderer.SetNumRenderSamples(samples);
}

// Copies the whole frame into an image that stays valid after the framebuffer is unmapped. The
// fourth byte of each pixel is ignored.
QImage Frame(ka::LumoRenderer& renderer)
{
    int width = 0, height = 0, rowLength = 0;
    const unsigned char* frame = renderer.MapFramebuffer(&width, &height, &rowLength);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; frame && y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // rowLength counts pixels, not bytes, and may differ from the width. With a rowLength
            // of 64, pixel (2, 1) starts at byte (64 + 2) * 4 = 264.
            const unsigned char* px = frame + (y * rowLength + x) * 4;
            image.setPixel(x, y, qRgb(px[0], px[1], px[2]));
        }
    renderer.UnmapFramebuffer();
    return image;
}

// Reads one pixel as red, green and blue. It gives -1 in each channel, which no byte can hold, if
// there is no frame or the point lies beyond the right or bottom edge; x and y must not be
// negative.
std::array<int, 3> Pixel(ka::LumoRenderer& renderer, int x, int y)
{
    int width = 0, height = 0, rowLength = 0;
    const unsigned char* frame = renderer.MapFramebuffer(&width, &height, &rowLength);
    std::array<int, 3> rgb{-1, -1, -1};
    if (frame && x < width && y < height)
        for (int c = 0; c < 3; ++c)
            rgb[std::size_t(c)] = frame[(y * rowLength + x) * 4 + c];
    renderer.UnmapFramebuffer();
    return rgb;
}

TEST(LumoRendererRender, TheCubeShowsItsMaterialAndChangesWithIt)
{
    LoadRendererPluginsOnce();
    // Declared before the renderer, which is handed its address: locals are destroyed in reverse
    // order, so the observer outlives the renderer.
    FinalFrames observer;
    ka::LumoRenderer renderer(kLumoId, 20);
    renderer.AddObserver(&observer);
    const lu::Scene scene = renderer.Scene();
    // The same radiance from every direction lights the faces evenly, so the colour at the middle
    // does not depend on how the sky is turned.
    ka::FloatImage sky(16, 8, 3, ka::FloatImage::Tags::Colour);
    sky.Fill(1.0f);
    renderer.SetEnvironmentLighting(sky);
    lu::Geometry cube = Cube(scene, 0.5f);
    lu::Material material;
    lu::Medium medium;
    ka::CreateMaterial(ka::MaterialTarget{renderer.Device(), 4096, 4096}, Paper(QColor(220, 30, 30)), 0, &material,
                       &medium);
    lu::GeometrySetMaterial(cube, material);
    // Gives up the test's own hold on the material once the geometry has been given it; the count
    // of live objects at the end would show one that was kept.
    lu::MaterialRelease(material);
    renderer.AddModelGeometry(0, 0, cube);
    FrontCamera(renderer, 8);
    renderer.SetBackplateColour(QColor(20, 40, 230), QColor(20, 40, 230));
    renderer.TriggerRender();
    ASSERT_TRUE(AwaitReport(observer.frames, observer.errors, renderer));
    const std::array<int, 3> red = Pixel(renderer, 32, 32);
    const std::array<int, 3> corner = Pixel(renderer, 1, 1);
    // The checks ask which channel dominates rather than for exact values, so sampling noise and
    // tone do not matter: red must be bright and more than twice the green and the blue.
    EXPECT_GT(red[0], 120);
    EXPECT_GT(red[0], 2 * red[1]);
    EXPECT_GT(red[0], 2 * red[2]);
    EXPECT_GT(corner[2], 2 * corner[0]) << "the backplate shows around the cube";

    // The pair 0, 0 is the one the cube was added under, so this replaces that cube's material in
    // the running scene.
    renderer.UpdateMaterial(0, 0, Paper(QColor(30, 220, 30)));
    ASSERT_TRUE(AwaitReport(observer.frames, observer.errors, renderer));
    const std::array<int, 3> green = Pixel(renderer, 32, 32);
    EXPECT_GT(green[1], 120);
    EXPECT_GT(green[1], 2 * green[0]);
    EXPECT_EQ(observer.errors.available(), 0);
    renderer.Shutdown();
    // Asked only after Shutdown, when the renderer should have let go of its device and all that
    // was made on it. The library answers with text, hence the string comparison with "0".
    char live[32] = {};
    ASSERT_TRUE(lu::GetLibraryParameter(kLumoId, "objects", live, sizeof live));
    EXPECT_STREQ(live, "0");
}

/// Counts the frames the renderer reports.
class FrameCounter : public ka::LumoRendererObserver
{
public:
    void Created() override {}
    void IntermediateRenderAvailable(float) override { intermediate.release(); }
    void FinalRenderAvailable() override { frames.release(); }
    void RenderError(int) override { errors.release(); }
    QSemaphore intermediate, frames, errors;
};

// Guards against a stale picture: if a node or the renderer kept the old camera after the abort,
// the cube would still be in the middle of the next frame.
TEST(LumoRendererRender, ACameraMovePostedRightAfterAnAbortShowsInTheNextFrameOverThreeNodes)
{
    LoadRendererPluginsOnce();
    std::vector<std::unique_ptr<NodeProcess>> nodes;
    // The node addresses are library-wide settings rather than the renderer's own, so they are
    // cleared first, filled in before the renderer is constructed, and cleared again at the end to
    // keep them from other tests.
    lu::ClearLibraryParameters(kLumoDistributedId);
    for (int k = 0; k < 3; ++k) {
        nodes.push_back(std::make_unique<NodeProcess>(QStringLiteral("node%1").arg(k)));
        ASSERT_NE(nodes.back()->Port(), 0) << nodes.back()->Log().toStdString();
        lu::SetLibraryParameter(kLumoDistributedId, ("ipaddr" + std::to_string(k)).c_str(), "127.0.0.1");
        lu::SetLibraryParameter(kLumoDistributedId, ("port" + std::to_string(k)).c_str(),
                                std::to_string(nodes.back()->Port()).c_str());
    }
    FrameCounter observer;
    {
        // The inner block ends the renderer's life while the node processes are still running, and
        // before their logs are counted.
        ka::LumoRenderer renderer(kLumoDistributedId, 20);
        renderer.AddObserver(&observer);
        ka::FloatImage sky(16, 8, 3, ka::FloatImage::Tags::Colour);
        sky.Fill(1.0f);
        renderer.SetEnvironmentLighting(sky);
        lu::Geometry cube = Cube(renderer.Scene(), 0.5f);
        lu::Material material;
        lu::Medium medium;
        ka::CreateMaterial(ka::MaterialTarget{renderer.Device(), 4096, 4096}, Paper(QColor(220, 30, 30)), 0,
                           &material, &medium);
        lu::GeometrySetMaterial(cube, material);
        lu::MaterialRelease(material);
        renderer.AddModelGeometry(0, 0, cube);
        renderer.SetCamera(QStringLiteral("pinhole"));
        renderer.SetCameraFOV(40.0f);
        renderer.SetCameraResolution(QSize(48, 48));
        renderer.SetBackplateColour(QColor(20, 40, 230), QColor(20, 40, 230));
        for (int round = 0; round < 6; ++round) {
            // A long frame of the cube in the middle...
            QMatrix4x4 centred;
            centred.translate(0.0f, 0.0f, 3.0f);
            renderer.SetCameraMatrix(centred);
            renderer.SetNumRenderSamples(4096);
            // Only the first round needs a trigger; in later rounds the new camera and sample
            // count set the renderer going again.
            if (round == 0)
                renderer.TriggerRender();
            // An intermediate report shows that the long frame is under way, so the move below
            // really interrupts work in progress.
            ASSERT_TRUE(AwaitReport(observer.intermediate, observer.errors, renderer)) << "round " << round;
            // ...cut short by a move that leaves the cube out of the middle, and fewer samples,
            // posted back to back.
            observer.frames.tryAcquire(observer.frames.available());
            QMatrix4x4 aside;
            // Rounds alternate between -4 and 4. From x = 4 the view at the cube's front face
            // spans roughly 3.1 to 4.9, while the cube ends at 0.5, so it is wholly out of the
            // picture.
            aside.translate(round % 2 ? 4.0f : -4.0f, 0.0f, 3.0f);
            renderer.SetCameraMatrix(aside);
            renderer.SetNumRenderSamples(8);
            ASSERT_TRUE(AwaitReport(observer.frames, observer.errors, renderer)) << "round " << round;
            const std::array<int, 3> middle = Pixel(renderer, 24, 24);
            EXPECT_GT(middle[2], 2 * middle[0]) << "round " << round << ": the backplate, not the cube";
            // Leftover intermediate permits would let the next round go on before its own long
            // frame had begun.
            observer.intermediate.tryAcquire(observer.intermediate.available());
        }
        EXPECT_EQ(observer.errors.available(), 0);
        renderer.Shutdown();
    }
    lu::ClearLibraryParameters(kLumoDistributedId);
    // Exactly one connection per node over all six rounds: an abort must not make the renderer
    // drop a node and connect again.
    for (const auto& node : nodes)
        EXPECT_EQ(node->Log().count(QStringLiteral(" connected")), 1) << node->Log().toStdString();
}

// The pictured label: 8 mm square, black on its left half and clear on its right, and a cut-out
// whose alpha is 0 over the middle square when cut is set.
ka::Label PicturedLabel(bool cut)
{
    // The raster is 8 x 8 pixels on 8 x 8 mm, so one pixel covers one millimetre and the columns
    // named below are also millimetres across the label.
    ka::Label label(QStringLiteral("label"), 0, 8.0f, 8.0f);
    label.id = 3;
    QImage art(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            art.setPixel(x, y, x < 4 ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0));
    const auto raster = [](const QImage& image) {
        ka::LayerArtwork a;
        a.artwork = CompressedArgb(image);
        a.numcolors = 4;
        a.rasterWidth = quint32(image.width());
        a.rasterHeight = quint32(image.height());
        a.artBounds = QRectF(0, 0, 8, 8);
        a.renderType = 2;
        return a;
    };
    ka::Layer layer(QStringLiteral("art"), ka::Layer::ArtworkLayer);
    layer.frontLayerArt.append(raster(art));
    label.layers.append(layer);
    if (cut) {
        QImage hole(8, 8, QImage::Format_ARGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                hole.setPixel(x, y, qRgba(0, 0, 0, x >= 2 && x < 6 && y >= 2 && y < 6 ? 0 : 255));
        ka::Layer cutout(QStringLiteral("cut"), ka::Layer::CutoutLayer);
        cutout.frontLayerArt.append(raster(hole));
        label.layers.append(cutout);
    }
    return label;
}

// A label on a white box, and a cut-out label alone before a blue backplate, through command 15.
TEST(LumoRendererRender, LabelsShowTheirArtworkAndCutOuts)
{
    LoadRendererPluginsOnce();
    for (const bool cut : {false, true}) {
        FinalFrames observer;
        ka::LumoRenderer renderer(kLumoId, 20);
        renderer.AddObserver(&observer);
        const lu::Scene scene = renderer.Scene();
        ka::FloatImage sky(16, 8, 3, ka::FloatImage::Tags::Colour);
        sky.Fill(1.0f);
        renderer.SetEnvironmentLighting(sky);
        const ka::Material white = Paper(QColor(240, 240, 240));
        // The box is left out for the cut-out case, because it would fill the hole and hide the
        // backplate there.
        if (!cut) {
            lu::Geometry cube = Cube(scene, 0.5f);
            lu::Material material;
            lu::Medium medium;
            ka::CreateMaterial(ka::MaterialTarget{renderer.Device(), 4096, 4096}, white, 0, &material, &medium);
            lu::GeometrySetMaterial(cube, material);
            lu::MaterialRelease(material);
            renderer.AddModelGeometry(0, 0, cube);
        }
        const ka::Label label = PicturedLabel(cut);
        // The quad lies 0.002 in front of the cube's face at 0.5; in the same plane the two
        // surfaces would compete for each ray. The id must match the one in the label passed to
        // UpdateLabelMaterial, which is how the artwork finds this quad.
        renderer.AddLabelGeometry(int(label.id), 1, LabelQuad(scene, 0.4f, 0.502f));
        FrontCamera(renderer, 8);
        renderer.SetBackplateColour(QColor(20, 40, 230), QColor(20, 40, 230));
        renderer.TriggerRender();
        // Uses up the report of the first frame, so that the wait after UpdateLabelMaterial is for
        // the frame that carries the artwork.
        ASSERT_TRUE(AwaitReport(observer.frames, observer.errors, renderer));
        renderer.UpdateLabelMaterial(label, {}, white, white);
        ASSERT_TRUE(AwaitReport(observer.frames, observer.errors, renderer));
        const QImage picture = Frame(renderer);
        const QString name = cut ? QStringLiteral("label-cutout") : QStringLiteral("label-artwork");
        picture.save(MakeTempFolder(name) + QLatin1Char('/') + name + QStringLiteral(".png"));
        // The label spans 14 pixels either side of the middle: black on the left, white on the
        // right, and through the hole the backplate.
        const std::array<int, 3> left = Pixel(renderer, 32 - 10, 32), right = Pixel(renderer, 32 + 10, 32);
        // Two pixels right of the middle is about raster column 4: just past the black half, yet
        // inside the hole's columns 2 to 5. The left and right samples fall near columns 1 and 6,
        // outside the hole, so one set of points serves both cases.
        const std::array<int, 3> middle = Pixel(renderer, 32 + 2, 32);
        EXPECT_LT(left[0] + left[1] + left[2], 60) << "the artwork is black";
        EXPECT_GT(right[0] + right[1] + right[2], 450) << "the paper shows beside the artwork";
        if (cut)
            EXPECT_GT(middle[2], 2 * middle[0] + 20) << "the backplate shows through the hole";
        else
            EXPECT_GT(middle[0] + middle[1] + middle[2], 450) << "the box shows under the clear artwork";
        EXPECT_TRUE(MatchesGolden(picture, QStringLiteral("raytrace"), name, 24, picture.width() * picture.height() / 50));
        EXPECT_EQ(observer.errors.available(), 0);
        renderer.Shutdown();
    }
}

// The floor over a photographed background is a shadow catcher: away from the pack it shows the
// photograph, beside the pack the photograph darkened, with or without floor reflections; never
// the sky of the lighting (lavender here).
TEST(LumoRendererRender, TheFloorOverAPhotographCatchesShadowsAndShowsThePhotograph)
{
    LoadRendererPluginsOnce();
    // The photograph: sky blue above, sand below.
    QImage photo(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            photo.setPixel(x, y, y < 32 ? qRgb(90, 160, 230) : qRgb(220, 170, 90));
    // Builds and shuts down a renderer of its own for each picture, so nothing carries over from
    // one floor setting to the next. It returns an image, so failures inside are recorded with
    // EXPECT and do not stop the test.
    const auto render = [&photo](bool floor, bool reflective) {
        FinalFrames observer;
        ka::LumoRenderer renderer(kLumoId, 20);
        renderer.AddObserver(&observer);
        ka::Model box = ka::testing::BoxModel(QVector3D(1, 1, 1), QVector3D(), QColor(200, 200, 200), Qt::black);
        renderer.UpdateGeometry(&box, 1, {}, 0);
        ka::FloatImage sky(16, 8, 3, ka::FloatImage::Tags::Colour);
        // Fills the whole image from the first row's pointer, which relies on the rows following
        // one another without padding: 16 * 8 pixels of 3 floats.
        float* px = sky.ScanLine(0);
        for (int i = 0; i < 16 * 8; ++i) {
            // Blue is stronger than red here, the reverse of the photograph's sand, so a floor
            // showing this sky fails the red against blue check below.
            px[3 * i] = 0.7f;
            px[3 * i + 1] = 0.55f;
            px[3 * i + 2] = 0.95f;
        }
        renderer.SetEnvironmentLighting(sky);
        renderer.SetFloor(true, floor, reflective, 0.5f, 0.0f, 0.0f);
        FrontCamera(renderer, 16);
        renderer.SetBackplateBitmap(photo);
        renderer.SetBackplateBitmapCoords(QVector2D(0, 0), QVector2D(1, 1));
        renderer.TriggerRender();
        EXPECT_TRUE(AwaitReport(observer.frames, observer.errors, renderer));
        const QImage picture = Frame(renderer);
        EXPECT_EQ(observer.errors.available(), 0);
        renderer.Shutdown();
        return picture;
    };
    // Averages red + green + blue over a 3 x 3 block to even out sampling noise, giving 0 to 765.
    // The point must lie at least one pixel inside the picture.
    const auto sum = [](const QImage& image, int x, int y) {
        int total = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb p = image.pixel(x + dx, y + dy);
                total += qRed(p) + qGreen(p) + qBlue(p);
            }
        return total / 9;
    };
    // The same scene without the floor is the reference: it shows what the photograph looks like
    // once it has been through the renderer, which is fairer than comparing with the source
    // pixels.
    const QImage plate = render(false, false);
    const QString folder = MakeTempFolder(QStringLiteral("floor"));
    plate.save(folder + QStringLiteral("/floor-none.png"));
    KeepArtifact(folder + QStringLiteral("/floor-none.png"));
    // The floor's near corner, away from the box, and beside the box's foot.
    const QPoint open(4, 60), foot(10, 47);
    for (const bool reflective : {false, true}) {
        SCOPED_TRACE(reflective ? "reflective" : "matte");
        const QImage picture = render(true, reflective);
        const QString path = folder + (reflective ? QStringLiteral("/floor-reflective.png") : QStringLiteral("/floor-matte.png"));
        picture.save(path);
        KeepArtifact(path);
        const QRgb p = picture.pixel(open);
        const QRgb q = plate.pixel(open);
        EXPECT_GT(qRed(p), qBlue(p) + 40) << "the sand of the photograph, not the lavender sky";
        EXPECT_NEAR(qRed(p), qRed(q), 25);
        EXPECT_NEAR(qGreen(p), qGreen(q), 25);
        EXPECT_NEAR(qBlue(p), qBlue(q), 25);
        // The shadow must take away more than 15 percent. If the plain plate gave 220 + 170 + 90 =
        // 480 at the foot, the picture with the floor would have to be below 408.
        EXPECT_LT(sum(picture, foot.x(), foot.y()), sum(plate, foot.x(), foot.y()) * 85 / 100)
            << "the box's shadow darkens the photograph";
    }
}

} // namespace

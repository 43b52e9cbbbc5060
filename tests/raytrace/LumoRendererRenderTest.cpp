#include "raytrace/LumoRenderer.h"

#include "raytrace/LumoRendererObserver.h"
#include "raytrace/RendererPlugins.h"
#include "raytrace/MaterialTranslation.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Wrappers.h"

#include "lighting/image/FloatImage.h"
#include "model/Material.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace ka::testing;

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
    lu::Geometry cube = lu::GeometryCreate(scene, 24, 12);
    int stride = 0;
    auto* p = static_cast<float*>(lu::GeometryMapBuffer(cube, LU_BUFFER_POSITIONS, &stride));
    int nStride = 0;
    auto* n = static_cast<float*>(lu::GeometryMapBuffer(cube, LU_BUFFER_NORMALS, &nStride));
    int iStride = 0;
    auto* t = static_cast<unsigned*>(lu::GeometryMapBuffer(cube, LU_BUFFER_INDICES, &iStride));
    EXPECT_TRUE(p && n && t);
    if (!p || !n || !t)
        return cube;
    for (int face = 0; face < 6; ++face) {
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
        const unsigned base = unsigned(face * 4);
        const unsigned triangles[2][3] = {{base, base + 1, base + 2}, {base, base + 2, base + 3}};
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 3; ++c)
                t[(face * 2 + k) * iStride + c] = triangles[k][c];
    }
    lu::GeometryUnmapBuffer(cube, LU_BUFFER_NORMALS);
    lu::GeometryUnmapBuffer(cube, LU_BUFFER_POSITIONS);
    lu::GeometryUnmapBuffer(cube, LU_BUFFER_INDICES);
    return cube;
}

ka::Material Paper(const QColor& colour)
{
    ka::Material paper;
    paper.SetTemplate(ka::Material::Paper);
    paper.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(colour));
    return paper;
}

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
    FinalFrames observer;
    ka::LumoRenderer renderer(kLumoId, 20);
    renderer.AddObserver(&observer);
    const lu::Scene scene = renderer.Scene();
    ka::FloatImage sky(16, 8, 3, ka::FloatImage::Tags::Colour);
    sky.Fill(1.0f);
    renderer.SetEnvironmentLighting(sky);
    lu::Geometry cube = Cube(scene, 0.5f);
    lu::Material material;
    lu::Medium medium;
    ka::CreateMaterial(ka::MaterialTarget{renderer.Device(), 4096, 4096}, Paper(QColor(220, 30, 30)), 0, &material,
                       &medium);
    lu::GeometrySetMaterial(cube, material);
    lu::MaterialRelease(material);
    renderer.AddModelGeometry(0, 0, cube);
    renderer.SetCamera(QStringLiteral("pinhole"));
    QMatrix4x4 camera;
    camera.translate(0.0f, 0.0f, 3.0f);
    renderer.SetCameraMatrix(camera);
    renderer.SetCameraFOV(40.0f);
    renderer.SetCameraResolution(QSize(64, 64));
    renderer.SetNumRenderSamples(8);
    renderer.SetBackplateColour(QColor(20, 40, 230), QColor(20, 40, 230));
    renderer.TriggerRender();
    ASSERT_TRUE(observer.frames.tryAcquire(1, 30000));
    const std::array<int, 3> red = Pixel(renderer, 32, 32);
    const std::array<int, 3> corner = Pixel(renderer, 1, 1);
    EXPECT_GT(red[0], 120);
    EXPECT_GT(red[0], 2 * red[1]);
    EXPECT_GT(red[0], 2 * red[2]);
    EXPECT_GT(corner[2], 2 * corner[0]) << "the backplate shows around the cube";

    renderer.UpdateMaterial(0, 0, Paper(QColor(30, 220, 30)));
    ASSERT_TRUE(observer.frames.tryAcquire(1, 30000));
    const std::array<int, 3> green = Pixel(renderer, 32, 32);
    EXPECT_GT(green[1], 120);
    EXPECT_GT(green[1], 2 * green[0]);
    EXPECT_EQ(observer.errors.available(), 0);
    renderer.Shutdown();
    char live[32] = {};
    ASSERT_TRUE(lu::GetLibraryParameter(kLumoId, "objects", live, sizeof live));
    EXPECT_STREQ(live, "0");
}

} // namespace

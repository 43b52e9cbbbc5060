#include "lighting/EnvironmentPrefilter.h"
#include "lighting/GeneratePBRIrradianceAndSpecularCubemapTask.h"
#include "lighting/GPUTask.h"
#include "lighting/image/FloatImage.h"
#include "gl/RenderContext.h"
#include "gl/Texture.h"

#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QOpenGLFunctions_3_2_Core>

#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using Pbr = ka::GeneratePBRIrradianceAndSpecularCubemapTask;
using ka::FloatImage;

FloatImage Uniform(int w, int h, int channels, float r, float g, float b)
{
    FloatImage image(w, h, channels, FloatImage::Tags::Colour);
    for (int y = 0; y < h; ++y) {
        float* row = image.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x * channels] = r;
            row[x * channels + 1] = g;
            row[x * channels + 2] = b;
            if (channels == 4)
                row[x * channels + 3] = 1.0f;
        }
    }
    return image;
}

// Greatest channel distance from the colour over the whole image, in 8-bit steps.
int WorstDistance(const QImage& image, QRgb colour)
{
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(colour)), std::abs(qGreen(p) - qGreen(colour)),
                              std::abs(qBlue(p) - qBlue(colour))});
        }
    return worst;
}

// Where a cube level is brightest: face, and column and row as fractions of the face.
struct Peak
{
    int face = -1;
    QVector3D direction;
    int size = 0;
};

Peak FindPeak(const QVector<std::vector<float>>& faces, int size);

class PBRCubemapTaskTest : public ka::testing::GLTestFixture
{
protected:
    void TearDown() override
    {
        Pbr::SetSampleCountForTesting(0);
        if (context())
            ka::GPUTask::ReleaseTasks(context());
        GLTestFixture::TearDown();
    }

    // One face of a cube level in storage order, as floats (three per texel).
    std::vector<float> Face(const QSharedPointer<ka::Texture>& cube, int face, int level, int size)
    {
        std::vector<float> texels(size_t(size) * size * 3);
        gl()->glActiveTexture(ka::Texture::WorkUnit());
        gl()->glBindTexture(GL_TEXTURE_CUBE_MAP, cube->Name());
        gl()->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl()->glGetTexImage(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, GL_RGB, GL_FLOAT, texels.data());
        gl()->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return texels;
    }

    Peak GpuPeak(const QSharedPointer<ka::Texture>& cube, int level, int size)
    {
        QVector<std::vector<float>> faces;
        for (int f = 0; f < 6; ++f) {
            const std::vector<float> t = Face(cube, f, level, size);
            std::vector<float> sums(size_t(size) * size);
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] = t[i * 3] + t[i * 3 + 1] + t[i * 3 + 2];
            faces.append(sums);
        }
        return FindPeak(faces, size);
    }
};

// The cube texture's face axes (U, V, N): face f at (u, v) in -1..1 looks along U u + V v + N.
const double kAxes[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

QVector3D TexelDirection(int face, double u, double v)
{
    const auto& a = kAxes[face];
    return QVector3D(float(a[0][0] * u + a[1][0] * v + a[2][0]), float(a[0][1] * u + a[1][1] * v + a[2][1]),
                     float(a[0][2] * u + a[1][2] * v + a[2][2]))
        .normalized();
}

// The brightest face, and the centre of the texels within a tenth of the brightest: a
// spot covering several equal texels, or a wide lobe over a face edge, has no single brightest one.
Peak FindPeak(const QVector<std::vector<float>>& faces, int size)
{
    float best = -1.0f;
    int face = -1;
    for (int f = 0; f < faces.size(); ++f)
        for (float v : faces[f])
            if (v > best) {
                best = v;
                face = f;
            }
    // Weighted by how far each texel rises above the threshold and by its solid angle, so the
    // cube's denser corners do not pull the centre their way.
    QVector3D sum;
    for (int f = 0; f < faces.size(); ++f)
        for (int i = 0; i < size * size; ++i)
            if (faces[f][i] >= 0.9f * best) {
                const double u = 2.0 * (i % size + 0.5) / size - 1.0;
                const double v = 2.0 * (i / size + 0.5) / size - 1.0;
                const double solidAngle = 1.0 / std::pow(1.0 + u * u + v * v, 1.5);
                sum += TexelDirection(f, u, v) * float((faces[f][i] - 0.9f * best) * solidAngle);
            }
    return {face, sum.normalized(), size};
}

Peak ImagePeak(const QVector<QImage>& images)
{
    QVector<std::vector<float>> faces;
    const int size = images.isEmpty() ? 0 : images[0].width();
    for (const QImage& image : images) {
        std::vector<float> sums(size_t(size) * size);
        for (int i = 0; i < size * size; ++i) {
            const QRgb p = image.pixel(i % size, i / size);
            sums[i] = float(qRed(p) + qGreen(p) + qBlue(p));
        }
        faces.append(sums);
    }
    return FindPeak(faces, size);
}

TEST_F(PBRCubemapTaskTest, UniformSourceGivesItsColourAtEveryLevelAndSize)
{
    // The full sizes of quality 1, with a sample count a software renderer can afford.
    Pbr::SetSampleCountForTesting(4);
    const FloatImage source = Uniform(64, 32, 3, 0.5f, 0.25f, 0.75f);
    const QRgb expected = qRgb(128, 64, 191);
    const struct
    {
        int quality;
        int irradiance;
        int specular;
    } cases[] = {{0, 16, 256}, {1, 32, 512}};
    for (const auto& c : cases) {
        QImage irradiance;
        QVector<QImage> specular;
        Pbr::GenerateImages(source, c.quality, 1.0f, irradiance, specular);
        EXPECT_EQ(irradiance.size(), QSize(6 * c.irradiance, c.irradiance)) << "quality " << c.quality;
        EXPECT_LE(WorstDistance(irradiance, expected), 5) << "quality " << c.quality;
        ASSERT_EQ(specular.size(), 4);
        for (int level = 0; level < 4; ++level) {
            const int size = c.specular >> level;
            EXPECT_EQ(specular[level].size(), QSize(6 * size, size)) << "quality " << c.quality << " level " << level;
            EXPECT_LE(WorstDistance(specular[level], expected), 5) << "quality " << c.quality << " level " << level;
        }
    }
    EXPECT_EQ(ka::GPUTask::SharedContextUsers(), 0);
}

TEST_F(PBRCubemapTaskTest, KeptSourceAndCubeAreReusedUntilTheSourceChangesFormat)
{
    QSharedPointer<ka::Texture> irradiance;
    QSharedPointer<ka::Texture> specular;
    // No context: the outputs stay as they were.
    QSurface* surface = context()->surface();
    context()->doneCurrent();
    Pbr::Generate(Uniform(32, 16, 3, 1, 1, 1), 0, 1.0f, irradiance, specular);
    EXPECT_TRUE(irradiance.isNull());
    EXPECT_TRUE(specular.isNull());
    ASSERT_TRUE(context()->makeCurrent(surface));

    Pbr::Generate(Uniform(32, 16, 3, 0.2f, 0.4f, 0.6f), 0, 1.0f, irradiance, specular);
    ASSERT_FALSE(irradiance.isNull());
    const Pbr* task = Pbr::Current();
    ASSERT_NE(task, nullptr);
    const ka::Texture* source = task->SourceTexture().data();
    const ka::Texture* cube = task->EnvironmentCube().data();
    const ka::Texture* firstIrradiance = irradiance.data();
    Pbr::Generate(Uniform(32, 16, 3, 0.6f, 0.4f, 0.2f), 0, 1.0f, irradiance, specular);
    EXPECT_EQ(task->SourceTexture().data(), source);
    EXPECT_EQ(task->EnvironmentCube().data(), cube);
    EXPECT_NE(irradiance.data(), firstIrradiance);
    EXPECT_EQ(task->EnvironmentCube()->Type(), 14);
    EXPECT_NEAR(Face(irradiance, 0, 0, 16)[0], 0.6f, 0.02f) << "the refilled source is the one drawn";

    // Four channels: the kept texture cannot take the new pixels and is made again.
    Pbr::Generate(Uniform(32, 16, 4, 0.3f, 0.3f, 0.9f), 0, 1.0f, irradiance, specular);
    EXPECT_NE(task->SourceTexture().data(), source);
    const std::vector<float> face = Face(irradiance, 2, 0, 16);
    EXPECT_NEAR(face[0], 0.3f, 0.02f);
    EXPECT_NEAR(face[2], 0.9f, 0.02f);
}

// A high-dynamic-range sky is filtered as it is: radiance above 1 reaches the irradiance and every
// specular level instead of being clipped first.
TEST_F(PBRCubemapTaskTest, RadianceAboveOneIsNotClipped)
{
    QSharedPointer<ka::Texture> irradiance;
    QSharedPointer<ka::Texture> specular;
    Pbr::Generate(Uniform(64, 32, 3, 4.0f, 2.0f, 0.5f), 0, 1.0f, irradiance, specular);
    ASSERT_FALSE(irradiance.isNull());
    ASSERT_FALSE(specular.isNull());
    const std::vector<float> diffuse = Face(irradiance, 2, 0, 16);
    EXPECT_NEAR(diffuse[0], 4.0f, 0.1f);
    EXPECT_NEAR(diffuse[1], 2.0f, 0.05f);
    EXPECT_NEAR(diffuse[2], 0.5f, 0.02f);
    for (int level = 0; level < 4; ++level) {
        const std::vector<float> texels = Face(specular, 4, level, 256 >> level);
        EXPECT_NEAR(texels[0], 4.0f, 0.1f) << "level " << level;
        EXPECT_NEAR(texels[1], 2.0f, 0.05f) << "level " << level;
    }
}

TEST_F(PBRCubemapTaskTest, LightFallsWhereTheProcessorPrefilterPutsIt)
{
    // A black panorama with one bright spot away from the cube's edges.
    FloatImage map = Uniform(128, 64, 3, 0.0f, 0.0f, 0.0f);
    for (int y = 24; y < 29; ++y)
        for (int x = 40; x < 46; ++x) {
            float* p = map.ScanLine(y) + x * 3;
            p[0] = p[1] = p[2] = 1.0f;
        }
    QSharedPointer<ka::Texture> irradiance;
    QSharedPointer<ka::Texture> specular;
    Pbr::Generate(map, 0, 1.0f, irradiance, specular);
    const Pbr* task = Pbr::Current();
    ASSERT_NE(task, nullptr);

    // The processor filters the task's own environment cube at face size 16 (mip level 4).
    QVector<QImage> faces;
    for (int f = 0; f < 6; ++f) {
        const std::vector<float> t = Face(task->EnvironmentCube(), f, 4, 16);
        QImage face(16, 16, QImage::Format_RGB32);
        for (int i = 0; i < 256; ++i)
            face.setPixel(i % 16, i / 16,
                          qRgb(int(t[i * 3] * 255 + 0.5f), int(t[i * 3 + 1] * 255 + 0.5f), int(t[i * 3 + 2] * 255 + 0.5f)));
        faces.append(face);
    }
    const Peak source = ImagePeak(faces);
    ASSERT_GE(source.face, 0);

    const QVector<QImage> diffuse = ka::GenerateDiffuseLightingMap(faces, 16, true, 0);
    const QVector<QVector<QImage>> levels = ka::GenerateSpecularLightingMaps(faces, 16, 4, false);
    ASSERT_EQ(diffuse.size(), 6);
    ASSERT_GE(levels.size(), 1);

    // Within the angle of one texel at the centre of the smaller face.
    auto expectSamePlace = [](const Peak& gpu, const Peak& cpu, const char* what) {
        EXPECT_EQ(gpu.face, cpu.face) << what;
        const double texel = std::atan(2.0 / std::min(gpu.size, cpu.size));
        const double angle = std::acos(std::clamp(double(QVector3D::dotProduct(gpu.direction, cpu.direction)), -1.0, 1.0));
        EXPECT_LE(angle, texel) << what << ": " << angle * 180.0 / 3.14159265 << " degrees apart; "
                                << gpu.direction.x() << " " << gpu.direction.y() << " " << gpu.direction.z() << " / "
                                << cpu.direction.x() << " " << cpu.direction.y() << " " << cpu.direction.z();
    };
    expectSamePlace(GpuPeak(irradiance, 0, 16), ImagePeak(diffuse), "irradiance");
    expectSamePlace(GpuPeak(irradiance, 0, 16), source, "irradiance against the source");
    expectSamePlace(ImagePeak(diffuse), source, "diffuse against the source");
    for (int level = 0; level < 4; ++level) {
        const Peak gpu = GpuPeak(specular, level, 256 >> level);
        expectSamePlace(gpu, ImagePeak(levels[std::min(level, int(levels.size()) - 1)]), "specular");
        expectSamePlace(gpu, source, "specular against the source");
    }
}

} // namespace

namespace {

// An equirectangular sky with a bright spot off every axis and colours that change across it
// (column x at longitude 2 pi (x + 0.5) / w - pi, row 0 at the zenith).
FloatImage SpotSky(int w, int h)
{
    const QVector3D spot = QVector3D(0.45f, 0.55f, -0.7f).normalized();
    FloatImage image(w, h, 3, FloatImage::Tags::Colour);
    for (int y = 0; y < h; ++y) {
        const double latitude = M_PI / 2 - M_PI * (y + 0.5) / h;
        float* row = image.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const double longitude = 2 * M_PI * (x + 0.5) / w - M_PI;
            const QVector3D d(float(std::cos(latitude) * std::cos(longitude)), float(std::sin(latitude)),
                              float(std::cos(latitude) * std::sin(longitude)));
            const float glow = std::exp(-(1.0f - QVector3D::dotProduct(d, spot)) * 10.0f);
            row[3 * x] = 0.15f + 0.8f * glow;
            row[3 * x + 1] = 0.3f + 0.25f * d.y();
            row[3 * x + 2] = 0.45f + 0.3f * d.x() * d.z();
        }
    }
    return image;
}

} // namespace

// The lighting editor's Save makes its maps on the processor: strip for strip they are what GPU
// task kind 4 reads back at quality 1, face by face in the same place, at the same sizes.
TEST_F(PBRCubemapTaskTest, ProcessorMapsAreTheTasksStripForStrip)
{
    const FloatImage sky = SpotSky(1024, 512);
    QImage gpuIrradiance, cpuIrradiance;
    QVector<QImage> gpuSpecular, cpuSpecular;
    Pbr::SetSampleCountForTesting(64);
    Pbr::GenerateImages(sky, 1, 1.0f, gpuIrradiance, gpuSpecular);
    ASSERT_TRUE(ka::GeneratePBRLightingStrips(sky, 1.0f, cpuIrradiance, cpuSpecular));
    ASSERT_EQ(gpuSpecular.size(), 4);
    ASSERT_EQ(cpuSpecular.size(), 4);
    QVector<QImage> gpu{gpuIrradiance}, cpu{cpuIrradiance};
    gpu += gpuSpecular;
    cpu += cpuSpecular;
    for (int i = 0; i < gpu.size(); ++i) {
        ASSERT_EQ(cpu[i].size(), gpu[i].size()) << "strip " << i;
        double sum = 0.0;
        int worst = 0;
        for (int y = 0; y < gpu[i].height(); ++y)
            for (int x = 0; x < gpu[i].width(); ++x) {
                const QRgb a = gpu[i].pixel(x, y), b = cpu[i].pixel(x, y);
                for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                    sum += std::abs(d);
                    worst = std::max(worst, std::abs(d));
                }
            }
        const double mean = sum / (3.0 * gpu[i].width() * gpu[i].height());
        std::printf("strip %d: mean %.2f, worst %d levels apart\n", i, mean, worst);
        EXPECT_LE(mean, 1.0) << "strip " << i;
        EXPECT_LE(worst, 6) << "strip " << i;
    }
}

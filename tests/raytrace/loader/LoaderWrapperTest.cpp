// The loader's operations and forwarding wrappers, in this process, over two copies of the
// recording plug-in: what reaches the plug-in is read back from its call log and reference report.

#include "raytrace/loader/TestPlugins.h"

#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Wrappers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace ka::testing {
namespace {

class LoaderWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadTestLibrariesOnce();
        device = lu::CreateDevice(kCompleteId, 0, 80);
        ASSERT_FALSE(device.IsEmpty());
        ClearLog(kCompleteId);
    }
    void TearDown() override { lu::DeviceRelease(device); }

    static void ClearLog(int id) { lu::SetLibraryParameter(id, "test:clearlog", ""); }
    static std::vector<std::string> CallLog(int id)
    {
        std::vector<std::string> lines;
        for (const QString& line : PluginQuery(id, "test:log").split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines.push_back(line.toStdString());
        return lines;
    }
    static bool Logged(int id, const std::string& line)
    {
        const std::vector<std::string> log = CallLog(id);
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // The plug-in's reference report as numbers: live objects, double releases, bad handles.
    static std::vector<int> References(int id)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^live=(\\d+) doubles=(\\d+) bad=(\\d+)$")).match(PluginQuery(id, "test:refs"));
        EXPECT_TRUE(m.hasMatch());
        return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    }

    lu::Device device;
};

TEST_F(LoaderWrapperTest, EnumerationListsTheLibrariesInLoadOrder)
{
    const int count = lu::EnumerateLibraries(nullptr);
    std::vector<lu::LibraryInfo> libraries(static_cast<std::size_t>(count));
    ASSERT_EQ(lu::EnumerateLibraries(libraries.data()), count);
    std::vector<std::tuple<int, std::string, int>> ours;
    for (const lu::LibraryInfo& info : libraries)
        if (info.identifier == kCompleteId || info.identifier == kWithoutFileTexturesId)
            ours.emplace_back(info.identifier, info.name, info.flags);
    // liblumoNoFile sorts above liblumo.
    const std::vector<std::tuple<int, std::string, int>> expected = {{kWithoutFileTexturesId, "NoFile", 1},
                                                                     {kCompleteId, "Recording", 6}};
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(lu::GetLibraryFlags(kCompleteId), 6);
    EXPECT_EQ(lu::GetLibraryFlags(-12345), 0);
    EXPECT_TRUE(lu::CreateDevice(-12345, 0, 80).IsEmpty());
    char buffer[8] = "x";
    EXPECT_EQ(lu::GetLibraryParameter(-12345, "q", buffer, 8), 0);
    EXPECT_STREQ(buffer, "x");
    // Enumerating again loads nothing again.
    EXPECT_EQ(PluginQuery(kCompleteId, "test:loads"), QStringLiteral("1"));
}

TEST_F(LoaderWrapperTest, CreatesArePairedWithTheirArgumentsLibrary)
{
    for (const int id : {kCompleteId, kWithoutFileTexturesId}) {
        SCOPED_TRACE(id);
        const std::vector<int> before = References(id);
        const lu::Device dev = lu::CreateDevice(id, 0, 50);
        ASSERT_FALSE(dev.IsEmpty());
        const lu::Scene scene = lu::SceneCreate(dev);
        const lu::Camera camera = lu::CameraCreate(dev, "depthoffield");
        const lu::Texture texture = lu::TextureCreate(dev, LU_TEXTURE_FLOAT3, 4, 2);
        const lu::Texture fileTexture = lu::TextureCreateFromFile(dev, "/nonexistent/picture.png");
        const lu::Material material = lu::MaterialCreate(dev, "lambert");
        const lu::Medium medium = lu::MediumCreate(dev, "homogeneous");
        const lu::Geometry geometry = lu::GeometryCreate(scene, 4, 2);
        struct Made
        {
            const char* what;
            const void* object;
            const lu::Library* library;
        };
        const Made made[] = {{"scene", scene.object, scene.library},       {"camera", camera.object, camera.library},
                             {"texture", texture.object, texture.library}, {"material", material.object, material.library},
                             {"medium", medium.object, medium.library},    {"geometry", geometry.object, geometry.library}};
        for (const Made& m : made) {
            SCOPED_TRACE(m.what);
            EXPECT_NE(m.object, nullptr);
            EXPECT_EQ(m.library, dev.library);
        }
        // A kept library may lack the optional file textures: the wrapper then answers empty.
        if (id == kWithoutFileTexturesId) {
            EXPECT_TRUE(fileTexture.IsEmpty());
        } else {
            EXPECT_FALSE(fileTexture.IsEmpty());
            EXPECT_EQ(fileTexture.library, dev.library);
        }
        // Objects stay with the library that made them: handles never cross over.
        const lu::Device other = lu::CreateDevice(id == kCompleteId ? kWithoutFileTexturesId : kCompleteId, 0, 50);
        EXPECT_NE(other.library, dev.library);
        lu::DeviceRelease(other);

        for (const auto& release :
             std::vector<std::function<void()>>{[&] { lu::GeometryRelease(geometry); }, [&] { lu::MediumRelease(medium); },
                                                [&] { lu::MaterialRelease(material); },
                                                [&] { lu::TextureRelease(fileTexture); },
                                                [&] { lu::TextureRelease(texture); }, [&] { lu::CameraRelease(camera); },
                                                [&] { lu::SceneRelease(scene); }, [&] { lu::DeviceRelease(dev); }})
            release();
        EXPECT_EQ(References(id), before);
    }
}

TEST_F(LoaderWrapperTest, EmptyHandlesReachNothing)
{
    const lu::Library* library = device.library;
    // Default handles, and handles of a library with no object.
    const auto run = [](lu::Library* lib) {
        EXPECT_TRUE(lu::MaterialAddRef(lu::Material{nullptr, lib}).IsEmpty());
        EXPECT_TRUE(lu::MediumAddRef(lu::Medium{nullptr, lib}).IsEmpty());
        lu::DeviceRelease(lu::Device{nullptr, lib});
        lu::CameraRelease(lu::Camera{nullptr, lib});
        lu::TextureRelease(lu::Texture{nullptr, lib});
        lu::SceneRelease(lu::Scene{nullptr, lib});
        lu::MaterialRelease(lu::Material{nullptr, lib});
        lu::MediumRelease(lu::Medium{nullptr, lib});
        lu::GeometryRelease(lu::Geometry{nullptr, lib});
        EXPECT_EQ(lu::MaterialGetType(lu::Material{nullptr, lib}), nullptr);
        EXPECT_TRUE(lu::MaterialCreate(lu::Device{nullptr, lib}, "lambert").IsEmpty());
        EXPECT_TRUE(lu::SceneGetGeometry(lu::Scene{nullptr, lib}, 0).IsEmpty());
        EXPECT_EQ(lu::DeviceRender(lu::Device{nullptr, lib}, {}, {}, 4, 4, nullptr), 0);
        lu::Material out;
        EXPECT_FALSE(lu::MaterialGetParamMaterial(lu::Material{nullptr, lib}, "base", &out));
        EXPECT_EQ(out.library, nullptr);
    };
    run(nullptr);
    run(const_cast<lu::Library*>(library));
    EXPECT_EQ(CallLog(kCompleteId), std::vector<std::string>());
}

TEST_F(LoaderWrapperTest, OutputHandlesTakeTheMaterialsLibraryOnlyWhenFound)
{
    const lu::Material coat = lu::MaterialCreate(device, "smooth_coat");
    const lu::Material substrate = lu::MaterialCreate(device, "lambert");
    const lu::Texture texture = lu::TextureCreate(device, LU_TEXTURE_BYTE3, 2, 2);
    lu::MaterialSetParamMaterial(coat, "substrate", substrate);
    lu::MaterialSetParamTexture(substrate, "albedo", texture);

    lu::Material foundMaterial;
    EXPECT_FALSE(lu::MaterialGetParamMaterial(coat, "base", &foundMaterial));
    EXPECT_EQ(foundMaterial.library, nullptr);
    EXPECT_TRUE(lu::MaterialGetParamMaterial(coat, "substrate", &foundMaterial));
    EXPECT_EQ(foundMaterial.object, substrate.object);
    EXPECT_EQ(foundMaterial.library, coat.library);
    EXPECT_STREQ(lu::MaterialGetType(foundMaterial), "lambert");

    lu::Texture foundTexture;
    EXPECT_FALSE(lu::MaterialGetParamTexture(substrate, "alpha", &foundTexture));
    EXPECT_EQ(foundTexture.library, nullptr);
    EXPECT_TRUE(lu::MaterialGetParamTexture(substrate, "albedo", &foundTexture));
    EXPECT_EQ(foundTexture.object, texture.object);
    EXPECT_EQ(foundTexture.library, substrate.library);

    lu::TextureRelease(foundTexture);
    lu::MaterialRelease(foundMaterial);
    lu::TextureRelease(texture);
    lu::MaterialRelease(substrate);
    lu::MaterialRelease(coat);
}

TEST_F(LoaderWrapperTest, FlagsReachThePluginAsCBools)
{
    const lu::Material material = lu::MaterialCreate(device, "floor");
    const lu::Texture texture = lu::TextureCreate(device, LU_TEXTURE_FLOAT1, 1, 1);
    ClearLog(kCompleteId);
    lu::DeviceAbortRender(device, false);
    lu::DeviceAbortRender(device, true);
    lu::MaterialSetParamBool(material, "passthrough", true);
    lu::TextureSetParamBool(texture, "scale", false);
    EXPECT_EQ(CallLog(kCompleteId),
              (std::vector<std::string>{"luDeviceAbortRender 0", "luDeviceAbortRender 1",
                                        "luMaterialSetParamBool passthrough 1", "luTextureSetParamBool scale 0"}));
    lu::TextureRelease(texture);
    lu::MaterialRelease(material);
}

TEST_F(LoaderWrapperTest, ReferencesBalanceAfterCreateAddRefCopyGetRelease)
{
    const std::vector<int> before = References(kCompleteId);
    const lu::Scene scene = lu::SceneCreate(device);
    const lu::Geometry geometry = lu::GeometryCreate(scene, 3, 1);
    const lu::Material material = lu::MaterialCreate(device, "plastic");
    const lu::Medium medium = lu::MediumCreate(device, "homogeneous");
    lu::GeometrySetMaterial(geometry, material);
    lu::GeometrySetMedium(geometry, medium);
    const lu::Material copy = lu::MaterialCopy(material);
    const lu::Material extra = lu::MaterialAddRef(material);
    const lu::Medium extraMedium = lu::MediumAddRef(medium);
    const lu::Scene extraScene = lu::SceneAddRef(scene);
    const lu::Device extraDevice = lu::DeviceAddRef(device);
    const lu::Geometry extraGeometry = lu::GeometryAddRef(geometry);
    const lu::Geometry listed = lu::SceneGetGeometry(scene, 0);
    const lu::Material got = lu::GeometryGetMaterial(geometry);
    const lu::Medium gotMedium = lu::GeometryGetMedium(geometry);
    EXPECT_EQ(listed.object, geometry.object);
    EXPECT_EQ(got.object, material.object);
    EXPECT_EQ(gotMedium.object, medium.object);
    EXPECT_TRUE(lu::SceneGetGeometry(scene, 1).IsEmpty());

    lu::MediumRelease(gotMedium);
    lu::MaterialRelease(got);
    lu::GeometryRelease(listed);
    lu::GeometryRelease(extraGeometry);
    lu::DeviceRelease(extraDevice);
    lu::SceneRelease(extraScene);
    lu::MediumRelease(extraMedium);
    lu::MaterialRelease(extra);
    lu::MaterialRelease(copy);
    lu::MediumRelease(medium);
    lu::MaterialRelease(material);
    lu::GeometryRelease(geometry);
    lu::SceneRelease(scene);
    EXPECT_EQ(References(kCompleteId), before);

    // The report does see a release too many.
    const lu::Camera camera = lu::CameraCreate(device, "depthoffield");
    lu::CameraRelease(camera);
    lu::CameraRelease(camera);
    const std::vector<int> after = References(kCompleteId);
    EXPECT_EQ(after[1], before[1] + 1);
}

TEST_F(LoaderWrapperTest, RenderRunsUntilAbortedWithProgressAndErrorCode)
{
    const lu::Scene scene = lu::SceneCreate(device);
    const lu::Camera camera = lu::CameraCreate(device, "depthoffield");
    lu::SetLibraryParameter(kCompleteId, "test:render.progress", "0.25 0.5 1");
    lu::SetLibraryParameter(kCompleteId, "test:render.error", "7");
    lu::SetLibraryParameter(kCompleteId, "test:render.block", "abort");

    struct Progress
    {
        std::vector<float> values;
        std::promise<void> started;
    } progress;
    lu::DeviceRenderCallback(
        device,
        [](float value, void* user) {
            auto* p = static_cast<Progress*>(user);
            p->values.push_back(value);
            if (value == 1.0f)
                p->started.set_value();
        },
        &progress);
    std::future<void> started = progress.started.get_future();
    int result = -1;
    std::thread renderer([&] { result = lu::DeviceRender(device, scene, camera, 5, 3, nullptr); });
    // The render blocks after its last callback until it is aborted; no timing is assumed.
    started.wait();
    lu::DeviceAbortRender(device, false);
    renderer.join();
    EXPECT_EQ(result, 7);
    EXPECT_EQ(progress.values, (std::vector<float>{0.25f, 0.5f, 1.0f}));
    EXPECT_TRUE(Logged(kCompleteId, "luDeviceRender done aborted"));

    // The frame is the plug-in's gradient at the rendered size, rows padded.
    int width = 0, height = 0, rowLength = 0;
    const unsigned char* pixels = lu::DeviceMapFramebuffer(device, 0, &width, &height, &rowLength);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(rowLength, 8);
    const unsigned char* last = pixels + (2 * rowLength + 4) * 4;
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{255, 255, 64, 255}));
    EXPECT_EQ(std::vector<int>(pixels, pixels + 4), (std::vector<int>{0, 0, 64, 255}));
    lu::DeviceUnmapFramebuffer(device, 0);

    lu::SetLibraryParameter(kCompleteId, "test:render.block", "0");
    lu::SetLibraryParameter(kCompleteId, "test:render.error", "0");
    lu::DeviceRenderCallback(device, nullptr, nullptr);
    lu::CameraRelease(camera);
    lu::SceneRelease(scene);
}

TEST_F(LoaderWrapperTest, UnknownMaterialTypesAndParametersAreRefused)
{
    EXPECT_TRUE(lu::MaterialCreate(device, "velvet").IsEmpty());
    EXPECT_TRUE(lu::MediumCreate(device, "smoke").IsEmpty());
    const lu::Material layers = lu::MaterialCreate(device, "multilayer");
    lu::MaterialSetParamFloat(layers, "shine", 1.0f);
    lu::MaterialSetParamFloat(layers, "weight12", 0.5f);
    float value = 0;
    EXPECT_FALSE(lu::MaterialGetParamFloat(layers, "shine", &value));
    EXPECT_TRUE(lu::MaterialGetParamFloat(layers, "weight12", &value));
    EXPECT_EQ(value, 0.5f);
    for (const char* line : {"luMaterialCreate: refused type velvet", "luMediumCreate: refused type smoke",
                             "luMaterialSetParamFloat: refused parameter shine"})
        EXPECT_TRUE(Logged(kCompleteId, line)) << line;
    lu::MaterialRelease(layers);
}

} // namespace
} // namespace ka::testing

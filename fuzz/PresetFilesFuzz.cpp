// Feeds arbitrary bytes to the readers of the small library files a user receives from others:
// camera presets (".icp"), shadow maps (".ism") and lighting projects (".ilp"), each through the
// loader the program opens it with. FUZZ_FILE_KIND picks the one this target feeds. Any
// ka::Exception is a clean refusal; anything else is a finding.

#include "FuzzInputFile.h"

#include "common/StatusMessages.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#if FUZZ_FILE_KIND == 0
#include "scene/CameraPreset.h"
#elif FUZZ_FILE_KIND == 1
#include "scene/ShadowMapFile.h"
#else
#include "scene/LightMapProject.h"
#endif

#include <QGuiApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_preset_file";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv); // background pictures of lighting projects
    ka::SetStatusMessageHandler([](const QString&, int) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#if FUZZ_FILE_KIND == 0
    static const QString path = ka::fuzzing::InputPath("input.icp");
#elif FUZZ_FILE_KIND == 1
    static const QString path = ka::fuzzing::InputPath("input.ism");
#else
    static const QString path = ka::fuzzing::InputPath("input.ilp");
#endif
    ka::fuzzing::WriteInput(path, data, size);
    try {
#if FUZZ_FILE_KIND == 0
        ka::CameraPreset preset;
        ka::LoadSingleObject(path, preset);
#elif FUZZ_FILE_KIND == 1
        const ka::ShadowMap map = ka::LoadShadowMapFile(path);
        (void)map;
#else
        ka::LightMapProject project;
        ka::LoadSingleObject(path, project);
#endif
    } catch (const ka::Exception&) {
    }
    return 0;
}

// Feeds arbitrary bytes to the readers of environment map (".env") and dynamic background
// (".bkg") files, the way a damaged or hostile map from the shared data folder or a downloaded
// package reaches them: strips decoded from JPEG and PNG, cube crosses of older files, and the
// zlib-packed OpenEXR or Radiance HDR source image. Any ka::Exception is a clean refusal.

#include "FuzzInputFile.h"

#include "common/StatusMessages.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "scene/DynamicBackground.h"
#include "scene/Environment.h"

#include <QApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_environment";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv); // the camera lines are graphics items
    ka::SetStatusMessageHandler([](const QString&, int) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = ka::fuzzing::InputPath("input.env");
    ka::fuzzing::WriteInput(path, data, size);
    try {
        ka::Environment environment;
        ka::LoadSingleObject(path, environment);
        environment.SpecularImages();
    } catch (const ka::Exception&) {
    }
    try {
        ka::DynamicBackground background;
        ka::LoadSingleObject(path, background);
    } catch (const ka::Exception&) {
    }
    return 0;
}

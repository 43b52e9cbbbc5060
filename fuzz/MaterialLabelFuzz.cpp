// Feeds arbitrary bytes to the material and label readers the way a damaged or hostile library
// material or project reaches them: a full load into a material, a metadata-only load, and a load
// of labels after the nodes and meshes of their model. Any ka::Exception is a clean refusal;
// anything else is a finding.

#include "FuzzInputFile.h"
#include "model/LabelTestModel.h" // tests/model: labels stored as a model stores them

#include "model/core/Exception.h"
#include "model/Material.h"
#include "model/SingleObjectFile.h"

#include <QGuiApplication>

namespace {

QString g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_material_label";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv); // material icons need pixmaps
    g_path = ka::fuzzing::InputPath("input.mat");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ka::fuzzing::WriteInput(g_path, data, size);
    try {
        ka::Material material;
        ka::LoadSingleObject(g_path, material);
        material.Hash();
        for (int i = 0; i < ka::Material::kChannelCount; ++i)
            material.Source(i).ShaderKey();
    } catch (const ka::Exception&) {
    }
    try {
        ka::MaterialMetaData meta;
        ka::LoadMetaData(g_path, meta);
    } catch (const ka::Exception&) {
    }
    try {
        ka::testing::LabelModel model;
        ka::LoadSingleObject(g_path, model);
    } catch (const ka::Exception&) {
    }
    return 0;
}

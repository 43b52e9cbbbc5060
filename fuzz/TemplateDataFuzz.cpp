// The data files of the template dialogs and editors, read the way their load buttons read them:
// every one a keyed archive through `ka::LoadSingleObject` into the dialog's record, then what the
// dialog does with it before anything on screen changes. The first byte chooses the file: 0 bottle
// data (".btd", the outline points restored into the bottle dialog's scene), 1 modeller data (".std", the
// stack of shapes, counted and each outline checked as the shape modeller's load does), 2 UV data
// (".uvw"), 3 high-resolution still settings (".hrs"), 4 a Fresnel lens (".lns"), 5 a Fresnel
// pattern (".ptn"), 6 a dynamic background (".bkg"). Tube and shaped bag data go through the bag
// data file reader of fuzz_template_records. Any ka::Exception is the program's own refusal;
// anything else is a finding.

#include "FuzzInputFile.h"

#include "materials/FresnelLens.h"
#include "materials/FresnelPattern.h"
#include "model/SingleObjectFile.h"
#include "model/UVDataWriter.h"
#include "model/core/Exception.h"
#include "raytrace/HiresSettings.h"
#include "scene/DynamicBackground.h"
#include "templates/turned/BottleScene.h"
#include "templates/turned/DrawPointWriter.h"
#include "templates/turned/Spinner3DObject.h"
#include "templates/turned/SpinnerShapeWriter.h"
#include "templates/turned/SweepMesh.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

namespace {
const char* const kNames[] = {"input.btd", "input.std", "input.uvw", "input.hrs",
                              "input.lns", "input.ptn", "input.bkg", "input.bkg"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_template_data";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv); // the bottle scene is a graphics scene
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] & 7;
    const QString path = ka::fuzzing::InputPath(kNames[kind]);
    ka::fuzzing::WriteInput(path, data + 1, size - 1);
    try {
        switch (kind) {
        case 0: {
            ka::DrawPointWriter record;
            ka::LoadSingleObject(path, record);
            ka::BottleScene scene;
            scene.RestorePoints(record);
            if (scene.Points().size() > ka::BottleScene::kMaxPoints + 1)
                std::abort(); // the scene took more than the dialog draws
            break;
        }
        case 1: {
            ka::SpinnerShapeWriter record;
            ka::LoadSingleObject(path, record);
            if (record.data.size() > ka::SweepMesh::kMaxSections)
                break; // refused by count before any outline is looked at
            for (const ka::SpinnerShapeInfo& shape : qAsConst(record.data))
                ka::Spinner3DObject::CheckOutline(shape.path3D);
            break;
        }
        case 2: {
            ka::UVDataWriter record;
            ka::LoadSingleObject(path, record);
            break;
        }
        case 3: {
            ka::HiresSettings record;
            ka::LoadSingleObject(path, record);
            break;
        }
        case 4: {
            ka::FresnelLens record;
            ka::LoadSingleObject(path, record);
            break;
        }
        case 5: {
            ka::FresnelPattern record;
            ka::LoadSingleObject(path, record);
            break;
        }
        default: {
            ka::DynamicBackground record;
            ka::LoadSingleObject(path, record);
            break;
        }
        }
    } catch (const ka::Exception&) {
    }
    return 0;
}

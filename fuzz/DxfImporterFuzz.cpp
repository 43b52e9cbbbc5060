// Feeds arbitrary bytes to the DXF die-line importer the way a damaged or hostile drawing reaches
// it: ReadFile with geometry building, as a die-line (edges for the 2D views) and as a bottle
// profile (pieces joined and reduced). Any ka::Exception is a clean refusal; anything else is a
// finding.

#include "FuzzInputFile.h"

#include "geometry/DxfImporter.h"
#include "model/core/Exception.h"

#include <QApplication>

namespace {

QString g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_dxf_importer";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv); // the edges are graphics items
    g_path = ka::fuzzing::InputPath("input.dxf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ka::fuzzing::WriteInput(g_path, data, size);
    try {
        ka::DxfImporter importer;
        int units = 0;
        importer.ReadFile(g_path, true, false, &units);
        importer.CreateEdges(2.5f);
        importer.Colours();
    } catch (const ka::Exception&) {
    }
    try {
        ka::DxfImporter profile;
        profile.ReadFile(g_path, true, true, nullptr);
        if (profile.Points().size() > 100)
            std::abort(); // a joined profile is reduced to at most 100 points
    } catch (const ka::Exception&) {
    }
    return 0;
}

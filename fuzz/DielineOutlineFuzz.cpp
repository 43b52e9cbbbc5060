// Feeds arbitrary bytes to the die-line outline reader the way a damaged or hostile seam outline
// reaches the sealed shrink bags: the first byte chooses the kind (a DXF drawing or a point-list
// file, by suffix as the bags read them), the rest is the file. The outline is then placed the ways
// the bags place it. Nothing may crash, hang or allocate beyond the file's own size.

#include "FuzzInputFile.h"

#include "carton/engine/DielineOutline.h"

#include <QApplication>

#include <cstdlib>

namespace {

QString g_dxfPath;
QString g_pointPath;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_dieline_outline";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv); // the DXF reader hands its entities over as graphics items
    g_dxfPath = ka::fuzzing::InputPath("input.dxf");
    g_pointPath = ka::fuzzing::InputPath("input.crv");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString& path = (data[0] & 1) ? g_dxfPath : g_pointPath;
    ka::fuzzing::WriteInput(path, data + 1, size - 1);
    const ka::DielineOutline outline(path, ka::DielineOutline::ReadBySuffix);
    // An outline is read or says why not; an empty one places nothing.
    Check(outline.Loaded() == outline.LoadError().isEmpty());
    if (!outline.Loaded()) {
        Check(outline.PlacedOutlineSegments(100.0f, QPointF(1, 2), 0, 0).isEmpty());
        Check(outline.EndHeight(100.0f, 1) == 0.0f);
        return 0;
    }
    Check(outline.maxX >= 0.0f && outline.maxY >= 0.0f);
    for (int side = 0; side < 2; ++side) {
        const QVector<QLineF> placed = outline.PlacedOutlineSegments(250.0f, QPointF(10, -5), side, side);
        if (!placed.isEmpty())
            Check(placed.first().p1() == QPointF(10, -5));
        outline.PlacedPoints(250.0f, outline.BaseOffset() + 2.0f, QPointF(10, -5), side, side);
        outline.PlacedFeatures(250.0f, outline.BaseOffset(), QPointF(10, -5), side, side);
        outline.EndHeight(250.0f, side);
    }
    return 0;
}

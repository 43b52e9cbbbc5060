// Feeds arbitrary bytes, decoded into up to 200 loose die-line edges, to the die-line face
// generator the way stored edge lists of projects reach it, then builds the outline carton's fold
// data from what it found. Nothing may crash, hang or leave an inconsistent result.

#include "FuzzInputFile.h"

#include "carton/engine/CartonException.h"
#include "carton/engine/DielineFaceGenerator.h"
#include "carton/engine/DielineFuzzCoding.h"
#include "model/Mesh.h"
#include "model/PhysicalFoldData.h"

#include <QApplication>

#include <cstdlib>

namespace {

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
    static char name[] = "fuzz_dieline_face_generator";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv); // die-line edges are graphics items
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto edges = ka::testing::DecodeFuzzDieline(data, size);
    QVector<ka::CartonEdge*> list;
    for (const auto& edge : edges)
        list.append(edge.get());
    ka::DielineFaceGenerator generator(list);
    const bool ok = generator.Generate();
    // A result is faces without a message, or a message.
    Check(ok == generator.errorMessage.isEmpty());
    if (!ok)
        return 0;
    ka::Mesh mesh;
    try {
        generator.BuildFoldData(mesh);
    } catch (const ka::CartonException&) {
        return 0; // a face that does not close is reported, not built
    }
    ka::PhysicalFoldData data_;
    generator.BuildPhysicalFoldData(data_, -1);
    for (const ka::PFoldData& fold : data_.folds)
        for (int child : fold.children)
            Check(child >= 0 && child < data_.folds.size());
    QVector<float> outline;
    float width = 0.0f;
    float height = 0.0f;
    generator.BuildTextureCoords(mesh, outline, &width, &height);
    for (const QVector3D& uv : mesh.textureCoords.value(0))
        Check(uv.x() >= 0.0f && uv.x() <= 1.0f && uv.y() >= 0.0f && uv.y() <= 1.0f);
    return 0;
}

// Feeds arbitrary bytes to the 3D import the way a model file chosen by the user reaches it: the
// first byte picks the file kind (OBJ or STL, binary or text), the rest is the file. Collada and
// PLY are left out: Debian's assimp 5.2 crashes (Collada) or loops for ever (truncated PLY
// headers) inside its own readers on some damaged files, as its command-line tool does on the same
// files, before any conversion of ours runs. The import goes through assimp and our conversion of its
// scene (node split, texture coordinates, colours, materials and textures resolved inside the
// file's folder). Any ka::Exception is a clean refusal.

#include "FuzzInputFile.h"

#include "model/core/Exception.h"
#include "model/Model.h"

#include <QGuiApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_model_import";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const names[] = {"input.obj", "input.stl"};
    const QString path = ka::fuzzing::InputPath(names[data[0] % 2]);
    ka::fuzzing::WriteInput(path, data + 1, size - 1);
    try {
        ka::Model model(path, data[0] & 0x80);
        model.BoundingBox();
    } catch (const ka::Exception&) {
    }
    return 0;
}

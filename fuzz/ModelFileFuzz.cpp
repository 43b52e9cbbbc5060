// Feeds arbitrary bytes to the reader of library model files (".mdl"), the way a damaged or
// hostile model from a download or a colleague reaches it: ka::LoadModel with the repairs and
// checks of a model read. A model that loads must also save and load back. Any ka::Exception is a
// clean refusal; anything else is a finding.

#include "FuzzInputFile.h"

#include "common/StatusMessages.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "model/ModelFile.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_model_file";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv); // model icons are pixmaps
    ka::SetStatusMessageHandler([](const QString&, int) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = ka::fuzzing::InputPath("input.mdl");
    static const QString again = ka::fuzzing::InputPath("again.mdl");
    ka::fuzzing::WriteInput(path, data, size);
    ka::Model model;
    try {
        ka::LoadModel(path, model);
    } catch (const ka::Exception&) {
        return 0;
    }
    // What was accepted is a model the program goes on to save: that must work and read back.
    try {
        ka::SaveModel(again, model);
        ka::Model back;
        ka::LoadModel(again, back);
    } catch (const ka::Exception&) {
        std::abort();
    }
    return 0;
}

// Feeds arbitrary bytes to the project load the way a damaged or hostile project or STL file
// reaches it: the first byte chooses the file name (a project ".zun" or an ".stl"), the rest is the
// file, loaded with ka::Document::Load into a fresh document. Any ka::Exception is a clean refusal.

#include "FuzzInputFile.h"

#include "common/StatusMessages.h"
#include "document/Document.h"
#include "model/core/Exception.h"

#include <QApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_document_load";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    ka::SetStatusMessageHandler([](const QString&, int) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const QString project = ka::fuzzing::InputPath("input.zun");
    static const QString stl = ka::fuzzing::InputPath("input.stl");
    const QString& path = (data[0] & 1) ? stl : project;
    ka::fuzzing::WriteInput(path, data + 1, size - 1);
    try {
        ka::Document document(false);
        document.Load(path, false);
    } catch (const ka::Exception&) {
    }
    return 0;
}

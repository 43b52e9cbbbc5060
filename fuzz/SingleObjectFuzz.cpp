// Feeds arbitrary bytes to the single-object loader, the way a damaged or hostile project,
// material or model file reaches it: full loads into a record holding every value kind, and
// metadata-only loads. Any ka::Exception is a clean refusal; anything else is a finding.

#include "model/ArchiveTestRecord.h" // tests/model: the record of the archive tests

#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QString g_path;

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    static int argc = 1;
    static char name[] = "fuzz_single_object";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv); // icons in records need pixmaps
    static QTemporaryDir dir;
    g_path = dir.path() + QStringLiteral("/input.zun");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        ka::testing::AllKinds record;
        ka::LoadSingleObject(g_path, record);
    } catch (const ka::Exception&) {
    }
    try {
        ka::testing::Leaf meta;
        ka::LoadMetaData(g_path, meta);
    } catch (const ka::Exception&) {
    }
    return 0;
}

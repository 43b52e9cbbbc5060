// Feeds arbitrary bytes to the readers of the template records, the way damaged or hostile files
// and projects reach them. The first byte chooses the reader: 0 the bag data a bag model carries
// (the template framework's LoadBagInfo), 1 a bag data file (LoadBagInfoFile), 2 a substrate
// (".sub"), 3 a shape (".shp"). Any ka::Exception is a clean refusal; anything else is a finding.

#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "templates/Shape.h"
#include "templates/Substrate.h"
#include "templates/TemplateBase.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QString g_path;

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

class FuzzTemplate : public ka::TemplateBase
{
public:
    FuzzTemplate() : ka::TemplateBase(QSharedPointer<ka::Document>()) {}
    void Initialise() override {}
    void CreateLayout() override {}
    void ReCreateLayout() override {}
    void Reset() override {}
    void RelayoutArtwork() override {}
};

void WriteInput(const uint8_t* data, size_t size)
{
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    static int argc = 1;
    static char name[] = "fuzz_template_records";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv); // the template base holds a button group; icons need pixmaps
    static QTemporaryDir dir;
    g_path = dir.path() + QStringLiteral("/input");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] & 3;
    ++data;
    --size;
    try {
        switch (kind) {
        case 0: {
            FuzzTemplate templ;
            templ.LoadBagInfo(QByteArray(reinterpret_cast<const char*>(data), int(size)));
            QByteArray again;
            templ.SaveBagInfo(again);
            break;
        }
        case 1: {
            WriteInput(data, size);
            FuzzTemplate templ;
            templ.LoadBagInfoFile(g_path);
            break;
        }
        case 2: {
            WriteInput(data, size);
            ka::Substrate substrate;
            ka::LoadSingleObject(g_path, substrate);
            break;
        }
        default: {
            WriteInput(data, size);
            ka::Shape shape;
            ka::LoadSingleObject(g_path, shape);
            shape.ToPainterPath();
            shape.VariesInHeight();
            break;
        }
        }
    } catch (const ka::Exception&) {
    }
    return 0;
}

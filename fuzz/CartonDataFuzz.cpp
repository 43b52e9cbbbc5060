// Feeds arbitrary bytes to the carton template dialog the way damaged or hostile carton data
// reaches it. The first byte chooses the reader: 0 a carton data file (".ctd", the dialog's Load),
// 1 the dialog's own record as its undo steps store it (CartonStoreCommand::Restore). What loads
// must store and load back to the same edges. Any ka::Exception is a clean refusal; anything else
// is a finding.

#include "FuzzInputFile.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonStoreCommand.h"
#include "carton/editor/CartonTemplate.h"
#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "model/core/Exception.h"

#include <QApplication>
#include <QSettings>

#include <cstdint>
#include <cstdlib>

namespace {

/// Every question the dialog asks takes its default answer.
class DefaultAnswers : public ka::PromptHandler
{
public:
    int Message(const ka::MessageRequest& request) override { return request.defaultButton; }
    QStringList Files(const ka::FileRequest&, QString*) override { return {}; }
    int Dialog(QDialog&) override { return QDialog::Rejected; }
};

ka::CartonTemplate* g_dialog = nullptr;
QString g_path;
QString g_back;

void CheckSameEdges(const QVector<ka::CartonEdgeItem*>& a, const QVector<ka::CartonEdgeItem*>& b)
{
    if (a.size() != b.size())
        std::abort();
    for (int i = 0; i < a.size(); ++i) {
        if (a[i]->iD != b[i]->iD || a[i]->edgeLines != b[i]->edgeLines || a[i]->linkEdges != b[i]->linkEdges
            || a[i]->curveGroupPostion != b[i]->curveGroupPostion)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(ka::fuzzing::DropMessages);
    static int argc = 1;
    static char name[] = "fuzz_carton_data";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    // The dialog keeps its choices in the settings: a file of the run's own.
    static QSettings settings(ka::fuzzing::InputPath("settings.ini"), QSettings::IniFormat);
    ka::AppGlobals::SetSettings(&settings);
    qputenv(ka::kSharedDataFolderEnv, ka::fuzzing::InputPath("shared").toUtf8());
    static DefaultAnswers answers;
    ka::Prompt::SetHandler(&answers);
    g_dialog = new ka::CartonTemplate(QSharedPointer<ka::Document>::create(false), QString(), nullptr);
    g_path = ka::fuzzing::InputPath("input.ctd");
    g_back = ka::fuzzing::InputPath("back.ctd");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] & 1;
    ++data;
    --size;
    try {
        if (kind == 0) {
            ka::fuzzing::WriteInput(g_path, data, size);
            g_dialog->LoadCartonData(g_path);
            const QVector<ka::CartonEdgeItem*> loaded = g_dialog->Edges();
            g_dialog->SaveCartonData(g_back);
            // The edges stored are copies; the comparison runs against a second load of them.
            QVector<quint32> ids;
            for (const ka::CartonEdgeItem* e : loaded)
                ids.append(e->iD);
            g_dialog->LoadCartonData(g_back);
            if (g_dialog->Edges().size() != ids.size())
                std::abort();
            for (int i = 0; i < ids.size(); ++i) {
                if (g_dialog->Edges()[i]->iD != ids[i])
                    std::abort();
            }
        } else {
            ka::CartonStoreCommand::Restore(QByteArray(reinterpret_cast<const char*>(data), int(size)), *g_dialog);
            const QByteArray stored = ka::CartonStoreCommand::Snapshot(*g_dialog);
            QVector<ka::CartonEdgeItem*> before;
            for (const ka::CartonEdgeItem* e : g_dialog->Edges())
                before.append(new ka::CartonEdgeItem(*e));
            ka::CartonStoreCommand::Restore(stored, *g_dialog);
            CheckSameEdges(before, g_dialog->Edges());
            qDeleteAll(before);
            g_dialog->RebuildCurvedFaces();
        }
    } catch (const ka::Exception&) {
    }
    // Scenes replaced by a reset go at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

// The main window's 3D printer export: every mesh offered as the bottle or its liquid in the
// options dialog, then the document's printer export to a VRML or OBJ file, or the prepared models
// added to the scene as a verification model.

#include "shell/MainWin.h"

#include "common/AppGlobals.h"
#include "dialogs/Printer3DOptions.h"
#include "dialogs/SplitProgressDialog.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "document/commands/AddModelsAsOneStep.h"
#include "model/Mesh.h"
#include "model/Model.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QUndoStack>

namespace ka {

namespace {

const char* const kPrinterFolderKey = "MainWin/last3DPrinterfolder";
constexpr int kShrinkFilmModelType = 5;

} // namespace

MainWin::PrinterCandidates MainWin::PrinterCandidatesOf(const QVector<Model>& models)
{
    PrinterCandidates lists;
    for (int m = 0; m < models.size(); ++m) {
        const Model& model = models[m];
        const QString modelName = model.metadata.name.isEmpty() ? QString::number(m) : model.metadata.name;
        for (int k = 0; k < model.meshes.size(); ++k) {
            const Mesh& mesh = model.meshes[k];
            const QString meshLabel =
                QStringLiteral("(Mesh) ") + (mesh.name.isEmpty() ? QString::number(k) : mesh.name);
            if (model.hasInteriorMesh && model.interiorMeshIndex == k)
                lists.interiorEntry = lists.modelLabels.size();
            if (meshLabel == QLatin1String("(Mesh) Fill") || mesh.isFillMesh)
                lists.fillEntry = lists.modelLabels.size();
            lists.modelLabels.append(QStringLiteral("(Model) ") + modelName);
            lists.modelIndices.append(m);
            lists.meshLabels.append(meshLabel);
            lists.meshIndices.append(k);
        }
    }
    return lists;
}

void MainWin::on_actionPrinter3D_triggered()
{
    const QString title = tr("3D Printer Export");
    // Held for the whole export: the document stays alive whatever the window does meanwhile.
    const QSharedPointer<Document> document = m_document;
    const QVector<Model> models = document->models;
    if (models.isEmpty()) {
        Prompt::Warning(this, title, tr("Error: No models found to export."));
        return;
    }
    for (const Model& model : models) {
        if (int(model.metadata.modelType) == kShrinkFilmModelType) {
            Prompt::Warning(this, title,
                            tr("Warning: One or more of the models selected to export is a shrink film. These "
                               "models are too thin to export to a 3D printer and will be ignored."));
            break;
        }
    }

    const PrinterCandidates lists = PrinterCandidatesOf(models);
    Printer3DOptions options(lists.modelLabels, lists.modelIndices, lists.meshLabels, lists.meshIndices,
                             lists.interiorEntry, lists.fillEntry, this);
    if (Prompt::Exec(options) != QDialog::Accepted)
        return;

    QString path;
    QIcon icon;
    if (!options.createModel) {
        QSettings* settings = AppGlobals::Settings();
        QString folder = settings->value(QLatin1String(kPrinterFolderKey), QDir::homePath()).toString();
        if (!QDir(folder).exists())
            folder = QDir::homePath();
        // The project's file name up to its first dot: the window title itself carries the
        // program's name and the whole path.
        const QString name = QFileInfo(windowFilePath()).fileName().section(QLatin1Char('.'), 0, 0);
        path = Prompt::SaveFileName(this, title, folder + QLatin1Char('/') + name,
                                    tr("VRML File (*.wrl);;OBJ File (*.obj)"));
        if (path.isEmpty())
            return;
        settings->setValue(QLatin1String(kPrinterFolderKey), QFileInfo(path).absolutePath());
        if (QFileInfo(path).suffix() == QLatin1String("obj"))
            icon = ExportThumbnail();
    }

    SplitProgressDialog progress(title, tr("Exporting 3D Printer file"), false, true, this);
    QVector<Model> created;
    const int result = document->Export3DPrint(
        path, icon, options.bottleModel, options.bottleMesh, options.liquidModel, options.labelDepth,
        options.liquidMesh, options.labelStyle, options.bottleOptionsActive, options.removeInterior,
        options.adjustFill, options.cutOpening, options.splitBottle, options.createModel, options.groupMeshes,
        options.meshesAsFiles, options.textureSize, progress, &created);
    progress.finished();
    if (result == Document::ExportDone && options.createModel) {
        if (QUndoStack* stack = AppGlobals::UndoStack())
            AddModelsAsOneStep(*stack, document, created, tr("Create Verification Model"));
    }
    ReportExport(this, result, title, tr("3D Printer file exported successfully"), false, path);
}

} // namespace ka

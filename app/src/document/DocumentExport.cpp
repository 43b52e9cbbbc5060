// Scene exports to 3D files for other programs (Collada, zipped Collada, OBJ, STL) and for 3D
// printers (VRML, OBJ, one file per section). They work on copies: the document's models are never
// changed, except that the 3D-print export may add the prepared models.

#include "document/Document.h"

#include "formats/io/SaveFileCommit.h"
#include "formats/exporter/PrepareModelsFor3DPrinter.h"
#include "formats/exporter/VrmlWriter.h"
#include "formats/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace ka {

namespace {

QString ExportText(const char* text)
{
    return QCoreApplication::translate("ka::Document", text);
}

// Closes the export's progress section on every way out, cancellations and failures included.
class ExportSection
{
public:
    ExportSection(Progress& progress, int steps, const QString& text) : m_progress(progress)
    {
        m_progress.BeginSection(steps, text);
    }
    ExportSection(const ExportSection&) = delete;
    ExportSection& operator=(const ExportSection&) = delete;
    ~ExportSection() { m_progress.EndSection(); }

private:
    Progress& m_progress;
};

// The file name without its folder and without any suffix.
QString ExportBaseName(const QString& path)
{
    return QFileInfo(path).baseName();
}

// The clean-up every exported model goes through; materials are merged only for the formats that
// carry them.
void CleanExportModel(Model& model, bool mergeMaterials)
{
    if (mergeMaterials)
        model.MergeDuplicateMaterials();
    model.DetachFlaggedMeshes();
    model.PurgeDeleted();
}

// The merged model of the copies, or the single copy as it is. A copy's root without a name takes
// the model's name into the merge, where the model's own name stays behind: a mesh without a name
// is exported under the name of what holds it.
Model PreparedExportModel(QVector<Model>& copies, int documentModelCount, const QString& name, const QIcon& icon,
                          QHash<int, int>& identifierMap)
{
    if (documentModelCount < 2)
        return copies.first();
    for (Model& copy : copies) {
        if (copy.rootNode >= 0 && copy.rootNode < copy.nodes.size() && copy.nodes[copy.rootNode].name.trimmed().isEmpty())
            copy.nodes[copy.rootNode].name = copy.metadata.name;
    }
    return Model(copies, name, icon, &identifierMap);
}

// The animation's node matrices keyed by the identifiers of the merged model.
Model::Overrides ExportNodeTable(const TimeLineFrame& frame, const QHash<int, int>& identifierMap)
{
    Model::Overrides table;
    for (auto it = frame.nodeMatrices.constBegin(); it != frame.nodeMatrices.constEnd(); ++it)
        table.insert(identifierMap.value(it.key(), it.key()), it.value());
    return table;
}

int ExportCodeOf(int exporterResult)
{
    switch (exporterResult) {
    case Model::ExportWritten:
        return Document::ExportDone;
    case Model::ExportCancelled:
        return Document::ExportCancelledCode;
    default:
        return Document::ExportWriteFailed;
    }
}

bool WriteZaeManifest(const QString& folder, const QString& daeName)
{
    QSaveFile file(folder + QStringLiteral("/manifest.xml"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dae_root>" +
                            daeName.toHtmlEscaped().toUtf8() + "</dae_root>\n";
    return file.write(text) == text.size() && CommitSaveFile(file);
}

constexpr float kExportNearPlane = 2.0f;
constexpr float kExportFarPlane = 20000.0f;

} // namespace

int Document::ExportScene(const QString& path, int format, const QIcon& icon, QSize labelTextureSize,
                          Progress& progress)
{
    if (models.isEmpty())
        return ExportNoModels;
    ExportSection section(progress, 4, ExportText("Copy Models"));
    QVector<Model> copies = models;
    if (progress.cancelled())
        return ExportCancelledCode;
    progress.Step(ExportText("Convert labels to meshes"));
    for (Model& copy : copies) {
        if (progress.cancelled())
            return ExportCancelledCode;
        copy.ConvertLabelsToMeshes(labelTextureSize, progress);
    }
    progress.Step(ExportText("Merge models"));
    const QString baseName = ExportBaseName(path);
    QHash<int, int> identifierMap;
    Model prepared = PreparedExportModel(copies, models.size(), baseName, icon, identifierMap);
    copies.clear();
    CleanExportModel(prepared, true);
    if (progress.cancelled())
        return ExportCancelledCode;
    progress.Step(ExportText("Write file"));

    const bool zipped = format == 0 && QFileInfo(path).suffix().compare(QLatin1String("zae"), Qt::CaseInsensitive) == 0;
    // A private folder made at once (never a guessable name in the shared temporary folder); it
    // goes with its contents whatever happens below.
    std::unique_ptr<QTemporaryDir> folder;
    QString output = path;
    if (zipped) {
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zae-XXXXXX"));
        if (!folder->isValid())
            return ExportWriteFailed;
        output = folder->path() + QLatin1Char('/') + baseName + QStringLiteral(".dae");
    }
    TimeLineFrame& frame = CurrentFrame();
    const int result = prepared.BuildExportScene(output, format == 0 ? 0 : 1, ExportNodeTable(frame, identifierMap),
                                                 CameraViewMatrix(frame.camera), &progress, kExportNearPlane,
                                                 kExportFarPlane, CameraFov());
    if (result != Model::ExportWritten)
        return ExportCodeOf(result);
    if (zipped && (!WriteZaeManifest(folder->path(), baseName + QStringLiteral(".dae")) ||
                   !ZipFolder(folder->path(), path)))
        return ExportWriteFailed;
    return ExportDone;
}

int Document::ExportStl(const QString& path, Progress& progress)
{
    if (models.isEmpty())
        return ExportNoModels;
    ExportSection section(progress, 3, ExportText("Copy Models"));
    QVector<Model> copies = models;
    if (progress.cancelled())
        return ExportCancelledCode;
    for (Model& copy : copies) {
        copy.labels.clear();
        copy.shrinkMembranes.clear();
        // The whole scene turns, each pack's place with it: turned on the right of the root's
        // matrix, a root moved beside the others would keep its offset in the other axes.
        if (copy.rootNode >= 0 && copy.rootNode < copy.nodes.size()) {
            QMatrix4x4 turn;
            turn.rotate(90.0f, 1.0f, 0.0f, 0.0f);
            copy.nodes[copy.rootNode].transformation = turn * copy.nodes[copy.rootNode].transformation;
        }
        QMatrix4x4 identity;
        copy.BakeNodeTransforms(identity);
    }
    progress.Step(ExportText("Merging models"));
    QHash<int, int> identifierMap;
    Model prepared = PreparedExportModel(copies, models.size(), ExportBaseName(path), QIcon(), identifierMap);
    copies.clear();
    if (progress.cancelled())
        return ExportCancelledCode;
    CleanExportModel(prepared, false);
    progress.Step(ExportText("Writing STL file"));
    const int result = prepared.BuildStlExportScene(path, ExportNodeTable(CurrentFrame(), identifierMap), &progress);
    if (progress.cancelled())
        return ExportCancelledCode;
    return ExportCodeOf(result);
}

int Document::Export3DPrint(const QString& path, const QIcon& icon, int bottleModel, int bottleMesh,
                            int liquidModel, float labelDepth, int liquidMesh, int labelStyle,
                            bool bottleOptionsActive, bool removeInterior, bool adjustFill, bool cutOpening,
                            bool splitBottle, bool createModel, bool groupVrmlMeshes, bool exportMeshesAsFiles,
                            int textureSize, Progress& progress, QVector<Model>* createdModels)
{
    if (models.isEmpty())
        return ExportNoModels;
    // Two steps per model in the preparation, then the writing.
    ExportSection section(progress, 3 + 2 * models.size(), QString());
    progress.Step(ExportText("Modifying File for 3D Printer Export"));
    QVector<Model> prepared;
    PrepareModelsFor3DPrinter(prepared, models, bottleModel, bottleMesh, liquidModel, liquidMesh, labelStyle,
                              bottleOptionsActive, removeInterior, adjustFill, cutOpening, splitBottle, textureSize,
                              progress, labelDepth);
    if (progress.cancelled())
        return ExportCancelledCode;
    // Nothing left to print is not a written file.
    if (prepared.isEmpty())
        return ExportWriteFailed;
    progress.Step(ExportText("Saving File to Disk"));

    if (exportMeshesAsFiles) {
        QVector<Model> split;
        for (const Model& model : qAsConst(prepared)) {
            if (model.meshes.size() == 1) {
                split.append(model);
                continue;
            }
            for (int m = 0; m < model.meshes.size(); ++m) {
                Model part;
                part.CopyFrom(model);
                part.meshes = {part.meshes[m]};
                part.RebuildMeshTrees();
                for (Node& node : part.nodes)
                    node.meshes = node.meshes.contains(quint32(m)) ? QVector<quint32>{0} : QVector<quint32>();
                split.append(part);
            }
        }
        prepared = split;
        if (prepared.isEmpty())
            return ExportWriteFailed;
    }

    bool written = true;
    if (createModel) {
        // Added directly they would have no undo entry, and an undo of an earlier addition could
        // then take the wrong model: the caller adds them through the undo stack.
        if (createdModels)
            *createdModels = prepared;
    } else {
        const QFileInfo info(path);
        const QString suffix = info.suffix();
        const auto sectionPath = [&](int i) {
            return QDir::toNativeSeparators(info.path() + QLatin1Char('/') + info.baseName() +
                                            QStringLiteral("_section%1").arg(i) + QLatin1Char('.') + suffix);
        };
        const auto writeSections = [&](const std::function<bool(const Model&, const QString&)>& write) {
            ExportSection sections(progress, prepared.size(), QString());
            bool all = true;
            for (int i = 0; i < prepared.size(); ++i) {
                progress.Step(ExportText("Saving section %1 of %2").arg(i + 1).arg(prepared.size()));
                all = write(prepared[i], sectionPath(i)) && all;
            }
            return all;
        };
        if (suffix.compare(QLatin1String("wrl"), Qt::CaseInsensitive) == 0) {
            VrmlWriter writer;
            const QString title = QStringLiteral("Zuno Model Export for 3D Printer");
            const auto writeVrml = [&](const QVector<Model>& list, const QString& file) {
                return writer.Write(file, title, list, groupVrmlMeshes, textureSize, cameraPosition, cameraFov);
            };
            written = exportMeshesAsFiles
                          ? writeSections([&](const Model& model, const QString& file) { return writeVrml({model}, file); })
                          : writeVrml(prepared, path);
        } else if (suffix.compare(QLatin1String("obj"), Qt::CaseInsensitive) == 0) {
            TimeLineFrame& frame = CurrentFrame();
            const QMatrix4x4 view = CameraViewMatrix(frame.camera);
            const auto writeObj = [&](Model& model, const QString& file, const QHash<int, int>& identifierMap) {
                return model.BuildExportScene(file, 1, ExportNodeTable(frame, identifierMap), view, &progress,
                                              kExportNearPlane, kExportFarPlane, CameraFov()) == Model::ExportWritten;
            };
            if (exportMeshesAsFiles) {
                written = writeSections([&](const Model& model, const QString& file) {
                    Model copy = model;
                    CleanExportModel(copy, true);
                    return writeObj(copy, file, {});
                });
            } else {
                QHash<int, int> identifierMap;
                Model single = PreparedExportModel(prepared, models.size(), ExportBaseName(path), icon, identifierMap);
                CleanExportModel(single, true);
                if (progress.cancelled())
                    return ExportCancelledCode;
                written = writeObj(single, path, identifierMap);
            }
        } else {
            written = false;
        }
    }
    progress.Step(QString());
    if (progress.cancelled())
        return ExportCancelledCode;
    return written ? ExportDone : ExportWriteFailed;
}

} // namespace ka

#include "carton/editor/CartonTemplate.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/CartonStoreCommand.h"
#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "templates/TemplateCmdStack.h"

#include <QFileInfo>
#include <QSettings>
#include <QUndoStack>

#include <algorithm>

#include "ui_cartonTemplateClass.h"

// Carton data files (".ctd": a single-object file whose "single" field is the edge list) and the
// dialog's own record, which the undo steps store.

namespace ka {

namespace {

constexpr int kCurveGroupEntries = 11;

/// Link groups and curve-group places are positions; those a file gives outside the edge list or
/// the group's entries are dropped, so that no later step indexes past either.
void DropStoredPositionsOutside(QVector<CartonEdgeItem*>& edges)
{
    const int n = edges.size();
    for (CartonEdgeItem* e : edges) {
        e->linkEdges.erase(std::remove_if(e->linkEdges.begin(), e->linkEdges.end(),
                                          [n](int position) { return position < 0 || position >= n; }),
                           e->linkEdges.end());
        if (e->curveGroupPostion < -1 || e->curveGroupPostion >= kCurveGroupEntries)
            e->curveGroupPostion = -1;
    }
}

/// Reads the edge list of key into a new list; nothing is left allocated when the reader throws.
bool ReadEdgeList(DocumentReader& reader, const QString& key, QVector<CartonEdgeItem*>& edges)
{
    try {
        return reader.ReadValue(key, edges);
    } catch (...) {
        qDeleteAll(edges);
        edges.clear();
        throw;
    }
}

QString CartonDataFilter()
{
    return CartonTemplate::tr("Carton Template Data Files (*.ctd)");
}

} // namespace

void CartonTemplate::Read(DocumentReader& reader)
{
    QVector<CartonEdgeItem*> edges;
    const bool hasEdges = ReadEdgeList(reader, QStringLiteral("qgdata"), edges);
    bool split = hasBeenSplit;
    bool valid = validGeneration;
    qint32 mode = restoredEditMode;
    bool refined = curvesHaveBeenRefined;
    try {
        reader.ReadValue(QStringLiteral("hasBeenSplit"), split);
        reader.ReadValue(QStringLiteral("validGeneration"), valid);
        reader.ReadValue(QStringLiteral("editMode"), mode);
        reader.ReadValue(QStringLiteral("curvesHaveBeenRefined"), refined);
    } catch (...) {
        qDeleteAll(edges);
        throw;
    }
    hasBeenSplit = split;
    validGeneration = valid;
    restoredEditMode = mode;
    curvesHaveBeenRefined = refined;
    if (hasEdges) {
        DropStoredPositionsOutside(edges);
        ReplaceEdges(edges);
        // The curve groups are not stored: they follow the restored edges.
        RebuildCurvedFaces();
    }
}

void CartonTemplate::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("qgdata"), qgdata);
    writer.WriteValue(QStringLiteral("hasBeenSplit"), hasBeenSplit);
    writer.WriteValue(QStringLiteral("validGeneration"), validGeneration);
    writer.WriteValue(QStringLiteral("editMode"), qint32(scene ? scene->Mode() : restoredEditMode));
    writer.WriteValue(QStringLiteral("curvesHaveBeenRefined"), curvesHaveBeenRefined);
}

void CartonTemplate::ReplaceEdges(QVector<CartonEdgeItem*>& edges)
{
    // Markers, selections and point handles refer to the edges going away.
    ClearErrors();
    selectedEdges.clear();
    if (scene) {
        scene->ClearPoints();
        scene->SetEdges({});
    }
    qDeleteAll(qgdata);
    qgdata = edges;
    edges.clear();
}

void CartonTemplate::SaveCartonData(const QString& path) const
{
    SaveSingleObject(path, qgdata);
}

void CartonTemplate::LoadCartonData(const QString& path)
{
    QVector<CartonEdgeItem*> edges;
    try {
        LoadSingleObject(path, edges);
    } catch (...) {
        qDeleteAll(edges);
        throw;
    }
    DropStoredPositionsOutside(edges);

    delete pendingCommand;
    pendingCommand = nullptr;
    ClearDieline();
    ResetEditor();
    qgdata = edges;
    ShowEdges(20.0);
    RebuildCurvedFaces();
    scene->SetMode(CartonScene::SelectLines);
    ui->editorGraphicsView->setCursor(selectPointCursor);
    ui->selectButton->setChecked(true);
    FitView();

    EnableEditingWidgets();
    setWindowTitle(tr("Carton Template - ") + QFileInfo(path).fileName());
    hasBeenSplit = true;
    curvesHaveBeenRefined = false;
    commandStack->Stack()->clear();
    validGeneration = false;
}

void CartonTemplate::on_saveDataButton_clicked()
{
    QSettings& settings = *AppGlobals::Settings();
    const QString folder =
        settings.value(QStringLiteral("CartonTemplate/lastcartonsavefolder"), m_templateFolder).toString();
    QString name = windowTitle().remove(tr("Carton Template - "), Qt::CaseSensitive);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    name = dot < 0 ? QString() : name.left(dot);
    const QString path = Prompt::SaveFileName(this, tr("Save Carton Data"),
                                              folder + QLatin1Char('/') + name + QStringLiteral(".ctd"),
                                              CartonDataFilter());
    if (path.isEmpty())
        return;
    settings.setValue(QStringLiteral("CartonTemplate/lastcartonsavefolder"), QFileInfo(path).absolutePath());
    try {
        SaveCartonData(path);
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Carton Data Save Error"), e.Message());
    }
}

void CartonTemplate::on_loadDataButton_clicked()
{
    QSettings& settings = *AppGlobals::Settings();
    const QString folder =
        settings.value(QStringLiteral("CartonTemplate/lastcartonopenfolder"), m_templateFolder).toString();
    const QString path = Prompt::OpenFileName(this, tr("Load Carton Data"), folder, CartonDataFilter());
    if (!path.isEmpty()) {
        settings.setValue(QStringLiteral("CartonTemplate/lastcartonopenfolder"), QFileInfo(path).absolutePath());
        // The file's die-line takes the place of the drawn one and its undo history: asked as
        // Clear and Import ask, and Return keeps the drawing.
        if (!qgdata.isEmpty()
            && Prompt::Warning(this, tr("Data Overwrite Warning"),
                               tr("Loading a file will replace your current dieline and its undo history.\n\nAre "
                                  "you sure you want to continue?"),
                               PromptButton::Yes | PromptButton::No, PromptButton::No)
                   != PromptButton::Yes)
            return;
        try {
            LoadCartonData(path);
        } catch (const Exception& e) {
            // The die-line on screen stays as it was.
            Prompt::Warning(this, tr("Carton Data Load Error"), e.Message());
        }
    }
    validGeneration = false;
}

} // namespace ka

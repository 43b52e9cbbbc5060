#include "carton/editor/CartonTemplate.h"

#include "ui_cartonTemplateClass.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonFace.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/CartonStoreCommand.h"
#include "carton/editor/DielineImporter.h"
#include "carton/editor/DielineLayout.h"
#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "templates/TemplateCmdStack.h"

#include <QFileInfo>
#include <QSettings>
#include <QUndoStack>

#include <cmath>

// Die-line import and the line information of the selection.

namespace ka {

namespace {

bool IsFold(int type)
{
    return type >= CartonEdgeItem::EdgeFold && type <= CartonEdgeItem::EdgeCurvedCrushFold;
}

int KindOf(int type)
{
    switch (type) {
    case CartonEdgeItem::EdgeNone:
        return 1;
    case CartonEdgeItem::EdgeCut:
        return 2;
    case CartonEdgeItem::EdgeBridge:
        return 4;
    default:
        return IsFold(type) ? 3 : 5;
    }
}

double Length(const CartonEdgeItem* edge)
{
    double length = 0.0;
    for (const QLineF& line : edge->edgeLines)
        length += line.length();
    return length;
}

} // namespace

void CartonTemplate::on_importButton_clicked()
{
    QSettings& settings = *AppGlobals::Settings();
    const QString folder =
        settings.value(QStringLiteral("CartonTemplate/lastcartonimportfolder"), m_templateFolder).toString();
    const QString path =
        Prompt::OpenFileName(this, tr("Import DXF Line Data"), folder, DielineImporter::FileFilter());
    if (path.isEmpty()) {
        validGeneration = false;
        return;
    }
    settings.setValue(QStringLiteral("CartonTemplate/lastcartonimportfolder"), QFileInfo(path).absolutePath());
    if (scene && !scene->items().isEmpty()) {
        const auto answer = Prompt::Warning(this, tr("Data Overwrite Warning"),
                                            tr("Importing a new file will overwrite the current data in your "
                                               "scene.\n\nAre you sure you want to continue?"),
                                            PromptButton::Yes | PromptButton::No, PromptButton::No);
        if (answer != PromptButton::Yes)
            return;
    }
    // The file is read, and its questions answered, before anything of the current die-line goes:
    // a file that cannot be read, holds no lines, or whose questions are cancelled leaves the
    // die-line and the title as they were.
    DielineImporter importer(this);
    if (importer.Import(path) != DielineImporter::Imported)
        return;
    DielineLayout::ResetCounters();
    delete pendingCommand;
    pendingCommand = nullptr;
    ClearDieline();
    ResetEditor();
    qgdata = importer.TakeEdges();
    ShowEdges(0.0);
    scene->SetMode(CartonScene::SelectLines);
    ui->editorGraphicsView->setCursor(selectPointCursor);
    ui->selectButton->setChecked(true);
    FitView();
    EnableEditingWidgets();
    lineSelectionChanged();
    hasBeenSplit = false;
    curvesHaveBeenRefined = false;
    validGeneration = false;
    commandStack->Stack()->clear();
    setWindowTitle(tr("Carton Template - ") + QFileInfo(path).fileName());
}

void CartonTemplate::lineSelectionChanged()
{
    EnableLineTools(false);
    selectedEdges.clear();
    mixedFoldAngles = false;
    selectionKind = 0;
    SetStatusText(QString());
    ui->linkButton->setEnabled(false);
    ui->splitLineButton->setEnabled(false);
    ui->curveFaceButton->setEnabled(false);
    for (CartonEdgeItem* e : qgdata) {
        if (!e->isSelected())
            continue;
        selectedEdges.append(e);
        const int kind = KindOf(e->edgeType);
        selectionKind = selectionKind == 0 || selectionKind == kind ? kind : 5;
    }
    auto uncheckTypes = [this] {
        lineTypeGroup->setExclusive(false);
        for (QAbstractButton* b : lineTypeGroup->buttons())
            b->setChecked(false);
        lineTypeGroup->setExclusive(true);
    };
    if (selectedEdges.size() == 1) {
        const CartonEdgeItem* e = selectedEdges.first();
        ignoreControlSignals = true;
        EnableLineTools(true);
        ui->foldAngleSpinBox->setValue(-181);
        const bool fold = IsFold(e->edgeType);
        ui->foldAngleLabel->setEnabled(fold);
        ui->foldAngleSpinBox->setEnabled(fold);
        uncheckTypes();
        if (e->edgeType == CartonEdgeItem::EdgeNone) {
            ui->noneButton->setChecked(true);
        } else if (e->edgeType == CartonEdgeItem::EdgeCut) {
            ui->cutButton->setChecked(true);
        } else if (e->edgeType == CartonEdgeItem::EdgeBridge) {
            ui->bridgeButton->setChecked(true);
        } else if (fold) {
            if (e->linkFold) {
                ui->linkButton->setEnabled(true);
                ui->linkButton->setChecked(true);
            } else if (e->edgeType == CartonEdgeItem::EdgeFold || e->edgeType == CartonEdgeItem::EdgeCurvedFold) {
                ui->foldButton->setChecked(true);
            } else {
                ui->crushFoldButton->setChecked(true);
            }
            ui->foldAngleSpinBox->setValue(e->foldAngle);
        }
        ignoreControlSignals = false;
        const QPointF a = e->StartPoint();
        const QPointF b = e->EndPoint();
        SetStatusText(QStringLiteral("Line Index: %1, Length: %2, P1:( %3, %4 ) P2:( %5, %6 ), ID: %7")
                          .arg(e->index)
                          .arg(Length(e))
                          .arg(a.x())
                          .arg(a.y())
                          .arg(b.x())
                          .arg(b.y())
                          .arg(e->iD));
        if (e->curveGroupMaster)
            ui->curveFaceButton->setEnabled(true);
    } else if (selectedEdges.size() > 1) {
        ignoreControlSignals = true;
        EnableLineTools(true);
        uncheckTypes();
        bool same = true;
        for (const CartonEdgeItem* e : selectedEdges)
            same = same && e->foldAngle == selectedEdges.first()->foldAngle;
        ui->foldAngleSpinBox->setValue(same ? selectedEdges.first()->foldAngle : -181.0);
        ui->foldAngleLabel->setEnabled(selectionKind == 3);
        ui->foldAngleSpinBox->setEnabled(selectionKind == 3);
        mixedFoldAngles = true;
        SetStatusText(tr("Selected Line Index: Multiple Lines ( %1 )").arg(selectedEdges.size()));
        ui->linkButton->setEnabled(true);
        ui->splitLineButton->setEnabled(true);
        ignoreControlSignals = false;
    }
    ui->selFrontButton->setEnabled(false);
    ui->splitFaceButton->setEnabled(false);
    for (const CartonFace* face : faceItems) {
        if (!face->isSelected())
            continue;
        SetStatusText(tr("Selected FaceID %1").arg(face->faceID));
        ui->selFrontButton->setEnabled(true);
        ui->splitFaceButton->setEnabled(true);
        if (selectedEdges.size() == 1 && (selectedEdges.first()->edgeType == CartonEdgeItem::EdgeFold ||
                                          selectedEdges.first()->edgeType == CartonEdgeItem::EdgeCrushFold))
            ui->curveFaceButton->setEnabled(true);
    }
}

} // namespace ka

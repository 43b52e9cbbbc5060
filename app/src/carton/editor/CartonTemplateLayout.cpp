#include "carton/editor/CartonTemplate.h"

#include "ui_cartonTemplateClass.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonError.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/DielineLayout.h"

// "Split Lines": the clean-up of the die-line into straight edges that meet end to end.

namespace ka {

void CartonTemplate::on_splitButton_clicked()
{
    OpenPendingCommand(tr("Split Line(s)"));
    SetStatusText(tr("Modifying line data. Please wait.... "));
    BuildCartonLayout();
    SetStatusText(QString());
    update();
    validGeneration = false;
    PushPendingCommand();
}

void CartonTemplate::BuildCartonLayout()
{
    ClearErrors();
    selectedEdges.clear();
    // The clean-up deletes the edges it replaces: nothing may show them any more.
    if (scene) {
        scene->ClearPoints();
        scene->SetEdges({});
        for (CartonEdgeItem* e : qgdata)
            scene->removeItem(e);
    }
    layout.SetStatusFunction([this](const QString& text) { SetStatusText(text); });
    // The clean-up cuts curved folds into single lines: their lines are kept to join them again.
    QVector<QVector<QLineF>> curves;
    for (const CartonEdgeItem* e : qgdata) {
        if (e->edgeType == CartonEdgeItem::EdgeCurvedFold || e->edgeType == CartonEdgeItem::EdgeCurvedCrushFold)
            curves.append(e->edgeLines);
    }
    layout.Build(qgdata);
    curvesHaveBeenRefined = true;
    if (!curves.isEmpty())
        RebuildCurvedFolds(curves);
    if (!curvedFaces.isEmpty())
        ReattachCurvedFaces();
    QVector<QLineF> angleLines;
    QVector<float> angles;
    for (const auto& recorded : layout.RecordedFoldAngles()) {
        angleLines.append(recorded.first);
        angles.append(recorded.second);
    }
    if (!angleLines.isEmpty())
        RestoreFoldAngles(angleLines, angles);
    ResetEditor();
    ShowEdges(0.0);
    for (const DielineLayout::Marker& m : layout.markers)
        errorItems.append(new CartonError(m.kind, m.message, m.severity, m.segment, m.vertex));
    if (ui->errorButton->isChecked())
        scene->ShowErrors(errorItems);
    scene->SetMode(CartonScene::SelectLines);
    ui->editorGraphicsView->setCursor(selectPointCursor);
    ui->selectButton->setChecked(true);
    FitView();
    EnableEditingWidgets();
    scene->update();
    hasBeenSplit = true;
    validGeneration = false;
}

} // namespace ka

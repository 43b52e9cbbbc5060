/*
 * Runs the carton template dialog: it holds the die-line, shows it in a CartonScene next to a 3D
 * preview, and applies boards, settings and undo steps to them. Signals of the scene end in slots
 * here; a mouse press opens a pending command with the state before the edit, and the release
 * pushes it. After an undo or redo has put a state back, on_undoredoAction resets the editor,
 * which makes a new scene, and shows the edges in it. Edges, faces and markers belong to the
 * dialog, so they leave a scene before it is deleted. While ignoreControlSignals is set, slots
 * that check it ignore changes made by code.
 */
#include "carton/editor/CartonTemplate.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonError.h"
#include "carton/editor/CartonFace.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/CartonStoreCommand.h"
#include "carton/editor/LayoutSegment.h"
#include "carton/editor/LayoutVertex.h"
#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "document/commands/CommandIds.h"
#include "dialogs/prompt/Prompt.h"
#include "formats/io/FileNameEscapes.h"
#include "formats/FileUtilities.h"
#include "gl/GLFormats.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/SubstrateEditor.h"
#include "templates/TemplateCmdStack.h"
#include "view/MatPreview.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>
#include <QUndoStack>

#include "ui_cartonTemplateClass.h"

namespace ka {

namespace {

QSettings& Settings()
{
    return *AppGlobals::Settings();
}

// The name is joined directly to the shared folder's path, so it has to begin with a slash, as
// both callers' names do. mkpath also makes missing parent folders and accepts a folder that
// already exists.
QString FolderBelowSharedData(const QString& name)
{
    const QString folder = SharedDataFolder() + name;
    QDir().mkpath(folder);
    return folder;
}

// The hot spot is the pixel 7 to the right of and 3 below the picture's top left corner, so the
// pictures used here need their tip there.
QCursor PointCursor(const char* picture)
{
    return QCursor(QPixmap(QString::fromLatin1(picture)), 7, 3);
}

} // namespace

CartonTemplate::CartonTemplate(const QSharedPointer<Document>& document, const QString&, QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
    , ui(std::make_unique<Ui::cartonTemplateClass>())
    , commandStack(new TemplateCmdStack(this))
{
    ui->setupUi(this);
    PrepareTemplateWindow(this, QString());

    restoreGeometry(Settings().value(QStringLiteral("Templates/CartonGeom"), QByteArray()).toByteArray());
    ui->previewGroup->setVisible(showPreview);
    // Replaces the size that restoreGeometry has just set; with nothing stored the dialog opens at
    // 1000 by 706.
    resize(Settings().value(QStringLiteral("CartonTemple/xSize"), 1000).toInt(),
           Settings().value(QStringLiteral("CartonTemple/ySize"), 706).toInt());

    ui->showDebugCheckBox->setChecked(false);
    ui->showDebugCheckBox->setVisible(debugMode);
    defaultSubstrateName = tr("Default Substrate");
    ui->statusLabel->clear();

    // The clean-up numbers its vertices and segments from 1 for each die-line.
    DielineLayout::ResetCounters();
    commandStack->SetButtons(ui->undoButton, ui->redoButton);
    connect(commandStack, &TemplateCmdStack::undoredoAction, this, &CartonTemplate::on_undoredoAction);

    // A filter on the application sees the events of every object in it, not just this dialog's,
    // so the destructor has to remove it.
    qApp->installEventFilter(this);
    Initialise();
}

// Takes things down from users to used: the commands that point to the dialog, then the markers,
// then the scene, and the edges last of these. By the time ClearDieline runs the scene is null and
// the edges are gone, so it only has the face items and the layout left to free.
CartonTemplate::~CartonTemplate()
{
    qApp->removeEventFilter(this);
    // A command that was opened but not pushed is not on the stack, so clearing the stack would
    // not free it.
    delete pendingCommand;
    // The undo states refer to this dialog: they go before its members do.
    commandStack->Stack()->clear();
    ClearErrors();
    ReleaseScene();
    selectedEdges.clear();
    qDeleteAll(qgdata);
    qgdata.clear();
    ClearDieline();
}

void CartonTemplate::accept()
{
    Settings().setValue(QStringLiteral("Templates/CartonGeom"), saveGeometry());
    QDialog::accept();
}

// Brings the dialog to its starting state and can run repeatedly: the constructor calls it once
// and ResetEditor again for each reset, undo or redo. Settings are read anew, and the scene and
// the model are replaced, while the button groups and the preview widget are kept. The edges in
// qgdata are not touched, which lets an undo show them again afterwards.
void CartonTemplate::Initialise()
{
    // Setting the check boxes emits toggled; without the flag those slots would write the values
    // just read back to the settings.
    ignoreControlSignals = true;
    SetStatusText(QString());
    ui->errorButton->setEnabled(true);
    ui->errorButton->setChecked(true);

    scaleCurvedFaces = Settings().value(QStringLiteral("CartonTemple/scaleCurvedFaces"), false).toBool();
    ui->scaleFacesCheckBox->setChecked(scaleCurvedFaces);
    useLegacy = Settings().value(QStringLiteral("CartonTemple/useLegacy"), false).toBool();
    ui->useLegacyCheckBox->setChecked(useLegacy);
    ui->scaleFacesCheckBox->setEnabled(!useLegacy);
    ignoreControlSignals = false;

    showPreview = Settings().value(QStringLiteral("CartonTemple/showPreview"), true).toBool();
    ShowPreviewGroup();

    m_templateFolder = FolderBelowSharedData(QStringLiteral("/Templates/Data"));
    substrateFolder = FolderBelowSharedData(QStringLiteral("/Substrates"));

    // The groups are made once; every Initialise would otherwise add another pair to the dialog.
    if (!toolGroup) {
        toolGroup = new QButtonGroup(this);
        for (QAbstractButton* b : {ui->selectButton, ui->zoomAreaButton, ui->zoomButton, ui->panButton, ui->moveButton,
                                   ui->addLineButton})
            toolGroup->addButton(b);
        lineTypeGroup = new QButtonGroup(this);
        for (QAbstractButton* b : {ui->noneButton, ui->cutButton, ui->foldButton, ui->crushFoldButton, ui->linkButton,
                                   ui->bridgeButton})
            lineTypeGroup->addButton(b);
    }
    toolGroup->setExclusive(true);
    lineTypeGroup->setExclusive(true);

    selectPointCursor = PointCursor(":/resource/selectpoint.png");
    addPointCursor = PointCursor(":/resource/addpoint.png");
    removePointCursor = PointCursor(":/resource/removepoint.png");
    zoomInCursor = PointCursor(":/resource/zoomincur.png");
    zoomOutCursor = PointCursor(":/resource/zoomoutcur.png");
    ui->foldAngleSpinBox->setSingleStep(SystemUnits() == 1 ? 0.1 : 1.0);
    // Qt shows this text in place of the number while the spin box is at its minimum.
    ui->foldAngleSpinBox->setSpecialValueText(tr("Multi"));

    FillSubstrateList();

    // The old scene has to give up the dialog's edges, faces and markers before the pointer is
    // replaced.
    ReleaseScene();
    scene = new CartonScene(this);
    ui->editorGraphicsView->setScene(scene);
    scene->SetMode(CartonScene::SelectLines);
    ui->selectButton->setChecked(true);

    // The preview is pointed at the new model before the old one is deleted, so it does not keep a
    // pointer to freed memory.
    if (m_model) {
        Model* previous = m_model;
        m_model = new Model();
        m_preview->SetModel(m_model);
        delete previous;
        m_preview->Refresh(true);
        m_preview->update();
    } else {
        m_model = new Model();
        m_preview = new MatPreview(m_document, m_model, SurfaceFormat(false), ui->previewWidget, false);
        m_preview->clearColour = QColor(128, 128, 128, 255);
        m_preview->diffuseBrightness = 0.5f;
        m_preview->contrast = 1.0f;
        m_preview->brightness = 0.0f;
        m_preview->wheelZoomEnabled = true;
        m_preview->panEnabled = true;
        m_preview->setToolTip(
            tr("Use LMB to rotate\nUse RMB to pan\nUse Wheel to zoom\nDouble Click to Fit to screen"));
        ui->previewLayout->addWidget(m_preview);
    }

    // Each scene is a new object and ReleaseScene cut the links of the previous one, so the
    // connections are made again every time.
    connect(scene, &CartonScene::zoomArea, this, &CartonTemplate::sceneZoomArea);
    connect(scene, &CartonScene::selectionChanged, this, &CartonTemplate::lineSelectionChanged);
    connect(scene, &CartonScene::deleteLines, this, &CartonTemplate::on_delButton_clicked);
    connect(scene, &CartonScene::pointChanged, this, &CartonTemplate::currenPointChanged);
    connect(scene, &CartonScene::addLine, this, &CartonTemplate::addCartonLine);
    connect(scene, &CartonScene::undoMousePress, this, &CartonTemplate::UndoMousePress);
    connect(scene, &CartonScene::undoMouseRelease, this, &CartonTemplate::UndoMouseRelease);
    connect(scene, &CartonScene::zoomInOut, this, &CartonTemplate::sceneZoomInOut);
    CreateLayout();

    // ApplySubstrateToPreview returns early while the flag is set or there is no model, so both
    // have to be settled before the board is applied. With faces emptied first, applying the board
    // sets the materials but does not generate a carton.
    ignoreControlSignals = false;
    faces.clear();
    ApplySelectedSubstrate();
    validGeneration = false;
}

void CartonTemplate::CreateLayout()
{
    // QGraphicsScene::clear deletes the items it holds. This therefore has to run before ShowEdges
    // adds the dialog's edges, which would otherwise be deleted while qgdata still lists them.
    scene->clear();
    scene->setBackgroundBrush(QBrush(Qt::white, Qt::SolidPattern));
    ui->editorGraphicsView->setMouseTracking(true);
    ui->editorGraphicsView->setFocus();
}

// Detaches the scene from the dialog and from the items the dialog owns, then lets it be deleted.
// Does nothing when there is no scene.
void CartonTemplate::ReleaseScene()
{
    if (!scene)
        return;
    // From here on, signals the scene emits while it is being emptied no longer reach the dialog's
    // slots.
    scene->disconnect(this);
    scene->HideErrors();
    scene->ClearPoints();
    scene->SetEdges({});
    scene->SetFaces({});
    // Edges, faces and markers belong to the dialog; the scene keeps only its own items.
    auto release = [this](QGraphicsItem* item) {
        // An item may be in no scene, such as a marker that HideErrors has just taken out, and
        // removeItem is meant only for items of this scene.
        if (item->scene() == scene)
            scene->removeItem(item);
    };
    for (CartonEdgeItem* e : qgdata)
        release(e);
    for (CartonFace* f : faceItems)
        release(f);
    for (CartonError* m : errorItems)
        release(m);
    if (ui->editorGraphicsView->scene() == scene)
        ui->editorGraphicsView->setScene(nullptr);
    // The old scene may be the sender of the signal being handled.
    scene->deleteLater();
    scene = nullptr;
}

// Leaves the die-line in place and only resets the widgets and the scene. Moving, splitting and
// updating stay off until EnableEditingWidgets turns them on again, as on_undoredoAction does once
// the edges are shown.
void CartonTemplate::ResetEditor()
{
    EnableLineTools(false);
    for (QWidget* w : {static_cast<QWidget*>(ui->substrateLabel), static_cast<QWidget*>(ui->substrateCombo),
                       static_cast<QWidget*>(ui->addSubButton), static_cast<QWidget*>(ui->editSubButton),
                       static_cast<QWidget*>(ui->addLineButton)})
        w->setEnabled(true);
    ui->moveButton->setEnabled(false);
    ui->splitButton->setEnabled(false);
    ui->updateButton->setEnabled(false);
    Initialise();
    validGeneration = false;
}

void CartonTemplate::EnableEditingWidgets()
{
    for (QWidget* w : {static_cast<QWidget*>(ui->substrateLabel), static_cast<QWidget*>(ui->substrateCombo),
                       static_cast<QWidget*>(ui->addSubButton), static_cast<QWidget*>(ui->editSubButton),
                       static_cast<QWidget*>(ui->addLineButton), static_cast<QWidget*>(ui->moveButton),
                       static_cast<QWidget*>(ui->splitButton), static_cast<QWidget*>(ui->updateButton)})
        w->setEnabled(true);
}

void CartonTemplate::ClearErrors()
{
    // The scene lets go of the markers first, since deleting them would leave dead pointers in its
    // list.
    if (scene)
        scene->HideErrors();
    qDeleteAll(errorItems);
    errorItems.clear();
}

void CartonTemplate::EnableLineTools(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->noneButton), static_cast<QWidget*>(ui->cutButton),
                       static_cast<QWidget*>(ui->foldButton), static_cast<QWidget*>(ui->crushFoldButton),
                       static_cast<QWidget*>(ui->foldAngleLabel), static_cast<QWidget*>(ui->foldAngleSpinBox),
                       static_cast<QWidget*>(ui->delButton), static_cast<QWidget*>(ui->breakButton),
                       static_cast<QWidget*>(ui->joinButton)})
        w->setEnabled(on);
}

// Deletes the die-line's items and empties the layout. Each list of plain pointers, here and in
// the scene, is emptied before the objects it points to are deleted. It also works without a
// scene, as in the destructor.
void CartonTemplate::ClearDieline()
{
    // Markers point to edges, vertices and segments: they go first.
    ClearErrors();
    selectedEdges.clear();
    if (scene) {
        scene->ClearPoints();
        scene->SetEdges({});
        scene->SetFaces({});
    }
    qDeleteAll(qgdata);
    qgdata.clear();
    qDeleteAll(faceItems);
    faceItems.clear();
    layout.Clear();
}

// Builds one record for each master edge in qgdata. Slot 0 holds the master, and the other edges
// of its group go into the slot given by their position. With a master at angle 90 and a member at
// position 3 with angle 10, angles[0] is 90, angles[3] is 10 and slots without an edge stay 0.
void CartonTemplate::RebuildCurvedFaces()
{
    constexpr int kEntries = 11;
    curvedFaces.clear();
    for (int m = 0; m < qgdata.size(); ++m) {
        const CartonEdgeItem* master = qgdata[m];
        if (!master->curveGroupMaster)
            continue;
        PCurveFaceData face;
        face.masterEdgeIndex = m;
        face.angles = QVector<float>(kEntries, 0.0f);
        face.edgeIndexes.resize(kEntries);
        face.edgeLines.resize(kEntries);
        face.edgeIDs.resize(kEntries);
        face.angles[0] = master->foldAngle;
        face.edgeIndexes[0].append(int(master->index));
        face.edgeLines[0] += master->edgeLines;
        face.edgeIDs[0].append(master->iD);
        for (const CartonEdgeItem* e : qgdata) {
            if (!e->curveGroupEdge || e->curveGroupMaster || e->groupMasterID != master->groupMasterID)
                continue;
            const int p = e->curveGroupPostion;
            // Slots run from 0 to 10, so an edge at position 11 or at a negative one is left out
            // rather than written outside the vectors.
            if (p < 0 || p >= kEntries)
                continue;
            // Several edges may share a position: their indexes, lines and IDs are all collected,
            // but the angle is that of the last one in qgdata.
            face.angles[p] = e->foldAngle;
            face.edgeIndexes[p].append(int(e->index));
            face.edgeLines[p] += e->edgeLines;
            face.edgeIDs[p].append(e->iD);
        }
        curvedFaces.append(face);
    }
}

void CartonTemplate::SetStatusText(const QString& text)
{
    // With status texts off, no events are processed here either.
    if (!showStatusText)
        return;
    ui->statusLabel->setText(text);
    ui->statusLabel->repaint();
    // The dialog's own state may be half changed here: clicks and keys wait until the work is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CartonTemplate::SetNotAvailable(const QString& operation)
{
    SetStatusText(tr("%1 is not available yet").arg(operation));
}

void CartonTemplate::ShowPreviewGroup()
{
    ui->previewGroup->setVisible(showPreview);
    ui->hidePreviewButton->setText(showPreview ? tr("  Hide Preview  ") : tr("  Show Preview  "));
}

void CartonTemplate::on_resetButton_clicked()
{
    // Only a die-line on screen needs this question, with No as the default answer; for an empty
    // editor ResetAllowed decides.
    if (!qgdata.isEmpty()) {
        const auto answer = Prompt::Warning(
            this, tr("Clear Dieline Warning"),
            tr("Clearing the scene will remove your current dieline.\n\nAre you sure you want to continue?"),
            PromptButton::Yes | PromptButton::No, PromptButton::No);
        if (answer != PromptButton::Yes)
            return;
    } else if (!ResetAllowed(this)) {
        return;
    }
    // The pending command holds a snapshot of the die-line that is about to go, so it must not be
    // pushed later.
    delete pendingCommand;
    pendingCommand = nullptr;
    ClearDieline();
    ResetEditor();
    setWindowTitle(tr("Carton Template"));
    hasBeenSplit = false;
    curvesHaveBeenRefined = false;
    validGeneration = false;
    // Emptying the stack makes the reset final: no earlier die-line can be brought back by undo.
    commandStack->Stack()->clear();
    KeepDefaultForm(this);
}

void CartonTemplate::on_hidePreviewButton_clicked()
{
    showPreview = !showPreview;
    ShowPreviewGroup();
    Settings().setValue(QStringLiteral("CartonTemple/showPreview"), showPreview);
    ui->updateButton->setEnabled(showPreview);
    // Showing or hiding the group changes the layout through posted events; they are handled here
    // so that FitView runs after them.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FitView();
    if (scene)
        scene->update();
}

// Boards.

void CartonTemplate::FillSubstrateList()
{
    // Clearing and filling the combo box changes its index, which would otherwise load a board at
    // each change. Callers apply the selected board themselves afterwards.
    ignoreControlSignals = true;
    const QString remembered =
        DecodeHexEscapes(Settings().value(QStringLiteral("Substrate/lastSelected"), QString()).toString());
    QStringList names;
    CollectSubstrateNames(substrateFolder, names);
    if (names.isEmpty())
        names.append(defaultSubstrateName);
    ui->substrateCombo->clear();
    ui->substrateCombo->addItems(names);
    // A remembered name that is not in the list gives index -1, which leaves the combo box without
    // a current entry.
    ui->substrateCombo->setCurrentIndex(remembered.isEmpty() ? 0 : names.indexOf(remembered));
    ignoreControlSignals = false;
}

// Loads the board chosen in the combo box and passes it on to the preview and to a carton already
// generated. When the file is missing or cannot be read, it warns, falls back to a default
// Substrate and returns before the preview is touched.
void CartonTemplate::ApplySelectedSubstrate()
{
    const QString name = ui->substrateCombo->currentText();
    auto fallBack = [this](const QString& text) {
        Prompt::Warning(this, tr("Substrate Load Error"), text, PromptButton::Ok);
        substrate = Substrate();
        // Going back to index 0 would call this method again through the combo box's slot. The
        // flag's earlier value is put back, so a caller that had set it keeps it set.
        const bool ignoring = ignoreControlSignals;
        ignoreControlSignals = true;
        ui->substrateCombo->setCurrentIndex(0);
        ignoreControlSignals = ignoring;
    };
    if (name == defaultSubstrateName) {
        substrate = Substrate();
    } else {
        const QString encoded = EncodeFileNameCharacters(name);
        const QString path = substrateFolder + QLatin1Char('/') + encoded + QStringLiteral(".sub");
        if (!QFileInfo::exists(path)) {
            fallBack(tr("Error: Selected substrate file does not appear to exist on disk."));
            // Said once: the board the settings remember is gone for good.
            Settings().remove(QStringLiteral("Substrate/lastSelected"));
            return;
        }
        // Reading into a local board keeps a partly read file out of substrate when the load
        // throws.
        Substrate board;
        try {
            LoadSingleObject(path, board);
        } catch (const Exception& e) {
            fallBack(e.Message());
            return;
        }
        substrate = board;
        // Stored only after a successful load, in the escaped form that FillSubstrateList decodes.
        Settings().setValue(QStringLiteral("Substrate/lastSelected"), encoded);
    }
    ApplySubstrateToPreview();
    // A generated carton is built again at the new board's thickness.
    if (!faces.isEmpty()) {
        GenerateModel();
        RefreshPreview(false);
    }
    if (m_preview) {
        m_preview->refitPending = true;
        m_preview->fitBox = AABoundingBox();
        m_preview->update();
    }
}

void CartonTemplate::ApplySubstrateToPreview()
{
    if (ignoreControlSignals || !m_model)
        return;
    const Material* board[3] = {&substrate.frontMaterial, &substrate.backMaterial, &substrate.sideMaterial};
    // Slots 0, 1 and 2 hold the front, back and side materials. Existing slots are overwritten and
    // missing ones appended: a model with no materials ends with three, one with two gets its
    // third, and any beyond the third stay as they are.
    for (int i = 0; i < 3; ++i) {
        if (i < m_model->materials.size())
            m_model->materials[i] = *board[i];
        else if (i == m_model->materials.size())
            m_model->materials.append(*board[i]);
    }
    if (m_preview) {
        m_preview->fitBox = AABoundingBox();
        m_preview->Refresh(true);
        m_preview->update();
    }
    validGeneration = false;
}

void CartonTemplate::on_substrateCombo_currentIndexChanged(int)
{
    if (ignoreControlSignals)
        return;
    ApplySelectedSubstrate();
}

// Works on a copy, so cancelling leaves the current board as it was. The default board has no file
// of its own, so editing it opens the editor as for a new board without a name.
void CartonTemplate::EditSubstrate(bool editing)
{
    Substrate board;
    if (editing)
        board = substrate;
    QString name = ui->substrateCombo->currentText();
    if (name == defaultSubstrateName) {
        name.clear();
        editing = false;
    }
    SubstrateEditor editor(&board, name, editing);
    if (Prompt::Exec(editor) != QDialog::Accepted)
        return;
    // The name has to be stored first: FillSubstrateList reads it to choose the current entry, and
    // ApplySelectedSubstrate then loads that entry's file.
    Settings().setValue(QStringLiteral("Substrate/lastSelected"), editor.Name());
    FillSubstrateList();
    ApplySelectedSubstrate();
}

void CartonTemplate::on_addSubButton_clicked()
{
    EditSubstrate(false);
}

void CartonTemplate::on_editSubButton_clicked()
{
    EditSubstrate(true);
}

void CartonTemplate::on_scaleFacesCheckBox_toggled(bool on)
{
    if (ignoreControlSignals)
        return;
    scaleCurvedFaces = on;
    Settings().setValue(QStringLiteral("CartonTemple/scaleCurvedFaces"), on);
}

void CartonTemplate::on_useLegacyCheckBox_toggled(bool on)
{
    if (ignoreControlSignals)
        return;
    useLegacy = on;
    Settings().setValue(QStringLiteral("CartonTemple/useLegacy"), on);
    ui->scaleFacesCheckBox->setEnabled(!useLegacy);
    ui->bridgeButton->setEnabled(!useLegacy);
}

void CartonTemplate::on_errorButton_toggled(bool on)
{
    if (ignoreControlSignals || !scene)
        return;
    // Hiding only takes the markers out of the scene; errorItems keeps them, so they can be shown
    // again without a new check.
    if (on)
        scene->ShowErrors(errorItems);
    else
        scene->HideErrors();
}

// Undo and redo.

void CartonTemplate::on_undoButton_clicked()
{
    commandStack->undoClicked();
}

void CartonTemplate::on_redoButton_clicked()
{
    commandStack->redoClicked();
}

void CartonTemplate::on_undoredoAction(const QUndoCommand* cmd)
{
    const auto* store = dynamic_cast<const CartonStoreCommand*>(cmd);
    // The first redo, made by the push, only records a state, so Restored is still false and the
    // scene is left alone. After an undo it is true, and the scene is rebuilt from the restored
    // edges.
    if (!store || store->id() != CommandId::CartonStore || !store->Restored())
        return;
    SetStatusText(tr("Rebuilding Scene. Please Wait..."));
    ResetEditor();
    ShowEdges(0.0);
    // ResetEditor leaves the new scene in select mode, so the mode to return to is set after it,
    // along with the matching tool button.
    scene->SetMode(restoredEditMode);
    ui->editorGraphicsView->setCursor(selectPointCursor);
    if (restoredEditMode == CartonScene::MovePoints)
        ui->moveButton->setChecked(true);
    else
        ui->selectButton->setChecked(true);
    EnableEditingWidgets();
    scene->update();
    SetStatusText(QString());
}

// Puts the edges of qgdata into the current scene at height z. Each edge's index is set to its
// position in qgdata, so this has to run again when the list's order or size changes.
void CartonTemplate::ShowEdges(qreal z)
{
    for (int i = 0; i < qgdata.size(); ++i) {
        CartonEdgeItem* e = qgdata[i];
        e->setZValue(z);
        e->index = quint32(i);
        e->showDebug = ui->showDebugCheckBox->isChecked();
        e->setFlag(QGraphicsItem::ItemIsSelectable, true);
        // Edges already shown stay where they are; those released from an earlier scene are added.
        if (e->scene() != scene)
            scene->addItem(e);
    }
    scene->SetEdges(qgdata);
    // Taken after the edges are added, so that the rectangle encloses them. Once set, it no longer
    // grows by itself when items move outside it.
    scene->setSceneRect(scene->itemsBoundingRect());
}

// Call this before changing the die-line, because the command's constructor takes the state before
// the edit. A command still open from an earlier press is dropped, so at most one is pending.
void CartonTemplate::OpenPendingCommand(const QString& text)
{
    delete pendingCommand;
    pendingCommand = new CartonStoreCommand(text, this, commandStack->CurrentCommand());
}

// Call this after the edit, because the push makes the command record the state after it. Without
// an open command it does nothing.
void CartonTemplate::PushPendingCommand()
{
    if (!pendingCommand)
        return;
    CartonStoreCommand* command = pendingCommand;
    // The stack owns the command once it is pushed; clearing the member first keeps the destructor
    // or the next press from deleting it a second time.
    pendingCommand = nullptr;
    commandStack->Push(command);
}

void CartonTemplate::UndoMousePress(const QString& text)
{
    OpenPendingCommand(text);
}

void CartonTemplate::UndoMouseRelease()
{
    PushPendingCommand();
}

} // namespace ka

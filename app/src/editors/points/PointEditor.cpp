#include "editors/points/PointEditor.h"

#include "document/commands/ReplaceModelsById.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "dialogs/ImagePositioner.h"
#include "dialogs/OptionsList.h"
#include "dialogs/Primitives.h"
#include "dialogs/SplitProgressBar.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "document/commands/ReplaceModelsById.h"
#include "dialogs/AlignOptions.h"
#include "dialogs/MirrorOptions.h"
#include "dialogs/SplitEdge.h"
#include "editors/points/FaceTools.h"
#include "editors/points/MeshListSurgery.h"
#include "editors/points/PointEditorCommands.h"
#include "editors/points/PhysicsCollisions.h"
#include "editors/points/PhysicsLockPairs.h"
#include "editors/points/PointEditorOps.h"
#include "editors/points/PointEditorPreview.h"
#include "editors/points/PointTransforms.h"
#include "editors/points/VertexFaceTable.h"
#include "editors/points/VertexTools.h"
#include "geometry/primitives/AABoundingBox.h"
#include "geometry/primitives/Intersection.h"
#include "gl/GLInfo.h"
#include "gl/GLFormats.h"
#include "lighting/image/CheckedImageReader.h"
#include "model/core/Exception.h"
#include "templates/TemplateCmdStack.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QSet>
#include <QSettings>
#include <QStyleFactory>
#include <QUndoStack>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace ka {
namespace {

const QString kGeometry = QStringLiteral("PointEditing/Geometry");
const QString kXSize = QStringLiteral("PointEditing/xSize");
const QString kYSize = QStringLiteral("PointEditing/ySize");
const QString kFloating = QStringLiteral("PointEditing/isFloating");
const QString kDockArea = QStringLiteral("PointEditing/lastDockWidgetArea");
const QString kImageName = QStringLiteral("PointEditor/BackgroundImageName");
const QString kImagePos = QStringLiteral("PointEditor/BackgroundImagePos");
const QString kImageOpacity = QStringLiteral("PointEditor/BackgroundImageOpacity");
const QString kRenderMode = QStringLiteral("PointEditor/RenderMode");
const QString kSelectMode = QStringLiteral("PointEditor/SelectMode");
const QString kShowNormals = QStringLiteral("PointEditor/ShowNormals");
const QString kNormalLength = QStringLiteral("PointEditor/NormalLength");
const QString kSelectSimilar = QStringLiteral("PointEditor/SelectSimilar");
const QString kAcceptSelection = QStringLiteral("PointEditor/AcceptPointEditorSelection");

/// The largest reference picture side read: the texture limit of the GL implementations we meet.
constexpr int kMaxBackgroundSide = 16384;

QCursor MakeCursor(const QString& path)
{
    return QCursor(QPixmap(path), 7, 3);
}

int FindModel(const QVector<Model>& models, int id)
{
    for (int i = 0; i < models.size(); ++i)
        if (models[i].Id() == id)
            return i;
    return -1;
}

} // namespace

// --- opening ------------------------------------------------------------------------------------

PointEditor::PointEditor(const QSharedPointer<Document>& document, const QVector<int>& modelIndices,
                         const QVector<int>& meshIndices, const QString& title, QWidget* parent,
                         Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags), m_document(document)
{
    m_commands = new TemplateCmdStack(this);
    setupUi(this);
    setWindowTitle(title);
    if (const Oem* oem = AppGlobals::Branding())
        setWindowIcon(oem->Image(1));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QSettings& settings = *AppGlobals::Settings();
    restoreGeometry(settings.value(kGeometry).toByteArray());
    resize(settings.value(kXSize, 1125).toInt(), settings.value(kYSize, 870).toInt());
    setFocusPolicy(Qt::StrongFocus);

    // Pairs naming no model or mesh of the document open nothing: the lookups below would run
    // off the model list.
    const int pairs = std::min(modelIndices.size(), meshIndices.size());
    for (int i = 0; i < pairs; ++i) {
        const int model = modelIndices[i];
        const int mesh = meshIndices[i];
        if (model < 0 || model >= document->models.size() || mesh < 0
            || mesh >= document->models[model].meshes.size())
            continue;
        PointEditorMeshState record;
        record.modelIndex = model;
        record.meshIndex = mesh;
        record.colour = QColor();
        m_records.append(record);
    }

    // A widget does not own the style it is given: the dock does, and outlives the bar.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("fusion"))) {
        fusion->setParent(this);
        updateProgressBar->setStyle(fusion);
    }
    updateProgressBar->hide();
    progressCancelButton->hide();
    statusLabel->clear();
    for (QWidget* w : {static_cast<QWidget*>(extrudeDistLabel), static_cast<QWidget*>(extrudeDistanceSpinBox),
                       static_cast<QWidget*>(edgeDirLabel), static_cast<QWidget*>(extrudeFaceRadioButton),
                       static_cast<QWidget*>(extrudePlaneRadioButton)})
        w->setEnabled(false);
    cutShapeButton->setFocusPolicy(Qt::NoFocus);
    cutLineButton->setFocusPolicy(Qt::NoFocus);
    physicsConstraintsButton->setStyleSheet(
        QStringLiteral("QPushButton { }QPushButton:checked { background-color: red; }"));
    setAttribute(Qt::WA_LayoutUsesWidgetRect);

    updatingControls = true;
    m_modelsAtOpen = document->models;
    QString taken;
    QVector<int> bakedModels;
    for (int i = 0; i < m_records.size(); ++i) {
        PointEditorMeshState& record = m_records[i];
        // The morph state is the one the editor found, also for a second mesh of a model baked by
        // the first.
        const Model& m = m_modelsAtOpen[record.modelIndex];
        const float t = m.metadata.interpolation;
        record.morphBaked = m.metadata.modelType == ModelMetaData::Flexible && t > 0.0f;
        record.mesh = m.meshes[record.meshIndex];
        record.openedMesh = record.mesh;
        record.name = PointEditorOps::UniqueName(record.mesh.name, taken);
        currentMeshComboBox->addItem(record.name);
        record.colour = PointEditorOps::RecordColour(i);
        if (record.morphBaked) {
            record.interpolation = t;
            record.morphBaseMesh = m.meshes[record.meshIndex];
            record.morphTargetMesh = m.animMeshes.value(record.meshIndex);
            Mesh blended = record.mesh;
            if (!PointEditorOps::BlendTowards(blended, record.morphTargetMesh, t))
                Prompt::Warning(this, tr("Point Editor"),
                                tr("The second shape of mesh \"%1\" has another number of points; the mesh is "
                                   "edited without it.")
                                    .arg(record.name),
                                PromptButton::Ok);
            if (!bakedModels.contains(record.modelIndex)) {
                // Every mesh of the model keeps its blended shape, not only the edited one.
                document->BakeFlexibleModel(record.modelIndex);
                bakedModels.append(record.modelIndex);
            }
            record.mesh = document->models[record.modelIndex].meshes[record.meshIndex];
        }
    }
    ShowCurrentColour();
    currentMeshComboBox->setCurrentIndex(0);
    updatingControls = false;
    m_current = 0;

    AABoundingBox box;
    if (!m_records.isEmpty() && !m_records[0].mesh.vertices.isEmpty())
        box.AddPoints(m_records[0].mesh.vertices, 0, -1);
    const double d = box.valid ? double((box.maxima - box.minima).length()) : 0.0;
    softSelectionSlider->setMaximum(int(d));
    softSelectionSlider->setSingleStep(std::max(1, int(d / 100)));
    softSelectionSlider->setValue(0);

    auto group = [this](std::initializer_list<QAbstractButton*> buttons) {
        auto* g = new QButtonGroup(this);
        for (QAbstractButton* b : buttons)
            g->addButton(b);
        g->setExclusive(true);
    };
    group({moveButton, movePointButton, curveButton, rotateButton, scaleButton});
    group({selectButton, selectTriButton, selectEdgeButton, zoomButton, zoomAreaButton, panButton});
    group({wireFrameButton, solidButton});
    group({extrudePlaneRadioButton, extrudeFaceRadioButton});
    selectButton->setChecked(true);
    moveButton->setChecked(true);
    wireFrameButton->setChecked(true);

    m_pointCursor = MakeCursor(QStringLiteral(":/resource/selectpoint.png"));
    m_zoomInCursor = MakeCursor(QStringLiteral(":/resource/zoomincur.png"));
    m_zoomOutCursor = MakeCursor(QStringLiteral(":/resource/zoomoutcur.png"));

    m_preview = new PointEditorPreview(&m_records, 0, SurfaceFormat(false), this);
    m_preview->backgroundColour = QColor(128, 128, 128, 255);
    m_preview->setMouseTracking(true);
    previewLayout->addWidget(m_preview);
    previewLayout->update();

    connect(m_preview, &PointEditorPreview::selectionCentreChanged, this, &PointEditor::UserSelectionCentreChanged);
    connect(m_preview, &PointEditorPreview::storeUndoData, this, &PointEditor::UserStoreUndoData);
    connect(m_preview, &PointEditorPreview::positionChanged, this, &PointEditor::scenePositionChanged);
    connect(m_preview, &PointEditorPreview::resetTransformData, this, &PointEditor::sceneResetTransformData);
    connect(m_preview, &PointEditorPreview::curveSelectionChanged, this, &PointEditor::UpdateCurveSelection);
    connect(m_preview, &PointEditorPreview::createFace, this, &PointEditor::userCreateFace);
    connect(m_preview, &PointEditorPreview::turnFace, this, &PointEditor::userTurnFace);
    connect(m_preview, &PointEditorPreview::splitEdge, this, &PointEditor::userSplitEdge);
    connect(m_preview, &PointEditorPreview::cutShape, this, &PointEditor::userCutShape);
    connect(m_preview, &PointEditorPreview::cutLine, this, &PointEditor::userCutLine);
    connect(m_preview, &PointEditorPreview::lockRotationtoMainWindow, this, &PointEditor::userLockRotation);

    m_commands->SetButtons(undoButton, redoButton);
    connect(m_commands, &TemplateCmdStack::undoredoAction, this, &PointEditor::on_undoredoAction);

    statusLabel->setText(tr("Use RMB to rotate, LMB to select, Mouse Wheel to zoom : Use F,K,L,R,T,B keys to "
                            "switch views : Use M to switch meshes"));
    m_preview->setCursor(m_pointCursor);

    m_backgroundImageName = settings.value(kImageName).toString();
    m_backgroundImageRect = settings.value(kImagePos, QRectF()).toRectF();
    m_backgroundImageOpacity = settings.value(kImageOpacity, 100).toInt();
    if (m_backgroundImageOpacity > 100 || m_backgroundImageOpacity < 0)
        m_backgroundImageOpacity = 100;
    if (settings.value(kRenderMode, 0).toInt() == 1) {
        solidButton->setChecked(true);
        m_preview->SetRenderMode(1);
    } else {
        wireFrameButton->setChecked(true);
        m_preview->SetRenderMode(0);
    }
    const int selectMode = settings.value(kSelectMode, 0).toInt();
    QAbstractButton* typeButton = selectMode == 1 ? selectEdgeButton : selectMode == 2 ? selectTriButton : selectButton;
    typeButton->setChecked(true);
    // The button may have been checked already (before the view existed): its slot runs as on a click.
    SelectionTypeChosen(selectMode == 1 || selectMode == 2 ? selectMode : 0, true, typeButton);
    const bool showNormals = settings.value(kShowNormals, false).toBool();
    const float normalLength = settings.value(kNormalLength, 10.0f).toFloat();
    const bool selectSimilar = settings.value(kSelectSimilar, false).toBool();
    uvEditorSelectionCheckBox->setChecked(settings.value(kAcceptSelection, false).toBool());

    updatingControls = true;
    normalLengthSpinBox->setValue(double(normalLength));
    showNormalsCheckBox->setChecked(showNormals);
    selectSimilarCheckBox->setChecked(selectSimilar);
    updatingControls = false;
    m_preview->SetNormalDisplay(showNormals, normalLength);
    m_preview->SetSelectSimilar(selectSimilar);

    if (!m_records.isEmpty() && !m_records[0].mesh.constraints.isEmpty())
        ValidatePhysicsLocks(0);
    UpdateToolControls();
    UserSelectionCentreChanged(QVector3D());
}

PointEditor::~PointEditor()
{
    // The view's renderer points at the record list: the view goes first.
    delete m_preview;
}

// --- failures -----------------------------------------------------------------------------------

template <typename Step>
bool PointEditor::Guarded(Step step)
{
    try {
        step();
        return true;
    } catch (const Exception& failure) {
        Report(failure);
    } catch (const std::exception& failure) {
        Report(Exception(QString::fromLocal8Bit(failure.what())));
    }
    return false;
}

void PointEditor::Report(const Exception& failure)
{
    Prompt::Critical(this, tr("Point Editor"), failure.Message(), PromptButton::Ok);
}

bool PointEditor::RecordExists(int index) const
{
    if (index < 0 || index >= m_records.size())
        return false;
    const PointEditorMeshState& r = m_records[index];
    return r.modelIndex >= 0 && r.modelIndex < m_document->models.size() && r.meshIndex >= 0
           && r.meshIndex < m_document->models[r.modelIndex].meshes.size();
}

// --- shared operations --------------------------------------------------------------------------

bool PointEditor::CleanMesh(Mesh& mesh)
{
    return PointEditorOps::CleanMesh(mesh).changed;
}

void PointEditor::ApplyRemap(PointEditorMeshState& record, const MeshRemap& remap)
{
    if (!remap.changed)
        return;
    if (!remap.faces.isEmpty())
        record.hiddenFaces = PointEditorOps::RemapIndices(record.hiddenFaces, remap.faces);
    // The sets are restored on the mesh being edited: they follow its renumbering.
    if (!remap.vertices.isEmpty() && RecordExists(m_current) && &record == &m_records[m_current])
        for (PointEditorSelectionSet& set : m_selectionSets)
            set.Remap(remap.vertices);
}

void PointEditor::ValidatePhysicsLocks(int record)
{
    if (record < 0 || record >= m_records.size())
        return;
    Mesh& mesh = m_records[record].mesh;
    PointEditorOps::ValidatePhysicsLocks(mesh.constraints, mesh.vertices);
}

const QVector<PhysicsConstraint>& PointEditor::PhysicsLocks() const
{
    static const QVector<PhysicsConstraint> none;
    return m_current >= 0 && m_current < m_records.size() ? m_records[m_current].mesh.constraints : none;
}

void PointEditor::RefreshPhysicsLockDisplay()
{
    QVector<int> pairs;
    for (const PhysicsConstraint& lock : PhysicsLocks())
        if (!lock.pointAIndexes.isEmpty() && !lock.pointBIndexes.isEmpty())
            pairs << lock.pointAIndexes.first() << lock.pointBIndexes.first();
    m_preview->SetConstraintLines(pairs);
}

void PointEditor::UpdateToolControls()
{
    for (QWidget* w : {static_cast<QWidget*>(transformGroup), static_cast<QWidget*>(vertexGroup),
                       static_cast<QWidget*>(normalsGroup), static_cast<QWidget*>(selectionGroup),
                       static_cast<QWidget*>(rotationCentreButton), static_cast<QWidget*>(resetRotationCentreButton)})
        w->setEnabled(true);
    struct Row
    {
        QAbstractButton* button;
        bool lock, scale, swap, spins;
        double step;
        int wrapping; // -1 unchanged
    };
    const Row rows[] = {{moveButton, true, false, false, true, 1.0, 0},
                        {movePointButton, true, false, false, true, 1.0, 0},
                        {curveButton, false, false, true, false, -1.0, -1},
                        {rotateButton, false, false, false, true, 1.0, 1},
                        {scaleButton, false, true, false, true, 0.01, 0}};
    for (const Row& row : rows) {
        if (!row.button->isChecked())
            continue;
        lockToCentreCheckBox->setEnabled(row.lock);
        scaleAllTogetherCheckBox->setEnabled(row.scale);
        scaleAroundPivotCheckBox->setEnabled(row.scale);
        swapAxisCheckBox->setEnabled(row.swap);
        for (QDoubleSpinBox* spin : {static_cast<QDoubleSpinBox*>(transformXSpinBox),
                                     static_cast<QDoubleSpinBox*>(transformYSpinBox),
                                     static_cast<QDoubleSpinBox*>(transformZSpinBox)}) {
            spin->setEnabled(row.spins);
            if (row.step > 0.0)
                spin->setSingleStep(row.step);
            if (row.wrapping >= 0)
                spin->setWrapping(row.wrapping == 1);
        }
    }
    if (physicsConstraintsButton->isChecked())
        vertexGroup->setEnabled(false);
    else
        m_physicsNet.reset();
    attachButton->setEnabled(m_records.size() > 1);
}

void PointEditor::ShowCurrentColour()
{
    if (m_current >= 0 && m_current < m_records.size())
        meshColorWidget->SetColor(m_records[m_current].colour);
    meshColorWidget->update();
}

void PointEditor::RefreshMeshComboBox()
{
    const bool was = updatingControls;
    updatingControls = true;
    currentMeshComboBox->clear();
    for (const PointEditorMeshState& record : m_records)
        currentMeshComboBox->addItem(record.name);
    currentMeshComboBox->setCurrentIndex(m_current);
    updatingControls = was;
}

void PointEditor::EditedMeshIndices(QVector<int>& modelIndices, QVector<int>& meshIndices) const
{
    for (const PointEditorMeshState& record : m_records) {
        modelIndices.append(record.modelIndex);
        meshIndices.append(record.meshIndex);
    }
}

// --- save and cancel ----------------------------------------------------------------------------

void PointEditor::WriteBack()
{
    for (int i = 0; i < m_records.size(); ++i) {
        PointEditorMeshState& record = m_records[i];
        ApplyRemap(record, PointEditorOps::CleanMesh(record.mesh));
        if (!RecordExists(i))
            continue;
        // Every difference is written, whether or not the live updates were on: a point moved with
        // them off reaches the document here and nowhere else.
        const Mesh& inDocument = m_document->models[record.modelIndex].meshes[record.meshIndex];
        if (record.mesh != inDocument || record.mesh.constraints != inDocument.constraints)
            m_document->SetMesh(record.modelIndex, record.meshIndex, record.mesh, true);
    }
}

QVector<int> PointEditor::RestoredModelIds() const
{
    QVector<int> ids;
    // Records number the models as the document does now, which merges and deletions change.
    for (const PointEditorMeshState& record : m_records)
        if (record.modelIndex >= 0 && record.modelIndex < m_document->models.size()
            && !ids.contains(m_document->models[record.modelIndex].Id()))
            ids.append(m_document->models[record.modelIndex].Id());
    for (const Model& before : m_modelsAtOpen)
        if (FindModel(m_document->models, before.Id()) < 0 && !ids.contains(before.Id()))
            ids.append(before.Id()); // removed through the editor
    return ids;
}

void PointEditor::RestoreDocument()
{
    // Only the models the editor opened go back, and within them only what the editor changes:
    // their meshes, nodes and the second shapes of a morph model. Whatever else changed meanwhile
    // in the main window (labels, materials, other models) stays.
    for (int id : RestoredModelIds()) {
        const int atOpen = FindModel(m_modelsAtOpen, id);
        if (atOpen < 0)
            continue;
        const Model& before = m_modelsAtOpen[atOpen];
        const int now = FindModel(m_document->models, id);
        if (now < 0) {
            m_document->ReplaceModel(before, -1, std::min(atOpen, int(m_document->models.size())));
            continue;
        }
        m_document->ReplaceModel(MeshListSurgery::RestoredModel(m_document->models[now], now, before, m_records), now,
                                 -1);
        m_document->models[now].RebuildMeshTrees();
    }
    // Models the editor added (detached parts, primitives) leave again, highest first.
    for (int i = m_document->models.size() - 1; i >= 0; --i)
        if (FindModel(m_modelsAtOpen, m_document->models[i].Id()) < 0 && m_addedModels.contains(m_document->models[i].Id()))
            m_document->RemoveModel(uint(i));
}

void PointEditor::Finish()
{
    AppGlobals::Settings()->setValue(kGeometry, saveGeometry());
    m_finishing = true;
    close();
    m_finishing = false;
}

void PointEditor::on_saveButton_clicked()
{
    if (!m_document) {
        Finish();
        return;
    }
    // One step on the project's undo stack: the models the editor changed as Save leaves them,
    // and as Cancel would have left them (the meshes, nodes and second shapes they had when the
    // editor opened, the models it added gone and those it removed back).
    QVector<ReplaceModelsById::Placed> opened;
    QVector<int> changed;
    Guarded([&] {
        WriteBack();
        for (int id : RestoredModelIds()) {
            const int atOpen = FindModel(m_modelsAtOpen, id);
            const int now = FindModel(m_document->models, id);
            if (atOpen < 0)
                continue;
            if (now < 0) {
                opened.append({m_modelsAtOpen[atOpen], std::min(atOpen, int(m_document->models.size()))});
                changed.append(id);
                continue;
            }
            const Model& saved = m_document->models[now];
            Model before = MeshListSurgery::RestoredModel(saved, now, m_modelsAtOpen[atOpen], m_records);
            if (before.meshes == saved.meshes && before.animMeshes == saved.animMeshes &&
                before.nodes.size() == saved.nodes.size())
                continue;
            opened.append({before, now});
            changed.append(id);
        }
        for (int id : qAsConst(m_addedModels))
            if (FindModel(m_document->models, id) >= 0 && !changed.contains(id))
                changed.append(id);
    });
    std::sort(opened.begin(), opened.end(),
              [](const ReplaceModelsById::Placed& a, const ReplaceModelsById::Placed& b) { return a.index < b.index; });
    const QVector<ReplaceModelsById::Placed> saved = ReplaceModelsById::Current(*m_document, changed);
    if (!changed.isEmpty())
        DocCmd::PushOrRun(new ReplaceModelsById(m_document, tr("Point Editor"), opened, saved));
    Finish();
}

bool PointEditor::HasEdits() const
{
    // Steps undone back to the opening state lose nothing either.
    return !m_commands->Stack()->isClean();
}

bool PointEditor::CancelConfirmed()
{
    if (!HasEdits())
        return true;
    return Prompt::Warning(this, tr("Cancel Warning"),
                           tr("Cancelling will lose all your current edits.\n\nAre you sure you want to continue?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
           == PromptButton::Yes;
}

void PointEditor::on_cancelButton_clicked()
{
    if (!CancelConfirmed())
        return;
    CancelWithoutAsking();
}

void PointEditor::CancelWithoutAsking()
{
    Guarded([this] { RestoreDocument(); });
    Finish();
}

// --- undo stack ---------------------------------------------------------------------------------

void PointEditor::on_undoButton_clicked()
{
    UndoStep();
}

void PointEditor::on_redoButton_clicked()
{
    RedoStep();
}

bool PointEditor::UndoStep()
{
    if (!m_commands->Stack()->canUndo())
        return false;
    m_commands->undoClicked();
    update();
    return true;
}

bool PointEditor::RedoStep()
{
    if (!m_commands->Stack()->canRedo())
        return false;
    m_commands->redoClicked();
    update();
    return true;
}

void PointEditor::on_undoredoAction(const QUndoCommand* command)
{
    Q_UNUSED(command);
}

// --- selection ----------------------------------------------------------------------------------

void PointEditor::UserSelectionCentreChanged(const QVector3D& centre)
{
    bool anyHidden = false;
    for (const PointEditorMeshState& record : m_records)
        anyHidden = anyHidden || !record.hiddenFaces.isEmpty();
    const PointEditorMeshRenderer& renderer = m_preview->renderer;
    const QVector<int> points = renderer.SelectedPointIndices();
    const QVector<int> faces = renderer.SelectedFaceIndices();
    const QVector<int> edges = renderer.SelectedEdgeIndices();
    const int n = points.size();
    const int type = m_preview->selectionType;
    const int mode = m_preview->transformMode;
    if (mode == 0)
        shownTranslation = centre;

    updatingControls = true;
    QVector3D shown = mode == 3 ? QVector3D(PointEditorOps::OneTurn(shownRotation.x()), PointEditorOps::OneTurn(shownRotation.y()),
                                            PointEditorOps::OneTurn(shownRotation.z()))
                      : mode == 4 ? shownScale
                                  : shownTranslation;
    transformXSpinBox->SetMetricValue(double(shown.x()));
    transformYSpinBox->SetMetricValue(double(shown.y()));
    transformZSpinBox->SetMetricValue(double(shown.z()));
    updatingControls = false;

    const bool any = n > 0;
    for (QWidget* w : {static_cast<QWidget*>(mirrorButton), static_cast<QWidget*>(weldButton),
                       static_cast<QWidget*>(breakButton), static_cast<QWidget*>(delButton),
                       static_cast<QWidget*>(smoothNormals), static_cast<QWidget*>(smoothAngleSpinBox),
                       static_cast<QWidget*>(showNormalsCheckBox), static_cast<QWidget*>(hideButton)})
        w->setEnabled(any);
    alignVertexButton->setEnabled(any && faces.isEmpty());
    if (!any)
        physicsLocksButton->setEnabled(false);
    else if (m_preview->toolMode != 1)
        physicsLocksButton->setEnabled(true);
    for (QWidget* w : {static_cast<QWidget*>(flipNormalsButton), static_cast<QWidget*>(detachButton),
                       static_cast<QWidget*>(extrudeDistLabel), static_cast<QWidget*>(extrudeDistanceSpinBox)})
        w->setEnabled(any && type != 0);
    for (QWidget* w : {static_cast<QWidget*>(edgeDirLabel), static_cast<QWidget*>(extrudeFaceRadioButton),
                       static_cast<QWidget*>(extrudePlaneRadioButton)})
        w->setEnabled(any && type == 1);
    tessellateButton->setEnabled(any && type == 2);
    showButton->setEnabled(anyHidden);
    attachButton->setEnabled(m_records.size() > 1);

    // A new selection starts a new extrusion.
    ResetExtrusion();

    QString text;
    if (type == 1)
        text = tr("Edges: %1").arg(edges.size() / 2);
    else if (type == 2)
        text = faces.size() == 3 && n >= 3
                   ? QString::number(n) + tr(" Index: %1,%2,%3").arg(points[0]).arg(points[1]).arg(points[2])
                   : QString::number(n / 3);
    else
        text = n == 1 ? QStringLiteral("1") + tr(" Index:") + QString::number(points[0]) : QString::number(n);
    selectionCountTotalLabel->setText(text);
    Q_EMIT pointSelectionChanged(points, type);
}

void PointEditor::UserStoreUndoData()
{
    undoPositions.clear();
    const QVector<QVector3D>& positions = m_preview->VertexPositions();
    const QVector<int> points = m_preview->renderer.SelectedPointIndices();
    for (int s : points)
        if (s >= 0 && s < positions.size())
            undoPositions.insert(s, positions[s]);
    undoPhysicsNet = PointEditorPhysicsNet();
    if (PhysicsActive()) {
        // The net moves every point.
        for (int v = 0; v < positions.size(); ++v)
            undoPositions.insert(v, positions[v]);
        undoPhysicsNet = *m_physicsNet;
    }
    TakeSeamCopies(points);
    if (m_preview->transformMode == PointTransforms::Curve) {
        // The bend also moves the points that share a selected point's position.
        EnsureCurveSnapshot();
        QSet<int> shared;
        for (int s : points)
            CurveBend::CoincidentVertices(m_curveCoincidence, s, shared);
        for (int s : qAsConst(shared))
            if (s >= 0 && s < positions.size() && !undoPositions.contains(s))
                undoPositions.insert(s, positions[s]);
    }
    dragStartTranslation = shownTranslation;
    dragStartScale = shownScale;
    dragStartRotation = shownRotation;
    storedCurveCentre = m_preview->curveCentre;
}

void PointEditor::TakeSeamCopies(const QVector<int>& points)
{
    m_seamPoints = points;
    m_seamCopies.clear();
    if (!RecordExists(m_current) || PhysicsActive())
        return;
    const Mesh& mesh = m_records[m_current].mesh;
    m_seamCopies = PointEditorOps::SeamCopies(mesh, points);
    // A copy is never a selected point: its position joins the record once.
    for (const PointEditorOps::SeamCopy& s : qAsConst(m_seamCopies))
        undoPositions.insert(s.copy, mesh.vertices[s.copy]);
}

void PointEditor::FollowSeams(MovedPoints& moved, const QVector<int>& points)
{
    if (PhysicsActive())
        return;
    if (points != m_seamPoints)
        TakeSeamCopies(points);
    PointEditorOps::FollowSeams(moved, m_seamCopies);
}

void PointEditor::on_delButton_clicked()
{
    const QVector<int> faces = m_preview->renderer.SelectedFaceIndices();
    if (faces.isEmpty()) {
        DeleteSelectedPoints();
        return;
    }
    if (!AskToDelete(tr("Delete Faces"), tr(" Are you sure you want to delete the selected faces?")))
        return;
    PointEditorMeshState& record = m_records[m_current];
    const Mesh before = record.mesh;
    PointEditorOps::DeleteSelectedTriangles(record.mesh, faces);
    m_preview->ClearSelection();
    const MeshRemap remap = PointEditorOps::CleanMesh(record.mesh);
    PushMeshStep(tr("Delete Faces"), before, 0.0f, 0.0f, remap.vertices.isEmpty() ? nullptr : &remap.vertices);
}

bool PointEditor::AskToDelete(const QString& title, const QString& text)
{
    return Prompt::Warning(this, title, text, PromptButton::Yes | PromptButton::No, PromptButton::No) == PromptButton::Yes
           && RecordExists(m_current);
}

void PointEditor::on_uvEditorSelectionCheckBox_toggled(bool checked)
{
    AppGlobals::Settings()->setValue(kAcceptSelection, checked);
}

void PointEditor::on_fitToViewButton_clicked()
{
    m_preview->RequestViewFit();
}

void PointEditor::on_wireFrameButton_clicked()
{
    m_preview->SetRenderMode(0);
    AppGlobals::Settings()->setValue(kRenderMode, 0);
}

void PointEditor::on_solidButton_clicked()
{
    m_preview->SetRenderMode(1);
    AppGlobals::Settings()->setValue(kRenderMode, 1);
}

void PointEditor::SelectionTypeChosen(int type, bool checked, QAbstractButton* button)
{
    if (updatingControls || !m_preview || !checked || !button->isChecked())
        return;
    if (m_preview->selectionType != type)
        m_preview->ClearSelection();
    m_preview->setCursor(m_pointCursor);
    m_preview->SetSelectionType(type);
    if (m_preview->interactionMode == 0)
        m_preview->SetToolMode(0);
    m_preview->SetInteractionMode(0);
    if (type != 0)
        m_savedToolMode = 0;
    transformGroup->setEnabled(true);
    AppGlobals::Settings()->setValue(kSelectMode, type);
    m_preview->update();
}

void PointEditor::on_selectButton_toggled(bool checked)
{
    SelectionTypeChosen(0, checked, selectButton);
}

void PointEditor::on_selectEdgeButton_toggled(bool checked)
{
    SelectionTypeChosen(1, checked, selectEdgeButton);
}

void PointEditor::on_selectTriButton_toggled(bool checked)
{
    SelectionTypeChosen(2, checked, selectTriButton);
}

void PointEditor::on_currentMeshComboBox_currentIndexChanged(int index)
{
    if (updatingControls || !m_preview)
        return;
    if (m_physicsNet) {
        // Another mesh ends the mode: its net and trees belong to this one.
        updatingControls = true;
        physicsConstraintsButton->setChecked(false);
        updatingControls = false;
        SwitchPhysicsOff();
    }
    SwitchToMesh(index);
}

// --- outside changes ----------------------------------------------------------------------------

void PointEditor::ExternalMeshChanged(int modelIndex, int meshIndex)
{
    int k = -1;
    for (int i = 0; i < m_records.size(); ++i)
        if (m_records[i].modelIndex == modelIndex && m_records[i].meshIndex == meshIndex)
            k = i;
    if (k < 0 || !RecordExists(k))
        return;
    const Mesh& changed = m_document->models[modelIndex].meshes[meshIndex];
    // The change comes into the one record and its snapshot; Cancel still returns the other
    // meshes to how they were at opening.
    const int id = m_document->models[modelIndex].Id();
    const int atOpen = FindModel(m_modelsAtOpen, id);
    if (atOpen >= 0 && meshIndex < m_modelsAtOpen[atOpen].meshes.size())
        m_modelsAtOpen[atOpen].meshes[meshIndex] = changed;
    m_records[k].mesh = changed;
    m_records[k].openedMesh = changed;
    m_records[k].hiddenFaces.clear();
    m_records[m_current].hiddenFaces.clear();
    // Steps recorded before the change would put back positions of another numbering.
    m_commands->Stack()->clear();
    m_preview->ClearSelection();
    m_preview->ReloadMesh(m_current, k != m_current);
    m_preview->renderer.gizmoShown = false;
    m_preview->update();
}

void PointEditor::ApplyUVEditorSelection(const QVector<int>& indices, int type)
{
    if (!uvEditorSelectionCheckBox->isChecked())
        return;
    (type == 1 ? selectTriButton : selectButton)->setChecked(true);
    const QVector<QVector3D>& vertices = m_preview->VertexPositions();
    QVector<QVector3D> positions;
    QVector<int> points;
    for (int i : indices)
        if (i >= 0 && i < vertices.size()) {
            positions.append(vertices[i]);
            points.append(i);
        }
    m_preview->SetSelectionLists(positions, points, type == 1 ? points : QVector<int>(), {}, true, {}, false);
    // The lists alone move neither the gizmo nor the read-out.
    m_preview->UpdateSelectionCentre(positions);
    m_preview->NotifySelectionCentre();
}

void PointEditor::SetViewRotation(float rotationX, float rotationY)
{
    m_preview->rotationX = rotationX;
    m_preview->rotationY = rotationY;
    m_preview->update();
    if (lockRotationCheckBox->isChecked()) {
        m_document->SetCameraPitch(rotationX);
        m_document->SetCameraYaw(rotationY);
    }
}

// --- operations the commands call ---------------------------------------------------------------

void PointEditor::SwitchToMesh(int index)
{
    if (index < 0 || index >= m_records.size())
        return;
    m_current = index;
    ShowCurrentColour();
    m_preview->ClearSelection();
    m_preview->ReloadMesh(index, false);
    RefreshPhysicsLockDisplay();
}

void PointEditor::ApplyPartialVertexTransform(const MovedPoints& positions, const PointEditorPhysicsNet& net,
                                              const QVector<int>& points, const QVector<int>& faces,
                                              const QVector<int>& edges, const QVector<float>& weights,
                                              int meshIndex, bool updateDocument)
{
    if (!RecordExists(meshIndex)) {
        Report(Exception(tr("The mesh of this step is no longer open in the editor.")));
        return;
    }
    if (meshIndex != m_current)
        SwitchToMesh(meshIndex);
    Guarded([&] {
        PointEditorMeshState& record = m_records[m_current];
        const QVector<int>& moved = positions.Indices();
        const QVector<QVector3D>& to = positions.Positions();
        QVector<QVector3D>& vertices = record.mesh.vertices;
        // Moves of vertices the mesh no longer has (a step made on an older mesh) are left out.
        bool inRange = true;
        for (int k = 0; k < moved.size(); ++k) {
            if (moved[k] >= 0 && moved[k] < vertices.size())
                vertices[moved[k]] = to[k];
            else
                inRange = false;
        }
        QVector<QVector3D> selected;
        selected.reserve(points.size());
        for (int p : points)
            selected.append(vertices.value(p));
        // Under the view's own selection only the moved vertices are written; a step's undo or
        // redo under another selection gives the view its selection back as well.
        const PointEditorMeshRenderer& view = m_preview->renderer;
        const bool sameSelection = points == view.SelectedPointIndices() && faces == view.SelectedFaceIndices()
                                   && edges == view.SelectedEdgeIndices() && weights == view.SelectionWeights();
        if (!(inRange && sameSelection && vertices.size() == view.vertices.size()
              && m_preview->MoveVertexPositions(positions, selected)))
            m_preview->SetVertexPositions(vertices, selected, points, faces, edges, weights);
        if (updateDocument && autoUpdateCheckBox->isChecked())
            m_document->SetMesh(record.modelIndex, record.meshIndex, record.mesh, false);
        if (PhysicsActive() && !net.IsEmpty() && net.Positions().size() == m_physicsNet->Positions().size()) {
            *m_physicsNet = net;
            m_physicalMesh.vertices = net.Positions();
            RefitCollisionTree();
        }
        RefreshPhysicsLockDisplay();
        selectionCountTotalLabel->setText(QString::number(m_preview->renderer.SelectedPointIndices().size()));
    });
}

void PointEditor::ApplyMeshVertexTransform(const Mesh& mesh, const QVector<int>& hiddenFaces,
                                           const QVector<PointEditorSelectionSet>& sets, int meshIndex, float depth)
{
    if (!RecordExists(meshIndex)) {
        Report(Exception(tr("The mesh of this step is no longer open in the editor.")));
        return;
    }
    if (meshIndex != m_current)
        SwitchToMesh(meshIndex);
    Guarded([&] {
        PointEditorMeshState& record = m_records[m_current];
        record.mesh = mesh;
        record.hiddenFaces = hiddenFaces;
        if (sets != m_selectionSets) {
            m_selectionSets = sets;
            RefreshSelectionSets(setComboBox->currentText());
        }
        m_preview->ReloadMeshData();
        updatingControls = true;
        extrudeDistanceSpinBox->setValue(double(depth));
        extrusionDepth = depth;
        updatingControls = false;
        m_document->SetMesh(record.modelIndex, record.meshIndex, record.mesh, true);
        Q_EMIT pointEditorChangedMesh(record.modelIndex, record.meshIndex);
        selectionCountTotalLabel->setText(QString::number(m_preview->renderer.SelectedPointIndices().size()));
    });
}

void PointEditor::RestoreMeshList(const QVector<Model>& models, const QVector<int>& modelIndices,
                                  const QVector<int>& removedModels, const QVector<PointEditorMeshState>& records,
                                  int currentIndex, bool undo)
{
    Guarded([&] {
        if (records.isEmpty())
            throw Exception(tr("The step has no meshes to show."));
        m_records = records;
        updatingControls = true;
        m_current = std::clamp(currentIndex, 0, int(m_records.size()) - 1);
        currentMeshComboBox->setCurrentIndex(m_current);
        updatingControls = false;
        ShowCurrentColour();
        m_preview->ClearSelection();
        m_preview->ReloadMesh(m_current, true);
        m_document->ApplyModelChanges(models, modelIndices, removedModels, undo);
        Q_EMIT pointEditorChangedModels();
        RefreshMeshComboBox();
        UpdateToolControls();
        RefreshPhysicsLockDisplay();
        m_preview->update();
    });
}

void PointEditor::ApplyAddModels(const QVector<Model>& models, const QVector<int>& modelIndices,
                                 const QVector<PointEditorMeshState>& records, int currentIndex, bool undo)
{
    Guarded([&] {
        if (records.isEmpty() || models.isEmpty() || modelIndices.isEmpty())
            throw Exception(tr("The step has no meshes to show."));
        m_records = records;
        m_current = undo ? std::clamp(currentIndex, 0, int(m_records.size()) - 1) : int(m_records.size()) - 1;
        ShowCurrentColour();
        m_preview->ClearSelection();
        m_preview->ReloadMesh(m_current, true);
        if (undo) {
            m_document->RemoveModel(uint(modelIndices.first()));
        } else {
            int index = -1;
            m_document->AddModel(models.first(), &index);
            m_addedModels.append(models.first().Id());
        }
        RefreshMeshComboBox();
        UpdateToolControls();
        RefreshPhysicsLockDisplay();
        m_preview->update();
    });
}

void PointEditor::ApplyAddPrimitive(int kind, float width, float height, float depth, int widthDivisions,
                                    int heightDivisions, int depthDivisions, const QString& outlinePath,
                                    int* recordIndex, int* modelIndex, int previousIndex, bool undo)
{
    Guarded([&] {
        if (undo) {
            if (*recordIndex >= 0 && *modelIndex >= 0 && *recordIndex < m_records.size()) {
                m_records.remove(*recordIndex);
                m_current = std::clamp(previousIndex, 0, std::max(0, int(m_records.size()) - 1));
                ShowCurrentColour();
                m_preview->ReloadMesh(m_current, true);
                if (*modelIndex < m_document->models.size())
                    m_document->RemoveModel(uint(*modelIndex));
            }
        } else {
            m_document->AddPrimitive(-1, kind, widthDivisions, heightDivisions, depthDivisions, width, height, depth,
                                     outlinePath);
            if (m_document->models.isEmpty() || m_document->models.last().meshes.isEmpty())
                throw Exception(tr("The primitive could not be made."));
            PointEditorMeshState record;
            record.modelIndex = m_document->models.size() - 1;
            record.meshIndex = 0;
            record.mesh = m_document->models.last().meshes.first();
            record.openedMesh = record.mesh;
            QString taken;
            for (const PointEditorMeshState& r : m_records)
                taken += r.name;
            record.name = PointEditorOps::UniqueName(record.mesh.name, taken);
            record.colour = PointEditorOps::AddedRecordColour();
            m_addedModels.append(m_document->models.last().Id());
            *recordIndex = m_records.size();
            *modelIndex = record.modelIndex;
            m_records.append(record);
            m_current = *recordIndex;
            ShowCurrentColour();
            m_preview->ReloadMesh(m_current, true);
        }
        RefreshMeshComboBox();
        UpdateToolControls();
        RefreshPhysicsLockDisplay();
        m_preview->update();
    });
}

void PointEditor::ApplyDeleteMesh(const QVector<PointEditorMeshState>& records, int index, Model* savedModel,
                                  int* removedModelIndex, bool undo)
{
    const bool done = Guarded([&] {
        if (index < 0 || index >= records.size())
            throw Exception(tr("The mesh of this step is no longer open in the editor."));
        const PointEditorMeshState& target = records[index];
        if (undo) {
            m_records = records;
            m_current = index;
            ShowCurrentColour();
            if (*removedModelIndex >= 0)
                m_document->ReplaceModel(*savedModel, -1, *removedModelIndex);
            else
                m_document->ReplaceModel(*savedModel, target.modelIndex, -1);
            m_preview->ReloadMesh(m_current, true);
        } else {
            if (target.modelIndex < 0 || target.modelIndex >= m_document->models.size())
                throw Exception(tr("The mesh of this step is no longer open in the editor."));
            m_document->RemoveMesh(target.modelIndex, target.meshIndex, *savedModel, removedModelIndex);
            m_records = MeshListSurgery::AfterMeshDeleted(records, index, *removedModelIndex);
            if (!m_records.isEmpty()) {
                m_current = 0;
                ShowCurrentColour();
                m_preview->ReloadMesh(0, true);
            }
        }
        RefreshMeshComboBox();
        UpdateToolControls();
    });
    // The user agreed to the close when deleting the last mesh: the Cancel question is not asked.
    if (done && m_records.isEmpty())
        Finish();
    else
        RefreshPhysicsLockDisplay();
}

void PointEditor::ApplyHiddenFaces(const QVector<int>& newFaces, const QVector<int>& previousFaces, int meshIndex,
                                   bool undo)
{
    if (meshIndex < 0 || meshIndex >= m_records.size()) {
        Report(Exception(tr("The mesh of this step is no longer open in the editor.")));
        return;
    }
    QVector<int>& hidden = m_records[meshIndex].hiddenFaces;
    if (undo)
        hidden = previousFaces;
    else if (newFaces.isEmpty())
        hidden.clear();
    else
        hidden = PointEditorOps::AddHiddenFaces(previousFaces, newFaces);
    m_preview->ReloadMesh(m_current, true);
    // The reload cleared the selection, and Show follows whether any face is hidden.
    UserSelectionCentreChanged(m_preview->SelectionCentre());
}

// --- events -------------------------------------------------------------------------------------

void PointEditor::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // The form's floating state shows a dock whose parent is shown already, before the view exists.
    if (!m_preview)
        return;
    m_preview->RequestViewFit();
    ShowBackgroundImage();
    if (!PhysicsLocks().isEmpty())
        RefreshPhysicsLockDisplay();
    updateProgressBar->show();
    updateProgressBar->hide();
    m_preview->RefreshPivot();
    m_preview->update();
}

void PointEditor::ShowBackgroundImage()
{
    if (m_backgroundImageName.isEmpty() || !QFileInfo::exists(m_backgroundImageName) || !RecordExists(m_current))
        return;
    // The name comes from the settings: a file that is not a picture, or one too large for a
    // texture, is left alone rather than read whole.
    QImage image;
    QString reason;
    if (!ReadReferencePicture(m_backgroundImageName, &image, &reason))
        return;
    if (m_backgroundImageRect.x() == 0 && m_backgroundImageRect.y() == 0 && m_backgroundImageRect.width() == 0
        && m_backgroundImageRect.height() == 0)
        m_backgroundImageRect = DefaultBackgroundRect(image);
    m_preview->SetBackgroundImage(image, m_backgroundImageRect, m_backgroundImageOpacity);
}

void PointEditor::closeEvent(QCloseEvent* event)
{
    QSettings& settings = *AppGlobals::Settings();
    settings.setValue(kFloating, isFloating());
    if (auto* window = qobject_cast<QMainWindow*>(parentWidget()))
        settings.setValue(kDockArea, int(window->dockWidgetArea(this)));
    if (!m_finishing && isVisible() && m_preview) {
        // The title bar's close asks like Cancel; No keeps the editor open, and so do the edits.
        if (!CancelConfirmed()) {
            event->ignore();
            return;
        }
        Guarded([this] { RestoreDocument(); });
        AppGlobals::Settings()->setValue(kGeometry, saveGeometry());
    }
    event->accept();
}

void PointEditor::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    QSettings& settings = *AppGlobals::Settings();
    settings.setValue(kXSize, width());
    settings.setValue(kYSize, height());
}

} // namespace ka

namespace ka {

// --- view controls ------------------------------------------------------------------------------

void PointEditor::on_zoomButton_toggled(bool checked)
{
    Q_UNUSED(checked);
    if (updatingControls || !m_preview)
        return;
    m_preview->setCursor(m_zoomInCursor);
    m_preview->SetInteractionMode(3);
    transformGroup->setEnabled(false);
}

void PointEditor::on_zoomAreaButton_toggled(bool checked)
{
    Q_UNUSED(checked);
    if (updatingControls || !m_preview)
        return;
    m_preview->setCursor(m_zoomInCursor);
    m_preview->SetInteractionMode(4);
    transformGroup->setEnabled(false);
}

void PointEditor::on_panButton_toggled(bool checked)
{
    Q_UNUSED(checked);
    if (updatingControls || !m_preview)
        return;
    if (panButton->isChecked()) {
        m_preview->panOverride = true;
        m_preview->setCursor(Qt::OpenHandCursor);
        m_preview->SetInteractionMode(1);
    } else {
        m_preview->setCursor(m_pointCursor);
        m_preview->panOverride = false;
    }
    m_preview->update();
}

void PointEditor::zoomStateChanged(bool zoomOut)
{
    m_preview->setCursor(zoomOut ? m_zoomOutCursor : m_zoomInCursor);
    m_preview->interactionMode = zoomOut ? 2 : 3;
}

void PointEditor::TransformModeChosen(int mode, bool checked)
{
    if (updatingControls || !m_preview)
        return;
    if (checked) {
        m_preview->SetTransformMode(mode);
        if (mode == PointTransforms::Rotate)
            m_preview->RefreshPivot();
    }
    UpdateToolControls();
}

void PointEditor::on_moveButton_toggled(bool checked)
{
    TransformModeChosen(PointTransforms::Move, checked && moveButton->isChecked());
}

void PointEditor::on_movePointButton_toggled(bool checked)
{
    TransformModeChosen(PointTransforms::MovePoint, checked && movePointButton->isChecked());
}

void PointEditor::on_curveButton_toggled(bool checked)
{
    if (updatingControls || !m_preview)
        return;
    if (checked && curveButton->isChecked()) {
        m_preview->SetTransformMode(PointTransforms::Curve);
        TakeCurveSnapshot();
    }
    UpdateToolControls();
}

void PointEditor::UpdateCurveSelection(QVector<QVector3D>& curve)
{
    if (m_preview && !curve.isEmpty() && m_preview->transformMode == PointTransforms::Curve) {
        TakeCurveSnapshot();
        UpdateToolControls();
        // Through another mode and back: the curve handle goes to the new selection's centre.
        m_preview->SetTransformMode(PointTransforms::Move);
        m_preview->SetTransformMode(PointTransforms::Curve);
    }
    if (m_preview)
        m_preview->update();
}

void PointEditor::on_swapAxisCheckBox_toggled(bool checked)
{
    m_curveSwap = checked;
}

void PointEditor::TakeCurveSnapshot()
{
    m_curveBase = m_preview->VertexPositions();
    m_curveRecord = m_current;
    m_curveBox = AABoundingBox();
    for (int v : m_preview->renderer.SelectedPointIndices())
        if (v >= 0 && v < m_curveBase.size())
            m_curveBox.AddPoint(m_curveBase[v]);
    m_curveCoincidence = CurveBend::Coincidence::Of(m_curveBase);
}

void PointEditor::EnsureCurveSnapshot()
{
    // A snapshot of another mesh, or of one whose points a tool has since added or removed, is
    // no base to bend from.
    if (m_curveRecord != m_current || m_curveBase.size() != m_preview->VertexPositions().size())
        TakeCurveSnapshot();
}

void PointEditor::BendAlongCurve(const QVector3D& handle, const QVector3D& axis, MovedPoints& positions,
                                 const QVector<int>& points, const QVector<float>& weights, float softRadius)
{
    if (points.size() < 3)
        return;
    EnsureCurveSnapshot();
    CurveBend::Input input;
    input.handle = handle;
    input.axis = axis;
    input.swap = m_curveSwap;
    input.softRadius = softRadius;
    input.positions = m_preview->VertexPositions();
    input.base = m_curveBase;
    input.baseBox = m_curveBox;
    input.selected = points;
    input.weights = weights;
    input.coincidence = &m_curveCoincidence;
    const CurveBend::Result bent = CurveBend::Bend(input);
    if (bent.moved.isEmpty())
        return;
    for (auto it = bent.moved.constBegin(); it != bent.moved.constEnd(); ++it)
        positions.insert(it.key(), it.value());
    m_preview->curveCentre = bent.handle;
}

void PointEditor::on_rotateButton_toggled(bool checked)
{
    TransformModeChosen(PointTransforms::Rotate, checked && rotateButton->isChecked());
}

void PointEditor::on_scaleButton_toggled(bool checked)
{
    TransformModeChosen(PointTransforms::Scale, checked && scaleButton->isChecked());
}

void PointEditor::on_rotationCentreButton_clicked()
{
    if (updatingControls || !m_preview)
        return;
    m_preview->SetPivotToSelectionCentre();
}

void PointEditor::on_resetRotationCentreButton_clicked()
{
    m_preview->ResetPivot();
}

void PointEditor::on_ignoreBackFacesCheckBox_toggled(bool)
{
    m_preview->ignoreBackFaces = ignoreBackFacesCheckBox->isChecked();
}

void PointEditor::on_pivotViewRotateCheckBox_toggled(bool)
{
    m_preview->pivotViewRotate = pivotViewRotateCheckBox->isChecked();
    m_preview->update();
}

void PointEditor::on_gizmoOrientationCheckBox_toggled(bool)
{
    m_preview->SetGizmoLocalOrientation(gizmoOrientationCheckBox->isChecked());
    m_preview->update();
}

void PointEditor::on_lockToCentreCheckBox_toggled(bool)
{
    m_preview->lockToCentre = lockToCentreCheckBox->isChecked();
}

void PointEditor::on_lockRotationCheckBox_toggled(bool)
{
    m_preview->lockRotation = lockRotationCheckBox->isChecked();
    if (!m_preview->lockRotation)
        return;
    m_document->SetCameraPitch(m_preview->rotationX);
    m_document->SetCameraYaw(m_preview->rotationY);
}

void PointEditor::userLockRotation(float pitch, float yaw)
{
    m_document->SetCameraPitch(pitch);
    m_document->SetCameraYaw(yaw);
}

void PointEditor::on_scaleAllTogetherCheckBox_toggled(bool)
{
    m_preview->scaleUniform = scaleAllTogetherCheckBox->isChecked();
}

// --- transforms ---------------------------------------------------------------------------------

void PointEditor::sceneResetTransformData()
{
    shownTranslation = QVector3D(0, 0, 0);
    shownScale = QVector3D(1, 1, 1);
    shownRotation = QVector3D(0, 0, 0);
}

void PointEditor::scenePositionChanged(const QVector3D& first, const QVector3D& second, bool final)
{
    if (!m_preview || !RecordExists(m_current))
        return;
    if (m_extrusionApplied)
        ResetExtrusion();
    const PointEditorMeshRenderer& renderer = m_preview->renderer;
    const int mode = m_preview->transformMode;
    const QVector<int> points = renderer.SelectedPointIndices();
    const QVector<float> weights = renderer.SelectionWeights();

    PointTransforms::Step step;
    step.mode = mode;
    step.final = final;
    step.softRadius = renderer.softRadius;
    step.centre = m_preview->SelectionCentre(points);
    QVector3D scale(1, 1, 1);
    if (mode == PointTransforms::Scale) {
        scale = first;
        if (scaleAllTogetherCheckBox->isChecked())
            scale = PointTransforms::UniformScale(scale);
        if (scaleAroundPivotCheckBox->isChecked())
            step.centre = m_preview->pivot;
    }
    const QVector3D angles = PointTransforms::SignedAngles(second);
    if (mode == PointTransforms::Move)
        shownTranslation += first;
    else if (mode == PointTransforms::Rotate) {
        step.centre = m_preview->pivot;
        shownRotation += angles;
    } else if (mode == PointTransforms::Scale)
        shownScale += scale - QVector3D(1, 1, 1);
    const QVector3D shown = mode == PointTransforms::Rotate  ? PointTransforms::ShownAngles(shownRotation)
                            : mode == PointTransforms::Scale ? shownScale
                                                             : shownTranslation;
    updatingControls = true;
    transformXSpinBox->SetMetricValue(double(shown.x()));
    transformYSpinBox->SetMetricValue(double(shown.y()));
    transformZSpinBox->SetMetricValue(double(shown.z()));
    updatingControls = false;

    step.first = mode == PointTransforms::Scale ? scale : first;
    step.angles = angles;
    if (mode == PointTransforms::Rotate)
        m_preview->GizmoAxes(step.axes[2], step.axes[0], step.axes[1]);
    MovedPoints moved = PointTransforms::Apply(step, m_preview->VertexPositions(), points, weights);
    if (mode == PointTransforms::Curve)
        BendAlongCurve(first, second, moved, points, weights, renderer.softRadius);
    else
        FollowSeams(moved, points);
    PointEditorPhysicsNet netAfter;
    if (PhysicsActive()) {
        PhysicsStep(moved);
        netAfter = *m_physicsNet;
    }
    if (moved.isEmpty() && !final)
        return;
    const QVector<int> faces = renderer.SelectedFaceIndices();
    const QVector<int> edges = renderer.SelectedEdgeIndices();
    if (!final)
        ApplyPartialVertexTransform(moved, netAfter, points, faces, edges, weights, m_current, false);
    else
        m_commands->Push(new TransformPartialVertsCmd(tr("Transform Points"), this, moved, undoPositions, netAfter,
                                                      undoPhysicsNet, points, faces, edges, weights,
                                                      storedCurveCentre, m_current, true));
    if (m_refitPending)
        RefitCollisionTree();
}

void PointEditor::TypedTransform()
{
    if (updatingControls || !m_preview)
        return;
    const QVector3D typed(float(transformXSpinBox->MetricValue()), float(transformYSpinBox->MetricValue()),
                          float(transformZSpinBox->MetricValue()));
    QVector3D first, second;
    if (!PointTransforms::TypedStep(m_preview->transformMode, typed, shownTranslation, shownRotation, shownScale,
                                    first, second))
        return;
    // An unchanged value (typing what the box shows, or a scale of one) is no step.
    if (m_preview->transformMode == PointTransforms::Scale ? first == QVector3D(1, 1, 1)
                                                           : first.isNull() && second.isNull())
        return;
    UserStoreUndoData();
    scenePositionChanged(first, second, true);
}

void PointEditor::on_transformXSpinBox_valueChanged(double)
{
    TypedTransform();
}

void PointEditor::on_transformYSpinBox_valueChanged(double)
{
    TypedTransform();
}

void PointEditor::on_transformZSpinBox_valueChanged(double)
{
    TypedTransform();
}

void PointEditor::on_softSelectionSlider_valueChanged(int value)
{
    if (updatingControls || !m_preview)
        return;
    m_preview->SetSoftSelectionRadius(float(value));
    label_9->setText(QString::number(value));
}

void PointEditor::on_softToSelectionButton_clicked()
{
    if (updatingControls || !m_preview)
        return;
    const QVector<int> points = m_preview->renderer.SelectedPointIndices();
    updatingControls = true;
    softSelectionSlider->setValue(0);
    label_9->setText(QStringLiteral("0"));
    updatingControls = false;
    m_preview->SetSoftSelectionRadius(0.0f);
    m_preview->SetSelectedPoints(points);
}

void PointEditor::SetBusy(bool busy)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             editGroup, selectButton, selectTriButton, selectEdgeButton, zoomButton, zoomAreaButton, panButton,
             fitToViewButton, undoButton, redoButton, wireFrameButton, solidButton, moveButton, movePointButton,
             rotateButton, scaleButton, curveButton, physicsConstraintsButton, delButton, mirrorButton, bitmapButton,
             physicsLocksButton, addPrimitiveButton})
        w->setEnabled(!busy);
}

void PointEditor::RestoreSelectionMode()
{
    const int type = m_preview->selectionType;
    QAbstractButton* button = type == 0 ? selectButton : type == 1 ? selectEdgeButton : type == 2 ? selectTriButton
                                                                                                  : nullptr;
    if (!button)
        return;
    button->setChecked(true);
    SelectionTypeChosen(type, true, button);
    m_preview->SetToolMode(0);
}

// --- keys ---------------------------------------------------------------------------------------

bool PointEditor::LockSelectedPoints()
{
    if (!AddPhysicsLocks(m_preview->renderer.SelectedPointIndices(), m_preview->renderer.SelectedPointPositions(),
                         PhysicsLockPairs::All, 0.0f))
        return false;
    RefreshPhysicsLockDisplay();
    return true;
}

void PointEditor::NextMesh()
{
    if (m_records.size() < 2)
        return;
    SwitchToMesh((m_current + 1) % m_records.size());
}

bool PointEditor::UndoRedoKey(const QKeyEvent* event)
{
    QString text;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (mods & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (mods & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (mods & Qt::MetaModifier)
        text += QStringLiteral("Meta+");
    text += QKeySequence(event->key()).toString(QKeySequence::PortableText);
    const QKeySequence typed(text, QKeySequence::NativeText);
    if (QKeySequence::keyBindings(QKeySequence::Undo).contains(typed)) {
        UndoStep();
        return true;
    }
    // Ctrl+Y is the redo key of the main window on every desktop; the platform may name only
    // Shift+Ctrl+Z.
    if (QKeySequence::keyBindings(QKeySequence::Redo).contains(typed)
        || typed == QKeySequence(Qt::CTRL | Qt::Key_Y)) {
        RedoStep();
        return true;
    }
    return false;
}

void PointEditor::keyPressEvent(QKeyEvent* event)
{
    if (!m_preview) {
        QDockWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const bool once = !event->isAutoRepeat();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int tool = m_preview->ToolMode();
    // A key the dock acts on stops here: the main window would act on Ctrl+Z, Delete or Ctrl+A a
    // second time. An auto-repeat of a key the dock takes once is the dock's too.
    bool handled = false;
    if (key == Qt::Key_J) {
        handled = true;
        if (once)
            LockSelectedPoints();
    }
    if (key == Qt::Key_M) {
        handled = true;
        if (once)
            NextMesh();
    }
    if (key == Qt::Key_Space) {
        handled = true;
        if (once) {
            m_preview->panOverride = true;
            m_preview->setCursor(Qt::OpenHandCursor);
            m_preview->SetInteractionMode(1);
            m_preview->update();
        }
    }
    if (key == Qt::Key_A && ctrl) {
        m_preview->SelectAll();
        handled = true;
    }
    if (key == Qt::Key_I && ctrl) {
        m_preview->InvertSelection();
        handled = true;
    }
    if (key == Qt::Key_Control && (m_preview->interactionMode == 2 || m_preview->interactionMode == 3)) {
        m_preview->setCursor(m_zoomOutCursor);
        m_preview->SetInteractionMode(2);
        handled = true;
    }
    if (key == Qt::Key_A) {
        m_preview->RequestViewFit();
        m_preview->update();
        handled = true;
    }
    struct Preset
    {
        int key;
        float x, y;
    };
    static const Preset kPresets[] = {{Qt::Key_F, 0, 0},  {Qt::Key_K, 0, 180}, {Qt::Key_R, 0, 270},
                                      {Qt::Key_L, 0, 90}, {Qt::Key_T, 90, 0},  {Qt::Key_B, -90, 0}};
    for (const Preset& preset : kPresets)
        if (key == preset.key) {
            SetViewRotation(preset.x, preset.y);
            handled = true;
        }
    if (key == Qt::Key_C) {
        m_preview->FinishDrawing();
        handled = true;
    }
    if (key == Qt::Key_H) {
        m_preview->constrainHorizontal = true;
        handled = true;
    }
    if (key == Qt::Key_V) {
        m_preview->constrainVertical = true;
        handled = true;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        handled = true;
        if (once)
            on_delButton_clicked();
    }
    if (key == Qt::Key_Escape && (tool == 2 || tool == 4 || tool == 5)) {
        handled = true;
        if (once)
            m_preview->CancelToolInput();
    }
    if (key == Qt::Key_Shift && (tool == 4 || tool == 5)) {
        m_preview->constrainCut = true;
        handled = true;
    }
    if (UndoRedoKey(event))
        handled = true;
    if (handled)
        event->accept();
    else
        QDockWidget::keyPressEvent(event);
}

void PointEditor::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_preview) {
        QDockWidget::keyReleaseEvent(event);
        return;
    }
    const int key = event->key();
    const bool once = !event->isAutoRepeat();
    bool handled = false;
    if (key == Qt::Key_Space) {
        handled = true;
        if (once) {
            m_preview->SetInteractionMode(0);
            m_preview->setCursor(m_pointCursor);
            m_preview->panOverride = false;
            m_preview->update();
        }
    }
    if (m_preview->interactionMode == 2 || m_preview->interactionMode == 3) {
        m_preview->setCursor(m_zoomInCursor);
        m_preview->SetInteractionMode(3);
        handled = true;
    }
    if (key == Qt::Key_H && once) {
        m_preview->constrainHorizontal = false;
        handled = true;
    }
    const int tool = m_preview->ToolMode();
    if (key == Qt::Key_Shift && once && (tool == 4 || tool == 5)) {
        m_preview->constrainCut = false;
        handled = true;
    }
    if (key == Qt::Key_V && once) {
        m_preview->constrainVertical = false;
        handled = true;
    }
    if (handled)
        event->accept();
    else
        QDockWidget::keyReleaseEvent(event);
}

} // namespace ka

namespace ka {

// --- reference picture --------------------------------------------------------------------------

bool PointEditor::ReadReferencePicture(const QString& path, QImage* image, QString* reason)
{
    // Qt 5 reads any size it is handed: the size is checked from the header, before the pixels.
    // Only the kinds of picture the Background Image Manager offers.
    CheckedImageReader reader(path);
    reader.Offer(ImagePositioner::Filter());
    const ImageFileChecks::Verdict verdict = reader.Check();
    const QSize size = reader.Size();
    const int textureLimit = GetGLInfo().maxTextureSize;
    const int limit = textureLimit > 0 ? std::min(kMaxBackgroundSide, textureLimit) : kMaxBackgroundSide;
    const bool tooLarge = size.width() > limit || size.height() > limit;
    if (!size.isValid() || size.isEmpty() || (verdict != ImageFileChecks::Verdict::Whole && !tooLarge)) {
        *reason = tr("The file \"%1\" is not a picture that can be read.").arg(QFileInfo(path).fileName());
        if (!reader.ErrorString().isEmpty())
            *reason += QStringLiteral("\n\n") + reader.ErrorString();
        return false;
    }
    if (tooLarge) {
        *reason = tr("The picture \"%1\" is %2 x %3 pixels; a reference picture may be at most %4 pixels a side.")
                      .arg(QFileInfo(path).fileName())
                      .arg(size.width())
                      .arg(size.height())
                      .arg(limit);
        return false;
    }
    const QImage read = reader.Read();
    if (read.isNull()) {
        *reason = tr("The picture \"%1\" could not be read: %2").arg(QFileInfo(path).fileName(), reader.ErrorString());
        return false;
    }
    *image = read.mirrored(false, true);
    return true;
}

QRectF PointEditor::DefaultBackgroundRect(const QImage& image) const
{
    const AABoundingBox& box = m_preview->renderer.allBounds;
    const double h = box.valid ? double(box.maxima.y() - box.minima.y()) * 1.2 : 0.0;
    const double w = h * (float(image.width()) / float(image.height()));
    return QRectF(-w / 2, -h / 2, w, h);
}

void PointEditor::WriteBackgroundSettings() const
{
    QSettings& settings = *AppGlobals::Settings();
    settings.setValue(kImageName, m_backgroundImageName);
    settings.setValue(kImagePos, m_backgroundImageRect);
    settings.setValue(kImageOpacity, m_backgroundImageOpacity);
}

void PointEditor::on_bitmapButton_clicked()
{
    auto* dialog = new ImagePositioner(m_backgroundImageName, m_backgroundImageRect, m_backgroundImageOpacity, this);
    m_imageDialog = dialog;
    connect(dialog, &ImagePositioner::bitmapChanged, this, &PointEditor::backgroundBitmapChanged);
    connect(dialog, &ImagePositioner::bitmapPosChanged, this, &PointEditor::backgroundBitmapPosChanged);
    connect(dialog, &ImagePositioner::bitmapRemoved, this, &PointEditor::backgroundBitmapRemoved);
    connect(dialog, &ImagePositioner::bitmapOpacityChanged, this, &PointEditor::backgroundBitmapOpacityChanged);
    Prompt::Exec(*dialog);
    m_imageDialog = nullptr;
    delete dialog;
    WriteBackgroundSettings();
}

void PointEditor::backgroundBitmapChanged(const QString& path)
{
    if (!m_imageDialog || !QFileInfo::exists(path))
        return;
    QImage image;
    QString reason;
    if (!ReadReferencePicture(path, &image, &reason)) {
        // The picture shown and its placement stay as they were.
        Prompt::Warning(this, tr("Background Image"), reason, PromptButton::Ok);
        return;
    }
    m_backgroundImageRect = DefaultBackgroundRect(image);
    m_preview->SetBackgroundImage(image, m_backgroundImageRect, m_backgroundImageOpacity);
    m_backgroundImageName = path;
    m_imageDialog->SetImageRect(m_backgroundImageRect);
    WriteBackgroundSettings();
}

void PointEditor::backgroundBitmapPosChanged(const QRectF& rect)
{
    m_backgroundImageRect = rect;
    m_preview->SetBackgroundRect(rect);
    AppGlobals::Settings()->setValue(kImagePos, rect);
}

void PointEditor::backgroundBitmapRemoved()
{
    m_preview->RemoveBackgroundImage();
    m_backgroundImageRect = QRectF(0, 0, 0, 0);
    m_backgroundImageName.clear();
}

void PointEditor::backgroundBitmapOpacityChanged(int percent)
{
    m_backgroundImageOpacity = percent;
    m_preview->SetBackgroundOpacity(percent);
    AppGlobals::Settings()->setValue(kImageOpacity, percent);
}

// --- normals display ----------------------------------------------------------------------------

void PointEditor::on_showNormalsCheckBox_toggled(bool checked)
{
    if (updatingControls)
        return;
    m_preview->SetNormalDisplay(showNormalsCheckBox->isChecked(), float(normalLengthSpinBox->value()));
    m_preview->update();
    AppGlobals::Settings()->setValue(kShowNormals, checked);
}

void PointEditor::on_normalLengthSpinBox_valueChanged(double value)
{
    if (updatingControls)
        return;
    m_preview->SetNormalDisplay(showNormalsCheckBox->isChecked(), float(value));
    m_preview->update();
    AppGlobals::Settings()->setValue(kNormalLength, float(value));
}

// --- selection sets -----------------------------------------------------------------------------

void PointEditor::on_addSetButton_clicked()
{
    const PointEditorMeshRenderer& renderer = m_preview->renderer;
    if (renderer.SelectedPointIndices().isEmpty()) {
        Prompt::Warning(this, tr("Selection Set Error"),
                        tr("Cannot save selection set as no vertices or faces have been selected"), PromptButton::Ok);
        return;
    }
    SaveAsNoCat dialog(tr("New Selection Set"), this);
    if (Prompt::Exec(dialog) != QDialog::Accepted || dialog.Name().isEmpty())
        return;
    const QString name = dialog.Name();
    for (const PointEditorSelectionSet& set : qAsConst(m_selectionSets))
        if (set.name == name) {
            Prompt::Warning(this, tr("Selection Set Error"), tr("Cannot save Selection Set as name already used"),
                            PromptButton::Ok);
            return;
        }
    PointEditorSelectionSet set;
    set.name = name;
    set.points = renderer.SelectedPointIndices();
    set.faces = renderer.SelectedFaceIndices();
    set.seeds = renderer.SoftSelectionSeeds();
    set.weights = renderer.SelectionWeights();
    set.softSelection = softSelectionSlider->value();
    m_selectionSets.append(set);
    RefreshSelectionSets(name);
}

void PointEditor::RefreshSelectionSets(const QString& current)
{
    setComboBox->clear();
    setComboBox->addItem(tr("None"));
    int chosen = 0;
    for (int k = 0; k < m_selectionSets.size(); ++k) {
        setComboBox->addItem(m_selectionSets[k].name);
        if (m_selectionSets[k].name == current)
            chosen = k + 1;
    }
    setComboBox->setCurrentIndex(chosen);
}

void PointEditor::on_delSetButton_clicked()
{
    const int i = setComboBox->currentIndex();
    if (i < 1 || i > m_selectionSets.size())
        return;
    m_selectionSets.removeAt(i - 1);
    RefreshSelectionSets(tr("None"));
}

void PointEditor::on_selectSetButton_clicked()
{
    const int i = setComboBox->currentIndex();
    if (i < 1 || i > m_selectionSets.size())
        return;
    const PointEditorSelectionSet set = m_selectionSets[i - 1];
    QVector<int> seeds, faces;
    QVector<QVector3D> seedPositions;
    set.Resolve(m_preview->renderer.vertices, seeds, seedPositions, faces);
    m_preview->SetSelectionLists(seedPositions, seeds, faces, {}, true, {}, true);
    if (softSelectionSlider->value() > 0) {
        m_preview->SetSelectionLists(seedPositions, seeds, {}, {}, true, {}, true);
        updatingControls = true;
        softSelectionSlider->setValue(set.softSelection);
        updatingControls = false;
        m_preview->SetSoftSelectionRadius(float(softSelectionSlider->value()));
    }
    const QVector3D centre = m_preview->SelectionCentre(m_preview->renderer.SelectedPointIndices());
    UserSelectionCentreChanged(centre);
    m_preview->UpdateSelectionCentre(m_preview->renderer.SelectedPointPositions());
    m_preview->NotifySelectionCentre();
    m_preview->update();
}

// --- normals ------------------------------------------------------------------------------------

void PointEditor::on_recalcNormalsButton_clicked()
{
    SetBusy(true);
    RecalculateSelectedNormals();
    SetBusy(false);
}

void PointEditor::RecalculateSelectedNormals()
{
    if (!RecordExists(m_current))
        return;
    const PointEditorMeshRenderer& renderer = m_preview->renderer;
    const QVector<int> points = renderer.SelectedPointIndices();
    const QVector<QVector3D> positions = renderer.SelectedPointPositions();
    const QVector<int> selectedFaces = renderer.SelectedFaceIndices();
    if (points.isEmpty())
        return;
    SplitProgressBar progress(updateProgressBar, nullptr, nullptr);
    progress.BeginSection(2, QString());
    const Mesh before = m_records[m_current].mesh;
    Mesh after = before;
    FaceTools::RecalculateNormals(after, points);
    progress.Step();
    auto* command = new TransformMeshVertsCmd(tr("Recalculate Selected Normals"), this);
    command->meshBefore = before;
    command->meshAfter = after;
    command->meshIndex = m_current;
    // The faces stay as they were: so do the hidden ones and the sets.
    command->hiddenBefore = command->hiddenAfter = m_records[m_current].hiddenFaces;
    command->setsBefore = command->setsAfter = m_selectionSets;
    m_commands->Push(command);
    // The step's reload keeps a selection that still fits the mesh; only one it dropped is set again.
    if (m_preview->renderer.SelectedPointIndices() != points || m_preview->renderer.SelectedFaceIndices() != selectedFaces)
        m_preview->SetSelectionLists(positions, points, selectedFaces, {}, true, {}, true);
    progress.Step();
    progress.EndSection();
    progress.finished();
}

// --- hiding faces -------------------------------------------------------------------------------

void PointEditor::on_hideButton_clicked()
{
    if (!RecordExists(m_current))
        return;
    const PointEditorMeshRenderer& renderer = m_preview->renderer;
    const QVector<int> points = renderer.SelectedPointIndices();
    const QVector<int> selectedFaces = renderer.SelectedFaceIndices();
    if (selectedFaces.size() <= 2 && points.isEmpty())
        return;
    const QVector<int> previous = renderer.HiddenFaces();
    SplitProgressBar progress(updateProgressBar, nullptr, nullptr);
    const QVector<int> hide =
        PointEditorOps::FacesToHide(m_records[m_current].mesh, points, selectedFaces, previous, progress);
    if (!hide.isEmpty())
        m_commands->Push(new HideFacesCmd(tr("Hide Faces"), this, hide, previous, m_current));
    progress.finished();
}

void PointEditor::on_showButton_clicked()
{
    if (m_records.isEmpty())
        return;
    if (m_records.size() == 1) {
        m_commands->Push(new HideFacesCmd(tr("Show All Faces"), this, {}, m_preview->renderer.HiddenFaces(), m_current));
        return;
    }
    MessageRequest request;
    request.icon = PromptIcon::Question;
    request.title = tr("Show Hidden Faces");
    request.text = tr("Show Hidden Options");
    request.informativeText = tr("Would you like to show all faces for the 'All Meshes' or just the 'Current Mesh'?");
    request.customButtons = QStringList{tr("  Current Mesh  "), tr("  All Meshes  "), tr("  Cancel  ")};
    const int answer = Prompt::Show(request);
    if (answer == 0) {
        m_commands->Push(new HideFacesCmd(tr("Show All Faces"), this, {}, m_preview->renderer.HiddenFaces(), m_current));
    } else if (answer == 1) {
        QUndoStack* stack = m_commands->Stack();
        stack->beginMacro(tr("Show All Faces"));
        for (int r = 0; r < m_records.size(); ++r)
            m_commands->Push(new HideFacesCmd(tr("Show All Faces"), this, {}, m_records[r].hiddenFaces, r));
        stack->endMacro();
    }
}

// --- mesh list ----------------------------------------------------------------------------------

void PointEditor::on_meshColorWidget_colorChanged()
{
    if (updatingControls || !RecordExists(m_current))
        return;
    m_records[m_current].colour = meshColorWidget->Color();
    m_preview->update();
}

void PointEditor::on_selectSimilarCheckBox_toggled(bool checked)
{
    if (updatingControls)
        return;
    m_preview->SetSelectSimilar(checked);
    AppGlobals::Settings()->setValue(kSelectSimilar, checked);
}

void PointEditor::on_deleteMeshButton_clicked()
{
    if (updatingControls || !RecordExists(m_current))
        return;
    if (m_records.size() == 1
        && Prompt::Warning(this, tr("Mesh Deletion Error"),
                           tr("You are deleting the last mesh in the editor, this will cause the editor to "
                              "close.\n\nDo you wish to continue?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
               != PromptButton::Yes)
        return;
    auto* command = new DeleteMeshCmd(tr("Delete Mesh"), this);
    command->records = m_records;
    command->currentIndex = m_current;
    m_commands->Push(command);
}

void PointEditor::on_attachButton_clicked()
{
    if (updatingControls)
        return;
    QVector<OptionsListItem> items;
    OptionsListItem heading;
    heading.text = tr("Mesh List");
    heading.heading = true;
    items.append(heading);
    for (const PointEditorMeshState& record : qAsConst(m_records)) {
        OptionsListItem item;
        item.text = record.name;
        item.checkable = true;
        items.append(item);
    }
    OptionsList dialog(tr("Merge Meshes"), tr("Select the meshes you would like to merge."), &items, this);
    if (Prompt::Exec(dialog) != QDialog::Accepted || items.size() < 2)
        return;
    QVector<int> checked;
    for (int i = 1; i < items.size(); ++i)
        if (items[i].checked && RecordExists(i - 1))
            checked.append(i - 1);
    if (checked.size() < 2)
        return;
    m_recordsSnapshot = m_records;
    QVector<int> modelIndices;
    QVector<int> meshIndices;
    for (int r : qAsConst(checked)) {
        modelIndices.append(m_records[r].modelIndex);
        meshIndices.append(m_records[r].meshIndex);
    }
    for (int j = checked.size() - 1; j > 0; --j)
        m_records.remove(checked[j]);
    MergeMeshes(modelIndices, meshIndices, checked.first());
}

void PointEditor::MergeMeshes(const QVector<int>& modelIndices, const QVector<int>& meshIndices, int target)
{
    bool pushed = false;
    Guarded([&] {
        if (target < 0 || target >= m_records.size())
            throw Exception(tr("The mesh of this step is no longer open in the editor."));
        // The working meshes are what the user sees: they are merged, edits not yet written included.
        QVector<Model> current = m_document->models;
        for (const PointEditorMeshState& record : qAsConst(m_recordsSnapshot))
            if (record.modelIndex >= 0 && record.modelIndex < current.size() && record.meshIndex >= 0
                && record.meshIndex < current[record.modelIndex].meshes.size())
                current[record.modelIndex].meshes[record.meshIndex] = record.mesh;
        MeshMergePlan plan = MeshListSurgery::Merge(current, modelIndices, meshIndices);
        if (!plan.valid)
            return;
        for (int m : qAsConst(plan.involved))
            plan.before[m] = m_document->models[m];
        QVector<PointEditorMeshState> records = m_records;
        PointEditorMeshState& merged = records[target];
        merged.mesh = plan.after[modelIndices.first()].meshes[meshIndices.first()];
        merged.hiddenFaces.clear();
        MeshListSurgery::Relocate(records, m_document->models,
                                  MeshListSurgery::Applied(m_document->models, plan.after, plan.involved, plan.removed));
        m_commands->Push(new TransformModelsCmd(tr("Merge Meshes"), this, plan.after, plan.before, plan.involved,
                                                plan.removed, records, m_recordsSnapshot, target));
        pushed = true;
    });
    if (!pushed) {
        // Nothing changed in the document: the list gets back the records the merge took out.
        m_records = m_recordsSnapshot;
        m_current = std::clamp(m_current, 0, std::max(0, int(m_records.size()) - 1));
        RefreshMeshComboBox();
        UpdateToolControls();
    }
}

void PointEditor::on_detachButton_clicked()
{
    if (updatingControls || !RecordExists(m_current))
        return;
    const QVector<int> faces = m_preview->renderer.SelectedFaceIndices();
    m_recordsSnapshot = m_records;
    PointEditorMeshState& record = m_records[m_current];
    const Mesh before = record.mesh;
    const Model model = MeshListSurgery::Detach(record.mesh, faces);
    m_preview->ClearSelection();
    const MeshRemap remap = PointEditorOps::CleanMesh(record.mesh);
    auto* cut = new TransformMeshVertsCmd(tr("Delete Faces"), this);
    cut->meshBefore = before;
    cut->meshAfter = record.mesh;
    cut->meshIndex = m_current;
    FillMeshStep(cut, before, remap.vertices.isEmpty() ? nullptr : &remap.vertices);
    m_commands->Push(cut);

    PointEditorMeshState added;
    added.modelIndex = m_document->models.size();
    added.meshIndex = 0;
    added.mesh = model.meshes.first();
    added.name = added.mesh.name;
    added.colour = PointEditorOps::AddedRecordColour();
    QVector<PointEditorMeshState> records = m_records;
    records.append(added);
    m_commands->Push(new AddModelsCmd(tr("Detach To Mesh"), this, {model}, {added.modelIndex}, records,
                                      m_recordsSnapshot, m_current));
}

void PointEditor::on_addPrimitiveButton_clicked()
{
    if (updatingControls)
        return;
    Primitives dialog(this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    const PrimitiveRecord& chosen = dialog.Record();
    auto* command = new AddPrimitiveCmd(tr("Add Primitive"), this);
    command->kind = chosen.kind;
    command->width = chosen.width;
    command->height = chosen.height;
    command->depth = chosen.depth;
    command->widthDivisions = chosen.widthDivisions;
    command->heightDivisions = chosen.heightDivisions;
    command->depthDivisions = chosen.depthDivisions;
    command->outlinePath = chosen.outlineFile;
    command->previousIndex = m_current;
    m_commands->Push(command);
}

} // namespace ka

namespace ka {

// --- shape and topology tools -------------------------------------------------------------------

void PointEditor::FillMeshStep(TransformMeshVertsCmd* command, const Mesh& before, const QVector<int>* vertexTable)
{
    const PointEditorMeshState& record = m_records[m_current];
    command->hiddenBefore = record.hiddenFaces;
    command->hiddenAfter = PointEditorOps::CarryHiddenFaces(before, record.mesh, record.hiddenFaces);
    command->setsBefore = m_selectionSets;
    command->setsAfter = m_selectionSets;
    if (vertexTable)
        for (PointEditorSelectionSet& set : command->setsAfter)
            set.Remap(*vertexTable);
}

void PointEditor::PushMeshStep(const QString& text, const Mesh& before, float depthBefore, float depthAfter,
                               const QVector<int>* vertexTable)
{
    auto* command = new TransformMeshVertsCmd(text, this);
    command->meshBefore = before;
    command->meshAfter = m_records[m_current].mesh;
    command->depthBefore = depthBefore;
    command->depthAfter = depthAfter;
    command->meshIndex = m_current;
    FillMeshStep(command, before, vertexTable);
    m_commands->Push(command);
}

void PointEditor::DeleteSelectedPoints()
{
    const QVector<int> points = m_preview->renderer.SelectedPointIndices();
    if (!AskToDelete(tr("Delete Points"), tr(" Are you sure you want to delete the selected %1 points?").arg(points.size())))
        return;
    PointEditorMeshState& record = m_records[m_current];
    const Mesh before = record.mesh;
    saveButton->setEnabled(false);
    cancelButton->setEnabled(false);
    bool done = false;
    QVector<int> table;
    {
        SplitProgressBar progress(updateProgressBar, nullptr, progressCancelButton);
        done = FaceTools::DeletePoints(record.mesh, points, progress, &table);
        progress.finished();
    }
    if (done) {
        m_preview->ClearSelection();
        PushMeshStep(tr("Delete Points"), before, 0.0f, 0.0f, &table);
    } else {
        record.mesh = before;
    }
    saveButton->setEnabled(true);
    cancelButton->setEnabled(true);
}

void PointEditor::on_mirrorButton_clicked()
{
    if (!RecordExists(m_current))
        return;
    MirrorOptions dialog(this);
    dialog.LoadSettings();
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    FaceTools::MirrorChoice choice;
    choice.x = dialog.mirrorX;
    choice.y = dialog.mirrorY;
    choice.z = dialog.mirrorZ;
    choice.makeCopy = dialog.makeCopy;
    choice.aboutPivot = dialog.usePivotAsCentre;
    const PointEditorMeshRenderer& renderer = m_preview->renderer;
    const Mesh before = m_records[m_current].mesh;
    if (FaceTools::Mirror(m_records[m_current].mesh, renderer.SelectedPointIndices(),
                          renderer.SelectedPointPositions(), m_preview->pivot, choice))
        PushMeshStep(tr("Mirror"), before);
    m_preview->ClearSelection();
    m_preview->update();
}

void PointEditor::on_smoothNormals_clicked()
{
    if (!RecordExists(m_current))
        return;
    SetBusy(true);
    // The view gets its lists back after the step reloaded the mesh.
    const PointEditorMeshRenderer& renderer = m_preview->renderer;
    const QVector<int> points = renderer.SelectedPointIndices();
    const QVector<QVector3D> positions = renderer.SelectedPointPositions();
    const QVector<int> faces = renderer.SelectedFaceIndices(), edges = renderer.SelectedEdgeIndices();
    const Mesh before = m_records[m_current].mesh;
    {
        SplitProgressBar progress(updateProgressBar, nullptr, nullptr);
        progress.BeginSection(4, QString());
        if (FaceTools::SmoothNormals(m_records[m_current].mesh, points, smoothAngleSpinBox->value())) {
            progress.Step();
            PushMeshStep(tr("Smooth Normals"), before);
            m_preview->SetSelectionLists(positions, points, faces, edges, true, {}, true);
        }
        progress.EndSection();
        progress.finished();
    }
    SetBusy(false);
}

void PointEditor::on_flipNormalsButton_clicked()
{
    if (!RecordExists(m_current))
        return;
    const Mesh before = m_records[m_current].mesh;
    const QVector<int> points = m_preview->renderer.SelectedPointIndices();
    const QVector<QVector3D> positions = m_preview->renderer.SelectedPointPositions();
    QVector<int> reversed;
    if (!FaceTools::FlipFaces(m_records[m_current].mesh, m_preview->renderer.SelectedFaceIndices(), &reversed))
        return;
    PushMeshStep(tr("Flip Faces"), before);
    // The reversed triples are the face selection now.
    m_preview->SetSelectionLists(positions, points, reversed, {}, true, {}, true);
    m_preview->update();
}

void PointEditor::on_unifyNormalsButton_clicked()
{
    if (!RecordExists(m_current))
        return;
    const Mesh before = m_records[m_current].mesh;
    if (FaceTools::UnifyNormals(m_records[m_current].mesh))
        PushMeshStep(tr("Flip Faces"), before);
}

void PointEditor::DrawingToolToggled(QAbstractButton* button, int toolMode, bool checked)
{
    if (updatingControls || !m_preview)
        return;
    if (checked) {
        RestoreSelectionMode();
        m_savedCursor = m_preview->cursor();
        m_preview->setCursor(m_pointCursor);
        m_savedToolMode = m_preview->ToolMode();
        m_preview->ClearSelection();
        m_preview->SetToolMode(toolMode);
    } else {
        m_preview->SetToolMode(m_savedToolMode);
        m_preview->setCursor(m_savedCursor);
    }
    const bool others = !button->isChecked();
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(moveButton), static_cast<QAbstractButton*>(curveButton),
                               static_cast<QAbstractButton*>(rotateButton), static_cast<QAbstractButton*>(scaleButton),
                               static_cast<QAbstractButton*>(breakButton), static_cast<QAbstractButton*>(weldButton),
                               static_cast<QAbstractButton*>(movePointButton),
                               static_cast<QAbstractButton*>(physicsConstraintsButton),
                               static_cast<QAbstractButton*>(cutShapeButton), static_cast<QAbstractButton*>(cutLineButton),
                               static_cast<QAbstractButton*>(addFaceButton), static_cast<QAbstractButton*>(turnEdgeButton),
                               static_cast<QAbstractButton*>(splitEdgeButton)})
        if (b != button)
            b->setEnabled(others);
    m_preview->update();
}

void PointEditor::on_addFaceButton_toggled(bool checked)
{
    DrawingToolToggled(addFaceButton, 2, checked);
    if (updatingControls)
        return;
    statusLabel->setText(checked ? tr("Create Triangles CCW. Use 'C' to Close ( or click on first point ). Use Esc to "
                                      "cancel.")
                                 : QString());
}

void PointEditor::on_turnEdgeButton_toggled(bool checked)
{
    DrawingToolToggled(turnEdgeButton, 3, checked);
}

void PointEditor::on_splitEdgeButton_toggled(bool checked)
{
    DrawingToolToggled(splitEdgeButton, 6, checked);
}

void PointEditor::userCreateFace(QVector<int>& indices, QVector<QVector3D>& points)
{
    if (!RecordExists(m_current))
        return;
    const Mesh before = m_records[m_current].mesh;
    FaceTools::CreateFace(m_records[m_current].mesh, indices, points);
    PushMeshStep(tr("Add Faces"), before);
}

void PointEditor::userTurnFace(QVector<QVector3D>& edge)
{
    if (!RecordExists(m_current))
        return;
    const Mesh before = m_records[m_current].mesh;
    if (FaceTools::TurnEdge(m_records[m_current].mesh, m_preview->VertexPositions(), edge))
        PushMeshStep(tr("Turn Face"), before);
}

void PointEditor::userSplitEdge(QVector<QVector3D>& edge)
{
    if (!RecordExists(m_current))
        return;
    SplitEdge dialog(this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    const Mesh before = m_records[m_current].mesh;
    FaceTools::SplitEdge(m_records[m_current].mesh, m_preview->VertexPositions(), edge, dialog.NumSplits());
    PushMeshStep(tr("Split Edge"), before);
}

void PointEditor::ResetExtrusion()
{
    updatingControls = true;
    extrudeDistanceSpinBox->setValue(0.0);
    extrusionDepth = 0.0f;
    updatingControls = false;
    if (RecordExists(m_current))
        m_extrusionBase = m_records[m_current].mesh;
    const PointEditorMeshRenderer& renderer = m_preview->renderer;
    m_extrusionSelection =
        m_preview->selectionType == 1 ? renderer.SelectedEdgeIndices() : renderer.SelectedFaceIndices();
    m_preview->UpdateSelectionCentre(renderer.SelectedPointPositions());
    m_extrusionApplied = false;
}

void PointEditor::on_resetExtrudeButton_clicked()
{
    ResetExtrusion();
}

void PointEditor::userResetExtrusionDepth()
{
    updatingControls = true;
    extrudeDistanceSpinBox->setValue(0.0);
    extrusionDepth = 0.0f;
    updatingControls = false;
}

void PointEditor::on_extrudeDistanceSpinBox_valueChanged(double value)
{
    if (updatingControls) {
        extrusionDepth = float(value);
        return;
    }
    ExtrusionStep();
}

void PointEditor::ExtrusionStep()
{
    if (!m_preview || !RecordExists(m_current))
        return;
    const int type = m_preview->selectionType;
    if (type != 1 && type != 2) {
        userResetExtrusionDepth();
        return;
    }
    const bool edges = type == 1;
    if (m_extrusionSelection.size() < (edges ? 2 : 3))
        return;
    PointEditorMeshState& record = m_records[m_current];
    const Mesh before = record.mesh;
    const float depth = float(extrudeDistanceSpinBox->value());
    QVector<int> first, second;
    record.mesh = FaceTools::Extrude(m_extrusionBase, m_extrusionSelection, edges, depth,
                                     extrudePlaneRadioButton->isChecked(), first, second);
    PushMeshStep(tr("Extrude Edge"), before, extrusionDepth, depth);
    extrusionDepth = depth;
    QVector<int> points = first + second;
    QVector<QVector3D> positions;
    for (int p : qAsConst(points))
        positions.append(record.mesh.vertices.value(p));
    if (edges)
        m_preview->SetSelectionLists(positions, points, {}, first, true, {}, true);
    else
        m_preview->SetSelectionLists(positions, points, first, {}, true, {}, true);
    m_preview->update();
    m_extrusionApplied = true;
}

void PointEditor::on_extrudeFaceRadioButton_toggled(bool)
{
    if (updatingControls || m_preview->renderer.SelectedEdgeIndices().isEmpty()
        || extrudeDistanceSpinBox->value() == 0.0)
        return;
    ExtrusionStep();
}

void PointEditor::on_extrudePlaneRadioButton_toggled(bool)
{
    on_extrudeFaceRadioButton_toggled(true);
}

} // namespace ka

namespace ka {

// --- align, break and weld ----------------------------------------------------------------------

void PointEditor::on_alignVertexButton_clicked()
{
    AlignOptions dialog(this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    AlignPoints(dialog.alignX, dialog.alignY, dialog.alignZ, dialog.alignToFirst);
    m_preview->update();
}

void PointEditor::AlignPoints(bool alignX, bool alignY, bool alignZ, bool alignToFirst)
{
    const PointEditorMeshRenderer& renderer = m_preview->renderer;
    const QVector<QVector3D> positions = renderer.SelectedPointPositions();
    if (positions.isEmpty() || !RecordExists(m_current))
        return;
    UserStoreUndoData();
    MovedPoints moved =
        VertexTools::AlignPoints(renderer.SelectedPointIndices(), positions, alignX, alignY, alignZ, alignToFirst);
    // No axis chosen moves nothing: no step either.
    if (moved.isEmpty() || !(alignX || alignY || alignZ))
        return;
    FollowSeams(moved, renderer.SelectedPointIndices());
    m_commands->Push(new TransformPartialVertsCmd(tr("Align Points"), this, moved, undoPositions,
                                                  PointEditorPhysicsNet(), PointEditorPhysicsNet(),
                                                  renderer.SelectedPointIndices(), renderer.SelectedFaceIndices(),
                                                  renderer.SelectedEdgeIndices(), renderer.SelectionWeights(),
                                                  storedCurveCentre, m_current, true));
}

void PointEditor::on_breakButton_clicked()
{
    SetBusy(true);
    BreakVertices();
    SetBusy(false);
}

void PointEditor::BreakVertices()
{
    const QVector<int> points = m_preview->renderer.SelectedPointIndices();
    if (points.isEmpty()) {
        Prompt::Warning(this, tr("Vertex Break Error"), tr("No vertices selected."), PromptButton::Ok);
        return;
    }
    if (!RecordExists(m_current))
        return;
    const Mesh before = m_records[m_current].mesh;
    QVector<QVector3D> reference;
    {
        SplitProgressBar progress(updateProgressBar, nullptr, nullptr);
        VertexTools::BreakVertices(m_records[m_current].mesh, points, reference, progress);
    }
    PushMeshStep(tr("Break Apart Verts"), before);
    m_preview->ClearSelection();
    ReselectAt(reference);
}

void PointEditor::on_weldButton_clicked()
{
    SetBusy(true);
    WeldVertices();
    SetBusy(false);
}

void PointEditor::WeldVertices()
{
    const PointEditorMeshRenderer& renderer = m_preview->renderer;
    const QVector<int> points = renderer.SelectedPointIndices();
    if (points.size() < 2) {
        Prompt::Warning(this, tr("Vertex Weld Error"), tr("Please select two or more vertices to weld."),
                        PromptButton::Ok);
        return;
    }
    if (!RecordExists(m_current))
        return;
    PointEditorMeshState& record = m_records[m_current];
    const Mesh before = record.mesh;
    QVector<QVector3D> reference;
    int welded = 0;
    QVector<int> table;
    {
        SplitProgressBar progress(updateProgressBar, nullptr, nullptr);
        welded = VertexTools::WeldVertices(record.mesh, points, renderer.SelectedPointPositions(),
                                           float(weldDistanceSpinBox->value()), reference, progress, &table);
    }
    if (welded == 0) {
        record.mesh = before;
        Prompt::Warning(this, tr("Vertex Weld Failed"),
                        tr("Unable to weld vertices as none were close enough. Try adjusting the weld distance."),
                        PromptButton::Ok);
        return;
    }
    PushMeshStep(tr("Weld Verts"), before, 0.0f, 0.0f, &table);
    m_preview->ClearSelection();
    ReselectAt(reference);
}

void PointEditor::on_tessellateButton_clicked()
{
    if (!RecordExists(m_current))
        return;
    // The tools' controls stay off while it runs; adding a primitive does not touch this mesh.
    SetBusy(true);
    addPrimitiveButton->setEnabled(true);
    const QVector<int> triples = m_preview->renderer.SelectedFaceIndices();
    const Mesh before = m_records[m_current].mesh;
    QVector<int> first;
    bool tessellated = false;
    {
        SplitProgressBar progress(updateProgressBar, nullptr, nullptr);
        tessellated = FaceTools::Tessellate(m_records[m_current].mesh, triples, first, progress);
    }
    if (tessellated) {
        m_preview->ClearSelection();
        PushMeshStep(tr("Tessellate Face"), before);
        QVector<QVector3D> positions;
        for (int v : qAsConst(first))
            positions.append(m_records[m_current].mesh.vertices.value(v));
        m_preview->SetSelectionLists(positions, first, first, {}, true, {}, true);
        m_preview->UpdateSelectionCentre(m_preview->renderer.SelectedPointPositions());
        m_preview->NotifySelectionCentre();
        m_preview->update();
    }
    SetBusy(false);
}

void PointEditor::ReselectAt(const QVector<QVector3D>& reference)
{
    QVector<QVector3D> positions;
    QVector<int> points, faces, edges;
    PointEditorOps::SelectAt(m_records[m_current].mesh, reference, m_preview->selectionType, positions, points, faces,
                             edges);
    m_preview->DropBackFacingSelection(positions, points, faces, edges);
    m_preview->SetSelectionLists(positions, points, faces, edges, true, {}, true);
    m_preview->UpdateSelectionCentre(positions);
    m_preview->NotifySelectionCentre();
    m_preview->update();
}

} // namespace ka

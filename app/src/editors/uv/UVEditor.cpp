/*
 * Runs a dock in which the first texture channel of one mesh is edited as points lying over a
 * picture of its label or material. Drags and picks come from the preview as signals, typed values
 * and buttons take the same path, and finished edits become commands on the editor's own undo
 * stack. The edits live in workingMesh; point edits reach the document through the update button
 * or, with auto-update on, at the end of an edit, while ApplyMesh writes a whole mesh straight
 * away. Before an edit is pushed, sceneStoreUndoData must have filled undoSnapshot, which becomes
 * the command's old state. The edited model is found again by its id before a write, because its
 * index can shift while the dock is open.
 */
#include "editors/uv/UVEditor.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "document/commands/SetLabelGuideLinesCmd.h"
#include "editors/uv/UVEditorCommands.h"
#include "editors/uv/UVMeshOps.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/SplitProgressBar.h"
#include "editors/uv/UVPreview.h"
#include "formats/ImageUtilities.h"
#include "gl/GLFormats.h"
#include "model/SingleObjectFile.h"
#include "model/UVDataWriter.h"
#include "templates/TemplateCmdStack.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QSettings>
#include <QStyleFactory>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace ka {
namespace {

// These names are the link to values kept from earlier sessions: with another spelling the stored
// value is no longer found and the default given at the reading place applies.
const QString kGeometry = QStringLiteral("UVEditor/windowGeom");
const QString kXSize = QStringLiteral("UVEditor/xSize");
const QString kYSize = QStringLiteral("UVEditor/ySize");
const QString kSelectMode = QStringLiteral("UVEditor/SelectMode");
const QString kAcceptSelection = QStringLiteral("UVEditor/AcceptPointEditorSelection");
const QString kFloating = QStringLiteral("UVEditing/isFloating");
const QString kDockArea = QStringLiteral("UVEditing/lastDockWidgetArea");
const QString kLastSaveFolder = QStringLiteral("UVEditor/Data/lastsavefolder");
const QString kLastOpenFolder = QStringLiteral("UVEditor/Data/lastopenfolder");

/// The longer side of the background image, in pixels.
constexpr double kImageSide = 2048.0;

// The hot spot is pixel (7, 3) for each cursor built here, so a replacement picture needs its
// pointing tip at that place.
QCursor MakeUVCursor(const QString& path)
{
    return QCursor(QPixmap(path), 7, 3);
}

/// The Rotation box's angle kept in [0, 359.9].
float WrapAngle(float a)
{
    // Corrects by a single turn, so the input has to lie within one turn of the range: 450 gives
    // 90 and -90 gives 270.
    if (a > 359.9f)
        return a - 360.0f;
    if (a < 0.0f)
        return 360.0f - std::fabs(a);
    return a;
}

// Refuses zero sizes as well as infinities and NaN. An empty QImage reports 0 by 0, so a material
// without a texture is turned down here too.
bool UsableSize(double w, double h)
{
    return std::isfinite(w) && std::isfinite(h) && w > 0.0 && h > 0.0;
}

} // namespace

// --- opening ------------------------------------------------------------------------------------

UVEditor::UVEditor(const QSharedPointer<Document>& document, int modelIndex, int meshIndex, int labelIndex,
                   int materialIndex, const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags), document(document), modelIndex(modelIndex), meshIndex(meshIndex),
      labelIndex(labelIndex), materialIndex(materialIndex)
{
    commandStack = new TemplateCmdStack(this);
    setupUi(this);
    setWindowTitle(title);
    if (const Oem* oem = AppGlobals::Branding())
        setWindowIcon(oem->Image(1));
    // Changing the window flags hides a widget that is already showing, so this is done before the
    // editor is first shown.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::Tool);

    QSettings& settings = *AppGlobals::Settings();
    restoreGeometry(settings.value(kGeometry).toByteArray());
    // Comes after restoreGeometry, so the width and height stored by resizeEvent win over the size
    // inside the geometry. A first run gets 1000 by 706.
    resize(settings.value(kXSize, 1000).toInt(), settings.value(kYSize, 706).toInt());
    setFocusPolicy(Qt::StrongFocus);

    // A widget does not own the style it is given: the dock does, and outlives the bar.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("fusion"))) {
        fusion->setParent(this);
        updateProgressBar->setStyle(fusion);
    }
    updateProgressBar->hide();
    cancelProgressButton->hide();
    updateLabel->hide();
    statusLabel->clear();
    warpSpinBox->setEnabled(false);
    softSelectionSlider->setMaximum(2048);
    softSelectionSlider->setValue(0);

    // Runs last because it fills and connects the widgets made by setupUi. The result is kept in
    // valid: closeEvent reads it and leaves the settings and the document's point selection alone
    // for an editor that never opened.
    valid = Open();
    if (!valid) {
        Prompt::Warning(this, tr("UV Editor Error"),
                        tr("The selected mesh does not appear to contain UVs, the editor will close."),
                        PromptButton::Ok);
        close();
    }
}

UVEditor::~UVEditor() = default;

// The checks come first, so a failed open leaves no preview, no connections and no change in the
// document. A bad model or mesh index, a missing first UV channel or a background without a usable
// size ends it; a label or material index past the end does not by itself.
bool UVEditor::Open()
{
    if (modelIndex < 0 || modelIndex >= document->models.size())
        return false;
    const Model& model = document->models[modelIndex];
    if (meshIndex < 0 || meshIndex >= model.meshes.size())
        return false;
    const Mesh& mesh = model.meshes[meshIndex];
    if (mesh.textureCoords.isEmpty() || mesh.textureCoords[0].isEmpty())
        return false;
    // An index past the end becomes -1, which means none. With both the label and the material at
    // -1, BuildBackgroundImage has no size to work from and the open fails.
    if (labelIndex >= model.labels.size())
        labelIndex = -1;
    if (materialIndex >= model.materials.size())
        materialIndex = -1;
    // Needs labelIndex and materialIndex already brought into range, since it indexes the model's
    // lists with them unchecked.
    if (!BuildBackgroundImage(mesh))
        return false;
    // From here on the id stands for the model. Its index moves when a model before it in the list
    // is added or removed, the id does not.
    modelId = model.Id();
    openedUVs = mesh.textureCoords[0];
    // workingMesh takes the edits, while initialMesh stays untouched as the state RevertAndClose
    // writes back, until ReloadMesh replaces both.
    workingMesh = mesh;
    initialMesh = mesh;

    // Button groups are exclusive by default, so checking one button releases the one before. The
    // released button emits toggled as well, which is why the select and zoom handlers test
    // isChecked before they act.
    auto* interaction = new QButtonGroup(this);
    for (QPushButton* b : {selectButton, selectTriButton, zoomAreaButton, zoomButton, panButton})
        interaction->addButton(b);
    auto* tools = new QButtonGroup(this);
    for (QPushButton* b : {transformButton, transformBordersButton, rotateButton, scaleButton, conicalWarpButton})
        tools->addButton(b);

    selectCursor = MakeUVCursor(QStringLiteral(":/resource/selectpoint.png"));
    zoomInCursor = MakeUVCursor(QStringLiteral(":/resource/zoomincur.png"));
    zoomOutCursor = MakeUVCursor(QStringLiteral(":/resource/zoomoutcur.png"));

    previewMesh = mesh;
    preview = new UVPreview(previewMesh, backgroundImage, SurfaceFormat(false), this);
    preview->clearColour = QColor(128, 128, 128, 255);
    // Without tracking, Qt sends mouse move events only while a button is held down.
    preview->setMouseTracking(true);
    previewLayout->addWidget(preview);

    selectButton->setChecked(true);
    preview->SetInteractionMode(UVPreview::SelectEdit);

    // Drags and picks in the preview enter the editor through these four signals. storeUndoData
    // matters for undo: its slot records the selected points as they stand before the edit that
    // follows.
    connect(preview, &UVPreview::positionChanged, this, &UVEditor::scenePositionChanged);
    connect(preview, &UVPreview::storeUndoData, this, &UVEditor::sceneStoreUndoData);
    connect(preview, &UVPreview::selectionChanged, this, &UVEditor::sceneSelectionChanged);
    connect(preview, &UVPreview::selectionSetChanged, this, &UVEditor::sceneSelectionSetChanged);

    commandStack->SetButtons(undoButton, redoButton);
    connect(commandStack, &TemplateCmdStack::undoredoAction, this, &UVEditor::on_undoredoAction);

    QSettings& settings = *AppGlobals::Settings();
    // The value 1 picks triangle selection. Otherwise the handler is called directly, because
    // checking a button that is already checked emits nothing.
    if (settings.value(kSelectMode, 0).toInt() == 1)
        selectTriButton->setChecked(true);
    else
        on_selectButton_toggled(true);
    pointEditorSelectionCheckBox->setChecked(settings.value(kAcceptSelection, false).toBool());

    // The main view's own object selection goes while the editor shows points of one mesh.
    document->selection.clear();
    document->selectionBelow.clear();
    Q_EMIT document->selectionChanged(document->selection, document->selectionBelow);
    // Names the mesh that the point indices sent later by sceneSelectionChanged belong to.
    Q_EMIT document->setSelectedPointMesh(modelIndex, meshIndex);

    // The edited model may go under the editor (deleted, undone, replaced): it must close, never
    // write into whatever model then sits at the old place.
    connect(document.data(), &Document::modelRemove, this, [this](int) {
        // The index in the signal is not used. The model is looked up by its id, so removing a
        // different model leaves the editor open, and closing keeps a shutdown already under way
        // from starting again.
        if (!closing && CurrentModelIndex() < 0)
            Close();
    });
    RefreshStatus();
    return true;
}

// Takes the size of the label or, without one, of the material's first texture, and scales it so
// that the longer side is 2048 pixels. A label of 100 by 50 gives 2048 by 1024 pixels, 20.48 per
// unit on both axes. False means there is no usable size; the editor cannot go on then, as the
// conversions between pixels and UVs divide by imageWidth and imageHeight.
bool UVEditor::BuildBackgroundImage(const Mesh&)
{
    const Model& model = document->models[modelIndex];
    double w = 0.0;
    double h = 0.0;
    QImage texture;
    const Label* label = labelIndex >= 0 ? &model.labels[labelIndex] : nullptr;
    if (label) {
        w = label->width;
        h = label->height;
    } else if (materialIndex >= 0) {
        const QVector<QImage>& textures = model.materials[materialIndex].Source(0).texturevector;
        if (!textures.isEmpty())
            texture = textures.first();
        w = texture.width();
        h = texture.height();
    }
    // A source without a size gives no scale to map coordinates by: every u or v would be a NaN.
    if (!UsableSize(w, h))
        return false;
    // The shorter side is cut to whole pixels. A very narrow source can come out as zero, as 1 by
    // 5000 does with 0.41 of a pixel, and is refused below.
    const int pixelWidth = w <= h ? int(w / h * kImageSide) : int(kImageSide);
    const int pixelHeight = w <= h ? int(kImageSide) : int(h / w * kImageSide);
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return false;
    // Worked back from the whole pixel sizes instead of from kImageSide, so that u and v from 0 to
    // 1 span the image on each axis. The two scales can differ slightly for this reason.
    pixelsPerUnitX = pixelWidth / w;
    pixelsPerUnitY = pixelHeight / h;
    imageWidth = pixelsPerUnitX * w;
    imageHeight = pixelsPerUnitY * h;

    if (!label) {
        // The texture is stretched to the computed size by picking nearest pixels, without
        // smoothing.
        backgroundImage = texture.scaled(int(imageWidth), int(imageHeight), Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation);
        return true;
    }
    // The plain white canvas is already a valid background. The early returns below therefore
    // answer true: a label without layers or artwork can still have its UVs edited.
    backgroundImage = QImage(pixelWidth, pixelHeight, QImage::Format_RGB32);
    backgroundImage.fill(QColor(255, 255, 255, 255));
    if (label->layers.isEmpty())
        return true;
    const LayerArtwork* art = label->layers.first().FindArtwork(2, false);
    if (!art || art->artwork.isEmpty() || art->rasterWidth == 0 || art->rasterHeight == 0)
        return true;
    const QByteArray bytes(art->artwork.constData(), art->artwork.size());
    const QRectF placed = ScaledSize(art->artBounds, float(pixelsPerUnitX), float(pixelsPerUnitY));
    const QImage canvas =
        PlaceImageOnCanvas(bytes, int(art->rasterWidth), int(art->rasterHeight), true, placed, pixelWidth, pixelHeight,
                           label->origArtDirection, label->newArtDirection, 0u);
    QPainter painter(&backgroundImage);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, canvas);
    return true;
}

// Searches by id and has no side effects, unlike WritableModel, which may close the editor. The
// answer is -1 when the model is gone, so callers test it before indexing.
int UVEditor::CurrentModelIndex() const
{
    if (!document)
        return -1;
    for (int i = 0; i < document->models.size(); ++i)
        if (document->models[i].Id() == modelId)
            return i;
    return -1;
}

// Stands in front of the writes of UVs and meshes to the document. It refreshes modelIndex from
// the id; when the model or the mesh is gone it closes the editor and returns -1, and the caller
// must then leave without touching the document.
int UVEditor::WritableModel()
{
    const int index = CurrentModelIndex();
    if (index < 0 || meshIndex >= document->models[index].meshes.size()) {
        if (!closing)
            Close();
        return -1;
    }
    modelIndex = index;
    return index;
}

// --- applying -----------------------------------------------------------------------------------

void UVEditor::on_updateButton_clicked()
{
    const int model = WritableModel();
    if (model < 0)
        return;
    // value(0) gives an empty list when the mesh has no channel, where plain indexing would read
    // past the end.
    document->SetMeshTextureCoords(model, meshIndex, workingMesh.textureCoords.value(0), 0, true);
    // No undo step holds the new layout: the project is marked as changed all the same.
    Q_EMIT document->modified(true);
}

void UVEditor::on_cancelButton_clicked()
{
    const PromptButton::Value answer =
        Prompt::Warning(this, tr("UV Editor Warning"),
                        tr("Cancelling will lose all your UV Edits. \n\nAre you sure you want to continue?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No);
    // Anything but a clear Yes, a dismissed prompt included, leaves the editor open with its
    // edits.
    if (answer != PromptButton::Yes)
        return;
    RevertAndClose();
}

// Writes initialMesh back as a whole, so edits that auto-update, the update button or ApplyMesh
// have already sent to the document are taken back too. The state returned to is that of the
// opening or of the last ReloadMesh.
void UVEditor::RevertAndClose()
{
    const int model = WritableModel();
    if (model >= 0) {
        document->SetMesh(model, meshIndex, initialMesh, false);
        // The views draw from their buffers: without these they would keep the edited layout.
        Q_EMIT document->resetVBOs({uint(modelId)});
        Q_EMIT document->modelChanged();
        Q_EMIT document->updateView();
    }
    Q_EMIT document->clearSelectedPoints();
    AppGlobals::Settings()->setValue(kGeometry, saveGeometry());
    Close();
}

// closing is set before close() runs, so that a model removal or a failed WritableModel during the
// shutdown does not start a second close.
void UVEditor::Close()
{
    closing = true;
    close();
}

// Runs for the window's own close button as well as for Close, hence closing is set here again. It
// reverts nothing: what was sent to the document stays there, and edits held only in workingMesh
// go with the editor.
void UVEditor::closeEvent(QCloseEvent* e)
{
    closing = true;
    if (valid) {
        Q_EMIT document->clearSelectedPoints();
        QSettings& settings = *AppGlobals::Settings();
        settings.setValue(kGeometry, saveGeometry());
        settings.setValue(kFloating, isFloating());
        // Only a main window has dock areas. With another parent the cast gives null and the
        // stored area is left as it was.
        if (auto* window = qobject_cast<QMainWindow*>(parentWidget()))
            settings.setValue(kDockArea, int(window->dockWidgetArea(this)));
    }
    e->accept();
}

// Shows the records in the preview and writes them into the first channel of workingMesh. The
// document follows only when final is set and auto-update is on, so the many steps of a drag stay
// inside the editor.
void UVEditor::ApplyPositions(const QVector<UVPointRecord>& records, const QVector<int>& selection,
                              const QVector<int>& faces, const QVector<float>& weights, bool final)
{
    if (!preview)
        return;
    preview->SetUVPositions(records, selection, faces, weights);
    if (workingMesh.textureCoords.isEmpty())
        return;
    QVector<QVector3D>& channel = workingMesh.textureCoords[0];
    // Collects just the records that were accepted, so the document is not sent an index that the
    // channel does not have.
    QVector<IndexedTextureCoord> converted;
    converted.reserve(records.size());
    for (const UVPointRecord& r : records) {
        // Records come back from commands made on an older mesh too: an index the mesh no longer
        // has is dropped, never written past the array.
        if (r.index < 0 || r.index >= channel.size())
            continue;
        // Pixels count down from the top and v counts up from the bottom. On an image of 2048 by
        // 1024, pixel (512, 256) becomes u 0.25 and v 0.75. An exact record gives back its stored
        // UV instead, which spares it the rounding of the way through pixels and keeps its third
        // component.
        const QVector3D uv = r.exact ? r.uv
                                     : QVector3D(float(r.position.x() / imageWidth),
                                                 float(1.0 - r.position.y() / imageHeight), 0.0f);
        channel[r.index] = uv;
        converted.append({r.index, uv});
    }
    if (final && autoUpdateCheckBox->isChecked()) {
        const int model = WritableModel();
        if (model < 0)
            return;
        document->MoveTextureCoords(model, meshIndex, converted, 0, true);
    }
    preview->update();
    RefreshStatus();
}

// Takes over a whole mesh, for changes that go beyond moved points. Unlike ApplyPositions it
// writes to the document whether auto-update is on or not.
void UVEditor::ApplyMesh(const Mesh& mesh)
{
    // The point selection goes first, because its indices may not exist in the mesh that is about
    // to arrive.
    Q_EMIT document->clearSelectedPoints();
    workingMesh = mesh;
    if (preview)
        preview->SetMesh(workingMesh);
    const int model = WritableModel();
    if (model < 0)
        return;
    // The document has to hold the new mesh before the signals go out, since the listeners rebuild
    // their buffers and redraw from it.
    document->SetMesh(model, meshIndex, workingMesh, false);
    Q_EMIT document->resetVBOs({uint(modelId)});
    Q_EMIT document->modelChanged();
    Q_EMIT document->updateView();
    Q_EMIT uvEditorChangedMesh(model, meshIndex);
    // The grid lines are given as vertex indices, so they are handed over again now that the
    // preview has another mesh.
    if (preview)
        preview->SetGridAlignmentLines(horizontalGridSelection, verticalGridSelection);
    // The selection was cleared at the start, so the edited mesh is named again for the point
    // indices that follow.
    Q_EMIT document->setSelectedPointMesh(model, meshIndex);
    RefreshStatus();
}

// --- selection ----------------------------------------------------------------------------------

void UVEditor::sceneStoreUndoData()
{
    // The snapshot is emptied before the preview is tested, so that an old one cannot pass for the
    // present state. Each entry holds the pixel position and, where the channel reaches that far,
    // the UV itself. It covers the selected points alone, so an edit pushed with it must not move
    // others.
    undoSnapshot.clear();
    if (!preview)
        return;
    const QVector<QVector3D> points = preview->UVPositions();
    // An empty list for the reference below to bind to when the mesh has no channel; the points
    // are then recorded without a UV.
    const QVector<QVector3D> none;
    const QVector<QVector3D>& channel = workingMesh.textureCoords.isEmpty() ? none : workingMesh.textureCoords[0];
    for (int index : preview->renderer.SelectedPoints())
        if (index >= 0 && index < points.size()) {
            if (index < channel.size())
                undoSnapshot.append(UVPointRecord(index, points[index], channel[index]));
            else
                undoSnapshot.append(UVPointRecord(index, points[index]));
        }
}

void UVEditor::sceneSelectionChanged()
{
    // A new selection ends the current bend. The fresh snapshot also becomes bendBase, the unbent
    // shape from which on_warpSpinBox_valueChanged starts.
    sceneStoreUndoData();
    bendBase = undoSnapshot;
    bendActive = false;
    // Makes the value handlers return at once. Without it, filling in the boxes would count as
    // typed input and push a move or a rotation.
    updatingControls = true;
    const QVector3D centre = preview->SelectionCentre();
    xuvSpinBox->setValue(centre.x() / imageWidth);
    yuvSpinBox->setValue(1.0 - centre.y() / imageHeight);
    // The rotation is counted from the moment of selection, so a new selection starts at zero.
    rotationTotal = 0.0f;
    rotationSpinBox->setValue(0.0);
    updatingControls = false;
    // A free selection belongs to no stored set, so the box goes back to None.
    setComboBox->setCurrentIndex(0);
    const QVector<int> selection = preview->renderer.SelectedPoints();
    setHorizSelButton->setEnabled(!selection.isEmpty());
    setVertSelButton->setEnabled(!selection.isEmpty());
    RefreshStatus();
    if (showSelectionCheckBox->isChecked())
        Q_EMIT document->setSelectedPointIndexes(selection, preview->renderer.SelectedFaces());
    Q_EMIT uvSelectionChanged(selection, preview->selectMode);
}

void UVEditor::sceneSelectionSetChanged()
{
    // Read before the call, which resets the box to None, and put back after it, because this
    // selection did come from the chosen set.
    const int set = setComboBox->currentIndex();
    sceneSelectionChanged();
    setComboBox->setCurrentIndex(set);
    const bool any = !preview->renderer.SelectedPoints().isEmpty();
    setHorizSelButton->setEnabled(any);
    setVertSelButton->setEnabled(any);
}

void UVEditor::RefreshStatus()
{
    if (!preview)
        return;
    const QVector<int> selection = preview->renderer.SelectedPoints();
    const QVector<QVector3D> points = preview->UVPositions();
    // An index outside the preview's points reads as the origin instead of reaching past the list.
    auto at = [&points](int i) { return i >= 0 && i < points.size() ? points[i] : QVector3D(); };
    if (selection.size() == 1) {
        const QVector3D p = at(selection[0]);
        statusLabel->setText(tr("UV: Index: %1 Position: %2, %3")
                                 .arg(selection[0])
                                 .arg(double(p.x()), 0, 'f', 2)
                                 .arg(double(p.y()), 0, 'f', 2));
    } else if (selection.size() == 2) {
        // Positions and distances are shown in image pixels, not in UV units: two points half an
        // image apart show 1024.00 on a width of 2048.
        statusLabel->setText(
            tr("UVs Distance: %1").arg(double(at(selection[0]).distanceToPoint(at(selection[1]))), 0, 'f', 2));
    } else {
        statusLabel->setText(tr("UVs selected: %1").arg(selection.size()));
    }
}

void UVEditor::on_selectButton_toggled(bool)
{
    if (!preview || !selectButton->isChecked())
        return;
    preview->setCursor(Qt::ArrowCursor);
    preview->SetInteractionMode(UVPreview::SelectEdit);
    // 0 selects points and 1 triangles. The same two numbers are stored under kSelectMode and read
    // again in Open.
    preview->selectMode = 0;
    const bool any = !preview->renderer.SelectedPoints().isEmpty();
    setVertSelButton->setEnabled(any);
    setHorizSelButton->setEnabled(any);
    AppGlobals::Settings()->setValue(kSelectMode, 0);
}

void UVEditor::on_selectTriButton_toggled(bool)
{
    if (!preview || !selectTriButton->isChecked())
        return;
    preview->setCursor(Qt::ArrowCursor);
    preview->SetInteractionMode(UVPreview::SelectEdit);
    preview->selectMode = 1;
    setVertSelButton->setEnabled(false);
    setHorizSelButton->setEnabled(false);
    AppGlobals::Settings()->setValue(kSelectMode, 1);
}

// --- undo stack ---------------------------------------------------------------------------------

void UVEditor::on_undoButton_clicked()
{
    Undo();
}

void UVEditor::on_redoButton_clicked()
{
    Redo();
}

void UVEditor::Undo()
{
    // Tested here as well, because the undo keys arrive even while the button is disabled.
    if (commandStack->Stack()->canUndo())
        commandStack->undoClicked();
    update();
}

void UVEditor::Redo()
{
    if (commandStack->Stack()->canRedo())
        commandStack->redoClicked();
    update();
}

void UVEditor::on_undoredoAction(const QUndoCommand*)
{
}

// The old state is whatever undoSnapshot holds, so a caller runs sceneStoreUndoData before the
// points change. The new positions are not applied here; that is left to the command, which is
// given the editor along with the selection and weights.
void UVEditor::PushPartial(const QString& text, const QVector<UVPointRecord>& records)
{
    commandStack->Push(new TransformPartialUVsCmd(text, this, records, undoSnapshot, preview->renderer.SelectedPoints(),
                                                  preview->renderer.SelectedFaces(),
                                                  preview->renderer.SelectionWeights(), true));
}

// --- keys and window ----------------------------------------------------------------------------

bool UVEditor::event(QEvent* e)
{
    return QDockWidget::event(e);
}

void UVEditor::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    // A held key repeats its press. Only the first one starts the pan, and the release in
    // keyReleaseEvent ends it.
    if (key == Qt::Key_Space && !e->isAutoRepeat() && preview) {
        SetForcedPan(true);
        e->accept();
        return;
    }
    if (preview) {
        if (key == Qt::Key_A) {
            // ctrlHeld was raised by an earlier event, as the flags are updated further down. Ctrl
            // sends a press of its own before the letter, so Ctrl+A selects all and a bare A
            // chooses the move tool.
            if (ctrlHeld)
                preview->SelectAll();
            else
                preview->SetTransformMode(UVPreview::Move);
        }
        if (key == Qt::Key_I && ctrlHeld)
            preview->InvertSelection();
        // While a zoom tool is active, pressing Ctrl switches it to zooming out; keyReleaseEvent
        // switches back to zooming in.
        if (key == Qt::Key_Control
            && (preview->interactionMode == UVPreview::ZoomOut || preview->interactionMode == UVPreview::ZoomIn)) {
            preview->setCursor(zoomOutCursor);
            preview->SetInteractionMode(UVPreview::ZoomOut);
        }
    }
    // Q, W and E choose entries 0, 1 and 2 of the lock box. scenePositionChanged reads entry 1 as
    // movement along y alone, entry 2 as movement along x alone and the first entry as free.
    if (key == Qt::Key_Q)
        lockComboBox->setCurrentIndex(0);
    else if (key == Qt::Key_W)
        lockComboBox->setCurrentIndex(1);
    else if (key == Qt::Key_E)
        lockComboBox->setCurrentIndex(2);

    const Qt::KeyboardModifiers mods = e->modifiers();
    // Alt is tested before Shift, so both together step by 0.1. Without a modifier a press moves
    // 0.001 of the image, about two pixels on a side of 2048.
    const double step = mods.testFlag(Qt::AltModifier) ? 0.1 : mods.testFlag(Qt::ShiftModifier) ? 0.01 : 0.001;
    // The arrows change the position boxes and leave the rest to their handlers, so a press is
    // treated like a typed value: it moves the selection and ends as a finished edit. Up raises v,
    // which is upward in the image.
    if (preview && preview->transformMode == UVPreview::Move && !preview->renderer.SelectedPoints().isEmpty()) {
        if (key == Qt::Key_Left)
            xuvSpinBox->setValue(xuvSpinBox->value() - step);
        else if (key == Qt::Key_Right)
            xuvSpinBox->setValue(xuvSpinBox->value() + step);
        else if (key == Qt::Key_Up)
            yuvSpinBox->setValue(yuvSpinBox->value() + step);
        else if (key == Qt::Key_Down)
            yuvSpinBox->setValue(yuvSpinBox->value() - step);
    }
    // The flags outlast this event because drags need them: scenePositionChanged has no key event
    // to ask and reads shiftHeld for even scaling and for border drags.
    shiftHeld = shiftHeld || mods.testFlag(Qt::ShiftModifier);
    ctrlHeld = ctrlHeld || mods.testFlag(Qt::ControlModifier);
    altHeld = altHeld || mods.testFlag(Qt::AltModifier);
    // Matched against the platform's sequences as a whole: a key text built from the modifiers
    // never equals a sequence with two modifiers, so Ctrl+Shift+Z would never redo.
    // Taken here: passed on, a docked editor's key would reach the main window and step again.
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        e->matches(QKeySequence::Undo) ? Undo() : Redo();
        e->accept();
        return;
    }
    QDockWidget::keyPressEvent(e);
}

void UVEditor::keyReleaseEvent(QKeyEvent* e)
{
    const int key = e->key();
    // Auto-repeat sends releases as well as presses. Without the test a held space bar would drop
    // the pan at each repeat.
    if (key == Qt::Key_Space && !e->isAutoRepeat() && preview)
        SetForcedPan(false);
    // Letting go of any key brings back zooming in, not just Ctrl.
    if (preview && (preview->interactionMode == UVPreview::ZoomOut || preview->interactionMode == UVPreview::ZoomIn)) {
        preview->setCursor(zoomInCursor);
        preview->SetInteractionMode(UVPreview::ZoomIn);
    }
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (key == Qt::Key_Shift || mods.testFlag(Qt::ShiftModifier))
        shiftHeld = false;
    if (key == Qt::Key_Control || mods.testFlag(Qt::ControlModifier))
        ctrlHeld = false;
    if (key == Qt::Key_Alt || mods.testFlag(Qt::AltModifier))
        altHeld = false;
    QDockWidget::keyReleaseEvent(e);
}

void UVEditor::resizeEvent(QResizeEvent* e)
{
    QDockWidget::resizeEvent(e);
    // These two values are the ones the constructor applies after the stored geometry, so they are
    // kept up to date with each change of size.
    QSettings& settings = *AppGlobals::Settings();
    settings.setValue(kXSize, width());
    settings.setValue(kYSize, height());
}

void UVEditor::showEvent(QShowEvent* e)
{
    QDockWidget::showEvent(e);
    // The dock takes the keys itself: a Position box holding the focus would take the letters of
    // the tool shortcuts and the arrows as typing.
    setFocus(Qt::OtherFocusReason);
    if (preview) {
        preview->RequestFit();
        preview->update();
    }
}

// --- transform tools ----------------------------------------------------------------------------

void UVEditor::ApplyLockEnabled(bool on)
{
    // Off for the rotate tool alone, whose turn in scenePositionChanged takes no notice of the
    // lock.
    lockLabel->setEnabled(on);
    lockComboBox->setEnabled(on);
}

void UVEditor::on_transformButton_toggled(bool)
{
    // There is no isChecked test in the tool handlers. When a button is checked, its group
    // releases the old one first, so the handler of the newly chosen tool runs last and its mode
    // is the one that stays.
    if (preview)
        preview->SetTransformMode(UVPreview::Move);
    ApplyLockEnabled(true);
    helpTextLabel->clear();
}

void UVEditor::on_transformBordersButton_toggled(bool)
{
    if (preview)
        preview->SetTransformMode(UVPreview::FrameMove);
    ApplyLockEnabled(true);
    helpTextLabel->clear();
}

void UVEditor::on_rotateButton_toggled(bool)
{
    if (preview)
        preview->SetTransformMode(UVPreview::Rotate);
    ApplyLockEnabled(false);
    helpTextLabel->clear();
}

void UVEditor::on_scaleButton_toggled(bool)
{
    if (preview)
        preview->SetTransformMode(UVPreview::Scale);
    ApplyLockEnabled(true);
    helpTextLabel->setText(tr("Use shift to scale the same if both directions."));
}

void UVEditor::on_conicalWarpButton_toggled(bool)
{
    if (preview)
        preview->SetTransformMode(UVPreview::ConicalWarp);
    ApplyLockEnabled(true);
    // The handler also runs when the button is released, and this line then switches the bend box
    // off again.
    warpSpinBox->setEnabled(conicalWarpButton->isChecked());
    helpTextLabel->clear();
}

// Turns one drag step, or one finished edit, into new positions for the selected points. offset is
// in image pixels and angle in degrees, both measured from the preview's present positions and not
// from the start of the drag. Interim steps go to ApplyPositions; a final one is pushed as a
// command against undoSnapshot.
void UVEditor::scenePositionChanged(QPointF offset, float angle, int handle, bool accumulate, bool final)
{
    if (!preview)
        return;
    const int mode = preview->transformMode;
    const QVector3D c = preview->SelectionCentre();
    const QVector<int> selection = preview->renderer.SelectedPoints();
    const QVector<float> weights = preview->renderer.SelectionWeights();
    const float radius = preview->renderer.softRadius;
    const int lock = lockComboBox->currentIndex();

    double sx = 1.0;
    double sy = 1.0;
    if (mode == UVPreview::Scale) {
        const AABoundingBox box = preview->SelectionBounds();
        const double w = box.valid ? double(box.maxima.x() - box.minima.x()) : 0.0;
        const double h = box.valid ? double(box.maxima.y() - box.minima.y()) : 0.0;
        // The box grows on both sides of its centre, hence the factor 2: a width of 100 with an
        // offset of 10 gives 1.2, ten pixels more on each side. The height subtracts because pixel
        // rows count downward, so an upward drag enlarges. A box without extent keeps the factor 1
        // instead of dividing by zero.
        sx = w > 0.0 ? (w + 2.0 * offset.x()) / w : 1.0;
        sy = h > 0.0 ? (h - 2.0 * offset.y()) / h : 1.0;
        if (shiftHeld)
            sy = sx;
    }
    const QMatrix4x4 boxMatrix = mode == UVPreview::FrameMove ? BorderTransform(handle, offset, shiftHeld) : QMatrix4x4();
    QMatrix4x4 turn;
    // The last call acts on a point first: the centre goes to the origin, the turn is made there,
    // and the centre goes back. With rows counting downward, the negated angle makes a positive
    // one turn counterclockwise on screen, as the left 90 button expects.
    turn.translate(c.x(), c.y());
    turn.rotate(-angle, 0.0f, 0.0f, 1.0f);
    turn.translate(-c.x(), -c.y());
    QMatrix4x4 stretch;
    stretch.translate(c.x(), c.y());
    stretch.scale(float(sx), float(sy));
    stretch.translate(-c.x(), -c.y());

    const QVector<QVector3D> points = preview->UVPositions();
    auto move = [&](QVector3D q) {
        if (lock == 1) {
            q.setY(q.y() + float(offset.y()));
        } else if (lock == 2) {
            q.setX(q.x() + float(offset.x()));
        } else {
            q = QVector3D(q.x() + float(offset.x()), q.y() + float(offset.y()), 0.0f);
        }
        return q;
    };
    auto scale = [&](const QVector3D& q) {
        const QVector3D m = stretch.map(q);
        return lock == 1 ? QVector3D(q.x(), m.y(), q.z()) : lock == 2 ? QVector3D(m.x(), q.y(), q.z()) : m;
    };
    auto bendEntry = [this](int index) -> UVPointRecord* {
        for (UVPointRecord& b : bendBase)
            if (b.index == index)
                return &b;
        return nullptr;
    };

    QVector<UVPointRecord> records;
    records.reserve(selection.size());
    for (int i = 0; i < selection.size(); ++i) {
        const int index = selection[i];
        if (index < 0 || index >= points.size())
            continue;
        const QVector3D p = points[index];
        QVector3D q = p;
        // While a bend is active, the unbent positions kept in bendBase get the same move, turn or
        // scale as the points themselves.
        UVPointRecord* base = bendActive ? bendEntry(index) : nullptr;
        // Handle 9 of the border tool is a plain move that obeys the lock. The other handles go
        // through the matrix from BorderTransform.
        if (mode == UVPreview::Move || (mode == UVPreview::FrameMove && handle == 9)) {
            q = move(p);
            if (base)
                base->position = move(base->position);
        } else if (mode == UVPreview::Rotate) {
            q = turn.map(p);
            if (base)
                base->position = turn.map(base->position);
        } else if (mode == UVPreview::Scale) {
            q = scale(p);
            if (base)
                base->position = scale(base->position);
        } else if (mode == UVPreview::FrameMove) {
            q = boxMatrix.map(p);
        }
        // With soft selection a weight of 0 moves a point all the way and 1 holds it still: a move
        // of 10 pixels at weight 0.25 comes to 7.5. A point without a weight counts as 0.
        if (q != p && radius > 0.0f) {
            const float weight = i < weights.size() ? weights[i] : 0.0f;
            q = p + (1.0f - weight) * (q - p);
        }
        records.append({index, q});
    }
    if (!records.isEmpty()) {
        if (final)
            PushPartial(tr("Change UVs"), records);
        else
            ApplyPositions(records, selection, preview->renderer.SelectedFaces(), weights, false);
    }
    // Comes after the edit, so that the boxes show the centre at its new place.
    UpdateTransformControls(angle, accumulate);
}

// Builds the matrix that carries the selection's old frame onto the frame as dragged. Handles 1 to
// 4 are the corners top left, top right, bottom left and bottom right; 5 to 8 are the top, left,
// right and bottom edges. The side opposite the handle stays where it is, and any other number
// leaves the frame unchanged.
QMatrix4x4 UVEditor::BorderTransform(int handle, const QPointF& offset, bool uniform) const
{
    const QRectF frame = preview ? preview->renderer.FrameRect() : QRectF();
    const double ox = frame.x(), oy = frame.y(), ow = frame.width(), oh = frame.height();
    double x = ox, y = oy, w = ow, h = oh;
    const double dx = offset.x();
    const double dy = offset.y();
    switch (handle) {
    case 1:
        x += dx;
        w -= dx;
        y += uniform ? dx : dy;
        h -= uniform ? dx : dy;
        break;
    case 2:
        w += dx;
        // In the uniform case the vertical change is taken from dx, with its sign chosen per
        // corner so that pulling outward enlarges both ways. Width and height change by the same
        // number of pixels, not by the same ratio.
        if (uniform) {
            y -= dx;
            h += dx;
        } else {
            y += dy;
            h -= dy;
        }
        break;
    case 3:
        x += dx;
        w -= dx;
        h += uniform ? -dx : dy;
        break;
    case 4:
        w += dx;
        h += uniform ? dx : dy;
        break;
    case 5:
        y += dy;
        h -= dy;
        break;
    case 6:
        x += dx;
        w -= dx;
        break;
    case 7:
        w += dx;
        break;
    case 8:
        h += dy;
        break;
    default:
        break;
    }
    QMatrix4x4 m;
    // Read from the last line up: old centre to the origin, scale, then on to the new centre. For
    // a frame from 0 to 100 whose right edge is pulled by 20, the scale is 1.2 and the new centre
    // 60, so 0 stays at 0 and 100 goes to 120.
    m.translate(float(x + w / 2.0), float(y + h / 2.0));
    // Points lying in one line give a frame without width or height; that axis keeps its scale of
    // 1.
    m.scale(float(ow != 0.0 ? w / ow : 1.0), float(oh != 0.0 ? h / oh : 1.0));
    m.translate(float(-(ox + ow / 2.0)), float(-(oy + oh / 2.0)));
    return m;
}

void UVEditor::UpdateTransformControls(float angle, bool accumulate)
{
    if (!preview)
        return;
    updatingControls = true;
    const QVector3D c = preview->SelectionCentre();
    xuvSpinBox->setValue(c.x() / imageWidth);
    yuvSpinBox->setValue(1.0 - c.y() / imageHeight);
    // Drags and the 90 degree buttons add their steps to the total here. A typed angle passes
    // accumulate as false, because its handler has already set rotationTotal.
    if (preview->transformMode == UVPreview::Rotate && accumulate) {
        rotationTotal = WrapAngle(rotationTotal + angle);
        rotationSpinBox->setValue(rotationTotal);
    }
    updatingControls = false;
}

// Gives typed values and buttons the same path as a drag. scenePositionChanged reads the tool from
// the preview, so the mode is switched for this one call and then put back, which leaves the
// user's tool as it was. The edit is final and gets pushed, so callers store the undo data first.
void UVEditor::RunAsFinishedEdit(int mode, const QPointF& offset, float angle, bool accumulate)
{
    const int previous = preview->transformMode;
    preview->SetTransformMode(mode);
    scenePositionChanged(offset, angle, 0, accumulate, true);
    preview->SetTransformMode(previous);
}

void UVEditor::on_xuvSpinBox_valueChanged(double value)
{
    if (updatingControls || !preview)
        return;
    sceneStoreUndoData();
    const QVector3D c = preview->SelectionCentre();
    // The move is the distance from the present centre to the typed one: at a width of 2048 with
    // the centre on pixel 1024, typing 0.75 gives 1536 - 1024, a move of 512.
    RunAsFinishedEdit(UVPreview::Move, QPointF(value * imageWidth - c.x(), 0.0), 0.0f, false);
}

void UVEditor::on_yuvSpinBox_valueChanged(double value)
{
    if (updatingControls || !preview)
        return;
    sceneStoreUndoData();
    const QVector3D c = preview->SelectionCentre();
    // v is turned over before it is scaled: 0.75 at a height of 1024 means pixel row 256.
    RunAsFinishedEdit(UVPreview::Move, QPointF(0.0, (1.0 - value) * imageHeight - c.y()), 0.0f, false);
}

void UVEditor::on_rotationSpinBox_valueChanged(double value)
{
    if (updatingControls || !preview)
        return;
    const float r = WrapAngle(float(value));
    // A wrapped value is written back into the box, with the handler held off so that the
    // correction does not count as a second rotation.
    if (double(r) != value) {
        updatingControls = true;
        rotationSpinBox->setValue(r);
        updatingControls = false;
    }
    // The points already stand at rotationTotal, so only the difference is turned: going from 30
    // to 45 turns them by 15.
    const float delta = r - rotationTotal;
    rotationTotal = r;
    sceneStoreUndoData();
    RunAsFinishedEdit(UVPreview::Rotate, QPointF(), delta, false);
}

void UVEditor::on_rotateLeft90Button_clicked()
{
    if (!preview)
        return;
    sceneStoreUndoData();
    RunAsFinishedEdit(UVPreview::Rotate, QPointF(), 90.0f, true);
    // Ends the bend, so the next bend value takes a new snapshot of the turned points as its base.
    bendActive = false;
}

void UVEditor::on_rotateRight90Button_clicked()
{
    if (!preview)
        return;
    sceneStoreUndoData();
    RunAsFinishedEdit(UVPreview::Rotate, QPointF(), -90.0f, true);
    bendActive = false;
}

void UVEditor::on_alignVerticalButton_clicked()
{
    if (!preview)
        return;
    // Each point takes the y of the centre and keeps its x, so the selection ends up in a level
    // row. The records are built from the snapshot, so old and new state cover the same points.
    sceneStoreUndoData();
    const QVector3D c = preview->SelectionCentre();
    QVector<UVPointRecord> records;
    for (const UVPointRecord& r : qAsConst(undoSnapshot))
        records.append({r.index, QVector3D(r.position.x(), c.y(), r.position.z())});
    if (!records.isEmpty())
        PushPartial(tr("Change UVs"), records);
}

void UVEditor::on_alignHorizontalButton_clicked()
{
    if (!preview)
        return;
    // The counterpart across: the x of the centre is shared and y is kept, which gives an upright
    // column.
    sceneStoreUndoData();
    const QVector3D c = preview->SelectionCentre();
    QVector<UVPointRecord> records;
    for (const UVPointRecord& r : qAsConst(undoSnapshot))
        records.append({r.index, QVector3D(c.x(), r.position.y(), r.position.z())});
    if (!records.isEmpty())
        PushPartial(tr("Change UVs"), records);
}

void UVEditor::on_warpSpinBox_valueChanged()
{
    if (!preview)
        return;
    const int k = warpSpinBox->value();
    // The first bend of a selection fixes the unbent shape; later values keep it. Each value is
    // worked out from that base, so bends do not pile up on one another.
    if (!bendActive) {
        sceneStoreUndoData();
        bendBase = undoSnapshot;
    }
    const QVector<int> selection = preview->renderer.SelectedPoints();
    const QVector<int> faces = preview->renderer.SelectedFaces();
    const QVector<float> weights = preview->renderer.SelectionWeights();
    // Puts the unbent points back first. The positions are then read from the preview again, since
    // the bend works on what it holds now.
    ApplyPositions(bendBase, selection, faces, weights, false);
    const QVector<QVector3D> all = preview->UVPositions();
    // The two lists are filled side by side, so pts[i] belongs to vertex indices[i] when the
    // records are made below.
    QVector<QVector3D> pts;
    QVector<int> indices;
    for (int index : selection)
        if (index >= 0 && index < all.size()) {
            pts.append(all[index]);
            indices.append(index);
        }
    if (pts.size() <= 3 || k == 0)
        return;
    const AABoundingBox box(pts, 0, pts.size());
    // A box without width or height cannot be bent. The negated comparison is also true for a
    // bound that is not a number, which ends the bend as well.
    if (!(box.maxima.x() > box.minima.x()) || !(box.maxima.y() > box.minima.y()))
        return;
    // BendPoints curves along x. For entry 1 of the lock box, x and y are exchanged before the
    // call and exchanged back after it, so the curve runs along y.
    const bool swap = lockComboBox->currentIndex() == 1;
    if (swap)
        for (QVector3D& p : pts)
            p = QVector3D(p.y(), p.x(), 0.0f);
    BendPoints(k, pts);
    if (swap)
        for (QVector3D& p : pts)
            p = QVector3D(p.y(), p.x(), 0.0f);
    QVector<UVPointRecord> records;
    for (int i = 0; i < pts.size(); ++i)
        records.append({indices[i], pts[i]});
    // From now on scenePositionChanged carries bendBase along with moves, turns and scaling.
    bendActive = true;
    PushPartial(tr("Bend UVs"), records);
}

// Lays the points' box onto a sector of a ring: the place across the box picks the angle and the
// height picks the radius. The bottom corners stay where they are for a positive value. An empty
// list, a zero value or a box without area leaves the points unchanged.
void UVEditor::BendPoints(int value, QVector<QVector3D>& points)
{
    if (points.isEmpty() || value == 0)
        return;
    const AABoundingBox box(points, 0, points.size());
    const double x0 = box.minima.x(), y0 = box.minima.y(), x1 = box.maxima.x(), y1 = box.maxima.y();
    const double W = x1 - x0;
    const double H = y1 - y0;
    if (!(W > 0.0) || !(H > 0.0))
        return;
    // Values beyond 100 either way bend no further, and the sign is dealt with separately below.
    const double k = std::min(100.0, double(std::abs(value)));
    // A value of 100 gives 180 degrees and bends the box into a half ring. A value of 50 gives 225
    // degrees: for a width of 100 the inner radius R is 70.7, s is 50 and phi 45 degrees, so the
    // sector opens by 90. Smaller values near 270 degrees, where R grows very large and the arc is
    // almost flat.
    const double a = std::max(180.0, 180.0 + 90.0 * (1.0 - k / 100.0));
    const double radians = a > 270.0 ? 3.0 * M_PI / 2.0 : a * M_PI / 180.0;
    const double cosine = std::cos(radians);
    // At the shallowest bend the cone's radius grows without bound; a nearly flat arc is the limit.
    if (std::fabs(cosine) < 1e-9)
        return;
    const double R = std::fabs((W / 2.0) / cosine);
    // s is how far the centre lies below the bottom edge. The max guards the root against a tiny
    // negative number from rounding when R is just half the width.
    const double s = std::sqrt(std::max(0.0, R * R - (W / 2.0) * (W / 2.0)));
    const double phi = std::atan2(W / 2.0, s);
    // Both arcs share the centre below the box's bottom edge; the inner one passes through the
    // bottom corners, the outer one H further out.
    const double cx = x0 + W / 2.0;
    const double cy = y1 + s;
    // The cosine of phi is s / R, so this is how much higher an outer corner stands than the inner
    // corner beside it. Taken off the mirrored y, it sets the bottom corners of a negative bend on
    // the bottom edge.
    const double lift = H * s / R;
    for (QVector3D& p : points) {
        // su runs from 0 at the left to 1 at the right, t from 0 at the bottom edge to 1 at the
        // top.
        const double su = (p.x() - x0) / W;
        double t = 1.0 - (p.y() - y0) / H;
        // A negative bend bows the other way: the bottom edge takes the larger arc and both arcs
        // open downward, left and right kept as they are.
        if (value < 0)
            t = 1.0 - t;
        // The angle is -phi at the left edge, 0 in the middle and phi at the right. Zero points
        // straight up, so x takes the sine and y, counting downward, the negative cosine.
        const double theta = -phi + 2.0 * phi * su;
        const double dirX = std::sin(theta);
        const double dirY = -std::cos(theta);
        const double r = R + t * H;
        double x = cx + r * dirX;
        double y = cy + r * dirY;
        // Mirrors the arc about the bottom edge, which turns its opening downward into the other
        // direction; x is not touched, so left and right stay.
        if (value < 0)
            y = 2.0 * y1 - y - lift;
        p = QVector3D(float(x), float(y), 0.0f);
    }
}

// --- navigation ---------------------------------------------------------------------------------

void UVEditor::on_fitToViewButton_clicked()
{
    if (!preview)
        return;
    preview->RequestFit();
    preview->update();
}

void UVEditor::on_zoomAreaButton_toggled(bool)
{
    if (!preview || !zoomAreaButton->isChecked())
        return;
    preview->SetInteractionMode(UVPreview::ZoomArea);
    preview->setCursor(zoomInCursor);
}

void UVEditor::on_zoomButton_toggled(bool)
{
    if (!preview || !zoomButton->isChecked())
        return;
    preview->setCursor(zoomInCursor);
    preview->SetInteractionMode(UVPreview::ZoomIn);
}

void UVEditor::zoomStateChanged(bool zoomOut)
{
    if (!preview)
        return;
    preview->setCursor(zoomOut ? zoomOutCursor : zoomInCursor);
    preview->SetInteractionMode(zoomOut ? UVPreview::ZoomOut : UVPreview::ZoomIn);
}

void UVEditor::on_panButton_toggled(bool)
{
    // SetForcedPan may check this button while it restores a tool, and that must not start the pan
    // anew.
    if (updatingControls)
        return;
    SetForcedPan(panButton->isChecked());
}

// Serves both the held space bar and the pan button: switching on remembers the tool in use and
// switching off returns to it. The tool is saved only when no pan is running, because a second
// call would otherwise save the pan itself as the tool to return to.
void UVEditor::SetForcedPan(bool on)
{
    if (!preview)
        return;
    if (on) {
        if (!preview->panOverride) {
            savedInteractionMode = preview->interactionMode;
            savedSelectMode = preview->selectMode;
        }
        preview->panOverride = true;
        preview->setCursor(Qt::OpenHandCursor);
        preview->SetInteractionMode(UVPreview::Pan);
        preview->update();
        return;
    }
    if (!preview->panOverride)
        return;
    preview->setCursor(selectCursor);
    const int mode = savedInteractionMode > 4 ? 0 : savedInteractionMode;
    updatingControls = true;
    if (mode == UVPreview::SelectEdit) {
        (savedSelectMode == 0 ? selectButton : selectTriButton)->setChecked(true);
        preview->selectMode = savedSelectMode;
    } else if (mode == UVPreview::Pan) {
        preview->setCursor(Qt::OpenHandCursor);
        panButton->setChecked(true);
    } else if (mode == UVPreview::ZoomOut || mode == UVPreview::ZoomIn) {
        preview->setCursor(zoomInCursor);
        zoomButton->setChecked(true);
    } else {
        preview->setCursor(zoomInCursor);
        zoomAreaButton->setChecked(true);
    }
    updatingControls = false;
    // Set directly as well: during a pan by space bar the tool's button stays checked, so checking
    // it again emits nothing and its handler would not restore the mode.
    preview->SetInteractionMode(mode);
    preview->panOverride = false;
    preview->update();
}



// --- weld, break, mirror, connected selection ---------------------------------------------------
//
// These run to the end without processing events: nothing of the dock (Cancel, Save, undo keys,
// the view) or the main window's close can reach the editor while its mesh is being rebuilt.

void UVEditor::SetBusy(bool busy)
{
    // The calls come in pairs. A path that has passed true must reach the call with false before
    // it returns, or the tools stay disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{
             editGroup, transformButton, transformBordersButton, rotateButton, scaleButton, mirrorButton,
             conicalWarpButton, warpSpinBox, lockLabel, lockComboBox, selectButton, selectTriButton, zoomButton,
             zoomAreaButton, fitToViewButton, panButton, undoButton, redoButton})
        w->setEnabled(!busy);
}

// workingMesh must already hold the changed mesh, as it is passed on as the new state beside
// before. The selection and the grid lists are dropped afterwards, because they hold vertex
// indices that may not fit the changed mesh.
void UVEditor::PushMeshChange(const QString& text, const Mesh& before)
{
    commandStack->Push(new TransformMeshUVsCmd(text, this, before, workingMesh));
    preview->ClearSelection();
    on_resetGridSelectionButton_clicked();
}

void UVEditor::on_resetGridSelectionButton_clicked()
{
    horizontalGridSelection.clear();
    verticalGridSelection.clear();
    horizTickLabel->setPixmap(QPixmap(QStringLiteral(":/resource/tick-off.png")));
    vertTickLabel->setPixmap(QPixmap(QStringLiteral(":/resource/tick-off.png")));
    resetGridSelectionButton->setEnabled(false);
    alignGridButton->setEnabled(false);
    // Hands the emptied lists over, so that the lines drawn for the old ones go too.
    if (preview)
        preview->SetGridAlignmentLines(horizontalGridSelection, verticalGridSelection);
}

void UVEditor::SetGridList(QVector<int>& list, QLabel* tick)
{
    if (!preview)
        return;
    list = preview->renderer.SelectedPoints();
    if (list.isEmpty())
        return;
    tick->setPixmap(QPixmap(QStringLiteral(":/resource/tick-on.png")));
    resetGridSelectionButton->setEnabled(true);
    // The alignment needs both lists, and either may be set first.
    alignGridButton->setEnabled(!horizontalGridSelection.isEmpty() && !verticalGridSelection.isEmpty());
    preview->SetGridAlignmentLines(horizontalGridSelection, verticalGridSelection);
    // Cleared only after the selection has been copied into the list; the other way round there
    // would be nothing left to store.
    preview->ClearSelection();
}

void UVEditor::on_setHorizSelButton_clicked()
{
    SetGridList(horizontalGridSelection, horizTickLabel);
}

void UVEditor::on_setVertSelButton_clicked()
{
    SetGridList(verticalGridSelection, vertTickLabel);
}

void UVEditor::on_alignGridButton_clicked()
{
    if (!preview)
        return;
    const Mesh before = workingMesh;
    // The search works on a copy, so cancelling it or finding no grid returns with workingMesh as
    // it was.
    Mesh aligned = workingMesh;
    QVector<int> placed;
    SetBusy(true);
    UVMeshOps::GridResult result;
    {
        // While it reports, only its Cancel button takes input: the dock's other controls, the undo
        // keys and the view wait until the search ends.
        cancelProgressButton->setText(tr("  Cancel Grid Align  "));
        // The progress object lives in this block alone. It is gone before the controls are
        // enabled again and before a warning can open.
        SplitProgressBar progress(updateProgressBar, nullptr, cancelProgressButton);
        result = UVMeshOps::AlignToGrid(aligned, horizontalGridSelection, verticalGridSelection, placed, progress);
        progress.finished();
    }
    SetBusy(false);
    if (result == UVMeshOps::GridResult::Cancelled)
        return;
    if (result != UVMeshOps::GridResult::Aligned) {
        Prompt::Warning(this, tr("Grid Layout Error"),
                        result == UVMeshOps::GridResult::NoIntersection
                            ? tr("Cannot create a grid layout because the horizontal and vertical selections for "
                                 "the grid do not intersect.")
                            : tr("Cannot locate the centre of the grid."),
                        PromptButton::Ok);
        return;
    }
    workingMesh = aligned;
    // Pushed without PushMeshChange, which would clear the grid lists and the selection. The lists
    // stay for another try, and the points that were placed become the selection.
    commandStack->Push(new TransformMeshUVsCmd(tr("Apply Grid"), this, before, workingMesh));
    preview->SetSelection(placed, {});
}

void UVEditor::on_weldButton_clicked()
{
    if (!preview)
        return;
    const QVector<int> selection = preview->renderer.SelectedPoints();
    if (selection.size() < 2) {
        Prompt::Warning(this, tr("UV Weld Error"), tr("Please select two or more UVs to weld."), PromptButton::Ok);
        return;
    }
    const Mesh before = workingMesh;
    Mesh welded = workingMesh;
    SetBusy(true);
    // False means that no points were close enough to join. The copy is then thrown away and no
    // command reaches the stack.
    const bool joined = UVMeshOps::Weld(welded, selection, float(weldDistanceSpinBox->value()));
    SetBusy(false);
    if (!joined) {
        Prompt::Warning(this, tr("UV Weld Failed"),
                        tr("Unable to weld UVs as none were close enough. Try adjusting the weld distance."),
                        PromptButton::Ok);
        return;
    }
    workingMesh = welded;
    PushMeshChange(tr("Weld UVs"), before);
}

void UVEditor::on_breakButton_clicked()
{
    if (!preview)
        return;
    // Points and faces are read before the change, because PushMeshChange clears the selection and
    // the faces are needed once more afterwards.
    const QVector<int> selection = preview->renderer.SelectedPoints();
    const QVector<int> faces = preview->renderer.SelectedFaces();
    const bool faceMode = preview->selectMode == 1;
    const Mesh before = workingMesh;
    Mesh broken = workingMesh;
    SetBusy(true);
    UVMeshOps::Break(broken, selection);
    SetBusy(false);
    workingMesh = broken;
    PushMeshChange(tr("Break UVs"), before);
    if (faceMode) {
        // In triangle mode the faces picked before the break are looked up in the new mesh and
        // selected again, since the push has cleared them.
        const QVector<int> restored = UVMeshOps::TrianglesAtPositions(workingMesh, faces);
        if (!restored.isEmpty())
            preview->SetSelection(restored, restored);
    }
}

void UVEditor::on_mirrorButton_clicked()
{
    if (!preview)
        return;
    sceneStoreUndoData();
    const QVector3D c = preview->SelectionCentre();
    const int lock = lockComboBox->currentIndex();
    const QVector<QVector3D> points = preview->UVPositions();
    QVector<UVPointRecord> records;
    for (int s : preview->renderer.SelectedPoints()) {
        if (s < 0 || s >= points.size())
            continue;
        QVector3D p = points[s];
        // Reflects about the selection's centre: with the centre at 100, a point at 130 goes to
        // 70. Entry 1 of the lock box keeps x and entry 2 keeps y. The free entry flips both,
        // which amounts to half a turn.
        if (lock != 1)
            p.setX(2.0f * c.x() - p.x());
        if (lock != 2)
            p.setY(2.0f * c.y() - p.y());
        records.append({s, p});
    }
    PushPartial(tr("Mirror UVs"), records);
}

void UVEditor::on_selectObjectButton_clicked()
{
    if (!preview)
        return;
    const QVector<int> selection = preview->renderer.SelectedPoints();
    // Nothing to grow from without a first point.
    if (selection.isEmpty())
        return;
    SetBusy(true);
    QVector<int> points;
    QVector<int> triangles;
    // Grows from the first selected point alone; the others have no influence on the result.
    UVMeshOps::Connected(workingMesh, selection[0], points, triangles);
    if (preview->selectMode == 1)
        preview->SetSelection(points, triangles);
    else
        preview->SetSelection(points, {});
    Prompt::Warning(this, tr("Finished Select Object"), tr("Finished Select Object By Connecting Faces"),
                    PromptButton::Ok);
    SetBusy(false);
}

// --- re-mapping ----------------------------------------------------------------------------------

void UVEditor::Remap(const QString& name, void (*mapping)(Mesh&, const QMatrix4x4&))
{
    if (!preview)
        return;
    const PromptButton::Value answer = Prompt::Warning(
        this, tr("Apply %1 Mapping").arg(name),
        tr("This action will reset all the of the uvs in your scene to a %1 Mapping.\n\nAre you sure you want to "
           "continue?")
            .arg(name),
        PromptButton::Yes | PromptButton::No, PromptButton::No);
    if (answer == PromptButton::No)
        return;
    // Stays the identity when the model is gone or no node holds the mesh. Otherwise the node's
    // world matrix tells the mapping how the mesh is placed in the scene.
    QMatrix4x4 placement;
    const int model = CurrentModelIndex();
    if (model >= 0) {
        int node = -1;
        document->FindMeshNode(model, meshIndex, &node);
        if (node >= 0)
            placement = document->models[model].NodeWorldMatrix(node);
    }
    const Mesh before = workingMesh;
    Mesh mapped = workingMesh;
    mapping(mapped, placement);
    workingMesh = mapped;
    // Does not go through PushMeshChange and so leaves the selection and the grid lists as they
    // are.
    commandStack->Push(new TransformMeshUVsCmd(tr("%1 Mapping").arg(name), this, before, workingMesh));
}

void UVEditor::on_planarButton_clicked()
{
    Remap(tr("Planar"), &UVMeshOps::PlanarMap);
}

void UVEditor::on_cylindricalButton_clicked()
{
    Remap(tr("Cylindrical"), &UVMeshOps::CylindricalMap);
}

void UVEditor::on_boxButton_clicked()
{
    Remap(tr("Box"), &UVMeshOps::BoxMap);
}

// --- selection sets and display options ----------------------------------------------------------

void UVEditor::RefreshSelectionSets(const QString& current)
{
    setComboBox->clear();
    setComboBox->addItem(tr("None"));
    // Entry 0 is None, so set i sits at entry i + 1, and the handlers below take the one off
    // again. A name that is not found leaves None chosen.
    int chosen = 0;
    for (int i = 0; i < selectionSets.size(); ++i) {
        setComboBox->addItem(selectionSets[i].name);
        if (selectionSets[i].name == current)
            chosen = i + 1;
    }
    setComboBox->setCurrentIndex(chosen);
}

void UVEditor::on_addSetButton_clicked()
{
    if (!preview)
        return;
    // Copied before the dialog opens, so the set holds what was selected when the button was
    // pressed.
    const QVector<int> points = preview->renderer.SelectedPoints();
    const QVector<int> faces = preview->renderer.SelectedFaces();
    if (points.isEmpty()) {
        Prompt::Warning(this, tr("Selection Set Error"), tr("Cannot save selection set as no uvs have been selected"),
                        PromptButton::Ok);
        return;
    }
    SaveAsNoCat ask(tr("New Selection Set"), this);
    if (Prompt::Exec(ask) != QDialog::Accepted)
        return;
    const QString name = ask.Name();
    // Names have to differ, because RefreshSelectionSets finds the entry to show by its name.
    for (const SelectionSet& set : qAsConst(selectionSets))
        if (set.name == name) {
            Prompt::Warning(this, tr("Selection Set Error"), tr("Cannot save selection set as name already used"),
                            PromptButton::Ok);
            return;
        }
    selectionSets.append({name, points, faces});
    RefreshSelectionSets(name);
}

void UVEditor::on_delSetButton_clicked()
{
    const int i = setComboBox->currentIndex();
    // Below 1 lie None, which is not a stored set, and the -1 of a box without a choice.
    if (i < 1 || i > selectionSets.size())
        return;
    selectionSets.remove(i - 1);
    RefreshSelectionSets(tr("None"));
}

void UVEditor::on_selectSetButton_clicked()
{
    const int i = setComboBox->currentIndex();
    if (!preview || i < 1 || i > selectionSets.size())
        return;
    const SelectionSet set = selectionSets[i - 1];
    preview->SelectSet(set.points, set.faces);
    preview->update();
}

void UVEditor::on_showPointsCheckBox_toggled(bool checked)
{
    if (!preview)
        return;
    preview->SetShowPoints(checked);
    preview->update();
}

void UVEditor::on_showSelectionCheckBox_toggled(bool checked)
{
    if (!preview)
        return;
    if (checked) {
        const int model = CurrentModelIndex();
        if (model < 0)
            return;
        // The mesh is named before the indices, which mean nothing without it. This sends the
        // present selection once; later changes are sent by sceneSelectionChanged.
        Q_EMIT document->setSelectedPointMesh(model, meshIndex);
        Q_EMIT document->setSelectedPointIndexes(preview->renderer.SelectedPoints(), preview->renderer.SelectedFaces());
    } else {
        Q_EMIT document->clearSelectedPoints();
    }
}

void UVEditor::on_transSlider_valueChanged(int value)
{
    if (!preview)
        return;
    // The slider counts in hundredths: 50 gives 0.5.
    preview->SetTransparency(float(value) / 100.0f);
    preview->update();
}

void UVEditor::on_softSelectionSlider_valueChanged(int value)
{
    if (!preview)
        return;
    // The slider value is passed on without scaling. scenePositionChanged applies the weights only
    // while the renderer's radius is above 0.
    preview->SetSoftSelectionRadius(float(value));
    preview->update();
}

void UVEditor::on_pointEditorSelectionCheckBox_toggled(bool checked)
{
    AppGlobals::Settings()->setValue(kAcceptSelection, checked);
}

void UVEditor::on_showSeamsCheckBox_toggled(bool checked)
{
    if (!preview)
        return;
    preview->SetShowSeams(checked);
    preview->update();
}

void UVEditor::SetPointEditorSelection(const QVector<int>& indices, int mode)
{
    if (!preview || !pointEditorSelectionCheckBox->isChecked())
        return;
    // Here 2 stands for triangles, whereas selectMode uses 1 for them. The button is checked
    // before the selection is set, so that its handler has already switched the mode.
    if (mode == 2)
        selectTriButton->setChecked(true);
    else
        selectButton->setChecked(true);
    preview->SetSelection(indices, mode == 2 ? indices : QVector<int>());
}

// Takes the document's present mesh as the new starting point. Edits that were not sent to the
// document are dropped, and initialMesh moves along, so cancelling later returns to this state and
// not to that of the opening.
void UVEditor::ReloadMesh()
{
    const int model = CurrentModelIndex();
    if (!preview || model < 0 || meshIndex < 0 || meshIndex >= document->models[model].meshes.size())
        return;
    const Mesh& mesh = document->models[model].meshes[meshIndex];
    // Has to be worked out before workingMesh is overwritten. Commands on the stack refer to
    // vertices by index, so the history is kept only if the vertex count and the faces are the
    // same.
    const bool topologyChanged =
        mesh.vertices.size() != workingMesh.vertices.size() || mesh.faces != workingMesh.faces;
    openedUVs = mesh.textureCoords.value(0);
    workingMesh = mesh;
    initialMesh = workingMesh;
    preview->SetMesh(workingMesh);
    if (topologyChanged)
        commandStack->Stack()->clear();
    preview->update();
    RefreshStatus();
}

// --- UV data files and label guides -----------------------------------------------------------

void UVEditor::on_exportButton_clicked()
{
    QSettings& settings = *AppGlobals::Settings();
    const QString path = Prompt::SaveFileName(this, tr("Save ZUNO UVW Data"), settings.value(kLastSaveFolder).toString(),
                                              tr("ZUNO UVW Data Files (*.uvw)"));
    if (path.isEmpty())
        return;
    // The folder is remembered as soon as a path is chosen, even if the saving then fails.
    settings.setValue(kLastSaveFolder, QFileInfo(path).absolutePath());
    bool saved = true;
    try {
        SaveSingleObject(path, UVDataWriter(workingMesh.textureCoords.value(0)), {}, archive::kStreamVersion);
    } catch (const Exception&) {
        saved = false;
    }
    // An exception and a file that is not there afterwards lead to the same warning.
    if (!saved || !QFileInfo::exists(path))
        Prompt::Warning(this, tr("Save UVW Data Failed"), tr("Failed to save the requested UVW data file."),
                        PromptButton::Ok);
}

void UVEditor::on_importButton_clicked()
{
    QSettings& settings = *AppGlobals::Settings();
    const QString path = Prompt::OpenFileName(this, tr("Load ZUNO UVW Data"), settings.value(kLastOpenFolder).toString(),
                                              tr("ZUNO UVW Data Files (*.uvw)"));
    if (path.isEmpty())
        return;
    settings.setValue(kLastOpenFolder, QFileInfo(path).absolutePath());
    UVDataWriter record;
    try {
        LoadSingleObject(path, record);
    } catch (const Exception& e) {
        // Nothing has been touched yet: the mesh, the undo stack and the view stay as they were.
        Prompt::Warning(this, tr("Load UVW Data Failed"),
                        tr("Failed to load the requested UVW data file.\n\n%1").arg(e.Message()), PromptButton::Ok);
        return;
    }
    const QVector<QVector3D> uvs = record.UVs();
    const int count = workingMesh.textureCoords.isEmpty() ? 0 : workingMesh.textureCoords[0].size();
    if (uvs.size() != count) {
        const PromptButton::Value answer = Prompt::Warning(
            this, tr("Load UVW Data Warning"),
            tr("The number of UVs in the data file do not mach the number of uvs in the current mesh, best match will "
               "be used instead.\n\nDo you want to continue?"),
            PromptButton::Yes | PromptButton::No, PromptButton::No);
        if (answer != PromptButton::Yes)
            return;
    }
    // The import writes into workingMesh in place, so the old state has to be copied first for the
    // undo command.
    const Mesh before = workingMesh;
    if (count > 0) {
        QVector<QVector3D>& channel = workingMesh.textureCoords[0];
        // Assigns by position in the list and stops at the shorter one. A file of 80 UVs on a mesh
        // of 100 changes the first 80 and leaves the other 20; entries beyond the mesh's count are
        // ignored.
        std::copy_n(uvs.constBegin(), std::min(count, int(uvs.size())), channel.begin());
    }
    PushMeshChange(tr("Import UVs"), before);
    preview->update();
}

void UVEditor::on_saveButton_clicked()
{
    if (labelIndex != -1) {
        MessageRequest request;
        request.parent = this;
        request.title = tr("Export Guides");
        request.text = tr("Export Guides?");
        request.informativeText =
            tr("Would tou like to save label guides representing your UVs. On complex models for example those that "
               "have Bump Displacement this may make too complex data for Illustrator to handle.");
        request.customButtons = QStringList{tr("  Save Guides  "), tr("  Save Without Guides  ")};
        request.minimumWidth = 300;
        const int answer = Prompt::Show(request);
        // Looked up after the prompt has been answered, because the model may have gone or moved
        // in the list while it was open.
        const int model = CurrentModelIndex();
        if (model >= 0 && labelIndex < document->models[model].labels.size() && (answer == 0 || answer == 1)) {
            // Answer 0 takes the lines from the working mesh and answer 1 hands over an empty
            // list. Any other answer leaves the label's guides alone.
            const QVector<QLineF> lines = answer == 0 ? UVMeshOps::GuideLines(workingMesh) : QVector<QLineF>();
            // On the program's undo stack: the guides outlive the editor and its own stack.
            auto* command = new SetLabelGuideLinesCmd(document, document->models[model].labels[labelIndex].id, lines);
            // push takes ownership of the command and runs its redo. Without a stack both have to
            // be done by hand: run it once, then delete it.
            if (QUndoStack* stack = AppGlobals::UndoStack())
                stack->push(command);
            else {
                command->redo();
                delete command;
            }
        }
    }
    Q_EMIT document->clearSelectedPoints();
    AppGlobals::Settings()->setValue(kGeometry, saveGeometry());
    Close();
}

} // namespace ka

/*
 * Runs the dialog in which Fresnel lenses are laid out on a page, composed into one normal map and
 * handed on as a material. Buttons, keys and position boxes act on the scene, which holds the
 * placed lenses and signals selection and position changes back to the boxes. CurrentPattern
 * gathers lenses and page size for both saving and UpdatePreview, which composes the map and sets
 * it as the bump of the preview model's first material. Moving, pasting or deleting lenses does
 * not recompose the map; the update button, loading, export and step and repeat do. The background
 * picture is for tracing and stays out of the pattern.
 */
#include "materials/editors/PatternEditor.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/ImagePositioner.h"
#include "dialogs/StepAndRepeat.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "geometry/primitives/AABoundingBox.h"
#include "lighting/image/ImageFiles.h"
#include "lighting/image/OfferedImageFormats.h"
#include "materials/FresnelLens.h"
#include "materials/FresnelLensImages.h"
#include "materials/FresnelPattern.h"
#include "materials/PatternPageMap.h"
#include "materials/editors/EffectEditorSupport.h"
#include "materials/editors/PageSettings.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "view/MatPreview.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QKeyEvent>

#include <cmath>

namespace ka {

namespace {

constexpr int kPatternFileVersion = 4;
constexpr float kDefaultPageSide = 200.0f;
// PageSettings writes its accepted size under these same two keys, so the spelling has to match
// there for the size to return at the next start.
const char* const kPatternPageWidthKey = "PatternEditor/pageWidth";
const char* const kPatternPageHeightKey = "PatternEditor/pageHeight";
const char* const kBackgroundNameKey = "PatternEditor/BackgroundImageName";
const char* const kBackgroundRectKey = "PatternEditor/BackgroundImagePos";
const char* const kBackgroundOpacityKey = "PatternEditor/BackgroundImageOpacity";
const char* const kPatternLoadFolderKey = "PatternEditor/lastloadfolder";
const char* const kPatternSaveFolderKey = "PatternEditor/lastsavefolder";
// Shared with the lens editor's own lens loading.
const char* const kLensFolderKey = "FresnelLens/lastloadfolder";

using fresnel::Setting;
using fresnel::SettingsFolder;
using fresnel::StoreSetting;

// A stored page side that is not a usable length (a damaged settings file) falls back to the default.
float PageSide(const char* key)
{
    // Stored text that is no number converts to 0 and so gets the default of 200 as well. The
    // finite test is needed because infinity is greater than zero.
    const float side = Setting(key, kDefaultPageSide).toFloat();
    return std::isfinite(side) && side > 0.0f ? side : kDefaultPageSide;
}

bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

QString PatternFilter()
{
    return PatternEditor::tr("Fresnel Pattern Files (*.ptn)");
}

} // namespace

PatternEditor::PatternEditor(const QSharedPointer<Document>& document, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
{
    setupUi(this);
    PrepareDialogWindow(this);
    // Arrow keys reach whichever widget has the focus; the filter takes the ones meant for the page.
    qApp->installEventFilter(this);
    Initialise();
    setResult(0);
}

PatternEditor::~PatternEditor()
{
    // The filter uses m_scene, so it goes before the scene does. The scene's signals are cut next:
    // tearing down a scene with selected lenses could otherwise call sceneSelectionChanged on a
    // half-destroyed editor.
    qApp->removeEventFilter(this);
    // The scene and the preview go before the form's widgets and the model they point at.
    m_scene->disconnect(this);
    editorGraphicsView->setScene(nullptr);
    delete m_scene;
    m_scene = nullptr;
    delete m_preview;
    m_preview = nullptr;
}

void PatternEditor::Initialise()
{
    const QString shared = SharedDataFolder();
    m_materialsFolder = shared + QStringLiteral("/Materials");
    m_effectsFolder = shared + QStringLiteral("/Effects");
    QDir().mkpath(m_effectsFolder);

    m_scene = new PatternScene(this);
    editorGraphicsView->setScene(m_scene);
    m_scene->SetMode(0);

    // The preview gets the bare pointer and keeps showing this model, so the object is created
    // once and later only refilled by BuildPreviewModel.
    m_previewModel = std::make_unique<Model>();
    m_preview = fresnel::NewEffectPreview(m_document, m_previewModel.get(), this);
    previewLayout->addWidget(m_preview);
    fresnel::DisableExportWithoutEditor(saveMaterialButton);

    connect(m_scene, &PatternScene::positionChanged, this, &PatternEditor::scenePositionChanged);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &PatternEditor::sceneSelectionChanged);

    m_pageWidth = PageSide(kPatternPageWidthKey);
    m_pageHeight = PageSide(kPatternPageHeightKey);

    m_backgroundImageName = Setting(kBackgroundNameKey, QString()).toString();
    m_backgroundImageRect = Setting(kBackgroundRectKey, QRectF(0.0, 0.0, 0.0, 0.0)).toRectF();
    m_backgroundImageOpacity = Setting(kBackgroundOpacityKey, 100).toInt();
    if (!m_backgroundImageName.isEmpty() && QFileInfo::exists(m_backgroundImageName)) {
        const QImage picture = LoadBackground(m_backgroundImageName);
        // A picture that no longer decodes has no aspect ratio to place it by: it is left out.
        if (!picture.isNull()) {
            QRectF rect = m_backgroundImageRect;
            // With no usable rectangle stored, the picture is made 150 mm high, centred on x = 0
            // and starting at y = 50. For 400 x 300 pixels w is 200, giving (-100, 50, 200, 150).
            if (rect == QRectF(0.0, 0.0, 0.0, 0.0)) {
                const float w = float(picture.width()) / float(picture.height()) * 150.0f;
                rect = QRectF(-w / 2.0f, 50.0, w, 150.0);
            }
            m_scene->SetBackgroundImage(picture, rect, m_backgroundImageOpacity);
        }
    }

    // The scene rectangle is taken last, once page and background are in, so that
    // itemsBoundingRect covers both.
    m_scene->SetPage(m_pageWidth, m_pageHeight);
    m_scene->setSceneRect(m_scene->itemsBoundingRect());
    FitView();
    BuildPreviewModel(m_pageWidth, m_pageHeight);
}

// Returns a null image when the file is refused or does not decode. Only a refusal puts text in
// reason; after a failed decode it is empty, so callers must test the image and not the text. A
// refused file never reaches the loader, since the || stops there.
QImage PatternEditor::LoadBackground(const QString& path, QString* reason)
{
    // Only the kinds of picture the Background Image Manager offers.
    const QString refusal = OfferedImageFormats::Refusal(path, ImagePositioner::Filter());
    if (reason)
        *reason = refusal;
    QImage picture;
    if (!refusal.isEmpty() || LoadImageFile(path, picture) != ImageFileResult::Done)
        return QImage();
    return picture;
}

void PatternEditor::accept()
{
    QDialog::accept();
}

void PatternEditor::FitView()
{
    fresnel::FitViewToItems(editorGraphicsView);
}

// The fit made in Initialise used a view not yet laid out, so it is repeated once the window has
// its real size.
void PatternEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitView();
    update();
}

void PatternEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FitView();
    update();
}

// ---- selection and position -------------------------------------------------------------------

void PatternEditor::ShowSelectionPosition(const QRectF& rect)
{
    // Setting a spin box emits valueChanged. Without the guard, setting x would at once move the
    // selection to the new x and the old y, before y is set.
    m_positionGuard = true;
    xPosSpinBox->SetMetricValue(rect.x());
    yPosSpinBox->SetMetricValue(rect.y());
    m_positionGuard = false;
}

void PatternEditor::sceneSelectionChanged()
{
    QWidget* const controls[] = {stepAndRepeatButton, alignHorizButton, alignVertButton,
                                 rotateButton,        delButton,        arrangeCombo};
    // The controls start disabled and are enabled again only with a selection. The boxes show 0, 0
    // for an empty one, and the guard in ShowSelectionPosition keeps that from being taken as a
    // move.
    for (QWidget* control : controls)
        control->setEnabled(false);
    if (m_scene->selectedItems().isEmpty()) {
        ShowSelectionPosition(QRectF(0.0, 0.0, 0.0, 0.0));
        xPosSpinBox->setEnabled(false);
        yPosSpinBox->setEnabled(false);
        return;
    }
    xPosSpinBox->setEnabled(true);
    yPosSpinBox->setEnabled(true);
    for (QWidget* control : controls)
        control->setEnabled(true);
    ShowSelectionPosition(m_scene->SelectionBoundingRect());
}

void PatternEditor::scenePositionChanged(const QRectF& rect)
{
    ShowSelectionPosition(rect);
}

void PatternEditor::on_xPosSpinBox_valueChanged(double)
{
    if (m_positionGuard)
        return;
    m_scene->MoveSelectionTo(float(xPosSpinBox->MetricValue()), float(yPosSpinBox->MetricValue()));
    update();
}

void PatternEditor::on_yPosSpinBox_valueChanged(double)
{
    on_xPosSpinBox_valueChanged(0.0);
}

// ---- keys -------------------------------------------------------------------------------------

bool PatternEditor::IsEditorKeyTarget(QObject* object) const
{
    // Keys typed into a field, into another window or into a dialog this one opened (step and
    // repeat, the background manager, the material editor) are theirs, not nudges.
    if (!isActiveWindow())
        return false;
    return object == this || object == editorGraphicsView || object == editorGraphicsView->viewport();
}

// Sees the key events of the whole application and returns false throughout, so that the target
// still receives each one and keyPressEvent gets its shortcuts.
bool PatternEditor::eventFilter(QObject* object, QEvent* event)
{
    // Releases are handled before the target test: a key pressed here may be let go while another
    // window is active, and the flag would then stay set and block the next nudge.
    if (event->type() == QEvent::KeyRelease) {
        if (!IsModifierKey(static_cast<QKeyEvent*>(event)->key()))
            m_arrowKeyHeld = false;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !IsEditorKeyTarget(object))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A modifier held for Shift + arrow must not count as the key that is down.
    if (IsModifierKey(key->key()))
        return false;
    // Both tests are needed. Where the platform sends releases during auto-repeat, they clear the
    // flag, and only isAutoRepeat then stops the repeated press; where a press merely travels on
    // to a parent widget, only the flag stops it.
    if (!m_arrowKeyHeld && !key->isAutoRepeat()) {
        // Scene units are millimetres with y pointing down, so Up is negative: Shift + Up moves by
        // (0, -10), Up alone by (0, -1).
        const float step = (key->modifiers() & Qt::ShiftModifier) ? 10.0f : 1.0f;
        bool moved = true;
        switch (key->key()) {
        case Qt::Key_Up:
            m_scene->MoveSelectionBy(0.0f, -step);
            break;
        case Qt::Key_Down:
            m_scene->MoveSelectionBy(0.0f, step);
            break;
        case Qt::Key_Left:
            m_scene->MoveSelectionBy(-step, 0.0f);
            break;
        case Qt::Key_Right:
            m_scene->MoveSelectionBy(step, 0.0f);
            break;
        default:
            moved = false;
            break;
        }
        if (moved)
            event->accept();
    }
    // One nudge per press: the key's own delivery up the widget chain and its auto-repeats pass.
    m_arrowKeyHeld = true;
    return false;
}

void PatternEditor::keyPressEvent(QKeyEvent* event)
{
    // Deliberately not the dialog's own handling: Escape and Return do not close the editor.
    if (event->isAutoRepeat())
        return;
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
    } else if (event->matches(QKeySequence::Paste)) {
        PasteLenses();
        event->accept();
    } else if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_F:
            m_scene->BringToFront();
            event->accept();
            break;
        case Qt::Key_B:
            m_scene->SendToBack();
            event->accept();
            break;
        case Qt::Key_A:
            m_scene->SelectAll();
            event->accept();
            break;
        default:
            break;
        }
    }
}

// Selected items are looked up by the id stored in kIdRole; one with no lens behind it is skipped.
// The clipboard is emptied first, so copying with nothing selected leaves nothing to paste.
void PatternEditor::CopySelection()
{
    m_clipboard.clear();
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        const PatternScene::PlacedLens lens = m_scene->LensById(item->data(PatternScene::kIdRole).toUInt());
        if (lens.item)
            m_clipboard.append(lens);
    }
}

void PatternEditor::PasteLenses()
{
    if (m_clipboard.isEmpty())
        return;
    m_scene->clearSelection();
    QList<int> added;
    // The position comes from the clipboard record and not from its item, which may have been
    // deleted since the copy. It is not advanced, so a second paste lands where the first did:
    // copied at (20, 30), both go to (25, 35).
    for (const PatternScene::PlacedLens& lens : qAsConst(m_clipboard)) {
        // A new lens takes the next index, so the count before AddLens is the index to select; a
        // refused lens is not listed.
        const int index = m_scene->LensCount();
        if (m_scene->AddLens(lens.lens, lens.position.x() + 5.0, lens.position.y() + 5.0))
            added.append(index);
    }
    m_scene->SelectIndexes(added);
}

// ---- arranging --------------------------------------------------------------------------------

void PatternEditor::on_arrangeCombo_currentIndexChanged(int index)
{
    switch (index) {
    case 1:
        m_scene->BringToFront();
        break;
    case 2:
        m_scene->BringForward();
        break;
    case 3:
        m_scene->SendBackward();
        break;
    case 4:
        m_scene->SendToBack();
        break;
    default:
        return;
    }
    // The combo acts as a menu and goes back to its first entry, so the same command can be picked
    // twice running. This re-enters the slot with index 0, which ends in the default branch.
    arrangeCombo->setCurrentIndex(0);
}

void PatternEditor::on_delButton_clicked()
{
    m_scene->DeleteSelected();
    update();
}

void PatternEditor::on_resetButton_clicked()
{
    // The placed lenses have no undo: they go only when the user says so.
    if (m_scene->LensCount() > 0 &&
        Prompt::Warning(this, tr("Clear Pattern Warning"),
                        tr("Clearing will remove every lens placed on the page.\n\nAre you sure you want to "
                           "continue?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    m_scene->RemoveAll();
    update();
}

void PatternEditor::on_fitToViewButton_clicked()
{
    FitView();
}

// ---- step and repeat --------------------------------------------------------------------------

void PatternEditor::on_stepAndRepeatButton_clicked()
{
    // A command, not a mode: the button does not stay down.
    stepAndRepeatButton->setChecked(false);
    if (m_scene->selectedItems().isEmpty())
        return;
    const QRectF r = m_scene->SelectionBoundingRect();
    StepAndRepeat dialog(float(r.width()), float(r.height()), nullptr);
    connect(&dialog, &StepAndRepeat::updatePreview, this, &PatternEditor::updateStepRepPreview);
    // Index of the last lens before the dialog opens. Previews append their copies behind it, so
    // with 3 lenses the base is 2 and everything from index 3 on is a copy. Accepting leaves the
    // copies of the last preview on the page; any other result removes them.
    m_stepRepeatBase = m_scene->LensCount() - 1;
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        cancelStepRepPreview();
}

void PatternEditor::RemoveStepRepeatCopies()
{
    // Runs from the end so that a removal does not shift the indexes still to come.
    for (int i = m_scene->LensCount() - 1; i > m_stepRepeatBase; --i)
        m_scene->RemoveLens(i);
}

// Starts from the original lenses by removing the previous preview's copies, then adds a grid of
// copies for each selected lens. A grid of 3 x 2 gives 5 copies of a lens, as cell (0, 0) is the
// original.
void PatternEditor::updateStepRepPreview(int horizontalCount, int verticalCount, float horizontalStep,
                                         float verticalStep, float horizontalRowOffset, float verticalRowOffset,
                                         bool stepHorizontally, bool stepVertically, bool offsetRows,
                                         bool alternateOffset, bool update3D)
{
    RemoveStepRepeatCopies();
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (selected.isEmpty() || (!stepHorizontally && !stepVertically) || (horizontalCount == 1 && verticalCount == 1))
        return;
    if (!stepHorizontally)
        horizontalCount = 1;
    if (!stepVertically)
        verticalCount = 1;
    float sx = horizontalStep;
    float sy = verticalStep;
    // Take steps of 50 across and 40 down with row offsets of 10 and 5. With offsetRows, sy is 45
    // and odd rows shift right by 10, so cell i = 1, j = 2 lies at (50, 90) from the original.
    // Without it, sx is 60 and odd columns shift down by 5, so the same cell lies at (60, 85).
    if (alternateOffset && offsetRows)
        sy = verticalStep + verticalRowOffset;
    else if (alternateOffset)
        sx = horizontalStep + horizontalRowOffset;
    for (QGraphicsItem* item : selected) {
        const PatternScene::PlacedLens lens = m_scene->LensById(item->data(PatternScene::kIdRole).toUInt());
        if (!lens.item)
            continue;
        const QPointF p = lens.item->scenePos();
        for (int i = 0; i < horizontalCount; ++i) {
            for (int j = 0; j < verticalCount; ++j) {
                if (i == 0 && j == 0)
                    continue;
                const float extraX = (alternateOffset && offsetRows && j % 2 == 1) ? horizontalRowOffset : 0.0f;
                const float extraY = (alternateOffset && !offsetRows && i % 2 == 1) ? verticalRowOffset : 0.0f;
                m_scene->AddLens(lens.lens, float(p.x()) + extraX + float(i) * sx,
                                 float(p.y()) + extraY + float(j) * sy);
            }
        }
    }
    if (update3D)
        UpdatePreview();
}

// The map is composed again, because a preview with update3D set may have put the copies into it.
void PatternEditor::cancelStepRepPreview()
{
    RemoveStepRepeatCopies();
    UpdatePreview();
}

// ---- page size and background -----------------------------------------------------------------

void PatternEditor::on_pageSettingsButton_clicked()
{
    pageSettingsButton->setChecked(false);
    PageSettings dialog(nullptr);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    m_pageWidth = dialog.pageWidth;
    m_pageHeight = dialog.pageHeight;
    m_scene->SetPage(m_pageWidth, m_pageHeight);
    m_scene->setSceneRect(m_scene->itemsBoundingRect());
    FitView();
    BuildPreviewModel(m_pageWidth, m_pageHeight);
}

void PatternEditor::StoreBackgroundSettings() const
{
    StoreSetting(kBackgroundNameKey, m_backgroundImageName);
    StoreSetting(kBackgroundRectKey, m_backgroundImageRect);
    StoreSetting(kBackgroundOpacityKey, m_backgroundImageOpacity);
}

void PatternEditor::on_bitmapButton_clicked()
{
    ImagePositioner* positioner =
        new ImagePositioner(m_backgroundImageName, m_backgroundImageRect, m_backgroundImageOpacity, this);
    m_imagePositioner = positioner;
    connect(positioner, &ImagePositioner::bitmapChanged, this, &PatternEditor::backgroundBitmapChanged);
    connect(positioner, &ImagePositioner::bitmapPosChanged, this, &PatternEditor::backgroundBitmapPosChanged);
    connect(positioner, &ImagePositioner::bitmapRemoved, this, &PatternEditor::backgroundBitmapRemoved);
    connect(positioner, &ImagePositioner::bitmapOpacityChanged, this, &PatternEditor::backgroundBitmapOpacityChanged);
    // The signals apply each change while the dialog is open, so its result is not looked at.
    // m_imagePositioner is set only for this time, and the slots that talk back to the dialog test
    // it first.
    Prompt::Exec(*positioner);
    delete positioner;
    m_imagePositioner = nullptr;
    StoreBackgroundSettings();
    FitView();
}

void PatternEditor::backgroundBitmapChanged(const QString& path)
{
    if (!m_imagePositioner || !QFileInfo::exists(path))
        return;
    QString reason;
    const QImage picture = LoadBackground(path, &reason);
    if (picture.isNull()) {
        QString text = tr("The picture %1 could not be read.").arg(QFileInfo(path).fileName());
        if (!reason.isEmpty())
            text += QStringLiteral("\n\n") + reason;
        Prompt::Warning(this, tr("Background Image Error"), text);
        return;
    }
    // The picture takes the page's height but at least 100 mm, and keeps its aspect ratio: 400 x
    // 300 pixels on a page 60 mm high become 133.3 x 100 mm.
    const float h = std::max(100.0f, m_pageHeight);
    const float w = float(picture.width()) / float(picture.height()) * h;
    m_backgroundImageRect = QRectF(0.0, 0.0, w, h);
    m_scene->SetBackgroundImage(picture, m_backgroundImageRect, m_backgroundImageOpacity);
    m_backgroundImageName = path;
    m_imagePositioner->SetImageRect(m_backgroundImageRect);
    StoreBackgroundSettings();
}

void PatternEditor::backgroundBitmapPosChanged(const QRectF& rect)
{
    m_backgroundImageRect = rect;
    m_scene->SetBackgroundRect(rect);
    StoreSetting(kBackgroundRectKey, m_backgroundImageRect);
}

void PatternEditor::backgroundBitmapRemoved()
{
    m_scene->RemoveBackgroundImage();
    m_backgroundImageRect = QRectF(0.0, 0.0, 0.0, 0.0);
    m_backgroundImageName.clear();
    // Only the rectangle is stored at once; the emptied name is stored when
    // on_bitmapButton_clicked regains control and calls StoreBackgroundSettings.
    StoreSetting(kBackgroundRectKey, m_backgroundImageRect);
    if (m_imagePositioner)
        m_imagePositioner->SetImageRect(m_backgroundImageRect);
}

void PatternEditor::backgroundBitmapOpacityChanged(int percent)
{
    m_backgroundImageOpacity = percent;
    m_scene->SetBackgroundOpacity(percent);
    StoreSetting(kBackgroundOpacityKey, m_backgroundImageOpacity);
}

// ---- page map, preview and export -------------------------------------------------------------

FresnelPattern PatternEditor::CurrentPattern() const
{
    FresnelPattern pattern;
    // The two lists run in parallel, so entry i of one belongs to entry i of the other. The
    // position is read from the item itself, which is what the user drags.
    for (const PatternScene::PlacedLens& lens : m_scene->Lenses()) {
        pattern.lenses.append(lens.lens);
        pattern.lensPositions.append(lens.item->scenePos());
    }
    pattern.pageWidth = m_pageWidth;
    pattern.pageHeight = m_pageHeight;
    return pattern;
}

void PatternEditor::BuildPreviewModel(float pageWidth, float pageHeight)
{
    fresnel::BuildPreviewModel(*m_previewModel, m_normalMap, pageWidth, pageHeight);
    m_preview->Refresh(true);
    // The stored fit box belongs to the former sheet, so it is emptied and a new fit is requested.
    m_preview->refitPending = true;
    m_preview->fitBox = AABoundingBox();
    m_preview->update();
}

// Returns false, after a message, when no map can be composed. The assignment is not reached then,
// so m_normalMap and the material keep their last state.
bool PatternEditor::UpdatePreview()
{
    // materials[0] is indexed below, so the model has to have its material by then.
    if (m_previewModel->materials.isEmpty())
        BuildPreviewModel(m_pageWidth, m_pageHeight);
    m_scene->NormaliseZOrder();
    try {
        m_normalMap = fresnel::ComposePageMap(CurrentPattern());
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Normal Map Error"), e.Message());
        return false;
    }
    if (!m_normalMap.IsNull()) {
        // The bump source is copied out, changed and set back as a whole, so its other values stay
        // as they are.
        Material::ColourSource relief = m_previewModel->materials[0].Source(Material::Bump);
        relief.SetHdrTexture(m_normalMap, 1);
        relief.textureenabled = true;
        m_previewModel->materials[0].SetSource(Material::Bump, relief);
    }
    m_preview->Refresh(false);
    m_preview->update();
    return true;
}

void PatternEditor::on_updateButton_clicked()
{
    UpdatePreview();
}

void PatternEditor::on_saveMaterialButton_clicked()
{
    if (m_previewModel->materials.isEmpty())
        return;
    fresnel::ShowExportNotice(this);
    // A page that cannot have a map has no material to hand on.
    if (!UpdatePreview())
        return;
    // UpdatePreview has just run, so the material carries the layout as it is on the page now,
    // even if the update button was not pressed since the last move.
    fresnel::HandToMaterialEditor(this, m_document, m_previewModel->materials[0], m_materialsFolder);
}

// ---- files ------------------------------------------------------------------------------------

void PatternEditor::on_importButton_clicked()
{
    const QString folder = SettingsFolder(kLensFolderKey, m_effectsFolder);
    const QString path = Prompt::OpenFileName(this, tr("Load Fresnel Lens Data"), folder,
                                              tr("Fresnel Lens Files (*.lns)"));
    if (!path.isEmpty()) {
        StoreSetting(kLensFolderKey, QFileInfo(path).absolutePath());
        FresnelLens lens;
        QString failure;
        try {
            LoadSingleObject(path, lens);
        } catch (const Exception& e) {
            failure = e.Message();
        }
        // The AddLens call in this condition is what places the lens, at the page origin. It runs
        // only once the file was read and holds a picture, and its false result becomes the size
        // message.
        if (failure.isEmpty() && !lens.displayImage.isNull() && !m_scene->AddLens(lens, 0.0, 0.0))
            failure = tr("The lens is %1 x %2 mm; lenses from 1 to %3 mm across can be placed.")
                          .arg(double(lens.width), 0, 'f', 1)
                          .arg(double(lens.height), 0, 'f', 1)
                          .arg(double(FresnelLens::kMaxSize), 0, 'f', 0);
        // Path and failure go into one arg call, which replaces both markers in a single pass; in
        // two calls, a path containing %2 would swallow the failure text.
        if (!failure.isEmpty())
            Prompt::Warning(this, tr("File Read Error"),
                            tr("The Fresnel Lens File: %1, could not be imported.\n\n%2").arg(path, failure));
    }
    update();
}

void PatternEditor::on_saveDataButton_clicked()
{
    const QString folder = SettingsFolder(kPatternSaveFolderKey, m_effectsFolder);
    if (m_patternName.isEmpty())
        m_patternName = tr("New Lens Pattern");
    QString path = Prompt::SaveFileName(this, tr("Save Fresnel Lens Pattern"),
                                        folder + QLatin1Char('/') + m_patternName + QStringLiteral(".ptn"),
                                        PatternFilter());
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".ptn");
    StoreSetting(kPatternSaveFolderKey, QFileInfo(path).absolutePath());
    QString failure;
    try {
        SaveSingleObject(path, CurrentPattern(), {}, kPatternFileVersion);
    } catch (const Exception& e) {
        failure = e.Message();
    }
    // A save that throws nothing but leaves no file counts as failed too; the message then has no
    // second paragraph.
    if (!failure.isEmpty() || !QFileInfo::exists(path)) {
        QString text = tr("The Fresnel Lens Pattern File: %1, Failed to Save.").arg(path);
        if (!failure.isEmpty())
            text += QStringLiteral("\n\n") + failure;
        Prompt::Warning(this, tr("File Write Error"), text);
        return;
    }
    Prompt::Information(this, tr("File Write Success"),
                        tr("The Fresnel Lens Pattern File: %1, was successfully saved.").arg(path));
}

void PatternEditor::on_loadDataButton_clicked()
{
    const QString folder = SettingsFolder(kPatternLoadFolderKey, m_effectsFolder);
    const QString path = Prompt::OpenFileName(this, tr("Load Fresnel Lens Pattern"), folder, PatternFilter());
    if (path.isEmpty())
        return;
    StoreSetting(kPatternLoadFolderKey, QFileInfo(path).absolutePath());
    // Read into a record of its own first: a file that fails leaves the layout on screen as it was.
    FresnelPattern pattern;
    QString failure;
    try {
        LoadSingleObject(path, pattern);
    } catch (const Exception& e) {
        failure = e.Message();
    }
    // A file that reads well but lacks a real page size is refused here, before the user is asked
    // to give up the present layout.
    if (failure.isEmpty() && !(std::isfinite(pattern.pageWidth) && std::isfinite(pattern.pageHeight) &&
                               pattern.pageWidth > 0.0f && pattern.pageHeight > 0.0f))
        failure = tr("The file holds no valid page size.");
    if (!failure.isEmpty()) {
        Prompt::Warning(this, tr("File Read Error"),
                        tr("The Fresnel Lens Pattern File: %1, could not be loaded.\n\n%2").arg(path, failure));
        return;
    }
    // The placed lenses have no undo: they are replaced only when the user says so.
    if (m_scene->LensCount() > 0 &&
        Prompt::Warning(this, tr("Load Pattern Warning"),
                        tr("Loading will replace every lens placed on the page.\n\nAre you sure you want to "
                           "continue?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    m_scene->clearSelection();
    m_scene->RemoveAll();
    // baseName stops at the first dot, so logo.v2.ptn proposes logo at the next save.
    m_patternName = QFileInfo(path).baseName();
    m_pageWidth = pattern.pageWidth;
    m_pageHeight = pattern.pageHeight;
    m_scene->SetPage(m_pageWidth, m_pageHeight);
    for (int i = 0; i < pattern.PlacedCount(); ++i)
        m_scene->AddLens(pattern.lenses[i], pattern.lensPositions[i].x(), pattern.lensPositions[i].y());
    FitView();
    // The sheet is rebuilt to the new size first; UpdatePreview then composes the map of the
    // loaded lenses and puts it on that sheet's material.
    BuildPreviewModel(m_pageWidth, m_pageHeight);
    UpdatePreview();
}

} // namespace ka

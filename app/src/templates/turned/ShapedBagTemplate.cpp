/*
 * Runs the dialog for a shaped bag: keeps its dimensions, outlines and features in members shared
 * with the template base, has ShapedBagGeometry build a model from them, and shows it in a preview
 * beside the flat film layout. A control's handler checks or converts its value, stores it, and
 * then calls RebuildShapes when the form changes or RefreshArtwork when the film's print alone
 * does. m_internalUpdate marks writes made by the code itself, so that most handlers ignore them.
 * Reset has to be followed by Initialise, which makes the materials, outlines, scene and first
 * model again. Loading a design passes through Initialise too, and accept turns the current model
 * into one undoable step on the document.
 */
#include "templates/turned/ShapedBagTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DoubleSpinBox.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "templates/BagTemplateInfo.h"
#include "templates/RigidPack.h"
#include "templates/ShapeOutline.h"
#include "templates/ShapeSelector.h"
#include "ui_shapedBagTemplateClass.h"
#include "view/MatPreview.h"

#include <QFileInfo>
#include <QGraphicsScene>
#include <QUndoStack>

#include <cmath>

namespace ka {

// A built-in resource, used for the three outlines at the start and again for an outline whose
// file gives nothing usable.
const char* const ShapedBagTemplate::kDefaultShape = ":/resource/vuraz.shp";
// accept hands this name to PlaceZipper to say which mesh the zipper belongs to.
const char* const ShapedBagTemplate::kBodyMeshName = "Shaped Bag";

namespace {

const char* const kShapedBagGeometryKey = "Templates/ShapedBagGeom";
const QColor kShapedBagGrey(200, 200, 200, 255);
// The upper limit InLengthRange applies to lengths read from a design file, in millimetres.
constexpr float kShapedBagMaxLength = 5000.0f;
constexpr int kShapedBagIconSize = 75;

/// The light grey, half-shiny material both template materials start from.
Material ShapedBagMaterial()
{
    // Returned by value, so Initialise and accept each get a separate material and can change it
    // without touching another.
    Material material(false, false);
    material.SetSource(0, Material::ColourSource(kShapedBagGrey));
    material.SetSource(1, Material::ColourSource(kShapedBagGrey));
    material.SetSource(3, Material::ColourSource(0.5f));
    return material;
}

/// Reads the outline stored in path into shape. False, shape unchanged, when path is no regular
/// file (missing stays empty) or the file cannot be read (reason says why).
bool ReadShapeFile(const QString& path, Shape& shape, bool& missing, QString& reason)
{
    // A folder counts as missing too, since isFile is true for regular files alone. Paths that
    // start with ":/" are looked up in the Qt resources, so the built-in outlines pass the same
    // test.
    missing = !QFileInfo(path).isFile();
    if (missing)
        return false;
    // The file is read into a local first, so an exception halfway through cannot leave the
    // caller's outline half replaced.
    Shape read;
    try {
        LoadSingleObject(path, read);
    } catch (const Exception& e) {
        reason = e.Message();
        return false;
    }
    // Fewer than three points enclose no area. The callers use the same limit to decide whether a
    // stored outline counts as present.
    if (read.path3D.size() < 3) {
        reason = QCoreApplication::translate("ka::ShapedBagTemplate", "The file holds no outline.");
        return false;
    }
    // The whole shape is replaced, icon included, which is why ShowShapeIcons can draw from the
    // loaded outlines.
    shape = read;
    return true;
}

// Both ends of the range are accepted. NaN and infinity are refused, so a damaged number from a
// file cannot reach the geometry.
bool InLengthRange(float v, float low)
{
    return std::isfinite(v) && v >= low && v <= kShapedBagMaxLength;
}

} // namespace

// The order matters here. The form has to exist before a control is touched, the outline paths
// must be set before Initialise reads them, and Reset must run before the feature defaults because
// the peg and lock positions are worked out from the top seal height.
ShapedBagTemplate::ShapedBagTemplate(const QSharedPointer<Document>& document, const QString& name, QWidget* parent)
    : QDialog(parent), TemplateBase(document), m_ui(std::make_unique<Ui_shapedBagTemplateClass>())
{
    Q_UNUSED(name);
    m_ui->setupUi(this);
    PrepareTemplateWindow(this, QLatin1String(kShapedBagGeometryKey));
    m_topShapePath = m_midShapePath = m_baseShapePath = QLatin1String(kDefaultShape);
    KeepShapedBagSettings();
    m_rearSealWidth = 0.0f;
    Reset();
    ShowInchDecimals({m_ui->widthSpinBox, m_ui->heightSpinBox, m_ui->depthSpinBox, m_ui->contentsHeightSpinBox,
                      m_ui->topSealSpinBox, m_ui->bottomSealSpinBox, m_ui->rearSealSpinBox});
    m_templateName = QStringLiteral("Shaped Bag Template");
    m_ui->templateNameLabel->setText(m_templateName);
    m_ui->tearNotchLocationFrame->hide();
    m_ui->tearNotchPosLabel->setText(tr("H Position"));
    // The full-size cut-out mask is drawn once, when the bag is added, not at every rebuild.
    m_cutoutsAtAccept = true;
    // The notch location keeps its value: its frame is hidden.
    m_buttonGroup.setExclusive(true);
    // The three radios share one exclusive group, so checking one unchecks the others wherever
    // they sit in the form.
    m_buttonGroup.addButton(m_ui->leftNotchRadio);
    m_buttonGroup.addButton(m_ui->rightNotchRadio);
    m_buttonGroup.addButton(m_ui->bothNotchRadio);
    // The feature defaults; a loaded design brings its own.
    m_tearNotchesActive = false;
    m_tearNotchPosition = 10.0f;
    m_tearNotchWidth = 3.0f;
    m_tearNotchHeight = 5.0f;
    m_tearNotchLocation = 1;
    m_tearNotchShape = 1;
    m_pegHoleActive = false;
    m_pegShape = 1;
    // Half way down the top seal: Reset has just set that to 10 mm, so the position is 5 mm.
    m_pegPos = m_topSealHeight / 2.0f;
    m_pegWidth = m_pegHeight = 10.0f;
    m_cranulationWidth = m_cranulationHeight = 3.0f;
    m_lockActive = false;
    m_lockType = 1;
    // Starts 4 mm beyond the top seal's height, which gives 14 mm with the default seal of 10 mm.
    m_lockPos = m_topSealHeight + 4.0f;
    m_lockHeight = 12.5f;
    Initialise();
    // The dialog shows at once; the bag follows in the preview.
    m_preview->SetDrawAfterFirstPaint(true);
}

// Defined here, where the form class from the ui header is a complete type, as the unique_ptr
// needs that to delete it.
ShapedBagTemplate::~ShapedBagTemplate() = default;

// Sets the values that belong to the template kind rather than to one design. It runs in the
// constructor and again after a load, so that values taken from a file do not stay in these
// members.
void ShapedBagTemplate::KeepShapedBagSettings()
{
    m_origWidth = 30.0f;
    m_origHeight = 160.0f;
    m_origDepth = 15.0f;
    m_hasRearSeam = true;
    m_templateType = 7;
    m_baseMeshIndex = 0;
    m_baseMaterialIndex = 0;
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
    m_templateFile = m_templateFolder + QStringLiteral("/Shaped Bag.tpm");
}

// Puts the dimensions, seals, scales and offsets back to the defaults. The outline paths, flap
// style, flap angles, notch, peg and lock values are not touched here. The materials are gone
// afterwards until Initialise makes new ones.
void ShapedBagTemplate::Reset()
{
    ReleaseMaterials();
    m_width = 30.0f;
    m_height = 160.0f;
    m_sideDepth = 15.0f;
    m_contentsHeight = 120.0f;
    m_topSealHeight = m_bottomSealHeight = m_rearSealWidth = 10.0f;
    m_topSealStyle = m_bottomSealStyle = m_rearSealType = 1;
    m_realSealOffsetPercent = 0.25f;
    m_rearSealOffset = m_rearSealOffsetPosition = m_unfoldedHeightAddition = 0.0f;
    m_realSealPointOffset = 0;
    m_rearSealOffsetFraction = 0.0f;
    m_topXScale = m_topYScale = m_midXScale = m_midYScale = m_baseXScale = m_baseYScale = 1.0f;
    m_midPosPercent = 0.5f;
    m_contentsOffset = 0.0f;
    m_hasTopSeal = m_hasBottomSeal = true;
    m_hasRightSeal = m_hasLeftSeal = m_hasRearSeal = false;
    // Comes last because the length is computed from the dimensions and seals set above.
    m_artHeight = ArtworkLength();
}

// Works on a throwaway geometry, so m_geometry keeps the parameters and rings it holds. The length
// needs parameters alone, which lets Reset call this before a bag has been built.
float ShapedBagTemplate::ArtworkLength() const
{
    ShapedBagGeometry geometry;
    geometry.SetParameters(ShapedBagSettings());
    return geometry.ArtworkLength();
}

// The index which is 0 for the top outline and 1 for the mid one; other values give the base.
// LoadedShape, ShapeLabel and AddShape number the outlines the same way.
QString ShapedBagTemplate::ShapePath(int which) const
{
    return which == 0 ? m_topShapePath : which == 1 ? m_midShapePath : m_baseShapePath;
}

// Gives the outline as read from its file, not the working copy that StartOutlines derives from
// it.
const Shape& ShapedBagTemplate::LoadedShape(int which) const
{
    return which == 0 ? m_backupTopShape : which == 1 ? m_backupMidShape : m_backupBaseShape;
}

QLabel* ShapedBagTemplate::ShapeLabel(int which) const
{
    return which == 0 ? m_ui->topShapeLabel : which == 1 ? m_ui->midShapeLabel : m_ui->baseShapeLabel;
}

// --- initialisation -------------------------------------------------------------------------

void ShapedBagTemplate::ReadShapeFiles(bool keepStored)
{
    // With keepStored, outlines that already hold three or more points are left alone and just the
    // absent ones are read. Without it each file is read again, and a stored outline serves as the
    // fallback.
    bool missing = false;
    QString reason;
    // The gusset and pillow outlines come from built-in resources, so their result is not checked
    // and no warning is raised for them.
    if (!keepStored || m_backupGussetShape.path3D.size() < 3)
        ReadShapeFile(QStringLiteral(":/resource/gusset.shp"), m_backupGussetShape, missing, reason);
    if (!keepStored || m_backupPillowShape.path3D.size() < 3)
        ReadShapeFile(QStringLiteral(":/resource/pillow.shp"), m_backupPillowShape, missing, reason);
    // Pointers, because the fallback below writes the default path back into the member it came
    // from.
    QString* paths[3] = {&m_topShapePath, &m_midShapePath, &m_baseShapePath};
    Shape* shapes[3] = {&m_backupTopShape, &m_backupMidShape, &m_backupBaseShape};
    QStringList problems;
    for (int i = 0; i < 3; ++i) {
        // Noted before the read, since it decides whether there is something to fall back on if
        // the read fails.
        const bool stored = shapes[i]->path3D.size() >= 3;
        if (keepStored && stored)
            continue;
        reason.clear();
        if (ReadShapeFile(*paths[i], *shapes[i], missing, reason))
            continue;
        // An unreadable file is reported even when a stored outline takes its place. A missing
        // file is reported further down, and then only if nothing is stored. So a stored outline
        // whose file is gone stays without a message, while an absent one gives a warning and the
        // default shape.
        if (!missing)
            problems << tr("The shape %1 could not be read: %2").arg(*paths[i], reason);
        // A design whose outline file is gone keeps the outline it stores.
        if (stored)
            continue;
        if (missing)
            problems << tr("The shape %1 was not found.").arg(*paths[i]);
        *paths[i] = QLatin1String(kDefaultShape);
        // The path was switched to the default just above, so path and outline agree again.
        ReadShapeFile(*paths[i], *shapes[i], missing, reason);
    }
    // The problems are gathered and shown in one message, so three bad files do not open three
    // prompts.
    if (!problems.isEmpty())
        Prompt::Warning(this, tr("Shape Load Error"), problems.join(QLatin1Char('\n')));
}

// Makes the five working outlines from the loaded ones. Starting from the loaded copies each time
// means that a repeated call does not process an outline that was already processed. It has to run
// after a loaded outline changes and before RebuildShapes, which reads the working outlines.
void ShapedBagTemplate::StartOutlines()
{
    StartOutlineAtAngle(0.25f, m_backupGussetShape, m_gussetShape);
    StartOutlineAtAngle(0.25f, m_backupPillowShape, m_pillowShape);
    StartOutlineAtAngle(0.25f, m_backupTopShape, m_topShape);
    StartOutlineAtAngle(0.25f, m_backupMidShape, m_midShape);
    StartOutlineAtAngle(0.25f, m_backupBaseShape, m_baseShape);
}

void ShapedBagTemplate::ShowShapeIcons()
{
    const Shape* shapes[3] = {&m_backupTopShape, &m_backupMidShape, &m_backupBaseShape};
    for (int i = 0; i < 3; ++i)
        ShapeLabel(i)->setPixmap(shapes[i]->icon.pixmap(kShapedBagIconSize, kShapedBagIconSize));
}

// Runs at construction, after a reset and after a load, so each step has to cope with leftovers of
// the previous run. Outlines come before the rebuild that lofts them, and the scene comes before
// it too, as CreateLayout does nothing without one.
void ShapedBagTemplate::Initialise()
{
    m_shapeFolder = SharedDataFolder() + QStringLiteral("/Shapes");
    // The two pointers are overwritten below, so the materials they hold must be released first.
    ReleaseMaterials();
    m_modelMaterial = new Material(ShapedBagMaterial());
    // Starts equal to the model's material but is a separate object: accept reads the relief and
    // the cut-out opacity from this one and gives the other to the model.
    m_layoutMaterial = new Material(*m_modelMaterial);
    // A loaded design keeps the outlines it stores; only those it lacks are read from their files.
    ReadShapeFiles(m_loaded);
    ShowShapeIcons();
    StartOutlines();
    // The present scene goes in and the one to use comes back, since this line is reached again
    // after a reset or a load.
    m_scene = ShowModelWithNewLayout(this, m_ui->previewLayout, m_ui->layoutGraphicsView, m_scene);
    m_preview->setToolTip(
        tr("Use LMB to rotate\nUse RMB to pan\nUse Wheel to zoom\nDouble Click to Fit to screen"));
    // The layout artwork is drawn once, below, at its final width: each drawing makes a normal map
    // of the whole web.
    RebuildShapes(false);
    UpdateModelBounds();
    ShowParameters();
    RefreshArtwork();
    rigidpack::Reframe(m_preview);
}

// Shows a length without setting off the box's handler. The flag's old value is put back rather
// than cleared, so a call made inside an already guarded stretch leaves the guard up.
void ShapedBagTemplate::ShowLength(DoubleSpinBox& box, float mm)
{
    const bool updating = m_internalUpdate;
    m_internalUpdate = true;
    box.SetMetricValue(mm);
    m_internalUpdate = updating;
}

// Copies the members into the controls under the guard. Types that count from 1 lose one to fit a
// combo's index, and factors are shown as percentages, so a scale of 0.5 appears as 50.
void ShapedBagTemplate::ShowParameters()
{
    m_internalUpdate = true;
    Ui_shapedBagTemplateClass& ui = *m_ui;
    ui.widthSpinBox->SetMetricValue(m_width);
    ui.heightSpinBox->SetMetricValue(m_height);
    ui.depthSpinBox->SetMetricValue(m_sideDepth);
    ui.contentsHeightSpinBox->SetMetricValue(m_contentsHeight);
    ui.topSealSpinBox->SetMetricValue(m_topSealHeight);
    ui.bottomSealSpinBox->SetMetricValue(m_bottomSealHeight);
    ui.rearSealSpinBox->SetMetricValue(m_rearSealWidth);
    ui.topSealStyleCombo->setCurrentIndex(m_topSealStyle);
    ui.bottomSealStyleCombo->setCurrentIndex(m_bottomSealStyle);
    // This combo's handler runs in spite of the guard and stores index + 1, which gives back the
    // same type.
    ui.rearSealStyleCombo->setCurrentIndex(m_rearSealType - 1);
    ui.tearGroup->setChecked(m_tearNotchesActive);
    ui.tearNotchPosSpinBox->SetMetricValue(m_tearNotchPosition);
    ui.tearNotchWidthSpinBox->SetMetricValue(m_tearNotchWidth);
    ui.tearNotchHeightSpinBox->SetMetricValue(m_tearNotchHeight);
    ui.tearNotchShapeCombo->setCurrentIndex(m_tearNotchShape == 2 ? 1 : 0);
    ui.pegGroup->setChecked(m_pegHoleActive);
    ui.pegStyleCombo->setCurrentIndex(m_pegShape - 1);
    ui.pegPosSpinBox->SetMetricValue(m_pegPos);
    ui.pegWidth->SetMetricValue(m_pegWidth);
    ui.pegHeight->SetMetricValue(m_pegHeight);
    ui.cranulationsGroup->setChecked(m_cranulationsActive);
    ui.cranulationWidthSpinBox->SetMetricValue(m_cranulationWidth);
    ui.cranulationHeightSpinBox->SetMetricValue(m_cranulationHeight);
    ui.topFlapStyleCombo->setCurrentIndex(m_topFlapStyle);
    ui.topShapeXSpinBox->setValue(m_topXScale * 100.0);
    ui.topShapeYSpinBox->setValue(m_topYScale * 100.0);
    ui.midShapeXSpinBox->setValue(m_midXScale * 100.0);
    ui.midShapeYSpinBox->setValue(m_midYScale * 100.0);
    ui.baseShapeXSpinBox->setValue(m_baseXScale * 100.0);
    ui.baseShapeYSpinBox->setValue(m_baseYScale * 100.0);
    ui.midShapePosSpinBox->setValue(m_midPosPercent * 100.0);
    ui.useSameForAllCheckBox->setChecked(m_useSameShapesForAll);
    ui.midFrame->setEnabled(!m_useSameShapesForAll);
    ui.baseFrame->setEnabled(!m_useSameShapesForAll);
    ui.contentsOffsetSpinBox->SetMetricValue(m_contentsOffset);
    ui.topFlapAngleSpinBox->setValue(int(m_topFlapAngle));
    ui.bottomFlapAngleSpinBox->setValue(int(m_bottomFlapAngle));
    ui.artHeightSpinBox->SetMetricValue(m_artHeight);
    // The same rules as in ApplyFlapStyle, repeated because the guard keeps that from running
    // here: notches need flap style 0, while peg hole and cranulations are barred for style 2.
    ui.tearGroup->setEnabled(m_topFlapStyle == 0);
    ui.pegGroup->setEnabled(m_topFlapStyle != 2);
    ui.cranulationsGroup->setEnabled(m_topFlapStyle != 2);
    // Must be set before the call below, which reads the seal position from this combo and not
    // from a member.
    ui.sealPosCombo->setCurrentIndex(ShapedBagSettings().SealPositionIndex());
    UpdateRearSealPosition();
    // Cleared outright, unlike in ShowLength, so a caller cannot rely on its own guard after this
    // returns.
    m_internalUpdate = false;
}

// --- the bag --------------------------------------------------------------------------------

bool ShapedBagTemplate::RebuildShapes(bool withArtwork)
{
    // The geometry keeps its own copy of the settings and outlines, so both are handed over before
    // each build.
    m_geometry.SetParameters(ShapedBagSettings());
    m_geometry.SetOutlines(ShapedBagOutlines::From(m_topShape, m_midShape, m_baseShape, m_gussetShape, m_pillowShape));
    // Null means that no loft could be made. The old model then stays in the preview, and the
    // mapping and layout steps below are skipped.
    std::unique_ptr<Model> model = m_geometry.Rebuild();
    if (!model)
        return false;
    // The artwork code works with these members, and RefreshArtwork takes the path length as its
    // usual width, so they must match the new model before anything is drawn.
    m_midPointIndex = m_geometry.MidPointIndex();
    m_topShapePathLength = m_geometry.TopShapePathLength();
    // The preview must never hold a released model: it takes the new one first.
    Model* previous = m_model;
    m_model = model.release();
    if (m_preview)
        m_preview->SetModel(m_model);
    delete previous;
    // The new model comes with unshifted texture coordinates, so the seal offset and the vertical
    // mapping are applied afresh after each build and do not add up over several.
    UpdateArtworkMapping();
    ReCreateLayout();
    if (m_preview) {
        // The artwork is drawn at the full way round the bag, twice width plus depth: 2 * (30 +
        // 15) = 90 mm for the default size.
        if (withArtwork)
            RefreshArtwork(2.0f * (m_width + m_sideDepth));
        rigidpack::Reframe(m_preview, true);
    }
    return true;
}

void ShapedBagTemplate::UpdateArtworkMapping()
{
    if (!m_model)
        return;
    // Slides the artwork round the bag to put the rear seal at its side position. This precedes
    // the reference copy below, which therefore already holds the shift.
    if (m_rearSealOffsetFraction != 0.0f)
        ShiftArtworkUVs(m_rearSealOffsetFraction);
    // With glued flaps on a model of three meshes the seals get their own mapping, and the
    // vertical remap below is left out.
    if (m_geometry.MapSealUVs(*m_model))
        return;
    // The two lists describe the same rings in the same order: one gives each ring's share of the
    // bag's height, running from 0 to 1, the other its place on the film, running up to the full
    // length. Together they let the remap put each ring on its own height of the artwork.
    m_modelBreaks2 = m_geometry.NormalisedShapeHeights();
    m_textureBreaks2 = m_geometry.ArtworkPositions();
    m_uvReferencePositions = ShapedBagGeometry::ReferenceUVs(*m_model);
    UpdateVerticalUVLayout(m_geometry.ArtworkLength());
}

void ShapedBagTemplate::RefreshArtwork(float width)
{
    // A width that is not positive stands for the path length kept from the last successful
    // rebuild.
    CreateLayoutArtwork(width > 0.0f ? width : m_topShapePathLength, ArtworkLength());
    if (m_preview)
        m_preview->update();
}

void ShapedBagTemplate::CreateLayout()
{
    if (!m_scene)
        return;
    // Set again here because the rear seal style handler redraws the layout without a rebuild, and
    // the geometry would otherwise still hold the previous style.
    m_geometry.SetParameters(ShapedBagSettings());
    m_layout = m_geometry.CreateLayout();
    ShapedBagGeometry::DrawLayout(*m_scene, m_layout);
}

void ShapedBagTemplate::ReCreateLayout()
{
    CreateLayout();
    // Fitting is left out while the dialog is hidden; showEvent does it once the view is on
    // screen.
    if (m_scene && isVisible())
        FitLayoutView(*m_scene, *m_ui->layoutGraphicsView);
}

void ShapedBagTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_scene)
        FitLayoutView(*m_scene, *m_ui->layoutGraphicsView);
}

// Turns the chosen seal position into a shift given as a share of the way round the bag. With
// width 30, depth 15 and a 10 mm seal the shift is (30 - 10) / 2 = 10 mm out of 90, about 0.111,
// positive for position 1 and negative for position 2. Both side positions fix the seal style and
// lock its combo; other positions mean no shift and a free choice. It must run again when width,
// depth or seal width changes.
void ShapedBagTemplate::UpdateRearSealPosition()
{
    const int index = m_ui->sealPosCombo->currentIndex();
    const float around = 2.0f * (m_width + m_sideDepth);
    const float half = (m_width - m_rearSealWidth) * 0.5f;
    if (index == 1) {
        m_rearSealOffsetFraction = half / around;
        // Setting the index fires the unguarded style handler, which stores type 6 here and type 5
        // in the branch below.
        m_ui->rearSealStyleCombo->setCurrentIndex(5);
        m_ui->rearSealStyleCombo->setEnabled(false);
    } else if (index == 2) {
        m_rearSealOffsetFraction = -half / around;
        m_ui->rearSealStyleCombo->setCurrentIndex(4);
        m_ui->rearSealStyleCombo->setEnabled(false);
    } else {
        m_rearSealOffsetFraction = 0.0f;
        m_ui->rearSealStyleCombo->setEnabled(true);
    }
    m_rearSealOffsetPosition = m_rearSealOffsetFraction;
}

void ShapedBagTemplate::UpdateCutoutMask()
{
    // The mask's width depends on the rear seal's style, so the geometry needs the current
    // settings first.
    m_geometry.SetParameters(ShapedBagSettings());
    DrawCutouts(float(m_geometry.CutoutMaskWidth()), ArtworkLength());
}

// --- outlines -------------------------------------------------------------------------------

void ShapedBagTemplate::AddShape(int which)
{
    ShapeSelector selector(this);
    if (Prompt::Exec(selector) != QDialog::Accepted)
        return;
    // The file the picked entry was read from: its stored name need not be its file name.
    const QString path = selector.SelectedShapePath;
    // Read into a local, so a file that fails leaves the design and its paths as they were.
    Shape shape;
    bool missing = false;
    QString reason;
    if (!ReadShapeFile(path, shape, missing, reason)) {
        if (missing)
            Prompt::Warning(this, tr("Shape Load Error"), tr("Unable to locate the selected shape %1").arg(path));
        else
            Prompt::Warning(this, tr("Shape Load Error"),
                            tr("The shape %1 could not be read: %2").arg(path, reason));
        return;
    }
    // The shared-outline box has a say just for the top outline; while it is checked, a new top
    // outline is copied to mid and base as well.
    const bool all = which == 0 && m_ui->useSameForAllCheckBox->isChecked();
    if (which == 0 || all) {
        m_topShapePath = path;
        m_backupTopShape = shape;
    }
    if (which == 1 || all) {
        m_midShapePath = path;
        m_backupMidShape = shape;
    }
    if (which == 2 || all) {
        m_baseShapePath = path;
        m_backupBaseShape = shape;
    }
    ShowShapeIcons();
    // RebuildShapes takes the working outlines, so without this step the bag would keep its old
    // form.
    StartOutlines();
    RebuildShapes();
}

void ShapedBagTemplate::on_addTopShapeButton_clicked()
{
    AddShape(0);
}

void ShapedBagTemplate::on_addMidShapeButton_clicked()
{
    AddShape(1);
}

void ShapedBagTemplate::on_addBaseShapeButton_clicked()
{
    AddShape(2);
}

void ShapedBagTemplate::on_useSameForAllCheckBox_toggled(bool on)
{
    if (m_internalUpdate)
        return;
    // Stored too, so that a saved design keeps the choice.
    m_useSameShapesForAll = on;
    // Path, loaded outline and working outline are copied together, so StartOutlines is not
    // needed. Switching the option off copies nothing back: mid and base keep the top outline
    // until another is picked.
    if (on) {
        m_midShapePath = m_baseShapePath = m_topShapePath;
        m_backupMidShape = m_backupBaseShape = m_backupTopShape;
        m_midShape = m_baseShape = m_topShape;
        ShowShapeIcons();
    }
    m_ui->midFrame->setEnabled(!on);
    m_ui->baseFrame->setEnabled(!on);
    RebuildShapes();
}

// --- parameter checks -----------------------------------------------------------------------

void ShapedBagTemplate::on_topSealSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    const float v = float(m_ui->topSealSpinBox->MetricValue());
    // The seals may use what the contents leave free. With height 160, contents 120 and a bottom
    // seal of 10, the top seal can be up to 30 mm; 31 brings the warning and the old value returns
    // to the box.
    if (m_bottomSealHeight + v > m_height - m_contentsHeight) {
        Prompt::Warning(this, tr("Error: Value too large"),
                        tr("The combined top and bottom seal heights cannot be larger than the height minus the "
                           "contents"));
        ShowLength(*m_ui->topSealSpinBox, m_topSealHeight);
    } else if (v != m_topSealHeight) {
        m_topSealHeight = v;
        RebuildShapes();
    }
}

void ShapedBagTemplate::on_bottomSealSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    const float v = float(m_ui->bottomSealSpinBox->MetricValue());
    if (m_topSealHeight + v > m_height - m_contentsHeight) {
        Prompt::Warning(this, tr("Error: Value too large"),
                        tr("The combined top and bottom seal heights cannot be larger than the height minus the "
                           "contents"));
        ShowLength(*m_ui->bottomSealSpinBox, m_bottomSealHeight);
    } else if (v != m_bottomSealHeight) {
        m_bottomSealHeight = v;
        RebuildShapes();
    }
}

void ShapedBagTemplate::on_rearSealSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    m_rearSealWidth = float(m_ui->rearSealSpinBox->MetricValue());
    // The seal's width enters the side shift, so the shift is renewed before the rebuild that
    // applies it.
    UpdateRearSealPosition();
    RebuildShapes();
}

void ShapedBagTemplate::on_widthSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    const float v = float(m_ui->widthSpinBox->MetricValue());
    // editingFinished also arrives when the box merely loses focus, so an unchanged value ends
    // here and saves a rebuild.
    if (v == m_width)
        return;
    m_width = v;
    // The seal position's offset is a share of the film width.
    UpdateRearSealPosition();
    RebuildShapes();
}

void ShapedBagTemplate::on_heightSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    const float v = float(m_ui->heightSpinBox->MetricValue());
    // The same rule as for the seals, seen from the height: with contents 120 and two seals of 10,
    // the height cannot go below 140.
    if (m_contentsHeight + m_topSealHeight + m_bottomSealHeight > v) {
        Prompt::Warning(this, tr("Error: Value too small"),
                        tr("Height cannot be less the the combined height of the seals and the contents."));
        ShowLength(*m_ui->heightSpinBox, m_height);
    } else if (v != m_height) {
        m_height = v;
        // Worked out after the new height is stored, because ArtworkLength reads the members.
        m_artHeight = ArtworkLength();
        ShowLength(*m_ui->artHeightSpinBox, m_artHeight);
        RebuildShapes();
    }
}

void ShapedBagTemplate::on_artHeightSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    const float v = float(m_ui->artHeightSpinBox->MetricValue());
    const float sealsAndContents = m_contentsHeight + m_topSealHeight + m_bottomSealHeight;
    // Above and below the contents the film runs at a slant, and each slant covers half the depth
    // sideways. It cannot be shorter than that half, so the two need at least one full depth
    // beyond seals and contents.
    if (v < sealsAndContents + m_sideDepth) {
        Prompt::Warning(this, tr("Error: Value too small"), tr("The artwork is too small to fit the contents."));
        ShowLength(*m_ui->artHeightSpinBox, m_artHeight);
    } else if (v != m_artHeight) {
        // Here x is one slant's length and d its sideways reach, so Pythagoras gives its upright
        // part. For an artwork length of 165 with 140 of seals and contents and a depth of 15: x =
        // 12.5, d = 7.5, the root is 10, and the height becomes 140 + 20 = 160. The clamp keeps
        // rounding at the limit from putting a negative number under the root.
        const float x = (v - sealsAndContents) / 2.0f, d = m_sideDepth / 2.0f;
        m_height = sealsAndContents + 2.0f * std::sqrt(std::max(0.0f, x * x - d * d));
        ShowLength(*m_ui->heightSpinBox, m_height);
        m_artHeight = v;
        RebuildShapes();
    }
}

void ShapedBagTemplate::on_contentsHeightSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    const float v = float(m_ui->contentsHeightSpinBox->MetricValue());
    if (v > m_height - (m_topSealHeight + m_bottomSealHeight)) {
        Prompt::Warning(this, tr("Error: Value too large"),
                        tr("The height of the contents cannot be larger than the height minus the top and bottom "
                           "seal heights."));
        ShowLength(*m_ui->contentsHeightSpinBox, m_contentsHeight);
    } else if (v != m_contentsHeight) {
        m_contentsHeight = v;
        // The bag's height stays as it is while more or less of the film becomes slanted, so the
        // artwork length is what changes.
        m_artHeight = ArtworkLength();
        ShowLength(*m_ui->artHeightSpinBox, m_artHeight);
        RebuildShapes();
    }
}

void ShapedBagTemplate::on_depthSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    const float v = float(m_ui->depthSpinBox->MetricValue());
    if (v == m_sideDepth)
        return;
    // Depth enters both the artwork length and the way round the bag, hence the two updates before
    // the rebuild.
    m_sideDepth = v;
    m_artHeight = ArtworkLength();
    ShowLength(*m_ui->artHeightSpinBox, m_artHeight);
    UpdateRearSealPosition();
    RebuildShapes();
}

void ShapedBagTemplate::on_contentsOffsetSpinBox_valueChanged(double)
{
    if (m_internalUpdate)
        return;
    // Read through MetricValue and not from the signal's argument, because the members hold
    // millimetres.
    m_contentsOffset = float(m_ui->contentsOffsetSpinBox->MetricValue());
    RebuildShapes();
}

// --- styles and features --------------------------------------------------------------------

void ShapedBagTemplate::on_resetButton_clicked()
{
    if (!ResetAllowed(this))
        return;
    // Initialise has to follow at once, as Reset has released the materials.
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

void ShapedBagTemplate::on_topSealStyleCombo_currentIndexChanged(int index)
{
    if (m_internalUpdate)
        return;
    // A seal's pattern is a matter of artwork, not of the bag's form, so the film is redrawn and
    // the model stays.
    m_topSealStyle = index;
    RefreshArtwork();
}

void ShapedBagTemplate::on_bottomSealStyleCombo_currentIndexChanged(int index)
{
    if (m_internalUpdate)
        return;
    m_bottomSealStyle = index;
    RefreshArtwork();
}

// One control drives both ends of the bag. Style 2 also sets both seal patterns to 0, and a later
// change to another style leaves them there until one is picked.
void ShapedBagTemplate::ApplyFlapStyle(int style)
{
    m_topFlapStyle = m_bottomFlapStyle = style;
    m_ui->tearGroup->setEnabled(style == 0);
    m_ui->pegGroup->setEnabled(style != 2);
    m_ui->cranulationsGroup->setEnabled(style != 2);
    if (style == 2) {
        // Glued flaps carry no seal pattern.
        m_topSealStyle = m_bottomSealStyle = 0;
        // Guarded so that clearing the two combos does not redraw the artwork twice; the caller
        // rebuilds afterwards.
        const bool updating = m_internalUpdate;
        m_internalUpdate = true;
        m_ui->topSealStyleCombo->setCurrentIndex(0);
        m_ui->bottomSealStyleCombo->setCurrentIndex(0);
        m_internalUpdate = updating;
    }
}

void ShapedBagTemplate::on_topFlapStyleCombo_currentIndexChanged(int index)
{
    if (m_internalUpdate)
        return;
    ApplyFlapStyle(index);
    RebuildShapes();
}

void ShapedBagTemplate::on_rearSealStyleCombo_currentIndexChanged(int index)
{
    // No guard: the seal position sets the style while the dialog fills its controls, and the
    // style must follow it.
    m_rearSealType = index + 1;
    // The rear seal's marker and code are part of the layout, so the layout is redrawn along with
    // the artwork.
    ReCreateLayout();
    RefreshArtwork();
}

void ShapedBagTemplate::on_sealPosCombo_currentIndexChanged(int)
{
    if (m_internalUpdate)
        return;
    UpdateRearSealPosition();
    RebuildShapes();
}

void ShapedBagTemplate::on_tearNotchPosSpinBox_valueChanged(double value)
{
    if (m_internalUpdate)
        return;
    // The notch must end within the bag's width: with width 30 and a notch 3 wide, a position of
    // 29 becomes 27.
    m_tearNotchPosition = std::min(float(m_ui->tearNotchPosSpinBox->MetricValue()), m_width - m_tearNotchWidth);
    Q_UNUSED(value);
    // The box is rewritten only if the limit changed the value, so normal typing is not disturbed.
    if (!SameLength(*m_ui->tearNotchPosSpinBox, m_tearNotchPosition))
        ShowLength(*m_ui->tearNotchPosSpinBox, m_tearNotchPosition);
    RefreshArtwork();
}

void ShapedBagTemplate::on_tearNotchWidthSpinBox_valueChanged(double)
{
    if (m_internalUpdate)
        return;
    m_tearNotchWidth = float(m_ui->tearNotchWidthSpinBox->MetricValue());
    RefreshArtwork();
}

void ShapedBagTemplate::on_tearNotchHeightSpinBox_valueChanged(double)
{
    if (m_internalUpdate)
        return;
    m_tearNotchHeight = float(m_ui->tearNotchHeightSpinBox->MetricValue());
    RefreshArtwork();
}

void ShapedBagTemplate::on_tearNotchShapeCombo_currentIndexChanged(int index)
{
    if (m_internalUpdate)
        return;
    // Index 1 is shape 2 and anything else is shape 1, the reverse of the mapping in
    // ShowParameters.
    m_tearNotchShape = index == 1 ? 2 : 1;
    RefreshArtwork();
}

void ShapedBagTemplate::on_tearGroup_toggled(bool on)
{
    if (m_internalUpdate)
        return;
    m_tearNotchesActive = on;
    RefreshArtwork();
}

void ShapedBagTemplate::on_pegGroup_toggled(bool on)
{
    if (m_internalUpdate)
        return;
    m_pegHoleActive = on;
    RefreshArtwork();
}

void ShapedBagTemplate::on_pegStyleCombo_currentIndexChanged(int index)
{
    if (m_internalUpdate)
        return;
    // One row for each peg style, width first and then height, in millimetres.
    static const float sizes[4][2] = {{10.0f, 10.0f}, {25.4f, 9.5f}, {25.4f, 6.35f}, {25.4f, 7.9f}};
    // A combo without a selection reports -1, which would read outside the table.
    if (index < 0 || index > 3)
        return;
    m_pegShape = index + 1;
    m_pegWidth = sizes[index][0];
    m_pegHeight = sizes[index][1];
    if (m_pegHeight > m_pegPos)
        m_pegPos = 5.0f;
    // ShowLength keeps the three boxes from calling their own handlers, so the artwork is drawn
    // once, below.
    ShowLength(*m_ui->pegPosSpinBox, m_pegPos);
    ShowLength(*m_ui->pegWidth, m_pegWidth);
    ShowLength(*m_ui->pegHeight, m_pegHeight);
    RefreshArtwork();
}

void ShapedBagTemplate::on_pegPosSpinBox_valueChanged(double)
{
    if (m_internalUpdate)
        return;
    m_pegPos = float(m_ui->pegPosSpinBox->MetricValue());
    RefreshArtwork();
}

void ShapedBagTemplate::on_pegWidth_valueChanged(double)
{
    if (m_internalUpdate)
        return;
    m_pegWidth = float(m_ui->pegWidth->MetricValue());
    RefreshArtwork();
}

void ShapedBagTemplate::on_pegHeight_valueChanged(double)
{
    if (m_internalUpdate)
        return;
    m_pegHeight = float(m_ui->pegHeight->MetricValue());
    RefreshArtwork();
}

void ShapedBagTemplate::on_cranulationsGroup_toggled(bool on)
{
    if (m_internalUpdate)
        return;
    m_cranulationsActive = on;
    // Cranulation changes draw the artwork at the full way round the bag, as RebuildShapes does,
    // instead of the usual path length.
    RefreshArtwork(2.0f * (m_width + m_sideDepth));
}

void ShapedBagTemplate::on_cranulationWidthSpinBox_valueChanged(double)
{
    if (m_internalUpdate)
        return;
    m_cranulationWidth = float(m_ui->cranulationWidthSpinBox->MetricValue());
    RefreshArtwork(2.0f * (m_width + m_sideDepth));
}

void ShapedBagTemplate::on_cranulationHeightSpinBox_valueChanged(double)
{
    if (m_internalUpdate)
        return;
    m_cranulationHeight = float(m_ui->cranulationHeightSpinBox->MetricValue());
    RefreshArtwork(2.0f * (m_width + m_sideDepth));
}

void ShapedBagTemplate::on_topFlapAngleSpinBox_valueChanged(int value)
{
    if (m_internalUpdate)
        return;
    // The angle shapes the flap rings, so the model is built again and not merely redrawn.
    m_topFlapAngle = float(value);
    RebuildShapes();
}

void ShapedBagTemplate::on_bottomFlapAngleSpinBox_valueChanged(int value)
{
    if (m_internalUpdate)
        return;
    m_bottomFlapAngle = float(value);
    RebuildShapes();
}

// Shared by the six outline scales and the mid position: 50 percent is stored as 0.5 and the bag
// is rebuilt. The guard sits here, so the handlers that call it need none.
void ShapedBagTemplate::TakeScale(float& factor, double percent)
{
    if (m_internalUpdate)
        return;
    factor = float(percent / 100.0);
    RebuildShapes();
}

void ShapedBagTemplate::on_topShapeXSpinBox_valueChanged(double)
{
    TakeScale(m_topXScale, m_ui->topShapeXSpinBox->value());
}

void ShapedBagTemplate::on_topShapeYSpinBox_valueChanged(double)
{
    TakeScale(m_topYScale, m_ui->topShapeYSpinBox->value());
}

void ShapedBagTemplate::on_midShapeXSpinBox_valueChanged(double)
{
    TakeScale(m_midXScale, m_ui->midShapeXSpinBox->value());
}

void ShapedBagTemplate::on_midShapeYSpinBox_valueChanged(double)
{
    TakeScale(m_midYScale, m_ui->midShapeYSpinBox->value());
}

void ShapedBagTemplate::on_baseShapeXSpinBox_valueChanged(double)
{
    TakeScale(m_baseXScale, m_ui->baseShapeXSpinBox->value());
}

void ShapedBagTemplate::on_baseShapeYSpinBox_valueChanged(double)
{
    TakeScale(m_baseYScale, m_ui->baseShapeYSpinBox->value());
}

void ShapedBagTemplate::on_midShapePosSpinBox_valueChanged(double)
{
    TakeScale(m_midPosPercent, m_ui->midShapePosSpinBox->value());
}

void ShapedBagTemplate::on_resetScalingButton_clicked()
{
    m_topXScale = m_topYScale = m_midXScale = m_midYScale = m_baseXScale = m_baseYScale = 1.0f;
    m_midPosPercent = 0.5f;
    // Without the guard each of the seven boxes could start a rebuild of its own; one follows at
    // the end.
    m_internalUpdate = true;
    for (QDoubleSpinBox* box : {m_ui->topShapeXSpinBox, m_ui->topShapeYSpinBox, m_ui->midShapeXSpinBox,
                                m_ui->midShapeYSpinBox, m_ui->baseShapeXSpinBox, m_ui->baseShapeYSpinBox})
        box->setValue(100.0);
    m_ui->midShapePosSpinBox->setValue(50.0);
    m_internalUpdate = false;
    RebuildShapes();
}

// --- data files -----------------------------------------------------------------------------

void ShapedBagTemplate::on_saveButton_clicked()
{
    SaveBagDataAsked(this, tr("Save Shaped Bag Data"), tr("Shaped Bag Data Files (*.sbd)"));
}

void ShapedBagTemplate::on_loadButton_clicked()
{
    const QString path =
        AskBagDataFile(this, false, tr("Load Shaped Bag Data"), tr("Shaped Bag Data Files (*.sbd)"));
    // An empty path means that no file was chosen.
    if (path.isEmpty())
        return;
    // The file is read into the template only when it is whole; a file of another kind or with
    // values the dialog cannot take puts the design back as it was.
    BagTemplateInfo current;
    // A snapshot taken before the load, used below to undo a file that reads well but holds
    // unusable values.
    FillBagInfo(current);
    bool good = false;
    try {
        good = LoadBagInfoFile(path);
    } catch (const Exception&) {
        good = false;
    }
    if (good) {
        // Width and depth must be above zero, since UpdateRearSealPosition divides by their sum.
        // The height may be 0, as it is normally worked out again from the artwork length. The
        // style limits match the combos, so a rear seal type of 1 to 6 becomes index 0 to 5.
        good = m_templateType == 7 && InLengthRange(m_width, 0.01f) && InLengthRange(m_height, 0.0f)
               && InLengthRange(m_sideDepth, 0.01f) && InLengthRange(m_contentsHeight, 0.01f)
               && InLengthRange(m_artHeight, 0.01f) && InLengthRange(m_topSealHeight, 0.0f)
               && InLengthRange(m_bottomSealHeight, 0.0f) && InLengthRange(m_rearSealWidth, 0.0f)
               && m_topFlapStyle >= 0 && m_topFlapStyle <= 2 && m_topSealStyle >= 0 && m_topSealStyle <= 4
               && m_bottomSealStyle >= 0 && m_bottomSealStyle <= 4 && m_rearSealType >= 1 && m_rearSealType <= 6
               && std::isfinite(m_contentsOffset) && std::isfinite(m_rearSealOffsetPosition);
        if (!good)
            ApplyBagInfo(current);
    }
    // Has to come after the check above: it sets the template type to 7, which would hide the type
    // read from the file.
    KeepShapedBagSettings();
    if (!good) {
        Prompt::Warning(this, tr("Load Bag Data Failed"), tr("Failed to load the requested bag data file."));
        return;
    }
    // The dialog has one flap style for both ends, so the bottom takes the top's style whatever
    // the file held.
    m_bottomFlapStyle = m_topFlapStyle;
    // Tells Initialise to keep the outlines the design stores. It is cleared straight afterwards,
    // so a later reset reads the outline files again.
    m_loaded = true;
    Initialise();
    m_loaded = false;
    // The height follows from the stored artwork length; one too short for the depth keeps the
    // stored height rather than making the bag flat.
    const float x = (m_artHeight - (m_contentsHeight + m_topSealHeight + m_bottomSealHeight)) / 2.0f;
    const float d = m_sideDepth / 2.0f;
    // For an artwork length of 165, contents and seals of 140 and a depth of 15, x is 12.5 and d
    // is 7.5, and the height becomes 160. A length of 150 gives x = 5, less than d, and the stored
    // height remains.
    if (x > d)
        m_height = m_contentsHeight + m_topSealHeight + m_bottomSealHeight + 2.0f * std::sqrt(x * x - d * d);
    ShowLength(*m_ui->heightSpinBox, m_height);
    // Initialise built the bag from the stored height, so it is built again with the derived one.
    RebuildShapes();
    KeepLoadedForm(this);
}

// --- adding the bag -------------------------------------------------------------------------

void ShapedBagTemplate::accept()
{
    // With no model or document there is nothing to add; the dialog closes as accepted and the
    // undo stack stays untouched.
    if (!m_model || !m_document || m_model->meshes.isEmpty()) {
        QDialog::accept();
        return;
    }
    m_model->materials[0] = m_modelMaterial ? *m_modelMaterial : ShapedBagMaterial();
    // Some settings change without a rebuild, and the labels take their sizes and guides from the
    // layout, so both are brought up to date here.
    m_geometry.SetParameters(ShapedBagSettings());
    m_layout = m_geometry.CreateLayout();
    // Mesh 0 is the bag's body; relief and cut-outs are attached to its nodes, not to those of
    // separate seal meshes.
    const uint bodyId = uint(m_model->meshes[0].Id());
    if (m_layoutMaterial) {
        // Worked on as a copy and attached only if it ends up valid, enabled and with a texture.
        Material::ColourSource relief = m_layoutMaterial->Source(2);
        relief.SetTexture(CreateBaseArtworkImage(), 2);
        relief.SetHeightmapScale(1.0f);
        if (relief.valid && relief.textureenabled && relief.HasTexture())
            AddModifierToMeshNodes(m_model, bodyId, relief);
        // The mask is drawn at this point and not earlier, so it has to precede the reading of
        // source 4.
        UpdateCutoutMask();
        const Material::ColourSource opacity = m_layoutMaterial->Source(4);
        if (opacity.valid && opacity.textureenabled && opacity.HasTexture())
            AddModifierToMeshNodes2(m_model, bodyId, opacity);
    }
    // The zipper is a model of its own and is placed for lock type 2 alone. It goes to the middle
    // of the lock: 14 + 12.5 / 2 = 20.25 mm with the default values.
    if (m_lockActive && m_lockType == 2 && m_emptyBounds.valid)
        PlaceZipper(m_lockPos + m_lockHeight / 2.0f, m_emptyBounds.maxima.x(),
                    m_templateFolder + QStringLiteral("/Zipper.var"), QLatin1String(kBodyMeshName));
    m_model->RebuildMeshTrees();

    const QVector<ShapedBagLabel> labels = m_geometry.LabelArguments(m_layout);
    QUndoStack* stack = AppGlobals::UndoStack();
    // The macro joins the model and its labels into one step, so a single undo removes the whole
    // bag. Each path from here must reach endMacro.
    stack->beginMacro(QCoreApplication::translate("TemplateBase", "Add Template"));
    stack->push(new AddModel(m_document, *m_model, AddModel::Placement::BesideScene));
    // push runs the command at once, so the new model is already the last in the document.
    const int index = m_document->models.size() - 1;
    for (const ShapedBagLabel& l : labels) {
        // Fetched again on each pass, so no reference is held across a push that may change the
        // list of models.
        const Model& added = m_document->models[index];
        // A label that names a node the model does not have is left out, and the others are still
        // added.
        if (l.nodeIndex < 0 || l.nodeIndex >= added.nodes.size())
            continue;
        stack->push(new AddLabel(m_document, index, l.name,
                                 l.kind, {uint(added.nodes[l.nodeIndex].Id())}, l.overlapRight, l.width, l.height,
                                 l.gapJumpingDistance, l.rearFlapSize, l.rearFlapType, l.rearFlapOffset,
                                 l.artworkHeightOffset, l.templateWidth, l.templateHeight, l.templateDepth,
                                 l.longLapSize, l.horizGuides, l.vertGuides, l.cartonGuides, l.shrinkGuides));
    }
    stack->endMacro();
    StoreTemplateGeometry(this, QLatin1String(kShapedBagGeometryKey));
    QDialog::accept();
}

} // namespace ka

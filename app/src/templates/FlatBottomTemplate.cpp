/*
 * Runs the dialog for a flat bottom bag: it loads one of three fill type models, fits it to the
 * entered sizes, draws the flat web and keeps the bag's features. Each size slot checks its field,
 * updates the derived lengths, lays out the artwork and then refreshes the preview and the web
 * drawing. Changing the fill type or loading a record replays these steps with m_loading set, so
 * the refresh is left to the end. m_keepParameters lets the features survive the Reset() in
 * between, and m_internalUpdate marks field changes made by the code.
 */
#include "templates/FlatBottomTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "model/UVDataWriter.h"
#include "view/MatPreview.h"

#include <QButtonGroup>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Indexed by fill type: 0 medium, 1 light, 2 full. The layout files below are indexed by artwork
// layout, so the order of the combo entries must match both lists.
const char* const kFlatBottomFiles[] = {"/Flat Bottom Bag.tpm", "/Flat Bottom Bag 01.var", "/Flat Bottom Bag 02.var"};
const char* const kFlatBottomLayoutFiles[] = {"/Flat Bottom Bag UV01.var", "/Flat Bottom Bag UV02.var"};
constexpr int kFlatBottomKind = 8;
constexpr float kFlatBottomOrigSidePanel = 90.0f;
// The side panel (gusset) width per millimetre of base depth.
constexpr float kFlatBottomSidePerDepth = 0.927f;
// Passed to TakeLength() by the size slots, which have no fixed upper limit; the message beside it
// is therefore empty.
constexpr double kFlatBottomNoLimit = 1e30;

const QString& FlatBottomGeometryKey()
{
    static const QString key = QStringLiteral("Templates/FlatBottomGeom");
    return key;
}

} // namespace

FlatBottomTemplate::FlatBottomTemplate(const QSharedPointer<Document>& document, bool rearSeam,
                                       const QByteArray& bagData, int bagDataIndex, QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
{
    Q_UNUSED(rearSeam);
    // Named before the form connects the slots by name, so the notch location reaches its slot once.
    m_notchBGroup = new QButtonGroup(this);
    m_notchBGroup->setObjectName(QStringLiteral("m_notchBGroup"));
    setupUi(this);
    PrepareTemplateWindow(this, FlatBottomGeometryKey());

    // Sizes that belong to the model of fill type 0. m_origHeight changes with the fill type and
    // must match the loaded file, because Initialise() and the height check calculate with it.
    m_origWidth = 165.0f;
    m_origHeight = 310.0f;
    m_origDepth = 97.0f;
    m_origSidePanelDepth = kFlatBottomOrigSidePanel;
    m_templateType = kFlatBottomKind;
    m_bagDataIndex = bagDataIndex;
    Reset();

    ShowInchDecimals({widthSpinBox, heightSpinBox, depthSpinBox, topSealSpinBox});
    m_templateName = tr("Flat Bottom Bag Template");
    templateNameLabel->setText(m_templateName);
    setWindowTitle(tr("Flat Bottom Bag Template"));
    bottomSealFrame->hide();
    leftSealFrame->hide();
    rightSealFrame->hide();
    rearSealFrame->hide();
    fillFrame->hide();
    cranulationsGroup->hide();
    topSealStyleCombo->hide();
    topSeamStyleLabel->hide();
    option2Label->hide();
    option2Combo->hide();
    tearNotchPosLabel->setText(tr("V Position"));
    label_36->setText(tr("Main Panel Spacing"));
    additionalOptionLabel->setText(tr("Side Panel Spacing"));

    m_notchBGroup->setExclusive(true);
    m_notchBGroup->addButton(leftNotchRadio);
    m_notchBGroup->addButton(rightNotchRadio);
    m_notchBGroup->addButton(bothNotchRadio);

    // Filling a combo box changes its current index and so reaches the slots; the flag marks these
    // changes as the dialog's own.
    m_internalUpdate = true;
    option1Label->setText(tr("Fill Type"));
    option1Combo->clear();
    option1Combo->addItems({tr("Medium"), tr("Light"), tr("Full")});
    layoutCombo->clear();
    layoutCombo->addItems({tr("Horizontal Front-Base-Back"), tr("Horizontal Front-Back-Base")});
    m_internalUpdate = false;

    // Must be set before FillTypeFile(), which puts the folder in front of the file name.
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
    m_templateFile = FillTypeFile(0);
    if (bagData.isEmpty() || bagDataIndex < 0)
        Initialise();
    else
        LoadFromData(bagData);
}

FlatBottomTemplate::~FlatBottomTemplate() = default;

// Values outside the list are pulled to its ends, so -1 gives the first file and 5 the third.
QString FlatBottomTemplate::FillTypeFile(int fillType) const
{
    return m_templateFolder + QLatin1String(kFlatBottomFiles[std::clamp(fillType, 0, 2)]);
}

// Returns the bag to its defaults without loading a model; callers follow it with Initialise() or
// SelectTemplateFile(). The features are spared while m_keepParameters is set. The material
// pointers are cleared after the delete so that a second Reset() does not free them again.
void FlatBottomTemplate::Reset()
{
    if (!m_keepParameters)
        ResetBagFeatures();
    delete m_modelMaterial;
    m_modelMaterial = nullptr;
    delete m_layoutMaterial;
    m_layoutMaterial = nullptr;
    m_templateType = kFlatBottomKind;
    SetBagDefaults();
}

// Front, back and base with two gaps. With flat height 322, spacing 5 and depth 97 this is 644 +
// 10 + 97 = 751.
float FlatBottomTemplate::WebLength() const
{
    return 2.0f * m_flatHeight + 2.0f * m_mainPanelSpacer + m_sideDepth;
}

// The main panel, two side panels with a gap, and the offset both above and below them. With width
// 165, offset 10, side panels of 90 and a gap of 5 this is 165 + 20 + 180 + 5 = 370.
float FlatBottomTemplate::WebDepth() const
{
    return m_width + 2.0f * m_sidePanelOffset + 2.0f * m_sidePanelDepth + m_sidePanelSpacer;
}

// Only the length is cut to whole millimetres: 751.6 becomes 751, while the depth keeps its
// fraction.
QSizeF FlatBottomTemplate::ArtworkSize() const
{
    return QSizeF(std::trunc(WebLength()), WebDepth());
}

// Derived from the width and the side panel depth, so it has to be called again after either
// changes; the size slots and CreateLayout() do so.
void FlatBottomTemplate::UpdateUnfoldedHeight()
{
    m_unfoldedHeightAddition = (m_width + 2.0f * m_sidePanelDepth) * m_sidePanelScale;
}

void FlatBottomTemplate::RelayoutArtwork()
{
    UpdatePanels();
}

// Lays out the panels along the web, where the main panel spacing lies. AdjustModelVertices() does
// the same across the web, where the side panel spacing lies, so each spacing slot needs just one
// of the two.
void FlatBottomTemplate::UpdatePanels()
{
    LayoutBagArtwork(m_artLayout);
}

void FlatBottomTemplate::AdjustModelVertices()
{
    LayoutBagArtworkVertical();
}

void FlatBottomTemplate::Initialise()
{
    // The model's height follows the flat height through the fill type's model.
    m_height = m_origHeight / 322.0f * m_flatHeight;
    // ShapeBagMesh() reports through m_model: a pointer that is null or unchanged means no new
    // model came, and the dialog then reports the missing template instead of filling the form.
    const Model* before = m_model;
    ShapeBagMesh();
    if (!m_model || m_model == before || !TemplateReady()) {
        ReportMissingTemplate(this, cancelButton);
        return;
    }
    m_layoutScene = ShowModelWithNewLayout(this, previewLayout, layoutGraphicsView, m_layoutScene);
    m_webItem = nullptr;
    CreateLayout();

    // The fields are filled under the flag so that showing the stored values does not run the
    // slots that would store them again.
    m_internalUpdate = true;
    topSealSpinBox->SetMetricValue(m_topSealHeight);
    widthSpinBox->SetMetricValue(m_width);
    heightSpinBox->SetMetricValue(m_flatHeight);
    depthSpinBox->SetMetricValue(m_sideDepth);
    tearGroup->setChecked(m_tearNotchesActive);
    tearNotchPosSpinBox->SetMetricValue(m_tearNotchPosition);
    tearNotchWidthSpinBox->SetMetricValue(m_tearNotchWidth);
    tearNotchHeightSpinBox->SetMetricValue(m_tearNotchHeight);
    pegGroup->setChecked(m_pegHoleActive);
    pegPosSpinBox->SetMetricValue(m_pegPos);
    pegWidth->SetMetricValue(m_pegWidth);
    pegHeight->SetMetricValue(m_pegHeight);
    lockGroup->setChecked(m_lockActive);
    lockPosSpinBox->SetMetricValue(m_lockPos);
    lockHeightSpinBox->SetMetricValue(m_lockHeight);
    option1Combo->setCurrentIndex(m_fillType);
    layoutCombo->setCurrentIndex(m_artLayout);
    additionalOptionSpinBox->SetMetricValue(m_sidePanelSpacer);
    gussetSpinBox->SetMetricValue(m_mainPanelSpacer);
    // The location buttons show the location the record holds.
    QRadioButton* location = m_tearNotchLocation == 1 ? leftNotchRadio : m_tearNotchLocation == 2 ? rightNotchRadio
                                                                                                  : bothNotchRadio;
    location->setChecked(true);
    m_internalUpdate = false;
}

void FlatBottomTemplate::CreateLayout()
{
    if (!m_layoutScene)
        return;
    m_layoutScene->clear();
    // clear() has deleted the scene's items, so the old pointer must not be kept.
    m_webItem = nullptr;
    UpdateUnfoldedHeight();
    m_crossLines.clear();
    m_alongLines.clear();

    const float w = m_width, f = m_flatHeight, d = m_sideDepth, t = m_topSealHeight;
    const float m = m_mainPanelSpacer, s = m_sidePanelSpacer, o = m_sidePanelOffset, g = m_sidePanelDepth;
    const float L = WebLength(), A = WebDepth();
    const float sideTop = w + o, sideBottom = w + o + 2.0f * g + s;
    QVector<float> mainXs, sideXs;
    float alongFrom = 0.0f, alongTo = 0.0f;
    int redA = 0, redB = 0;
    // Front, back, base. With f 322, m 5, d 97 and t 40 the lines are at 282, 322, 327, 367, 649
    // and 654, and the base fills the rest up to 751. The top seals face each other across the
    // gap.
    if (m_artLayout == 1) {
        mainXs = {f - t, f, f + m, f + m + t, 2.0f * f + m, 2.0f * f + 2.0f * m};
        sideXs = {f - t};
        alongFrom = 0.0f, alongTo = f - t;
        redA = 0, redB = 3;
    } else {
        // Front, base, back. The same sizes give 40, 322, 327, 424, 429 and 711, with the top
        // seals at the two ends of the web. The side panels lie beside the front without its seal,
        // from 40 to 322.
        mainXs = {t, f, f + m, f + m + d, f + 2.0f * m + d, L - t};
        sideXs = {t, f};
        alongFrom = t, alongTo = f;
        redA = 0, redB = 5;
    }
    for (float x : mainXs)
        m_crossLines.append(QLineF(x, 0.0, x, w));
    for (float x : sideXs)
        m_crossLines.append(QLineF(x, sideTop, x, sideBottom));
    m_alongLines.append(QLineF(0.0, w, L, w));
    for (float y : {w + o, w + o + g, w + o + g + s, w + o + 2.0f * g + s})
        m_alongLines.append(QLineF(alongFrom, y, alongTo, y));

    m_layoutScene->setBackgroundBrush(QColor(240, 240, 240));
    m_webItem = m_layoutScene->addRect(QRectF(0.0, 0.0, L, A), QPen(Qt::black), QBrush(Qt::white));
    m_webItem->setEnabled(false);
    m_webItem->setZValue(0.0);
    const auto add = [this](const QLineF& line, const QColor& colour) {
        QGraphicsLineItem* item = m_layoutScene->addLine(line, QPen(colour));
        item->setEnabled(false);
        item->setZValue(5.0);
    };
    // The red lines mark the inner edges of the two top seals. redA and redB index m_crossLines,
    // which works because the main panel lines are appended before the side panel lines.
    for (int i = 0; i < m_crossLines.size(); ++i)
        add(m_crossLines[i], i == redA || i == redB ? QColor(255, 0, 0) : QColor(Qt::black));
    for (const QLineF& line : m_alongLines)
        add(line, Qt::black);
}

void FlatBottomTemplate::FitLayoutView()
{
    if (!m_layoutScene)
        return;
    m_layoutScene->setSceneRect(m_layoutScene->itemsBoundingRect());
    layoutGraphicsView->fitInView(m_layoutScene->sceneRect(), Qt::KeepAspectRatio);
}

void FlatBottomTemplate::ReCreateLayout()
{
    CreateLayout();
    FitLayoutView();
}

// The first fit uses the size the view has at this moment; the queued one repeats it after layout.
// As the timer has the dialog as its context, it does not fire once the dialog is destroyed.
void FlatBottomTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitLayoutView();
    // The layout view has its final size once the shown dialog is laid out.
    QTimer::singleShot(0, this, [this] { FitLayoutView(); });
}

void FlatBottomTemplate::RefreshArtwork()
{
    const QSizeF size = ArtworkSize();
    CreateLayoutArtwork(float(size.width()), float(size.height()));
}

void FlatBottomTemplate::UpdatePreview()
{
    if (m_preview)
        m_preview->update();
}

void FlatBottomTemplate::RefreshAfterResize()
{
    // While a fill type or a record is being loaded, several size steps follow each other; the
    // loading method refreshes once at the end.
    if (m_loading)
        return;
    if (m_preview)
        m_preview->Refresh(false);
    RefreshArtwork();
    if (m_preview) {
        // The box is emptied and a refit requested, so the preview frames the resized bag and not
        // the old extent.
        m_preview->refitPending = true;
        m_preview->fitBox = AABoundingBox();
        m_preview->update();
    }
    ReCreateLayout();
    m_model->RebuildMeshTrees();
    UpdateZipper();
}

void FlatBottomTemplate::on_topSealSpinBox_editingFinished()
{
    // The seal may take at most a quarter of the bag's height, as the message says.
    if (HandlersBlocked())
        return;
    // The limit is measured on the model's height and not on the flat height in the field: a flat
    // height of 322 with the first fill type gives 310, so the seal may be 77.5 at most.
    if (BeyondLimit(*topSealSpinBox, 0.25 * m_height)) {
        // Raised before the message opens, because the field then loses the focus and emits
        // editingFinished a second time.
        m_internalUpdate = true;
        Prompt::Warning(this, tr("Error: Value too large"),
                        tr("Top Seal cannot be adjusted to more than 25% of the total height!"));
        topSealSpinBox->SetMetricValue(m_topSealHeight);
        m_internalUpdate = false;
        return;
    }
    if (!TakeLength(this, *topSealSpinBox, m_topSealHeight, kFlatBottomNoLimit, QString()))
        return;
    FitTopSeal();
    UpdateUnfoldedHeight();
    UpdatePanels();
    AdjustModelVertices();
    if (m_loading)
        return;
    if (m_preview)
        m_preview->Refresh(false);
    RefreshArtwork();
    UpdatePreview();
    ReCreateLayout();
    UpdateZipper();
}

void FlatBottomTemplate::on_widthSpinBox_editingFinished()
{
    // Read before the new width is taken. The factor is the new width over the model's present
    // extent, so 165 to 200 scales by 1.212; an extent of 0 skips the scaling.
    const float old = BoxExtent(m_emptyBounds, 0);
    if (HandlersBlocked() || !TakeLength(this, *widthSpinBox, m_width, kFlatBottomNoLimit, QString()))
        return;
    if (old > 0.0f)
        ScaleModel(m_width / old, 1.0f, 1.0f);
    UpdateUnfoldedHeight();
    AdjustModelVertices();
    RefreshAfterResize();
}

void FlatBottomTemplate::on_heightSpinBox_editingFinished()
{
    if (HandlersBlocked())
        return;
    // The top seal keeps its quarter of the bag: a lower bag would turn inside out.
    const double needed = 4.0 * m_topSealHeight * 322.0 / m_origHeight;
    // This turns the quarter rule round to the flat height. A seal of 40 with a model height of
    // 310 needs 4 * 40 * 322 / 310 = 166.2. An unchanged field passes unchecked, and the tolerance
    // allows for the rounding of the shown value.
    if (!SameLength(*heightSpinBox, m_flatHeight) &&
        heightSpinBox->MetricValue() + LengthTolerance(*heightSpinBox) < needed) {
        m_internalUpdate = true;
        Prompt::Warning(this, tr("Error: Value too large"),
                        tr("Height cannot be adjusted to less than four times the top seal height!"));
        heightSpinBox->SetMetricValue(m_flatHeight);
        m_internalUpdate = false;
        return;
    }
    if (!TakeLength(this, *heightSpinBox, m_flatHeight, kFlatBottomNoLimit, QString()))
        return;
    // Set before FitTopSeal(), so that the seal is fitted to the new height. There is no
    // ScaleModel() call here, unlike for width and depth.
    m_height = m_origHeight / 322.0f * m_flatHeight;
    UpdateUnfoldedHeight();
    FitTopSeal();
    UpdatePanels();
    RefreshAfterResize();
}

void FlatBottomTemplate::on_depthSpinBox_editingFinished()
{
    const float old = BoxExtent(m_emptyBounds, 2);
    if (HandlersBlocked() || !TakeLength(this, *depthSpinBox, m_sideDepth, kFlatBottomNoLimit, QString()))
        return;
    // The model's third axis is scaled to the side panel width and not to the entered depth: a
    // depth of 120 gives 0.927 * 120 = 111.24.
    m_sidePanelDepth = kFlatBottomSidePerDepth * m_sideDepth;
    UpdateUnfoldedHeight();
    if (old > 0.0f)
        ScaleModel(1.0f, 1.0f, m_sidePanelDepth / old);
    UpdatePanels();
    AdjustModelVertices();
    RefreshAfterResize();
}

void FlatBottomTemplate::on_gussetSpinBox_valueChanged(double value)
{
    Q_UNUSED(value);
    if (HandlersBlocked())
        return;
    m_mainPanelSpacer = float(gussetSpinBox->MetricValue());
    ReCreateLayout();
    UpdatePanels();
}

void FlatBottomTemplate::on_additionalOptionSpinBox_valueChanged(double value)
{
    Q_UNUSED(value);
    if (HandlersBlocked())
        return;
    m_sidePanelSpacer = float(additionalOptionSpinBox->MetricValue());
    ReCreateLayout();
    AdjustModelVertices();
}

void FlatBottomTemplate::on_layoutCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked() || index < 0 || index > 1)
        return;
    // Each layout's coordinates come whole from its file; an unreadable file keeps the layout shown.
    const QString file = m_templateFolder + QLatin1String(kFlatBottomLayoutFiles[index]);
    UVDataWriter layout;
    // Loading comes before any change to the dialog's state, so after a failure the combo box is
    // simply set back to m_artLayout.
    try {
        LoadSingleObject(file, layout);
    } catch (const Exception& e) {
        m_internalUpdate = true;
        layoutCombo->setCurrentIndex(m_artLayout);
        m_internalUpdate = false;
        Prompt::Warning(this, tr("Template File Error"), file + QLatin1Char('\n') + e.Message());
        return;
    }
    m_artLayout = index;
    Mesh& mesh = m_model->meshes[0];
    if (!mesh.textureCoords.isEmpty()) {
        const QVector<QVector3D> uvs = layout.UVs();
        QVector<QVector3D>& target = mesh.textureCoords[0];
        // Copies as many coordinates as both lists hold; if the file has fewer, the remaining ones
        // keep their values.
        for (int i = 0; i < std::min(uvs.size(), target.size()); ++i)
            target[i] = uvs[i];
    }
    SetFlatBottomModelBreaks(m_artLayout);
    if (m_preview)
        m_preview->Refresh(false);
    // Stored while texture set 0 still holds the file's coordinates, before the two layout steps
    // below fit them to the current sizes.
    StoreReferenceUVs();
    UpdatePanels();
    AdjustModelVertices();
    if (m_loading)
        return;
    if (m_preview)
        m_preview->Refresh(false);
    RefreshArtwork();
    UpdatePreview();
    ReCreateLayout();
    UpdateZipper();
}

void FlatBottomTemplate::on_option1Combo_currentIndexChanged(int index)
{
    if (HandlersBlocked() || index < 0 || index > 2)
        return;
    m_fillType = index;
    ChangeFillType();
}

// Swaps the model and keeps the user's work: sizes and layout are saved, the new fill type's model
// is loaded, then the size slots run as if the values had been typed. m_keepParameters preserves
// the features through Reset(), and m_loading holds back the refreshes. Both flags must be cleared
// on every way out, including the one for a missing file.
void FlatBottomTemplate::ChangeFillType()
{
    m_keepParameters = true;
    m_loading = true;
    // Read in millimetres before Reset() and the loading of the new model replace them with
    // defaults.
    const double width = widthSpinBox->MetricValue(), height = heightSpinBox->MetricValue();
    const double depth = depthSpinBox->MetricValue(), top = topSealSpinBox->MetricValue();
    const int fillType = m_fillType, artLayout = m_artLayout;

    Reset();
    m_fillType = fillType;
    // The model files are laid out for layout 0; the layout the user had is applied afterwards by
    // its own slot.
    m_artLayout = 0;
    SelectTemplateFile(fillType, false);
    if (m_templateMissing) {
        m_keepParameters = m_loading = false;
        return;
    }
    widthSpinBox->SetMetricValue(width);
    heightSpinBox->SetMetricValue(height);
    depthSpinBox->SetMetricValue(depth);
    topSealSpinBox->SetMetricValue(top);
    // Called directly because setting a field from code does not emit editingFinished. The top
    // seal comes after the height, since its limit is a quarter of the height set there.
    on_widthSpinBox_editingFinished();
    on_heightSpinBox_editingFinished();
    on_depthSpinBox_editingFinished();
    on_topSealSpinBox_editingFinished();
    on_layoutCombo_currentIndexChanged(artLayout);
    // The layout slot has already run; the flag keeps this from running it again.
    m_internalUpdate = true;
    layoutCombo->setCurrentIndex(m_artLayout);
    m_internalUpdate = false;

    m_keepParameters = m_loading = false;
    RefreshArtwork();
    ReCreateLayout();
    m_model->RebuildMeshTrees();
    UpdateZipper();
    if (m_preview) {
        m_preview->Refresh(false);
        m_preview->update();
    }
}

void FlatBottomTemplate::FeatureChanged()
{
    RefreshArtwork();
    UpdatePreview();
}

// T is deduced from both arguments, so callers convert the double of MetricValue() to float;
// without that the call would not compile.
template <typename T> void FlatBottomTemplate::StoreFeature(T& field, T value)
{
    if (HandlersBlocked())
        return;
    field = value;
    FeatureChanged();
}

void FlatBottomTemplate::on_tearGroup_toggled(bool on)
{
    StoreFeature(m_tearNotchesActive, on);
}

void FlatBottomTemplate::on_tearNotchPosSpinBox_valueChanged(double)
{
    if (HandlersBlocked())
        return;
    // The notch stays inside the top seal.
    m_tearNotchPosition = float(tearNotchPosSpinBox->MetricValue());
    // The position is the middle of the notch, so half its height must still fit. With a seal of
    // 40 and a notch 6 high, 38 is set back to 37 and shown in the field.
    if (m_tearNotchPosition + m_tearNotchHeight / 2.0f > m_topSealHeight) {
        m_tearNotchPosition = m_topSealHeight - m_tearNotchHeight / 2.0f;
        m_internalUpdate = true;
        tearNotchPosSpinBox->SetMetricValue(m_tearNotchPosition);
        m_internalUpdate = false;
    }
    FeatureChanged();
}

void FlatBottomTemplate::on_tearNotchWidthSpinBox_valueChanged(double)
{
    StoreFeature(m_tearNotchWidth, float(tearNotchWidthSpinBox->MetricValue()));
}

void FlatBottomTemplate::on_tearNotchHeightSpinBox_valueChanged(double)
{
    StoreFeature(m_tearNotchHeight, float(tearNotchHeightSpinBox->MetricValue()));
}

void FlatBottomTemplate::on_tearNotchShapeCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    // The second entry is stored as 2 and anything else, including no selection, as 1.
    m_tearNotchShape = index == 1 ? 2 : 1;
    FeatureChanged();
}

void FlatBottomTemplate::on_m_notchBGroup_buttonClicked(int id)
{
    Q_UNUSED(id);
    if (HandlersBlocked())
        return;
    // Stored as 1 for left, 2 for right and 3 for both, the codes Initialise() uses to choose the
    // button again.
    m_tearNotchLocation = leftNotchRadio->isChecked() ? 1 : rightNotchRadio->isChecked() ? 2 : 3;
    FeatureChanged();
}

void FlatBottomTemplate::on_pegGroup_toggled(bool on)
{
    StoreFeature(m_pegHoleActive, on);
}

void FlatBottomTemplate::on_pegStyleCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    static const float sizes[][2] = {{10.0f, 10.0f}, {25.4f, 9.5f}, {25.4f, 6.35f}, {25.4f, 7.9f}};
    // Shapes count from 1 while the combo box counts from 0. Each style brings its own width and
    // height: index 1 stores shape 2 at 25.4 by 9.5.
    m_pegShape = index + 1;
    if (index < 0 || index > 3)
        return;
    m_pegWidth = sizes[index][0];
    m_pegHeight = sizes[index][1];
    // A position smaller than the hole's height is replaced by 8: position 5 with the last style,
    // 7.9 high, becomes 8.
    if (m_pegPos < m_pegHeight)
        m_pegPos = 8.0f;
    m_internalUpdate = true;
    pegPosSpinBox->SetMetricValue(m_pegPos);
    pegWidth->SetMetricValue(m_pegWidth);
    pegHeight->SetMetricValue(m_pegHeight);
    m_internalUpdate = false;
    FeatureChanged();
}

void FlatBottomTemplate::on_pegPosSpinBox_valueChanged(double)
{
    StoreFeature(m_pegPos, float(pegPosSpinBox->MetricValue()));
}

void FlatBottomTemplate::on_pegWidth_valueChanged(double)
{
    StoreFeature(m_pegWidth, float(pegWidth->MetricValue()));
}

void FlatBottomTemplate::on_pegHeight_valueChanged(double)
{
    StoreFeature(m_pegHeight, float(pegHeight->MetricValue()));
}

void FlatBottomTemplate::on_lockGroup_toggled(bool on)
{
    // The lock slots refresh the artwork only when the store method reports that it took the
    // value.
    if (StoreLockActive(on))
        FeatureChanged();
}

void FlatBottomTemplate::on_lockStyleComboBox_currentIndexChanged(int index)
{
    if (StoreLockType(index))
        FeatureChanged();
}

void FlatBottomTemplate::on_lockPosSpinBox_valueChanged(double)
{
    if (StoreLockPosition(float(lockPosSpinBox->MetricValue())))
        FeatureChanged();
}

void FlatBottomTemplate::on_lockHeightSpinBox_valueChanged(double)
{
    if (StoreLockHeight(float(lockHeightSpinBox->MetricValue())))
        FeatureChanged();
}

void FlatBottomTemplate::on_resetButton_clicked()
{
    if (m_templateMissing)
        return;
    if (!ResetAllowed(this))
        return;
    // Fill type, reference height and file belong together and are set back as one; Initialise()
    // would otherwise fit the first model with another type's height.
    m_fillType = 0;
    m_artLayout = 0;
    m_origHeight = 310.0f;
    m_templateFile = FillTypeFile(0);
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

// Shared by the data passed to the constructor and by the load button; the caller supplies the
// reading as load. Reset() runs first, so a refused record leaves defaults behind and the dialog
// stays usable.
void FlatBottomTemplate::ApplyRecord(const std::function<bool()>& load)
{
    QStringList files;
    // The list holds paths with a leading slash; the record check is given the bare names.
    for (const char* file : kFlatBottomFiles)
        files << QLatin1String(file).mid(1);
    Reset();
    if (!ApplyBagRecord(this, load, kFlatBottomKind, files)) {
        // The defaults set before the load are shown again.
        m_fillType = m_artLayout = 0;
        m_origHeight = 310.0f;
        m_templateFile = FillTypeFile(0);
        Initialise();
        return;
    }
    // The bag has three fill types and two artwork layouts.
    m_fillType = std::min(m_fillType, 2);
    m_artLayout = std::min(m_artLayout, 1);
    // The model of the record's fill type is loaded directly, so the record's spacings stay.
    static const float heights[] = {310.0f, 322.0f, 298.0f};
    m_templateFile = FillTypeFile(m_fillType);
    m_origHeight = heights[m_fillType];
    const int artLayout = m_artLayout;
    // Initialise() shows the model in layout 0, the one its file holds. The record's layout is
    // kept aside and applied afterwards.
    m_artLayout = 0;
    m_keepParameters = true;
    m_loading = true;
    Initialise();
    m_loading = false;
    m_keepParameters = false;
    if (m_templateMissing)
        return;
    // Only layout 1 needs its coordinates loaded. m_loading is already cleared, so the slot
    // refreshes the preview itself; if its file cannot be read, m_artLayout stays 0 and the combo
    // box below shows that.
    if (artLayout == 1)
        on_layoutCombo_currentIndexChanged(1);
    m_internalUpdate = true;
    layoutCombo->setCurrentIndex(m_artLayout);
    m_internalUpdate = false;
    ReCreateLayout();
    RefreshArtwork();
}

void FlatBottomTemplate::LoadFromData(const QByteArray& bagData)
{
    ApplyRecord([&] { return LoadBagInfo(bagData); });
}

void FlatBottomTemplate::on_loadButton_clicked()
{
    if (m_templateMissing)
        return;
    const QString path = AskBagDataFile(this, false, tr("Load Flat Bottom Bag Data"),
                                        tr("Flat Bottom Bag Data Files (*.fbd)"));
    // An empty path means that no file was chosen, and the bag stays as it is.
    if (path.isEmpty())
        return;
    ApplyRecord([&] { return LoadBagInfoFile(path); });
    // The file's values, or the defaults a refused file leaves.
    KeepLoadedForm(this);
}

void FlatBottomTemplate::on_saveButton_clicked()
{
    if (m_templateMissing)
        return;
    SaveBagDataAsked(this, tr("Save Flat Bottom Bag Data"), tr("Flat Bottom Bag Data Files (*.fbd)"));
}

void FlatBottomTemplate::accept()
{
    // Without a template model there is nothing to add, so the dialog stays open and can be left
    // through Cancel.
    if (m_templateMissing)
        return;
    CreateBagModel(true);
    StoreTemplateGeometry(this, FlatBottomGeometryKey());
    QDialog::accept();
}

} // namespace ka

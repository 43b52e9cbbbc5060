/*
 * Runs the stand-up pouch dialog: loads a pouch model, re-maps it to the sizes and seals typed in,
 * draws the flat web and its artwork, and creates the bag model on accept. Size and seal handlers
 * check the entry, re-map inside Reshape with the artwork deferred, then draw through Reshaped;
 * feature handlers store a value and redraw the artwork. A new bottom or corner style swaps the
 * model file and replays the sizes through those same handlers. Three flags steer this:
 * m_internalUpdate marks the dialog's own writes to its boxes, m_refreshSuppressed holds back
 * drawing, and m_keepParameters lets features survive a Reset.
 */
#include "templates/SUPouchTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/DoubleSpinBox.h"
#include "dialogs/prompt/Prompt.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "view/MatPreview.h"

#include <QSettings>
#include <QStringList>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QShowEvent>

#include <algorithm>
#include <functional>

namespace ka {

namespace {

// The constructor restores the window under this key and accept stores it there, so both must use
// the same one.
const char* const kGeometryKey = "Templates/SUPouchGeom";
constexpr int kPouchKind = 1;

struct PegPreset {
    float width, height;
};
// The position in this table is the pegStyleCombo index, so the order must follow the combo's
// entries. Sizes are metric, as SetMetricValue takes them.
const PegPreset kPegPresets[] = {{10.0f, 10.0f}, {25.4f, 9.5f}, {25.4f, 6.35f}, {25.4f, 7.9f}};

} // namespace

SUPouchTemplate::SUPouchTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                                 int bagDataIndex, QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
{
    // The tear-notch buttons' group is one of the dialog's objects, so its slot is connected by
    // name with the form's, once for the life of the dialog.
    m_buttonGroup.setParent(this);
    // Parent and name must both be set before setupUi, which connects slots by looking up the
    // dialog's children by object name. Set later, or under another name,
    // on_m_notchBGroup_buttonClicked would not be connected.
    m_buttonGroup.setObjectName(QStringLiteral("m_notchBGroup"));
    setupUi(this);
    m_buttonGroup.setExclusive(true);
    m_buttonGroup.addButton(leftNotchRadio);
    m_buttonGroup.addButton(rightNotchRadio);
    m_buttonGroup.addButton(bothNotchRadio);

    PrepareTemplateWindow(this, QLatin1String(kGeometryKey));

    m_origWidth = 140.0f;
    m_origHeight = 165.0f;
    m_hasRearSeam = rearSeam;
    m_templateType = kPouchKind;
    // Editing needs both a record and a valid index. With either missing the index becomes -1 and
    // the dialog starts with a default pouch through Initialise.
    const bool editing = !bagData.isEmpty() && bagDataIndex >= 0;
    m_editModelIndex = editing ? bagDataIndex : -1;

    Reset();
    m_templateName = tr("Stand Up Pouch Template");
    templateNameLabel->setText(m_templateName);
    ShowInchDecimals({widthSpinBox, heightSpinBox, topSealSpinBox, bottomSealSpinBox, leftSealSpinBox,
                      rightSealSpinBox});
    // Only the top seal has a choice of style.
    for (QWidget* widget : std::initializer_list<QWidget*>{bottomSeamStyleLabel, leftSeamStyleLabel,
                                                           rightSeamStyleLabel, bottomSealStyleCombo,
                                                           leftSealStyleCombo, rightSealStyleCombo})
        widget->hide();
    // 1 lays the web out top to bottom; 2 makes CreateLayout swap its axes.
    m_artLayoutDirection = 1;
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
    m_templateFile = m_templateFolder + QStringLiteral("/Stand Up Pouch.tpm");

    if (editing)
        LoadFromData(bagData);
    else
        Initialise();
}

SUPouchTemplate::~SUPouchTemplate() = default;

// Sizes go back to the defaults on each call, but the features are spared while m_keepParameters
// is set. A caller that wants to keep the sizes, as ApplyPouchStyle does, must save them first and
// write them back.
void SUPouchTemplate::Reset()
{
    if (!m_keepParameters)
        ResetBagFeatures();
    delete m_modelMaterial;
    // Cleared because Reset runs repeatedly in the life of the dialog; a stale pointer would be
    // deleted a second time.
    m_modelMaterial = nullptr;
    delete m_layoutMaterial;
    m_layoutMaterial = nullptr;
    m_templateType = kPouchKind;
    SetBagDefaults();
}

// Shapes the model first, then draws the artwork, builds the layout scene, and last copies the
// fields into the form. It reads the fields as they stand, so defaults or a record must be in
// place before the call.
void SUPouchTemplate::Initialise()
{
    // A missing or damaged model file is reported here; the dialog then offers only Cancel. The
    // shaping draws the artwork once, at the pouch's own size.
    const Model* before = m_model;
    Reshape([this] { ShapeBagMesh(); });
    // An unchanged model pointer means that no new model was loaded, even though an older one may
    // still be there, so it counts as a failure too.
    if (!m_model || m_model == before || !TemplateReady()) {
        ReportMissingTemplate(this, cancelButton);
        return;
    }
    RefreshArtwork();
    m_layoutScene = ShowModelWithNewLayout(this, previewLayout, layoutGraphicsView, m_layoutScene);
    // The old item belonged to the earlier layout, so the pointer is dropped before CreateLayout
    // sets it for the scene just returned.
    m_webItem = nullptr;
    CreateLayout();

    // The fields are the source here. The flag marks the writes below as the dialog's own, so that
    // the handlers do not take them for user input and store half-copied values.
    m_internalUpdate = true;
    topSealSpinBox->SetMetricValue(m_topSealHeight);
    bottomSealSpinBox->SetMetricValue(m_bottomSealHeight);
    leftSealSpinBox->SetMetricValue(m_leftSealWidth);
    rightSealSpinBox->SetMetricValue(m_rightSealWidth);
    widthSpinBox->SetMetricValue(m_width);
    heightSpinBox->SetMetricValue(m_height);
    topSealStyleCombo->setCurrentIndex(m_topSealStyle);
    bottomSealStyleCombo->setCurrentIndex(m_bottomSealStyle);
    leftSealStyleCombo->setCurrentIndex(m_leftSealStyle);
    rightSealStyleCombo->setCurrentIndex(m_rightSealStyle);
    fillSlider->setValue(int(m_fillAmount * 100.0f));
    gussetSpinBox->SetMetricValue(m_bottomSpacer);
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
    dSealGroup->setChecked(m_dSealsActive);
    dSealPosSpinBox->SetMetricValue(m_dSealPos);
    dSealWidthSpinBox->SetMetricValue(m_dSealWidth);
    dSealHeightSpinBox->SetMetricValue(m_dSealHeight);
    crushGroup->setChecked(m_gussetCrushActive);
    // The field counts shapes from 1 and the combo from 0: shape 3 selects index 2. A field of 0
    // would give -1, so it is raised to the first entry.
    crushShapeCombo->setCurrentIndex(std::max(0, m_gussetCrushShape - 1));
    crushWidthSpinBox->SetMetricValue(m_gussetCrushWidth);
    crushHeightSpinBox->SetMetricValue(m_gussetCrushHeight);
    // After a reset the direction is 0, which lays the artwork out top to bottom as 1 does.
    layoutCombo->setCurrentIndex(m_artLayoutDirection == 2 ? 1 : 0);
    m_internalUpdate = false;
}

// The web is the front panel from 0 to h, the gusset band from h to u, and the back panel, upside
// down, from u to h + u. With h = 165, u = 225 and both seals 10, the lines along it lie at 10,
// 155, 165, 225, 235, 380 and 390.
void SUPouchTemplate::CreateLayout()
{
    if (!m_layoutScene)
        return;
    const float w = m_width, h = m_height, u = m_unfoldedHeightAddition;
    const float t = m_topSealHeight, b = m_bottomSealHeight;
    QVector<float> across{m_leftSealWidth, w - m_rightSealWidth};
    QVector<float> along{t, h - b, h, u, u + b, h + u - t, h + u};
    float webWidth = w, webLength = h + u;
    // Both the lengths and the line sets must be swapped; swapping one alone would put the seal
    // lines on the wrong axis.
    if (m_artLayoutDirection == 2) {
        std::swap(webWidth, webLength);
        std::swap(across, along);
    }
    m_webItem = DrawFlatWeb(*m_layoutScene, webWidth, webLength, across, along);
}

void SUPouchTemplate::ReCreateLayout()
{
    if (!m_layoutScene)
        return;
    CreateLayout();
    FitLayoutView(*m_layoutScene, *layoutGraphicsView);
}

void SUPouchTemplate::showEvent(QShowEvent* event)
{
    // The view gets its final size only when the dialog is shown, so the layout is fitted again
    // here.
    QDialog::showEvent(event);
    if (m_layoutScene)
        FitLayoutView(*m_layoutScene, *layoutGraphicsView);
}

void SUPouchTemplate::RelayoutArtwork()
{
    LayoutBagArtwork(0);
}

void SUPouchTemplate::FitVerticalUVs()
{
    LayoutBagArtworkVertical();
}

// Runs a re-mapping step with the artwork deferred, so that the caller can draw it once
// afterwards. The earlier flag value is put back instead of false, because ApplyPouchStyle holds
// the flag over several nested calls.
void SUPouchTemplate::Reshape(const std::function<void()>& step)
{
    const bool deferred = m_layoutArtworkDeferred;
    m_layoutArtworkDeferred = true;
    step();
    m_layoutArtworkDeferred = deferred;
}

void SUPouchTemplate::RefreshArtwork()
{
    // The size is that of the upright web, width by h + u, even when m_artLayoutDirection is 2;
    // only the drawn layout is turned.
    CreateLayoutArtwork(m_width, m_height + m_unfoldedHeightAddition);
}

void SUPouchTemplate::UpdatePreview()
{
    if (m_preview)
        m_preview->update();
}

// Marks the preview for a new fit and empties the old box before the repaint. Reshaped asks for
// this only when the size changed, not after a seal edit.
void SUPouchTemplate::ReframePreview()
{
    if (!m_preview)
        return;
    m_preview->refitPending = true;
    m_preview->fitBox = AABoundingBox();
    m_preview->update();
}

void SUPouchTemplate::Refuse(DoubleSpinBox* box, float stored, const QString& title, const QString& text)
{
    // Raised before the prompt opens: the box loses focus to it, and Qt then emits editingFinished
    // again, which would bring up the same warning a second time.
    m_internalUpdate = true;
    Prompt::Warning(this, title, text);
    box->SetMetricValue(stored);
    m_internalUpdate = false;
}

// Seals and sizes ------------------------------------------------------------------------------

bool SUPouchTemplate::SealEntry(DoubleSpinBox* box, float& seal, float limit, const QString& text)
{
    // The seal is passed by reference and the limit is a quarter of the size across it: a height
    // of 165 allows 41.25. On false the calling handler stops before any re-mapping.
    return !HandlersBlocked() && TakeLength(this, *box, seal, double(limit), text);
}

// Returns true only when a new size was stored. Blocked, unchanged and refused entries all return
// false and leave the size as it was.
bool SUPouchTemplate::SizeEntry(DoubleSpinBox* box, float& size, float widestSeal, const QString& text)
{
    // editingFinished also comes when the focus merely leaves the box, so an unchanged value must
    // not start a re-mapping.
    if (HandlersBlocked() || SameLength(*box, size))
        return false;
    // A seal may take at most a quarter of the size: a smaller pouch would turn its body inside out.
    if (box->MetricValue() + LengthTolerance(*box) < 4.0 * double(widestSeal)) {
        // With a widest seal of 10 the smallest size is 40. The tolerance lets through a value
        // that falls just short of that by rounding.
        Refuse(box, size, tr("Error: Value too large"), text);
        return false;
    }
    size = float(box->MetricValue());
    return true;
}

// The common end of the seal and size handlers. While ApplyPouchStyle replays them it does
// nothing, and ApplyPouchStyle draws once itself at the end.
void SUPouchTemplate::Reshaped(bool sizeChanged)
{
    if (m_refreshSuppressed)
        return;
    if (m_preview)
        m_preview->Refresh(false);
    if (sizeChanged)
        ReframePreview();
    RefreshArtwork();
    ReCreateLayout();
    UpdateZipper();
}

void SUPouchTemplate::on_topSealSpinBox_editingFinished()
{
    if (!SealEntry(topSealSpinBox, m_topSealHeight, 0.25f * m_height,
                   tr("Top Seal cannot be adjusted to more than 25% of the total height!")))
        return;
    // Top and bottom seals are fitted together in one step, so either handler re-maps both from
    // the stored fields.
    Reshape([this] { FitTopBottomSeals(); });
    Reshaped(false);
}

void SUPouchTemplate::on_bottomSealSpinBox_editingFinished()
{
    if (!SealEntry(bottomSealSpinBox, m_bottomSealHeight, 0.25f * m_height,
                   tr("Bottom Seal cannot be adjusted to more than 25% of the total height!")))
        return;
    Reshape([this] { FitTopBottomSeals(); });
    Reshaped(false);
}

void SUPouchTemplate::on_leftSealSpinBox_editingFinished()
{
    if (!SealEntry(leftSealSpinBox, m_leftSealWidth, 0.25f * m_width,
                   tr("Left Seal cannot be adjusted to more than 25% of the total width!")))
        return;
    Reshape([this] { FitSideSeals(false); });
    Reshaped(false);
}

void SUPouchTemplate::on_rightSealSpinBox_editingFinished()
{
    if (!SealEntry(rightSealSpinBox, m_rightSealWidth, 0.25f * m_width,
                   tr("right Seal cannot be adjusted to more than 25% of the total width!")))
        return;
    Reshape([this] { FitSideSeals(false); });
    Reshaped(false);
}

void SUPouchTemplate::on_widthSpinBox_editingFinished()
{
    if (!SizeEntry(widthSpinBox, m_width, std::max(m_leftSealWidth, m_rightSealWidth),
                   tr("Width cannot be adjusted to less than four times the left or right seal width!")))
        return;
    // The argument is true for a new width, while the seal handlers pass false because the width
    // stays as it is.
    Reshape([this] { FitSideSeals(true); });
    Reshaped(true);
}

// The back panel's start scales with the height. With an original height of 165 and a spacer of
// 60, a height of 330 gives u = 330 / 165 * 225 = 450, so the drawn band is 450 - 330 = 120.
// m_bottomSpacer itself stays 60.
void SUPouchTemplate::on_heightSpinBox_editingFinished()
{
    if (!SizeEntry(heightSpinBox, m_height, std::max(m_topSealHeight, m_bottomSealHeight),
                   tr("Height cannot be adjusted to less than four times the top or bottom seal height!")))
        return;
    // The gusset band grows and shrinks with the panels.
    m_unfoldedHeightAddition = m_height / m_origHeight * (m_origHeight + m_bottomSpacer);
    Reshape([this] { FitTopBottomSeals(); });
    Reshaped(true);
}

// Moves the back panel's start without reshaping the mesh: a gusset of 60 at height 165 gives u =
// 225. The artwork is drawn last because it follows the new length and mapping.
void SUPouchTemplate::on_gussetSpinBox_valueChanged(double)
{
    if (HandlersBlocked())
        return;
    m_bottomSpacer = float(gussetSpinBox->MetricValue());
    m_unfoldedHeightAddition = m_bottomSpacer + m_height;
    ReCreateLayout();
    FitVerticalUVs();
    // The flat artwork is h + u long: drawn again, its seals and features stay where the
    // re-mapped panels put them.
    if (m_refreshSuppressed)
        return;
    RefreshArtwork();
    UpdatePreview();
}

// Styles ------------------------------------------------------------------------------------------

void SUPouchTemplate::on_topSealStyleCombo_currentIndexChanged(int index)
{
    // Qt sends -1 when nothing is selected; such an index keeps the stored style, though the
    // artwork is still redrawn.
    if (index >= 0 && index <= 4)
        m_topSealStyle = index;
    RefreshArtwork();
    UpdatePreview();
}

void SUPouchTemplate::on_bottomSealStyleCombo_currentIndexChanged(int)
{
    RefreshArtwork();
    UpdatePreview();
}

void SUPouchTemplate::on_layoutCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    // Index 0 is direction 1 and any other index is direction 2. Only the flat layout is drawn
    // again.
    m_artLayoutDirection = index == 0 ? 1 : 2;
    ReCreateLayout();
}

void SUPouchTemplate::on_fillSlider_valueChanged(int value)
{
    if (HandlersBlocked())
        return;
    // The slider counts in hundredths: 75 becomes 0.75, which goes to the model as its
    // interpolation. An active lock of type 2 has its zipper updated with each change of fill.
    m_fillAmount = float(value) / 100.0f;
    m_model->metadata.interpolation = m_fillAmount;
    if (m_lockActive && m_lockType == 2)
        UpdateZipper();
    UpdatePreview();
}

void SUPouchTemplate::on_bottomStyleCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    // The field is stored for the record, but ApplyPouchStyle picks the file from the two combos,
    // so field and combo must agree before it is called.
    m_pouchStyle = index;
    ApplyPouchStyle();
}

void SUPouchTemplate::on_cornerCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    m_cornerStyle = index;
    ApplyPouchStyle();
}

// Changes the model file while keeping the user's settings: it reads the form, resets, selects the
// file, writes the values back and runs the handlers so that they re-map the new mesh. The form
// must already hold the wanted values; after a record is loaded, Initialise has put them there.
void SUPouchTemplate::ApplyPouchStyle()
{
    // Together these keep the features through Reset and hold back all drawing until the new mesh
    // has its final shape.
    m_keepParameters = true;
    m_refreshSuppressed = true;
    m_layoutArtworkDeferred = true;
    const double width = widthSpinBox->MetricValue(), height = heightSpinBox->MetricValue();
    const double top = topSealSpinBox->MetricValue(), bottom = bottomSealSpinBox->MetricValue();
    const double left = leftSealSpinBox->MetricValue(), right = rightSealSpinBox->MetricValue();
    const int fill = fillSlider->value();
    const int topStyle = m_topSealStyle;
    // The gusset and where the back panel starts are kept exactly: a pouch reopened from the scene
    // keeps the bands it was made with.
    const float gusset = m_bottomSpacer, unfolded = m_unfoldedHeightAddition;

    Reset();
    // m_height is the default height here, since Reset has just run; the saved start of the back
    // panel is put back further down.
    m_unfoldedHeightAddition = gusset + m_height;
    m_bottomSpacer = gusset;
    SelectTemplateFile(bottomStyleCombo->currentIndex(), cornerCombo->currentIndex() == 1);

    m_internalUpdate = true;
    widthSpinBox->SetMetricValue(width);
    heightSpinBox->SetMetricValue(height);
    topSealSpinBox->SetMetricValue(top);
    bottomSealSpinBox->SetMetricValue(bottom);
    leftSealSpinBox->SetMetricValue(left);
    rightSealSpinBox->SetMetricValue(right);
    gussetSpinBox->SetMetricValue(gusset);
    m_internalUpdate = false;
    fillSlider->setValue(fill);
    // Both field and combo are set, because setCurrentIndex emits nothing when the combo already
    // shows that index, and Reset may have changed the field.
    m_topSealStyle = topStyle;
    topSealStyleCombo->setCurrentIndex(topStyle);

    // Width and height must come before the seals, whose limits are a quarter of the current size.
    // A top seal of 50 fits a height of 300, where 75 is allowed, but would be refused at 165,
    // where the limit is 41.25.
    on_widthSpinBox_editingFinished();
    on_heightSpinBox_editingFinished();
    on_topSealSpinBox_editingFinished();
    on_bottomSealSpinBox_editingFinished();
    on_leftSealSpinBox_editingFinished();
    on_rightSealSpinBox_editingFinished();

    m_bottomSpacer = gusset;
    // The height handler may have recomputed this from the scaled gusset, so the saved value goes
    // back in before the final mapping.
    m_unfoldedHeightAddition = unfolded;
    // The flags are lowered before the early return below; otherwise a missing model file would
    // leave the handlers suppressed for good.
    m_keepParameters = false;
    m_refreshSuppressed = false;
    m_layoutArtworkDeferred = false;
    if (m_templateMissing)
        return;
    // Reshaped was held back during the replay, so its work is done here once, with the mapping
    // ahead of the artwork drawn for it.
    FitVerticalUVs();
    RefreshArtwork();
    ReCreateLayout();
    m_model->RebuildMeshTrees();
    if (m_lockActive && m_lockType == 2)
        UpdateZipper();
    if (m_preview) {
        m_preview->Refresh(false);
        m_preview->update();
    }
}

// Features ----------------------------------------------------------------------------------------

template <typename T>
void SUPouchTemplate::SetFeature(T& field, T value)
{
    // The check comes before the store, so a blocked handler leaves the field untouched. T is
    // deduced from both arguments, so the value must have exactly the field's type; hence the
    // float casts in the callers.
    if (HandlersBlocked())
        return;
    field = value;
    FeatureChanged();
}

void SUPouchTemplate::FeatureChanged()
{
    RefreshArtwork();
    UpdatePreview();
}

void SUPouchTemplate::on_tearGroup_toggled(bool on)
{
    SetFeature(m_tearNotchesActive, on);
}

void SUPouchTemplate::on_tearNotchPosSpinBox_valueChanged(double)
{
    SetFeature(m_tearNotchPosition, float(tearNotchPosSpinBox->MetricValue()));
}

void SUPouchTemplate::on_tearNotchWidthSpinBox_valueChanged(double)
{
    SetFeature(m_tearNotchWidth, float(tearNotchWidthSpinBox->MetricValue()));
}

void SUPouchTemplate::on_tearNotchHeightSpinBox_valueChanged(double)
{
    SetFeature(m_tearNotchHeight, float(tearNotchHeightSpinBox->MetricValue()));
}

void SUPouchTemplate::on_tearNotchShapeCombo_currentIndexChanged(int index)
{
    // Index 1 gives shape 2; any other index, -1 included, gives shape 1.
    SetFeature(m_tearNotchShape, index == 1 ? 2 : 1);
}

// The button id is ignored and the radio buttons are read directly: 1 is left, 2 is right and 3 is
// both. The slot's name must match the object name given in the constructor.
void SUPouchTemplate::on_m_notchBGroup_buttonClicked(int)
{
    if (HandlersBlocked())
        return;
    if (leftNotchRadio->isChecked())
        m_tearNotchLocation = 1;
    else if (rightNotchRadio->isChecked())
        m_tearNotchLocation = 2;
    else if (bothNotchRadio->isChecked())
        m_tearNotchLocation = 3;
    FeatureChanged();
}

void SUPouchTemplate::on_pegGroup_toggled(bool on)
{
    SetFeature(m_pegHoleActive, on);
}

void SUPouchTemplate::on_pegStyleCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    m_pegShape = index + 1;
    // Index 1 gives shape 2 with a hole of 25.4 by 9.5. An index outside the table changes the
    // shape but keeps the current width and height.
    if (index >= 0 && index < int(std::size(kPegPresets))) {
        m_pegWidth = kPegPresets[index].width;
        m_pegHeight = kPegPresets[index].height;
    }
    if (m_pegPos < m_pegHeight)
        m_pegPos = 5.0f;
    // Without the flag each of the three boxes would run its own valueChanged handler and redraw;
    // this way one FeatureChanged covers them all.
    m_internalUpdate = true;
    pegPosSpinBox->SetMetricValue(m_pegPos);
    pegWidth->SetMetricValue(m_pegWidth);
    pegHeight->SetMetricValue(m_pegHeight);
    m_internalUpdate = false;
    FeatureChanged();
}

void SUPouchTemplate::on_pegPosSpinBox_valueChanged(double)
{
    SetFeature(m_pegPos, float(pegPosSpinBox->MetricValue()));
}

void SUPouchTemplate::on_pegWidth_valueChanged(double)
{
    SetFeature(m_pegWidth, float(pegWidth->MetricValue()));
}

void SUPouchTemplate::on_pegHeight_valueChanged(double)
{
    SetFeature(m_pegHeight, float(pegHeight->MetricValue()));
}

void SUPouchTemplate::on_lockGroup_toggled(bool on)
{
    // The lock handlers leave the checking and storing to the StoreLock calls, and redraw only
    // when one returns true.
    if (StoreLockActive(on))
        FeatureChanged();
}

void SUPouchTemplate::on_lockStyleComboBox_currentIndexChanged(int index)
{
    if (StoreLockType(index))
        FeatureChanged();
}

void SUPouchTemplate::on_lockPosSpinBox_valueChanged(double)
{
    if (StoreLockPosition(float(lockPosSpinBox->MetricValue())))
        FeatureChanged();
}

void SUPouchTemplate::on_lockHeightSpinBox_valueChanged(double)
{
    if (StoreLockHeight(float(lockHeightSpinBox->MetricValue())))
        FeatureChanged();
}

void SUPouchTemplate::on_dSealGroup_toggled(bool on)
{
    SetFeature(m_dSealsActive, on);
}

void SUPouchTemplate::on_dSealPosSpinBox_valueChanged(double)
{
    SetFeature(m_dSealPos, float(dSealPosSpinBox->MetricValue()));
}

void SUPouchTemplate::on_dSealWidthSpinBox_valueChanged(double)
{
    SetFeature(m_dSealWidth, float(dSealWidthSpinBox->MetricValue()));
}

void SUPouchTemplate::on_dSealHeightSpinBox_valueChanged(double)
{
    SetFeature(m_dSealHeight, float(dSealHeightSpinBox->MetricValue()));
}

void SUPouchTemplate::on_crushGroup_toggled(bool on)
{
    SetFeature(m_gussetCrushActive, on);
}

void SUPouchTemplate::on_crushShapeCombo_currentIndexChanged(int index)
{
    // The reverse of the mapping in Initialise: index 0 is stored as shape 1.
    SetFeature(m_gussetCrushShape, index + 1);
}

void SUPouchTemplate::on_crushWidthSpinBox_valueChanged(double)
{
    SetFeature(m_gussetCrushWidth, float(crushWidthSpinBox->MetricValue()));
}

void SUPouchTemplate::on_crushHeightSpinBox_valueChanged(double)
{
    SetFeature(m_gussetCrushHeight, float(crushHeightSpinBox->MetricValue()));
}

// Bag data ----------------------------------------------------------------------------------------

bool SUPouchTemplate::ApplyPouchRecord(const std::function<bool()>& load)
{
    static const QStringList files{QStringLiteral("Stand Up Pouch.tpm"),    QStringLiteral("Stand Up Pouch 01.var"),
                                   QStringLiteral("Stand Up Pouch 02.var"), QStringLiteral("Stand Up Pouch 03.var"),
                                   QStringLiteral("Stand Up Pouch 04.var"), QStringLiteral("Stand Up Pouch 05.var")};
    // Records from memory and from a file differ only in the load callback; kind and file list are
    // the same for both.
    return ApplyBagRecord(this, load, kPouchKind, files);
}

void SUPouchTemplate::LoadFromData(const QByteArray& data)
{
    // Reset comes first so that a record that cannot be applied leaves a default pouch for
    // Initialise to show.
    Reset();
    if (ApplyPouchRecord([&] { return LoadBagInfo(data); }))
        InitialiseFromRecord();
    else
        Initialise();
}

void SUPouchTemplate::InitialiseFromRecord()
{
    // Protects the features just read from the record against a Reset while Initialise runs. It is
    // lowered again before FinishLoad, where ApplyPouchStyle sets it for itself.
    m_keepParameters = true;
    Initialise();
    m_keepParameters = false;
    FinishLoad();
}

void SUPouchTemplate::FinishLoad()
{
    if (m_templateMissing)
        return;
    // Style 0 with corner 0 needs no change of model, so the replay in ApplyPouchStyle is skipped.
    if (m_pouchStyle != 0 || m_cornerStyle != 0) {
        // Record values are brought into the combos' range: a style of 7 becomes 2, -1 becomes 0,
        // and any corner other than 0 becomes 1.
        m_pouchStyle = std::clamp(m_pouchStyle, 0, 2);
        m_cornerStyle = m_cornerStyle == 0 ? 0 : 1;
        // Each combo's handler would call ApplyPouchStyle by itself, the first time with the other
        // combo still at its old index. With the flag up it runs once, after both are set.
        m_internalUpdate = true;
        bottomStyleCombo->setCurrentIndex(m_pouchStyle);
        cornerCombo->setCurrentIndex(m_cornerStyle);
        m_internalUpdate = false;
        ApplyPouchStyle();
    }
    ReCreateLayout();
    RelayoutArtwork();
    FitVerticalUVs();
    RefreshArtwork();
    fillSlider->setValue(int(m_fillAmount * 100.0f));
    // Set directly because the slider emits nothing when it already stands at this value, and the
    // model would then miss the fill.
    m_model->metadata.interpolation = m_fillAmount;
}

void SUPouchTemplate::on_resetButton_clicked()
{
    if (!ResetAllowed(this))
        return;
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

void SUPouchTemplate::on_loadButton_clicked()
{
    const QString path = AskBagDataFile(this, false, tr("Load Pouch Bag Data"), tr("Pouch Bag Data Files (*.spd)"));
    // A cancelled file dialog returns before Reset, so the current pouch is kept.
    if (path.isEmpty())
        return;
    Reset();
    // A file that cannot be applied leaves the pouch at its defaults, features included.
    if (ApplyPouchRecord([&] { return LoadBagInfoFile(path); }))
        InitialiseFromRecord();
    else
        Initialise();
    // The file's values, or the defaults a refused file leaves.
    KeepLoadedForm(this);
}

void SUPouchTemplate::on_saveButton_clicked()
{
    SaveBagDataAsked(this, tr("Save Pouch Bag Data"), tr("Pouch Bag Data Files (*.spd)"));
}

void SUPouchTemplate::accept()
{
    // Returning without closing leaves the dialog open, so no bag is created without a model.
    if (m_templateMissing)
        return;
    CreateBagModel(true);
    // Stored before QDialog::accept, which hides the window.
    StoreTemplateGeometry(this, QLatin1String(kGeometryKey));
    QDialog::accept();
}

} // namespace ka

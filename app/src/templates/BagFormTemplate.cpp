#include "templates/BagFormTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "view/MatPreview.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace ka {

BagFormTemplate::BagFormTemplate(const QSharedPointer<Document>& document, const BagFormKind& kind, int bagDataIndex,
                                 QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
    , m_kind(kind)
    , m_bagDataIndex(bagDataIndex)
{
    m_keepParameters = false;
    m_templateType = m_kind.templateType;
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
}

void BagFormTemplate::SetUpForm()
{
    // Run by the kind's own constructor: binding the slots by name sees the kind's slots too.
    setupUi(this);
    PrepareTemplateWindow(this, m_kind.geometryKey);
}

BagFormTemplate::~BagFormTemplate() = default;

void BagFormTemplate::FinishForm(const QString& templateName)
{
    ShowInchDecimals({widthSpinBox, heightSpinBox, depthSpinBox, topSealSpinBox, bottomSealSpinBox, leftSealSpinBox,
                      rightSealSpinBox, rearSealSpinBox});
    m_templateName = templateName;
    templateNameLabel->setText(m_templateName);
    leftSealFrame->hide();
    rightSealFrame->hide();
    tearNotchLocationFrame->hide();
    tearNotchPosLabel->setText(tr("H Position"));
    additionalOptionFrame->hide();
}

void BagFormTemplate::Open(const QByteArray& bagData)
{
    m_templateFile = KindFile(0);
    if (bagData.isEmpty() || m_bagDataIndex < 0)
        Initialise();
    else
        LoadFromData(bagData);
}

QString BagFormTemplate::KindFile(int fillType) const
{
    return m_templateFolder + QLatin1Char('/') + m_kind.files.value(std::clamp(fillType, 0, int(m_kind.files.size()) - 1));
}

float BagFormTemplate::WidthDepthScale(float) const
{
    return 1.0f;
}

void BagFormTemplate::RestoreRearSeal(double) {}

void BagFormTemplate::FitKindSideSeals() {}

bool BagFormTemplate::ShapeForDialog()
{
    // A missing or damaged template file leaves the model as it was: only a new model counts.
    const Model* before = m_model;
    ShapeBagMesh();
    if (!m_model || m_model == before || !TemplateReady()) {
        ReportMissingTemplate(this, cancelButton);
        return false;
    }
    m_layoutScene = ShowModelWithNewLayout(this, previewLayout, layoutGraphicsView, m_layoutScene);
    ClearLayoutItems();
    CreateLayout();
    return true;
}

QGraphicsLineItem* BagFormTemplate::AddLayoutLine(QGraphicsScene* scene, const QLineF& line, const QColor& colour,
                                                  qreal z)
{
    QGraphicsLineItem* item = scene->addLine(line, QPen(colour));
    item->setEnabled(false);
    item->setZValue(z);
    return item;
}

void BagFormTemplate::ClearLayoutItems()
{
    m_webItem = nullptr;
    m_topSealLine = m_bottomSealLine = nullptr;
}

void BagFormTemplate::LoadSharedControls()
{
    topSealSpinBox->SetMetricValue(m_topSealHeight);
    bottomSealSpinBox->SetMetricValue(m_bottomSealHeight);
    topSealStyleCombo->setCurrentIndex(m_topSealStyle);
    bottomSealStyleCombo->setCurrentIndex(m_bottomSealStyle);
    widthSpinBox->SetMetricValue(m_width);
    heightSpinBox->SetMetricValue(m_height);
    fillSlider->setValue(int(m_fillAmount * 100.0f));
    tearGroup->setChecked(m_tearNotchesActive);
    tearNotchPosSpinBox->SetMetricValue(m_tearNotchPosition);
    tearNotchWidthSpinBox->SetMetricValue(m_tearNotchWidth);
    tearNotchHeightSpinBox->SetMetricValue(m_tearNotchHeight);
    tearNotchShapeCombo->setCurrentIndex(m_tearNotchShape == 2 ? 1 : 0);
    pegGroup->setChecked(m_pegHoleActive);
    pegStyleCombo->setCurrentIndex(std::clamp(m_pegShape - 1, 0, 3));
    pegPosSpinBox->SetMetricValue(m_pegPos);
    pegWidth->SetMetricValue(m_pegWidth);
    pegHeight->SetMetricValue(m_pegHeight);
    cranulationsGroup->setChecked(m_cranulationsActive);
    cranulationWidthSpinBox->SetMetricValue(m_cranulationWidth);
    cranulationHeightSpinBox->SetMetricValue(m_cranulationHeight);
    lockGroup->setChecked(m_lockActive);
    lockStyleComboBox->setCurrentIndex(m_lockType == 2 ? 1 : 0);
    lockPosSpinBox->SetMetricValue(m_lockPos);
    lockHeightSpinBox->SetMetricValue(m_lockHeight);
    option1Combo->setCurrentIndex(m_baseFlapFoldUnder ? 1 : 0);
    option2Combo->setCurrentIndex(m_fillType);
}

void BagFormTemplate::FitLayoutView()
{
    if (!m_layoutScene)
        return;
    m_layoutScene->setSceneRect(m_layoutScene->itemsBoundingRect());
    layoutGraphicsView->fitInView(m_layoutScene->sceneRect(), Qt::KeepAspectRatio);
}

void BagFormTemplate::ReCreateLayout()
{
    CreateLayout();
    FitLayoutView();
}

void BagFormTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitLayoutView();
}

void BagFormTemplate::RefreshArtwork()
{
    CreateLayoutArtwork(std::trunc(2.0f * (m_width + m_sideDepth + m_rearSealWidth)),
                        m_height + m_unfoldedHeightAddition);
}

void BagFormTemplate::UpdatePreview()
{
    if (m_preview)
        m_preview->update();
}

void BagFormTemplate::RefreshAfterResize(bool artworkDrawn)
{
    if (m_loading)
        return;
    if (m_preview)
        m_preview->Refresh(false);
    if (!artworkDrawn)
        RefreshArtwork();
    if (m_preview) {
        m_preview->refitPending = true;
        m_preview->fitBox = AABoundingBox();
        m_preview->update();
    }
    ReCreateLayout();
    m_model->RebuildMeshTrees();
    UpdateZipper();
}

void BagFormTemplate::SealsChanged()
{
    // Fitting the seals draws the layout artwork for the web as it is now.
    FitTopBottomSeals();
    if (m_loading)
        return;
    if (m_preview)
        m_preview->Refresh(false);
    ReCreateLayout();
    UpdateZipper();
    UpdatePreview();
}

void BagFormTemplate::on_topSealSpinBox_editingFinished()
{
    if (HandlersBlocked() ||
        !TakeLength(this, *topSealSpinBox, m_topSealHeight, 0.25 * m_height,
                    tr("Top Seal cannot be adjusted to more than 25% of the total height!")))
        return;
    SealsChanged();
}

void BagFormTemplate::on_bottomSealSpinBox_editingFinished()
{
    if (HandlersBlocked() ||
        !TakeLength(this, *bottomSealSpinBox, m_bottomSealHeight, 0.25 * m_height,
                    tr("Bottom Seal cannot be adjusted to more than 25% of the total height!")))
        return;
    SealsChanged();
}

void BagFormTemplate::on_widthSpinBox_editingFinished()
{
    const float old = BoxExtent(m_emptyBounds, 0);
    if (HandlersBlocked() || !TakeLength(this, *widthSpinBox, m_width, kNoLimit, QString()))
        return;
    const float sx = old > 0.0f ? m_width / old : 1.0f;
    ScaleModel(sx, 1.0f, WidthDepthScale(sx));
    FitKindSideSeals();
    FitVerticalUVs();
    RelayoutArtwork();
    RefreshAfterResize(false);
}

void BagFormTemplate::on_heightSpinBox_editingFinished()
{
    if (HandlersBlocked())
        return;
    // The seals may take at most a quarter of the height each: a lower bag would turn inside out.
    const double needed = 4.0 * std::max(m_topSealHeight, m_bottomSealHeight);
    if (!SameLength(*heightSpinBox, m_height) && heightSpinBox->MetricValue() + LengthTolerance(*heightSpinBox) < needed) {
        m_internalUpdate = true;
        Prompt::Warning(this, tr("Error: Value too large"),
                        tr("Height cannot be adjusted to less than four times the top or bottom seal height!"));
        heightSpinBox->SetMetricValue(m_height);
        m_internalUpdate = false;
        return;
    }
    if (!TakeLength(this, *heightSpinBox, m_height, kNoLimit, QString()))
        return;
    FitTopBottomSeals();
    RefreshAfterResize(true);
}

void BagFormTemplate::on_depthSpinBox_editingFinished()
{
    // A template without a filled state has its depth in the empty box.
    float old = BoxExtent(m_filledBounds, 2);
    if (!(old > 0.0f))
        old = BoxExtent(m_emptyBounds, 2);
    if (HandlersBlocked() || !TakeLength(this, *depthSpinBox, m_sideDepth, kNoLimit, QString()))
        return;
    if (old > 0.0f)
        ScaleModel(1.0f, 1.0f, m_sideDepth / old);
    FitVerticalUVs();
    RelayoutArtwork();
    RefreshAfterResize(false);
}

void BagFormTemplate::on_resetButton_clicked()
{
    if (m_templateMissing)
        return;
    if (!ResetAllowed(this))
        return;
    m_fillType = 0;
    m_templateFile = KindFile(0);
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

void BagFormTemplate::on_topSealStyleCombo_currentIndexChanged(int index)
{
    if (index >= 0 && index <= 4)
        m_topSealStyle = index;
    // Filling the controls brings the style that is already drawn.
    if (HandlersBlocked())
        return;
    CreateLayoutArtwork(0.0f, 0.0f);
    UpdatePreview();
}

void BagFormTemplate::on_bottomSealStyleCombo_currentIndexChanged(int index)
{
    if (index >= 0 && index <= 4)
        m_bottomSealStyle = index;
    if (HandlersBlocked())
        return;
    CreateLayoutArtwork(0.0f, 0.0f);
    UpdatePreview();
}

void BagFormTemplate::on_option1Combo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    m_baseFlapFoldUnder = index == 1;
    if (m_baseFlapFoldUnder == m_baseFlapIsFoldedUnder)
        return;
    SealsChanged();
}

void BagFormTemplate::on_option2Combo_currentIndexChanged(int index)
{
    if (HandlersBlocked() || index < 0)
        return;
    m_fillType = index;
    ChangeFillType();
}

void BagFormTemplate::ChangeFillType()
{
    m_keepParameters = true;
    m_loading = true;
    const double width = widthSpinBox->MetricValue(), height = heightSpinBox->MetricValue();
    const double depth = m_kind.keepsDepth ? depthSpinBox->MetricValue() : double(m_sideDepth);
    const double top = topSealSpinBox->MetricValue(), bottom = bottomSealSpinBox->MetricValue();
    const double rear = rearSealSpinBox->MetricValue();
    const int fill = fillSlider->value();
    const int topStyle = topSealStyleCombo->currentIndex(), bottomStyle = bottomSealStyleCombo->currentIndex();
    const int fillType = m_fillType;

    Reset();
    SelectTemplateFile(fillType, false);
    if (m_templateMissing) {
        m_keepParameters = m_loading = false;
        return;
    }
    widthSpinBox->SetMetricValue(width);
    heightSpinBox->SetMetricValue(height);
    if (m_kind.keepsDepth) {
        depthSpinBox->SetMetricValue(depth);
    } else if (!depthFrame->isHidden() && depth > 0.0) {
        // The depth shown before the switch, the parameter being the variant's until edited.
        m_internalUpdate = true;
        depthSpinBox->SetMetricValue(depth);
        m_internalUpdate = false;
    }
    topSealSpinBox->SetMetricValue(top);
    bottomSealSpinBox->SetMetricValue(bottom);
    fillSlider->setValue(fill);
    topSealStyleCombo->setCurrentIndex(topStyle);
    bottomSealStyleCombo->setCurrentIndex(bottomStyle);
    on_widthSpinBox_editingFinished();
    on_heightSpinBox_editingFinished();
    if (m_kind.keepsDepth)
        on_depthSpinBox_editingFinished();
    on_topSealSpinBox_editingFinished();
    on_bottomSealSpinBox_editingFinished();
    RestoreRearSeal(rear);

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

void BagFormTemplate::on_fillSlider_valueChanged(int value)
{
    if (HandlersBlocked())
        return;
    m_fillAmount = float(value) / 100.0f;
    m_model->metadata.interpolation = m_fillAmount;
    if (m_lockActive && m_lockType == 2)
        UpdateZipper();
    UpdatePreview();
}

void BagFormTemplate::FeatureChanged()
{
    RefreshArtwork();
    UpdatePreview();
}

template <typename T> void BagFormTemplate::StoreFeature(T& field, T value)
{
    if (HandlersBlocked())
        return;
    field = value;
    FeatureChanged();
}

void BagFormTemplate::on_tearGroup_toggled(bool on)
{
    StoreFeature(m_tearNotchesActive, on);
}

void BagFormTemplate::on_tearNotchPosSpinBox_valueChanged(double)
{
    if (HandlersBlocked())
        return;
    m_tearNotchPosition = float(tearNotchPosSpinBox->MetricValue());
    if (m_kind.clampsNotch && m_tearNotchPosition > m_width - m_tearNotchWidth) {
        m_tearNotchPosition = m_width - m_tearNotchWidth;
        m_internalUpdate = true;
        tearNotchPosSpinBox->SetMetricValue(m_tearNotchPosition);
        m_internalUpdate = false;
    }
    FeatureChanged();
}

void BagFormTemplate::on_tearNotchWidthSpinBox_valueChanged(double)
{
    StoreFeature(m_tearNotchWidth, float(tearNotchWidthSpinBox->MetricValue()));
}

void BagFormTemplate::on_tearNotchHeightSpinBox_valueChanged(double)
{
    StoreFeature(m_tearNotchHeight, float(tearNotchHeightSpinBox->MetricValue()));
}

void BagFormTemplate::on_tearNotchShapeCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    m_tearNotchShape = index == 1 ? 2 : 1;
    FeatureChanged();
}

void BagFormTemplate::on_pegGroup_toggled(bool on)
{
    StoreFeature(m_pegHoleActive, on);
}

void BagFormTemplate::on_pegStyleCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    static const float sizes[][2] = {{10.0f, 10.0f}, {25.4f, 9.5f}, {25.4f, 6.35f}, {25.4f, 7.9f}};
    m_pegShape = index + 1;
    if (index >= 0 && index <= 3) {
        m_pegWidth = sizes[index][0];
        m_pegHeight = sizes[index][1];
    }
    if (m_pegPos < m_pegHeight)
        m_pegPos = m_kind.lowPegPosition;
    m_internalUpdate = true;
    pegPosSpinBox->SetMetricValue(m_pegPos);
    pegWidth->SetMetricValue(m_pegWidth);
    pegHeight->SetMetricValue(m_pegHeight);
    m_internalUpdate = false;
    FeatureChanged();
}

void BagFormTemplate::on_pegPosSpinBox_valueChanged(double)
{
    StoreFeature(m_pegPos, float(pegPosSpinBox->MetricValue()));
}

void BagFormTemplate::on_pegWidth_valueChanged(double)
{
    StoreFeature(m_pegWidth, float(pegWidth->MetricValue()));
}

void BagFormTemplate::on_pegHeight_valueChanged(double)
{
    StoreFeature(m_pegHeight, float(pegHeight->MetricValue()));
}

void BagFormTemplate::on_cranulationsGroup_toggled(bool on)
{
    StoreFeature(m_cranulationsActive, on);
}

void BagFormTemplate::on_cranulationWidthSpinBox_valueChanged(double)
{
    StoreFeature(m_cranulationWidth, float(cranulationWidthSpinBox->MetricValue()));
}

void BagFormTemplate::on_cranulationHeightSpinBox_valueChanged(double)
{
    StoreFeature(m_cranulationHeight, float(cranulationHeightSpinBox->MetricValue()));
}

void BagFormTemplate::on_lockGroup_toggled(bool on)
{
    if (StoreLockActive(on))
        FeatureChanged();
}

void BagFormTemplate::on_lockStyleComboBox_currentIndexChanged(int index)
{
    if (StoreLockType(index))
        FeatureChanged();
}

void BagFormTemplate::on_lockPosSpinBox_valueChanged(double)
{
    if (StoreLockPosition(float(lockPosSpinBox->MetricValue())))
        FeatureChanged();
}

void BagFormTemplate::on_lockHeightSpinBox_valueChanged(double)
{
    if (StoreLockHeight(float(lockHeightSpinBox->MetricValue())))
        FeatureChanged();
}

bool BagFormTemplate::ApplyKindRecord(const std::function<bool()>& load)
{
    const auto loadOfKind = [&] { return load() && m_fillType < m_kind.files.size(); };
    if (!ApplyBagRecord(this, loadOfKind, m_kind.templateType, m_kind.files))
        return false;
    // The model file follows the fill type, whatever file name the record carries.
    m_templateFile = KindFile(m_fillType);
    return true;
}

void BagFormTemplate::InitialiseFromRecord()
{
    m_keepParameters = true;
    Initialise();
    m_keepParameters = false;
    if (m_templateMissing)
        return;
    ReCreateLayout();
    CreateLayoutArtwork(0.0f, 0.0f);
}

void BagFormTemplate::LoadFromData(const QByteArray& bagData)
{
    Reset();
    if (ApplyKindRecord([&] { return LoadBagInfo(bagData); }))
        InitialiseFromRecord();
    else
        Initialise();
}

void BagFormTemplate::on_loadButton_clicked()
{
    const QString path =
        AskBagDataFile(this, false, m_kind.loadTitle, m_kind.filter);
    if (path.isEmpty())
        return;
    Reset();
    if (ApplyKindRecord([&] { return LoadBagInfoFile(path); }))
        InitialiseFromRecord();
    else
        Initialise();
    // The file's values, or the defaults a refused file leaves.
    KeepLoadedForm(this);
}

void BagFormTemplate::on_saveButton_clicked()
{
    SaveBagDataAsked(this, m_kind.saveTitle, m_kind.filter);
}

void BagFormTemplate::accept()
{
    if (m_templateMissing)
        return;
    CreateBagModel(true);
    StoreTemplateGeometry(this, m_kind.geometryKey);
    QDialog::accept();
}

void BagFormTemplate::Reset()
{
    if (!m_keepParameters)
        ResetBagFeatures();
    delete m_modelMaterial;
    m_modelMaterial = nullptr;
    delete m_layoutMaterial;
    m_layoutMaterial = nullptr;
    m_templateType = m_kind.templateType;
    SetBagDefaults();
}

} // namespace ka

#include "templates/PillowTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/Prompt.h"
#include "model/Exception.h"
#include "model/Model.h"
#include "view/MatPreview.h"

#include <QFileInfo>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSettings>
#include <QSurfaceFormat>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

const char* const kFillTypeFiles[] = {"/Pillow.tpm", "/Pillow 01.var", "/Pillow 02.var", "/Pillow 03.var"};
constexpr int kSquare = 3;
constexpr int kPillowKind = 2;
// Lengths that only the fields' own ranges bound.
constexpr double kNoLimit = 1e30;

const QString& GeometryKey()
{
    static const QString key = QStringLiteral("Templates/PillowGeom");
    return key;
}

QGraphicsLineItem* AddLayoutLine(QGraphicsScene* scene, const QLineF& line, const QColor& colour, qreal z)
{
    QGraphicsLineItem* item = scene->addLine(line, QPen(colour));
    item->setEnabled(false);
    item->setZValue(z);
    return item;
}

} // namespace

PillowTemplate::PillowTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                               int bagDataIndex, QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
{
    Q_UNUSED(rearSeam);
    setupUi(this);
    PrepareDialogWindow(this);
    if (QSettings* settings = AppGlobals::Settings())
        restoreGeometry(settings->value(GeometryKey(), QByteArray()).toByteArray());

    m_origWidth = 140.0f;
    m_origHeight = 200.0f;
    m_origDepth = 50.0f;
    m_hasRearSeam = true;
    m_rearSealWidth = 0.0f;
    m_keepParameters = false;
    m_templateType = kPillowKind;
    m_bagDataIndex = bagDataIndex;
    Reset();

    if (SystemUnits() == UnitInches) {
        for (QDoubleSpinBox* box : {widthSpinBox, heightSpinBox, depthSpinBox, topSealSpinBox, bottomSealSpinBox,
                                    leftSealSpinBox, rightSealSpinBox, rearSealSpinBox})
            box->setDecimals(3);
    }
    m_templateName = tr("Pillow Template");
    templateNameLabel->setText(m_templateName);
    depthFrame->hide();
    leftSealFrame->hide();
    rightSealFrame->hide();
    artGroup->hide();
    tearNotchLocationFrame->hide();
    tearNotchPosLabel->setText(tr("H Position"));
    additionalOptionFrame->hide();

    m_internalUpdate = true;
    option2Combo->clear();
    option2Combo->addItems({tr("Light"), tr("Medium"), tr("Heavy"), tr("Square")});
    m_internalUpdate = false;

    m_rearSealType = 1;
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
    m_templateFile = FillTypeFile(0);
    if (bagData.isEmpty() || bagDataIndex < 0)
        Initialise();
    else
        LoadFromData(bagData);
}

PillowTemplate::~PillowTemplate() = default;

QString PillowTemplate::FillTypeFile(int fillType) const
{
    return m_templateFolder + QLatin1String(kFillTypeFiles[std::clamp(fillType, 0, kSquare)]);
}

void PillowTemplate::Reset()
{
    if (!m_keepParameters)
        ResetBagFeatures();
    delete m_modelMaterial;
    m_modelMaterial = nullptr;
    delete m_layoutMaterial;
    m_layoutMaterial = nullptr;
    m_templateType = kPillowKind;
    SetBagDefaults();
}

void PillowTemplate::RelayoutArtwork()
{
    LayoutBagArtwork(m_fillType);
}

void PillowTemplate::Initialise()
{
    m_baseFlapIsFoldedUnder = false;
    if (m_fillType == kSquare) {
        depthFrame->show();
        m_internalUpdate = true;
        depthSpinBox->SetMetricValue(m_sideDepth);
        m_internalUpdate = false;
    } else {
        depthFrame->hide();
    }
    // A missing or damaged template file leaves the model as it was: only a new model counts.
    const Model* before = m_model;
    ShapeBagMesh();
    if (!m_model || m_model == before || !TemplateReady()) {
        ReportMissingTemplate(this, cancelButton);
        return;
    }

    if (!m_preview) {
        m_preview = new MatPreview(m_document, m_model, QSurfaceFormat::defaultFormat(), this, false);
        previewLayout->addWidget(m_preview);
    } else {
        m_preview->SetModel(m_model);
    }
    m_layoutScene = new QGraphicsScene(this);
    m_webItem = nullptr;
    m_topSealLine = m_bottomSealLine = nullptr;
    layoutGraphicsView->setScene(m_layoutScene);
    CreateLayout();

    m_internalUpdate = true;
    topSealSpinBox->SetMetricValue(m_topSealHeight);
    rearSealSpinBox->SetMetricValue(m_rearSealWidth);
    bottomSealSpinBox->SetMetricValue(m_bottomSealHeight);
    widthSpinBox->SetMetricValue(m_width);
    heightSpinBox->SetMetricValue(m_height);
    topSealStyleCombo->setCurrentIndex(m_topSealStyle);
    rearSealStyleCombo->setCurrentIndex(m_rearSealType - 1);
    bottomSealStyleCombo->setCurrentIndex(m_bottomSealStyle);
    fillSlider->setValue(int(m_fillAmount * 100.0f));
    tearGroup->setChecked(m_tearNotchesActive);
    tearNotchPosSpinBox->setValue(m_tearNotchPosition);
    tearNotchWidthSpinBox->setValue(m_tearNotchWidth);
    tearNotchHeightSpinBox->setValue(m_tearNotchHeight);
    tearNotchShapeCombo->setCurrentIndex(m_tearNotchShape == 2 ? 1 : 0);
    pegGroup->setChecked(m_pegHoleActive);
    pegStyleCombo->setCurrentIndex(std::clamp(m_pegShape - 1, 0, 3));
    pegPosSpinBox->setValue(m_pegPos);
    pegWidth->setValue(m_pegWidth);
    pegHeight->setValue(m_pegHeight);
    cranulationsGroup->setChecked(m_cranulationsActive);
    cranulationWidthSpinBox->setValue(m_cranulationWidth);
    cranulationHeightSpinBox->setValue(m_cranulationHeight);
    lockGroup->setChecked(m_lockActive);
    lockStyleComboBox->setCurrentIndex(m_lockType == 2 ? 1 : 0);
    lockPosSpinBox->setValue(m_lockPos);
    lockHeightSpinBox->setValue(m_lockHeight);
    option1Combo->setCurrentIndex(m_baseFlapFoldUnder ? 1 : 0);
    option2Combo->setCurrentIndex(m_fillType);
    m_internalUpdate = false;
}

void PillowTemplate::CreateLayout()
{
    if (!m_layoutScene)
        return;
    m_layoutScene->clear();
    m_webItem = nullptr;
    m_topSealLine = m_bottomSealLine = nullptr;

    const float w = m_width, h = m_height, d = m_sideDepth, r = m_rearSealWidth;
    const float t = m_topSealHeight, b = m_bottomSealHeight;
    float W = std::trunc(2.0f * (w + r));
    float o = 0.0f;
    int s = 0;
    if (r > 0.0f) {
        const int i = rearSealStyleCombo->currentIndex();
        if (i == 4 || i == 5) {
            W = std::trunc(2.0f * w + r);
            o = r / 2.0f;
        }
        s = i + 1;
        if (i == 0 || i == 1)
            o = r / 2.0f;
    }
    m_layoutScene->setBackgroundBrush(QColor(240, 240, 240));
    m_webItem = m_layoutScene->addRect(QRectF(0.0, 0.0, W, h), QPen(Qt::black, 1.0), QBrush(Qt::white));
    m_webItem->setEnabled(false);
    m_webItem->setZValue(0.0);
    const QRectF B = m_webItem->boundingRect();
    const qreal bw = B.width(), bh = B.height();

    m_topSealLine = AddLayoutLine(m_layoutScene, QLineF(0.0, 0.0, bw, 0.0), QColor(255, 0, 0), 1.0);
    m_topSealLine->setPos(0.0, t);
    m_bottomSealLine = AddLayoutLine(m_layoutScene, QLineF(0.0, 0.0, bw, 0.0), QColor(0, 255, 0), 2.0);
    m_bottomSealLine->setPos(0.0, bh - b);

    const auto vertical = [&](qreal x, const QColor& colour) {
        AddLayoutLine(m_layoutScene, QLineF(x, 0.0, x, bh), colour, 5.0);
    };
    const QColor blue(0, 0, 255);
    vertical(r, blue);
    vertical(bw - r, blue);
    const bool square = m_fillType == kSquare;
    const auto depthLines = [&](float xA, float xB, const QColor& a, const QColor& a2, const QColor& b1,
                                const QColor& b2) {
        if (!square)
            return;
        vertical(xA - d / 2.0f, a);
        vertical(xA + d / 2.0f, a2);
        vertical(xB - d / 2.0f, b1);
        vertical(xB + d / 2.0f, b2);
    };
    if (s == 1) {
        const float xA = w / 2.0f + r + o, xB = W - (w / 2.0f - o + r);
        vertical(xA, Qt::black);
        vertical(xB, Qt::black);
        vertical(2.0f * r, Qt::black);
        depthLines(xA, xB, QColor(255, 0, 0), QColor(0, 255, 0), blue, QColor(255, 255, 0));
    } else if (s == 2) {
        const float xA = w / 2.0f - o + r, xB = W - (w / 2.0f + o + r);
        vertical(xA, Qt::black);
        vertical(xB, Qt::black);
        vertical(W - 2.0f * r, Qt::black);
        depthLines(xA, xB, Qt::black, Qt::black, Qt::black, Qt::black);
    } else {
        const float xA = w / 2.0f + r - o, xB = W - (w / 2.0f + r) + o;
        vertical(xA, Qt::black);
        vertical(xB, Qt::black);
        depthLines(xA, xB, Qt::black, Qt::black, Qt::black, Qt::black);
        if (s == 4)
            vertical(W - 2.0f * r, Qt::black);
        else if (s == 3)
            vertical(2.0f * r, Qt::black);
    }
    const qreal markerX = (s == 1 || s == 3 || s == 5) ? 0.0 : W - r;
    m_layoutScene->addRect(QRectF(markerX, bh / 2.0 - 4.0, r, 8.0), Qt::NoPen, QBrush(Qt::black));
}

void PillowTemplate::FitLayoutView()
{
    if (!m_layoutScene)
        return;
    m_layoutScene->setSceneRect(m_layoutScene->itemsBoundingRect());
    layoutGraphicsView->fitInView(m_layoutScene->sceneRect(), Qt::KeepAspectRatio);
}

void PillowTemplate::ReCreateLayout()
{
    CreateLayout();
    FitLayoutView();
}

void PillowTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitLayoutView();
}

void PillowTemplate::RefreshArtwork()
{
    CreateLayoutArtwork(std::trunc(2.0f * (m_width + m_sideDepth + m_rearSealWidth)),
                        m_height + m_unfoldedHeightAddition);
}

void PillowTemplate::UpdatePreview()
{
    if (m_preview)
        m_preview->update();
}

void PillowTemplate::RefreshAfterResize(bool artworkDrawn)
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

void PillowTemplate::SealsChanged()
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

void PillowTemplate::on_topSealSpinBox_editingFinished()
{
    if (HandlersBlocked() ||
        !TakeLength(this, *topSealSpinBox, m_topSealHeight, 0.25 * m_height,
                    tr("Top Seal cannot be adjusted to more than 25% of the total height!")))
        return;
    SealsChanged();
}

void PillowTemplate::on_bottomSealSpinBox_editingFinished()
{
    if (HandlersBlocked() ||
        !TakeLength(this, *bottomSealSpinBox, m_bottomSealHeight, 0.25 * m_height,
                    tr("Bottom Seal cannot be adjusted to more than 25% of the total height!")))
        return;
    SealsChanged();
}

void PillowTemplate::on_rearSealSpinBox_editingFinished()
{
    if (HandlersBlocked() || !TakeLength(this, *rearSealSpinBox, m_rearSealWidth, kNoLimit, QString()))
        return;
    if (m_loading)
        return;
    RefreshArtwork();
    ReCreateLayout();
    UpdatePreview();
}

void PillowTemplate::on_widthSpinBox_editingFinished()
{
    const float old = BoxExtent(m_emptyBounds, 0);
    if (HandlersBlocked() || !TakeLength(this, *widthSpinBox, m_width, kNoLimit, QString()))
        return;
    const float sx = old > 0.0f ? m_width / old : 1.0f;
    ScaleModel(sx, 1.0f, m_fillType == kSquare ? 1.0f : sx);
    FitVerticalUVs();
    RelayoutArtwork();
    RefreshAfterResize(false);
}

void PillowTemplate::on_heightSpinBox_editingFinished()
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

void PillowTemplate::on_depthSpinBox_editingFinished()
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

void PillowTemplate::on_resetButton_clicked()
{
    if (m_templateMissing)
        return;
    m_fillType = 0;
    m_templateFile = FillTypeFile(0);
    Reset();
    Initialise();
}

void PillowTemplate::on_topSealStyleCombo_currentIndexChanged(int index)
{
    if (index >= 0 && index <= 4)
        m_topSealStyle = index;
    // Filling the controls brings the style that is already drawn.
    if (HandlersBlocked())
        return;
    CreateLayoutArtwork(0.0f, 0.0f);
    UpdatePreview();
}

void PillowTemplate::on_bottomSealStyleCombo_currentIndexChanged(int index)
{
    if (index >= 0 && index <= 4)
        m_bottomSealStyle = index;
    if (HandlersBlocked())
        return;
    CreateLayoutArtwork(0.0f, 0.0f);
    UpdatePreview();
}

void PillowTemplate::on_rearSealStyleCombo_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    m_rearSealType = index + 1;
    if (HandlersBlocked())
        return;
    CreateLayoutArtwork(0.0f, 0.0f);
    ReCreateLayout();
    UpdatePreview();
}

void PillowTemplate::on_option1Combo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    m_baseFlapFoldUnder = index == 1;
    if (m_baseFlapFoldUnder == m_baseFlapIsFoldedUnder)
        return;
    SealsChanged();
}

void PillowTemplate::on_option2Combo_currentIndexChanged(int index)
{
    if (HandlersBlocked() || index < 0)
        return;
    m_fillType = index;
    ChangeFillType();
}

void PillowTemplate::ChangeFillType()
{
    m_keepParameters = true;
    m_loading = true;
    const double width = widthSpinBox->MetricValue(), height = heightSpinBox->MetricValue();
    const float depth = m_sideDepth;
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
    if (fillType == kSquare && depth > 0.0f) {
        m_internalUpdate = true;
        depthSpinBox->SetMetricValue(depth);
        m_internalUpdate = false;
    }
    topSealSpinBox->SetMetricValue(top);
    bottomSealSpinBox->SetMetricValue(bottom);
    rearSealSpinBox->SetMetricValue(rear);
    fillSlider->setValue(fill);
    topSealStyleCombo->setCurrentIndex(topStyle);
    bottomSealStyleCombo->setCurrentIndex(bottomStyle);
    on_widthSpinBox_editingFinished();
    on_heightSpinBox_editingFinished();
    on_topSealSpinBox_editingFinished();
    on_bottomSealSpinBox_editingFinished();
    on_rearSealSpinBox_editingFinished();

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

void PillowTemplate::on_fillSlider_valueChanged(int value)
{
    if (HandlersBlocked())
        return;
    m_fillAmount = float(value) / 100.0f;
    m_model->metadata.interpolation = m_fillAmount;
    if (m_lockActive && m_lockType == 2)
        UpdateZipper();
    UpdatePreview();
}

void PillowTemplate::FeatureChanged()
{
    RefreshArtwork();
    UpdatePreview();
}

template <typename T> void PillowTemplate::StoreFeature(T& field, T value)
{
    if (HandlersBlocked())
        return;
    field = value;
    FeatureChanged();
}

void PillowTemplate::on_tearGroup_toggled(bool on)
{
    StoreFeature(m_tearNotchesActive, on);
}

void PillowTemplate::on_tearNotchPosSpinBox_valueChanged(double value)
{
    if (HandlersBlocked())
        return;
    m_tearNotchPosition = float(value);
    if (m_tearNotchPosition > m_width - m_tearNotchWidth) {
        m_tearNotchPosition = m_width - m_tearNotchWidth;
        m_internalUpdate = true;
        tearNotchPosSpinBox->setValue(m_tearNotchPosition);
        m_internalUpdate = false;
    }
    FeatureChanged();
}

void PillowTemplate::on_tearNotchWidthSpinBox_valueChanged(double value)
{
    StoreFeature(m_tearNotchWidth, float(value));
}

void PillowTemplate::on_tearNotchHeightSpinBox_valueChanged(double value)
{
    StoreFeature(m_tearNotchHeight, float(value));
}

void PillowTemplate::on_tearNotchShapeCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    m_tearNotchShape = index == 1 ? 2 : 1;
    FeatureChanged();
}

void PillowTemplate::on_pegGroup_toggled(bool on)
{
    StoreFeature(m_pegHoleActive, on);
}

void PillowTemplate::on_pegStyleCombo_currentIndexChanged(int index)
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
        m_pegPos = 5.0f;
    m_internalUpdate = true;
    pegPosSpinBox->setValue(m_pegPos);
    pegWidth->setValue(m_pegWidth);
    pegHeight->setValue(m_pegHeight);
    m_internalUpdate = false;
    FeatureChanged();
}

void PillowTemplate::on_pegPosSpinBox_valueChanged(double value)
{
    StoreFeature(m_pegPos, float(value));
}

void PillowTemplate::on_pegWidth_valueChanged(double value)
{
    StoreFeature(m_pegWidth, float(value));
}

void PillowTemplate::on_pegHeight_valueChanged(double value)
{
    StoreFeature(m_pegHeight, float(value));
}

void PillowTemplate::on_cranulationsGroup_toggled(bool on)
{
    StoreFeature(m_cranulationsActive, on);
}

void PillowTemplate::on_cranulationWidthSpinBox_valueChanged(double value)
{
    StoreFeature(m_cranulationWidth, float(value));
}

void PillowTemplate::on_cranulationHeightSpinBox_valueChanged(double value)
{
    StoreFeature(m_cranulationHeight, float(value));
}

void PillowTemplate::on_lockGroup_toggled(bool on)
{
    if (HandlersBlocked())
        return;
    m_lockActive = on;
    if (m_lockType == 2) {
        if (on)
            UpdateZipper();
        else
            RemoveZipper();
    }
    FeatureChanged();
}

void PillowTemplate::on_lockStyleComboBox_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    m_lockType = index + 1;
    if (m_lockType == 2)
        UpdateZipper();
    else
        RemoveZipper();
    FeatureChanged();
}

void PillowTemplate::on_lockPosSpinBox_valueChanged(double value)
{
    if (HandlersBlocked())
        return;
    m_lockPos = float(value);
    if (m_lockType == 2)
        UpdateZipper();
    FeatureChanged();
}

void PillowTemplate::on_lockHeightSpinBox_valueChanged(double value)
{
    StoreFeature(m_lockHeight, float(value));
}

bool PillowTemplate::ApplyPillowRecord(const std::function<bool()>& load)
{
    QStringList files;
    for (const char* file : kFillTypeFiles)
        files << QLatin1String(file).mid(1);
    if (!ApplyBagRecord(this, load, kPillowKind, files))
        return false;
    // The model file follows the fill type, whatever file name the record carries.
    m_templateFile = FillTypeFile(m_fillType);
    return true;
}

void PillowTemplate::InitialiseFromRecord()
{
    m_keepParameters = true;
    Initialise();
    m_keepParameters = false;
    if (m_templateMissing)
        return;
    ReCreateLayout();
    CreateLayoutArtwork(0.0f, 0.0f);
}

void PillowTemplate::LoadFromData(const QByteArray& bagData)
{
    Reset();
    if (ApplyPillowRecord([&] { return LoadBagInfo(bagData); }))
        InitialiseFromRecord();
    else
        Initialise();
}

void PillowTemplate::on_loadButton_clicked()
{
    const QString path =
        AskBagDataFile(this, false, tr("Load Pillow Bag Data"), tr("Pillow Bag Data Files (*.pbd)"));
    if (path.isEmpty())
        return;
    Reset();
    if (ApplyPillowRecord([&] { return LoadBagInfoFile(path); }))
        InitialiseFromRecord();
    else
        Initialise();
}

void PillowTemplate::on_saveButton_clicked()
{
    const QString path =
        AskBagDataFile(this, true, tr("Save Pillow Bag Data"), tr("Pillow Bag Data Files (*.pbd)"));
    if (path.isEmpty())
        return;
    bool saved = false;
    try {
        saved = SaveBagInfoFile(path);
    } catch (const Exception&) {
        saved = false;
    }
    if (!saved)
        Prompt::Warning(this, tr("Save Bag Data Failed"), tr("Failed to save the requested bag data file."));
}

void PillowTemplate::accept()
{
    if (m_templateMissing)
        return;
    CreateBagModel(true);
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(GeometryKey(), saveGeometry());
    QDialog::accept();
}

} // namespace ka

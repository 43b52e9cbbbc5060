#include "templates/SackGluedTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/Material.h"
#include "model/Model.h"
#include "view/MatPreview.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSettings>
#include <QTimer>
#include <QTransform>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// The sack's models: bag style (PBOM, PVSE top attached front, PVSE top attached back) by long-lap
// side (left, right).
const char* const kSackFiles[3][2] = {{"/Multi Wall Bag.tpm", "/Multi Wall Bag 01.var"},
                                      {"/Multi Wall Bag 02.var", "/Multi Wall Bag 03.var"},
                                      {"/Multi Wall Bag 04.var", "/Multi Wall Bag 05.var"}};
constexpr int kSackKind = 6;
constexpr double kSackNoLimit = 1e30;
// The field ranges: sizes from 0.01, the lap and the flap up to 10000 (millimetres).
constexpr float kSackShortest = 0.01f, kSackLongestLap = 10000.0f;
// Spans shorter than this (millimetres) cannot be stretched: the flap shaping leaves them.
constexpr float kSackSpan = 1e-4f;

const QColor kFlapRed(255, 0, 0), kFaceGreen(0, 255, 0), kFlapBlue(0, 0, 255), kFaceYellow(255, 255, 0);

const QString& SackGeometryKey()
{
    static const QString key = QStringLiteral("Templates/SackGluedGeom");
    return key;
}

} // namespace

SackGluedTemplate::SackGluedTemplate(const QSharedPointer<Document>& document, int unused, const QByteArray& bagData,
                                     QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
{
    Q_UNUSED(unused);
    Q_UNUSED(bagData);
    setupUi(this);
    PrepareTemplateWindow(this, SackGeometryKey());

    m_origWidth = 406.5f;
    m_origHeight = 616.0f;
    m_origDepth = 101.6f;
    m_origTopFlap = 101.6f;
    m_origRealSealOffset = 63.5f;
    m_hasRearSeam = false;
    m_rearSealWidth = 0.0f;
    Reset();

    m_templateName = tr("Multi Wall Bag Template");
    templateNameLabel->setText(m_templateName);
    ShowInchDecimals({widthSpinBox, heightSpinBox, depthSpinBox, topSealSpinBox, bottomSealSpinBox, leftSealSpinBox,
                      rightSealSpinBox, rearSealSpinBox, gussetSpinBox, additionalOptionSpinBox});

    m_internalUpdate = true;
    // Only the style page stays: the sack has no seals, notches or locks.
    for (int page : {3, 2, 1})
        tabWidget->removeTab(page);
    option1Label->setText(tr("Bag Style"));
    option1Combo->clear();
    option1Combo->addItems({tr("PBOM"), tr("PVSE (Top attached Front)"), tr("PVSE (Top attached Back)")});
    option2Label->hide();
    option2Combo->hide();
    label_36->setText(tr("Short Lap Size"));
    gussetSpinBox->SetMetricValue(m_origRealSealOffset);
    layoutCombo->clear();
    label_16->setText(tr("Long Lap Side"));
    layoutCombo->addItems({tr("Left"), tr("Right")});
    additionalOptionSpinBox->SetMetricValue(101.6);
    m_internalUpdate = false;

    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
    m_templateFile = VariantFile(0, 0);
    Initialise();
}

SackGluedTemplate::~SackGluedTemplate() = default;

int SackGluedTemplate::Style() const
{
    return std::clamp(option1Combo->currentIndex(), 0, 2);
}

int SackGluedTemplate::LapSide() const
{
    return layoutCombo->currentIndex() == 0 ? 0 : 1;
}

QString SackGluedTemplate::VariantFile(int style, int lapSide) const
{
    return m_templateFolder + QLatin1String(kSackFiles[std::clamp(style, 0, 2)][lapSide == 0 ? 0 : 1]);
}

void SackGluedTemplate::ShowVariant()
{
    m_internalUpdate = true;
    option1Combo->setCurrentIndex(m_fillType);
    layoutCombo->setCurrentIndex(m_artLayout);
    m_internalUpdate = false;
}

void SackGluedTemplate::Reset()
{
    ReleaseMaterials();
    m_width = 406.4f;
    m_height = 615.95f;
    m_sideDepth = 101.6f;
    m_rearSealWidth = 19.5f;
    m_rearSealOffset = 63.5f;
    m_topFlap = 101.6f;
    m_preTopFlapSize = 101.6f;
    m_unfoldedHeightAddition = 203.2f;
    // The slider shows the model's own fill after a reset, and a saved file says the same.
    m_fillAmount = 1.0f;
    m_topSealStyle = m_bottomSealStyle = m_rearSealStyle = 0;
    m_hasTopSeal = m_hasRightSeal = m_hasLeftSeal = m_hasBottomSeal = m_hasRearSeal = false;
    m_fillType = 0;
    m_artLayout = 0;
    m_templateFile = VariantFile(0, 0);
}

void SackGluedTemplate::Initialise()
{
    const int style = Style(), lapSide = LapSide();
    if (lapSide == 1)
        m_modelBreaks = {0.0f, 0.099f, 0.499f, 0.599f, 1.0f};
    else
        m_modelBreaks = {0.0f, 0.399f, 0.499f, 0.9f, 1.0f};
    if (style == 2)
        m_modelBreaks2 = {0.0f, 0.122f, 0.871f, 1.0f};
    else
        m_modelBreaks2 = {0.0f, 0.121f, 0.879f, 1.0f};
    m_textureBreaks.clear();
    m_textureBreaks2.clear();
    m_templateType = kSackKind;

    // A missing or damaged model file is reported as "Template File Error"; only Cancel stays.
    if (!LoadTemplateModel(this, nullptr) || !TemplateReady()) {
        DisableTemplateDialog(this, cancelButton);
        return;
    }
    const Mesh& base = m_model->meshes[0];
    m_uvReferencePositions = base.textureCoords.isEmpty() ? QVector<QVector3D>() : base.textureCoords[0];
    CaptureEndFlaps();

    m_layoutScene = ShowModelWithNewLayout(this, previewLayout, layoutGraphicsView, m_layoutScene);
    m_webItem = nullptr;
    // The sheet is shown from the side its long lap lies on.
    layoutGraphicsView->setTransform(lapSide == 1 ? QTransform::fromScale(-1.0, 1.0) : QTransform());

    // The model comes at its stored size: it is brought to the sizes the sack has now (defaults,
    // or those of a loaded file), so the size handlers keep it there.
    ScaleAxisTo(0, m_width);
    ScaleAxisTo(1, m_height);
    ScaleAxisTo(2, m_sideDepth);
    RefreshPanels();
    m_model->RebuildMeshTrees();
    ReCreateLayout();

    m_internalUpdate = true;
    widthSpinBox->SetMetricValue(m_width);
    heightSpinBox->SetMetricValue(m_height);
    depthSpinBox->SetMetricValue(m_sideDepth);
    gussetSpinBox->SetMetricValue(m_rearSealOffset);
    additionalOptionSpinBox->SetMetricValue(m_topFlap);
    fillSlider->setValue(int(m_model->metadata.interpolation * 100.0f));
    option1Combo->setCurrentIndex(m_fillType);
    layoutCombo->setCurrentIndex(m_artLayout);
    m_internalUpdate = false;
}

void SackGluedTemplate::CaptureEndFlaps()
{
    const QVector<QVector3D>& vertices = m_model->meshes[0].vertices;
    const auto capture = [&](const QVector<int>& flap, const QVector<int>& face, bool fromTop) {
        EndFlap end;
        if (flap.isEmpty() || face.isEmpty())
            return end;
        const float edge = fromTop ? RegionMaxZ(face) : RegionMinZ(face);
        const float span = std::fabs((fromTop ? RegionMinZ(flap) : RegionMaxZ(flap)) - edge);
        if (!(span > kSackSpan) || !std::isfinite(span))
            return end;
        for (int i : flap) {
            if (i >= 0 && i < vertices.size()) {
                end.flap.append(i);
                end.shares.append(std::fabs(vertices[i].z() - edge) / span);
            }
        }
        end.face = face;
        end.fromTop = fromTop;
        return end;
    };
    m_redFlap = capture(RegionIndices({kFlapRed}), RegionIndices({kFaceGreen}), true);
    m_blueFlap = capture(RegionIndices({kFlapBlue}), RegionIndices({kFaceYellow}), false);
}

float SackGluedTemplate::ModelDepth() const
{
    QVector<int> faces = m_redFlap.face;
    faces += m_blueFlap.face;
    if (!faces.isEmpty()) {
        const float depth = RegionMaxZ(faces) - RegionMinZ(faces);
        if (depth > kSackSpan && std::isfinite(depth))
            return depth;
    }
    return BoxExtent(m_emptyBounds, 2);
}

void SackGluedTemplate::ScaleAxisTo(int axis, float length)
{
    const float extent = axis == 2 ? ModelDepth() : BoxExtent(m_emptyBounds, axis);
    // A model flat along the axis cannot be brought to a length.
    if (!(extent > kSackSpan) || !(length > 0.0f))
        return;
    QVector3D factors(1.0f, 1.0f, 1.0f);
    factors[axis] = length / extent;
    ScaleModel(factors.x(), factors.y(), factors.z());
}

void SackGluedTemplate::RelayoutArtwork()
{
    const float w = m_width, d = m_sideDepth;
    if (LapSide() == 1)
        m_textureBreaks = {0.0f, d, w + d, w + 2.0f * d, 2.0f * (w + d)};
    else
        m_textureBreaks = {0.0f, w, w + d, 2.0f * w + d, 2.0f * (w + d)};
    UpdateUVLayout(2.0f * (w + d));
}

void SackGluedTemplate::RefreshPanels()
{
    RelayoutArtwork();
    const float h = m_height;
    const float e = Style() == 0 ? m_sideDepth : m_topFlap;
    m_textureBreaks2 = {0.0f, e, e + h, 2.0f * e + h};
    UpdateVerticalUVLayout(h + 2.0f * e);
    if (Style() >= 1)
        ShapeEnds();
}

void SackGluedTemplate::ShapeEnds()
{
    if (!m_model || m_model->meshes.isEmpty() || m_model->animMeshes.isEmpty() || !(m_sideDepth > 0.0f))
        return;
    // Each flap is laid out again from the model as loaded, so shaping twice changes nothing and
    // a flap that was once 0 long can grow again.
    const float ratio = m_topFlap / m_sideDepth;
    ShapeEnd(m_redFlap, ratio);
    ShapeEnd(m_blueFlap, ratio);
    m_model->flags |= Model::TreesOutOfDate;
    UpdateModelBounds();
}

void SackGluedTemplate::ShapeEnd(const EndFlap& end, float ratio)
{
    if (end.flap.isEmpty() || end.face.isEmpty())
        return;
    const float edge = end.fromTop ? RegionMaxZ(end.face) : RegionMinZ(end.face);
    const float span = std::fabs((end.fromTop ? RegionMinZ(end.face) : RegionMaxZ(end.face)) - edge);
    if (!(span > kSackSpan) || !std::isfinite(span) || !std::isfinite(ratio))
        return;
    QVector<QVector3D>& empty = m_model->meshes[0].vertices;
    QVector<QVector3D>& filled = m_model->animMeshes[0].vertices;
    for (int k = 0; k < end.flap.size(); ++k) {
        const int i = end.flap[k];
        if (i >= empty.size() || i >= filled.size())
            continue;
        const float length = end.shares[k] * span * ratio;
        const float z = end.fromTop ? edge - length : edge + length;
        empty[i].setZ(z);
        filled[i].setZ(z);
    }
}

void SackGluedTemplate::CreateLayout()
{
    if (!m_layoutScene)
        return;
    const float w = m_width, d = m_sideDepth, s = m_rearSealOffset, g = m_rearSealWidth, f = m_topFlap, h = m_height;
    m_webItem = DrawFlatWeb(*m_layoutScene, 2.0f * (w + d) + g, h + m_unfoldedHeightAddition,
                            {w - s, w - s + d}, {f, f + h});
    const QRectF bounds = m_webItem->boundingRect();
    const auto fold = [&](float x, const QColor& colour) {
        QGraphicsLineItem* line =
            m_layoutScene->addLine(QLineF(double(x), 0.0, double(x), bounds.height()), QPen(colour));
        line->setEnabled(false);
        line->setZValue(5.0);
    };
    fold(2.0f * w - s + d, QColor(0, 0, 255));
    fold(2.0f * w + 2.0f * d - s, QColor(0, 255, 0));
    fold(2.0f * (w + d), QColor(255, 0, 0));
}

void SackGluedTemplate::ReCreateLayout()
{
    if (!m_layoutScene)
        return;
    CreateLayout();
    FitLayoutView(*m_layoutScene, *layoutGraphicsView);
}

void SackGluedTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_layoutScene)
        return;
    FitLayoutView(*m_layoutScene, *layoutGraphicsView);
    // The layout view has its final size once the shown dialog is laid out.
    QTimer::singleShot(0, this, [this] {
        if (m_layoutScene)
            FitLayoutView(*m_layoutScene, *layoutGraphicsView);
    });
}

void SackGluedTemplate::RefreshArtwork(float extra, bool whole)
{
    const float width = 2.0f * (m_width + m_sideDepth) + extra;
    CreateLayoutArtwork(whole ? std::trunc(width) : width, m_height + m_unfoldedHeightAddition);
}

void SackGluedTemplate::RefreshAfterChange()
{
    if (m_refreshSuppressed)
        return;
    if (m_preview)
        m_preview->Refresh(false);
    RefreshArtwork(0.0f, true);
    ReCreateLayout();
    m_model->RebuildMeshTrees();
    if (m_preview) {
        m_preview->refitPending = true;
        m_preview->fitBox = AABoundingBox();
        m_preview->update();
    }
}

void SackGluedTemplate::on_widthSpinBox_editingFinished()
{
    const float old = m_width;
    if (HandlersBlocked() || !TakeLength(this, *widthSpinBox, m_width, kSackNoLimit, QString()))
        return;
    // The lap position the model was made for moves with the width.
    if (old > 0.0f)
        m_origRealSealOffset *= m_width / old;
    ScaleAxisTo(0, m_width);
    RefreshPanels();
    RefreshAfterChange();
}

void SackGluedTemplate::on_heightSpinBox_editingFinished()
{
    if (HandlersBlocked() || !TakeLength(this, *heightSpinBox, m_height, kSackNoLimit, QString()))
        return;
    ScaleAxisTo(1, m_height);
    RefreshPanels();
    RefreshAfterChange();
}

void SackGluedTemplate::on_depthSpinBox_editingFinished()
{
    if (HandlersBlocked() || !TakeLength(this, *depthSpinBox, m_sideDepth, kSackNoLimit, QString()))
        return;
    ScaleAxisTo(2, m_sideDepth);
    RefreshPanels();
    RefreshAfterChange();
    // A pinched bottom's flap is never longer than the gusset: a smaller gusset takes it along.
    if (Style() == 0 && m_sideDepth < m_topFlap)
        additionalOptionSpinBox->SetMetricValue(m_sideDepth);
}

void SackGluedTemplate::on_gussetSpinBox_valueChanged(double value)
{
    Q_UNUSED(value);
    if (HandlersBlocked())
        return;
    m_rearSealOffset = float(gussetSpinBox->MetricValue());
    ReCreateLayout();
}

void SackGluedTemplate::on_additionalOptionSpinBox_valueChanged(double value)
{
    Q_UNUSED(value);
    if (HandlersBlocked())
        return;
    if (Style() == 0 && BeyondLimit(*additionalOptionSpinBox, m_sideDepth)) {
        m_internalUpdate = true;
        Prompt::Warning(this, tr("Flap Value Too Large "),
                        tr("The value entered for the top and bottom flaps cannot be larger that the depth of the "
                           "bag.\n\nValue will be reset to previous value."));
        additionalOptionSpinBox->SetMetricValue(m_topFlap);
        m_internalUpdate = false;
        return;
    }
    m_preTopFlapSize = m_topFlap;
    m_topFlap = float(additionalOptionSpinBox->MetricValue());
    m_unfoldedHeightAddition = 2.0f * m_topFlap;
    RefreshPanels();
    RefreshAfterChange();
}

void SackGluedTemplate::on_option1Combo_currentIndexChanged(int index)
{
    if (HandlersBlocked() || index < 0)
        return;
    m_fillType = index;
    ChangeBagStyle();
}

void SackGluedTemplate::on_layoutCombo_currentIndexChanged(int index)
{
    if (HandlersBlocked() || index < 0)
        return;
    m_artLayout = index;
    ChangeBagStyle();
}

void SackGluedTemplate::ChangeBagStyle()
{
    // The variant's layout artwork (its relief normal map, seconds of drawing) is made once, at the
    // end, for the sizes kept: not first for the defaults the fresh model comes with.
    m_refreshSuppressed = true;
    m_layoutArtworkDeferred = true;
    const double width = widthSpinBox->MetricValue(), height = heightSpinBox->MetricValue();
    const double depth = depthSpinBox->MetricValue(), lap = gussetSpinBox->MetricValue();
    const double flap = additionalOptionSpinBox->MetricValue();
    const int fill = fillSlider->value();

    const int style = Style(), lapSide = LapSide();
    Reset();
    m_fillType = style;
    m_artLayout = lapSide;
    m_templateFile = VariantFile(style, lapSide);
    Initialise();
    if (m_templateMissing) {
        m_refreshSuppressed = false;
        m_layoutArtworkDeferred = false;
        return;
    }
    // The fresh variant comes at the defaults: the sizes first, so that the flap kept is checked
    // against the gusset kept (a pinched bottom's flap goes no further than its gusset).
    widthSpinBox->SetMetricValue(width);
    heightSpinBox->SetMetricValue(height);
    depthSpinBox->SetMetricValue(depth);
    on_widthSpinBox_editingFinished();
    on_heightSpinBox_editingFinished();
    on_depthSpinBox_editingFinished();
    fillSlider->setValue(fill);
    gussetSpinBox->SetMetricValue(lap);
    additionalOptionSpinBox->SetMetricValue(style == 0 ? std::min(flap, double(m_sideDepth)) : flap);
    m_rearSealOffset = float(gussetSpinBox->MetricValue());
    on_additionalOptionSpinBox_valueChanged(additionalOptionSpinBox->value());

    m_refreshSuppressed = false;
    m_layoutArtworkDeferred = false;
    RefreshArtwork(m_rearSealWidth, true);
    ReCreateLayout();
    m_model->RebuildMeshTrees();
    if (m_preview) {
        m_preview->Refresh(false);
        m_preview->update();
    }
}

void SackGluedTemplate::on_fillSlider_valueChanged(int value)
{
    if (HandlersBlocked())
        return;
    m_fillAmount = float(value) / 100.0f;
    m_model->metadata.interpolation = m_fillAmount;
    if (m_preview)
        m_preview->update();
}

void SackGluedTemplate::on_resetButton_clicked()
{
    if (m_templateMissing)
        return;
    if (!ResetAllowed(this))
        return;
    Reset();
    ShowVariant();
    Initialise();
    KeepDefaultForm(this);
}

void SackGluedTemplate::ApplyRecord(const std::function<bool()>& load)
{
    QStringList files;
    for (const auto& style : kSackFiles) {
        for (const char* file : style)
            files << QLatin1String(file).mid(1);
    }
    Reset();
    // A refused record has been reported and the defaults are back: the sack starts afresh from them.
    ApplyBagRecord(this, load, kSackKind, files);
    m_fillType = std::clamp(m_fillType, 0, 2);
    m_artLayout = m_artLayout == 0 ? 0 : 1;
    // The lengths the record brings stay within what the fields take; a pinched bottom's flap
    // within its gusset.
    m_sideDepth = std::max(m_sideDepth, kSackShortest);
    m_topFlap = std::clamp(m_topFlap, 0.0f, kSackLongestLap);
    if (m_fillType == 0)
        m_topFlap = std::min(m_topFlap, m_sideDepth);
    m_rearSealOffset = std::clamp(m_rearSealOffset, 0.0f, kSackLongestLap);
    m_origRealSealOffset = std::clamp(m_origRealSealOffset, -kSackLongestLap, kSackLongestLap);
    // The model of the record's style and side, so that model, panels and mirroring agree.
    m_templateFile = VariantFile(m_fillType, m_artLayout);
    m_unfoldedHeightAddition = 2.0f * m_topFlap;
    ShowVariant();
    Initialise();
    if (m_templateMissing)
        return;
    ReCreateLayout();
    RefreshArtwork(m_rearSealWidth, false);
    m_internalUpdate = true;
    fillSlider->setValue(int(m_fillAmount * 100.0f));
    m_internalUpdate = false;
    m_model->metadata.interpolation = m_fillAmount;
}

void SackGluedTemplate::on_loadButton_clicked()
{
    if (m_templateMissing)
        return;
    const QString path = AskBagDataFile(this, false, tr("Load Multi Wall Bag Data"),
                                        tr("Multi Wall Bag Data Files (*.wbd)"));
    if (path.isEmpty())
        return;
    ApplyRecord([&] { return LoadBagInfoFile(path); });
    // The file's values, or the defaults a refused file leaves.
    KeepLoadedForm(this);
}

void SackGluedTemplate::on_saveButton_clicked()
{
    if (!m_templateMissing)
        SaveBagDataAsked(this, tr("Save Multi Wall Bag Data"), tr("Multi Wall Bag Data Files (*.wbd)"));
}

void SackGluedTemplate::accept()
{
    if (m_templateMissing || !m_model)
        return;
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack || !m_document)
        return;
    m_model->metadata.name = QStringLiteral("Multi Wall Bag");
    // The model goes with the material it came with; the layout drawing stays in the dialog.
    if (!m_modelMaterial)
        m_modelMaterial = new Material(false, false);
    if (m_model->materials.isEmpty())
        m_model->materials.append(*m_modelMaterial);
    else
        m_model->materials[0] = *m_modelMaterial;

    const float w = m_width, h = m_height, d = m_sideDepth, g = m_rearSealWidth, s = m_rearSealOffset;
    const float f = m_topFlap;
    const float labelWidth = std::trunc(2.0f * (w + d) + g);
    const float labelHeight = std::trunc(h + m_unfoldedHeightAddition);
    m_model->RebuildMeshTrees();
    const bool right = LapSide() == 1;
    const int layoutKind = 9 + 2 * Style() + (right ? 1 : 0);
    const QVector<float> across = right ? QVector<float>{g, g + s, g + s + d, g + s + d + w, g + s + 2.0f * d + w}
                                        : QVector<float>{w - s, w - s + d, 2.0f * w - s + d, 2.0f * w + 2.0f * d - s,
                                                         2.0f * (w + d)};
    const QVector<float> along{f, f + h};
    QVector<uint> nodes;
    for (int id : LabelNodeIds())
        nodes.append(uint(id));

    stack->beginMacro(tr("Add Template"));
    stack->push(new AddModel(m_document, *m_model, AddModel::Placement::BesideScene));
    stack->push(new AddLabel(m_document, m_document->models.size() - 1, tr("Base Artwork"), 1, nodes, true, labelWidth,
                             labelHeight, 10.0f, g, layoutKind, s - m_origRealSealOffset, d - f, w, h, d, w - s, along,
                             across, {}, {}));
    stack->endMacro();
    StoreTemplateGeometry(this, SackGeometryKey());
    QDialog::accept();
}

} // namespace ka

#include "templates/ShipperTemplate.h"

#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "model/Model.h"
#include "templates/RigidPack.h"
#include "ui_boxTemplateClass.h"
#include "view/MatPreview.h"

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include <algorithm>

namespace ka {

namespace {

QString ShipperText(const char* text)
{
    return QCoreApplication::translate("ShipperTemplate", text);
}

const char* const kVerticalFiles[4] = {"/Box (Shipper Vert).tpm", "/Box (Shipper Vert) 01.var",
                                       "/Box (Shipper Vert) 02.var", "/Box (Shipper Vert) 03.var"};
const char* const kHorizontalFiles[4] = {"/Box (Shipper Horiz).tpm", "/Box (Shipper Horiz) 01.var",
                                         "/Box (Shipper Horiz) 02.var", "/Box (Shipper Horiz) 03.var"};

} // namespace

ShipperTemplate::ShipperTemplate(const QSharedPointer<Document>& document, QWidget* parent, bool vertical)
    : QDialog(parent), TemplateBase(document), m_ui(std::make_unique<Ui_boxTemplateClass>()), m_vertical(vertical)
{
    m_flapClearance = false;
    m_ui->setupUi(this);
    PrepareTemplateWindow(this, QString());
    setMinimumWidth(900);
    setMaximumHeight(500);
    Reset();
    m_origWidth = m_width;
    m_origHeight = m_height;
    m_origDepth = m_sideDepth;
    m_origGlueFlap = GlueFlapRef();
    m_origFlapSize = EndFlapRef();
    m_templateName = m_vertical ? ShipperText("Box Shipper Vertical Template")
                                : ShipperText("Box Shipper Horizontal Template");
    m_ui->templateNameLabel->setText(m_templateName);
    rigidpack::ApplyUnitDecimals({m_ui->widthSpinBox, m_ui->heightSpinBox, m_ui->depthSpinBox});
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Carton");
    m_templateFile = m_templateFolder + QLatin1String(m_vertical ? kVerticalFiles[0] : kHorizontalFiles[0]);
    if (!m_vertical) {
        m_internalUpdate = true;
        m_ui->flapPositionCombo->clear();
        m_ui->flapPositionCombo->addItems({ShipperText("Left"), ShipperText("Right")});
        m_internalUpdate = false;
    }
    Initialise();
}

ShipperTemplate::~ShipperTemplate() = default;

bool ShipperTemplate::SecondPosition() const
{
    return m_ui->flapPositionCombo->currentIndex() == 1;
}

void ShipperTemplate::Reset()
{
    ReleaseMaterials();
    m_topSealHeight = m_bottomSealHeight = m_rearSealWidth = m_rightSealWidth = m_leftSealWidth = 0.0f;
    m_flapWidth = m_flapHeight = 0.0f;
    if (m_vertical) {
        m_width = 319.7f;
        m_height = 301.5f;
        m_sideDepth = 239.5f;
        m_topSealHeight = 44.5f;
        m_flapWidth = 116.0f;
        m_unfoldedHeightAddition = m_topSealHeight + 2.0f * m_sideDepth + m_height;
    } else {
        m_width = 346.1f;
        m_height = 279.4f;
        m_sideDepth = 212.7f;
        m_rearSealWidth = 35.0f;
        m_flapHeight = 104.8f;
        m_unfoldedHeightAddition = 2.0f * m_flapHeight;
    }
}

void ShipperTemplate::FillBreaks()
{
    if (m_vertical) {
        m_modelBreaks = {0.0f, 0.21f, 0.79f, 1.0f};
        m_modelBreaks2 = {0.0f, 0.212f, 0.48f, 0.692f, 0.96f, 1.0f};
    } else {
        m_modelBreaks = {0.0f, 0.034f, 0.331f, 0.515f, 0.817f, 1.0f};
        m_modelBreaks2 = {0.0f, 0.216f, 0.784f, 1.0f};
    }
    SetTextureBreaksAcross();
    SetTextureBreaksDown();
}

void ShipperTemplate::SetTextureBreaksAcross()
{
    const float w = m_width, d = m_sideDepth, e = EndFlapRef(), f = GlueFlapRef();
    if (m_vertical)
        m_textureBreaks = {0.0f, e, e + w, w + 2.0f * e};
    else if (SecondPosition())
        m_textureBreaks = {0.0f, w, w + d, 2 * w + d, 2 * w + 2 * d, 2 * w + 2 * d + f};
    else
        m_textureBreaks = {0.0f, f, f + w, f + w + d, f + 2 * w + d, f + 2 * w + 2 * d};
}

void ShipperTemplate::SetTextureBreaksDown()
{
    const float h = m_height, d = m_sideDepth, e = EndFlapRef(), f = GlueFlapRef(), t = m_unfoldedHeightAddition;
    if (!m_vertical)
        m_textureBreaks2 = {0.0f, e, e + h, h + 2.0f * e};
    else if (SecondPosition())
        m_textureBreaks2 = {0.0f, f, f + d, f + d + h, f + 2 * d + h, f + 2 * d + 2 * h};
    else
        m_textureBreaks2 = {0.0f, d, d + h, 2 * d + h, 2 * d + 2 * h, h + t};
}

void ShipperTemplate::Initialise()
{
    m_flapClearance = false;
    // The horizontal shipper names its second node at accept.
    if (!LoadTemplateModel(this, m_ui->previewWidget, TemplateNeeds{m_vertical ? 0 : 2, 1, 0}))
        return;
    rigidpack::TurnPreview(m_preview);
    FillBreaks();
    const Mesh& mesh = m_model->meshes[0];
    m_uvReferencePositions = mesh.textureCoords.isEmpty() ? QVector<QVector3D>() : mesh.textureCoords[0];
    m_uvReferencePositions2 = mesh.vertices;
    const float w = m_width, h = m_height, d = m_sideDepth;
    if (m_vertical)
        CreateLayoutArtwork(2.0f * EndFlapRef() + w, h + m_unfoldedHeightAddition);
    else
        CreateLayoutArtwork(2.0f * d + 2.0f * w + GlueFlapRef(), h + m_unfoldedHeightAddition);
    UpdateModelBounds();
    delete m_scene;
    m_scene = new QGraphicsScene(this);
    m_ui->layoutGraphicsView->setScene(m_scene);
    CreateLayout();
    m_internalUpdate = true;
    m_ui->widthSpinBox->SetMetricValue(w);
    m_ui->heightSpinBox->SetMetricValue(h);
    m_ui->depthSpinBox->SetMetricValue(d);
    m_internalUpdate = false;
    if (m_vertical)
        UpdateVerticalMapping();
}

void ShipperTemplate::RelayoutArtwork()
{
    SetTextureBreaksAcross();
    if (m_vertical)
        UpdateUVLayout(m_width + 2.0f * EndFlapRef());
    else
        UpdateUVLayout(2.0f * m_width + 2.0f * m_sideDepth + GlueFlapRef());
}

void ShipperTemplate::UpdateVerticalMapping()
{
    if (!m_model)
        return;
    if (m_vertical)
        FitEndFlapsVertical();
    else
        FitEndFlapsHorizontal();
    RelayoutArtwork();
    SetTextureBreaksDown();
    if (m_vertical)
        UpdateVerticalUVLayout(m_height + m_unfoldedHeightAddition);
    else
        UpdateVerticalUVLayout(m_height + 2.0f * EndFlapRef());
}

void ShipperTemplate::UpdateFlapClearance()
{
    if (!m_model)
        return;
    const float crossing = m_vertical ? m_height : m_width;
    const bool deeper = m_sideDepth > crossing;
    if (deeper == m_flapClearance)
        return;
    const float offset = deeper ? 5.0f : -5.0f;
    if (m_vertical) {
        MoveRegionX(-offset, {QColor(255, 0, 0)});
        MoveRegionX(offset, {QColor(0, 255, 0)});
    } else {
        MoveRegionY(-offset, {QColor(255, 0, 0), QColor(49, 0, 0), QColor(50, 0, 0), QColor(100, 0, 0)});
        MoveRegionY(offset, {QColor(0, 255, 0), QColor(0, 49, 0), QColor(0, 50, 0), QColor(0, 100, 0)});
    }
    m_flapClearance = !m_flapClearance;
    if (!m_vertical) {
        PlaceEndFlapMarkers();
        ReCreateLayout();
    }
    if (m_preview)
        m_preview->Refresh(true);
}

void ShipperTemplate::PlaceEndFlapMarkers()
{
    if (!m_model)
        return;
    const float w = m_width, d = m_sideDepth;
    const float v = m_flapClearance ? (d - w) * 0.5f + 1.5f : (w - d) * 0.5f + 1.5f;
    const auto place = [this](const QVector<QColor>& colours, int axis, float value) {
        const QVector<int> indices = RegionIndices(colours);
        const auto set = [&](QVector<QVector3D>& vertices) {
            for (int i : indices) {
                if (i < vertices.size())
                    vertices[i][axis] = value;
            }
        };
        set(m_model->meshes[0].vertices);
        if (!m_model->animMeshes.isEmpty())
            set(m_model->animMeshes[0].vertices);
    };
    const QVector<QColor> near{QColor(49, 0, 0), QColor(50, 0, 0), QColor(0, 49, 0), QColor(0, 50, 0)};
    const QVector<QColor> far{QColor(100, 0, 0), QColor(0, 100, 0)};
    place(near, 0, m_flapClearance ? 1.5f : v);
    place(far, 0, m_flapClearance ? -1.5f : -v);
    place({QColor(0, 255, 255)}, 2, m_flapClearance ? -v : -1.5f);
    place({QColor(255, 0, 255)}, 2, m_flapClearance ? v : 1.5f);
    m_flapHeight = std::min(w, d) * 0.5f - 1.5f;
    UpdateModelBounds();
}

void ShipperTemplate::FinishSizeChange()
{
    UpdateVerticalMapping();
    if (m_preview)
        m_preview->Refresh(true);
    UpdateModelBounds();
    if (m_vertical)
        CreateLayoutArtwork(2.0f * EndFlapRef() + m_width, m_height + m_unfoldedHeightAddition);
    else
        CreateLayoutArtwork(2.0f * m_sideDepth + 2.0f * m_width + GlueFlapRef(), m_height + m_unfoldedHeightAddition);
    rigidpack::Reframe(m_preview, true);
    ReCreateLayout();
}

void ShipperTemplate::on_widthSpinBox_valueChanged()
{
    const float value = float(m_ui->widthSpinBox->MetricValue());
    if (m_internalUpdate || !m_model || value == m_width)
        return;
    const float extent = m_emptyBounds.Size().x();
    m_width = value;
    if (extent > 0.0f)
        ScaleModel(value / extent, 1.0f, 1.0f);
    if (!m_vertical)
        UpdateFlapClearance();
    FinishSizeChange();
    if (!m_vertical) {
        // Kept as the layout height rule of the horizontal shipper.
        m_unfoldedHeightAddition = m_width * 0.5f - 10.0f;
        ReCreateLayout();
    }
}

void ShipperTemplate::on_heightSpinBox_valueChanged()
{
    const float value = float(m_ui->heightSpinBox->MetricValue());
    if (m_internalUpdate || !m_model || value == m_height)
        return;
    const float extent = m_emptyBounds.Size().y();
    m_height = value;
    if (m_vertical)
        m_unfoldedHeightAddition = GlueFlapRef() + 2.0f * m_sideDepth + m_height;
    if (extent > 0.0f)
        ScaleModel(1.0f, value / extent, 1.0f);
    if (m_vertical)
        UpdateFlapClearance();
    FinishSizeChange();
}

void ShipperTemplate::on_depthSpinBox_valueChanged()
{
    const float value = float(m_ui->depthSpinBox->MetricValue());
    if (m_internalUpdate || !m_model || value == m_sideDepth)
        return;
    const float extent = m_emptyBounds.Size().z();
    m_sideDepth = value;
    GlueFlapRef() = m_sideDepth / m_origDepth * m_origGlueFlap;
    if (m_vertical)
        m_unfoldedHeightAddition = GlueFlapRef() + 2.0f * m_sideDepth + m_height;
    if (extent > 0.0f)
        ScaleModel(1.0f, 1.0f, value / extent);
    UpdateFlapClearance();
    FinishSizeChange();
}

void ShipperTemplate::LoadVariant()
{
    const double width = m_ui->widthSpinBox->MetricValue();
    const double height = m_ui->heightSpinBox->MetricValue();
    const double depth = m_ui->depthSpinBox->MetricValue();
    const int position = m_ui->flapPositionCombo->currentIndex();
    const int folding = m_ui->flapFoldingCombo->currentIndex();
    Reset();
    const int variant = std::clamp(position, 0, 1) * 2 + std::clamp(folding, 0, 1);
    m_templateFile = m_templateFolder + QLatin1String(m_vertical ? kVerticalFiles[variant] : kHorizontalFiles[variant]);
    Initialise();
    if (!m_model)
        return;
    if (position == 1) {
        if (m_vertical) {
            m_modelBreaks2 = {0.0f, 0.042f, 0.257f, 0.525f, 0.737f, 1.0f};
        } else {
            m_modelBreaks = {0.0f, 0.299f, 0.484f, 0.785f, 0.970f, 1.0f};
            SetTextureBreaksAcross();
        }
        UpdateVerticalMapping();
    }
    // Each value runs its handler, so the new model takes the user's sizes.
    m_ui->widthSpinBox->SetMetricValue(width);
    m_ui->heightSpinBox->SetMetricValue(height);
    m_ui->depthSpinBox->SetMetricValue(depth);
}

void ShipperTemplate::on_resetButton_clicked()
{
    if (!ResetAllowed(this))
        return;
    Reset();
    const int variant = std::clamp(m_ui->flapPositionCombo->currentIndex(), 0, 1) * 2 +
                        std::clamp(m_ui->flapFoldingCombo->currentIndex(), 0, 1);
    m_templateFile = m_templateFolder + QLatin1String(m_vertical ? kVerticalFiles[variant] : kHorizontalFiles[variant]);
    Initialise();
    if (m_model && SecondPosition()) {
        if (m_vertical) {
            m_modelBreaks2 = {0.0f, 0.042f, 0.257f, 0.525f, 0.737f, 1.0f};
        } else {
            m_modelBreaks = {0.0f, 0.299f, 0.484f, 0.785f, 0.970f, 1.0f};
            SetTextureBreaksAcross();
        }
        UpdateVerticalMapping();
    }
    KeepDefaultForm(this);
}

void ShipperTemplate::on_flapPositionCombo_currentIndexChanged(int)
{
    if (!m_vertical && m_internalUpdate)
        return;
    LoadVariant();
}

void ShipperTemplate::on_flapFoldingCombo_currentIndexChanged(int)
{
    if (!m_vertical && m_internalUpdate)
        return;
    LoadVariant();
}

void ShipperTemplate::CreateLayout()
{
    if (!m_scene)
        return;
    const float w = m_width, h = m_height, d = m_sideDepth, e = EndFlapRef(), f = GlueFlapRef();
    if (m_vertical) {
        m_outline = rigidpack::StartDieline(m_scene, QRectF(0, 0, 2 * e + w, 2 * d + 2 * h + f));
        const QRectF bounds = m_outline->boundingRect();
        for (float x : {e, e + w})
            rigidpack::AddDielineLine(m_scene, QLineF(x, 0, x, bounds.height()), 0);
        const bool bottom = SecondPosition();
        const float glue = bottom ? 2 * h + 2 * d : f;
        const float o = bottom ? 0.0f : f;
        rigidpack::AddDielineLine(m_scene, QLineF(0, glue, bounds.width(), glue), 0);
        for (float y : {o + h, o + h + d, o + 2 * h + d})
            rigidpack::AddDielineLine(m_scene, QLineF(0, y, bounds.width(), y), 0);
        return;
    }
    m_outline = rigidpack::StartDieline(m_scene, QRectF(0, 0, f + 2 * d + 2 * w, 2 * e + h));
    const QRectF bounds = m_outline->boundingRect();
    const bool right = SecondPosition();
    const float glue = right ? 2 * d + 2 * w : f;
    const float o = right ? 0.0f : f;
    rigidpack::AddDielineLine(m_scene, QLineF(glue, 0, glue, bounds.height()), 0);
    for (float x : {o + w, o + w + d, o + 2 * w + d})
        rigidpack::AddDielineLine(m_scene, QLineF(x, 0, x, bounds.height()), 0);
    for (float y : {e, e + h})
        rigidpack::AddDielineLine(m_scene, QLineF(0, y, bounds.width(), y), 0);
}

void ShipperTemplate::ReCreateLayout()
{
    CreateLayout();
    rigidpack::FitDieline(m_ui->layoutGraphicsView, m_scene);
}

void ShipperTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    rigidpack::FitDieline(m_ui->layoutGraphicsView, m_scene);
}

void ShipperTemplate::accept()
{
    if (!m_model) {
        QDialog::accept();
        return;
    }
    if (m_modelMaterial && !m_model->materials.isEmpty())
        m_model->materials[0] = *m_modelMaterial;
    m_model->RebuildMeshTrees();
    const float w = m_width, h = m_height, d = m_sideDepth, e = EndFlapRef(), f = GlueFlapRef();
    rigidpack::BaseLabel label;
    label.templateWidth = w;
    label.templateHeight = h;
    label.templateDepth = d;
    if (m_vertical) {
        label.width = rigidpack::Whole(2 * e + w);
        label.height = rigidpack::Whole(2 * d + 2 * h + f);
        label.vertGuides = {e, e + w};
        label.horizGuides = SecondPosition() ? QVector<float>{2 * h + 2 * d, h, h + d, 2 * h + d}
                                             : QVector<float>{f, f + h, f + h + d, f + 2 * h + d};
    } else {
        m_model->nodes[1].name = QStringLiteral("ShelfBase");
        label.width = rigidpack::Whole(f + 2 * d + 2 * w);
        label.height = rigidpack::Whole(2 * e + h);
        label.vertGuides = SecondPosition() ? QVector<float>{2 * d + 2 * w, w, w + d, 2 * w + d}
                                            : QVector<float>{f, w + f, w + f + d, f + 2 * w + d};
        label.horizGuides = {e + h, e};
    }
    rigidpack::AddToProject(m_document, *m_model, QCoreApplication::translate("TemplateBase", "Add Template"), &label,
                            LabelNodeIds(), true);
    QDialog::accept();
}

} // namespace ka

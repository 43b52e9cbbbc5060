#include "templates/SUPouchD1Template.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DoubleSpinBox.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/Model.h"
#include "view/MatPreview.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QShowEvent>
#include <QUndoStack>

#include <algorithm>

namespace ka {

namespace {

// The two pouches, each built at its default size.
struct TapPouchStyle {
    const char* file;
    float width, height, top, bottom, left, right, gussetBand, sideBand;
    int baseMaterial, baseMesh, tapMesh;
    /// The node of the body, which the artwork label goes on.
    int labelNode;
    QVector<float> fractionsU, fractionsV;
};

const TapPouchStyle& StyleOf(bool straight)
{
    static const TapPouchStyle styles[] = {
        {"/SU Pouch (Tap).tpm", 185.0f, 307.0f, 40.0f, 10.0f, 10.0f, 10.0f, 20.0f, 0.0f, 1, 1, 0, 2,
         {0.0f, 1.0f}, {0.0f, 0.485f, 0.513f, 1.0f}},
        {"/SU Pouch (Tap) 01.var", 173.5f, 306.0f, 50.0f, 5.0f, 13.0f, 13.0f, 105.5f, 169.5f, 1, 0, 1, 1,
         {0.0f, 0.1165f, 0.47f, 0.652f, 1.0f}, {0.0f, 1.0f}},
    };
    return styles[straight ? 0 : 1];
}

} // namespace

SUPouchD1Template::SUPouchD1Template(const QSharedPointer<Document>& document, bool rearSeam, QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
{
    setupUi(this);
    PrepareTemplateWindow(this, QString());
    m_origWidth = 173.5f;
    m_origHeight = 306.0f;
    m_hasRearSeam = rearSeam;

    Reset();
    m_templateName = tr("Stand Up Pouch Template");
    templateNameLabel->setText(m_templateName);
    ShowInchDecimals({widthSpinBox, heightSpinBox, depthSpinBox, topSealSpinBox, bottomSealSpinBox, leftSealSpinBox,
                      rightSealSpinBox, rearSealSpinBox});
    for (QWidget* widget : std::initializer_list<QWidget*>{
             depthFrame, topSeamStyleLabel, bottomSeamStyleLabel, leftSeamStyleLabel, rightSeamStyleLabel,
             topSealStyleCombo, bottomSealStyleCombo, leftSealStyleCombo, rightSealStyleCombo, rearSealFrame,
             option2Label, option2Combo, artGroup})
        widget->hide();
    for (int page : {3, 2, 1})
        tabWidget->removeTab(page);
    additionalOptionFrame->hide();

    m_internalUpdate = true;
    option1Label->setText(tr("Pouch Style"));
    option1Combo->clear();
    option1Combo->addItems({tr("Staight Sided"), tr("Curve Sided")});
    m_internalUpdate = false;

    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
    m_templateFile = m_templateFolder + QLatin1String(StyleOf(true).file);
    saveButton->hide();
    loadButton->hide();
    Initialise();
}

SUPouchD1Template::~SUPouchD1Template() = default;

bool SUPouchD1Template::Straight() const
{
    return option1Combo->currentIndex() != 1;
}

void SUPouchD1Template::Reset()
{
    if (!m_styleSwitching)
        ResetBagFeatures();
    delete m_modelMaterial;
    m_modelMaterial = nullptr;
    delete m_layoutMaterial;
    m_layoutMaterial = nullptr;
    const TapPouchStyle& style = StyleOf(Straight());
    m_width = style.width;
    m_height = style.height;
    m_topSealHeight = style.top;
    m_bottomSealHeight = style.bottom;
    m_leftSealWidth = style.left;
    m_rightSealWidth = style.right;
    m_gussetBand = style.gussetBand;
    m_sideBand = style.sideBand;
    m_unfoldedHeightAddition = m_height + m_gussetBand + m_sideBand;
    m_rearSealWidth = 0.0f;
    m_topSealStyle = m_bottomSealStyle = m_rearSealStyle = m_rightSealStyle = m_leftSealStyle = 0;
    m_hasTopSeal = m_hasBottomSeal = m_hasLeftSeal = m_hasRightSeal = true;
    m_hasRearSeal = false;
}

void SUPouchD1Template::Initialise()
{
    const TapPouchStyle& style = StyleOf(Straight());
    m_modelBreaks = style.fractionsU;
    m_modelBreaks2 = style.fractionsV;
    if (Straight()) {
        m_textureBreaks = {0.0f, m_width};
        m_textureBreaks2 = {0.0f, m_height, m_height + m_gussetBand, 2.0f * m_height + m_gussetBand};
    } else {
        const float g = m_gussetBand, h = m_height, s = m_sideBand;
        m_textureBreaks = {0.0f, g, g + h, g + h + s, g + 2.0f * h + s};
        m_textureBreaks2 = {0.0f, m_width};
    }
    m_baseMaterialIndex = style.baseMaterial;
    m_baseMeshIndex = style.baseMesh;
    m_tapMeshIndex = style.tapMesh;
    // A missing or damaged model file is reported here; the dialog then offers only Cancel. The
    // base material is the body's (m_baseMaterialIndex, set above).
    const Model* before = m_model;
    if (!LoadTemplateModel(this, nullptr) || m_model == before || m_baseMeshIndex >= m_model->meshes.size() ||
        m_tapMeshIndex >= m_model->meshes.size()) {
        // LoadTemplateModel has told the user already when the file is missing or damaged.
        if (m_model && m_model != before)
            ReportMissingTemplate(this, cancelButton);
        else
            m_templateMissing = true;
        for (QWidget* widget : std::initializer_list<QWidget*>{frame, resetButton, addModelButton})
            widget->setEnabled(false);
        return;
    }
    const Mesh& base = m_model->meshes[m_baseMeshIndex];
    m_uvReferencePositions = base.textureCoords.isEmpty() ? QVector<QVector3D>() : base.textureCoords[0];
    m_uvReferencePositions2 = base.vertices;
    // The label goes on the body's node; a model whose node list differs gets it on the nodes
    // that carry the body.
    m_labelNodes.clear();
    if (style.labelNode < m_model->nodes.size() &&
        m_model->nodes[style.labelNode].meshes.contains(quint32(m_baseMeshIndex)))
        m_labelNodes = {m_model->nodes[style.labelNode].Id()};
    else
        m_labelNodes = m_model->NodeIdsWithMesh(m_baseMeshIndex);
    RefreshArtwork();
    UpdateModelBounds();

    m_layoutScene = ShowModelWithNewLayout(this, previewLayout, layoutGraphicsView, m_layoutScene);
    m_webItem = nullptr;
    CreateLayout();

    // The sizes are loaded in both styles, so that a reset shows the style's defaults.
    m_internalUpdate = true;
    topSealSpinBox->SetMetricValue(m_topSealHeight);
    rearSealSpinBox->SetMetricValue(m_rearSealWidth);
    bottomSealSpinBox->SetMetricValue(m_bottomSealHeight);
    leftSealSpinBox->SetMetricValue(m_leftSealWidth);
    rightSealSpinBox->SetMetricValue(m_rightSealWidth);
    widthSpinBox->SetMetricValue(m_width);
    heightSpinBox->SetMetricValue(m_height);
    topSealStyleCombo->setCurrentIndex(m_topSealStyle);
    bottomSealStyleCombo->setCurrentIndex(m_bottomSealStyle);
    leftSealStyleCombo->setCurrentIndex(m_leftSealStyle);
    rightSealStyleCombo->setCurrentIndex(m_rightSealStyle);
    rearSealStyleCombo->setCurrentIndex(m_rearSealStyle);
    fillSlider->setValue(int(m_model->metadata.interpolation * 100.0f));
    m_internalUpdate = false;
}

void SUPouchD1Template::CreateLayout()
{
    if (!m_layoutScene)
        return;
    const float w = m_width, h = m_height, u = m_unfoldedHeightAddition;
    const float t = m_topSealHeight, b = m_bottomSealHeight, g = m_gussetBand, s = m_sideBand;
    float webWidth = w, webLength = h + u;
    if (Straight()) {
        m_acrossLines = {m_leftSealWidth, w - m_rightSealWidth};
        m_alongLines = {t, h - b, h, u, u + b, u + h - t};
    } else {
        webWidth = h + u;
        webLength = w;
        m_acrossLines = {g, g + b, g + h - t, g + h, g + h + s, g + h + s + t, g + 2.0f * h + s - b};
        m_alongLines = {m_leftSealWidth, w - m_rightSealWidth};
    }
    m_webItem = DrawFlatWeb(*m_layoutScene, webWidth, webLength, m_acrossLines, m_alongLines);
}

void SUPouchD1Template::ReCreateLayout()
{
    if (!m_layoutScene)
        return;
    CreateLayout();
    FitLayoutView(*m_layoutScene, *layoutGraphicsView);
}

void SUPouchD1Template::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_layoutScene)
        FitLayoutView(*m_layoutScene, *layoutGraphicsView);
}

void SUPouchD1Template::RelayoutArtwork()
{
    if (Straight())
        return;
    const float g = m_gussetBand, h = m_height, s = m_sideBand;
    m_textureBreaks = {0.0f, g, g + h, g + h + s, g + 2.0f * h + s};
    UpdateUVLayout(g + 2.0f * h + s);
}

void SUPouchD1Template::FitVerticalUVs()
{
    if (!Straight())
        return;
    const float g = m_gussetBand, h = m_height;
    m_textureBreaks2 = {0.0f, h, h + g, 2.0f * h + g};
    UpdateVerticalUVLayout(2.0f * h + g);
}

void SUPouchD1Template::RefreshArtwork()
{
    CreateLayoutArtwork(m_width, m_height + m_unfoldedHeightAddition);
}

float SUPouchD1Template::BodyExtent(int axis) const
{
    if (!m_model || m_baseMeshIndex < 0 || m_baseMeshIndex >= m_model->meshes.size())
        return 0.0f;
    const QVector<QVector3D>& vertices = m_model->meshes[m_baseMeshIndex].vertices;
    if (vertices.isEmpty())
        return 0.0f;
    const AABoundingBox box(vertices, 0, vertices.size());
    return box.maxima[axis] - box.minima[axis];
}

void SUPouchD1Template::SizeChanged()
{
    m_unfoldedHeightAddition = m_height + m_gussetBand + m_sideBand;
    RelayoutArtwork();
    FitVerticalUVs();
    if (m_refreshSuppressed)
        return;
    if (m_preview) {
        m_preview->Refresh(false);
        m_preview->refitPending = true;
        m_preview->fitBox = AABoundingBox();
        m_preview->update();
    }
    ReCreateLayout();
    RefreshArtwork();
}

void SUPouchD1Template::on_widthSpinBox_editingFinished()
{
    if (HandlersBlocked())
        return;
    const double value = widthSpinBox->MetricValue();
    const float extent = BodyExtent(0);
    if (value == double(m_width) || !(value > 0.0) || extent == 0.0f)
        return;
    m_width = float(value);
    const float k = m_width / extent;
    ScaleBaseMesh(k, 1.0f, k);
    m_gussetBand *= k;
    m_sideBand *= k;
    SizeChanged();
}

void SUPouchD1Template::on_heightSpinBox_editingFinished()
{
    if (HandlersBlocked())
        return;
    const double value = heightSpinBox->MetricValue();
    const float extent = BodyExtent(1);
    if (value == double(m_height) || !(value > 0.0) || extent == 0.0f)
        return;
    m_height = float(value);
    ScaleBaseMesh(1.0f, m_height / extent, 1.0f);
    SizeChanged();
}

void SUPouchD1Template::on_fillSlider_valueChanged(int value)
{
    if (HandlersBlocked())
        return;
    m_model->metadata.interpolation = float(value) / 100.0f;
    if (m_preview)
        m_preview->update();
}

void SUPouchD1Template::on_option1Combo_currentIndexChanged(int)
{
    if (m_internalUpdate)
        return;
    ApplyPouchStyle();
}

void SUPouchD1Template::ApplyPouchStyle()
{
    m_styleSwitching = true;
    m_refreshSuppressed = true;
    const int fill = fillSlider->value();
    Reset();
    m_templateFile = m_templateFolder + QLatin1String(StyleOf(Straight()).file);
    Initialise();
    m_internalUpdate = true;
    widthSpinBox->SetMetricValue(m_width);
    heightSpinBox->SetMetricValue(m_height);
    m_internalUpdate = false;
    fillSlider->setValue(fill);
    m_refreshSuppressed = false;
    m_styleSwitching = false;
    if (m_templateMissing)
        return;
    RefreshArtwork();
    ReCreateLayout();
    m_model->RebuildMeshTrees();
    if (m_preview) {
        m_preview->Refresh(false);
        m_preview->update();
    }
}

// The seal boxes sit on a page this dialog removes; the style combos are hidden. Their handlers
// only redraw.
void SUPouchD1Template::on_topSealSpinBox_editingFinished() {}
void SUPouchD1Template::on_rearSealSpinBox_editingFinished() {}
void SUPouchD1Template::on_bottomSealSpinBox_editingFinished() {}
void SUPouchD1Template::on_leftSealSpinBox_editingFinished() {}
void SUPouchD1Template::on_rightSealSpinBox_editingFinished() {}

void SUPouchD1Template::on_topSealStyleCombo_currentIndexChanged(int)
{
    RefreshArtwork();
    if (m_preview)
        m_preview->update();
}

void SUPouchD1Template::on_bottomSealStyleCombo_currentIndexChanged(int)
{
    RefreshArtwork();
    if (m_preview)
        m_preview->update();
}

void SUPouchD1Template::on_resetButton_clicked()
{
    if (!ResetAllowed(this))
        return;
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

void SUPouchD1Template::accept()
{
    if (m_templateMissing || !m_document)
        return;
    if (m_layoutMaterial && m_modelMaterial && m_baseMaterialIndex >= 0 &&
        m_baseMaterialIndex < m_model->materials.size()) {
        m_modelMaterial->SetSource(2, m_layoutMaterial->Source(2));
        m_model->materials[m_baseMaterialIndex] = *m_modelMaterial;
    }
    const bool straight = Straight();
    const float labelWidth = straight ? m_width : m_height + m_unfoldedHeightAddition;
    const float labelHeight = straight ? m_height + m_unfoldedHeightAddition : m_width;
    m_model->RebuildMeshTrees();
    QVector<uint> nodes;
    for (int id : m_labelNodes)
        nodes.append(uint(id));
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack)
        return;
    stack->beginMacro(tr("Add Template"));
    stack->push(new AddModel(m_document, *m_model, AddModel::Placement::BesideScene));
    stack->push(new AddLabel(m_document, m_document->models.size() - 1, tr("Base Artwork"), 1, nodes, true,
                             labelWidth, labelHeight, 10.0f, 0.0f, 0, 0.0f, 0.0f, m_width, m_height, m_sideDepth, 0.0f,
                             m_alongLines, m_acrossLines, {}, {}));
    stack->endMacro();
    QDialog::accept();
}

} // namespace ka

/*
 * Scales a magazine model to a chosen width and height and adds it to the project with a label the
 * size of the open spread. The constructor sets the defaults through Reset before Initialise loads
 * the model and copies them into the spin boxes. Each accepted edit then rescales the model,
 * renews its artwork and redraws the layout. The spine keeps the depth that Reset gives it, as its
 * control is hidden.
 */
#include "templates/MagazineTemplate.h"

#include "common/SharedDataFolder.h"
#include "model/Model.h"
#include "templates/RigidPack.h"
#include "ui_pillowTemplateClass.h"
#include "view/MatPreview.h"

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

namespace ka {

MagazineTemplate::MagazineTemplate(const QSharedPointer<Document>& document, int, QWidget* parent)
    : QDialog(parent), TemplateBase(document), m_ui(std::make_unique<Ui_pillowTemplateClass>())
{
    m_ui->setupUi(this);
    PrepareTemplateWindow(this, QString());
    m_origWidth = 210.0f;
    m_origHeight = 300.0f;
    Reset();
    m_templateName = tr("Magazine Template");
    m_ui->templateNameLabel->setText(m_templateName);
    rigidpack::ApplyUnitDecimals({m_ui->widthSpinBox, m_ui->heightSpinBox, m_ui->depthSpinBox, m_ui->topSealSpinBox,
                                  m_ui->bottomSealSpinBox, m_ui->leftSealSpinBox, m_ui->rightSealSpinBox,
                                  m_ui->rearSealSpinBox});
    // Hides the controls of the shared bag form that have no slot in this class, leaving width,
    // height and reset to work with.
    rigidpack::HideAll({m_ui->depthFrame, m_ui->topSealFrame, m_ui->bottomSealFrame, m_ui->leftSealFrame,
                        m_ui->rightSealFrame, m_ui->rearSealFrame, m_ui->fillFrame, m_ui->tabWidget, m_ui->loadButton,
                        m_ui->saveButton});
    Initialise();
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
MagazineTemplate::~MagazineTemplate() = default;

void MagazineTemplate::Reset()
{
    ReleaseMaterials();
    m_width = 210.0f;
    m_height = 300.0f;
    m_sideDepth = 7.0f;
    m_topSealHeight = m_bottomSealHeight = m_rearSealWidth = m_rightSealWidth = m_leftSealWidth = 0.0f;
    m_unfoldedHeightAddition = 0.0f;
}

void MagazineTemplate::Initialise()
{
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Print");
    m_templateFile = m_templateFolder + QStringLiteral("/Magazine.tpm");
    // On failure the scene and spin boxes stay as they were; the resize code and accept test
    // m_model for this case.
    if (!LoadTemplateModel(this, m_ui->previewWidget, TemplateNeeds{0, 1, 0}))
        return;
    rigidpack::TurnPreview(m_preview);
    delete m_scene;
    m_scene = new QGraphicsScene(this);
    m_ui->layoutGraphicsView->setScene(m_scene);
    CreateLayout();
    m_internalUpdate = true;
    m_ui->widthSpinBox->SetMetricValue(m_width);
    m_ui->heightSpinBox->SetMetricValue(m_height);
    m_internalUpdate = false;
}

// Scales one axis (0 or 1 here) by the wanted size over the present extent: 420 over 210 doubles
// it. A model flat along that axis is not scaled, which avoids a division by zero, but the new
// size still reaches the layout.
void MagazineTemplate::SizeChanged(int axis, float value, float& member)
{
    if (m_internalUpdate || !m_model || value == member)
        return;
    member = value;
    const float extent = m_emptyBounds.Size()[axis];
    if (extent > 0.0f) {
        QVector3D factors(1.0f, 1.0f, 1.0f);
        factors[axis] = value / extent;
        ScaleModel(factors.x(), factors.y(), factors.z());
    }
    CreateLayoutArtwork(0.0f, 0.0f);
    rigidpack::Reframe(m_preview);
    ReCreateLayout();
}

// Runs when editing ends rather than at each keystroke. Leaving the field unchanged also ends an
// edit, and the equality test in SizeChanged then skips the rebuild.
void MagazineTemplate::on_widthSpinBox_editingFinished()
{
    SizeChanged(0, float(m_ui->widthSpinBox->MetricValue()), m_width);
}

void MagazineTemplate::on_heightSpinBox_editingFinished()
{
    SizeChanged(1, float(m_ui->heightSpinBox->MetricValue()), m_height);
}

void MagazineTemplate::on_resetButton_clicked()
{
    if (!ResetAllowed(this))
        return;
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

// Draws the open spread: page, spine, page. At 210 by 300 with a spine of 7 it is 427 wide, the
// spine's edges are at 210 and 217, and two more lines lie 5 outside them, at 205 and 222.
void MagazineTemplate::CreateLayout()
{
    if (!m_scene)
        return;
    const float w = m_width, h = m_height, d = m_sideDepth;
    m_outline = rigidpack::StartDieline(m_scene, QRectF(0, 0, 2 * w + d, h));
    const qreal bottom = m_outline->boundingRect().height();
    for (float x : {w - 5.0f, w, w + d, w + d + 5.0f})
        rigidpack::AddDielineLine(m_scene, QLineF(x, 0, x, bottom), 0);
}

void MagazineTemplate::ReCreateLayout()
{
    CreateLayout();
    rigidpack::FitDieline(m_ui->layoutGraphicsView, m_scene);
}

void MagazineTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    rigidpack::FitDieline(m_ui->layoutGraphicsView, m_scene);
}

void MagazineTemplate::accept()
{
    if (!m_model) {
        QDialog::accept();
        return;
    }
    rigidpack::HandOverMaterial(*m_model, m_modelMaterial, m_layoutMaterial);
    m_model->RebuildMeshTrees();
    const float w = m_width, h = m_height, d = m_sideDepth;
    rigidpack::BaseLabel label;
    label.width = rigidpack::Whole(2 * w + d);
    label.height = h;
    label.templateWidth = w;
    label.templateHeight = h;
    label.templateDepth = d;
    // The same four positions as the lines in CreateLayout; change both together, or the label's
    // guides will no longer match the layout shown.
    label.vertGuides = {w - 5.0f, w, w + d, w + d + 5.0f};
    rigidpack::AddToProject(m_document, *m_model, QCoreApplication::translate("TemplateBase", "Add Template"), &label,
                            LabelNodeIds(), false);
    QDialog::accept();
}

} // namespace ka

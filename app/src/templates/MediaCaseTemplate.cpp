/*
 * Shows a case of fixed size with its sleeve layout and adds it to the project, using the label
 * stored in the template file instead of creating one. Reset sets the sizes, Initialise loads the
 * model and draws the layout, and accept names the sleeve label and sets its guides once the
 * project holds it.
 */
#include "templates/MediaCaseTemplate.h"

#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "model/Model.h"
#include "templates/RigidPack.h"
#include "ui_subTemplateClass.h"
#include "view/MatPreview.h"

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLayout>

namespace ka {

MediaCaseTemplate::MediaCaseTemplate(const QSharedPointer<Document>& document, QWidget* parent)
    : QDialog(parent), TemplateBase(document), m_ui(std::make_unique<Ui_subTemplateClass>())
{
    m_ui->setupUi(this);
    PrepareTemplateWindow(this, QString());
    m_origWidth = 130.0f;
    m_origHeight = 185.0f;
    Reset();
    m_templateName = tr("Media Case Template");
    m_ui->templateNameLabel->setText(m_templateName);
    Initialise();
}

MediaCaseTemplate::~MediaCaseTemplate() = default;

void MediaCaseTemplate::Reset()
{
    ReleaseMaterials();
    // Takes the preview out of its layout, if it has one, before deleting it. Both pointers are
    // cleared so that a later Reset does not delete them twice; m_model must be null or owned by
    // this dialog.
    if (m_preview) {
        if (QLayout* layout = m_preview->parentWidget() ? m_preview->parentWidget()->layout() : nullptr)
            layout->removeWidget(m_preview);
        delete m_preview;
        m_preview = nullptr;
    }
    delete m_model;
    m_model = nullptr;
    m_width = 130.0f;
    m_height = 185.0f;
    m_sideDepth = 13.0f;
}

void MediaCaseTemplate::Initialise()
{
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Print");
    m_templateFile = m_templateFolder + QStringLiteral("/Media Case.tpm");
    // The sleeve is the file's first label.
    if (!LoadTemplateModel(this, m_ui->previewWidget, TemplateNeeds{0, 1, 1}))
        return;
    rigidpack::TurnPreview(m_preview);
    delete m_scene;
    m_scene = new QGraphicsScene(this);
    m_ui->layoutGraphicsView->setScene(m_scene);
    CreateLayout();
    m_internalUpdate = true;
    // Cleared first so that running Initialise again does not list the case type twice.
    m_ui->typeComboBox->clear();
    m_ui->typeComboBox->addItem(tr("DVD Case"));
    m_internalUpdate = false;
}

// Panel, spine, panel: with the sizes from Reset the sleeve is 2 * 130 + 13 = 273 wide and folds
// at 130 and 143.
void MediaCaseTemplate::CreateLayout()
{
    if (!m_scene)
        return;
    const float w = m_width, h = m_height, d = m_sideDepth;
    m_outline = rigidpack::StartDieline(m_scene, QRectF(0, 0, 2 * w + d, h));
    const qreal bottom = m_outline->boundingRect().height();
    for (float x : {w, w + d})
        rigidpack::AddDielineLine(m_scene, QLineF(x, 0, x, bottom), 0);
}

void MediaCaseTemplate::ReCreateLayout()
{
    CreateLayout();
    rigidpack::FitDieline(m_ui->layoutGraphicsView, m_scene);
}

void MediaCaseTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    rigidpack::FitDieline(m_ui->layoutGraphicsView, m_scene);
}

void MediaCaseTemplate::accept()
{
    if (!m_model) {
        QDialog::accept();
        return;
    }
    rigidpack::HandOverMaterial(*m_model, m_modelMaterial, m_layoutMaterial);
    // Named before AddToProject so that the model is handed over with the new name.
    m_model->labels[0].name = tr("Base Artwork - Printed Sleeve");
    m_model->RebuildMeshTrees();
    rigidpack::AddToProject(m_document, *m_model, QCoreApplication::translate("TemplateBase", "Add Template"), nullptr,
                            {}, false);
    // The sleeve's guides follow the case's panels (not an undo step of their own).
    Model& added = m_document->models.last();
    if (!added.labels.isEmpty()) {
        if (Label* sleeve = m_document->LabelById(added.labels[0].id)) {
            sleeve->horizGuides.clear();
            sleeve->vertGuides = {m_width, m_width + m_sideDepth};
        }
    }
    QDialog::accept();
}

} // namespace ka

/*
 * Stretches a pallet model to a chosen width and adds it to the project as a shelf base, without a
 * label. Only the width can be edited: height and depth keep the values from Reset, and no layout
 * is shown. Reset has to come before Initialise, which reloads the model and copies the sizes into
 * the spin boxes.
 */
#include "templates/PalletTemplate.h"

#include "common/SharedDataFolder.h"
#include "model/Model.h"
#include "templates/RigidPack.h"
#include "ui_pillowTemplateClass.h"
#include "view/MatPreview.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QLabel>
#include <QLayout>

namespace ka {

PalletTemplate::PalletTemplate(const QSharedPointer<Document>& document, int, QWidget* parent)
    : QDialog(parent), TemplateBase(document), m_ui(std::make_unique<Ui_pillowTemplateClass>())
{
    m_resetting = false;
    m_ui->setupUi(this);
    PrepareTemplateWindow(this, QString());
    setMinimumWidth(900);
    setMaximumHeight(500);
    m_origWidth = 1005.0f;
    m_origHeight = 475.0f;
    Reset();
    m_templateName = tr("Pallet Template");
    m_ui->templateNameLabel->setText(m_templateName);
    rigidpack::ApplyUnitDecimals({m_ui->widthSpinBox, m_ui->heightSpinBox, m_ui->depthSpinBox, m_ui->topSealSpinBox,
                                  m_ui->bottomSealSpinBox, m_ui->leftSealSpinBox, m_ui->rightSealSpinBox,
                                  m_ui->rearSealSpinBox});
    rigidpack::HideAll({m_ui->depthFrame, m_ui->layoutGraphicsView, m_ui->tabWidget, m_ui->label_6, m_ui->heightSpinBox,
                        m_ui->saveButton, m_ui->loadButton});
    Initialise();
}

PalletTemplate::~PalletTemplate() = default;

void PalletTemplate::Reset()
{
    ReleaseMaterials();
    m_width = 1219.0f;
    m_height = 150.0f;
    m_sideDepth = 1017.0f;
}

void PalletTemplate::Initialise()
{
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Groups");
    m_templateFile = m_templateFolder + QStringLiteral("/Pallet.tpm");
    // Node 1 becomes the shelf base at accept.
    if (!LoadTemplateModel(this, m_ui->previewWidget, TemplateNeeds{2, 1, 0}))
        return;
    rigidpack::TurnPreview(m_preview);
    m_model->flags |= 2;
    delete m_scene;
    m_scene = new QGraphicsScene(this);
    // The note is added to the form once. m_explained keeps a repeated Initialise from adding
    // another, and m_resetting rules it out during a reset.
    if (!m_resetting && !m_explained) {
        auto* explanation = new QLabel(tr("For this template, adjustments are made using the 'Shelving Panel' which "
                                          "will appear on screen when you add this template to the scene."),
                                       m_ui->TemplateAdjustGroup);
        explanation->setWordWrap(true);
        if (m_ui->TemplateAdjustGroup->layout())
            m_ui->TemplateAdjustGroup->layout()->addWidget(explanation);
        m_explained = true;
    }
    m_internalUpdate = true;
    m_ui->widthSpinBox->SetMetricValue(m_width);
    m_ui->heightSpinBox->SetMetricValue(m_height);
    m_internalUpdate = false;
}

// Only empties the scene: the layout view is hidden, so there is no die-line to draw.
void PalletTemplate::CreateLayout()
{
    if (m_scene)
        m_scene->clear();
}

void PalletTemplate::on_widthSpinBox_editingFinished()
{
    const float value = float(m_ui->widthSpinBox->MetricValue());
    if (m_internalUpdate || !m_model || value == m_width)
        return;
    m_width = value;
    const float extent = m_emptyBounds.Size().x();
    if (extent > 0.0f) {
        // Scales x about the model's origin and leaves y and z alone. With an extent of 1200 and a
        // new width of 1000, a vertex at 600 moves to 500 and one at -600 to -500, so a centred
        // pallet stays centred.
        for (QVector3D& v : m_model->meshes[0].vertices)
            v.setX(v.x() * value / extent);
    }
    // The next edit divides by this extent, so it must follow the vertices: going from 1000 to
    // 1100 needs a factor of 1.1, which an old extent of 1200 would not give.
    UpdateModelBounds();
    rigidpack::Reframe(m_preview);
}

void PalletTemplate::on_resetButton_clicked()
{
    if (!ResetAllowed(this))
        return;
    // Set only around the reload, so that Initialise can tell a reset from the first load.
    m_resetting = true;
    Reset();
    Initialise();
    m_resetting = false;
    KeepDefaultForm(this);
}

void PalletTemplate::accept()
{
    if (!m_model) {
        QDialog::accept();
        return;
    }
    // The width slot writes vertices directly, so the trees are rebuilt from their final positions
    // before the model is handed over.
    m_model->RebuildMeshTrees();
    rigidpack::AddShelfBase(*m_model, *m_document, 15.0f);
    rigidpack::AddToProject(m_document, *m_model, QCoreApplication::translate("TemplateBase", "Add Template"), nullptr,
                            {}, true);
    QDialog::accept();
}

} // namespace ka

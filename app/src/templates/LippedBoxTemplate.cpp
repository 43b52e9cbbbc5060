/*
 * Sizes a board box with a front lip in a dialog, previews it and adds it to the project on
 * accept. Finish runs Initialise, which loads the model, has the die-line drawn and fills the spin
 * boxes; a reset or data load goes through Initialise again. An edit changes a size member and the
 * mesh, then refreshes bounds, preview and die-line in that order. m_internalUpdate marks the
 * code's own spin box writes, so that they are not taken for edits.
 */
#include "templates/LippedBoxTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "templates/RigidPack.h"
#include "ui_pillowTemplateClass.h"
#include "view/MatPreview.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSettings>

namespace ka {

namespace {

// Looks the text up under this one context whichever subclass put it in Kind, so those strings
// need translations registered under it. Without one, Qt returns the text itself.
QString BoxText(const char* text)
{
    return QCoreApplication::translate("LippedBoxTemplate", text);
}

const QColor kLipColour(0, 255, 0);

} // namespace

// m_kind copies the pointers, not the characters, so kind's strings must outlive the dialog.
// Initialise is left to Finish because virtual calls made during this constructor would not reach
// the subclass.
LippedBoxTemplate::LippedBoxTemplate(const QSharedPointer<Document>& document, QWidget* parent, const Kind& kind)
    : QDialog(parent), TemplateBase(document), m_ui(std::make_unique<Ui_pillowTemplateClass>()), m_kind(kind)
{
    m_ui->setupUi(this);
    PrepareTemplateWindow(this, QLatin1String(kind.geometryKey));
    setMinimumWidth(900);
    setMaximumHeight(500);
    m_hasRearSeam = false;
    m_rearSealWidth = 0.0f;
}

LippedBoxTemplate::~LippedBoxTemplate() = default;

void LippedBoxTemplate::Finish()
{
    m_templateName = BoxText(m_kind.name);
    m_ui->templateNameLabel->setText(m_templateName);
    rigidpack::ApplyUnitDecimals({m_ui->widthSpinBox, m_ui->heightSpinBox, m_ui->depthSpinBox, m_ui->topSealSpinBox,
                                  m_ui->bottomSealSpinBox, m_ui->leftSealSpinBox, m_ui->rightSealSpinBox,
                                  m_ui->rearSealSpinBox});
    Initialise();
}

void LippedBoxTemplate::Initialise()
{
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Groups");
    m_templateFile = m_templateFolder + QLatin1String(m_kind.file);
    // The pack node (1) is named and given a child at accept.
    if (!LoadTemplateModel(this, m_ui->previewWidget, TemplateNeeds{2, 1, 0}))
        return;
    rigidpack::TurnPreview(m_preview);
    m_model->flags |= 2;
    // Kept before any scaling: the first member takes the texture coordinates, or nothing if the
    // mesh has none, the second the vertex positions.
    const Mesh& mesh = m_model->meshes[0];
    m_uvReferencePositions = mesh.textureCoords.isEmpty() ? QVector<QVector3D>() : mesh.textureCoords[0];
    m_uvReferencePositions2 = mesh.vertices;
    UpdateModelBounds();
    // The scene owns its items, so the old m_outline goes with it and stays unusable until the
    // die-line is drawn again.
    delete m_scene;
    m_scene = new QGraphicsScene(this);
    m_ui->layoutGraphicsView->setScene(m_scene);
    CreateLayout();
    // Without the flag these writes could come back through the valueChanged slots and rescale the
    // freshly loaded model.
    m_internalUpdate = true;
    m_ui->widthSpinBox->SetMetricValue(m_width);
    m_ui->heightSpinBox->SetMetricValue(m_height);
    m_ui->depthSpinBox->SetMetricValue(m_sideDepth);
    m_ui->topSealSpinBox->SetMetricValue(m_topSealHeight);
    m_internalUpdate = false;
    AfterInitialise();
}

// Stretches the model along one axis (0 to 2) until its extent is value: 250 over an extent of 200
// gives a factor of 1.25. The member is set before the hooks run, so they see the new size, and
// the die-line comes last because it is drawn from the final sizes.
void LippedBoxTemplate::SizeChanged(int axis, float value, float& member)
{
    if (m_internalUpdate || !m_model || value == member)
        return;
    const float extent = m_emptyBounds.Size()[axis];
    member = value;
    // A model flat along this axis cannot be stretched to a size: it keeps its extent.
    if (extent > 0.0f) {
        QVector3D factors(1.0f, 1.0f, 1.0f);
        factors[axis] = value / extent;
        ScaleModel(factors.x(), factors.y(), factors.z());
        AfterScale(axis, factors[axis]);
    } else {
        AfterScale(axis, 1.0f);
    }
    Remap();
    UpdateModelBounds();
    rigidpack::Reframe(m_preview);
    AfterBounds(axis);
    ReCreateLayout();
}

void LippedBoxTemplate::ClearSeals()
{
    m_bottomSealHeight = m_rearSealWidth = m_rightSealWidth = m_leftSealWidth = 0.0f;
    m_topSealStyle = m_bottomSealStyle = m_rearSealStyle = m_rightSealStyle = m_leftSealStyle = 0;
    m_hasTopSeal = m_hasRightSeal = m_hasLeftSeal = m_hasBottomSeal = m_hasRearSeal = false;
}

void LippedBoxTemplate::on_widthSpinBox_valueChanged()
{
    SizeChanged(0, float(m_ui->widthSpinBox->MetricValue()), m_width);
}

void LippedBoxTemplate::on_heightSpinBox_valueChanged()
{
    SizeChanged(1, float(m_ui->heightSpinBox->MetricValue()), m_height);
}

void LippedBoxTemplate::on_depthSpinBox_valueChanged()
{
    SizeChanged(2, float(m_ui->depthSpinBox->MetricValue()), m_sideDepth);
}

void LippedBoxTemplate::on_topSealSpinBox_valueChanged()
{
    if (m_internalUpdate || !m_model)
        return;
    float lip = float(m_ui->topSealSpinBox->MetricValue());
    // The lip cannot be higher than the box: at a height of 300, an entry of 320 becomes 300. The
    // flag stops the corrected value from running this slot again.
    if (lip > m_height) {
        lip = m_height;
        m_internalUpdate = true;
        m_ui->topSealSpinBox->SetMetricValue(lip);
        m_internalUpdate = false;
    }
    m_topSealHeight = lip;
    const QVector<int> region = RegionIndices({kLipColour});
    if (!region.isEmpty()) {
        const float bottom = m_emptyBounds.minima.y();
        const float top = m_emptyBounds.maxima.y();
        // The first lip vertex stands for the whole edge, so the region is taken to be level. With
        // the bottom at 0, the edge at 60 and a lip of 40, MoveRegionY gets 20; the amount is
        // positive when the edge has to come down.
        const float y0 = m_model->meshes[0].vertices[region.first()].y();
        MoveRegionY((y0 - bottom) - lip, {kLipColour});
        Mesh& mesh = m_model->meshes[0];
        const float span = LipSpan();
        // v is 1 at the box top and falls with the distance below it: 50 down on a span of 200
        // gives 0.75. The check also avoids dividing by zero.
        if (!mesh.textureCoords.isEmpty() && span > 0.0f) {
            for (int i : region) {
                if (i < mesh.textureCoords[0].size())
                    mesh.textureCoords[0][i].setY(1.0f - (top - mesh.vertices[i].y()) / span);
            }
        }
    }
    UpdateModelBounds();
    rigidpack::Reframe(m_preview);
    ReCreateLayout();
}

void LippedBoxTemplate::on_resetButton_clicked()
{
    if (!ResetAllowed(this))
        return;
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

void LippedBoxTemplate::on_loadButton_clicked()
{
    QSettings* settings = AppGlobals::Settings();
    const QString start = settings->value(QStringLiteral("BagTemplate/lastopenfolder"),
                                          SharedDataFolder() + QStringLiteral("/Templates/Data"))
                              .toString();
    const QString path = Prompt::OpenFileName(this, BoxText(m_kind.loadTitle), start, BoxText(m_kind.filter));
    if (path.isEmpty() || !LoadAllowed(this))
        return;
    settings->setValue(QStringLiteral("BagTemplate/lastopenfolder"), QFileInfo(path).absolutePath());
    Reset();
    // A failed read is reported but does not end the slot: Reset has already run, so Initialise
    // must still rebuild the model and form.
    try {
        LoadBagInfoFile(path);
    } catch (const Exception& e) {
        Prompt::Warning(this, BoxText(m_kind.loadFailedTitle), BagDataFailureText(false, &e));
    }
    Initialise();
    ReCreateLayout();
    AfterDataLoad();
    // The file's values, or the defaults a refused file leaves.
    KeepLoadedForm(this);
}

void LippedBoxTemplate::on_saveButton_clicked()
{
    QSettings* settings = AppGlobals::Settings();
    const QString start = settings->value(QStringLiteral("BagTemplate/lastsavefolder"),
                                          SharedDataFolder() + QStringLiteral("/Templates/Data"))
                              .toString();
    const QString path = Prompt::SaveFileName(this, BoxText(m_kind.saveTitle), start, BoxText(m_kind.filter));
    if (path.isEmpty())
        return;
    settings->setValue(QStringLiteral("BagTemplate/lastsavefolder"), QFileInfo(path).absolutePath());
    // A thrown Exception leaves this false, so it ends in the same warning as a refused save.
    bool saved = false;
    try {
        saved = SaveBagInfoFile(path);
    } catch (const Exception&) {
    }
    if (!saved)
        Prompt::Warning(this, BoxText(m_kind.saveFailedTitle), BoxText("Failed to save the requested bag data file."));
    else
        KeepLoadedForm(this);
}

// Lays the panels side by side from x = o: back W, side D, lipped front W, side D. With o = 10, W
// = 200 and D = 50 they meet at x = 210, 260 and 460. y runs down from the top edge to the fold at
// H, and flapLine is measured on from that fold.
void LippedBoxTemplate::DrawLippedDieline(float o, float glueFold, float width, float flapLine)
{
    if (!m_scene)
        return;
    const float W = m_width, H = m_height, D = m_sideDepth, lip = m_topSealHeight, L = m_unfoldedHeightAddition;
    m_outline = rigidpack::StartDieline(m_scene, QRectF(0, 0, width, H + L));
    const QRectF bounds = m_outline->boundingRect();
    const float bottom = float(bounds.height()), right = float(bounds.width());
    // With a height of 300 and a lip of 40 the front's upper edge lies at 260; the sides slope
    // down to it from 0.
    const float cut = H - lip;
    const auto line = [this](float x0, float y0, float x1, float y1, const QColor& colour = Qt::black) {
        rigidpack::AddDielineLine(m_scene, QLineF(x0, y0, x1, y1), 5, colour);
    };
    line(o + W, 0, o + W, bottom);
    line(glueFold, 0, glueFold, bottom);
    line(o + W + D, cut, o + W + D, bottom);
    line(o + 2 * W + D, cut, o + 2 * W + D, bottom);
    line(o + W, 0, o + W + D, cut);
    line(o + 2 * W + D, cut, o + 2 * W + 2 * D, 0);
    line(o + W + D, cut, o + 2 * W + D, cut, QColor(255, 0, 0));
    line(0, H, right, H);
    line(o + W, H + flapLine, o + W + D, H + flapLine);
    line(o + 2 * W + D, H + flapLine, o + 2 * W + 2 * D, H + flapLine);
}

void LippedBoxTemplate::ReCreateLayout()
{
    CreateLayout();
    rigidpack::FitDieline(m_ui->layoutGraphicsView, m_scene);
}

// Initialise draws without fitting, so the first fit happens here, once the view is being shown.
void LippedBoxTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    rigidpack::FitDieline(m_ui->layoutGraphicsView, m_scene);
}

// Without a model the dialog just closes, adding nothing and storing no geometry. Otherwise the
// shelf base goes in first, so that it is part of the model AddToProject receives.
void LippedBoxTemplate::accept()
{
    if (!m_model) {
        QDialog::accept();
        return;
    }
    rigidpack::AddShelfBase(*m_model, *m_document, 6.0f);
    rigidpack::BaseLabel label;
    label.width = LabelWidth();
    label.height = rigidpack::Whole(m_height + m_unfoldedHeightAddition);
    label.templateWidth = m_width;
    label.templateHeight = m_height;
    label.templateDepth = m_sideDepth;
    label.vertGuides = VerticalGuides();
    label.horizGuides = HorizontalGuides();
    rigidpack::AddToProject(m_document, *m_model, QCoreApplication::translate("TemplateBase", "Add Template"), &label,
                            LabelNodeIds(), true);
    StoreTemplateGeometry(this, QLatin1String(m_kind.geometryKey));
    QDialog::accept();
}

} // namespace ka

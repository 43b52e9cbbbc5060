#include "templates/DiaperBagTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/DoubleSpinBox.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "view/MatPreview.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>
#include <QUndoStack>

#include <cmath>
#include <memory>

namespace ka {

namespace {

const char* const kDiaperFile = "Diaper Bag.tpm";
// The pack is no bag kind of the engine: its records carry kind 0.
constexpr int kDiaperKind = 0;
constexpr double kDiaperNoLimit = 1e30;
// What the base material of an added pack becomes: the plastic film template, and the film's
// refraction channel value.
constexpr int kFilmTemplate = Material::Plastic;
constexpr float kFilmRefraction = 0.333f;

const QString& DiaperGeometryKey()
{
    static const QString key = QStringLiteral("Templates/DiaperGeom");
    return key;
}

/// The sheet's fold lines across (x): the end flaps, d/2 each, either side of the width.
QVector<float> SheetAcross(float w, float d)
{
    return {d / 2.0f, d / 2.0f + w};
}

/// The sheet's fold lines along (y, from its top edge): half the top, the front, the bottom, the
/// back; the other half of the top follows.
QVector<float> SheetAlong(float h, float d)
{
    return {d / 2.0f, d / 2.0f + h, 1.5f * d + h, 1.5f * d + 2.0f * h};
}

/// Breaks of a sheet side from 0 to its length, with the fold lines between.
QVector<float> WithEnds(const QVector<float>& lines, float length)
{
    QVector<float> breaks{0.0f};
    breaks += lines;
    breaks.append(length);
    return breaks;
}

} // namespace

DiaperBagTemplate::DiaperBagTemplate(const QSharedPointer<Document>& document, int unused,
                                     const QByteArray& bagData, QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
{
    Q_UNUSED(unused);
    Q_UNUSED(bagData);
    setupUi(this);
    PrepareTemplateWindow(this, DiaperGeometryKey());

    m_origWidth = 190.0f;
    m_origHeight = 191.0f;
    m_hasRearSeam = false;
    m_rearSealWidth = 0.0f;
    Reset();

    m_templateName = tr("Diaper Bag Template");
    templateNameLabel->setText(m_templateName);
    ShowInchDecimals({widthSpinBox, heightSpinBox, depthSpinBox, topSealSpinBox, bottomSealSpinBox, leftSealSpinBox,
                      rightSealSpinBox, rearSealSpinBox});
    tabWidget->hide();
    Initialise();
}

DiaperBagTemplate::~DiaperBagTemplate() = default;

void DiaperBagTemplate::Reset()
{
    ReleaseMaterials();
    m_width = 185.0f;
    m_height = 205.0f;
    m_sideDepth = 80.0f;
    m_unfoldedHeightAddition = 365.0f;
    m_rearSealWidth = m_hasRearSeam ? 10.0f : 0.0f;
    m_topSealStyle = m_bottomSealStyle = m_rearSealStyle = 0;
    m_hasTopSeal = m_hasRightSeal = m_hasLeftSeal = m_hasBottomSeal = m_hasRearSeal = false;
}

bool DiaperBagTemplate::LoadModel()
{
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
    m_templateFile = m_templateFolder + QLatin1Char('/') + QLatin1String(kDiaperFile);
    // A missing or damaged model file is reported by the loading; only Cancel stays usable.
    if (!LoadTemplateModel(this, nullptr, TemplateNeeds{0, 1, 0})) {
        DisableTemplateDialog(this, cancelButton);
        return false;
    }
    return true;
}

void DiaperBagTemplate::Initialise()
{
    if (!LoadModel())
        return;
    FitModelToSizes();

    m_layoutScene = ShowModelWithNewLayout(this, previewLayout, layoutGraphicsView, m_layoutScene);
    m_webItem = nullptr;
    CreateLayout();

    m_internalUpdate = true;
    widthSpinBox->SetMetricValue(m_width);
    heightSpinBox->SetMetricValue(m_height);
    depthSpinBox->SetMetricValue(m_sideDepth);
    fillSlider->setValue(int(m_model->metadata.interpolation * 100.0f));
    m_internalUpdate = false;
}

void DiaperBagTemplate::FitModelToSizes()
{
    // The model is read at its stored size, and its texture panels lie on the sheet of that size:
    // both follow the parameters, whatever the file's size (also after a load or a reset).
    const float w0 = BoxExtent(m_emptyBounds, 0), h0 = BoxExtent(m_emptyBounds, 1), d0 = BoxExtent(m_emptyBounds, 2);
    if (!(w0 > 0.0f) || !(h0 > 0.0f) || !(d0 > 0.0f))
        return;
    const float sheetWidth = w0 + d0, sheetHeight = 2.0f * (h0 + d0);
    m_modelBreaks.clear();
    for (float x : WithEnds(SheetAcross(w0, d0), sheetWidth))
        m_modelBreaks.append(x / sheetWidth);
    // v runs up from the sheet's bottom edge; the sheet's breaks are the same from either edge.
    m_modelBreaks2.clear();
    for (float y : WithEnds(SheetAlong(h0, d0), sheetHeight))
        m_modelBreaks2.append(y / sheetHeight);
    StoreReferenceUVs();
    ScaleModel(m_width / w0, m_height / h0, m_sideDepth / d0);
    RelayoutArtwork();
}

void DiaperBagTemplate::RelayoutArtwork()
{
    if (!m_model || m_modelBreaks.isEmpty())
        return;
    const float w = m_width, h = m_height, d = m_sideDepth;
    m_textureBreaks = WithEnds(SheetAcross(w, d), w + d);
    m_textureBreaks2 = WithEnds(SheetAlong(h, d), 2.0f * (h + d));
    UpdateUVLayout(w + d);
    UpdateVerticalUVLayout(2.0f * (h + d));
    // Both states of the film show the artwork in the same place.
    if (!m_model->animMeshes.isEmpty() && m_model->animMeshes[0].vertices.size() == m_model->meshes[0].vertices.size())
        m_model->animMeshes[0].textureCoords = m_model->meshes[0].textureCoords;
}

QVector<float> DiaperBagTemplate::AcrossLines() const
{
    return SheetAcross(m_width, m_sideDepth);
}

QVector<float> DiaperBagTemplate::AlongLines() const
{
    return SheetAlong(m_height, m_sideDepth);
}

void DiaperBagTemplate::CreateLayout()
{
    if (!m_layoutScene)
        return;
    m_webItem = DrawFlatWeb(*m_layoutScene, m_width + m_sideDepth, m_height + m_unfoldedHeightAddition, AcrossLines(),
                            AlongLines());
}

void DiaperBagTemplate::FitLayout()
{
    if (m_layoutScene)
        FitLayoutView(*m_layoutScene, *layoutGraphicsView);
}

void DiaperBagTemplate::ReCreateLayout()
{
    CreateLayout();
    FitLayout();
}

void DiaperBagTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitLayout();
    // The layout view has its final size once the shown dialog is laid out.
    QTimer::singleShot(0, this, [this] { FitLayout(); });
}

void DiaperBagTemplate::SizeChanged(int axis, DoubleSpinBox& box, float& value)
{
    if (HandlersBlocked())
        return;
    // The ratio is taken against the model's own extent, so the axis reaches the entered size
    // whatever its size was before.
    const float extent = BoxExtent(m_emptyBounds, axis);
    if (!TakeLength(this, box, value, kDiaperNoLimit, QString()))
        return;
    if (extent > 0.0f) {
        float factors[3] = {1.0f, 1.0f, 1.0f};
        factors[axis] = value / extent;
        ScaleModel(factors[0], factors[1], factors[2]);
    }
    if (axis != 0)
        m_unfoldedHeightAddition = 2.0f * m_sideDepth + m_height;
    RelayoutArtwork();
    if (m_preview)
        m_preview->Refresh(true);
    CreateLayoutArtwork(0.0f, 0.0f);
    if (m_preview) {
        m_preview->refitPending = true;
        m_preview->fitBox = AABoundingBox();
        m_preview->update();
    }
    ReCreateLayout();
}

void DiaperBagTemplate::on_widthSpinBox_valueChanged(double)
{
    SizeChanged(0, *widthSpinBox, m_width);
}

void DiaperBagTemplate::on_heightSpinBox_valueChanged(double)
{
    SizeChanged(1, *heightSpinBox, m_height);
}

void DiaperBagTemplate::on_depthSpinBox_valueChanged(double)
{
    SizeChanged(2, *depthSpinBox, m_sideDepth);
}

void DiaperBagTemplate::on_fillSlider_valueChanged(int value)
{
    if (HandlersBlocked())
        return;
    m_model->metadata.interpolation = float(value) / 100.0f;
    if (m_preview)
        m_preview->update();
}

void DiaperBagTemplate::on_resetButton_clicked()
{
    if (m_templateMissing)
        return;
    if (!ResetAllowed(this))
        return;
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

void DiaperBagTemplate::on_loadButton_clicked()
{
    if (m_templateMissing)
        return;
    const QString path =
        AskBagDataFile(this, false, tr("Load Diaper Bag Data"), tr("Diaper Bag Data Files (*.dbd)"));
    if (path.isEmpty())
        return;
    // A refused file has been reported and the defaults restored; either way the pack is read
    // afresh and brought to the sizes now held.
    ApplyBagRecord(this, [&] { return LoadBagInfoFile(path); }, kDiaperKind, {QLatin1String(kDiaperFile)});
    Initialise();
    KeepLoadedForm(this);
    if (m_templateMissing)
        return;
    ReCreateLayout();
    CreateLayoutArtwork(std::trunc(2.0f * (m_width + m_sideDepth + m_rearSealWidth)),
                        m_height + m_unfoldedHeightAddition);
}

void DiaperBagTemplate::on_saveButton_clicked()
{
    if (!m_templateMissing)
        SaveBagDataAsked(this, tr("Save Diaper Bag Data"), tr("Diaper Bag Data Files (*.dbd)"));
}

void DiaperBagTemplate::accept()
{
    if (m_templateMissing || !TemplateReady() || !m_modelMaterial)
        return;
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack || !m_document)
        return;
    Material& base = *m_modelMaterial;
    base.SetSource(Material::Bump, m_layoutMaterial->Source(Material::Bump));
    base.SetTemplate(kFilmTemplate);
    Material::ColourSource refraction = base.Source(Material::Refraction);
    refraction.SetValue(kFilmRefraction);
    base.SetSource(Material::Refraction, refraction);
    if (m_model->materials.isEmpty())
        m_model->materials.append(base);
    else
        m_model->materials[0] = base;

    const float w = m_width, h = m_height, d = m_sideDepth;
    const float labelWidth = std::trunc(w + d), labelHeight = std::trunc(h + m_unfoldedHeightAddition);
    m_model->RebuildMeshTrees();
    QVector<uint> nodes;
    for (int id : LabelNodeIds())
        nodes.append(uint(id));

    stack->beginMacro(tr("Add Template"));
    stack->push(new AddModel(m_document, *m_model, AddModel::Placement::BesideScene));
    stack->push(new AddLabel(m_document, m_document->models.size() - 1, tr("Base Artwork"), 1, nodes, true, labelWidth,
                             labelHeight, 10.0f, 0.0f, 0, 0.0f, 0.0f, w, h, d, 0.0f, AlongLines(), AcrossLines(), {},
                             {}));
    stack->endMacro();

    StoreTemplateGeometry(this, DiaperGeometryKey());
    QDialog::accept();
}

} // namespace ka

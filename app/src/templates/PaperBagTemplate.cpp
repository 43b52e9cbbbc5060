#include "templates/PaperBagTemplate.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/DoubleSpinBox.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/Model.h"
#include "view/MatPreview.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// The model of each style, in the order of the style list.
const char* const kPaperBagFiles[] = {"/Paper Bag.tpm",    "/Paper Bag 01.var", "/Paper Bag 02.var",
                                      "/Paper Bag 03.var", "/Paper Bag 04.var", "/Paper Bag 05.var"};
constexpr int kVShapeFlap = 1;
constexpr double kNoLimit = 1e30;
const QColor kBaseFold(255, 0, 0);
const QColor kBaseLine(0, 255, 0);

const QString& GeometryKey()
{
    static const QString key = QStringLiteral("Templates/PaperBagGeom");
    return key;
}

QStringList StyleFileNames()
{
    QStringList names;
    for (const char* file : kPaperBagFiles)
        names << QLatin1String(file).mid(1);
    return names;
}

} // namespace

PaperBagTemplate::PaperBagTemplate(const QSharedPointer<Document>& document, bool rearSeam, const QByteArray& bagData,
                                   QWidget* parent)
    : QDialog(parent)
    , TemplateBase(document)
{
    Q_UNUSED(rearSeam);
    Q_UNUSED(bagData);
    setupUi(this);
    PrepareTemplateWindow(this, GeometryKey());

    m_origWidth = 200.0f;
    m_origHeight = 250.0f;
    m_origDepth = 100.0f;
    m_baseFlapHeight = 100.0f;
    m_hasRearSeam = false;
    m_rearSealWidth = 0.0f;
    Reset();

    m_templateName = tr("Paper Bag Template");
    templateNameLabel->setText(m_templateName);
    ShowInchDecimals({widthSpinBox, heightSpinBox, depthSpinBox, topSealSpinBox, bottomSealSpinBox, leftSealSpinBox,
                      rightSealSpinBox, rearSealSpinBox});
    for (int page : {3, 2, 1})
        tabWidget->removeTab(page);
    for (QWidget* widget : std::initializer_list<QWidget*>{artGroup, option2Label, option2Combo, additionalOptionFrame})
        widget->hide();

    // The style names are the makers' own and stay untranslated.
    m_internalUpdate = true;
    option1Combo->clear();
    option1Combo->addItems({QStringLiteral("Square Flap"), QStringLiteral("V Shape Flap"),
                            QStringLiteral("Square Base Single Fold Front"), QStringLiteral("Square Base Dual Fold Front"),
                            QStringLiteral("Square Base Single Fold Rear"), QStringLiteral("Square Base Dual Fold Rear")});
    m_internalUpdate = false;

    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
    m_templateFile = StyleFile(0);
    Initialise();
}

PaperBagTemplate::~PaperBagTemplate() = default;

QString PaperBagTemplate::StyleFile(int style) const
{
    return m_templateFolder + QLatin1String(kPaperBagFiles[std::clamp(style, 0, 5)]);
}

void PaperBagTemplate::Reset()
{
    ReleaseMaterials();
    m_width = 200.0f;
    m_height = 250.0f;
    m_sideDepth = 100.0f;
    // The flap is the current style's (100 at the default depth, 80 for "V Shape Flap"), so that a
    // reset gives the web a style switch gives.
    m_unfoldedHeightAddition = m_baseFlapHeight;
    m_rearSealWidth = m_hasRearSeam ? 10.0f : 0.0f;
    m_topSealStyle = m_bottomSealStyle = m_rearSealStyle = 0;
    m_hasTopSeal = m_hasBottomSeal = m_hasLeftSeal = m_hasRightSeal = m_hasRearSeal = false;
}

void PaperBagTemplate::Initialise()
{
    // A missing or damaged model file is reported by the loading; the dialog then offers only
    // Cancel and its handlers leave the bag alone.
    if (!LoadTemplateModel(this, nullptr, TemplateNeeds{0, 1, 0})) {
        DisableTemplateDialog(this, cancelButton);
        return;
    }
    if (!m_keepPanelFractions)
        m_modelBreaks = {0.0f, 0.168f, 0.5f, 0.665f, 1.0f};
    m_modelBreaks2 = option1Combo->currentIndex() == kVShapeFlap ? QVector<float>{0.0f, 0.243f, 1.0f}
                                                                   : QVector<float>{0.0f, 0.333f, 1.0f};
    const float ow = m_origWidth, oh = m_origHeight, od = m_origDepth, a = m_unfoldedHeightAddition;
    m_textureBreaks = {0.0f, od, ow + od, 2.0f * od + ow, 2.0f * (ow + od)};
    m_textureBreaks2 = {0.0f, a, oh + a};
    const Mesh& mesh = m_model->meshes[0];
    m_uvReferencePositions = mesh.textureCoords.isEmpty() ? QVector<QVector3D>() : mesh.textureCoords[0];
    m_uvReferencePositions2 = mesh.vertices;
    if (m_model->animMeshes.isEmpty())
        m_filledBounds = m_emptyBounds;
    RefreshArtwork(false);

    m_layoutScene = ShowModelWithNewLayout(this, previewLayout, layoutGraphicsView, m_layoutScene);
    m_webItem = nullptr;
    m_baseLine = nullptr;
    CreateLayout();

    m_internalUpdate = true;
    widthSpinBox->SetMetricValue(m_width);
    heightSpinBox->SetMetricValue(m_height);
    depthSpinBox->SetMetricValue(m_sideDepth);
    fillSlider->setValue(int(m_model->metadata.interpolation * 100.0f));
    m_internalUpdate = false;
    UpdateAllPanels();
}

void PaperBagTemplate::RelayoutArtwork()
{
    const float w = m_width, d = m_sideDepth;
    m_textureBreaks = {0.0f, d, w + d, 2.0f * d + w, 2.0f * (d + w)};
    UpdateUVLayout(2.0f * (d + w));
}

void PaperBagTemplate::UpdateAllPanels()
{
    RelayoutArtwork();
    const float a = m_unfoldedHeightAddition, h = m_height;
    m_textureBreaks2 = {0.0f, a, h + a};
    UpdateVerticalUVLayout(h + a);
}

void PaperBagTemplate::RefreshArtwork(bool withRearSeam)
{
    const float r = withRearSeam ? m_rearSealWidth : 0.0f;
    CreateLayoutArtwork(std::trunc(2.0f * (m_width + m_sideDepth + r)), m_height + m_unfoldedHeightAddition);
}

void PaperBagTemplate::CreateLayout()
{
    if (!m_layoutScene)
        return;
    const float w = m_width, d = m_sideDepth, a = m_unfoldedHeightAddition;
    m_baseLine = nullptr;
    m_webItem = DrawFlatWeb(*m_layoutScene, 2.0f * (w + d + m_rearSealWidth), m_height + a, {}, {});
    // The folds and the base line are placed on the web's outline as drawn, pen included.
    const QRectF bounds = m_webItem->boundingRect();
    const qreal bw = bounds.width(), bh = bounds.height();
    m_baseLine = m_layoutScene->addLine(QLineF(0.0, 0.0, bw, 0.0), QPen(QColor(0, 255, 0)));
    m_baseLine->setPos(0.0, bh - qreal(a));
    m_baseLine->setEnabled(false);
    m_baseLine->setZValue(2.0);
    for (qreal x : {qreal(d), qreal(d + w), bw - qreal(w)}) {
        QGraphicsLineItem* fold = m_layoutScene->addLine(QLineF(x, 0.0, x, bh), QPen(Qt::black));
        fold->setEnabled(false);
        fold->setZValue(5.0);
    }
}

void PaperBagTemplate::ReCreateLayout()
{
    if (!m_layoutScene)
        return;
    CreateLayout();
    FitLayoutView(*m_layoutScene, *layoutGraphicsView);
}

void PaperBagTemplate::showEvent(QShowEvent* event)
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

void PaperBagTemplate::RefreshAfterResize()
{
    if (m_refreshSuppressed)
        return;
    if (m_preview)
        m_preview->Refresh(false);
    RefreshArtwork(false);
    ReCreateLayout();
    if (m_preview) {
        m_preview->refitPending = true;
        m_preview->fitBox = AABoundingBox();
        m_preview->update();
    }
}

void PaperBagTemplate::on_widthSpinBox_editingFinished()
{
    if (HandlersBlocked())
        return;
    const float old = BoxExtent(m_emptyBounds, 0);
    if (!TakeLength(this, *widthSpinBox, m_width, kNoLimit, QString()))
        return;
    if (old > 0.0f)
        ScaleModel(m_width / old, 1.0f, 1.0f);
    UpdateAllPanels();
    RefreshAfterResize();
}

void PaperBagTemplate::on_heightSpinBox_editingFinished()
{
    if (HandlersBlocked())
        return;
    const float old = m_height;
    if (!TakeLength(this, *heightSpinBox, m_height, kNoLimit, QString()))
        return;
    if (old > 0.0f)
        ScaleModel(1.0f, m_height / old, 1.0f);
    // The base belongs to the depth: the height leaves the fold d above the base line.
    FitBaseToDepth();
    UpdateAllPanels();
    RefreshAfterResize();
}

void PaperBagTemplate::on_depthSpinBox_editingFinished()
{
    if (HandlersBlocked())
        return;
    const float old = BoxExtent(m_model->animMeshes.isEmpty() ? m_emptyBounds : m_filledBounds, 2);
    if (!TakeLength(this, *depthSpinBox, m_sideDepth, kNoLimit, QString()))
        return;
    m_unfoldedHeightAddition = m_sideDepth / m_origDepth * m_baseFlapHeight;
    FitBaseToDepth();
    if (old > 0.0f)
        ScaleModel(1.0f, 1.0f, m_sideDepth / old);
    UpdateAllPanels();
    RefreshAfterResize();
}

void PaperBagTemplate::FitBaseToDepth()
{
    if (!m_model || m_model->meshes.isEmpty())
        return;
    const QVector<int> fold = RegionIndices({kBaseFold});
    const QVector<int> line = RegionIndices({kBaseLine});
    if (fold.isEmpty() || line.isEmpty())
        return;
    const float top = RegionMaxY(fold), base = RegionMinY(line);
    // A fold on its base line has no height to stand up from.
    if (!(std::fabs(base - top) > 1e-6f))
        return;
    QVector<QVector3D>& vertices = m_model->meshes[0].vertices;
    for (int i : fold) {
        if (i < 0 || i >= vertices.size())
            continue;
        const float q = (base - vertices[i].y()) / (base - top);
        if (q > 0.1f)
            vertices[i].setY(base + q * m_sideDepth);
    }
    m_model->flags |= Model::TreesOutOfDate;
    UpdateModelBounds();
}

void PaperBagTemplate::on_fillSlider_valueChanged(int value)
{
    if (HandlersBlocked())
        return;
    m_fillAmount = float(value) / 100.0f;
    m_model->metadata.interpolation = m_fillAmount;
    if (m_preview)
        m_preview->update();
}

void PaperBagTemplate::on_option1Combo_currentIndexChanged(int index)
{
    if (HandlersBlocked())
        return;
    m_fillType = index;
    ChangeStyle();
}

void PaperBagTemplate::ChangeStyle()
{
    m_keepPanelFractions = true;
    m_refreshSuppressed = true;
    const double width = widthSpinBox->MetricValue(), height = heightSpinBox->MetricValue();
    const double depth = depthSpinBox->MetricValue();
    const int fill = fillSlider->value();

    Reset();
    m_baseFlapHeight = m_fillType == kVShapeFlap ? 80.0f : 100.0f;
    m_unfoldedHeightAddition = m_baseFlapHeight;
    m_templateFile = StyleFile(m_fillType);
    Initialise();

    m_keepPanelFractions = false;
    m_refreshSuppressed = false;
    if (m_templateMissing)
        return;
    widthSpinBox->SetMetricValue(width);
    heightSpinBox->SetMetricValue(height);
    depthSpinBox->SetMetricValue(depth);
    fillSlider->setValue(fill);
    on_widthSpinBox_editingFinished();
    on_heightSpinBox_editingFinished();
    on_depthSpinBox_editingFinished();

    RefreshArtwork(true);
    ReCreateLayout();
    m_model->RebuildMeshTrees();
    if (m_preview) {
        m_preview->Refresh(false);
        m_preview->update();
    }
}

void PaperBagTemplate::on_resetButton_clicked()
{
    if (m_templateMissing)
        return;
    if (!ResetAllowed(this))
        return;
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

void PaperBagTemplate::on_loadButton_clicked()
{
    if (m_templateMissing)
        return;
    const QString path = AskBagDataFile(this, false, tr("Load Paper Bag Data"), tr("Paper Bag Data Files (*.prd)"));
    if (path.isEmpty())
        return;
    Reset();
    if (!ApplyBagRecord(this, [&] { return LoadBagInfoFile(path); }, m_templateType, StyleFileNames(), 6)) {
        // The warning is shown and the defaults are back: the current style starts again from them.
        Initialise();
        KeepLoadedForm(this);
        return;
    }
    m_keepPanelFractions = true;
    Initialise();
    m_keepPanelFractions = false;
    if (m_templateMissing)
        return;
    option1Combo->setCurrentIndex(m_fillType);
    ChangeStyle();
    if (m_templateMissing)
        return;
    ReCreateLayout();
    RefreshArtwork(true);
    fillSlider->setValue(int(m_fillAmount * 100.0f));
    m_model->metadata.interpolation = m_fillAmount;
    KeepLoadedForm(this);
}

void PaperBagTemplate::on_saveButton_clicked()
{
    if (m_templateMissing)
        return;
    SaveBagDataAsked(this, tr("Save Paper Bag Data"), tr("Paper Bag Data Files (*.prd)"));
}

void PaperBagTemplate::accept()
{
    if (m_templateMissing || !m_model || !m_document)
        return;
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack)
        return;
    if (m_layoutMaterial && m_modelMaterial) {
        m_modelMaterial->SetSource(2, m_layoutMaterial->Source(2));
        if (m_model->materials.isEmpty())
            m_model->materials.append(*m_modelMaterial);
        else
            m_model->materials[0] = *m_modelMaterial;
    }
    m_model->RebuildMeshTrees();

    const float w = m_width, h = m_height, d = m_sideDepth;
    const float labelWidth = std::trunc(2.0f * (w + d + m_rearSealWidth));
    const float labelHeight = h + m_unfoldedHeightAddition;
    const QVector<float> across{d, d + w, 2.0f * d + w};
    const QVector<float> along{h};
    QVector<uint> nodes;
    for (int id : LabelNodeIds())
        nodes.append(uint(id));
    stack->beginMacro(tr("Add Template"));
    stack->push(new AddModel(m_document, *m_model, AddModel::Placement::BesideScene));
    stack->push(new AddLabel(m_document, m_document->models.size() - 1, tr("Base Artwork"), 1, nodes, true, labelWidth,
                             labelHeight, 10.0f, 0.0f, 0, 0.0f, 0.0f, w, h, d, 0.0f, along, across, {}, {}));
    stack->endMacro();
    StoreTemplateGeometry(this, GeometryKey());
    QDialog::accept();
}

} // namespace ka

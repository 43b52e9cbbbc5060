#include "templates/turned/TubeTemplate.h"

#include "common/SharedDataFolder.h"
#include "dialogs/DoubleSpinBox.h"
#include "dialogs/prompt/Prompt.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "templates/BagTemplateInfo.h"
#include "templates/RigidPack.h"
#include "templates/ShapeOutline.h"
#include "templates/turned/RingGeometry.h"
#include "templates/turned/Spinner3DObject.h"
#include "ui_tubeTemplateClass.h"
#include "view/MatPreview.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>

#include <cmath>

namespace ka {

namespace {

constexpr double kTubePi = 3.141592653589793;
const char* const kTubeGeometryKey = "Templates/TubeGeom";
const char* const kTubeDefaultShape = ":/resource/Circle50.shp";
constexpr float kTubeMinLength = 0.01f;
constexpr float kTubeMaxLength = 5000.0f;
constexpr int kTubeLayoutMaterial = 1;
// The shortest top seal the crimp is built for (a shorter one, down to none, is built as this).
constexpr float kMinCrimpSeal = 1.0f;
const QColor kTubeNozzleGrey(110, 110, 110, 255);
const QColor kTubeModelGrey(200, 200, 200, 255);

/// The light grey, half-shiny material both template materials start from.
Material TubeMaterial()
{
    Material material(false, false);
    material.SetSource(0, Material::ColourSource(kTubeModelGrey));
    material.SetSource(1, Material::ColourSource(kTubeModelGrey));
    material.SetSource(3, Material::ColourSource(0.5f));
    return material;
}

} // namespace

TubeTemplate::TubeTemplate(const QSharedPointer<Document>& document, const QString& name, QWidget* parent)
    : QDialog(parent), TemplateBase(document), m_ui(std::make_unique<Ui_tubeTemplateClass>())
{
    Q_UNUSED(name);
    m_sweep.gpuDisabled = true;
    m_ui->setupUi(this);
    PrepareTemplateWindow(this, QLatin1String(kTubeGeometryKey));
    m_rearSealWidth = 0.0f;
    KeepTubeSettings();
    Reset();
    ShowInchDecimals({m_ui->widthSpinBox, m_ui->heightSpinBox, m_ui->topSealSpinBox});
    m_templateName = tr("Tube Template");
    m_ui->templateNameLabel->setText(m_templateName);
    Initialise();
}

void TubeTemplate::KeepTubeSettings()
{
    m_origWidth = 160.0f;
    m_origHeight = 150.0f;
    m_origDepth = 0.0f;
    m_hasRearSeam = true;
    // The artwork goes on the body (mesh 1), which the label covers; the nozzle stays plain.
    m_baseMeshIndex = 1;
    m_baseMaterialIndex = kTubeLayoutMaterial;
    m_templateFolder = SharedDataFolder() + QStringLiteral("/Templates/Containers");
    m_templateFile = m_templateFolder + QStringLiteral("/Tube.tpm");
}

TubeTemplate::~TubeTemplate()
{
    DeleteStations();
}

void TubeTemplate::DeleteStations()
{
    qDeleteAll(m_stations);
    m_stations.clear();
}

double TubeTemplate::Circumference() const
{
    return double(m_width) * kTubePi;
}

float TubeTemplate::MaxTopSeal(float height)
{
    return std::max(0.0f, height - 2.0f);
}

void TubeTemplate::Reset()
{
    ReleaseMaterials();
    m_width = 50.0f;
    m_height = 150.0f;
    m_topSealHeight = 10.0f;
    m_nozzleWidth = 20.0f;
    m_nozzleHeight = 10.0f;
    m_coneWidth = 20.0f;
    m_coneHeight = 10.0f;
    m_topSealStyle = m_bottomSealStyle = m_artLayout = m_rearSealType = 0;
    m_sideDepth = m_bottomSealHeight = m_rearSealWidth = m_unfoldedHeightAddition = 0.0f;
    m_hasTopSeal = m_hasRightSeal = m_hasLeftSeal = m_hasBottomSeal = m_hasRearSeal = false;
}

void TubeTemplate::Initialise()
{
    ReleaseMaterials();
    m_modelMaterial = new Material(TubeMaterial());
    m_layoutMaterial = new Material(*m_modelMaterial);

    Shape circle;
    LoadSingleObject(QLatin1String(kTubeDefaultShape), circle);
    m_baseShape = circle;
    m_backupBaseShape = circle;

    m_scene = ShowModelWithNewLayout(this, m_ui->previewLayout, m_ui->layoutGraphicsView, m_scene);
    m_layoutRect = nullptr;
    m_preview->SetViewVector(QVector3D(1.0f, 1.0f, 0.0f));
    RebuildStations();
    UpdateModelBounds();
    CreateLayout();
    ShowParameters();
    RedrawLayoutArtwork();
    rigidpack::Reframe(m_preview);
}

void TubeTemplate::ShowParameters()
{
    m_internalUpdate = true;
    m_ui->topSealSpinBox->SetMetricValue(m_topSealHeight);
    m_ui->widthSpinBox->SetMetricValue(Circumference());
    m_ui->heightSpinBox->SetMetricValue(m_height);
    m_ui->topSealStyleCombo->setCurrentIndex(m_topSealStyle);
    m_ui->diameterSpinBox->SetMetricValue(m_width);
    m_ui->nozzleBaseWidthtSpinBox->SetMetricValue(m_coneWidth);
    m_ui->nozzleBaseHeightSpinBox->SetMetricValue(m_coneHeight);
    m_ui->nozzleTubeWidthSpinBox->SetMetricValue(m_nozzleWidth);
    m_ui->nozzleTubeHeightSpinBox->SetMetricValue(m_nozzleHeight);
    m_ui->layoutCombo->setCurrentIndex(m_artLayout);
    m_internalUpdate = false;
}

void TubeTemplate::RedrawLayoutArtwork()
{
    CreateLayoutArtwork(std::trunc(float(Circumference())), m_height);
}

// --- stations and model ---------------------------------------------------------------------

void TubeTemplate::ClampTopSeal()
{
    // The field shows the seal as built: no shorter than the crimp needs, no longer than the tube
    // leaves room for (which wins on a tube too short for both).
    const float clamped = std::min(std::max(m_topSealHeight, kMinCrimpSeal), MaxTopSeal(m_height));
    if (clamped == m_topSealHeight)
        return;
    m_topSealHeight = clamped;
    const bool updating = m_internalUpdate;
    m_internalUpdate = true;
    m_ui->topSealSpinBox->SetMetricValue(m_topSealHeight);
    m_internalUpdate = updating;
}

void TubeTemplate::RebuildStations()
{
    ClampTopSeal();
    DeleteStations();
    if (m_artLayout == 1)
        StartOutlineAtAngle(0.5f, m_backupBaseShape, m_baseShape);
    else
        m_baseShape = m_backupBaseShape;

    const float D = m_width, H = m_height, T = m_topSealHeight;
    const float NW = m_nozzleWidth, NH = m_nozzleHeight, CW = m_coneWidth, CH = m_coneHeight;
    const float W = float(double(D) * kTubePi * 0.5);
    // The crimp reaches 2 mm either side of the seal line; a seal shorter than 4 mm takes a crimp
    // of half its height (the seal at least 1 mm), so that the top of the crimp stays below the
    // flat end and the stations rise all the way up.
    const float seal = std::max(T, kMinCrimpSeal);
    const float crimp = std::min(2.0f, seal / 2.0f);
    const struct
    {
        const char* name;
        float position, width, depth;
    } table[StationCount] = {
        {"Nozzle End", 0.0f, NW, NW},
        {"Nozzle Base", NH, CW, CW},
        {"Cone Base", NH + CH, D, D},
        {"Bottom of Top seal", (H - seal) - crimp + NH + CH, W, 1.0f},
        {"Top Seal Centre", (H - seal) + NH + CH, W - 2.0f, 1.0f},
        {"Top of Top Seal", (H - seal) + crimp + NH + CH, W, 1.0f},
        {"Base Shape", NH + CH + H, W, 1.0f},
    };
    const QVector<float> steps = UniformSteps(kOutlineSteps);
    for (const auto& row : table) {
        auto* station = new Spinner3DObject(m_baseShape.path3D, QVector3D(), QLatin1String(row.name), nullptr,
                                            row.position);
        station->SetPath(steps);
        station->SetScale(row.width, row.depth);
        m_stations.append(station);
    }
    try {
        AddInterimSections();
        m_sweep.textureMode = 0;
        m_sweep.boxWidth = D;
        m_sweep.boxDepth = D;
        m_sweep.boxHalfFrontPoints = 0;
        // The stations run from the nozzle to the crimped end, which the artwork has at its top,
        // and the outline goes round against the way the artwork reads from outside.
        m_sweep.flipBands = false;
        m_sweep.mirrorBands = true;
        m_sweep.SetSmoothingAngle(kSmoothingAngle);
        UpdateSweep();
    } catch (const Exception&) {
        // A tube too long for its loft: what was shown stays.
        return;
    }
    std::unique_ptr<Model> model = CreateTubeModel();
    if (!model)
        return;

    // The preview must never hold a released model: it takes the new one first.
    Model* previous = m_model;
    m_model = model.release();
    if (m_preview)
        m_preview->SetModel(m_model);
    delete previous;
    if (!m_model->meshes.isEmpty() && !m_model->meshes[0].textureCoords.isEmpty())
        m_uvReferencePositions = m_model->meshes[0].textureCoords[0];
    ReCreateLayout();
    if (m_preview) {
        RedrawLayoutArtwork();
        rigidpack::Reframe(m_preview, true);
    }
}

void TubeTemplate::AddInterimSections()
{
    if (m_stations.isEmpty())
        return;
    m_stations.last()->SetInterimShapes({}, false);
    qint64 sections = m_stations.size();
    QVector<int> counts;
    for (int i = 0; i + 1 < m_stations.size(); ++i) {
        counts.append(InBetweenRingCount(*m_stations[i], *m_stations[i + 1]));
        sections += counts.last();
    }
    // Asked before the sections are made, so that one long tube cannot take the memory.
    SweepMesh::CheckLoftSize(sections, kOutlineSteps + 1);
    for (int i = 0; i < counts.size(); ++i)
        InterpolateStations(i, counts[i]);
}

void TubeTemplate::InterpolateStations(int index, int count)
{
    Spinner3DObject& a = *m_stations[index];
    const Spinner3DObject& b = *m_stations[index + 1];
    a.SetInterimShapes({}, false);
    if (a.arcStyle != 0 || count <= 0)
        return;
    const QVector<Spinner3DObject*> sections = InBetweenRings(a, b, count, UniformSteps(kOutlineSteps));
    if (!sections.isEmpty())
        a.SetInterimShapes(sections, true);
}

QVector<Spinner3DObject*> TubeTemplate::ExpandedStations() const
{
    return FlattenedRings(m_stations);
}

void TubeTemplate::UpdateSweep()
{
    m_sweep.Build(ExpandedStations(), true, DefaultProgress());
}

std::unique_ptr<Model> TubeTemplate::CreateTubeModel()
{
    QVector<QVector<int>> groups;
    RingIndexGroups(m_stations, {ConeBase}, groups);
    QVector<Mesh> meshes;
    for (int s = 0; s < groups.size(); ++s) {
        QVector<QVector3D> vertices, normals, texCoords;
        QVector<int> indices;
        float width = 0.0f, height = 0.0f;
        QVector<QLineF> outline;
        m_sweep.ExportMeshes(groups[s], vertices, normals, texCoords, indices, width, height, outline, true,
                             DefaultProgress());
        Mesh mesh;
        if (!SweepSectionMesh(QStringLiteral("Tube Section %1").arg(s), vertices, normals, texCoords, indices, mesh))
            return nullptr;
        meshes.append(mesh);
    }
    if (meshes.size() != 2)
        return nullptr;
    meshes[1].materialIndex = kTubeLayoutMaterial;
    m_sectionParts = groups;

    QVector<Node> nodes(3);
    nodes[0].name = QStringLiteral("Root");
    nodes[0].children = {1, 2};
    nodes[1].name = QStringLiteral("Nozzle");
    nodes[1].parent = 0;
    nodes[1].meshes = {0};
    nodes[2].name = QStringLiteral("Tube");
    nodes[2].parent = 0;
    nodes[2].meshes = {1};

    auto model = std::make_unique<Model>();
    model->metadata.filename = QString();
    model->metadata.name = QStringLiteral("Tube");
    model->meshes = meshes;
    model->nodes = nodes;
    model->rootNode = 0;
    // The nozzle's plain grey, then the body's layout material.
    Material nozzle = m_modelMaterial ? *m_modelMaterial : Material();
    nozzle.SetSource(0, Material::ColourSource(kTubeNozzleGrey));
    model->materials.append(nozzle);
    model->materials.append(m_layoutMaterial ? *m_layoutMaterial : Material());
    for (int n = 0; n < model->nodes.size(); ++n) {
        if (!model->nodes[n].meshes.isEmpty())
            model->ComputeTangents(n, 0);
    }
    model->RebuildMeshTrees();
    return model;
}

// --- layout ---------------------------------------------------------------------------------

void TubeTemplate::CreateLayout()
{
    if (!m_scene)
        return;
    m_scene->clear();
    m_scene->setBackgroundBrush(QColor(240, 240, 240));
    const double C = double(float(Circumference()));
    const double H = m_height;
    QPen outline(Qt::black, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    m_layoutRect = m_scene->addRect(QRectF(0.0, 0.0, C, H), outline, QBrush(Qt::white));
    m_layoutRect->setEnabled(false);
    m_layoutRect->setZValue(0);
    QGraphicsLineItem* seal = m_scene->addLine(QLineF(0.0, double(m_topSealHeight), C, double(m_topSealHeight)),
                                               QPen(QColor(255, 0, 0), 0));
    seal->setEnabled(false);
    seal->setZValue(1);
    QGraphicsLineItem* fold = m_scene->addLine(QLineF(C / 2.0, 0.0, C / 2.0, H), QPen(QColor(0, 0, 255), 0));
    fold->setEnabled(false);
    fold->setZValue(5);
}

void TubeTemplate::ReCreateLayout()
{
    CreateLayout();
    if (m_scene)
        FitLayoutView(*m_scene, *m_ui->layoutGraphicsView);
}

void TubeTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_scene)
        FitLayoutView(*m_scene, *m_ui->layoutGraphicsView);
}

// --- parameter slots ------------------------------------------------------------------------

void TubeTemplate::TakeLengthAndRebuild(float& field, double value)
{
    field = float(value);
    RebuildStations();
}

void TubeTemplate::on_topSealSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    TakeLengthAndRebuild(m_topSealHeight, m_ui->topSealSpinBox->MetricValue());
}

void TubeTemplate::on_widthSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    m_width = float(m_ui->widthSpinBox->MetricValue() / kTubePi);
    m_internalUpdate = true;
    m_ui->diameterSpinBox->SetMetricValue(m_width);
    m_internalUpdate = false;
    RebuildStations();
}

void TubeTemplate::on_diameterSpinBox_editingFinished()
{
    if (m_internalUpdate)
        return;
    m_width = float(m_ui->diameterSpinBox->MetricValue());
    m_internalUpdate = true;
    m_ui->widthSpinBox->SetMetricValue(Circumference());
    m_internalUpdate = false;
    RebuildStations();
}

void TubeTemplate::on_heightSpinBox_editingFinished()
{
    if (!m_internalUpdate)
        TakeLengthAndRebuild(m_height, m_ui->heightSpinBox->MetricValue());
}

void TubeTemplate::on_nozzleBaseWidthtSpinBox_editingFinished()
{
    if (!m_internalUpdate)
        TakeLengthAndRebuild(m_coneWidth, m_ui->nozzleBaseWidthtSpinBox->MetricValue());
}

void TubeTemplate::on_nozzleBaseHeightSpinBox_editingFinished()
{
    if (!m_internalUpdate)
        TakeLengthAndRebuild(m_coneHeight, m_ui->nozzleBaseHeightSpinBox->MetricValue());
}

void TubeTemplate::on_nozzleTubeWidthSpinBox_editingFinished()
{
    if (!m_internalUpdate)
        TakeLengthAndRebuild(m_nozzleWidth, m_ui->nozzleTubeWidthSpinBox->MetricValue());
}

void TubeTemplate::on_nozzleTubeHeightSpinBox_editingFinished()
{
    if (!m_internalUpdate)
        TakeLengthAndRebuild(m_nozzleHeight, m_ui->nozzleTubeHeightSpinBox->MetricValue());
}

void TubeTemplate::on_layoutCombo_currentIndexChanged()
{
    if (m_internalUpdate)
        return;
    m_artLayout = m_ui->layoutCombo->currentIndex();
    RebuildStations();
}

void TubeTemplate::on_topSealStyleCombo_currentIndexChanged(int index)
{
    // The style only changes the artwork: the tube and its layout scene stay.
    if (index == 0 || index == 1)
        m_topSealStyle = index;
    RedrawLayoutArtwork();
    if (m_preview)
        m_preview->update();
}

void TubeTemplate::on_resetButton_clicked()
{
    if (!ResetAllowed(this))
        return;
    Reset();
    Initialise();
    KeepDefaultForm(this);
}

// --- data files -----------------------------------------------------------------------------

bool TubeTemplate::ParametersInRange() const
{
    const auto inRange = [](float v, float lo) { return std::isfinite(v) && v >= lo && v <= kTubeMaxLength; };
    return inRange(m_width, kTubeMinLength) && inRange(m_height, kTubeMinLength) && inRange(m_nozzleWidth, kTubeMinLength)
           && inRange(m_nozzleHeight, kTubeMinLength) && inRange(m_coneWidth, kTubeMinLength)
           && inRange(m_coneHeight, kTubeMinLength) && inRange(m_topSealHeight, 0.0f) && (m_artLayout == 0 || m_artLayout == 1)
           && (m_topSealStyle == 0 || m_topSealStyle == 1);
}

void TubeTemplate::on_saveButton_clicked()
{
    const QString path = AskBagDataFile(this, true, tr("Save Tube Data"), tr("Tube Data Files (*.ttd)"),
                                        QStringLiteral("TubeTemplate"));
    if (path.isEmpty())
        return;
    bool saved = false;
    try {
        saved = SaveBagInfoFile(path);
    } catch (const Exception&) {
    }
    if (!saved)
        Prompt::Warning(this, tr("Save Tube Data Failed"), tr("Failed to save the requested tube file."));
    else
        KeepLoadedForm(this);
}

void TubeTemplate::on_loadButton_clicked()
{
    const QString path = AskBagDataFile(this, false, tr("Load Tube Data"), tr("Tube Data Files (*.ttd)"),
                                        QStringLiteral("TubeTemplate"));
    if (path.isEmpty())
        return;
    // A file that cannot be read (or holds lengths no field takes) leaves the current tube.
    BagTemplateInfo current;
    FillBagInfo(current);
    Reset();
    QString reason;
    try {
        LoadBagInfoFile(path);
        if (!ParametersInRange())
            reason = tr("The file holds values the tube cannot take.");
    } catch (const Exception& e) {
        reason = e.Message();
    }
    // A record carries the whole parameter block of the bag dialogs; of it the tube takes its
    // lengths and choices, never where its artwork goes or which model file it is.
    KeepTubeSettings();
    if (!reason.isEmpty()) {
        ApplyBagInfo(current);
        Prompt::Warning(this, tr("Load Tube Failed"),
                        tr("Failed to load the requested tube file.") + QLatin1Char('\n') + reason);
    }
    Initialise();
    ReCreateLayout();
    RedrawLayoutArtwork();
    if (reason.isEmpty())
        KeepLoadedForm(this);
}

// --- adding the tube ------------------------------------------------------------------------

void TubeTemplate::accept()
{
    if (!m_model || !m_document || m_model->meshes.size() < 2) {
        QDialog::accept();
        return;
    }
    // What reaches the project is light grey on both meshes, whatever the preview showed.
    m_model->materials[0] = m_modelMaterial ? *m_modelMaterial : TubeMaterial();
    m_model->materials[1] = TubeMaterial();
    if (m_layoutMaterial) {
        Material::ColourSource relief = m_layoutMaterial->Source(2);
        relief.SetTexture(CreateBaseArtworkImage(), 2);
        relief.SetHeightmapScale(1.0f);
        const bool picture = relief.valid && relief.textureenabled && !relief.texturevector.isEmpty()
                             && !relief.texturevector[0].isNull();
        if (picture)
            AddModifierToMeshNodes(m_model, uint(m_model->meshes[m_baseMeshIndex].Id()), relief);
    }
    m_model->RebuildMeshTrees();

    const float C = float(Circumference());
    rigidpack::BaseLabel label;
    label.width = C;
    label.height = m_height;
    label.horizGuides = {m_topSealHeight};
    label.vertGuides = {C * 0.5f};
    rigidpack::AddToProject(m_document, *m_model, QCoreApplication::translate("TemplateBase", "Add Template"), &label,
                            m_model->NodeIdsWithMesh(m_baseMeshIndex), true);
    StoreTemplateGeometry(this, QLatin1String(kTubeGeometryKey));
    QDialog::accept();
}

} // namespace ka

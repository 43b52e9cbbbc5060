/*
 * A dialog that turns an outline, imported from a DXF drawing or loaded from a lens file, into a
 * Fresnel lens and shows it in an editor scene and a lit preview. The edges in m_edges and the
 * three spin boxes are the state; the mask, normal and display pictures are derived from them in
 * RebuildLens. Import and load both read and check their data first, then go through ShowLens,
 * which replaces the edges, sets the controls and rebuilds once. While m_resetting is set, changes
 * to the spin boxes made by the code do not trigger rebuilds.
 */
#include "materials/editors/FresnelLensEditor.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonPoint.h"
#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/ModelUnits.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "formats/FileUtilities.h"
#include "geometry/DxfImporter.h"
#include "geometry/primitives/AABoundingBox.h"
#include "materials/FresnelLens.h"
#include "materials/FresnelLensImages.h"
#include "materials/editors/EffectEditorSupport.h"
#include "materials/editors/FresnelScene.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "view/MatPreview.h"

#include "ui_fresnelEditorClass.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QResizeEvent>
#include <QSet>
#include <QSettings>

#include <cmath>

namespace ka {

namespace {

constexpr int kLensFileVersion = 4;
// Import, save and load each remember a folder of their own. A changed key makes the stored value
// unreachable, and the default is used again.
const char* const kImportFolderKey = "FresnelLensEditor/lastFresnelLensImportFolder";
const char* const kSaveFolderKey = "FresnelLens/lastsavefolder";
const char* const kLoadFolderKey = "FresnelLens/lastloadfolder";
const char* const kWidthKey = "FresnelLensEditor/xSize";
const char* const kHeightKey = "FresnelLensEditor/ySize";

using fresnel::SettingsFolder;
using fresnel::StoreSetting;

QString LensFilter()
{
    return FresnelLensEditor::tr("Fresnel Lens Files (*.lns)");
}

// Links are skipped and every folder is entered once by its canonical path, so no link, mount or
// hard-linked folder can make the walk loop.
void CollectFolders(const QString& folder, QStringList& names, QSet<QString>& visited)
{
    // The canonical path is empty for a folder that does not exist, which ends the walk there.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    // AllDirs lists folders whatever the name filter says, so the filter only thins out the files,
    // and these are skipped below.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("*.mat")}, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (!entry.isDir() || entry.isSymLink())
            continue;
        // Bare names are collected, so folders of the same name in different places appear once.
        // The list keeps the order of discovery, a parent ahead of its subfolders.
        if (!names.contains(entry.fileName()))
            names.append(entry.fileName());
        CollectFolders(entry.absoluteFilePath(), names, visited);
    }
}

// 25.4 mm gives 300 and 1 mm about 11.8; the fraction is kept.
float ToPixels(double millimetres)
{
    return float(millimetres / 25.4 * 300.0);
}

} // namespace

FresnelLensEditor::FresnelLensEditor(const QSharedPointer<Document>& document, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui_fresnelEditorClass>())
    , m_document(document)
    , m_previewModel(std::make_unique<Model>())
    , m_effectsFolder(SharedDataFolder() + QStringLiteral("/Effects"))
    , m_materialsFolder(SharedDataFolder() + QStringLiteral("/Materials"))
    , m_lensName(tr("New Fresnel Lens"))
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    setResult(QDialog::Rejected);
    QDir().mkpath(m_effectsFolder);

    m_scene = new FresnelScene(this);
    ui->editorGraphicsView->setScene(m_scene);
    m_scene->SetMode(0);

    m_preview = fresnel::NewEffectPreview(m_document, m_previewModel.get(), this);
    ui->previewLayout->addWidget(m_preview);

    m_selectCursor = QCursor(QPixmap(QStringLiteral(":/resource/selectpoint.png")), 7, 3);

    // The slider and the spin box set each other. This ends after one round, because setValue
    // sends no signal when the value is unchanged. Only the spin box leads to a rebuild, so moving
    // the slider rebuilds through it.
    connect(ui->degreeSlider, &QSlider::valueChanged, ui->degreeSpinBox, &QSpinBox::setValue);
    connect(ui->degreeSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), ui->degreeSlider, &QSlider::setValue);

    fresnel::DisableExportWithoutEditor(ui->saveMaterialButton);
}

FresnelLensEditor::~FresnelLensEditor()
{
    // The preview draws the model until it goes; the scene deletes the edges it holds.
    delete m_preview;
    m_preview = nullptr;
}

// Reads the outline back from the edge items, one list of lines for each edge, in the order of
// m_edges.
QVector<QVector<QLineF>> FresnelLensEditor::LineData() const
{
    QVector<QVector<QLineF>> lines;
    lines.reserve(m_edges.size());
    for (const CartonEdgeItem* edge : m_edges)
        lines.append(edge->edgeLines);
    return lines;
}

// Points into the preview model and is null while that holds no material. Copy the material if it
// must outlive the next rebuild or reset.
const Material* FresnelLensEditor::LensMaterial() const
{
    return m_previewModel->materials.isEmpty() ? nullptr : &m_previewModel->materials.first();
}

void FresnelLensEditor::sceneZoomArea(const QRectF& rect)
{
    ui->editorGraphicsView->fitInView(rect, Qt::KeepAspectRatio);
}

void FresnelLensEditor::accept()
{
    QDialog::accept();
}

// Stores the size at every resize and fits the view again, since the scale depends on the view's
// size.
void FresnelLensEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    StoreSetting(kWidthKey, width());
    StoreSetting(kHeightKey, height());
    FitView();
}

void FresnelLensEditor::FitView()
{
    fresnel::FitViewToItems(ui->editorGraphicsView);
}

// Returns an empty text for a usable outline. Import and load call it before they touch the
// current lens, because the side of the pictures built later follows from the outline's size. An
// outline of exactly kMaxLensSize still passes.
QString FresnelLensEditor::OutlineProblem(const QVector<QVector<QLineF>>& lines)
{
    const QRectF r = fresnel::LinesBoundingRect(lines);
    const double size = std::max(r.width(), r.height());
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(size))
        return tr("The lens outline holds coordinates that are not numbers.");
    if (size > kMaxLensSize)
        return tr("The lens outline is %1 mm across; lenses larger than %2 mm are not supported.")
            .arg(size, 0, 'f', 1)
            .arg(double(kMaxLensSize), 0, 'f', 0);
    return QString();
}

void FresnelLensEditor::on_importButton_clicked()
{
    const QString folder = SettingsFolder(kImportFolderKey, m_effectsFolder);
    const QString path = Prompt::OpenFileName(this, tr("Import Line Data"), folder,
                                              MakeFileDialogFilter({tr("DXF Line Data (*.dxf)")}));
    if (path.isEmpty()) {
        update();
        return;
    }
    // Stored before the overwrite question, so the folder is remembered even when the user then
    // declines.
    StoreSetting(kImportFolderKey, QFileInfo(path).absolutePath());
    if (!m_scene->items().isEmpty() &&
        Prompt::Warning(this, tr("Data Overwrite Warning"),
                        tr("Importing a new file will overwrite the current data in your scene.\n\nAre you sure you "
                           "want to continue?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    if (QFileInfo(path).suffix().toLower() == QLatin1String("dxf"))
        ImportDxf(path);
    update();
}

// Reads the drawing, asks for its unit, builds the scaled lines, checks them and centres them, and
// only then calls ShowLens. Each failure shows a warning and returns with the scene untouched.
void FresnelLensEditor::ImportDxf(const QString& path)
{
    const QString title = tr("DXF Import Error");
    const QString nothing = tr("The importer was unable to find any valid line, polyline or spline data in the dxf "
                               "file. \n\nNo data was imported.");
    // The current lens stays until the new outline is complete: a drawing that cannot be read or
    // holds nothing usable must not cost the designer the lens on screen.
    DxfImporter reader;
    try {
        reader.ReadFile(path, true, false, nullptr);
    } catch (const Exception& e) {
        Prompt::Warning(this, title,
                        tr("The file %1 could not be read.  %2\n\nNo data was imported.")
                            .arg(QFileInfo(path).fileName(), e.Message()));
        return;
    }
    const QVector<QPointF> points = reader.Points();
    if (points.isEmpty()) {
        Prompt::Warning(this, title, nothing);
        return;
    }
    AABoundingBox box;
    box.AddPoints(points, 0, -1);
    ModelUnits units(box, 1, this);
    Prompt::Exec(units);
    // The factor is applied while the edges are created, so the size check below sees the outline
    // in its final scale.
    const float scale = float(ModelUnits::ModelUnitFactor(units.BaseUnits()));
    QVector<QVector<QLineF>> lines;
    for (const std::unique_ptr<CartonEdge>& record : reader.CreateEdges(scale))
        lines.append(record->edgeLines);
    if (lines.isEmpty()) {
        Prompt::Warning(this, title, nothing);
        return;
    }
    const QString problem = OutlineProblem(lines);
    if (!problem.isEmpty()) {
        Prompt::Warning(this, title, problem + tr("\n\nNo data was imported."));
        return;
    }
    const QRectF r = fresnel::LinesBoundingRect(lines);
    // Moves the middle of the outline to the origin, where a centre point with offsets of zero
    // lies. An outline from 10 to 50 by 0 to 20 has its centre at (30, 10) and ends up from -20 to
    // 20 by -10 to 10.
    const QPointF shift = -r.center();
    for (QVector<QLineF>& edge : lines) {
        for (QLineF& line : edge)
            line.translate(shift);
    }
    // The current control values are passed back in, so an import changes the outline but keeps
    // the arc size and offsets.
    ShowLens(lines, ui->degreeSpinBox->value(), ui->xPosSpinBox->value(), ui->yPosSpinBox->value());
}

// Replaces the lens on screen by these lines and control values. Nothing is checked or asked here;
// the callers have done both.
void FresnelLensEditor::ShowLens(const QVector<QVector<QLineF>>& lines, int degrees, double xOffset,
                                 double yOffset)
{
    // The scene must let go of the edges before they are deleted, or it would hold dangling
    // pointers. After Reset the list is already empty and the deletion does nothing.
    m_scene->SetEdges({});
    qDeleteAll(m_edges);
    m_edges.clear();

    // Without the flag each setValue that changes a value would start a rebuild with the other
    // controls still at their old values. The single RebuildLens below replaces those.
    m_resetting = true;
    ui->degreeSpinBox->setValue(degrees);
    ui->xPosSpinBox->setValue(xOffset);
    ui->yPosSpinBox->setValue(yOffset);
    m_resetting = false;

    for (const QVector<QLineF>& edgeLines : lines) {
        auto* edge = new CartonEdgeItem();
        edge->pathType = CartonEdge::PathPolyLine;
        edge->edgeType = CartonEdge::EdgeCut;
        edge->SetEdgeLines(edgeLines);
        m_edges.append(edge);
    }
    m_scene->SetEdges(m_edges);
    m_scene->setSceneRect(m_scene->itemsBoundingRect());
    // Scene coordinates grow downwards, so a positive y offset is negated to move the centre up.
    m_scene->SetCentrePoint(new CartonPoint(QPointF(xOffset, -yOffset)));
    // Must come after the edges and the controls are set, since it reads both. The view is fitted
    // last, when the scene holds the new lens picture.
    RebuildLens();
    ui->editorGraphicsView->setCursor(m_selectCursor);
    FitView();
}

// Derives the pictures and the preview from the current edges and spin boxes. The mask comes first
// because the normal picture is built from it.
void FresnelLensEditor::RebuildLens()
{
    // Without edges there is no size to build pictures for. This also covers a lens file that
    // holds no lines.
    if (m_edges.isEmpty())
        return;
    const QVector<QVector<QLineF>> lines = LineData();
    const QRectF r = fresnel::LinesBoundingRect(lines);
    // The lens pictures are square, with the longer side of the outline as their side: an outline
    // of 40 x 20 mm gets a 40 mm square.
    const float size = float(std::max(r.width(), r.height()));
    const int px = fresnel::PixelsForMillimetres(size);
    const double x = ui->xPosSpinBox->value();
    const double y = ui->yPosSpinBox->value();
    m_maskImage = fresnel::BuildMaskImage(lines, px);
    // The offsets are entered in millimetres but are needed in pixels here, while the scene call
    // below takes them in millimetres.
    fresnel::BuildNormalImage(m_maskImage, float(ui->degreeSpinBox->value()), ToPixels(x), ToPixels(y),
                              &m_materialImage, &m_displayImage);
    m_scene->SetLensImage(size, float(x), float(y), m_displayImage);
    fresnel::BuildPreviewModel(*m_previewModel, m_materialImage, size, size);
    m_preview->Refresh(true);
    m_preview->refitPending = true;
    m_preview->fitBox = AABoundingBox();
    m_preview->update();
    ++m_rebuilds;
    update();
}

// The three spin box slots end here. It does nothing while the code itself sets the controls.
void FresnelLensEditor::ControlChanged()
{
    if (m_resetting)
        return;
    RebuildLens();
    FitView();
}

// Qt connects this slot by its name, made of the widget's object name and the signal. Renaming
// either side breaks the connection without a compile error.
void FresnelLensEditor::on_degreeSpinBox_valueChanged(int)
{
    ControlChanged();
}

void FresnelLensEditor::on_xPosSpinBox_valueChanged(double)
{
    ControlChanged();
}

void FresnelLensEditor::on_yPosSpinBox_valueChanged(double)
{
    ControlChanged();
}

// Empties the scene, the edge list and the preview, then restores 180 degrees and zero offsets. It
// asks nothing, so callers must have the user's consent first.
void FresnelLensEditor::Reset()
{
    m_scene->Clear();
    m_edges.clear();
    fresnel::ClearPreviewModel(*m_previewModel);
    m_preview->Refresh(true);
    m_preview->update();
    // With the edges gone RebuildLens would return at once, but ControlChanged would still fit the
    // view for each changed control.
    m_resetting = true;
    ui->degreeSpinBox->setValue(180);
    ui->xPosSpinBox->setValue(0.0);
    ui->yPosSpinBox->setValue(0.0);
    m_resetting = false;
}

void FresnelLensEditor::on_resetButton_clicked()
{
    // The drawn lens has no undo: it goes only when the user says so.
    if (!m_edges.isEmpty() &&
        Prompt::Warning(this, tr("Clear Lens Warning"),
                        tr("Clearing will remove the lens you have drawn.\n\nAre you sure you want to continue?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    Reset();
}

// Saves the outline together with the derived pictures and control values. The path is completed
// first, then tested for an existing file, so the question names the file that will really be
// written.
void FresnelLensEditor::on_saveDataButton_clicked()
{
    const QString folder = SettingsFolder(kSaveFolderKey, m_effectsFolder);
    FileRequest request;
    request.kind = FileRequest::SaveFile;
    request.parent = this;
    request.caption = tr("Save Fresnel Lens Data");
    request.directory = folder + QLatin1Char('/') + m_lensName + QStringLiteral(".lns");
    request.filter = LensFilter();
    // The overwrite question is asked below, once, for every way of choosing the file.
    request.options = PromptFileOption::DontConfirmOverwrite;
    // A cancelled dialog gives an empty list, for which value(0) returns an empty path.
    QString path = Prompt::Handler()->Files(request, nullptr).value(0);
    if (path.isEmpty())
        return;
    // "lens" becomes "lens.lns", while a name that already has a suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".lns");
    const QFileInfo info(path);
    StoreSetting(kSaveFolderKey, info.absolutePath());
    if (info.exists() &&
        Prompt::Warning(this, tr("Data Overwrite Warning"),
                        tr("The Fresnel Lens File: %1, already exists.\n\nDo you want to replace it?").arg(path),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;

    const QVector<QVector<QLineF>> lines = LineData();
    const QRectF r = fresnel::LinesBoundingRect(lines);
    const FresnelLens lens(info.completeBaseName(), m_displayImage, m_maskImage, m_materialImage, lines,
                           float(ui->degreeSpinBox->value()), float(ui->xPosSpinBox->value()),
                           float(ui->yPosSpinBox->value()), float(r.width()), float(r.height()));
    QString failure;
    try {
        SaveSingleObject(path, lens, {}, kLensFileVersion);
    } catch (const Exception& e) {
        failure = e.Message();
    }
    // The second test catches a save that raised no exception but left no file behind.
    if (!failure.isEmpty() || !QFileInfo::exists(path)) {
        QString text = tr("The Fresnel Lens File: %1, Failed to Save.").arg(path);
        if (!failure.isEmpty())
            text += QStringLiteral("\n\n") + failure;
        Prompt::Warning(this, tr("File Write Error"), text);
        return;
    }
    // Set only after a successful save, so a failed one does not change the name suggested next
    // time. completeBaseName drops just the last suffix: "a.b.lns" gives "a.b".
    m_lensName = info.completeBaseName();
    Prompt::Information(this, tr("File Write Success"),
                        tr("The Fresnel Lens File: %1, was successfully saved.").arg(path));
}

// Reads and checks the file, asks before replacing a drawn lens, and only then resets and shows
// the new one.
void FresnelLensEditor::on_loadDataButton_clicked()
{
    const QString folder = SettingsFolder(kLoadFolderKey, m_effectsFolder);
    const QString path = Prompt::OpenFileName(this, tr("Load Fresnel Lens Data"), folder, LensFilter());
    if (path.isEmpty())
        return;
    StoreSetting(kLoadFolderKey, QFileInfo(path).absolutePath());
    // Read into a record of its own first: a file that fails leaves the lens on screen as it was.
    FresnelLens lens;
    QString failure;
    try {
        LoadSingleObject(path, lens);
    } catch (const Exception& e) {
        failure = e.Message();
    }
    // The outline is checked only when reading succeeded, so a read error is not replaced by a
    // message about a half-filled record.
    if (failure.isEmpty())
        failure = OutlineProblem(lens.lineData);
    if (!failure.isEmpty()) {
        Prompt::Warning(this, tr("File Read Error"),
                        tr("The Fresnel Lens File: %1, could not be loaded.\n\n%2").arg(path, failure));
        return;
    }
    // The drawn lens has no undo: it is replaced only when the user says so.
    if (!m_edges.isEmpty() &&
        Prompt::Warning(this, tr("Load Lens Warning"),
                        tr("Loading will replace the lens you have drawn.\n\nAre you sure you want to continue?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    Reset();
    m_lensName = QFileInfo(path).completeBaseName();
    // The spin box clamps the arc size to its range; the stored pictures are not used.
    const double degrees = std::isfinite(lens.lensDegrees) ? std::trunc(double(lens.lensDegrees)) : 180.0;
    const auto finite = [](float v) { return std::isfinite(v) ? double(v) : 0.0; };
    // Clamped before the cast, because converting a double outside int's range is undefined: 1e12
    // becomes 1000000, which the spin box then limits further.
    ShowLens(lens.lineData, int(std::clamp(degrees, -1e6, 1e6)), finite(lens.xCentreOffset),
             finite(lens.yCentreOffset));
}

// The starting folder's own name is not in the result, and a folder that does not exist gives an
// empty list.
QStringList FresnelLensEditor::CollectMaterialFolders(const QString& folder)
{
    QStringList names;
    QSet<QString> visited;
    CollectFolders(folder, names, visited);
    return names;
}

// Does nothing until a lens has been built. The material is handed over as a copy, so edits in the
// material editor do not reach this dialog's preview.
void FresnelLensEditor::on_saveMaterialButton_clicked()
{
    if (!LensMaterial())
        return;
    fresnel::ShowExportNotice(this);
    fresnel::HandToMaterialEditor(this, m_document, *LensMaterial(), m_materialsFolder);
}

} // namespace ka

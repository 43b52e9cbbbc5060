// The lighting editor's environment library: ".env" files in "Maps" of the shared data folder,
// with New, Add, Save, Delete, Revert, Set as default and Export.
#include "docks/LightingEditorDockWidget.h"

#include "common/AppGlobals.h"
#include "common/LibraryItemName.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/SplitProgressBar.h"
#include "dialogs/prompt/Prompt.h"
#include "formats/io/SaveFileCommit.h"
#include "lighting/EnvironmentPrefilter.h"
#include "lighting/image/EquirectangularProjection.h"
#include "lighting/image/ImageFiles.h"
#include "lighting/image/OfferedImageFormats.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageWriter>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

namespace ka {

namespace {

const QString kLibraryDefaultMapKey = QStringLiteral("Lighting/DefaultMapName");
const QString kLibraryOpenFolderKey = QStringLiteral("Lighting/lastopenfolder");
const QString kLibraryExportFolderKey = QStringLiteral("LightMapEditor/lastexportfolder");
const QString kLibraryMapFilters =
    QStringLiteral("HDRI files (*.hdr);;EXR files (*.exr);;PNG files (*.png);;JPEG files(*.jpg *.jpeg)");
// The listed file behind a selector entry (the entry shows the name up to the first dot).
constexpr int kEntryFileRole = Qt::UserRole + 2;


// The views' lighting maps of a source, prefiltered on a worker under the program's progress
// window; made is false when its Cancel stopped them.
struct PrefilteredMaps
{
    bool made = false;
    QImage irradiance;
    QVector<QImage> specular;
};

PrefilteredMaps Prefilter(const FloatImage& source, float gamma)
{
    auto task = [source, gamma] {
        PrefilteredMaps maps;
        maps.made = GeneratePBRLightingStrips(source, gamma, maps.irradiance, maps.specular);
        return maps;
    };
    QFutureWatcher<PrefilteredMaps> watcher;
    ProgressDialog* progress = AppGlobals::ProgressDriver();
    bool wanted = true;
    if (progress) {
        progress->WatchFinished(&watcher);
        watcher.setFuture(QtConcurrent::run(progress->ForOperation(task)));
        wanted = progress->Start(QCoreApplication::translate("LightingEditorDockWidget", "Saving Environment"),
                                 QCoreApplication::translate("LightingEditorDockWidget", "Prefiltering the lighting"),
                                 false);
    } else {
        watcher.setFuture(QtConcurrent::run(task));
    }
    watcher.waitForFinished();
    PrefilteredMaps maps = watcher.result();
    // A Cancel stops the save, even one clicked as the last map was done.
    maps.made = maps.made && wanted;
    return maps;
}

bool IsHdrFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("hdr") || suffix == QLatin1String("exr");
}

// Writes an 8-bit picture in the format its file name's suffix names, through a temporary file.
bool SaveQtImage(const QImage& image, const QString& path)
{
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return CommitSaveFile(file);
}

} // namespace

QString LightingEditorDockWidget::MapPath(const QString& name) const
{
    if (!IsSafeLibraryItemName(name))
        return QString();
    const QDir folder(m_mapsFolder);
    const QString path = folder.absoluteFilePath(name + QStringLiteral(".env"));
    // The name holds no separator, so its file sits in the folder itself; the check stays for
    // a folder reached through a link.
    const QString canonicalFolder = QFileInfo(m_mapsFolder).canonicalFilePath();
    if (canonicalFolder.isEmpty() || QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() != canonicalFolder)
        return QString();
    return path;
}

QString LightingEditorDockWidget::EntryPath(int index) const
{
    if (index < 0 || index >= envComboBox->count())
        return QString();
    const QString listed = envComboBox->itemData(index, kEntryFileRole).toString();
    if (!listed.isEmpty()) {
        const QString path = QDir(m_mapsFolder).absoluteFilePath(listed);
        if (QFileInfo(path).fileName() == listed && IsSafeLibraryItemName(listed))
            return path;
        return QString();
    }
    return MapPath(envComboBox->itemText(index));
}

bool LightingEditorDockWidget::ReadEnvironmentFile(const QString& path, Environment& environment)
{
    try {
        LoadSingleObject(path, environment);
    } catch (const Exception& e) {
        Prompt::Warning(this, tr("Environment Library"), e.Message());
        return false;
    }
    return true;
}

FloatImage LightingEditorDockWidget::HdrSourceImage() const
{
    if (m_document && !m_document->environment.SourceImage().IsNull())
        return m_document->environment.SourceImage();
    if (!m_sourceImage.IsNull())
        return m_sourceImage;
    return FloatImage(m_lightMapImage.convertToFormat(QImage::Format_RGB32), FloatImage::ConvertColour);
}

void LightingEditorDockWidget::RefreshEnvironmentList()
{
    QScopedValueRollback<bool> guard(m_guard, true);
    QDir().mkpath(m_mapsFolder);
    m_environmentFiles.clear();
    const QFileInfoList entries = QDir(m_mapsFolder).entryInfoList(
        QStringList{QStringLiteral("*.env")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        if (entry.suffix() == QLatin1String("env") && IsSafeLibraryItemName(entry.baseName()))
            m_environmentFiles << entry;
    envComboBox->clear();
    for (const QFileInfo& file : m_environmentFiles) {
        const int index = AppendEntry(file.baseName(), false);
        envComboBox->setItemData(index, file.fileName(), kEntryFileRole);
    }
    const QString defaultName = Setting(kLibraryDefaultMapKey);
    const int index =
        defaultName.isEmpty() ? -1 : envComboBox->findText(defaultName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        envComboBox->setItemData(index, QColor(255, 0, 0), Qt::ForegroundRole);
}

bool LightingEditorDockWidget::EditsMayBeLost()
{
    return !m_unsavedEdits ||
           Prompt::Warning(this, tr("Loss of edits warning"),
                           tr("You current map has unsaved edits, Are you sure you want to continue?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No) == PromptButton::Yes;
}

void LightingEditorDockWidget::on_newButton_clicked()
{
    if (!m_document || !EditsMayBeLost())
        return;
    m_lightMapImage = QImage(kMapWidth, kMapHeight, QImage::Format_ARGB32);
    m_lightMapImage.fill(QColor(0, 0, 0, 255));
    UpdateMapView();
    FloatImage white(kMapWidth, kMapHeight, 3, FloatImage::Tags::Colour);
    white.Fill(1.0f);
    Environment& environment = m_document->environment;
    environment.SetSourceImage(white);
    m_mapName = m_newEnvironmentName;
    m_document->environmentName = m_mapName;
    environment.isNewAndUnsaved = true;
    ResetLights();
    {
        QScopedValueRollback<bool> guard(m_guard, true);
        backColourRadio->setChecked(true);
        backStyleColourRadio->setChecked(true);
        backColorWidget->SetColor(QColor(0, 0, 0, 255));
        ResetColourControls();
        dynamicSlider->setValue(6500);
        dynamicSpinBox->setValue(7.5);
        SelectEntryQuietly(AppendEntry(m_mapName, true));
    }
    m_backgroundSourceImage = m_backgroundImage = m_lightMapImage;
    // The new lighting is a project of its own from the start: its colour backdrop stays.
    m_hasProject = true;
    m_sourceImage = FloatImage();
    m_backgroundChanged = m_picturesChanged = m_lightsChanged = m_dynamicRangeChanged = true;
    UpdateLightMap(true);
    m_newEnvironment = true;
    UpdateEnabledState();
    update();
    PushLightingToDocument();
}

void LightingEditorDockWidget::on_envOpenButton_clicked()
{
    const QStringList paths = Prompt::OpenFileNames(nullptr, tr("Add Environment Map"),
                                                    Setting(kLibraryOpenFolderKey), kLibraryMapFilters);
    // Each map added becomes the lighting being edited.
    if (paths.isEmpty() || !EditsMayBeLost())
        return;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).baseName();
        const QString target = MapPath(name);
        if (!target.isEmpty() && QFileInfo::exists(target) &&
            Prompt::Warning(this, tr("Duplicate Map Error"),
                            tr("The map called %1 already exists.\n\nAre you sure you want to overwrite?").arg(name),
                            PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
            continue;
        if (!ImportMap(path)) {
            Prompt::Warning(this, tr("Add Environment Error"),
                            tr("Unable to load the selected environment map: ") + path);
            continue;
        }
        StoreSetting(kLibraryOpenFolderKey, QFileInfo(path).absolutePath());
    }
}

bool LightingEditorDockWidget::ImportMap(const QString& path)
{
    if (!m_document)
        return false;
    const QString name = QFileInfo(path).baseName();
    // The name becomes the library file's name.
    if (MapPath(name).isEmpty())
        return false;
    // Only the kinds of map Add Environment Map offers, each read as its name says.
    if (!OfferedImageFormats::Refusal(path, kLibraryMapFilters).isEmpty())
        return false;
    QImage image;
    if (LoadImageFile(path, image) != ImageFileResult::Done || image.isNull())
        return false;
    // An HDR map keeps its range: the float data is measured as the spherical backdrop's is.
    float dynamicRange = 2.0f;
    if (IsHdrFile(path)) {
        FloatImage hdr;
        if (LoadImageFile(path, hdr) != ImageFileResult::Done || hdr.IsNull())
            return false;
        float low = 0.0f;
        FindValueRange(hdr, low, dynamicRange);
        dynamicRange = std::min(dynamicRange, kMaxDynamicRange);
    }
    const int w = image.width();
    const int h = image.height();
    QImage map;
    if (w > h && (w / 4) * 3 == h)
        map = HorizontalCubeCrossToEquirectangular(image);
    else if (w > h && w / 2 == h)
        map = image;
    else if (w <= h && (w / 3) * 4 == h)
        map = CubeCrossToEquirectangular(image);
    else
        return false;
    if (map.isNull())
        return false;
    m_lightMapImage = map.convertToFormat(QImage::Format_ARGB32)
                          .scaled(kMapWidth, kMapHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    ResetLights();
    m_backgroundImage = m_backgroundSourceImage = m_lightMapImage;
    Environment& environment = m_document->environment;
    environment.SetSourceImage(FloatImage(m_backgroundImage.convertToFormat(QImage::Format_RGB32), FloatImage::ConvertColour));
    m_mapName = name;
    m_document->environmentName = name;
    environment.isNewAndUnsaved = false;
    {
        QScopedValueRollback<bool> guard(m_guard, true);
        backColourRadio->setChecked(true);
        backSphericalImageRadio->setChecked(true);
        backColorWidget->SetColor(QColor(0, 0, 0, 255));
        ResetColourControls();
        dynamicSlider->setValue(DynamicSliderPosition(dynamicRange));
        dynamicSpinBox->setValue(dynamicRange);
        SelectEntryQuietly(AppendEntry(name, true));
    }
    m_dynamicRange = dynamicRange;
    m_hasProject = true;
    m_sourceImage = FloatImage();
    m_backgroundChanged = m_picturesChanged = m_lightsChanged = m_dynamicRangeChanged = true;
    UpdateLightMap(true);
    m_newEnvironment = false;
    const bool saved = SaveEnvironmentAs(name);
    m_unsavedEdits = false;
    // A map the user loaded lights the scene at once, without a press of Update.
    PushLightingToDocument();
    UpdateEnabledState();
    return saved;
}

void LightingEditorDockWidget::on_saveAsButton_clicked()
{
    SaveEnvironmentAs(QString());
}

bool LightingEditorDockWidget::SaveEnvironmentAs(const QString& name)
{
    if (!m_document)
        return false;
    QString proposed = name.isEmpty() ? m_mapName : name;
    if (proposed.isEmpty())
        proposed = m_newEnvironmentName;
    m_saveCancelled = false;
    QString chosen;
    if (!SaveAsNoCat::AskFileName(this, proposed, &chosen)) {
        m_saveCancelled = true;
        return true;
    }
    const QString path = MapPath(chosen);
    if (path.isEmpty())
        return false;
    if (chosen != proposed && QFileInfo::exists(path) &&
        Prompt::Warning(this, tr("Overwrite warning"), tr("Are you sure you want to overwrite the environment %1").arg(chosen),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes) {
        m_saveCancelled = true;
        return true;
    }
    SplitProgressBar progress(previewProgressBar, progressLabel, nullptr);
    const bool written = WriteEnvironmentFile(m_lightMapImage, HdrSourceImage(), int(m_lightMapImage.width() * 0.5),
                                              m_document->environment.UsesDynamicRange(), chosen, progress);
    progress.finished();
    if (!written)
        return false;
    m_mapName = chosen;
    m_document->environmentName = chosen;
    if (chosen != proposed) {
        QScopedValueRollback<bool> guard(m_guard, true);
        RefreshEnvironmentList();
        m_currentEntryIndex = -1;
        SelectEntryQuietly(EntryForName(chosen));
    }
    return true;
}

bool LightingEditorDockWidget::WriteEnvironmentFile(const QImage& map, const FloatImage& hdr, int faceSize,
                                                    bool usesDynamicRange, const QString& name, Progress& progress)
{
    m_saveCancelled = false;
    const QString path = MapPath(name);
    if (path.isEmpty() || map.isNull() || hdr.IsNull() || faceSize <= 0) {
        Prompt::Warning(this, tr("Environment Save Error"), tr("The environment %1 cannot be saved.").arg(name));
        return false;
    }
    progress.BeginSection(5, tr("Saving Environment"));
    PrefilteredMaps maps;
    try {
        const QImage preview = map.scaled(220, 110, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        progress.Step();
        const QImage strip = EquirectangularToCubeStrip(map, faceSize);
        progress.Step();
        maps = Prefilter(hdr, usesDynamicRange ? 0.4545454f : 1.0f);
        if (!maps.made) {
            // Cancelled: nothing is written and the document keeps what it had.
            m_saveCancelled = true;
            progress.EndSection();
            return false;
        }
        if (maps.irradiance.isNull() || maps.specular.size() < 2)
            throw Exception(tr("The lighting of %1 could not be prefiltered.").arg(name));
        progress.Step();
        Environment environment(preview, strip, maps.irradiance, maps.specular);
        environment.SetSourceImage(hdr, true);
        progress.Step();
        environment.project = BuildProject(name);
        environment.hasProject = true;
        environment.SetPitch(float(backVertRotationSpinBox->value()));
        environment.SetYaw(float(backHorizRotationSpinBox->value()));
        SaveSingleObject(path, environment, {}, 4);
    } catch (const Exception& e) {
        progress.EndSection();
        // Judged by the writer alone: an older file of that name says nothing about this save.
        Prompt::Warning(this, tr("Environment Save Error"), e.Message());
        return false;
    }
    if (m_document) {
        Environment& current = m_document->environment;
        current.isNewAndUnsaved = false;
        m_document->environmentName = name;
        // The document's lighting is the one just saved (its source unchanged while the maps were
        // made): the views light from the saved maps rather than filtering the source again.
        if (!current.SourceImage().IsNull() && current.SourceImage().ConstBits() == hdr.ConstBits()) {
            current.SetDiffuse(maps.irradiance);
            current.SetSpecularImages(maps.specular);
            current.SetSourceImage(hdr, true);
            Q_EMIT m_document->modified(true);
            if (interactiveCheckBox->isChecked())
                PushLightingToDocument();
        }
    }
    progress.Step();
    progress.EndSection();
    m_unsavedEdits = false;
    return true;
}

bool LightingEditorDockWidget::SaveCurrentEnvironment()
{
    m_saveCancelled = false;
    if (!m_document)
        return false;
    if (m_newEnvironment)
        return SaveEnvironmentAs(QString());
    SplitProgressBar progress(previewProgressBar, progressLabel, nullptr);
    const bool written = WriteEnvironmentFile(m_lightMapImage, HdrSourceImage(), int(m_lightMapImage.width() * 0.5),
                                              m_document->environment.UsesDynamicRange(),
                                              m_document->environmentName, progress);
    progress.finished();
    return written;
}

void LightingEditorDockWidget::on_envDelButton_clicked()
{
    const int shown = envComboBox->currentIndex();
    const QString name = envComboBox->currentText();
    if (Prompt::Warning(this, tr("Deletion Warning"),
                        tr("Are you sure you want to permanently delete the environment map '") + name + tr("' ?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    m_currentEntryIndex = -1;
    m_currentEntryName.clear();
    m_newEnvironment = false;
    const QString path = EntryPath(shown);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !QFile::remove(path))
        return;
    // The neighbouring entry the selector shows next is loaded as any chosen entry.
    envComboBox->removeItem(shown);
}

void LightingEditorDockWidget::on_revertButton_clicked()
{
    if (!m_document)
        return;
    if (Prompt::Warning(this, tr("Reversion Warning"),
                        tr("Are you sure you want to revert you current lighting to the version saved on disk?"),
                        PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes)
        return;
    const QString path = MapPath(m_mapName);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Prompt::Warning(this, tr("Reversion Warning"),
                        tr("This lighting map cannot be reverted as it does not currently exist on disk?"));
        return;
    }
    Environment environment;
    if (!ReadEnvironmentFile(path, environment))
        return;
    m_document->environment = environment;
    // The project's lighting is the file's now, with no undo step to take it back.
    Q_EMIT m_document->modified(true);
    LoadFromDocument();
    if (!m_initialising && interactiveCheckBox->isChecked())
        PushLightingToDocument();
}

void LightingEditorDockWidget::on_envSetDefaultButton_clicked()
{
    const QString previous = Setting(kLibraryDefaultMapKey);
    const int old = previous.isEmpty() ? -1 : envComboBox->findText(previous, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (old >= 0)
        envComboBox->setItemData(old, QColor(0, 0, 0), Qt::ForegroundRole);
    StoreSetting(kLibraryDefaultMapKey, envComboBox->currentText());
    if (envComboBox->currentIndex() >= 0)
        envComboBox->setItemData(envComboBox->currentIndex(), QColor(255, 0, 0), Qt::ForegroundRole);
}

void LightingEditorDockWidget::on_exportButton_clicked()
{
    QString filter;
    const QString path = Prompt::SaveFileName(nullptr, tr("Save Lighting Project"),
                                              Setting(kLibraryExportFolderKey), kLibraryMapFilters, &filter);
    if (path.isEmpty())
        return;
    StoreSetting(kLibraryExportFolderKey, QFileInfo(path).absolutePath());
    bool written = false;
    if (filter == QLatin1String("PNG files (*.png)") || filter == QLatin1String("JPEG files(*.jpg *.jpeg)")) {
        written = SaveQtImage(m_lightMapImage, path);
    } else {
        // The float formats carry the lighting's own range, not the 8-bit picture shown.
        const int kind = filter == QLatin1String("EXR files (*.exr)") ? FloatImageFileKind::Exr : FloatImageFileKind::Hdr;
        written = SaveFloatImageFile(path, HdrSourceImage(), kind) == ImageFileResult::Done;
    }
    if (!written) {
        Prompt::Warning(this, tr("Export Error"), tr("Error: Exporting Image %1").arg(path));
        return;
    }
    Prompt::Warning(this, tr("Export Success"), tr("File exported successfully"));
}

} // namespace ka

// Loading projects and 3D files into ka::Document and saving projects. Both run on a worker
// thread of the global pool while the main window waits; failures leave as ka::Exception.

#include "document/Document.h"
#include "document/DocumentHelpers.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "common/PlatformHelpers.h"
#include "formats/StlReader.h"
#include "formats/ZipArchive.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ka {

namespace {

// The extensions the filters name ("Collada Files (*.dae;*.zae)" names "dae" and "zae").
bool FiltersNameSuffix(const QStringList& filters, const QString& suffix)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^;)\\s]+)"));
    for (const QString& filter : filters) {
        for (auto it = pattern.globalMatch(filter); it.hasNext();) {
            if (it.next().captured(1).compare(suffix, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// The private folder ExtractZae made in the temporary folder for the document at extracted.
QString ZaeExtractionFolder(const QString& extracted)
{
    const QString temp = QDir::cleanPath(QDir::tempPath());
    const QString relative = QDir(temp).relativeFilePath(extracted);
    const QString first = relative.section(QLatin1Char('/'), 0, 0);
    if (relative.startsWith(QLatin1String("..")) || !first.startsWith(QLatin1String("zae-")))
        return QString();
    return temp + QLatin1Char('/') + first;
}

// Marks the document busy for the life of a load or save.
class DocumentBusyScope
{
public:
    explicit DocumentBusyScope(std::atomic<bool>& busy) : m_busy(busy), m_was(busy.exchange(true)) {}
    ~DocumentBusyScope() { m_busy.store(m_was); }

private:
    std::atomic<bool>& m_busy;
    bool m_was;
};

} // namespace

QStringList Document::ImportFilters()
{
    return {tr("Project Files (*.%1)").arg(DocumentProjectExtension()),
            tr("Collada Files (*.dae;*.zae)"),
            tr("Modo Files (*.lxo)"),
            tr("3ds Max 3DS Files (*.3ds)"),
            tr("3ds Max ASE Files (*.ase)"),
            tr("Wavefront Object (*.obj)"),
            tr("LightWave (*.lwo)"),
            tr("Milkshape 3D (*.ms3d)"),
            tr("SteroLitho CAD (*.stl)")};
}

QStringList Document::VariantFilters()
{
    return {tr("Template Variant (*.var)")};
}

bool Document::IsProjectFile(const QString& path, bool allowVariants)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(DocumentProjectExtension(), Qt::CaseInsensitive) == 0)
        return true;
    return allowVariants && suffix.compare(QLatin1String("var"), Qt::CaseInsensitive) == 0;
}

QStringList Document::Load(const QString& path, bool allowVariants, Progress& progress)
{
    const DocumentBusyScope busy(m_busy);
    const QStringList messages;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw Exception(tr("Unable to read"), 0);
    // The suffix must be one the filters name exactly: "x" or "x.d" are no supported format.
    const QString suffix = info.suffix();
    if (suffix.isEmpty() ||
        !(FiltersNameSuffix(ImportFilters(), suffix) || (allowVariants && FiltersNameSuffix(VariantFilters(), suffix))))
        throw Exception(tr("Unable to handle this file format %1").arg(path), 0);

    progress.setTitle(tr("Loading..."));
    metadata.author = CurrentUserName();
    if (IsProjectFile(path, allowVariants)) {
        LoadProject(path, progress);
        Q_EMIT modified(false);
    } else {
        Load3DFile(path, progress);
        environmentName = Environment::DefaultMapName();
        environment = Environment::DefaultEnvironment();
        Q_EMIT modified(true);
    }
    return messages;
}

void Document::LoadProject(const QString& path, Progress& progress)
{
    progress.setLabel(tr("Loading Project File : %1").arg(QFileInfo(path).fileName()));
    try {
        archive::LoadSingle(path, false, [this](DocumentReader& reader) {
            if (!reader.ReadValue(archive::SingleKey(), static_cast<Serialise&>(*this)))
                throw NoProjectKeys();
        });
    } catch (const Exception& e) {
        // Said as it is: the file is not at fault (the window says no more than the reader), nor
        // when the user cancelled the load.
        if (DocumentReader::IsTemporaryFileFailure(e) || DocumentReader::IsCancel(e))
            throw;
        throw Exception(tr("%1, when reading file %2").arg(e.Message(), path), 0);
    }
}

void Document::Load3DFile(const QString& path, Progress& progress)
{
    progress.setLabel(tr("Loading 3D File : %1").arg(QFileInfo(path).fileName()));
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("stl"), Qt::CaseInsensitive) == 0) {
        // The reader shows nothing (this runs on a worker thread): its error comes back to the
        // user as the load's failure, and the open project stays.
        const StlReader reader(path, smoothStl);
        std::unique_ptr<Model> model = reader.ErrorText().isEmpty() ? reader.ToModel() : nullptr;
        if (!model)
            throw Exception(reader.ErrorText().isEmpty() ? tr("Unable to import 3D file %1").arg(path)
                                                         : reader.ErrorText(),
                            0);
        models.append(*model);
        return;
    }
    if (suffix.compare(QLatin1String("zae"), Qt::CaseInsensitive) != 0) {
        models.append(Model(path, false));
        return;
    }
    // Only the private folder the extraction made is removed, on every path out.
    const QString extracted = ExtractZae(path);
    const QString folder = ZaeExtractionFolder(extracted);
    struct RemoveFolder
    {
        QString folder;
        ~RemoveFolder()
        {
            if (!folder.isEmpty())
                QDir(folder).removeRecursively();
        }
    } removeFolder{folder};
    models.append(Model(extracted, false));
}

void Document::Save(const QString& path, bool withArtwork, int version, Progress& progress)
{
    const DocumentBusyScope busy(m_busy);
    progress.setTitle(tr("Saving..."));
    progress.setLabel(tr("Saving Project File : %1").arg(QFileInfo(path).fileName()));
    QMap<QString, QVariant> options;
    if (!withArtwork)
        options.insert(QStringLiteral("noartwork"), true);
    try {
        SaveSingleObject(path, *this, options, version);
    } catch (const Exception& e) {
        throw Exception(e.Message(), e.Code() == 1 ? 2 : 0);
    }
    Q_EMIT modified(false);
}

} // namespace ka

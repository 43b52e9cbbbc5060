#include "formats/ZipArchive.h"

#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <zip.h>

#include <sys/stat.h>

namespace ka {

namespace {

constexpr qint64 kUnzipPiece = 1048576;
constexpr qint64 kMB = 1024 * 1024;

QString ZipTr(const char* text)
{
    return QCoreApplication::translate("ka::App", text);
}

// Everything one Unzip call made, removed again when the extraction fails.
struct UnzipCleanup
{
    QStringList folders; // created by this call, topmost first
    QStringList files;   // written by this call into folders that existed before

    void Undo() const
    {
        for (const QString& f : files)
            QFile::remove(f);
        for (const QString& d : folders)
            QDir(d).removeRecursively(); // removes links as links, never follows them
    }
};

// Creates path with its missing parents and records the topmost folder it had to create.
bool MakeFolder(const QString& path, UnzipCleanup& cleanup)
{
    QFileInfo info(path);
    if (info.isDir())
        return true;
    QString topmost = path;
    for (QString up = QFileInfo(path).absolutePath(); !QFileInfo::exists(up);) {
        topmost = up;
        const QString next = QFileInfo(up).absolutePath();
        if (next == up)
            break;
        up = next;
    }
    if (!QDir().mkpath(path))
        return false;
    cleanup.folders.append(topmost);
    return true;
}

bool IsSymlinkEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
        return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The output path of an entry, or empty when the name would leave the destination: absolute
// names, drive letters, ".." anywhere, or a folder on the way that is a link pointing elsewhere.
QString SafeOutputPath(const QString& destination, const QString& canonicalDestination, const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return QString();
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return QString();
    }
    const QString path = QDir::cleanPath(destination + QLatin1Char('/') + name);
    if (!path.startsWith(destination + QLatin1Char('/')))
        return QString();
    // An existing folder on the way must resolve inside the destination (no planted links).
    for (QFileInfo up(QFileInfo(path).absolutePath()); up.absoluteFilePath().startsWith(destination);
         up = QFileInfo(up.absolutePath())) {
        if (up.exists()) {
            const QString canonical = up.canonicalFilePath();
            if (canonical != canonicalDestination && !canonical.startsWith(canonicalDestination + QLatin1Char('/')))
                return QString();
            break;
        }
    }
    if (QFileInfo(path).isSymLink())
        return QString();
    return path;
}

bool ExtractEntry(zip_t* archive, zip_uint64_t index, const QString& outPath, zip_uint64_t size,
                  UnzipCleanup& cleanup)
{
    const bool existed = QFileInfo::exists(outPath);
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry)
        return false;
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        zip_fclose(entry);
        return false;
    }
    if (!existed)
        cleanup.files.append(outPath);
    QByteArray piece(int(qMin<zip_uint64_t>(size, kUnzipPiece)), Qt::Uninitialized);
    zip_uint64_t copied = 0;
    bool ok = true;
    while (copied < size) {
        const zip_uint64_t want = qMin<zip_uint64_t>(size - copied, kUnzipPiece);
        const zip_int64_t got = zip_fread(entry, piece.data(), want);
        if (got <= 0 || out.write(piece.constData(), got) != got) {
            ok = false;
            break;
        }
        copied += zip_uint64_t(got);
    }
    zip_fclose(entry);
    out.close();
    return ok && out.error() == QFileDevice::NoError;
}

// The root document named by a manifest, through the XML reader, or, for a manifest that is not
// well-formed, from the first line that holds the tag.
QString DaeRootFromManifest(QFile& manifest)
{
    QXmlStreamReader xml(&manifest);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("dae_root"))
            return xml.readElementText();
    }
    if (!xml.hasError())
        return QString();
    manifest.seek(0);
    QTextStream text(&manifest);
    const QString open = QStringLiteral("<dae_root>");
    const QString close = QStringLiteral("</dae_root>");
    while (!text.atEnd()) {
        const QString line = text.readLine();
        const int at = line.indexOf(open);
        if (at < 0)
            continue;
        const int from = at + open.size();
        const int to = line.indexOf(close, from);
        return to < 0 ? line.mid(from) : line.mid(from, to - from);
    }
    return QString();
}

} // namespace

bool AddFolderToZip(const QFileInfo& folder, const QString& prefix, zip* archive)
{
    const QDir dir(folder.absoluteFilePath());
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                        | QDir::NoDotAndDotDot,
                                                    QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && entry.isSymLink())
            continue; // a linked folder can lead back into itself; only real folders are packed
        if (entry.isDir()) {
            // The folder's whole name: "tex.v1" and "tex.v2" must stay two folders.
            const QString name = prefix + entry.fileName();
            if (zip_dir_add(archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
                return false;
            if (!AddFolderToZip(entry, name + QLatin1Char('/'), archive))
                return false;
        } else {
            zip_source_t* source = zip_source_file(archive, QFile::encodeName(entry.absoluteFilePath()).constData(), 0, -1);
            if (!source)
                return false;
            const QString name = prefix + entry.fileName();
            if (zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
                zip_source_free(source);
                return false;
            }
        }
    }
    return true;
}

bool ZipFolder(const QString& folder, const QString& archivePath)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    // libzip writes the archive to a temporary file beside the target and renames it over the target
    // only when the whole archive is written, so a failure leaves an older archive as it was.
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    if (!AddFolderToZip(info, QString(), archive) || zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

qint64 UnzipCap(qint64 archiveBytes)
{
    return qMin(kMaxUnzipBytes, kUnzipAllowance + kMaxUnzipRatio * qMax<qint64>(0, archiveBytes));
}

bool Unzip(const QString& archivePath, const QString& destination, QString* refusal)
{
    UnzipCleanup cleanup;
    const QString dest = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    zip_t* archive = nullptr;
    auto fail = [&]() {
        if (archive)
            zip_discard(archive);
        cleanup.Undo();
        return false;
    };

    if (!MakeFolder(dest, cleanup))
        return fail();
    const QString canonicalDest = QFileInfo(dest).canonicalFilePath();
    int error = 0;
    archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return fail();

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // What the archive says it holds, before anything is written: the reads stop at the stated
    // sizes, so these bound what extraction writes.
    if (count > kMaxUnzipEntries) {
        if (refusal)
            *refusal = ZipTr("%1 holds more than %2 files").arg(archivePath).arg(kMaxUnzipEntries);
        return fail();
    }
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return fail();
        total += qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(kMaxUnzipBytes) + 1));
        if (total > kMaxUnzipBytes)
            break;
    }
    const qint64 cap = UnzipCap(QFileInfo(archivePath).size());
    if (total > cap) {
        if (refusal)
            // The count stops past the largest unpacking allowed at all: the total is a floor.
            *refusal = ZipTr("%1 unpacks to at least %2 MB, more than the %3 MB an archive of its size can hold")
                           .arg(archivePath)
                           .arg(double(total) / double(kMB), 0, 'f', 1)
                           .arg(double(cap) / double(kMB), 0, 'f', 1);
        return fail();
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE))
            return fail();
        const QString name = QString::fromUtf8(st.name);
        if (IsSymlinkEntry(archive, zip_uint64_t(i)))
            return fail();
        const QString outPath = SafeOutputPath(dest, canonicalDest, name);
        if (outPath.isEmpty())
            return fail();
        if (name.endsWith(QLatin1Char('/'))) {
            // A directory entry only makes its folder.
            if (!MakeFolder(outPath, cleanup))
                return fail();
            continue;
        }
        if (!MakeFolder(QFileInfo(outPath).absolutePath(), cleanup))
            return fail();
        if (!ExtractEntry(archive, zip_uint64_t(i), outPath, st.size, cleanup))
            return fail();
    }
    zip_discard(archive); // read-only: nothing to write back
    return true;
}

QString ExtractZae(const QString& packagePath)
{
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/zae-XXXXXX"));
    if (!temp.isValid())
        KA_THROW(ZipTr("Unable to decompress %1").arg(packagePath), 0);
    const QString folder = QDir::cleanPath(temp.path());
    QString refusal;
    if (!Unzip(packagePath, folder, &refusal)) // temp removes the folder
        KA_THROW(refusal.isEmpty() ? ZipTr("Unable to decompress %1").arg(packagePath) : refusal, 0);

    QFile manifest(folder + QStringLiteral("/manifest.xml"));
    if (!manifest.open(QIODevice::ReadOnly))
        throw Exception(ZipTr("Unable to access ZAE manifest %1").arg(packagePath));
    const QString root = DaeRootFromManifest(manifest).trimmed();
    manifest.close();

    // The named document must be a file of the package, not a path leading out of it.
    const QString result = QDir::cleanPath(folder + QLatin1Char('/') + root);
    const QFileInfo resultInfo(result);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !result.startsWith(folder + QLatin1Char('/')) || !resultInfo.isFile()
        || !resultInfo.canonicalFilePath().startsWith(canonicalFolder + QLatin1Char('/')))
        throw Exception(ZipTr("Unable to find dae_root in ZAE manifest %1").arg(packagePath));

    temp.setAutoRemove(false); // the caller removes the folder after the import
    return result;
}

} // namespace ka

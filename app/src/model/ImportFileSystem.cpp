/*
 * Lets assimp read files through QIODevice by filling in its C callback records. An open callback
 * turns a name into an open QFile, and AssimpDeviceFile wraps that in an aiFile whose UserData is
 * the device; the read, write, tell, size and seek callbacks fetch the device from there.
 * ImportFileSystem opens a name as given, while AssimpFolderIO passes it through Resolve first.
 * AssimpQtClose ends both paths by deleting device and record.
 */
#include "model/ImportFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <assimp/cfileio.h>

#include <limits>

namespace ka {

namespace {

QIODevice* AssimpQtFile(aiFile* file)
{
    return reinterpret_cast<QIODevice*>(file->UserData);
}

size_t AssimpQtRead(aiFile* file, char* buffer, size_t size, size_t count)
{
    // The division keeps size * count within qint64; size 0 is turned away first because it would
    // divide by zero.
    if (size == 0 || count > size_t(std::numeric_limits<qint64>::max()) / size)
        return 0;
    const qint64 got = AssimpQtFile(file)->read(buffer, qint64(size * count));
    // Whole elements are counted, as fread does: 10 bytes read with size 4 give 2. A device error
    // (-1) gives 0.
    return got <= 0 ? 0 : size_t(got) / size;
}

size_t AssimpQtWrite(aiFile* file, const char* buffer, size_t size, size_t count)
{
    if (size == 0 || count > size_t(std::numeric_limits<qint64>::max()) / size)
        return 0;
    const qint64 put = AssimpQtFile(file)->write(buffer, qint64(size * count));
    return put <= 0 ? 0 : size_t(put) / size;
}

size_t AssimpQtTell(aiFile* file)
{
    return size_t(AssimpQtFile(file)->pos());
}

size_t AssimpQtSize(aiFile* file)
{
    return size_t(AssimpQtFile(file)->size());
}

void AssimpQtFlush(aiFile*) {}

aiReturn AssimpQtSeek(aiFile* file, size_t offset, aiOrigin origin)
{
    QIODevice* device = AssimpQtFile(file);
    qint64 target;
    switch (origin) {
    case aiOrigin_SET:
        target = qint64(offset);
        break;
    case aiOrigin_CUR:
        // A negative distance arrives as its two's-complement size_t, as for fseek.
        target = device->pos() + qint64(offset);
        break;
    case aiOrigin_END:
        // A negative distance arrives as its two's-complement size_t, as for fseek.
        target = device->size() + qint64(offset);
        break;
    default:
        return aiReturn_FAILURE;
    }
    // Positions past the end are refused. With size 100 and position 40, an offset of -10 gives 30
    // from the current position and 90 from the end.
    if (target < 0 || target > device->size())
        return aiReturn_FAILURE;
    return device->seek(target) ? aiReturn_SUCCESS : aiReturn_FAILURE;
}

aiFile* AssimpQtOpen(aiFileIO*, const char* name, const char*)
{
    if (!name)
        return nullptr;
    auto* device = new QFile(QString::fromUtf8(name));
    // Nothing owns the device until it is wrapped, so a failed open deletes it here.
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        return nullptr;
    }
    return AssimpDeviceFile(device);
}

aiFile* AssimpFolderOpen(aiFileIO* io, const char* name, const char*)
{
    if (!name)
        return nullptr;
    // UserData is the AssimpFolderIO that stored itself there in its constructor, so that object
    // must outlive every open made through its record.
    const QString resolved = reinterpret_cast<const AssimpFolderIO*>(io->UserData)->Resolve(QString::fromUtf8(name));
    if (resolved.isEmpty())
        return nullptr;
    auto* device = new QFile(resolved);
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        return nullptr;
    }
    return AssimpDeviceFile(device);
}

void AssimpQtClose(aiFileIO*, aiFile* file)
{
    if (!file)
        return;
    // The device goes first, because the pointer to it lives in the record.
    delete AssimpQtFile(file);
    delete file;
}

} // namespace

bool InsideFolderTree(const QString& path, const QString& canonicalFolder)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QString canonical = info.canonicalFilePath();
    // The added slash keeps /a/box2/x out of the folder /a/box; the root folder already ends in
    // one. An empty canonical path, as for a folder that does not exist, matches nothing.
    return !canonical.isEmpty() && !canonicalFolder.isEmpty()
           && canonical.startsWith(canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder
                                                                                : canonicalFolder + QLatin1Char('/'));
}

// Each path is derived from the one before, so the declaration order of the members matters. The
// record points at this object, and a copied record would still point here.
AssimpFolderIO::AssimpFolderIO(const QString& path)
    : m_file(QDir::cleanPath(QFileInfo(path).absoluteFilePath())),
      m_folder(QFileInfo(m_file).absolutePath()),
      m_canonicalFolder(QFileInfo(m_folder).canonicalFilePath())
{
    m_io.OpenProc = AssimpFolderOpen;
    m_io.CloseProc = AssimpQtClose;
    m_io.UserData = reinterpret_cast<aiUserData>(this);
}

QString AssimpFolderIO::Resolve(const QString& name) const
{
    QString cleaned = name;
    cleaned.replace(QLatin1Char('\\'), QLatin1Char('/')); // names written on Windows
    const QString absolute = QDir::cleanPath(QFileInfo(cleaned).absoluteFilePath());
    // The imported file itself is returned without the folder check.
    if (absolute == m_file)
        return m_file;
    const QString inFolder = QDir::cleanPath(QDir(m_folder).absoluteFilePath(cleaned));
    for (const QString& candidate : {absolute, inFolder}) {
        if (InsideFolderTree(candidate, m_canonicalFolder))
            return candidate;
    }
    // For a file in /data/box, ../../x/m.mtl ends up as /data/box/m.mtl. Without a slash
    // lastIndexOf gives -1, and mid(0) keeps the whole name.
    const QString fileName = cleaned.mid(cleaned.lastIndexOf(QLatin1Char('/')) + 1);
    if (fileName.isEmpty() || fileName == QLatin1String("..") || fileName == QLatin1String("."))
        return QString();
    const QString byName = m_folder + QLatin1Char('/') + fileName;
    return InsideFolderTree(byName, m_canonicalFolder) ? byName : QString();
}

aiFile* AssimpDeviceFile(QIODevice* device)
{
    auto* file = new aiFile;
    file->ReadProc = AssimpQtRead;
    file->WriteProc = AssimpQtWrite;
    file->TellProc = AssimpQtTell;
    file->FileSizeProc = AssimpQtSize;
    file->SeekProc = AssimpQtSeek;
    file->FlushProc = AssimpQtFlush;
    file->UserData = reinterpret_cast<aiUserData>(device);
    return file;
}

QIODevice* AssimpFileDevice(aiFile* file)
{
    return file ? AssimpQtFile(file) : nullptr;
}

aiFileIO* ImportFileSystem()
{
    static aiFileIO io = {AssimpQtOpen, AssimpQtClose, nullptr};
    return &io;
}

} // namespace ka

#include "common/SharedDataFolder.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSaveFile>
#include <QStandardPaths>

namespace ka {

namespace {

// Relative path ("Materials/Glass/Clear Glass.mat") to the digests known there.
using ShippedDigests = QHash<QString, QSet<QByteArray>>;

// The SHA-256 of a file's bytes in hexadecimal; empty when it cannot be read.
QByteArray FileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

// A list in sha256sum's form: "<digest>  <relative path>" a line; lines starting with '#' and
// lines of any other form are passed over.
ShippedDigests ReadDigestList(const QString& path)
{
    ShippedDigests digests;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return digests;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QByteArray text = line.endsWith('\n') ? line.chopped(1) : line;
        if (text.size() < 67 || text.startsWith('#') || text.mid(64, 2) != "  ")
            continue;
        const QByteArray digest = text.left(64).toLower();
        if (QByteArray::fromHex(digest).toHex() != digest)
            continue;
        digests[QString::fromUtf8(text.mid(66))].insert(digest);
    }
    return digests;
}

// The record holds one digest a path, that of the shipped file last copied there. Unwritten, it
// costs a later release no more than the knowledge of these copies.
void WriteRecord(const QString& path, const QHash<QString, QByteArray>& record)
{
    QStringList paths = record.keys();
    paths.sort();
    QByteArray text = "# The shipped library files this program copied into the folder beside this file, as\n"
                      "# sha256sum lists them; a file still holding these bytes is replaced by a later release's.\n";
    for (const QString& relative : qAsConst(paths))
        text += record.value(relative) + "  " + relative.toUtf8() + '\n';
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        file.commit();
}

// Through a temporary file beside the target: an interrupted copy leaves the old file whole.
bool CopyThroughTemporary(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly) || !QDir().mkpath(QFileInfo(to).absolutePath()))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError || target.write(bytes) != bytes.size()) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

} // namespace

QString SharedDataFolder()
{
    QString path = qEnvironmentVariable(kSharedDataFolderEnv);
    if (path.isEmpty()) {
        const Oem* oem = AppGlobals::Branding();
        const QString company = oem ? oem->String(Oem::CompanyName) : Oem::NotFound();
        const QString application = oem ? oem->String(Oem::ApplicationNameShort) : Oem::NotFound();
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + company
               + QLatin1Char('/') + application;
    }
    if (!QFileInfo::exists(path))
        QDir().mkpath(path); // a failure shows when callers read or write inside it
    return QDir(path).absolutePath();
}

QString ShippedDataFolder()
{
    const QString program = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {program + QStringLiteral("/../share/zuno"), program + QStringLiteral("/../generated")}) {
        if (QFileInfo(candidate + QStringLiteral("/Templates")).isDir())
            return QDir(candidate).absolutePath();
    }
    return QString();
}

int InstallSharedData(const QString& from)
{
    if (from.isEmpty() || !QFileInfo(from).isDir())
        return 0;
    const QDir source(from);
    const QString target = SharedDataFolder();
    const ShippedDigests earlier = ReadDigestList(QLatin1String(kEarlierShippedFilesList));
    const QString recordPath = target + QLatin1Char('/') + QLatin1String(kShippedFilesRecord);
    QHash<QString, QByteArray> record;
    {
        const ShippedDigests recorded = ReadDigestList(recordPath);
        for (auto it = recorded.cbegin(); it != recorded.cend(); ++it)
            if (it.value().size() == 1)
                record.insert(it.key(), *it.value().cbegin());
    }
    bool recordChanged = false;
    int written = 0;
    for (const char* library : kShippedLibraries) {
        QDirIterator it(from + QLatin1Char('/') + QLatin1String(library), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = source.relativeFilePath(file);
            const QString destination = target + QLatin1Char('/') + relative;
            const QByteArray shipped = FileDigest(file);
            if (shipped.isEmpty())
                continue;
            const QFileInfo present(destination);
            if (present.exists() || present.isSymLink()) {
                // Only bytes a release shipped here give way, and only to other bytes; whatever
                // else lies at a shipped path is the user's.
                QSet<QByteArray> known = earlier.value(relative);
                if (record.contains(relative))
                    known.insert(record.value(relative));
                known.remove(shipped);
                if (known.isEmpty() || !present.isFile() || present.isSymLink()
                    || !known.contains(FileDigest(destination)))
                    continue;
            }
            if (!CopyThroughTemporary(file, destination))
                continue;
            ++written;
            if (record.value(relative) != shipped) {
                record.insert(relative, shipped);
                recordChanged = true;
            }
        }
    }
    if (recordChanged)
        WriteRecord(recordPath, record);
    return written;
}

} // namespace ka

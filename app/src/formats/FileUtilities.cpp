#include "formats/FileUtilities.h"

#include "formats/io/FileNameEscapes.h"
#include "model/MaterialMetaData.h"
#include "model/SingleObjectFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace ka {

namespace {

// exists() of a dangling link is false, yet the name is taken.
bool EntryTaken(const QDir& dir, const QString& name)
{
    const QFileInfo entry(dir, name);
    return entry.exists() || entry.isSymLink();
}

QString DottedExtension(const QString& extension)
{
    if (extension.isEmpty() || extension.startsWith(QLatin1Char('.')))
        return extension;
    return QLatin1Char('.') + extension;
}

QString KeepCharacters(const QString& name, bool blanks)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const ushort u = c.unicode();
        const bool ascii = u < 128;
        const bool keep = ascii ? (c.isLetterOrNumber() || u == '.' || u == '_' || (blanks && u == ' '))
                                : c.isLetterOrNumber();
        if (keep)
            out += c;
    }
    return out;
}

void CollectMaterialsInto(const QString& folder, bool recursive, QStringList& subfolders,
                          QList<MaterialMetaData>& records, int depth)
{
    // Links to folders are not followed, so a link back up cannot loop.
    if (depth > 64)
        return;
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("*.mat")},
                                                             QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot,
                                                             QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (entry.isSymLink())
                continue;
            if (!subfolders.contains(entry.fileName()))
                subfolders << entry.fileName();
            CollectMaterialsInto(entry.filePath(), recursive, subfolders, records, depth + 1);
        } else if (entry.suffix() == QLatin1String("mat")) {
            MaterialMetaData meta(entry.filePath());
            LoadMetaData(entry.filePath(), meta);
            // The record names the file it was read from, wherever the library has been moved.
            meta.filename = entry.filePath();
            records << meta;
        }
    }
}

} // namespace

QString MakeFileDialogFilter(const QStringList& filters)
{
    if (filters.size() <= 1)
        return filters.value(0);
    QStringList patterns;
    for (const QString& entry : filters) {
        int start = entry.indexOf(QLatin1Char('*'));
        while (start >= 0) {
            int end = start;
            while (end < entry.size() && entry[end] != QLatin1Char(' ') && entry[end] != QLatin1Char(')'))
                ++end;
            const QString pattern = entry.mid(start, end - start);
            if (!patterns.contains(pattern, Qt::CaseInsensitive))
                patterns << pattern;
            start = entry.indexOf(QLatin1Char('*'), end);
        }
    }
    const QString all = QCoreApplication::translate("ka::App", "All Files (%1)").arg(patterns.join(QLatin1Char(' ')));
    return (QStringList{all} + filters).join(QStringLiteral(";;"));
}

QString ResourcesDirectory()
{
    QDir dir(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../Resources")));
}

bool RemoveDirectoryRecursively(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        // A link is removed as a link; what it points at is left alone.
        const bool ok = entry.isDir() && !entry.isSymLink() ? RemoveDirectoryRecursively(entry.filePath())
                                                            : QFile::remove(entry.filePath());
        if (!ok)
            return false;
    }
    return dir.rmdir(dir.absolutePath());
}

QString UniqueFilePath(const QString& folder, const QString& base, const QString& extension)
{
    const QDir dir(folder);
    const QString dotted = DottedExtension(extension);
    for (qint64 n = 0;; ++n) {
        const QString name = base + QString::number(n);
        if (!EntryTaken(dir, name + dotted))
            return folder + QLatin1Char('/') + name;
    }
}

QString NextNumberedFilePath(const QString& folder, const QString& name, const QString& extension)
{
    int digits = name.size();
    while (digits > 0 && name[digits - 1].isDigit())
        --digits;
    QString stem = name;
    qint64 n = 0;
    if (digits < name.size() && digits < 10000) {
        stem = name.left(digits);
        // Any decimal digit counts, so the number is read digit by digit; a run too long for a
        // 64-bit count saturates rather than wrapping round.
        for (int i = digits; i < name.size(); ++i)
            n = n > (std::numeric_limits<qint64>::max() - 9) / 10 ? std::numeric_limits<qint64>::max() / 2
                                                                  : n * 10 + name[i].digitValue();
    }
    const QDir dir(folder);
    const QString dotted = DottedExtension(extension);
    for (;; ++n) {
        const QString candidate = stem + QString::number(n) + dotted;
        if (!EntryTaken(dir, candidate))
            return folder + QLatin1Char('/') + candidate;
    }
}

QString UniqueFolderEntryPath(const QString& folder, const QString& base)
{
    return UniqueFilePath(folder, base, QString());
}

QString UniqueTempFolderPath(const QString& base)
{
    return QFileInfo(UniqueFolderEntryPath(QDir::tempPath(), base)).absoluteFilePath();
}

QString KeepNameCharacters(const QString& name)
{
    return KeepCharacters(name, false);
}

QString KeepNameCharactersAndBlanks(const QString& name)
{
    return KeepCharacters(name, true);
}

void CollectMaterialMetaData(const QString& folder, bool recursive, QStringList& subfolders,
                             QList<MaterialMetaData>& records)
{
    CollectMaterialsInto(folder, recursive, subfolders, records, 0);
}

void CollectSubstrateNames(const QString& folder, QStringList& names)
{
    names << CollectNamesBySuffix(folder, {QStringLiteral("sub")});
}

void CollectShrinkSubstrateNames(const QString& folder, QStringList& names)
{
    names << CollectNamesBySuffix(folder, {QStringLiteral("sss")});
}

} // namespace ka

#include "formats/io/FileNameEscapes.h"

#include <QDir>
#include <QFileInfo>

namespace ka {

namespace {

const QString& EscapedFileNameCharacters()
{
    static const QString set = QStringLiteral("\"*+,/:;<=>?\\[]|.%@") + QChar(0xA3) + QStringLiteral("$^&");
    return set;
}

int HexDigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

void CollectFilesBySuffixInto(const QString& folder, const QStringList& suffixes, int depth, QVector<NamedFile>& files)
{
    // Symbolic links to folders are not followed, so a link back up cannot loop; the depth guard
    // covers anything else odd on the disk.
    if (depth > 64)
        return;
    QStringList filters;
    for (const QString& suffix : suffixes)
        filters << QStringLiteral("*.") + suffix;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(filters, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (!entry.isSymLink())
                CollectFilesBySuffixInto(entry.filePath(), suffixes, depth + 1, files);
        } else if (suffixes.contains(entry.suffix(), Qt::CaseSensitive)) {
            files.append({DecodeHexEscapes(entry.completeBaseName()), entry.filePath()});
        }
    }
}

} // namespace

QString EncodeFileNameCharacters(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (EscapedFileNameCharacters().contains(c))
            out += QStringLiteral("%%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString DecodeHexEscapes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%')) {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            break;
        // As strtol would: the pair is read as far as its characters are hexadecimal digits.
        int code = 0;
        for (int k = 1; k <= 2; ++k) {
            const int d = HexDigitValue(text[i + k]);
            if (d < 0)
                break;
            code = code * 16 + d;
        }
        out += QChar(code);
        i += 2;
    }
    return out;
}

QStringList CollectNamesBySuffix(const QString& folder, const QStringList& suffixes)
{
    QStringList names;
    for (const NamedFile& file : CollectFilesBySuffix(folder, suffixes))
        names << file.name;
    return names;
}

QVector<NamedFile> CollectFilesBySuffix(const QString& folder, const QStringList& suffixes)
{
    QVector<NamedFile> files;
    CollectFilesBySuffixInto(folder, suffixes, 0, files);
    return files;
}

} // namespace ka

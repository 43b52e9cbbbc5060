#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace ka {

/// Writes each character that file systems or the library lists treat specially (quote * + , / : ;
/// < = > ? \ [ ] | . % @ £ $ ^ &) as "%" and two upper-case hexadecimal digits; blanks stay.
QString EncodeFileNameCharacters(const QString& name);

/// Reverses EncodeFileNameCharacters: "%" and the two characters after it become the character of
/// that code (as much of the pair as is hexadecimal); a "%" among the last two characters is dropped
/// with what follows it.
QString DecodeHexEscapes(const QString& text);

/// The decoded base names of the files below folder (subfolders too) whose suffix is in suffixes
/// (exact case), in directory order; hidden entries are skipped.
QStringList CollectNamesBySuffix(const QString& folder, const QStringList& suffixes);

/// A file CollectFilesBySuffix found: its decoded base name and its path.
struct NamedFile
{
    QString name;
    QString path;
};

/// As CollectNamesBySuffix, with the path of each file, for lists that open what they show.
QVector<NamedFile> CollectFilesBySuffix(const QString& folder, const QStringList& suffixes);

} // namespace ka

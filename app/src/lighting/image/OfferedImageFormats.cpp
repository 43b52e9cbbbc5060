/*
 * Decides whether a picture the user chose may be read, by checking its suffix against the
 * dialog's filter and then its first bytes against the format that suffix names. Refusal by path
 * tests the suffix, reads the head and hands over to Refusal by bytes, which makes the same tests
 * and words the message. An empty string means accepted. No state is kept apart from constant
 * tables, and suffixes are compared in lower case throughout.
 */
#include "lighting/image/OfferedImageFormats.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace ka {

namespace OfferedImageFormats {

namespace {

QString Text(const char* text)
{
    return QCoreApplication::translate("ka::OfferedImageFormats", text);
}

quint8 Byte(const QByteArray& head, int at)
{
    // Bytes past the end read as 0, so a short head needs no bounds check by the caller.
    return at < head.size() ? quint8(head.at(at)) : 0;
}

// A Targa file has no signature: its 18-byte header must describe one of the codings the
// decoder reads (colour-mapped, true-colour or grey, raw or run-length coded) with a colour map
// exactly where the coding needs one, and a pixel size of one of those codings.
bool TargaHead(const QByteArray& head)
{
    if (head.size() < kHeadBytes)
        return false;
    const quint8 mapType = Byte(head, 1);
    const quint8 type = Byte(head, 2);
    const quint8 mapEntryBits = Byte(head, 7);
    const quint8 pixelBits = Byte(head, 16);
    const bool mapped = type == 1 || type == 9;
    if (!mapped && type != 2 && type != 3 && type != 10 && type != 11)
        return false;
    // A colour-mapped type insists on a map, while the other types pass with or without one: type
    // 1 with mapType 0 fails, type 2 with mapType 1 passes.
    if (mapType > 1 || (mapped && mapType != 1))
        return false;
    if (mapType == 1 && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
        return false;
    // In a mapped file the pixel holds an index into the map, hence the narrower choice of sizes.
    if (mapped)
        return pixelBits == 8 || pixelBits == 16;
    return pixelBits == 8 || pixelBits == 15 || pixelBits == 16 || pixelBits == 24 || pixelBits == 32;
}

// The name the messages give each format.
QString FormatName(const QString& suffix)
{
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QStringLiteral("JPEG");
    if (suffix == QLatin1String("png"))
        return QStringLiteral("PNG");
    if (suffix == QLatin1String("psd"))
        return QStringLiteral("Photoshop");
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return QStringLiteral("TIFF");
    if (suffix == QLatin1String("tga"))
        return QStringLiteral("Targa");
    if (suffix == QLatin1String("hdr"))
        return QStringLiteral("Radiance HDR");
    if (suffix == QLatin1String("exr"))
        return QStringLiteral("OpenEXR");
    // Other suffixes are shown in capitals, "gif" as "GIF".
    return suffix.toUpper();
}

// The names a format goes by, lower case: a filter offering one offers the format under each.
QStringList NamesOfFormat(const QString& suffix)
{
    static const QStringList kNames[] = {{QStringLiteral("jpg"), QStringLiteral("jpeg")},
                                         {QStringLiteral("tif"), QStringLiteral("tiff")}};
    for (const QStringList& names : kNames) {
        if (names.contains(suffix))
            return names;
    }
    return {suffix};
}

// Both arguments must already be lower case, since contains() compares case-sensitively; Suffixes
// and both callers see to that.
bool Offered(const QStringList& offered, const QString& lowerSuffix)
{
    const QStringList names = NamesOfFormat(lowerSuffix);
    return std::any_of(names.begin(), names.end(), [&offered](const QString& name) { return offered.contains(name); });
}

} // namespace

QStringList Suffixes(const QString& filter)
{
    // The class shuts out "*", so "Images(*.jpg *.PNG);;All(*.*)" gives "jpg" and "png" and
    // nothing for "*.*".
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;()*]+)"));
    QStringList suffixes;
    QRegularExpressionMatchIterator it = pattern.globalMatch(filter);
    while (it.hasNext()) {
        const QString suffix = it.next().captured(1).toLower();
        // A suffix repeated in several entries is kept once, at its first place, so the message
        // does not list it twice.
        if (!suffixes.contains(suffix))
            suffixes << suffix;
    }
    return suffixes;
}

bool HeadIsFormat(const QByteArray& head, const QString& suffix)
{
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return head.startsWith(QByteArray("\xFF\xD8\xFF", 3));
    if (suffix == QLatin1String("png"))
        return head.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8));
    if (suffix == QLatin1String("psd"))
        return head.startsWith("8BPS");
    // Little-endian and big-endian marks, classic TIFF first, then BigTIFF. The explicit lengths
    // matter: without them "MM\0*" would end at its zero byte and match whatever starts with "MM".
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))
               || head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
    if (suffix == QLatin1String("tga"))
        return TargaHead(head);
    if (suffix == QLatin1String("hdr"))
        return head.startsWith("#?");
    if (suffix == QLatin1String("exr"))
        return head.startsWith(QByteArray("\x76\x2F\x31\x01", 4));
    // A suffix without a test above is refused by Refusal even when the filter offers it.
    return false;
}

QString Refusal(const QByteArray& head, const QString& suffix, const QString& filter)
{
    const QStringList offered = Suffixes(filter);
    const QString lower = suffix.toLower();
    // The suffix is judged before the bytes, which lets the path overload pass an empty head for a
    // suffix that is not offered.
    if (!Offered(offered, lower)) {
        QStringList patterns;
        for (const QString& s : offered)
            patterns << QStringLiteral("*.") + s;
        return Text("This kind of file is not read here: the pictures offered are %1.").arg(patterns.join(QLatin1Char(' ')));
    }
    if (!HeadIsFormat(head, lower))
        return Text("The file is not a %1 picture, as its name says it is.").arg(FormatName(lower));
    return QString();
}

QString Refusal(const QString& path, const QString& filter)
{
    const QString suffix = QFileInfo(path).suffix();
    // Tested before opening, so a file of another kind is never touched. A name without a suffix
    // ends here too, as Suffixes never yields an empty one.
    if (!Offered(Suffixes(filter), suffix.toLower()))
        return Refusal(QByteArray(), suffix, filter);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // A shorter file gives fewer bytes, and a head too short for its format's signature or header
    // is refused as not being that format.
    return Refusal(file.read(kHeadBytes), suffix, filter);
}

} // namespace OfferedImageFormats

} // namespace ka

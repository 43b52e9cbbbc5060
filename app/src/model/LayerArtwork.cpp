/*
 * Stores and restores one raster under seven keys, the same in both directions.
 */
#include "model/LayerArtwork.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void LayerArtwork::Read(DocumentReader& reader)
{
    // The bytes are stored as a list of signed 8-bit numbers.
    QVector<qint8> bytes;
    // The temporary list replaces artwork only when ReadValue reports success; otherwise the bytes
    // already held stay.
    if (reader.ReadValue(QStringLiteral("artwork"), bytes))
        artwork = QVector<char>(bytes.cbegin(), bytes.cend());
    reader.ReadValue(QStringLiteral("numcolors"), numcolors);
    reader.ReadValue(QStringLiteral("rasterWidth"), rasterWidth);
    reader.ReadValue(QStringLiteral("rasterHeight"), rasterHeight);
    reader.ReadValue(QStringLiteral("artBounds"), artBounds);
    reader.ReadValue(QStringLiteral("type"), type);
    reader.ReadValue(QStringLiteral("renderType"), renderType);
}

void LayerArtwork::Write(DocumentWriter& writer) const
{
    // Whether plain char is signed depends on the platform, so the bytes pass through qint8: 0xFF
    // is stored as -1 everywhere, and Read turns -1 back into the same byte.
    writer.WriteValue(QStringLiteral("artwork"), QVector<qint8>(artwork.cbegin(), artwork.cend()));
    writer.WriteValue(QStringLiteral("numcolors"), numcolors);
    writer.WriteValue(QStringLiteral("rasterWidth"), rasterWidth);
    writer.WriteValue(QStringLiteral("rasterHeight"), rasterHeight);
    writer.WriteValue(QStringLiteral("artBounds"), artBounds);
    writer.WriteValue(QStringLiteral("type"), type);
    writer.WriteValue(QStringLiteral("renderType"), renderType);
}

} // namespace ka

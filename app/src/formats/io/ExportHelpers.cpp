#include "formats/io/ExportHelpers.h"

#include <algorithm>

namespace ka {

QString SafeFileName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        if (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_'))
            safe.append(c);
    return safe;
}

QImage AlphaFromRed(const QImage& alphaSource, const QImage& image)
{
    if (image.isNull())
        return QImage();
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const QImage alpha = alphaSource.convertToFormat(QImage::Format_ARGB32);
    const int width = std::min(result.width(), alpha.width());
    const int height = std::min(result.height(), alpha.height());
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = (out[x] & 0x00FFFFFFu) | (uint(qRed(in[x])) << 24);
    }
    return result;
}

} // namespace ka

#include "common/FaintIcon.h"

#include <QImage>
#include <QPixmap>

namespace ka {

QIcon WithFaintDisabledState(const QIcon& source, const QSize& size)
{
    QIcon icon(source);
    QImage image = source.pixmap(size, QIcon::Normal, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int grey = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
            line[x] = qRgba(grey, grey, grey, int(qAlpha(p) * 0.25));
        }
    }
    icon.addPixmap(QPixmap::fromImage(image), QIcon::Disabled, QIcon::Off);
    return icon;
}

} // namespace ka

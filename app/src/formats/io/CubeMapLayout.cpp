#include "formats/io/CubeMapLayout.h"

#include <QImage>
#include <QPainter>
#include <QPoint>

namespace ka {

namespace {

// Top-left corners of the six faces in the cross, in face units, in strip order.
constexpr int kCrossFaces[6][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {1, 3}};

} // namespace

QImage CubeMapToStrip(const QImage& cross)
{
    const int face = cross.width() / 3;
    if (face <= 0 || cross.height() <= 0)
        return QImage();
    QImage strip(6 * face, face, QImage::Format_RGB32);
    strip.fill(Qt::black);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int k = 0; k < 6; ++k)
        painter.drawImage(QPoint(k * face, 0), cross,
                          QRect(kCrossFaces[k][0] * face, kCrossFaces[k][1] * face, face, face));
    return strip;
}

QImage StripToCubeMap(const QImage& strip)
{
    const int face = strip.width() / 6;
    if (face <= 0 || strip.height() <= 0)
        return QImage();
    QImage cross(3 * face, 4 * face, QImage::Format_RGB32);
    cross.fill(Qt::black);
    QPainter painter(&cross);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int k = 0; k < 6; ++k)
        painter.drawImage(QPoint(kCrossFaces[k][0] * face, kCrossFaces[k][1] * face), strip,
                          QRect(k * face, 0, face, face));
    return cross;
}

} // namespace ka

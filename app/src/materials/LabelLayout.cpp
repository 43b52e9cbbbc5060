/*
 * Moves the rear flap's strip of a label picture from one end to the other by cutting the picture
 * in two and swapping the parts. The result keeps the size of the input.
 */
#include "materials/LabelLayout.h"

#include <QPainter>

#include <cmath>

namespace ka {

QImage ApplyLabelLayout(const QSizeF& labelSize, const QImage& image, const Label::LayoutDetails& layout)
{
    // Written as a negated comparison so that a NaN size is refused too, and the division below
    // never meets a zero width.
    if (image.isNull() || layout.rearFlapType == 0 || !(layout.rearFlapSize > 0.0f) || !(labelSize.width() > 0.0))
        return image;
    const int type = layout.rearFlapType;
    const bool sealAtRight = type == 1 || type == 3 || type == 5 || type == 8;
    const bool sealAtLeft = type == 7 || type == 4 || type == 6 || type == 2;
    if (!sealAtRight && !sealAtLeft)
        return image;
    // A flap of 20 on a label 100 wide gives 0.2, so a picture 1000 pixels wide has a strip of 200
    // and a rest of 800.
    const double fraction = std::min(1.0, double(layout.rearFlapSize) / labelSize.width());
    const int strip = int(std::lround(fraction * image.width()));
    if (strip <= 0 || strip >= image.width())
        return image;
    const int rest = image.width() - strip;
    QImage out(image.size(), image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // Source mode copies alpha as it is instead of blending it with the fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (sealAtRight) {
        painter.drawImage(QPoint(0, 0), image, QRect(rest, 0, strip, image.height()));
        painter.drawImage(QPoint(strip, 0), image, QRect(0, 0, rest, image.height()));
    } else {
        painter.drawImage(QPoint(rest, 0), image, QRect(0, 0, strip, image.height()));
        painter.drawImage(QPoint(0, 0), image, QRect(strip, 0, rest, image.height()));
    }
    painter.end();
    return out;
}

} // namespace ka

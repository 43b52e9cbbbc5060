#include "formats/ImageUtilities.h"

#include "common/PlatformHelpers.h"
#include "formats/RasterBytes.h"
#include "model/Material.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ka {

namespace {

QImage DrawOnCanvas(QImage image, QImage canvas, QRectF rect, int source, int target, bool smooth)
{
    RotateForOrientation(image, canvas, source, target, rect);
    const QImage scaled = image.scaled(int(rect.width()), int(rect.height()), Qt::IgnoreAspectRatio,
                                       smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (canvas.isNull() || scaled.isNull())
        return canvas;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(rect.topLeft(), scaled);
    painter.end();
    return canvas;
}

QImage FilledCanvas(int width, int height, uint fill)
{
    QImage canvas(width, height, QImage::Format_ARGB32);
    if (!canvas.isNull())
        canvas.fill(fill);
    return canvas;
}

// Calls f(pixel&) for every pixel of a 32-bit image.
template <typename F>
void ForEachPixel(QImage& image, F f)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            f(row[x], x, y);
    }
}

QImage MaskedCopy(const QImage& mask, QImage& target, bool clearWhereBlack)
{
    if (target.isNull() || target.depth() != 32 || mask.isNull())
        return target;
    const QImage scaled = mask.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    ForEachPixel(target, [&scaled, clearWhereBlack](QRgb& p, int x, int y) {
        const QRgb m = scaled.pixel(x, y);
        const bool black = qRed(m) + qGreen(m) + qBlue(m) == 0;
        if (clearWhereBlack && black)
            p = 0;
        else if (!clearWhereBlack && !black)
            p &= 0x00ffffffu;
    });
    return target;
}

bool FitsImage(qint64 w, qint64 h)
{
    return h <= 268435455 && w <= 67108863 && w >= 1 && 4 * w >= (32 * w + 7) / 8 && 2147483647 / (4 * w) >= h;
}

} // namespace

void RotateForOrientation(QImage& image, QImage& canvas, int source, int target, QRectF& rect)
{
    if (source != 1 || target != 2)
        return;
    const QTransform quarter = QTransform().rotate(90);
    image = image.transformed(quarter, Qt::SmoothTransformation);
    canvas = canvas.transformed(quarter, Qt::SmoothTransformation);
    rect = QRectF(rect.y(), rect.x(), rect.height(), rect.width());
}

QImage DrawArgbBytesOnImage(const QByteArray& bytes, int width, int height, bool compressed, QRectF rect,
                            QImage canvas, int source, int target)
{
    return DrawOnCanvas(ImageFromArgbBytes(bytes, width, height, compressed), canvas, rect, source, target, true);
}

QImage DrawGreyAlphaBytesOnImage(const QByteArray& bytes, int width, int height, bool compressed, QRectF rect,
                                 bool smooth, QImage canvas, int source, int target)
{
    return DrawOnCanvas(ImageFromGreyAlphaBytes(bytes, width, height, compressed), canvas, rect, source, target,
                        smooth);
}

QImage PlaceImageOnCanvas(const QByteArray& bytes, int width, int height, bool compressed, const QRectF& rect,
                          int canvasWidth, int canvasHeight, int source, int target, uint fill)
{
    return DrawArgbBytesOnImage(bytes, width, height, compressed, rect, FilledCanvas(canvasWidth, canvasHeight, fill),
                                source, target);
}

QImage PlaceImageOnCanvas(const QByteArray& bytes, int width, int height, bool compressed, const QRectF& rect,
                          int canvasWidth, int canvasHeight, int source, int target, uint fill, bool smooth)
{
    return DrawGreyAlphaBytesOnImage(bytes, width, height, compressed, rect, smooth,
                                     FilledCanvas(canvasWidth, canvasHeight, fill), source, target);
}

QImage AlphaToGrey(const QImage& image)
{
    if (image.isNull())
        return QImage();
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    ForEachPixel(out, [&source](QRgb& p, int x, int y) {
        const int a = qAlpha(source.pixel(x, y));
        p = qRgb(a, a, a);
    });
    return out;
}

QImage RedToAlpha(const QImage& image)
{
    if (image.isNull())
        return QImage();
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    ForEachPixel(out, [](QRgb& p, int, int) { p = qRgba(qRed(p), qGreen(p), qBlue(p), qRed(p)); });
    return out;
}

QImage ApplyRedAsAlpha(const QImage& mask, const QImage& colour)
{
    QImage out = colour.convertToFormat(QImage::Format_ARGB32);
    if (mask.size() != colour.size())
        return out;
    const QImage m = mask.convertToFormat(QImage::Format_ARGB32);
    ForEachPixel(out, [&m](QRgb& p, int x, int y) { p = qRgba(qRed(p), qGreen(p), qBlue(p), qRed(m.pixel(x, y))); });
    return out;
}

QImage ClearWhereMaskBlack(const QImage& mask, QImage& target)
{
    return MaskedCopy(mask, target, true);
}

QImage ClearAlphaWhereMaskNotBlack(const QImage& mask, QImage& target)
{
    return MaskedCopy(mask, target, false);
}

QImage ToGreyscale(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    ForEachPixel(out, [](QRgb& p, int, int) {
        const int g = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
        p = qRgba(g, g, g, qAlpha(p));
    });
    return out;
}

QImage ScaleAlpha(const QImage& image, float factor)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    ForEachPixel(out, [factor](QRgb& p, int, int) {
        p = qRgba(qRed(p), qGreen(p), qBlue(p), qBound(0, int(float(qAlpha(p)) * factor), 255));
    });
    return out;
}

QRectF ScaledSize(const QRectF& rect, float fx, float fy)
{
    const auto round = [](double v) { return std::floor(v + 0.5); };
    return QRectF(round(rect.x() * fx), round(rect.y() * fy), round(rect.width() * fx), round(rect.height() * fy));
}

bool ClampImageSize(int width, int height, int& outWidth, int& outHeight)
{
    qint64 w = std::max(1, width);
    qint64 h = std::max(1, height);
    if (FitsImage(w, h)) {
        outWidth = int(w);
        outHeight = int(h);
        return true;
    }
    // One scale from the limits instead of a pixel at a time: a request hundreds of millions of
    // pixels wide would otherwise take seconds. The height follows the width at the aspect asked for.
    const double aspect = double(h) / double(w);
    double scale = std::min({1.0, 67108863.0 / double(w), 268435455.0 / double(h),
                             std::sqrt(536870911.0 / (double(w) * double(h)))});
    w = std::max<qint64>(1, qint64(double(w) * scale));
    const auto heightFor = [aspect](qint64 width) {
        return std::clamp<qint64>(qint64(double(width) * aspect), 1, 268435455);
    };
    h = heightFor(w);
    // Rounding may leave the product a line over the limit; a few pixels less always fit.
    while (!FitsImage(w, h) && w > 1) {
        --w;
        h = heightFor(w);
    }
    outWidth = int(w);
    outHeight = int(h);
    return false;
}

QSize FitSizeToAspect(const QSizeF& aspect, const QSize& bound)
{
    if (aspect.width() > aspect.height())
        return QSize(bound.width(), int(bound.width() * aspect.height() / aspect.width()));
    if (aspect.height() <= 0)
        return QSize(0, bound.height());
    return QSize(int(bound.height() * aspect.width() / aspect.height()), bound.height());
}

void ComputeResolution(const QSizeF& millimetres, const QSize& pixels, QSizeF& dotsPerInch,
                       QSizeF& pixelsPerMillimetre)
{
    const float inch = 25.4f;
    dotsPerInch = QSizeF(pixels.width() / (millimetres.width() / inch), pixels.height() / (millimetres.height() / inch));
    pixelsPerMillimetre = QSizeF(pixels.width() / millimetres.width(), pixels.height() / millimetres.height());
}

float Thousandth(float value)
{
    return value * 0.001f;
}

float Thousandfold(float value)
{
    return value * 1000.0f;
}

float BiasedInterpolate(float a, float b, float c, float d)
{
    if (std::fabs(b - a) < 0.1f)
        return a;
    return a + d * (c * (b - a) + 0.00065f / (b - a));
}

QStringList MaterialDumpLines(const Material& material)
{
    QStringList lines{QStringLiteral("** Begin Material %1").arg(material.Name())};
    for (int channel = 0; channel < Material::kChannelCount && channel < material.sources.size(); ++channel) {
        const Material::ColourSource& source = material.Source(channel);
        if (!source.valid)
            continue;
        QString line = QStringLiteral("\t%1 : ").arg(QLatin1String(Material::ChannelTag(channel)));
        const bool hasTexture = (!source.texturevector.isEmpty() && !source.texturevector.first().isNull())
                                || !source.texturevectorhdr.isEmpty();
        if (hasTexture) {
            if (!source.textureenabled)
                line += QStringLiteral("Texture disabled");
            else if (!source.texturevector.isEmpty() && !source.texturevector.first().isNull())
                line += QStringLiteral("Texture %1 x %2")
                            .arg(source.texturevector.first().width())
                            .arg(source.texturevector.first().height());
            else
                line += QStringLiteral("Texture empty");
        } else if (source.colour.isValid()) {
            line += QStringLiteral("Colour %1, %2, %3, %4")
                        .arg(source.colour.redF())
                        .arg(source.colour.greenF())
                        .arg(source.colour.blueF())
                        .arg(source.colour.alphaF());
        } else {
            line += QStringLiteral("Value %1").arg(source.value);
        }
        lines << line;
    }
    lines << QStringLiteral("** End Material %1").arg(material.Name());
    return lines;
}

void DumpMaterial(const Material& material)
{
    for (const QString& line : MaterialDumpLines(material))
        MacLog("%s", qPrintable(line));
}

} // namespace ka

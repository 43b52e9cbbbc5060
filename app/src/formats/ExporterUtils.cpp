#include "formats/ExporterUtils.h"

#include "model/Material.h"

namespace ka {

namespace {

constexpr int kBakeGlassOpacityChannel = 6;
constexpr int kBakeLiquidOpacityChannel = 11;
constexpr int kBakeTransmissionChannel = 10;

QImage FilledBakeImage(int size, const QColor& colour)
{
    if (size <= 0)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QImage SquareBakeImage(const QImage& image, int size)
{
    if (image.isNull() || size <= 0)
        return image;
    QImage square = image.width() != size || image.height() != size
                        ? image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        : image;
    return square.format() == QImage::Format_ARGB32 ? square : square.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void ExporterUtils::BakeFlatMaterialImages(int size, const Material& material, QImage& colour, QImage& opacity,
                                           bool opacityInAlpha)
{
    opacity = FilledBakeImage(size, QColor(255, 255, 255, 255));
    const int kind = material.Template();
    if (kind != Material::Glass && kind != Material::Liquid) {
        colour = FilledBakeImage(size, material.Source(Material::Diffuse).colour);
        return;
    }
    const float value = material.Source(kind == Material::Glass ? kBakeGlassOpacityChannel : kBakeLiquidOpacityChannel).value;
    const QColor tint = material.Source(kind == Material::Glass ? Material::Specular : kBakeTransmissionChannel).colour;
    const int q = qBound(0, int(value * 255.0f), 255);
    if (opacityInAlpha) {
        colour = FilledBakeImage(size, QColor(tint.red(), tint.green(), tint.blue(), q));
    } else {
        opacity = FilledBakeImage(size, QColor(q, q, q, 255));
        colour = FilledBakeImage(size, QColor(tint.red(), tint.green(), tint.blue(), 255));
    }
}

void ExporterUtils::BakeTexturedMaterialImages(int size, const Material& material, QImage& colour, QImage& opacity,
                                               bool opacityInAlpha)
{
    const Material::ColourSource& diffuse = material.Source(Material::Diffuse);
    const Material::ColourSource& opacitySource = material.Source(Material::Opacity);
    colour = diffuse.texturevector.isEmpty() ? QImage() : diffuse.texturevector.first();
    opacity = opacitySource.texturevector.isEmpty() ? QImage() : opacitySource.texturevector.first();
    colour = colour.isNull() ? FilledBakeImage(size, diffuse.colour) : SquareBakeImage(colour, size);
    // A material that is only partly opaque but has no opacity picture gets a white one; the
    // written colour keeps its own alpha then.
    if (opacity.isNull() && opacitySource.value != 1.0f)
        opacity = FilledBakeImage(size, QColor(255, 255, 255, 255));
    else
        opacity = SquareBakeImage(opacity, size);
    if (!opacityInAlpha || opacity.isNull() || colour.isNull() || opacity.size() != colour.size())
        return;
    for (int y = 0; y < colour.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(colour.scanLine(y));
        const QRgb* alpha = reinterpret_cast<const QRgb*>(opacity.constScanLine(y));
        for (int x = 0; x < colour.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qRed(alpha[x]));
    }
}

} // namespace ka

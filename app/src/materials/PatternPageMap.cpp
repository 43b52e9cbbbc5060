/*
 * Composes one two-channel float picture for a whole print page from the lenses of a pattern. The
 * page's millimetres become 64-bit pixel counts, the counts are tested against the image limits,
 * and only then are they narrowed to a QSize and allocated; ComposePageMap runs these steps
 * itself, in that order. The lenses are then copied in list order, each clipped to the page and
 * filtered by its mask. A page that cannot be made ends in an exception with translated text.
 */
#include "materials/PatternPageMap.h"

#include "lighting/image/ImageFiles.h"
#include "materials/FresnelPattern.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace ka::fresnel {

namespace {

// Millimetres per inch as the pattern's single-precision layouts have always held it; the lens
// positions are converted with this value in double precision.
constexpr double kInch = double(25.4f);

QString Tr(const char* text)
{
    return QCoreApplication::translate("PatternPageMap", text);
}

// The first pixel of a lens at that millimetre position, truncated toward zero; false for a
// position that is not a number or lies farther off than any page reaches.
bool LensOrigin(double millimetres, qint64& pixel)
{
    // 50.8 mm gives 600. Truncation pulls small negative positions onto the page edge: -0.05 mm is
    // -0.59 pixels and becomes 0, not -1.
    const double p = std::trunc(millimetres / kInch * 300.0);
    // Tested before the cast, because converting an out-of-range double to an integer is
    // undefined. The bound also keeps the later sums of origin and lens size far from overflow.
    if (!std::isfinite(p) || std::fabs(p) > double(1 << 30))
        return false;
    pixel = qint64(p);
    return true;
}

} // namespace

qint64 PagePixels(float millimetres)
{
    // 210 mm gives 2480.3 and is cut to 2480 pixels.
    const float pixels = millimetres / 25.4f * 300.0f;
    // The negated comparison also catches NaN, for which every ordinary comparison is false.
    if (!(pixels >= 1.0f))
        return 0;
    // The limit lies just below the largest qint64, so the cast after it stays in range; anything
    // larger saturates and fails the size check.
    if (!std::isfinite(pixels) || pixels > 9.0e18f)
        return std::numeric_limits<qint64>::max();
    return qint64(pixels);
}

QString PageMapProblem(float pageWidth, float pageHeight)
{
    const qint64 w = PagePixels(pageWidth);
    const qint64 h = PagePixels(pageHeight);
    if (w < 1 || h < 1)
        return Tr("The page of %1 x %2 mm has no area to make a normal map of.")
            .arg(double(pageWidth), 0, 'f', 2)
            .arg(double(pageHeight), 0, 'f', 2);
    // Two floats a pixel.
    if (!ImageSizeAccepted(w, h, 64))
        return Tr("The page of %1 x %2 mm would need a normal map of %3 x %4 pixels at 300 dpi; the largest the "
                  "program makes is %5 pixels a side (%6 mm).")
            .arg(double(pageWidth), 0, 'f', 2)
            .arg(double(pageHeight), 0, 'f', 2)
            .arg(w)
            .arg(h)
            .arg(kMaxImageSide)
            .arg(double(kMaxImageSide) / 300.0 * 25.4, 0, 'f', 0);
    return QString();
}

QSize PageMapSize(float pageWidth, float pageHeight)
{
    return QSize(int(PagePixels(pageWidth)), int(PagePixels(pageHeight)));
}

FloatImage ComposePageMap(const FresnelPattern& pattern)
{
    const QString problem = PageMapProblem(pattern.pageWidth, pattern.pageHeight);
    if (!problem.isEmpty())
        KA_THROW(problem, 0);
    const QSize size = PageMapSize(pattern.pageWidth, pattern.pageHeight);
    const qint64 pageW = size.width();
    const qint64 pageH = size.height();
    FloatImage map;
    try {
        // A thrown bad_alloc leaves map null, so both ways of running out of memory end in the
        // same message.
        map = FloatImage(size, 2, FloatImage::Tags::Vector);
    } catch (const std::bad_alloc&) {
    }
    if (map.IsNull())
        KA_THROW(Tr("There is not enough memory for a normal map of %1 x %2 pixels.").arg(pageW).arg(pageH), 0);
    map.Fill(0.0f);

    // The index runs over lenses and lensPositions together, so this count must not exceed either
    // list.
    const int placed = pattern.PlacedCount();
    for (int i = 0; i < placed; ++i) {
        const FresnelLens& lens = pattern.lenses[i];
        const FloatImage& source = lens.materialImage;
        if (lens.maskImage.isNull() || source.IsNull() || source.Channels() < 2)
            continue;
        qint64 x0 = 0;
        qint64 y0 = 0;
        if (!LensOrigin(pattern.lensPositions[i].x(), x0) || !LensOrigin(pattern.lensPositions[i].y(), y0))
            continue;
        // A file may pair a mask and a relief of different sizes: only where both exist counts.
        const QImage mask = lens.maskImage.convertToFormat(QImage::Format_ARGB32);
        const qint64 w = std::min<qint64>(source.Width(), mask.width());
        const qint64 h = std::min<qint64>(source.Height(), mask.height());
        // Clips the lens to the page. With x0 = -20, a width of 100 and a wide page, columns 0 to
        // 79 are written from source columns 20 to 99.
        const qint64 firstRow = std::max<qint64>(y0, 0);
        const qint64 endRow = std::min<qint64>(y0 + h, pageH);
        const qint64 firstColumn = std::max<qint64>(x0, 0);
        const qint64 endColumn = std::min<qint64>(x0 + w, pageW);
        const int channels = source.Channels();
        for (qint64 y = firstRow; y < endRow; ++y) {
            const auto* maskLine = reinterpret_cast<const QRgb*>(mask.constScanLine(int(y - y0)));
            const float* sourceLine = source.ConstScanLine(int(y - y0));
            float* out = map.ScanLine(int(y));
            for (qint64 x = firstColumn; x < endColumn; ++x) {
                const qint64 sx = x - x0;
                if (qRed(maskLine[sx]) == 0)
                    continue;
                // The stride is the source's channel count, so a picture with more than two
                // channels gives its first two.
                out[2 * x] = sourceLine[sx * channels];
                out[2 * x + 1] = sourceLine[sx * channels + 1];
            }
        }
    }
    return map;
}

} // namespace ka::fresnel

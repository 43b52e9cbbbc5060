/*
 * Rearranges a label texture for a rear flap. The picture is stretched, a window of columns chosen
 * by the flap type becomes the canvas, and strips from the picture's ends are painted over the
 * canvas ends. ApplyRearFlapLayout does this for the channels of a material and
 * RearFlapLayoutImage for a single picture. Both ask RearFlapLayoutApplies before they call
 * LayOut, which divides by values that only this check keeps above zero.
 */
#include "materials/RearFlapLayout.h"

#include "common/AppGlobals.h"
#include "dialogs/MainStatusBar.h"
#include "materials/ChannelMerging.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>

namespace ka {

namespace {

// The stretched artwork above this many bytes is refused: a flap of nearly half the label would
// stretch it without bound.
constexpr qint64 kLargestStretch = qint64(1) << 30;

// x1 is exclusive. Columns asked for beyond the picture come back as zero pixels, as QImage::copy
// fills them.
QImage Columns(const QImage& image, int x0, int x1)
{
    return image.copy(x0, 0, std::max(0, x1 - x0), image.height());
}

// A new QImage holds undefined pixels, so the fill is needed before anything is drawn over it.
QImage Transparent(int w, int h)
{
    QImage strip(std::max(0, w), std::max(0, h), QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    return strip;
}

// Measures LayOut derives once: f, g and e are fractions of the label width, the integers are
// pixels. For a 200 mm label, a 20 mm flap and a picture 800 pixels wide, f is 0.1, g 0.8 and e
// 0.9; the stretched picture s is 1000 wide, p is 100 (the flap) and q is 50 (half of it).
struct Layout
{
    float f = 0.0f;
    float g = 1.0f;
    float e = 1.0f;
    QImage s;
    int wide = 0;
    int p = 0;
    int q = 0;
    int v = 0;
    int m = 0;
};

// Returns a picture of the input's size. The flap must be narrower than half the label, otherwise
// g is zero or negative and the stretch has no meaning.
QImage LayOut(float labelWidth, float labelHeight, const QImage& image, const Label::LayoutDetails& details,
              int channel, bool stripsKeepFormat, bool blend)
{
    const int w = image.width();
    const int h = image.height();
    const int type = details.rearFlapType;
    Layout l;
    l.f = details.rearFlapSize / labelWidth;
    l.g = 1.0f - 2.0f * l.f;
    l.e = 1.0f - l.f;
    l.s = image.scaled(int(float(w) / l.g), h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    l.wide = l.s.width();
    const float P = float(l.wide) * l.f + 0.5f;
    l.p = int(P);
    l.q = int(P * 0.5f + 0.5f);
    l.v = int(std::fabs(details.artworkHeightOffset) / labelHeight * float(h));
    l.m = int(std::fabs(details.templateWidth - details.longLapSize) / (labelWidth - details.rearFlapSize) *
                  float(l.wide) +
              0.5f);
    const int W = l.wide, p = l.p, q = l.q;

    // Types 3 and 4 keep this middle window, columns 100 to 900 in the example of Layout, which
    // needs no rescaling to 800. Types 1 and 7 move it right by q (150 to 950), types 2 and 8 left
    // (50 to 850). The others keep 900 columns, which are squeezed into 800.
    int x0 = p, x1 = W - p;
    switch (type) {
    case 1: case 7: x0 = p + q; x1 = W - p + q; break;
    case 2: case 8: x0 = q; x1 = W - 2 * p + q; break;
    case 5: case 6: x0 = q; x1 = W - p + q; break;
    case 9: case 11: case 13: x0 = 0; x1 = W - p; break;
    case 10: case 12: case 14: x0 = p; x1 = W; break;
    default: break;
    }
    QImage k = Columns(l.s, x0, x1).scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // QPainter cannot draw on indexed pictures, so formats other than the two 32-bit ones are
    // converted first.
    if (k.format() != QImage::Format_ARGB32 && k.format() != QImage::Format_RGB32)
        k = k.convertToFormat(QImage::Format_ARGB32);
    const int kw = k.width();
    const auto left = [&](int n) { return Columns(l.s, 0, n); };
    const auto right = [&](int n) { return Columns(l.s, W - n, W); };
    // RGB32 has no alpha, so a converted strip covers the canvas completely even when blending is
    // on.
    const auto strip = [&](const QImage& a) {
        return stripsKeepFormat ? a : a.convertToFormat(QImage::Format_RGB32);
    };
    // Copied before the painter starts, so it holds the canvas's left edge without any strip on
    // it.
    const QImage kl = Columns(k, 0, p);

    QPainter painter(&k);
    painter.setCompositionMode(blend ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
    // Draws columns c0 up to c1 at their own width; the next helper squeezes them into a given
    // width instead.
    const auto at = [&](int x, const QImage& from, int c0, int c1) {
        painter.drawImage(QPoint(x, 0), from, QRect(c0, 0, c1 - c0, h));
    };
    const auto into = [&](int x, int width, const QImage& from, int c0, int c1) {
        painter.drawImage(QRect(x, 0, width, h), from, QRect(c0, 0, c1 - c0, h));
    };
    const int gq = int(l.g * float(q));
    const int gp = int(l.g * float(p));
    const int eq = int(l.e * float(q));
    switch (type) {
    case 1: {
        // The order matters, since b overlaps a. In the example, 100 columns of a go to x = 700,
        // then the first 50 of b cover the half from 750 on, and columns 48 to 98 of b are
        // squeezed into 40 pixels at the left edge.
        const QImage b = ComposeFlapStrip(right(p), left(p), kl, channel);
        const QImage a = strip(right(p + q));
        at(kw - p, a, 0, p);
        at(kw - q, b, 0, q);
        into(0, gq, b, q - 2, 2 * q - 2);
        break;
    }
    case 2: {
        const QImage b = ComposeFlapStrip(left(p), right(p), Transparent(p, h), channel);
        into(int(float(kw) - l.g * float(q)), gq, b, 0, q);
        at(0, strip(left(p + q)), q, q + p);
        at(0, b, q, 2 * q);
        break;
    }
    case 3: case 5: {
        // The strip is taken two columns in from the right end, here 898 to 998. Type 3 squeezes
        // it whole onto the left edge; type 5 splits it between both ends.
        const QImage b = ComposeFlapStrip(Columns(l.s, W - p - 2, W - 2), left(p), kl, channel);
        if (type == 3) {
            into(0, gp, b, 0, b.width());
        } else {
            into(int(float(kw) - l.e * float(q)), eq, b, 0, q);
            into(0, gq, b, q, 2 * q);
        }
        break;
    }
    case 4: case 6: {
        // For channel 0 the composed strip takes the size of the transparent picture, 100 columns
        // in the example; for other channels it is 102 wide like the first argument. Type 4
        // therefore asks for b.width().
        const QImage b = ComposeFlapStrip(Columns(l.s, 0, p + 2), right(p), Transparent(p, h), channel);
        if (type == 4) {
            into(int(float(kw) - l.g * float(p)), gp, b, 0, b.width());
        } else {
            into(int(float(kw) - l.g * float(q)), gq, b, 0, q);
            into(0, eq, b, q, 2 * q);
        }
        break;
    }
    case 7:
        at(kw - (p + q), left(p + q), 0, p + q);
        break;
    case 8:
        at(0, right(p + q), 0, p + q);
        break;
    case 9: case 11: case 13: {
        // The shift reads from a copy, because the canvas is overwritten as it goes. With m = 30
        // and a width of 800, columns 770 to 800 wrap round to the left edge and the rest starts
        // at 30; the painter clips the surplus.
        const QImage unshifted = k.copy();
        at(0, unshifted, kw - l.m, kw);
        at(l.m, unshifted, 0, kw);
        break;
    }
    case 10: case 12: case 14: {
        const QImage unshifted = k.copy();
        at(-l.m, unshifted, 0, kw);
        at(kw - l.m, unshifted, 0, l.m);
        break;
    }
    default:
        break;
    }

    if ((type == 9 || type == 10) && details.artworkHeightOffset != 0.0f) {
        const QImage e = k.copy();
        const int v = l.v;
        // Squeezes the canvas vertically, leaving a band of vh rows at top and bottom. For h =
        // 1000 and v = 100, vh is 80 and the picture is redrawn in 840 rows from row 80.
        const int vh = int(float(h - 2 * v) / float(h) * float(v));
        painter.drawImage(QRect(0, vh, kw, h - 2 * vh), e);
        const float rest = labelWidth - details.rearFlapSize;
        const int m2 = int(std::fabs(details.templateWidth) / rest * float(W) + 0.5f);
        const int u = int(float(h) * std::fabs(details.templateDepth) / labelHeight + 0.5f) - v;
        const int d = int(float(W) * std::fabs(details.templateDepth) / labelWidth + 0.5f);
        // Mirroring both ways is a turn by 180 degrees. The blocks are cut from the copy e, so
        // drawing the first cannot change the second.
        const auto turned = [](const QImage& block) { return block.mirrored(true, true); };
        if (type == 9) {
            painter.drawImage(QPoint(d + m2, h - vh), turned(e.copy(0, h - u, m2, u).copy(0, 0, m2, vh)));
            painter.drawImage(QPoint(0, 0), turned(e.copy(d + m2, 0, m2, u).copy(0, u - vh, m2, vh)));
        } else {
            painter.drawImage(QPoint(d, 0), turned(e.copy(kw - m2, 0, m2, u).copy(0, u - vh, m2, vh)));
            painter.drawImage(QPoint(kw - m2, h - vh), turned(e.copy(d, h - u, m2, u).copy(0, 0, m2, vh)));
        }
    }
    painter.end();
    return k;
}

} // namespace

bool RearFlapLayoutApplies(float labelWidth, float labelHeight, const QSize& image,
                           const Label::LayoutDetails& details)
{
    if (details.rearFlapType == 0 || image.isEmpty())
        return false;
    const float flap = details.rearFlapSize;
    // Written as conditions that must hold, so a NaN size fails them.
    bool fits = flap > 0.0f && labelWidth > 0.0f && labelHeight > 0.0f && flap < labelWidth * 0.5f;
    if (fits) {
        const float g = 1.0f - 2.0f * flap / labelWidth;
        // Estimates the stretched picture at four bytes a pixel, in double so that nothing
        // overflows. 4000 x 4000 pixels with g = 0.8 need 80 million bytes and pass; with g =
        // 0.002 they would need 32 billion and are refused.
        fits = double(image.width()) / double(g) * double(image.height()) * 4.0 < double(kLargestStretch);
    }
    if (!fits) {
        if (MainStatusBar* status = AppGlobals::StatusChannel())
            status->SetMessage(QCoreApplication::translate("MainWin",
                                                           "The rear flap does not fit the label: its layout was skipped"),
                               3000);
    }
    return fits;
}

void ApplyRearFlapLayout(float labelWidth, float labelHeight, Material& material, const Label::LayoutDetails& details)
{
    if (details.rearFlapType == 0)
        return;
    const Material::ColourSource& opacity = material.Source(Material::Opacity);
    const bool opacityImage = !opacity.texturevector.isEmpty() && !opacity.texturevector.first().isNull();
    bool checked = false;
    // The first channel with an image decides for the whole material, so a flap that does not fit
    // is reported at most once per call.
    for (int c = 0; c < Material::kChannelCount; ++c) {
        Material::ColourSource channel = material.Source(c);
        if (!channel.valid || channel.texturevector.isEmpty() || channel.texturevector.first().isNull())
            continue;
        QImage image = channel.texturevector.first();
        if (!checked && !RearFlapLayoutApplies(labelWidth, labelHeight, image.size(), details))
            return;
        checked = true;
        if (opacityImage)
            image = DiffuseWithOpacityAlpha(channel, material.Source(Material::Opacity));
        channel.SetTexture(LayOut(labelWidth, labelHeight, image, details, c, false, true), channel.texturetype);
        material.SetSource(c, channel);
    }
}

QImage RearFlapLayoutImage(float labelWidth, float labelHeight, const QImage& image,
                           const Label::LayoutDetails& details, bool blend)
{
    if (details.rearFlapType == 0 || !RearFlapLayoutApplies(labelWidth, labelHeight, image.size(), details))
        return image;
    // The picture is laid out as channel 0, so flap strips are composed with the mirrored part.
    return LayOut(labelWidth, labelHeight, image, details, 0, true, blend);
}

// The result has c's size for channel 0, where anything of a or b beyond it is clipped, and a's
// size otherwise.
QImage ComposeFlapStrip(const QImage& a, const QImage& b, const QImage& c, int channel)
{
    if (channel == 0) {
        QImage out = c.convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&out);
        painter.drawImage(QPoint(0, 0), b.mirrored(true, false));
        painter.drawImage(QPoint(0, 0), a);
        painter.end();
        return out;
    }
    if (channel == 4) {
        QImage out = a.depth() == 32 ? a.copy() : a.convertToFormat(QImage::Format_ARGB32);
        QImage other = c.size() == a.size() ? c : c.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Both pictures need the same 32-bit format before their rows can be read as QRgb and
        // joined bit by bit.
        other = other.convertToFormat(out.format());
        if (other.isNull())
            return out;
        for (int y = 0; y < out.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            const auto* in = reinterpret_cast<const QRgb*>(other.constScanLine(y));
            for (int x = 0; x < out.width(); ++x)
                row[x] |= in[x];
        }
        return out;
    }
    return a;
}

} // namespace ka

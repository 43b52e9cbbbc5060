// The flat-layout pictures of the flexible packs: seal ribs, fins and locks pressed into the relief
// channel, notches, hang holes and serrated edges cut out of the opacity channel.

#include "templates/TemplateBase.h"

#include "materials/ChannelMerging.h"
#include "model/Material.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace ka {

namespace {

// Side in pixels of the square dent picture, and the size the seal bands fall back to when their
// painter has no device.
constexpr int kReliefSize = 1024;
constexpr int kCutoutSize = 4096;
// Indices into the layout material's sources: the relief normal map goes into this one, the
// black-on-white cutout mask into the next.
constexpr int kReliefChannel = 2;
constexpr int kCutoutChannel = 4;
const QColor kDrawBlack(0, 0, 0);
const QColor kDrawGrey(128, 128, 128);

// A tear notch whose base is centred on an edge point and which reaches depth into the pack.
void DrawNotch(QPainter& p, int shape, const QPointF& base, const QPointF& along, const QPointF& inward,
               double width, double depth)
{
    // along and inward are unit vectors, so width is measured on the edge and depth towards the
    // pack, both in pixels. A shape other than 1 or 2 draws nothing.
    if (shape == 1) {
        QPolygonF triangle;
        triangle << base - along * (width / 2.0) << base + along * (width / 2.0) << base + inward * depth;
        p.drawPolygon(triangle);
    } else if (shape == 2) {
        // An ellipse reaching depth into the pack, joined to the edge by a rectangle.
        const QPointF centre = base + inward * (depth / 2.0);
        // An inward direction along x means the notch sits on a vertical edge, so depth becomes
        // the horizontal size and width the vertical one.
        const bool vertical = std::fabs(inward.x()) > 0.5;
        const QSizeF size = vertical ? QSizeF(depth, width) : QSizeF(width, depth);
        p.drawEllipse(QRectF(centre - QPointF(size.width() / 2.0, size.height() / 2.0), size));
        // Despite its name this is the centre of the joint. With a depth of 20 the ellipse covers
        // 0 to 20 and the rectangle 0 to 10, so the outer half is open at full width right up to
        // the edge.
        const QPointF corner = base + inward * (depth / 4.0);
        const QSizeF joint = vertical ? QSizeF(depth / 2.0, width) : QSizeF(width, depth / 2.0);
        p.drawRect(QRectF(corner - QPointF(joint.width() / 2.0, joint.height() / 2.0), joint));
    }
}

QImage LoadPicture(const QString& path)
{
    // A picture that can't be loaded comes back null, and callers test for that before drawing.
    // Others are brought to one pixel format.
    QImage image(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}

// The relief picture spread over sizeMm millimetres as a normal-map channel; empty for a null
// picture or size.
Material::ColourSource ReliefNormals(float strength, const QImage& heights, const QSizeF& sizeMm)
{
    // The negated comparisons reject NaN as well as zero and negative sizes, which keeps the
    // divisions below valid.
    if (heights.isNull() || !(sizeMm.width() > 0.0) || !(sizeMm.height() > 0.0))
        return Material::ColourSource();
    // Pixels divided by inches give the resolution for each axis: 1024 pixels over 254 mm are 1024
    // / 10 = 102.4 dpi.
    return HeightMaskToNormalMap(strength, heights, heights.width() / (sizeMm.width() / 25.4),
                                 heights.height() / (sizeMm.height() / 25.4));
}

// The channel takes the normal map and keeps its own placement.
void UseNormals(Material::ColourSource& channel, const Material::ColourSource& normals)
{
    // With no normals the channel stays untouched, including whether its texture is enabled.
    if (normals.texturevector.isEmpty())
        return;
    channel.SetTexture(normals.texturevector.first(), normals.texturetype);
    channel.textureenabled = true;
}

} // namespace

void TemplateBase::DrawSealRelief(float w, float h, QImage& relief)
{
    // w and h are the web size in millimetres and act as divisors below, so they must be positive.
    if (relief.isNull() || !(w > 0.0f) || !(h > 0.0f))
        return;
    QPainter p(&relief);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double width = relief.width();
    const double height = relief.height();
    if (m_rearSealWidth > 0.0f && m_rearSealType >= 1 && m_rearSealType <= 6) {
        // Millimetres become relief pixels here. On a 400 mm web and a 1024 pixel relief, a 20 mm
        // seal gives s = 51.2, so types 1 and 5 draw their lines at 25.6 and 998.4.
        const double s = double(m_rearSealWidth) / double(w) * width;
        const double o = double(m_rearSealOffsetPosition) / double(w) * width;
        // A rib two pixels wide, centred on x and running the full height of the relief.
        const auto line = [&](double x, const QColor& colour) { p.fillRect(QRectF(x - 1.0, 0.0, 2.0, height), colour); };
        switch (m_rearSealType) {
        case 1:
        case 5:
            line(s / 2.0, kDrawGrey);
            line(width - s / 2.0, kDrawBlack);
            break;
        case 2:
        case 6:
            line(s / 2.0, kDrawBlack);
            line(width - s / 2.0, kDrawGrey);
            break;
        // Here the black mark is a whole area from the left edge to just short of s + o, not a
        // line; the grey line lies near the offset from the right edge.
        case 3:
            line(width - o - 2.0, kDrawGrey);
            p.fillRect(QRectF(0.0, 0.0, s + o - 1.0, height), kDrawBlack);
            break;
        // Only type 4 gets here, because the condition above limits the type to 1 to 6.
        default:
            line(o, kDrawGrey);
            line(width - (o + s), kDrawBlack);
            break;
        }
    }
    // The bands are drawn after the rear seal, so they cover its lines where the two cross.
    // Passing plain as true keeps the seam of the crosshatch in the middle of the web.
    const int layoutWidth = int(2.0f * (m_width + m_sideDepth));
    DrawTopSealPattern(p, layoutWidth, int(h), true);
    DrawBottomSealPattern(p, layoutWidth, int(h), true);
}

void TemplateBase::DrawSealBandPattern(QPainter& p, int layoutWidth, int layoutHeight, bool plain, int style,
                                       float sealHeight, bool top)
{
    if (style == 0 || layoutWidth <= 0 || layoutHeight <= 0 || !(sealHeight > 0.0f))
        return;
    // One size serves both axes, so positions and heights below assume a square target.
    const int size = p.device() ? p.device()->width() : kReliefSize;
    // The seal height is scaled to whole pixels, rounded down: 10 mm of a 400 mm layout on 1024
    // pixels is 25.6, so 25. A seal thinner than one pixel is skipped.
    const int b = int(double(sealHeight) / layoutHeight * size);
    if (b <= 0)
        return;
    const int y0 = top ? 0 : size - b;
    // For template 1 the top seal's bars are twice as wide and twice as far apart, and the band is
    // repeated at the bottom edge of the layout.
    const bool pouch = top && m_templateType == 1;
    p.save();
    p.setPen(Qt::NoPen);
    if (style == 1 || style == 2) {
        const int bar = pouch ? 6 : 3;
        const int step = pouch ? 12 : 6;
        const auto band = [&](int bandTop) {
            // Style 1 draws upright bars side by side, style 2 draws level bars stacked within the
            // band.
            if (style == 1) {
                for (int x = 0; x < size; x += step)
                    p.fillRect(QRect(x, bandTop, bar, b), kDrawBlack);
            } else {
                // The last bar is cut to what is left of the band. With b = 25 and a step of 6 it
                // starts at row 24 and is one pixel high instead of three.
                for (int y = 0; y < b; y += step)
                    p.fillRect(QRect(0, bandTop + y, size, std::min(bar, b - y)), kDrawBlack);
            }
        };
        band(y0);
        if (pouch)
            band(size - b);
    } else if (style == 3 || style == 4) {
        // The crosshatch is prepared on an opaque white strip, so copying it also wipes whatever
        // the relief showed in the band.
        QImage strip(size, b, QImage::Format_ARGB32);
        strip.fill(Qt::white);
        {
            // This painter lives in its own block so that it has finished with the strip before
            // the strip is copied.
            QPainter s(&strip);
            s.setPen(QPen(kDrawBlack, 1.0));
            const int spacing = style == 4 ? 8 : 16;
            // Starting b pixels left of the strip lets diagonals that enter through the side fill
            // the corner; otherwise a triangle there would lack lines.
            for (int x = -b; x < size + b; x += spacing) {
                s.drawLine(x, 0, x + b, b);
                s.drawLine(x + b, 0, x, b);
            }
        }
        // The band is copied in pieces around the rear seal so the pattern meets itself there.
        int split = size / 2;
        // The seam moves right by half the rear seal. A 20 mm seal on a 400 mm layout of 1024
        // pixels adds int(25.6) = 25, so the split is 537 instead of 512.
        if (!plain && (m_rearSealType == 1 || m_rearSealType == 2))
            split += int(double(m_rearSealWidth) / 2.0 / layoutWidth * size);
        // Keeps both source rectangles inside the strip when the seal is very wide.
        split = std::clamp(split, 0, size);
        p.drawImage(QPoint(0, y0), strip, QRect(0, 0, split, b));
        // The right piece comes from the mirrored strip but keeps its own x range, so the seam
        // lies at split on both source and target.
        p.drawImage(QPoint(split, y0), strip.mirrored(true, false), QRect(split, 0, size - split, b));
        // Light grey lines mark the sides of a panel of m_width centred on the layout. For a 150
        // mm panel on 400 mm, edge is 125 / 400 * 1024 = 320, giving lines at 320 and 703.
        const double edge = (double(layoutWidth) - double(m_width)) / 2.0 / layoutWidth * size;
        p.fillRect(QRectF(edge, y0, 1.0, b), QColor(192, 192, 192));
        p.fillRect(QRectF(size - edge - 1.0, y0, 1.0, b), QColor(192, 192, 192));
    }
    // Gives the caller back its own pen.
    p.restore();
}

void TemplateBase::DrawTopSealPattern(QPainter& p, int layoutWidth, int layoutHeight, bool plain)
{
    DrawSealBandPattern(p, layoutWidth, layoutHeight, plain, m_topSealStyle, m_topSealHeight, true);
}

void TemplateBase::DrawBottomSealPattern(QPainter& p, int layoutWidth, int layoutHeight, bool plain)
{
    DrawSealBandPattern(p, layoutWidth, layoutHeight, plain, m_bottomSealStyle, m_bottomSealHeight, false);
}

void TemplateBase::DrawClosureRelief(float w, float h, QImage& relief)
{
    // Both the lock pictures and the normal map need a real relief and a positive web size;
    // otherwise the material is left as it is.
    if (relief.isNull() || !m_layoutMaterial || !(w > 0.0f) || !(h > 0.0f))
        return;
    const double W = relief.width();
    const double H = relief.height();
    // X and Y turn millimetres on the web into relief pixels, each with its own scale.
    const auto X = [&](double mm) { return mm / double(w) * W; };
    const auto Y = [&](double mm) { return mm / double(h) * H; };
    if (m_lockActive) {
        const QImage lock = LoadPicture(m_templateType == 8 ? QStringLiteral(":/resource/innolock90.png")
                                                            : QStringLiteral(":/resource/innolock.png"));
        if (!lock.isNull()) {
            // The lock is painted into the caller's relief, and this painter ends with the block,
            // before the relief is compared and converted below.
            QPainter p(&relief);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const double top = Y(m_lockPos);
            const double band = Y(m_lockHeight);
            // Each span is a rectangle that the whole lock picture is stretched to fill. Templates
            // without a case add none and get no lock.
            QVector<QRectF> spans;
            switch (m_templateType) {
            case 1:
                // The lock runs from the inner edge of the left side seal to that of the right
                // one.
                spans << QRectF(X(m_leftSealWidth), top, W - X(m_rightSealWidth) - X(m_leftSealWidth), band);
                break;
            case 2:
                spans << QRectF(W / 4.0 + 3.0, top, W / 2.0, band);
                break;
            case 5:
                // As for template 1, but within the left half of the web only.
                spans << QRectF(X(m_leftSealWidth), top, W / 2.0 - X(m_rightSealWidth) - X(m_leftSealWidth), band);
                break;
            case 3:
                // Front and back panels, beside the gussets.
                spans << QRectF(0.0, top, X(m_width), band)
                      << QRectF(X(m_width + m_sideDepth), top, X(m_width), band);
                break;
            case 4:
                spans << QRectF(0.0, top, W / 3.0, band) << QRectF(W / 2.0, top, W / 3.0, band);
                break;
            case 8:
                // Along x: the bag's top runs down the layout.
                spans << QRectF(X(m_lockPos), 0.0, X(m_lockHeight), H);
                break;
            default:
                break;
            }
            for (const QRectF& span : spans) {
                // Wide side seals or a zero lock height can leave nothing between the edges, and
                // such spans are skipped.
                if (span.width() > 0.0 && span.height() > 0.0)
                    p.drawImage(span, lock);
            }
        }
    }

    // Most edits leave the relief as it was (a fill, a feature size): its normal map, a 300 dpi
    // picture of the whole web, is made again only when the relief or the web size changed.
    Material::ColourSource channel = m_layoutMaterial->Source(kReliefChannel);
    const QSizeF size{double(w), double(h)};
    // QImage compares pixel contents here, so a redrawn relief with the same result still reuses
    // the stored map. The web size must match too, since it sets the resolution of the normals.
    if (!m_reliefNormals.isNull() && size == m_reliefNormalsSize && relief == m_reliefNormalsSource) {
        channel.SetTexture(m_reliefNormals, m_reliefNormalsType);
        channel.textureenabled = true;
    } else {
        UseNormals(channel, ReliefNormals(1.0f, relief, size));
        if (!channel.texturevector.isEmpty()) {
            // The map is stored before any dents are merged in. Dent settings can then change
            // without making it stale, and dents are not added twice.
            m_reliefNormalsSource = relief;
            m_reliefNormalsSize = size;
            m_reliefNormals = channel.texturevector[0];
            m_reliefNormalsType = channel.texturetype;
        }
    }

    if (m_dSealsActive || (m_gussetCrushActive && m_templateType == 1)) {
        QImage dents(kReliefSize, kReliefSize, QImage::Format_ARGB32);
        dents.fill(Qt::white);
        {
            QPainter p(&dents);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(240, 240, 240));
            const double S = kReliefSize;
            // The panel height in pixels. Dents are placed from it once down from the top and
            // once, mirrored, up from the bottom.
            const double hh = Y(m_height);
            if (m_dSealsActive) {
                const double dw = X(m_dSealWidth), dh = Y(m_dSealHeight), q = Y(m_dSealPos);
                // The ellipses are centred on the side edges, so only their inner halves land in
                // the picture. With hh = 400, q = 20 and dh = 60 they cover rows 320 to 380 and,
                // mirrored, 644 to 704.
                for (double x : {0.0, S}) {
                    p.drawEllipse(QRectF(x - dw / 2.0, hh - q - dh, dw, dh));
                    p.drawEllipse(QRectF(x - dw / 2.0, S - hh + q, dw, dh));
                }
            }
            if (m_gussetCrushActive && m_templateType == 1) {
                const double gw = X(m_gussetCrushWidth), gh = Y(m_gussetCrushHeight);
                // Half of the strip left between the two panels. With hh = 400 that strip is 224
                // high, m is 112, and the dents are centred on rows 288 and 736.
                const double m = (S - 2.0 * hh) / 2.0;
                for (double cy : {hh - m, S - (hh - m)}) {
                    if (m_gussetCrushShape == 1) {
                        p.drawRect(QRectF(0.0, cy - gh / 2.0, gw, gh));
                        p.drawRect(QRectF(S - gw, cy - gh / 2.0, gw, gh));
                    } else if (m_gussetCrushShape == 2) {
                        // Twice gw wide and centred on the edge, so that gw of it reaches into the
                        // pack, as with the rectangles.
                        p.drawEllipse(QRectF(-gw, cy - gh / 2.0, 2.0 * gw, gh));
                        p.drawEllipse(QRectF(S - gw, cy - gh / 2.0, 2.0 * gw, gh));
                    }
                }
            }
        }
        // The dents are shallow (a step of 15 grey levels): pressed in four times as hard as the
        // seal ribs, at the layout's own size, their rims show in the normal map.
        const Material::ColourSource dentChannel = ReliefNormals(-4.0f, dents, QSizeF(double(w), double(h)));
        UseNormals(channel, MergeNormalMaps(channel, dentChannel, relief));
    }
    // The channel edited above is a local copy; the material changes only with this call.
    m_layoutMaterial->SetSource(kReliefChannel, channel);
}

void TemplateBase::DrawCutouts(float w, float h)
{
    if (!m_layoutMaterial || !(w > 0.0f) || !(h > 0.0f))
        return;
    // With none of these options active the cutout channel is left as it was.
    if (!m_tearNotchesActive && !m_pegHoleActive && !m_dSealsActive && !m_cranulationsActive)
        return;
    QImage mask(kCutoutSize, kCutoutSize, QImage::Format_ARGB32);
    // White keeps the material and black cuts it away, so everything below is painted in black.
    mask.fill(Qt::white);
    const double W = mask.width();
    const double H = mask.height();
    const auto X = [&](double mm) { return mm / double(w) * W; };
    const auto Y = [&](double mm) { return mm / double(h) * H; };
    QPainter p(&mask);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(kDrawBlack);

    if (m_tearNotchesActive && (m_tearNotchShape == 1 || m_tearNotchShape == 2)) {
        const int shape = m_tearNotchShape;
        // The location is a set of bits: 1 asks for the outer edges, 2 for the middle of the web,
        // 3 for both. Only template 5 reads it.
        const bool outer = (m_tearNotchLocation & 1) != 0;
        const bool centre = (m_tearNotchLocation & 2) != 0;
        const QPointF down(0.0, 1.0), right(1.0, 0.0);
        const double nw = X(m_tearNotchWidth);
        const double nh = Y(m_tearNotchHeight);
        const double py = Y(m_tearNotchPosition);
        const double px = X(m_tearNotchPosition);
        switch (m_templateType) {
        case 5:
            if (outer) {
                // On a side edge the notch height runs along the edge and its width goes into the
                // pack, hence nh before nw. Edges at the top pass nw first.
                DrawNotch(p, shape, QPointF(0.0, py), down, right, nh, nw);
                DrawNotch(p, shape, QPointF(W, py), down, -right, nh, nw);
            }
            if (centre) {
                // Two notches back to back on the middle line, one for the pack on either side of
                // it.
                DrawNotch(p, shape, QPointF(W / 2.0, py), down, -right, nh, nw);
                DrawNotch(p, shape, QPointF(W / 2.0, py), down, right, nh, nw);
            }
            break;
        case 1:
            // The second notch mirrors the first from the bottom edge, giving both ends of the web
            // the same distance.
            for (double y : {py, H - py}) {
                DrawNotch(p, shape, QPointF(0.0, y), down, right, nh, nw);
                DrawNotch(p, shape, QPointF(W, y), down, -right, nh, nw);
            }
            break;
        case 7:
            // This leaves the whole switch, so template 7 with a top flap gets no notches. Without
            // one it shares the placement of template 2.
            if (m_topFlapStyle != 0)
                break;
            [[fallthrough]];
        case 2:
            // The position is measured to both sides of the quarter line of the web, not from its
            // edge.
            for (double x : {W / 4.0 - px, W / 4.0 + px})
                DrawNotch(p, shape, QPointF(x, 0.0), right, down, nw, nh);
            break;
        case 3:
        case 4: {
            // wf is the right edge of the front panel and e the left edge of the back panel, with
            // a gusset between them. Notches lie px inside either panel.
            const double wf = X(m_width);
            const double e = X(m_width + m_sideDepth);
            const double k = (shape == 1 && m_templateType == 3) ? 2.0 : 0.0;
            for (double c : {wf - px, e + px + k})
                DrawNotch(p, shape, QPointF(c, 0.0), right, down, nw, nh);
            // The gusset openings are cut away along the top edge.
            p.drawRect(QRectF(wf + 5.0, 0.0, (e - 5.0) - (wf + 5.0), nh));
            // The second gusset starts one front-and-gusset length further on. Panels of 100 mm
            // and gussets of 50 mm on a 300 mm web give e = 2048, so this cut runs from about 3418
            // to 4091.
            p.drawRect(QRectF(wf + e + 5.0, 0.0, (2.0 * e - 5.0) - (wf + e + 5.0), nh));
            break;
        }
        case 8: {
            // The bag's top lies across x: at the outer edges, or beside the spacer between the
            // main panels when the art layout turns them.
            const double ny = Y(m_tearNotchPosition);
            QVector<QPair<double, double>> edges; // x and inward direction
            if (m_artLayout == 1)
                edges << qMakePair(X(m_flatHeight), -1.0) << qMakePair(X(m_flatHeight + m_mainPanelSpacer), 1.0);
            else
                edges << qMakePair(0.0, 1.0) << qMakePair(W, -1.0);
            for (const auto& edge : edges) {
                for (double y : {ny, H - ny})
                    DrawNotch(p, shape, QPointF(edge.first, y), down, right * edge.second, Y(m_tearNotchWidth),
                              X(m_tearNotchHeight));
            }
            break;
        }
        default:
            break;
        }
    }

    // The range check also guards the index into the four names below.
    if (m_pegHoleActive && m_pegShape >= 1 && m_pegShape <= 4) {
        static const char* const names[] = {"round", "sombrero", "butterfly", "delta"};
        const bool turned = m_templateType == 8;
        QString name = QString::fromLatin1(names[m_pegShape - 1]);
        // The round hole looks the same when turned, so it has no separate picture.
        if (turned && m_pegShape != 1)
            name += QStringLiteral("90");
        const QImage hole = LoadPicture(QStringLiteral(":/resource/%1.png").arg(name));
        if (!hole.isNull()) {
            const double hw = X(m_pegWidth), hh = Y(m_pegHeight), cy = Y(m_pegPos);
            // Takes the centre of the hole and stretches the picture to the peg size in pixels.
            const auto at = [&](double cx, double y, bool flipV) {
                const QImage picture = flipV ? hole.mirrored(false, true) : hole;
                p.drawImage(QRectF(cx - hw / 2.0, y - hh / 2.0, hw, hh), picture);
            };
            switch (m_templateType) {
            case 1:
                at(W / 2.0, cy, false);
                // The far end of the web gets the picture upside down, mirroring the hole at the
                // top.
                at(W / 2.0, H - cy, true);
                break;
            case 2:
                // The holes at 0 and W are half outside the mask; together they make one hole
                // where the two edges of the web meet.
                for (double cx : {0.0, W / 2.0, W})
                    at(cx, cy, false);
                break;
            case 7:
                if (m_topFlapStyle == 0 || m_topFlapStyle == 1) {
                    const double shift = X(m_rearSealOffsetPosition);
                    for (double cx : {0.0, W / 2.0, W})
                        at(cx + shift, cy, false);
                }
                break;
            case 5:
                at(W / 4.0, cy, false);
                at(3.0 * W / 4.0, cy, false);
                break;
            case 3:
            case 4:
                at(X(m_width / 2.0), cy, false);
                at(X(m_width / 2.0 + m_sideDepth + m_width), cy, false);
                break;
            case 8: {
                // The turned hole swaps its sides: peg height is scaled along x and peg width
                // along y.
                const double fw = X(m_pegHeight), fh = Y(m_pegWidth);
                const double y = Y(m_width) / 2.0 - fh / 2.0;
                const double q = X(m_pegPos);
                // Unlike at, this takes the left edge of the picture, so callers subtract half of
                // fw themselves.
                const auto left = [&](double x, bool mirrored) {
                    p.drawImage(QRectF(x, y, fw, fh), mirrored ? hole.mirrored(true, false) : hole);
                };
                if (m_artLayout == 1) {
                    const double fx = X(m_flatHeight), fs = X(m_flatHeight + m_mainPanelSpacer);
                    left(fx - (q + fw / 2.0), true);
                    left(fs + q - fw / 2.0, false);
                    left(q - fw / 2.0, false);
                    left(W - (q + fw / 2.0), true);
                } else {
                    left(q - fw / 2.0, false);
                    left(W - (q + fw / 2.0), true);
                }
                break;
            }
            default:
                break;
            }
        }
    }

    if (m_cranulationsActive) {
        // The minimum of one pixel matters for the loop below, which steps by tw and would not end
        // with a step of zero.
        const double tw = std::max(1.0, X(m_cranulationWidth));
        const double th = std::max(1.0, Y(m_cranulationHeight));
        // One strip covers half the web, and the extra row leaves room for the tips: a tooth of
        // 40.96 pixels gets 41 rows.
        QImage strip(int(W / 2.0), int(th) + 1, QImage::Format_ARGB32);
        // The background is transparent, so notches and holes already cut stay visible between the
        // teeth.
        strip.fill(QColor(255, 255, 255, 0));
        {
            QPainter s(&strip);
            s.setRenderHint(QPainter::Antialiasing);
            s.setPen(Qt::NoPen);
            s.setBrush(kDrawBlack);
            for (double x = 0.0; x < strip.width(); x += tw) {
                QPolygonF tooth;
                tooth << QPointF(x, 0.0) << QPointF(x + tw, 0.0) << QPointF(x + tw / 2.0, th);
                s.drawPolygon(tooth);
            }
        }
        // The right half is the left one mirrored, so a tooth cut off at the middle meets its own
        // reflection. The bottom edge uses the flipped versions, pointing its teeth upwards into
        // the pack.
        const QImage mirroredH = strip.mirrored(true, false);
        const QImage mirroredV = strip.mirrored(false, true);
        const QImage mirroredBoth = strip.mirrored(true, true);
        const double bottom = H - strip.height();
        const auto topEdge = [&] {
            p.drawImage(QPointF(0.0, 0.0), strip);
            p.drawImage(QPointF(W / 2.0, 0.0), mirroredH);
        };
        const auto bottomEdge = [&] {
            p.drawImage(QPointF(0.0, bottom), mirroredV);
            p.drawImage(QPointF(W / 2.0, bottom), mirroredBoth);
        };
        switch (m_templateType) {
        case 2:
        case 3:
        case 4:
        case 5:
            topEdge();
            bottomEdge();
            break;
        case 7:
            // The two edges are decided separately, each by its own flap style.
            if (m_topFlapStyle == 0 || m_topFlapStyle == 1)
                topEdge();
            if (m_bottomFlapStyle == 0 || m_bottomFlapStyle == 1)
                bottomEdge();
            break;
        default:
            break;
        }
    }
    // Painting has to be finished before the mask is handed to the channel.
    p.end();

    // Built from scratch, unlike the relief channel, so no earlier settings of the cutout source
    // carry over.
    Material::ColourSource channel(mask, 0);
    channel.textureenabled = true;
    m_layoutMaterial->SetSource(kCutoutChannel, channel);
}

} // namespace ka

/*
 * Works out how far each corner of the view's quad must move to land on the image. The placement
 * is computed from the view size, then passed through the lock step, which may replace it with a
 * captured or remembered one, and for tiled output it is finally shifted into the tile. The lock
 * object carries state between calls: an unlocked tiled call replays what the last unlocked
 * untiled call left there, so the order of calls matters.
 */
#include "scene/BackgroundPlacement.h"

#include "scene/BackgroundLock.h"

#include <QPoint>
#include <QRect>

#include <cmath>

namespace ka {

namespace {

enum PlacementCorner { PlaceTopLeft = 0, PlaceTopRight = 1, PlaceBottomLeft = 2, PlaceBottomRight = 3 };

} // namespace

void ComputeBackgroundQuad(BackgroundLock& lock, QVector<QVector2D>& offsets, const QRect& view, const QRect& full,
                           const QPoint& tileOffset, const QRect& imageRect, int alignment, bool fit, bool locked)
{
    // The zero offsets stand when a size below is unusable. That return comes before the lock
    // step, so a changed lock flag is still captured by the next call with usable sizes.
    offsets = QVector<QVector2D>(4);

    const int viewWidth = view.right() - view.left();
    const int viewHeight = view.bottom() - view.top();
    const int fullWidth = full.right() - full.left();
    const int fullHeight = full.bottom() - full.top();
    // The added 1 counts pixels: QRect(0, 0, 800, 600) gives an image of 800 by 600, and a null
    // image gives 0.
    const int imageWidth = imageRect.right() - imageRect.left() + 1;
    const int imageHeight = imageRect.bottom() - imageRect.top() + 1;
    // A null image or a collapsed output has no placement; the scales below would divide by zero.
    if (imageWidth <= 0 || imageHeight <= 0 || fullWidth <= 0 || fullHeight <= 0)
        return;

    const float W = float(viewWidth);
    const float H = float(viewHeight);
    const float w = float(imageWidth);
    const float h = float(imageHeight);

    if (alignment >= 0 && alignment <= 4) {
        float p = W - w;
        float q = H - h;
        if (fit) {
            // Cover the view; p and q become the (negative) overflow.
            const float sx = W / w;
            const float sy = H / h;
            // The larger scale wins so that no gap remains. An extent of 800 by 600 and an image
            // of 400 by 200 give scales 2 and 3; the image becomes 1200 wide, so p is -400 and q
            // is 0.
            if (sx > sy) {
                p = 0.0f;
                q = H - h * sx;
            } else {
                p = W - w * sy;
                q = 0.0f;
            }
        }
        const float a = p / 2.0f;
        const float b = q / 2.0f;
        switch (alignment) {
        // Positive y points up, so -b lowers the top edge. With p and q both 400, the top left
        // corner moves 200 right and 200 down, and the other corners mirror it.
        case 0:
            offsets = {{a, -b}, {-a, -b}, {a, b}, {-a, b}};
            break;
        case 1:
            offsets = {{0, 0}, {-p, 0}, {0, q}, {-p, q}};
            break;
        case 2:
            offsets = {{p, 0}, {0, 0}, {p, q}, {0, q}};
            break;
        case 3:
            offsets = {{0, -q}, {-p, -q}, {0, 0}, {-p, 0}};
            break;
        default:
            offsets = {{p, -q}, {0, -q}, {p, 0}, {0, 0}};
            break;
        }
    }

    const bool tiled = fullWidth != viewWidth || fullHeight != viewHeight;
    // The lock step runs before the tile shift because captured and remembered placements refer to
    // the whole output.
    ApplyBackgroundLock(lock, offsets, fullWidth, fullHeight, imageWidth, imageHeight, tiled, locked, alignment);
    if (!tiled)
        return;

    // Move the placement of the whole output into the current tile.
    const float Vw = float(fullWidth);
    const float Vh = float(fullHeight);
    const float ox = float(tileOffset.x());
    const float oy = float(tileOffset.y());
    const QVector2D tl = offsets[PlaceTopLeft];
    const QVector2D tr = offsets[PlaceTopRight];
    const QVector2D bl = offsets[PlaceBottomLeft];
    const QVector2D br = offsets[PlaceBottomRight];
    QVector<QVector2D> tile = offsets;
    // A left edge at 100 in the whole output lies at -700 in a tile that starts at 800.
    tile[PlaceTopLeft].setX(tl.x() - ox);
    tile[PlaceTopRight].setX(Vw - (ox + tl.x() + W));
    tile[PlaceBottomLeft].setX(bl.x() - ox);
    tile[PlaceBottomRight].setX(Vw - (ox + bl.x() + W));
    switch (alignment) {
    case 1:
    case 2:
        tile[PlaceTopLeft].setY(Vh - (oy + tl.y() + H));
        tile[PlaceTopRight].setY(Vh - (oy + tr.y() + H));
        break;
    case 3:
    case 4:
        tile[PlaceTopLeft].setY(tl.y() + Vh - (oy + bl.y() + H));
        tile[PlaceTopRight].setY(tr.y() + Vh - (oy + br.y() + H));
        break;
    case 0:
        // Centred offsets are mirrored vertically, so the bottom offset stands in for the negated
        // top one.
        tile[PlaceTopLeft].setY(Vh - (oy + bl.y() + H));
        tile[PlaceTopRight].setY(Vh - (oy + br.y() + H));
        break;
    default:
        tile[PlaceTopLeft].setY(0.0f);
        tile[PlaceTopRight].setY(0.0f);
        break;
    }
    // The tile's y offset counts upwards from the bottom of the whole output, in line with the
    // offsets.
    tile[PlaceBottomLeft].setY(bl.y() - oy);
    tile[PlaceBottomRight].setY(br.y() - oy);
    offsets = tile;
}

void ApplyBackgroundLock(BackgroundLock& lock, QVector<QVector2D>& offsets, int fullWidth, int fullHeight,
                         int imageWidth, int imageHeight, bool tiled, bool locked, int alignment)
{
    // Without an image or an output height there is nothing to capture or to scale by.
    if (fullHeight <= 0 || imageWidth <= 0 || imageHeight <= 0)
        return;
    if (offsets.size() < 4)
        offsets.resize(4);

    const float Vw = float(fullWidth);
    const float Vh = float(fullHeight);
    const float iw = float(imageWidth);
    const float ih = float(imageHeight);

    const auto setWorking = [&lock](const QVector<QVector2D>& from, float width, float height, float imageW,
                                    float imageH, float aspect) {
        lock.lockOffsets = from;
        lock.lockWidth = width;
        lock.lockHeight = height;
        lock.lockImageWidth = imageW;
        lock.lockImageHeight = imageH;
        lock.lockAspect = aspect;
    };

    // Switching the lock on or off captures once. SetLockInfo also stores the new flag, so later
    // calls with the same flag leave the capture alone while the output is resized.
    if (locked != lock.locked) {
        setWorking(offsets, Vw, Vh, iw, ih, iw / ih);
        lock.SetLockInfo(locked, lock.lockOffsets, lock.lockWidth, lock.lockHeight, lock.lockImageWidth,
                         lock.lockImageHeight, lock.lockAspect);
    }

    if (locked) {
        // Refilling the working copy on each locked call lets a placement set through SetLockInfo
        // take effect without a capture here.
        lock.GetLockInfo(lock.lockOffsets, lock.lockWidth, lock.lockHeight, lock.lockImageWidth, lock.lockImageHeight,
                         lock.lockAspect);
    } else if (tiled) {
        // Before any untiled placement there is nothing to replay: keep the offsets computed.
        if (lock.lastOffsets.size() < 4)
            return;
        setWorking(lock.lastOffsets, lock.lastWidth, lock.lastHeight, lock.lastImageWidth, lock.lastImageHeight,
                   lock.lastAspect);
    } else {
        // An unlocked, untiled call only remembers its placement; the caller's offsets and
        // lockScale stay as they were.
        lock.lastOffsets = offsets;
        lock.lastWidth = Vw;
        lock.lastHeight = Vh;
        lock.lastImageWidth = iw;
        lock.lastImageHeight = ih;
        lock.lastAspect = iw / ih;
        return;
    }

    const float Lw = lock.lockWidth;
    const float Lh = lock.lockHeight;
    const float La = lock.lockAspect;
    // A lock block set from outside without a capture has no height to scale by.
    if (alignment < 0 || alignment > 4 || !(Lh > 0.0f))
        return;
    const QVector<QVector2D>& A = lock.lockOffsets;
    // Half the width left over once the captured view is scaled to the new height; negative when
    // the output is narrower. A capture of 800 by 600 shown at 1000 by 300 scales to 400 wide, so
    // c is 300.
    const float c = (Vw - (Vh / Lh) * Lw) * 0.5f;
    float s = 0.0f;
    if (alignment == 0) {
        // Total overflow as a share of the captured height. A top offset of 60 at height 600 gives
        // 0.2, and at height 300 each edge then moves out by 30.
        s = std::fabs(2.0f * A[PlaceTopLeft].y()) / Lh;
        const float d = Vh * s * 0.5f;
        offsets = A;
        offsets[PlaceTopLeft] += QVector2D(c, 0.0f);
        offsets[PlaceBottomLeft] += QVector2D(c, 0.0f);
        offsets[PlaceTopRight] -= QVector2D(c, 0.0f);
        offsets[PlaceBottomRight] -= QVector2D(c, 0.0f);
        offsets[PlaceTopLeft].setY(d);
        offsets[PlaceTopRight].setY(d);
        offsets[PlaceBottomLeft].setY(-d);
        offsets[PlaceBottomRight].setY(-d);
    } else {
        // Top alignments measure the overflow at the bottom corners, bottom alignments at the top.
        const bool top = alignment <= 2;
        s = std::fabs(2.0f * A[top ? PlaceBottomLeft : PlaceTopLeft].y()) / Lh;
        const float d = s * Vh * 0.5f;
        // The image runs from c over a width derived from its height and aspect, and e is measured
        // from the right edge of the output. With Vh 300, d 60, aspect 10/9, Vw 1000 and c 300,
        // the width is 400 and e is -300, which puts the right edge at 700.
        const float e = (Vh + d) * La - (Vw - c);
        const float topY = top ? 0.0f : d;
        const float bottomY = top ? -d : 0.0f;
        offsets = {{c, topY}, {e, topY}, {c, bottomY}, {e, bottomY}};
    }
    lock.lockScale = s;
}

} // namespace ka

#pragma once

#include <QVector>
#include <QVector2D>

class QPoint;
class QRect;

namespace ka {

struct BackgroundLock;

/// \brief Where a background or foreground image lies in a view.
///
/// The result is four corner offsets (top left, top right, bottom left, bottom right) that move
/// the corners of the view's full-size quad onto the image's corners, in pixels, x to the right
/// and y upwards; four zero offsets stretch the image over the view. The image sits at its own
/// pixel size or, with fit, covers the view; a locked image replays the placement it had when the
/// lock was switched on, scaled with the output height; tiled output (full larger than view) is
/// corrected for the tile's position. Rectangles are inclusive (right − left is the extent).
/// An alignment outside 0 to 4, an empty image rectangle or an output without extent give
/// zero offsets.
void ComputeBackgroundQuad(BackgroundLock& lock, QVector<QVector2D>& offsets, const QRect& view, const QRect& full,
                           const QPoint& tileOffset, const QRect& imageRect, int alignment, bool fit, bool locked);

/// Captures or replays a placement in offsets: a change of the lock flag captures the offsets
/// given; while locked the captured placement is replayed for the output size; unlocked, an
/// untiled placement is remembered and a tiled one replays the remembered placement (or keeps
/// the offsets given when nothing untiled was placed yet).
void ApplyBackgroundLock(BackgroundLock& lock, QVector<QVector2D>& offsets, int fullWidth, int fullHeight,
                         int imageWidth, int imageHeight, bool tiled, bool locked, int alignment);

} // namespace ka

#pragma once

#include <QVector>
#include <QVector2D>

namespace ka {

/// \brief The lock state of one view that draws a background image (see ComputeBackgroundQuad).
///
/// Holds the placement captured when the lock flag last changed, the working copy being replayed,
/// and the last untiled placement, which tiled output replays. Each view keeps its own; it is not
/// stored with the project. Corner lists are in the order top left, top right, bottom left,
/// bottom right.
struct BackgroundLock
{
    /// Sets the flag and copies entries 0 to 3 of offsets and the five values into the stored block.
    void SetLockInfo(bool state, const QVector<QVector2D>& offsets, float width, float height, float imageWidth,
                     float imageHeight, float aspect);
    /// Writes the stored offsets into entries 0 to 3 of offsets (grown to four entries when
    /// shorter) and the five stored values into the outputs.
    void GetLockInfo(QVector<QVector2D>& offsets, float& width, float& height, float& imageWidth, float& imageHeight,
                     float& aspect) const;

    bool locked = false;
    QVector<QVector2D> storedOffsets = QVector<QVector2D>(4);
    float storedWidth = 0.0f;
    float storedHeight = 0.0f;
    float storedImageWidth = 0.0f;
    float storedImageHeight = 0.0f;
    float storedAspect = 0.0f;

    QVector<QVector2D> lockOffsets;
    float lockWidth = 0.0f;
    float lockHeight = 0.0f;
    float lockImageWidth = 0.0f;
    float lockImageHeight = 0.0f;
    float lockAspect = 0.0f;
    /// Vertical overflow ratio of the last replay.
    float lockScale = 0.0f;

    QVector<QVector2D> lastOffsets;
    float lastWidth = 0.0f;
    float lastHeight = 0.0f;
    float lastImageWidth = 0.0f;
    float lastImageHeight = 0.0f;
    float lastAspect = 0.0f;
};

} // namespace ka

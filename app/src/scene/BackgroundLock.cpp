/*
 * Copies a placement into and out of the stored block, which stays apart from the working and last
 * placements kept in the same struct.
 */
#include "scene/BackgroundLock.h"

namespace ka {

void BackgroundLock::SetLockInfo(bool state, const QVector<QVector2D>& offsets, float width, float height,
                                 float imageWidth, float imageHeight, float aspect)
{
    locked = state;
    storedOffsets.resize(4);
    // Reading past the end of a short or empty list yields a zero vector here, so the missing
    // corners are stored as zero offsets.
    for (int i = 0; i < 4; ++i)
        storedOffsets[i] = offsets.value(i);
    storedWidth = width;
    storedHeight = height;
    storedImageWidth = imageWidth;
    storedImageHeight = imageHeight;
    storedAspect = aspect;
}

void BackgroundLock::GetLockInfo(QVector<QVector2D>& offsets, float& width, float& height, float& imageWidth,
                                 float& imageHeight, float& aspect) const
{
    if (offsets.size() < 4)
        offsets.resize(4);
    for (int i = 0; i < 4; ++i)
        offsets[i] = storedOffsets.value(i);
    width = storedWidth;
    height = storedHeight;
    imageWidth = storedImageWidth;
    imageHeight = storedImageHeight;
    aspect = storedAspect;
}

} // namespace ka

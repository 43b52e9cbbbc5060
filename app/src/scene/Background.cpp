#include "scene/Background.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Hash.h"

namespace ka {

void Background::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("topcolour"), topcolour);
    reader.ReadValue(QStringLiteral("bottomcolour"), bottomcolour);
    reader.ReadValue(QStringLiteral("image"), image);
    reader.ReadValue(QStringLiteral("imagehash"), imagehash);
    reader.ReadValue(QStringLiteral("foreimage"), foreimage);
    reader.ReadValue(QStringLiteral("foreimagehash"), foreimagehash);
    reader.ReadValue(QStringLiteral("alignment"), alignment);
    reader.ReadValue(QStringLiteral("imageFitToScreen"), imageFitToScreen);
    reader.ReadValue(QStringLiteral("imageLocked"), imageLocked);
    reader.ReadValue(QStringLiteral("lastLockState"), lastLockState);
    reader.ReadValue(QStringLiteral("lastLockOffset0"), lastLockOffset0);
    reader.ReadValue(QStringLiteral("lastLockOffset1"), lastLockOffset1);
    reader.ReadValue(QStringLiteral("lastLockOffset2"), lastLockOffset2);
    reader.ReadValue(QStringLiteral("lastLockOffset3"), lastLockOffset3);
    reader.ReadValue(QStringLiteral("lastLockWidth"), lastLockWidth);
    reader.ReadValue(QStringLiteral("lastLockHeight"), lastLockHeight);
    reader.ReadValue(QStringLiteral("lastLockImageWidth"), lastLockImageWidth);
    reader.ReadValue(QStringLiteral("lastLockImageHeight"), lastLockImageHeight);
    reader.ReadValue(QStringLiteral("lastLockImageAspectRatio"), lastLockImageAspectRatio);
    reader.ReadValue(QStringLiteral("hasForeground"), hasForeground);
    reader.ReadValue(QStringLiteral("backgroundStyle"), backgroundStyle);
    reader.ReadValue(QStringLiteral("dynamicBackgroundName"), dynamicBackgroundName);
    reader.ReadValue(QStringLiteral("defaultBackgroundName"), defaultBackgroundName);
}

void Background::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("topcolour"), topcolour);
    writer.WriteValue(QStringLiteral("bottomcolour"), bottomcolour);
    writer.WriteValue(QStringLiteral("image"), image);
    writer.WriteValue(QStringLiteral("imagehash"), imagehash);
    writer.WriteValue(QStringLiteral("foreimage"), foreimage);
    writer.WriteValue(QStringLiteral("foreimagehash"), foreimagehash);
    writer.WriteValue(QStringLiteral("alignment"), alignment);
    writer.WriteValue(QStringLiteral("imageFitToScreen"), imageFitToScreen);
    writer.WriteValue(QStringLiteral("imageLocked"), imageLocked);
    writer.WriteValue(QStringLiteral("lastLockState"), lastLockState);
    writer.WriteValue(QStringLiteral("lastLockOffset0"), lastLockOffset0);
    writer.WriteValue(QStringLiteral("lastLockOffset1"), lastLockOffset1);
    writer.WriteValue(QStringLiteral("lastLockOffset2"), lastLockOffset2);
    writer.WriteValue(QStringLiteral("lastLockOffset3"), lastLockOffset3);
    writer.WriteValue(QStringLiteral("lastLockWidth"), lastLockWidth);
    writer.WriteValue(QStringLiteral("lastLockHeight"), lastLockHeight);
    writer.WriteValue(QStringLiteral("lastLockImageWidth"), lastLockImageWidth);
    writer.WriteValue(QStringLiteral("lastLockImageHeight"), lastLockImageHeight);
    writer.WriteValue(QStringLiteral("lastLockImageAspectRatio"), lastLockImageAspectRatio);
    writer.WriteValue(QStringLiteral("hasForeground"), hasForeground);
    writer.WriteValue(QStringLiteral("backgroundStyle"), backgroundStyle);
    writer.WriteValue(QStringLiteral("dynamicBackgroundName"), dynamicBackgroundName);
    writer.WriteValue(QStringLiteral("defaultBackgroundName"), defaultBackgroundName);
}

void Background::SetColours(const QColor& top, const QColor& bottom)
{
    topcolour = top;
    bottomcolour = bottom;
}

void Background::SetTopColour(const QColor& colour)
{
    topcolour = colour;
}

void Background::SetBottomColour(const QColor& colour)
{
    bottomcolour = colour;
}

void Background::SetImage(const QImage& picture)
{
    image = picture;
    imagehash = HashImage(image);
}

void Background::SetForeImage(const QImage& picture)
{
    foreimage = picture;
    foreimagehash = HashImage(foreimage);
    hasForeground = true;
}

void Background::SetLastLock(bool state, const QVector<QVector2D>& offsets, float width, float height,
                             float imageWidth, float imageHeight, float aspect)
{
    lastLockState = state;
    lastLockOffset0 = offsets.value(0);
    lastLockOffset1 = offsets.value(1);
    lastLockOffset2 = offsets.value(2);
    lastLockOffset3 = offsets.value(3);
    lastLockWidth = width;
    lastLockHeight = height;
    lastLockImageWidth = imageWidth;
    lastLockImageHeight = imageHeight;
    lastLockImageAspectRatio = aspect;
}

void Background::GetLastLock(QVector<QVector2D>& offsets, float& width, float& height, float& imageWidth,
                             float& imageHeight, float& aspect) const
{
    if (offsets.size() < 4)
        offsets.resize(4);
    offsets[0] = lastLockOffset0;
    offsets[1] = lastLockOffset1;
    offsets[2] = lastLockOffset2;
    offsets[3] = lastLockOffset3;
    width = lastLockWidth;
    height = lastLockHeight;
    imageWidth = lastLockImageWidth;
    imageHeight = lastLockImageHeight;
    aspect = lastLockImageAspectRatio;
}

} // namespace ka

/*
 * Stores and restores a background package as a flat set of named values. Write and Read are
 * mirror images: each field goes out and comes back under the same key literal, so a field added
 * to one needs its twin in the other. Neither method looks at the "has" flags or checks values
 * against each other; they travel as plain data, and code that uses the package must consult them.
 */
#include "scene/DynamicBackground.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

DynamicBackground::DynamicBackground() : preview(120, 70, QImage::Format_ARGB32)
{
    // QImage's size constructor leaves the pixels uninitialised, so without this fill a package
    // saved before a preview is drawn would store random memory. The top byte is alpha: 00 is
    // fully transparent, FFFFFF is white.
    preview.fill(0x00FFFFFFu);
}

void DynamicBackground::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("backgroundImage"), backgroundImage);
    writer.WriteValue(QStringLiteral("foregroundImage"), foregroundImage);
    writer.WriteValue(QStringLiteral("imageAlignment"), imageAlignment);
    writer.WriteValue(QStringLiteral("cameraFOV"), cameraFOV);
    // The nested environment chooses its own layout from the writer's version: cube crosses up to
    // version 2, JPEG strips from 3 on.
    writer.WriteValue(QStringLiteral("environment"), environment);
    writer.WriteValue(QStringLiteral("hasForegound"), hasForegound);
    writer.WriteValue(QStringLiteral("hasBackground"), hasBackground);
    writer.WriteValue(QStringLiteral("hasCameraFOV"), hasCameraFOV);
    writer.WriteValue(QStringLiteral("hasEnvironment"), hasEnvironment);
    writer.WriteValue(QStringLiteral("cameraLines"), cameraLines);
    writer.WriteValue(QStringLiteral("preview"), preview);
    writer.WriteValue(QStringLiteral("haspreview"), haspreview);
    writer.WriteValue(QStringLiteral("cameraZoom"), cameraZoom);
    writer.WriteValue(QStringLiteral("hasCameraZoom"), hasCameraZoom);
    writer.WriteValue(QStringLiteral("focalLengthMM"), focalLengthMM);
    writer.WriteValue(QStringLiteral("rotationMatrix"), rotationMatrix);
    writer.WriteValue(QStringLiteral("cameraPitch"), cameraPitch);
    writer.WriteValue(QStringLiteral("cameraYaw"), cameraYaw);
}

// Fields are assigned one by one in place, so if a read throws, those already read keep their new
// values.
void DynamicBackground::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("backgroundImage"), backgroundImage);
    reader.ReadValue(QStringLiteral("foregroundImage"), foregroundImage);
    reader.ReadValue(QStringLiteral("imageAlignment"), imageAlignment);
    reader.ReadValue(QStringLiteral("cameraFOV"), cameraFOV);
    reader.ReadValue(QStringLiteral("environment"), environment);
    // Renaming this key on one side only would leave the flag false in a fresh object even though
    // foregroundImage was loaded.
    reader.ReadValue(QStringLiteral("hasForegound"), hasForegound);
    reader.ReadValue(QStringLiteral("hasBackground"), hasBackground);
    reader.ReadValue(QStringLiteral("hasCameraFOV"), hasCameraFOV);
    reader.ReadValue(QStringLiteral("hasEnvironment"), hasEnvironment);
    reader.ReadValue(QStringLiteral("cameraLines"), cameraLines);
    reader.ReadValue(QStringLiteral("preview"), preview);
    reader.ReadValue(QStringLiteral("haspreview"), haspreview);
    reader.ReadValue(QStringLiteral("cameraZoom"), cameraZoom);
    reader.ReadValue(QStringLiteral("hasCameraZoom"), hasCameraZoom);
    reader.ReadValue(QStringLiteral("focalLengthMM"), focalLengthMM);
    reader.ReadValue(QStringLiteral("rotationMatrix"), rotationMatrix);
    reader.ReadValue(QStringLiteral("cameraPitch"), cameraPitch);
    reader.ReadValue(QStringLiteral("cameraYaw"), cameraYaw);
}

} // namespace ka

/*
 * Moves one set of export settings between its public fields and a document, with one key for each
 * field.
 */
#include "raytrace/HiresSettings.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

// The three floats and the three unit indices stand side by side with equal types, so swapped
// arguments still compile. In width(width) the outer name is the field and the inner one the
// parameter.
HiresSettings::HiresSettings(float width, float height, float dpi, qint32 widthUnits, qint32 depthUnits,
                             qint32 dpiUnits, bool constrain, bool doAlpha, const QString& iccProfile,
                             qint32 rendererType, qint32 samples)
    : width(width)
    , height(height)
    , dpi(dpi)
    , widthUnits(widthUnits)
    , depthUnits(depthUnits)
    , dpiUnits(dpiUnits)
    , constrain(constrain)
    , doAlpha(doAlpha)
    , iccProfile(iccProfile)
    , rendererType(rendererType)
    , samples(samples)
{
}

// The keys must match those in Write letter for letter. After a rename on one side, the field
// keeps the value it had before the call, which is 2 for samples in a new object.
void HiresSettings::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("width"), width);
    reader.ReadValue(QStringLiteral("height"), height);
    reader.ReadValue(QStringLiteral("dpi"), dpi);
    reader.ReadValue(QStringLiteral("widthUnits"), widthUnits);
    reader.ReadValue(QStringLiteral("depthUnits"), depthUnits);
    reader.ReadValue(QStringLiteral("dpiUnits"), dpiUnits);
    reader.ReadValue(QStringLiteral("constrain"), constrain);
    reader.ReadValue(QStringLiteral("doAlpha"), doAlpha);
    reader.ReadValue(QStringLiteral("iccProfile"), iccProfile);
    reader.ReadValue(QStringLiteral("rendererType"), rendererType);
    reader.ReadValue(QStringLiteral("samples"), samples);
}

// Units, renderer and samples go out as bare list indices, so reordering one of the dialog's lists
// changes what stored files mean.
void HiresSettings::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("width"), width);
    writer.WriteValue(QStringLiteral("height"), height);
    writer.WriteValue(QStringLiteral("dpi"), dpi);
    writer.WriteValue(QStringLiteral("widthUnits"), widthUnits);
    writer.WriteValue(QStringLiteral("depthUnits"), depthUnits);
    writer.WriteValue(QStringLiteral("dpiUnits"), dpiUnits);
    writer.WriteValue(QStringLiteral("constrain"), constrain);
    writer.WriteValue(QStringLiteral("doAlpha"), doAlpha);
    writer.WriteValue(QStringLiteral("iccProfile"), iccProfile);
    writer.WriteValue(QStringLiteral("rendererType"), rendererType);
    writer.WriteValue(QStringLiteral("samples"), samples);
}

} // namespace ka

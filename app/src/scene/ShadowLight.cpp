#include "scene/ShadowLight.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

ShadowLight::ShadowLight(const QString& name, int vertPos, int horizPos, int opacity, int softness, int fade)
    : name(name), vertPos(vertPos), horizPos(horizPos), opacity(opacity), softness(softness), fade(fade), width(100),
      height(100)
{
}

void ShadowLight::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("vertPos"), vertPos);
    reader.ReadValue(QStringLiteral("horizPos"), horizPos);
    reader.ReadValue(QStringLiteral("opacity"), opacity);
    reader.ReadValue(QStringLiteral("softness"), softness);
    reader.ReadValue(QStringLiteral("fade"), fade);
    reader.ReadValue(QStringLiteral("width"), width);
    reader.ReadValue(QStringLiteral("height"), height);
    reader.ReadValue(QStringLiteral("lightColour"), lightColour);
    reader.ReadValue(QStringLiteral("gradStyle"), gradStyle);
    reader.ReadValue(QStringLiteral("isGrad"), isGrad);
    reader.ReadValue(QStringLiteral("isCircular"), isCircular);
    reader.ReadValue(QStringLiteral("rotation"), rotation);
    reader.ReadValue(QStringLiteral("aperture"), aperture);
    reader.ReadValue(QStringLiteral("lightGradient"), lightGradient);
    reader.ReadValue(QStringLiteral("power"), power);
}

void ShadowLight::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("vertPos"), vertPos);
    writer.WriteValue(QStringLiteral("horizPos"), horizPos);
    writer.WriteValue(QStringLiteral("opacity"), opacity);
    writer.WriteValue(QStringLiteral("softness"), softness);
    writer.WriteValue(QStringLiteral("fade"), fade);
    writer.WriteValue(QStringLiteral("width"), width);
    writer.WriteValue(QStringLiteral("height"), height);
    writer.WriteValue(QStringLiteral("lightColour"), lightColour);
    writer.WriteValue(QStringLiteral("gradStyle"), gradStyle);
    writer.WriteValue(QStringLiteral("isGrad"), isGrad);
    writer.WriteValue(QStringLiteral("isCircular"), isCircular);
    writer.WriteValue(QStringLiteral("rotation"), rotation);
    writer.WriteValue(QStringLiteral("aperture"), aperture);
    writer.WriteValue(QStringLiteral("lightGradient"), lightGradient);
    writer.WriteValue(QStringLiteral("power"), power);
}

bool ShadowLight::operator==(const ShadowLight& other) const
{
    return name == other.name && vertPos == other.vertPos && horizPos == other.horizPos && rotation == other.rotation
        && opacity == other.opacity && softness == other.softness && fade == other.fade && width == other.width
        && height == other.height && aperture == other.aperture && lightColour == other.lightColour
        && gradStyle == other.gradStyle && isGrad == other.isGrad && isCircular == other.isCircular
        && lightGradient == other.lightGradient && power == other.power;
}

} // namespace ka

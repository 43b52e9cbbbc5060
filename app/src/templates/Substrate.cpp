/*
 * Builds the three materials and the thickness of a board, either from fixed default colours or
 * from given parts, and carries them to and from a document. Read and Write use the same five
 * keys, so a key changed in one must be changed in the other.
 */
#include "templates/Substrate.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <QCoreApplication>

namespace ka {

namespace {

constexpr int kSubstrateDiffuse = 0;
constexpr int kSubstrateSpecular = 1;
constexpr int kSubstrateShininess = 3;

Material SubstrateDefaultMaterial(const char* name, const QColor& diffuse, bool withSpecular)
{
    Material material(false, false);
    material.SetName(QCoreApplication::translate("Substrate", name));
    material.SetSource(kSubstrateDiffuse, Material::ColourSource(diffuse));
    // Without the flag the material keeps whatever specular source its constructor gave it; the
    // default back and side rely on that, and only the front gets the light grey.
    if (withSpecular)
        material.SetSource(kSubstrateSpecular, Material::ColourSource(QColor(200, 200, 200, 255)));
    material.SetSource(kSubstrateShininess, Material::ColourSource(0.5f));
    return material;
}

} // namespace

// Thickness and useBackForSide are not set here, so they take the class defaults of 0 and true.
// The material names are translated at construction and do not follow a later change of language.
Substrate::Substrate()
    : frontMaterial(SubstrateDefaultMaterial("Default Front Material", QColor(200, 200, 200, 255), true))
    , backMaterial(SubstrateDefaultMaterial("Default Back Material", QColor(164, 128, 100, 255), false))
    , sideMaterial(SubstrateDefaultMaterial("Default Side Material", QColor(164, 128, 100, 255), false))
{
}

Substrate::Substrate(const Material& front, const Material& back, const Material& side, float thick,
                     bool backForSide)
    : frontMaterial(front)
    , backMaterial(back)
    , sideMaterial(side)
    , thickness(thick)
    , useBackForSide(backForSide)
{
}

void Substrate::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("frontMaterial"), frontMaterial);
    reader.ReadValue(QStringLiteral("backMaterial"), backMaterial);
    reader.ReadValue(QStringLiteral("sideMaterial"), sideMaterial);
    reader.ReadValue(QStringLiteral("thickness"), thickness);
    // Starts from the current flag and is assigned only when the read succeeds, so an absent key
    // changes nothing.
    qint8 backForSide = useBackForSide ? 1 : 0;
    if (reader.ReadValue(QStringLiteral("useBackForSide"), backForSide))
        useBackForSide = backForSide != 0;
}

void Substrate::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("frontMaterial"), frontMaterial);
    writer.WriteValue(QStringLiteral("backMaterial"), backMaterial);
    writer.WriteValue(QStringLiteral("sideMaterial"), sideMaterial);
    writer.WriteValue(QStringLiteral("thickness"), thickness);
    writer.WriteValue(QStringLiteral("useBackForSide"), qint8(useBackForSide ? 1 : 0));
}

} // namespace ka

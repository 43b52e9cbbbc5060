#include "materials/ExportMaterial.h"

#include "model/Label.h"

namespace ka {

Material GenerateExportMaterial(const Material& /*source*/, const Label& label, int /*labelFlag2*/,
                                int /*meshFlag8*/, int /*labelFlag4*/, const QVector<NodeModifier>& /*modifiers*/,
                                int /*width*/, int /*height*/)
{
    Material material = label.labelFrontMaterial;
    material.SetName(label.name);
    material.SetCategory(QStringLiteral("Label Export"));
    return material;
}

} // namespace ka

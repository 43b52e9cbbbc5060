#include "model/ExportMaterial.h"

#include "model/Label.h"

namespace ka {

// Interim: no artwork is rendered into the channels yet. Starting from the source keeps the
// channels and colours of the surface under a base artwork (a product's own colour); for a label
// mesh the source is the label's front material.
Material GenerateExportMaterial(const Material& source, const Label& label, int /*labelFlag2*/,
                                int /*meshFlag8*/, int /*labelFlag4*/, const QVector<NodeModifier>& /*modifiers*/,
                                int /*width*/, int /*height*/)
{
    Material material = source;
    material.SetName(label.name);
    material.SetCategory(QStringLiteral("Label Export"));
    return material;
}

} // namespace ka

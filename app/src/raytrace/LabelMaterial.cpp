#include "raytrace/LabelMaterial.h"

#include "model/Label.h"
#include "raytrace/loader/Wrappers.h"

namespace ka {

// Interim: the label's artwork layers are not stacked yet; the side shows its surface material,
// named as the layered material will be.
lu::Material CreateLabelMaterial(const MaterialTarget& target, const Label& label, const QVector<NodeModifier>&,
                                 const Material& sideMaterial, int side)
{
    lu::Material built;
    lu::Medium medium;
    CreateMaterial(target, sideMaterial, 0, &built, &medium);
    lu::MediumRelease(medium);
    const QByteArray name =
        QStringLiteral("Label%1%2").arg(label.id).arg(side == 2 ? QStringLiteral("Back") : QStringLiteral("Front")).toUtf8();
    lu::MaterialSetName(built, name.constData());
    return built;
}

} // namespace ka

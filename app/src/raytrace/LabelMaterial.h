#pragma once

#include "raytrace/MaterialTranslation.h"

#include <QVector>

namespace ka {

class Label;
class NodeModifier;

/// The ray-tracer material of one side (1 front, 2 back, 3 both) of a label, over the side's
/// surface material. The caller owns the reference.
lu::Material CreateLabelMaterial(const MaterialTarget& target, const Label& label,
                                 const QVector<NodeModifier>& modifiers, const Material& sideMaterial, int side);

} // namespace ka

#pragma once

#include "model/Material.h"
#include "model/NodeModifier.h"

#include <QVector>

namespace ka {

class Label;

/// \brief The material that carries a label's artwork into files written for other programs.
///
/// Called for the meshes made from labels (the label's front material, no flags, no modifiers)
/// and for the materials under base artwork. The flags are 0 or 1: the label's flag 2, the mesh's
/// flag 8 and the label's flag 4. A width and height of -1 take the texture sizes of the
/// preferences.
///
/// Interim: this version does not render the artwork yet. It returns a copy of the source material
/// (its channels and colours) named after the label, whose category says it was made for export
/// ("Label Export").
Material GenerateExportMaterial(const Material& source, const Label& label, int labelFlag2, int meshFlag8,
                                int labelFlag4, const QVector<NodeModifier>& modifiers, int width, int height);

} // namespace ka

#pragma once

#include "model/Material.h"
#include "model/NodeModifier.h"

#include <QSize>
#include <QVector>

namespace ka {

class Label;

/// The label baking's signature (see ka::GenerateExportMaterial of the materials library): base
/// material, label, mode, back side, baking flags, the carrying node's modifiers, requested size.
using ExportMaterialBaker = Material (*)(const Material& base, const Label& label, int mode, bool back,
                                         unsigned int flags, const QVector<NodeModifier>& modifiers,
                                         const QSize& size);

/// \brief The one way the model, the exporters and the renderer bake a label into a material.
///
/// The baking itself lives above them (it draws normal maps on the GPU), so the materials library
/// registers it here at start-up. Without a registered baker the call throws ka::Exception.
Material BakeExportMaterial(const Material& base, const Label& label, int mode, bool back, unsigned int flags,
                            const QVector<NodeModifier>& modifiers, const QSize& size);

/// Registers the baker (null unregisters it).
void SetExportMaterialBaker(ExportMaterialBaker baker);
ExportMaterialBaker CurrentExportMaterialBaker();

} // namespace ka

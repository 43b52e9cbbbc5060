#pragma once

#include "model/Material.h"
#include "model/NodeModifier.h"

#include <QSize>
#include <QVector>

namespace ka {

class Label;

/// \brief One ordinary material holding a label baked over its base material, for the file
/// formats and render paths that know nothing of label layers.
///
/// Every layer's artwork is rendered at one texture size, the layers' materials are merged into
/// the base channel by channel, then the label's colour correction, cut-out, rear-flap layout and
/// the emboss and opacity modifiers of the node that carries the label are applied.
///
/// mode 1 bakes the label's own material (borders, and with flag 2 the final base pass). Flags:
/// 1 seamless across u, 2 layers first to last, 4 no artwork layers, 8 no relief from effect
/// masks, 16 the final base pass, 32 the size from the base's textures without the label's image
/// cache. A size of (-1, -1) asks for none. Runs on the calling thread; the normal maps are made
/// on the offscreen GPU context, whose exceptions pass to the caller.
Material GenerateExportMaterial(const Material& base, const Label& label, int mode, bool back, unsigned int flags,
                                const QVector<NodeModifier>& modifiers, const QSize& size);

/// The texture size a bake works at and whether it may use the label's image cache: the
/// preferences' texture size (or the requested one) fitted to the largest artwork of the side.
QSize BakeTextureSize(const Material& base, const Label& label, bool back, unsigned int flags, const QSize& size,
                      bool& cacheOn);

/// How many images bakes have taken from label image caches since the program started.
quint64 BakeCacheHits();

/// Makes GenerateExportMaterial the baking entry of the model, its exporters and renderers.
/// Called once at start-up (and by the test programs); calling it again changes nothing.
void InstallMaterialTextureBaker();

} // namespace ka

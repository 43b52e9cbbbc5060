#pragma once

#include <QVector>

namespace ka {

class Model;
class Progress;

/// Appends to prepared a copy of every model of the document fit for a 3D printer, in order;
/// shrink-film models (type 5) are left out. labelStyle 0 turns labels into relief meshes, 1 merges
/// them into the base textures, 2 removes them with every base-artwork link. The bottle options
/// reshape the selected bottle and liquid models. Reports the steps "Adjusting Labels" and
/// "Modifying Geometry" per model. Returns true.
///
/// Interim: the model preparation, label meshes, label merge and bottle and liquid step of the
/// exporter utilities are not built yet: each copy only has its node transforms baked into its
/// meshes, styles 0 and 1 keep the labels as they are and the bottle options change nothing.
bool PrepareModelsFor3DPrinter(QVector<Model>& prepared, const QVector<Model>& models, int bottleModel, int bottleMesh,
                               int liquidModel, int liquidMesh, int labelStyle, bool bottleOptionsActive,
                               bool removeInterior, bool adjustFill, bool cutOpening, bool splitBottle,
                               int textureSize, Progress& progress, float labelDepth);

} // namespace ka

/*
 * Fills a list with copies of a document's models: each one kept is copied, gets its node
 * transforms baked in, loses its labels if the style asks for that, and is appended. The input
 * models stay unchanged, and entries already in the list are kept.
 */
#include "geometry/PrepareModelsFor3DPrinter.h"

#include "model/Model.h"
#include "model/Progress.h"

#include <QCoreApplication>

namespace ka {

bool PrepareModelsFor3DPrinter(QVector<Model>& prepared, const QVector<Model>& models, int bottleModel, int bottleMesh,
                               int liquidModel, int liquidMesh, int labelStyle, bool bottleOptionsActive,
                               bool removeInterior, bool adjustFill, bool cutOpening, bool splitBottle,
                               int textureSize, Progress& progress, float labelDepth)
{
    Q_UNUSED(bottleModel);
    Q_UNUSED(bottleMesh);
    Q_UNUSED(liquidModel);
    Q_UNUSED(liquidMesh);
    Q_UNUSED(bottleOptionsActive);
    Q_UNUSED(removeInterior);
    Q_UNUSED(adjustFill);
    Q_UNUSED(cutOpening);
    Q_UNUSED(splitBottle);
    Q_UNUSED(textureSize);
    Q_UNUSED(labelDepth);
    constexpr int kShrinkFilmModelType = 5;
    constexpr int kRemoveLabelsStyle = 2;
    for (const Model& source : models) {
        if (int(source.metadata.modelType) == kShrinkFilmModelType)
            continue;
        Model copy;
        copy.CopyFrom(source);
        // The writers take meshes in world coordinates.
        copy.BakeNodeTransforms(QMatrix4x4());
        // Both steps are reported for each kept model, whether or not its labels change: three
        // models with one of type 5 give four steps.
        progress.Step(QCoreApplication::translate("QObject", "Adjusting Labels"));
        if (labelStyle == kRemoveLabelsStyle) {
            copy.labels.clear();
            copy.shrinkMembranes.clear();
            for (Node& node : copy.nodes)
                node.baseArtworkIndex = -1;
        }
        progress.Step(QCoreApplication::translate("QObject", "Modifying Geometry"));
        prepared.append(copy);
    }
    return true;
}

} // namespace ka

#pragma once

#include "geometry/AABoundingBox.h"

#include <QHash>
#include <QMatrix4x4>
#include <QSharedPointer>

namespace ka {

class Model;
class SceneRenderer;
class ShaderProgram;

/// \brief Depth draws and bounds the view's passes need of the scene renderer.
///
/// Interim, until the scene renderer draws its own lists with caller programs: these read its
/// public draw lists and vertex arrays. Label items are drawn only with a label program; none
/// exist yet.
namespace SceneDepthDraw {

/// The current draw lists (opaque, then transparent) again with the caller's programs: the mesh
/// program for plain meshes, the fold program for fold meshes (with "u_weightMatrix"). Flag
/// mask 0 draws every item, otherwise the items sharing a flag bit with it.
void DrawDepthOnly(const SceneRenderer& renderer, const QSharedPointer<ShaderProgram>& meshProgram,
                   const QSharedPointer<ShaderProgram>& labelProgram, const QSharedPointer<ShaderProgram>& foldProgram,
                   const QSharedPointer<ShaderProgram>& foldLabelProgram, int flagMask);
/// Union of the models' boxes under the node transforms.
AABoundingBox SceneBounds(const Model* models, int count, const QHash<int, QMatrix4x4>& nodeTransforms);
/// Polygon offset -0.25 towards the viewer, +0.25 away from it.
void SetPolygonOffsetFill(bool towardsViewer);

} // namespace SceneDepthDraw

} // namespace ka

#pragma once

class QGraphicsScene;
class QGraphicsView;

namespace ka {

// Screen-size measures of the die-line items are taken from the first view of their scene, so
// handles, bubbles and pick distances keep their pixel size at any zoom.

/// The first view showing scene, or null (also for a null scene).
QGraphicsView* FirstSceneView(const QGraphicsScene* scene);

/// The scene size of one pixel of the scene's first view: the view's transformation maps (1, 1);
/// sx and sy are 1 over the absolute mapped coordinates. 1 and 1 without a scene or view.
void ScenePixelSize(const QGraphicsScene* scene, float& sx, float& sy);

} // namespace ka

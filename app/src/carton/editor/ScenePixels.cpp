#include "carton/editor/ScenePixels.h"

#include <QGraphicsScene>
#include <QGraphicsView>

#include <cmath>

namespace ka {

QGraphicsView* FirstSceneView(const QGraphicsScene* scene)
{
    if (!scene)
        return nullptr;
    const QList<QGraphicsView*> views = scene->views();
    return views.isEmpty() ? nullptr : views.first();
}

void ScenePixelSize(const QGraphicsScene* scene, float& sx, float& sy)
{
    sx = sy = 1.0f;
    const QGraphicsView* view = FirstSceneView(scene);
    if (!view)
        return;
    const QPointF p = view->transform().map(QPointF(1.0, 1.0));
    // A degenerate transform has no pixel size; one unit per pixel keeps the items drawable.
    if (p.x() != 0.0)
        sx = float(1.0 / std::abs(p.x()));
    if (p.y() != 0.0)
        sy = float(1.0 / std::abs(p.y()));
}

} // namespace ka

/*
 * Builds a FresnelScene from edges, a centre marker and a picture, as the lens editor does, and
 * checks what it holds before and after Clear().
 */
#include "materials/editors/FresnelScene.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonPoint.h"

#include <gtest/gtest.h>

#include <QGraphicsPixmapItem>

namespace {

using ka::FresnelScene;

TEST(FresnelScene, HoldsOnePictureEdgesAndMarkerAndClearsThem)
{
    FresnelScene scene(nullptr);
    scene.Clear();
    EXPECT_TRUE(scene.items().isEmpty()) << "clearing an empty scene does nothing";

    // The edges are handed over to the scene, so these pointers are not used again after Clear().
    auto* first = new ka::CartonEdgeItem();
    first->SetEdgeLines({QLineF(-30, -15, 30, -15)});
    auto* second = new ka::CartonEdgeItem();
    second->SetEdgeLines({QLineF(30, -15, 30, 15)});
    scene.SetEdges({first, second});
    EXPECT_EQ(second->index, 1u) << "an edge's index is its list position";
    EXPECT_EQ(second->zValue(), FresnelScene::kEdgeZ);
    EXPECT_FALSE(second->flags() & QGraphicsItem::ItemIsSelectable);
    scene.SetCentrePoint(new ka::CartonPoint(QPointF(0, 0)));

    QImage picture(708, 708, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    for (int i = 0; i < 3; ++i)
        scene.SetLensImage(60.0f, 5.0f, 5.0f, picture);
    int pictures = 0;
    for (QGraphicsItem* item : scene.items())
        pictures += item->type() == QGraphicsPixmapItem::Type;
    EXPECT_EQ(pictures, 1) << "each picture replaces the one before";
    const QRectF span = scene.LensImage()->sceneBoundingRect();
    // The picture stays centred, 708 * (60 / 708) = 60 mm wide; the offsets of 5 move just the
    // marker.
    EXPECT_NEAR(span.left(), -30.0, 1e-5);
    EXPECT_NEAR(span.bottom(), 30.0, 1e-5);
    EXPECT_EQ(scene.CentrePoint()->position, QPointF(5, -5)) << "offsets count y upwards";
    // Two edges, the marker and one picture.
    EXPECT_EQ(scene.items().size(), 4);

    scene.Clear();
    EXPECT_TRUE(scene.items().isEmpty());
    EXPECT_TRUE(scene.Edges().isEmpty());
    EXPECT_EQ(scene.CentrePoint(), nullptr);
}

} // namespace

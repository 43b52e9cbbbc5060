#include "lighting/VanishingPointLineItem.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsView>

namespace {

using ka::VanishingPointLine;
using ka::VanishingPointLineItem;

TEST(VanishingPointLineItemTest, PixelSizeAndRecord)
{
    QGraphicsScene scene(0, 0, 400, 300);
    auto* inScene = new VanishingPointLineItem(VanishingPointLine(QLineF(0, 0, 10, 10), 1));
    scene.addItem(inScene);
    float sx = 0, sy = 0;
    inScene->PixelSize(sx, sy);
    EXPECT_EQ(sx, 1.0f) << "no view";
    QGraphicsView view(&scene);
    view.scale(4, 4);
    inScene->PixelSize(sx, sy);
    EXPECT_FLOAT_EQ(sx, 0.25f);
    EXPECT_FLOAT_EQ(sy, 0.25f);
    const VanishingPointLine copy = inScene->Record();
    EXPECT_EQ(copy, VanishingPointLine(QLineF(0, 0, 10, 10), 1));
}

} // namespace

// Image sources and the marked-pixel quadtree of the displacer.
#include "geometry/ImageQuadTree.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageSource.h"

#include <gtest/gtest.h>

#include <QImage>

#include <random>

namespace {

ka::FloatImage Mask(int w, int h, const QVector<QPoint>& marked, float value = 1.0f)
{
    ka::FloatImage image(w, h, 1, ka::FloatImage::Tags::Height);
    image.Fill(0.0f);
    for (const QPoint& p : marked)
        image.Pixel(p.x(), p.y())[0] = value;
    return image;
}

TEST(ImageSourceTest, BothSourcesFindSetPixelsOnTheInclusiveEdges)
{
    const ka::FloatImage mask = Mask(8, 5, {{7, 4}, {3, 1}});
    QImage qimage(8, 5, QImage::Format_ARGB32);
    qimage.fill(qRgba(0, 255, 255, 255)); // green and blue only: not set
    qimage.setPixel(7, 4, qRgba(1, 0, 0, 0));
    qimage.setPixel(3, 1, qRgba(200, 0, 0, 255));
    const ka::ImageSource_Image a(mask);
    const ka::ImageSource_QImage b(qimage);
    const ka::ImageSource* sources[] = {&a, &b};
    for (const ka::ImageSource* s : sources) {
        EXPECT_EQ(s->Width(), 8);
        EXPECT_EQ(s->Height(), 5);
        EXPECT_TRUE(s->AnySet(QRect(7, 4, 1, 1)));                   // last column and row
        EXPECT_TRUE(s->AnySet(QRect(QPoint(4, 2), QPoint(7, 4))));  // on the right and bottom edge
        EXPECT_FALSE(s->AnySet(QRect(QPoint(4, 2), QPoint(6, 4))));
        EXPECT_TRUE(s->AnySet(QRect(3, 1, 1, 1)));
        EXPECT_FALSE(s->AnySet(QRect(QPoint(4, 1), QPoint(3, 1)))); // empty
        EXPECT_FALSE(s->AnySet(QRect(0, 0, 3, 5)));
    }
    const ka::FloatImage negative = Mask(4, 4, {{1, 1}, {2, 2}}, -1.0f);
    EXPECT_FALSE(ka::ImageSource_Image(negative).AnySet(QRect(0, 0, 4, 4)));
    const ka::FloatImage null;
    EXPECT_EQ(ka::ImageSource_Image(null).Width(), 0);
    EXPECT_FALSE(ka::ImageSource_Image(null).AnySet(QRect(0, 0, 1, 1)));
}

TEST(ImageQuadTreeTest, CellsOfAtMost36PixelsAreNotSplit)
{
    const ka::ImageQuadTree six(Mask(6, 6, {{5, 5}}));
    ASSERT_EQ(six.Nodes().size(), 1);
    EXPECT_TRUE(six.Nodes()[0].leaf);
    EXPECT_FALSE(six.Nodes()[0].empty);

    const ka::ImageQuadTree seven(Mask(7, 6, {{0, 0}}));
    ASSERT_EQ(seven.Nodes().size(), 5);
    EXPECT_FALSE(seven.Nodes()[0].leaf);
    EXPECT_EQ(seven.Nodes()[1].rect, QRect(0, 0, 3, 3));
    EXPECT_FALSE(seven.Nodes()[1].empty);
    EXPECT_EQ(seven.Nodes()[4].rect, QRect(3, 3, 4, 3));
    EXPECT_TRUE(seven.Nodes()[4].empty);

    // A column: two quadrants of zero width (empty) and two one pixel wide.
    const ka::ImageQuadTree column(Mask(1, 40, {{0, 30}}));
    const auto& n = column.Nodes();
    ASSERT_GE(n.size(), 5);
    EXPECT_TRUE(n[n[0].children[0]].empty);
    EXPECT_TRUE(n[n[0].children[0]].rect.isEmpty());
    EXPECT_TRUE(n[n[0].children[2]].empty);
    EXPECT_EQ(n[n[0].children[1]].rect, QRect(0, 0, 1, 20));
    EXPECT_TRUE(n[n[0].children[1]].empty);
    EXPECT_FALSE(n[n[0].children[3]].empty);
}

TEST(ImageQuadTreeTest, QueriesAgreeWithAScanOfThePixels)
{
    std::mt19937 rng(5);
    QVector<QPoint> marked;
    for (int i = 0; i < 12; ++i)
        marked.append(QPoint(int(rng() % 53), int(rng() % 41)));
    const ka::FloatImage mask = Mask(53, 41, marked);
    const ka::ImageQuadTree tree(mask);
    const ka::ImageSource_Image scan(mask);
    for (int i = 0; i < 2000; ++i) {
        const int x1 = int(rng() % 53), y1 = int(rng() % 41);
        const QRect r(QPoint(x1, y1), QPoint(x1 + int(rng() % 12), y1 + int(rng() % 12)));
        // Answered by leaves of at most 36 pixels: never a miss, and true only next to a mark.
        const bool hit = tree.IntersectsMarked(r, 0);
        if (scan.AnySet(r)) {
            ASSERT_TRUE(hit) << x1 << " " << y1;
        } else if (hit) {
            ASSERT_TRUE(scan.AnySet(r.adjusted(-6, -6, 6, 6))) << x1 << " " << y1;
        }
    }
    // The Qt image constructor builds the same tree from red bytes, whatever the format.
    QImage grey(53, 41, QImage::Format_Grayscale8);
    grey.fill(0);
    for (const QPoint& p : marked)
        grey.setPixel(p, 0xffffffff);
    EXPECT_EQ(ka::ImageQuadTree(grey).Nodes().size(), tree.Nodes().size());
}

TEST(ImageQuadTreeTest, TriangleBoxesAreClampedAndRoundedToPixels)
{
    // 60 × 60 pixels, marked at column 59 of row 0 (v near 1) and at pixel (12, 42).
    const ka::ImageQuadTree tree(Mask(60, 60, {{59, 0}, {12, 42}}));
    struct Case
    {
        QVector2D a, b, c;
        bool touches;
    } cases[] = {
        {{1.2f, 0.1f}, {1.5f, 0.9f}, {1.1f, 0.5f}, false},       // all u above 1: collapses to u = 1
        {{0.99f, 0.98f}, {2.0f, 1.5f}, {0.99f, 1.0f}, true},     // reaches v = 1: starts at row 0
        {{0.2083f, 0.285f}, {0.21f, 0.285f}, {0.21f, 0.29f}, true}, // thinner than a pixel: (12, 42)
        {{0.6f, 0.3f}, {0.7f, 0.3f}, {0.7f, 0.5f}, false},
        {{0.1f, 0.5f}, {0.9f, 0.5f}, {0.5f, 0.5f}, false},       // a line in v
        {{-1.0f, -1.0f}, {0.0f, -0.5f}, {-0.5f, 0.0f}, false},   // wholly below 0 on both axes
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.TriangleTouchesRegion(c.a, c.b, c.c), c.touches) << c.a.x() << " " << c.a.y();
    EXPECT_FALSE(ka::ImageQuadTree().TriangleTouchesRegion({0, 0}, {1, 0}, {0, 1}));
}

} // namespace

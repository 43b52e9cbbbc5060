#include "materials/FresnelLensImages.h"

#include "model/Material.h"
#include "model/Model.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using Lines = QVector<QVector<QLineF>>;
using namespace ka::fresnel;

// The four sides of a w by h rectangle centred on the origin, one edge each.
Lines Rectangle(double w, double h)
{
    const QPointF a(-w / 2, -h / 2), b(w / 2, -h / 2), c(w / 2, h / 2), d(-w / 2, h / 2);
    return {{QLineF(a, b)}, {QLineF(b, c)}, {QLineF(c, d)}, {QLineF(d, a)}};
}

bool White(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == qRgba(255, 255, 255, 255);
}

TEST(FresnelLensImages, PictureSizeAndMaskOfAWideOutline)
{
    EXPECT_EQ(PixelsForMillimetres(60.0f), 708) << "60 / 25.4 x 300 = 708.66, truncated";
    EXPECT_EQ(PixelsForMillimetres(100.0f), 1181);
    const QImage mask = BuildMaskImage(Rectangle(60, 30), 708);
    ASSERT_EQ(mask.size(), QSize(708, 708));
    EXPECT_EQ(mask.format(), QImage::Format_ARGB32);
    // Full width; the 354 rows of the outline sit between rows 177 and 531.
    EXPECT_TRUE(White(mask, 0, 354) && White(mask, 707, 354));
    for (const int y : {180, 354, 528})
        EXPECT_TRUE(White(mask, 354, y)) << y;
    for (const int y : {0, 174, 534, 707})
        EXPECT_EQ(mask.pixel(354, y), qRgba(0, 0, 0, 255)) << y;
    int top = -1, bottom = -1;
    for (int y = 0; y < 708; ++y) {
        if (White(mask, 354, y)) {
            bottom = y;
            if (top < 0)
                top = y;
        }
    }
    EXPECT_LE(std::abs((top + bottom) - 707), 2) << "centred vertically: rows " << top << " to " << bottom;
}

TEST(FresnelLensImages, BoundsOfNoLinesAreTheInvertedBox)
{
    EXPECT_EQ(LinesBoundingRect({}), QRectF(100000, 100000, -200000, -200000));
    EXPECT_EQ(LinesBoundingRect({{}, {QLineF(-2, 1, 3, -4)}}), QRectF(-2, -4, 5, 5));
}

// F25: the outline is joined by its end points, not by the order the drawing stores it in.
TEST(FresnelLensImages, OutlinesGiveTheSameMaskWhateverTheirOrder)
{
    const Lines inOrder = Rectangle(40, 20);
    Lines reversedOrder = inOrder;
    std::reverse(reversedOrder.begin(), reversedOrder.end());
    // Shuffled, and two sides drawn the other way round.
    const Lines shuffled = {{inOrder[2][0]}, {QLineF(inOrder[0][0].p2(), inOrder[0][0].p1())}, {inOrder[3][0]},
                            {QLineF(inOrder[1][0].p2(), inOrder[1][0].p1())}};
    const Lines polyline = {{inOrder[0][0], inOrder[1][0], inOrder[2][0], inOrder[3][0]}};
    const Lines open = {{inOrder[0][0], inOrder[1][0], inOrder[2][0]}};
    const QImage reference = BuildMaskImage(inOrder, 300);
    struct Case { const char* name; Lines lines; };
    const Case cases[] = {{"reversed order", reversedOrder}, {"shuffled", shuffled},
                          {"one polyline", polyline}, {"open chain closed once", open}};
    for (const Case& c : cases) {
        EXPECT_EQ(OutlineLoops(c.lines).size(), 1) << c.name;
        EXPECT_TRUE(BuildMaskImage(c.lines, 300) == reference) << c.name;
    }
    EXPECT_EQ(OutlineLoops(polyline).first().size(), 4) << "a closed outline is not closed twice";
}

TEST(FresnelLensImages, ARingFillsOnlyBetweenItsLoops)
{
    Lines ring = Rectangle(60, 60);
    const Lines inner = Rectangle(30, 30);
    // The inner loop stored backwards and before the outer one's last side.
    ring.insert(3, {inner[3][0], inner[2][0], inner[1][0], inner[0][0]});
    EXPECT_EQ(OutlineLoops(ring).size(), 2);
    const QImage mask = BuildMaskImage(ring, 600);
    EXPECT_FALSE(White(mask, 300, 300)) << "the hole";
    EXPECT_TRUE(White(mask, 300, 75)) << "between the loops";
    EXPECT_TRUE(White(mask, 75, 300));
}

struct Normals
{
    ka::FloatImage material;
    QImage display;
};

Normals Cast(const QImage& mask, float degrees, float ox, float oy)
{
    Normals n;
    BuildNormalImage(mask, degrees, ox, oy, &n.material, &n.display);
    return n;
}

TEST(FresnelLensImages, CentreNormalPointsUpAndTheFallOffMirrors)
{
    const QImage mask = BuildMaskImage(Rectangle(60, 60), 708);
    const Normals n = Cast(mask, 180.0f, 0.0f, 0.0f);
    ASSERT_EQ(n.material.Size(), QSize(708, 708));
    EXPECT_EQ(n.material.Channels(), 2);
    EXPECT_EQ(n.material.Tag(), 1);
    EXPECT_EQ(n.display.size(), n.material.Size());
    EXPECT_EQ(n.display.pixel(354, 354), qRgba(127, 127, 255, 255));
    EXPECT_EQ(n.material.ConstPixel(354, 354)[0], 0.0f);
    EXPECT_EQ(n.material.ConstPixel(354, 354)[1], 0.0f);
    // Pairs within the sphere's radius (354 pixels) of the centre.
    for (const int d : {1, 40, 200, 340}) {
        for (const int y : {100, 354, 600}) {
            if (d * d + (y - 354) * (y - 354) >= 354 * 354)
                continue;
            const float* left = n.material.ConstPixel(354 - d, y);
            const float* right = n.material.ConstPixel(354 + d, y);
            EXPECT_NEAR(left[0], -right[0], 1e-6) << d << "," << y;
            EXPECT_NEAR(left[1], right[1], 1e-6) << d << "," << y;
            EXPECT_LT(left[0], 0.0f) << "left of the centre the surface leans left";
            EXPECT_EQ(qAlpha(n.display.pixel(354 - d, y)), 255);
        }
    }
}

TEST(FresnelLensImages, HitsMatchTheSphereAndCornersMiss)
{
    const QImage mask = BuildMaskImage(Rectangle(50, 50), 590);
    struct Case { float degrees, ox, oy; };
    std::mt19937 random(7);
    for (const Case& c : {Case{180, 0, 0}, Case{90, 0, 0}, Case{45, 60, -30}, Case{180, 20, 40}}) {
        const Normals n = Cast(mask, c.degrees, c.ox, c.oy);
        const float half = 295.0f;
        const float radius = (180.0f / c.degrees) * (std::hypot(c.ox, c.oy) + half);
        const float cx = half + c.ox, cy = half - c.oy;
        for (int i = 0; i < 400; ++i) {
            const int x = int(random() % 590), y = int(random() % 590);
            const float dx = x - cx, dy = y - cy;
            const float r2 = dx * dx + dy * dy;
            const float* p = n.material.ConstPixel(x, y);
            if (r2 > radius * radius * 1.0001f) {
                EXPECT_EQ(n.display.pixel(x, y), qRgba(128, 128, 255, 0)) << x << "," << y;
                EXPECT_EQ(p[0], 0.0f);
                continue;
            }
            if (r2 > radius * radius * 0.9999f)
                continue; // the rim, where single precision decides
            EXPECT_NEAR(p[0], dx / radius, 2e-4) << c.degrees << " " << x << "," << y;
            EXPECT_NEAR(p[1], dy / radius, 2e-4);
            const float nz = std::sqrt(1.0f - r2 / (radius * radius));
            EXPECT_NEAR(qBlue(n.display.pixel(x, y)), int((nz + 1.0f) * 0.5f * 255.0f), 1);
        }
    }
    // Square outline, 180 degrees, no offset: R is half the side, so the corners lie outside.
    const Normals flat = Cast(mask, 180.0f, 0.0f, 0.0f);
    for (const QPoint corner : {QPoint(3, 3), QPoint(586, 3), QPoint(3, 586), QPoint(586, 586)}) {
        EXPECT_EQ(qAlpha(flat.display.pixel(corner)), 0);
        EXPECT_EQ(flat.material.ConstPixel(corner.x(), corner.y())[1], 0.0f);
    }
    EXPECT_EQ(qAlpha(flat.display.pixel(295, 4)), 255) << "an edge's middle is within R";
}

TEST(FresnelLensImages, OffsetsMoveTheCentreAndOnlyPureWhiteCounts)
{
    QImage mask = BuildMaskImage(Rectangle(40, 40), 472);
    const Normals up = Cast(mask, 180.0f, 0.0f, 50.0f);
    // y upwards: the flat top of the cap is 50 rows above the middle.
    EXPECT_NEAR(up.material.ConstPixel(236, 186)[1], 0.0f, 1e-6);
    EXPECT_GT(up.material.ConstPixel(236, 236)[1], 0.0f);
    mask.setPixel(236, 236, qRgba(254, 255, 255, 255));
    const Normals grey = Cast(mask, 180.0f, 0.0f, 0.0f);
    EXPECT_EQ(grey.display.pixel(236, 236), qRgba(128, 128, 255, 0));
    EXPECT_EQ(grey.display.pixel(237, 236) >> 24, 255u);
}

TEST(FresnelLensImages, PreviewModelIsALitSquareWithTheNormalMap)
{
    const QImage mask = BuildMaskImage(Rectangle(20, 20), PixelsForMillimetres(20));
    const Normals n = Cast(mask, 180.0f, 0.0f, 0.0f);
    ka::Model model;
    model.materials.resize(3);
    BuildPreviewModel(model, n.material, 20.0f, 20.0f);
    ASSERT_EQ(model.meshes.size(), 1);
    ASSERT_EQ(model.nodes.size(), 2);
    ASSERT_EQ(model.materials.size(), 1);
    const ka::Mesh& mesh = model.meshes[0];
    EXPECT_EQ(mesh.vertices, (QVector<QVector3D>{{-10, 10, 0}, {10, 10, 0}, {10, -10, 0}, {-10, -10, 0}}));
    ASSERT_EQ(mesh.faces.FaceCount(), 2);
    EXPECT_EQ(QVector<uint>(mesh.faces.Face(0), mesh.faces.Face(0) + 3), (QVector<uint>{0, 3, 1}));
    EXPECT_EQ(QVector<uint>(mesh.faces.Face(1), mesh.faces.Face(1) + 3), (QVector<uint>{3, 2, 1}));
    EXPECT_EQ(mesh.tangents.size(), 4) << "tangents from texture channel 0";
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>{1});
    EXPECT_EQ(model.nodes[1].meshes, QVector<quint32>{0});
    const ka::Material& material = model.materials[0];
    EXPECT_EQ(material.Template(), 7);
    const ka::Material::ColourSource& bump = material.Source(ka::Material::Bump);
    EXPECT_TRUE(bump.textureenabled);
    EXPECT_EQ(bump.texturetype, 1);
    ASSERT_EQ(bump.texturevectorhdr.size(), 1);
    EXPECT_EQ(bump.texturevectorhdr[0].ConstBits(), n.material.ConstBits()) << "the map itself, shared";
    EXPECT_FLOAT_EQ(material.Source(ka::Material::Refraction).value, 0.145f);
    EXPECT_EQ(material.Source(ka::Material::Diffuse).colour, QColor(200, 200, 200));

    // A page before its map is composed: the quad takes the page's shape, the relief stays off.
    BuildPreviewModel(model, ka::FloatImage(), 30.0f, 20.0f);
    EXPECT_EQ(model.meshes[0].vertices, (QVector<QVector3D>{{-15, 10, 0}, {15, 10, 0}, {15, -10, 0}, {-15, -10, 0}}));
    EXPECT_FALSE(model.materials[0].Source(ka::Material::Bump).textureenabled);
    EXPECT_TRUE(model.materials[0].Source(ka::Material::Bump).texturevectorhdr.isEmpty());
    ClearPreviewModel(model);
    EXPECT_TRUE(model.materials.isEmpty() && model.nodes.isEmpty() && model.meshes.isEmpty());
}

} // namespace

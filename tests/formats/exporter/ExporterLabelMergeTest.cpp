#include "formats/exporter/ExporterUtils.h"

#include "geometry/primitives/Intersection.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/Progress.h"
#include "model/SurfaceTestModels.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

using ka::ExporterUtils;
using ka::Label;
using ka::Material;
using ka::Mesh;
using ka::Model;

// The base plane spans [0, 64]^2 and its texture is 64 x 64, so texel (x, y) names the world
// point (x, y) of the plane.
constexpr int kSide = 64;
constexpr float kLabelLift = 0.05f;

// One label over the base: the rectangle it covers, its picture and the texture coordinates at
// its lower left and upper right corners.
struct LabelSpec
{
    QRectF rect;
    QImage picture;
    QVector2D st0{0, 0};
    QVector2D st1{1, 1};
};

// Texel of picture i at (column, row): every texel tells where it was read from.
QImage CodedPicture(int width, int height, int tag, int alpha = 255)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            image.setPixel(column, row, qRgba(column, row, tag, alpha));
    return image;
}

// A grid over the label's rectangle whose inner lines run 0.75 inside its border: the texel
// window comes from where the label's vertices meet the base, so a label reaching past the
// base's edge still has vertices over it near that edge.
Mesh LabelPlane(const LabelSpec& spec)
{
    const auto fractions = [](double side) {
        return QVector<double>{0.0, 0.75 / side, 0.5, 1.0 - 0.75 / side, 1.0};
    };
    const QVector<double> fx = fractions(spec.rect.width());
    const QVector<double> fy = fractions(spec.rect.height());
    Mesh mesh;
    mesh.primitiveTypes = 4;
    QVector<QVector3D> coords;
    for (double v : fy) {
        for (double u : fx) {
            mesh.vertices.append(QVector3D(float(spec.rect.left() + u * spec.rect.width()),
                                           float(spec.rect.top() + v * spec.rect.height()), kLabelLift));
            mesh.normals.append(QVector3D(0, 0, 1));
            coords.append(QVector3D(spec.st0.x() + float(u) * (spec.st1.x() - spec.st0.x()),
                                    spec.st0.y() + float(v) * (spec.st1.y() - spec.st0.y()), 0.0f));
        }
    }
    ka::testing::AddCellTriangles(mesh, 4, 4, [](int i, int j) { return uint(j * 5 + i); });
    mesh.textureCoords.append(coords);
    mesh.numUVComponents.append(2);
    return mesh;
}

Material PictureMaterial(const QImage& picture)
{
    Material material;
    Material::ColourSource diffuse = material.Source(Material::Diffuse);
    diffuse.SetTexture(picture, 0);
    diffuse.textureenabled = true;
    material.SetSource(Material::Diffuse, diffuse);
    return material;
}

// Where the base and label meshes hang: all on the root; together under a moved and turned
// node; or the base under that node and the labels on the root, already in world coordinates.
enum class Placement { Root, SharedNode, LabelsInWorld };

QMatrix4x4 Moved()
{
    QMatrix4x4 m;
    m.translate(10, 0, 0);
    m.rotate(90, 0, 1, 0);
    return m;
}

struct PaintScene
{
    Model model;
    QVector<int> labelMeshes;

    PaintScene(const QVector<LabelSpec>& labels, Placement placement)
    {
        model.meshes.append(ka::testing::GridMesh(8, 8, QVector3D(0, 0, 0), QVector2D(kSide, kSide), true));
        model.materials.append(Material());
        for (const LabelSpec& spec : labels) {
            Mesh mesh = LabelPlane(spec);
            if (placement == Placement::LabelsInWorld) {
                for (QVector3D& v : mesh.vertices)
                    v = Moved().map(v);
                for (QVector3D& n : mesh.normals)
                    n = Moved().mapVector(n);
            }
            mesh.materialIndex = quint32(model.materials.size());
            model.materials.append(PictureMaterial(spec.picture));
            labelMeshes.append(model.meshes.size());
            model.meshes.append(mesh);
        }
        QVector<quint32> labelIndices;
        for (int m : labelMeshes)
            labelIndices.append(quint32(m));
        if (placement == Placement::Root) {
            ka::testing::AppendNode(model, QStringLiteral("root"), -1, QVector<quint32>{0} + labelIndices);
        } else {
            const int root = ka::testing::AppendNode(
                model, QStringLiteral("root"), -1,
                placement == Placement::LabelsInWorld ? labelIndices : QVector<quint32>());
            const int node = ka::testing::AppendNode(
                model, QStringLiteral("moved"), root,
                placement == Placement::SharedNode ? QVector<quint32>{0} + labelIndices : QVector<quint32>{0});
            model.nodes[node].transformation = Moved();
        }
        model.RebuildMeshTrees();
    }
};

QImage BaseColour()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    for (int row = 0; row < kSide; ++row)
        for (int x = 0; x < kSide; ++x)
            image.setPixel(x, row, qRgba(x * 3, row * 3, 250, 255));
    return image;
}

QImage BaseOpacity()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(qRgba(100, 100, 100, 255));
    return image;
}

// What a texel becomes, worked out from the rectangles alone: the topmost label whose picture
// holds the sample at the world point (x, y), read with rows running downwards.
bool ExpectedLabelTexel(const QVector<LabelSpec>& labels, int x, int y, QRgb& colour)
{
    bool found = false;
    for (const LabelSpec& spec : labels) {
        if (x <= spec.rect.left() || x >= spec.rect.right() || y <= spec.rect.top() || y >= spec.rect.bottom())
            continue;
        const double fx = (x - spec.rect.left()) / spec.rect.width();
        const double fy = (y - spec.rect.top()) / spec.rect.height();
        const double s = spec.st0.x() + fx * (spec.st1.x() - spec.st0.x());
        const double t = spec.st0.y() + fy * (spec.st1.y() - spec.st0.y());
        if (s < 0 || s >= 1 || t < 0 || t > 1)
            continue;
        const int column = int(s * spec.picture.width());
        const int row = std::max(0, spec.picture.height() - 1 - int(t * spec.picture.height()));
        const QRgb pixel = spec.picture.pixel(column, row);
        if (qAlpha(pixel) == 0)
            continue;
        colour = pixel;
        found = true;
    }
    return found;
}

void ExpectPainted(const QVector<LabelSpec>& labels, const QImage& colour, const QImage& opacity)
{
    const QImage base = BaseColour();
    int painted = 0;
    int wrong = 0;
    QString first;
    for (int y = 0; y < kSide; ++y) {
        const int row = kSide - 1 - y;
        for (int x = 0; x < kSide; ++x) {
            QRgb label = 0;
            const bool covered = ExpectedLabelTexel(labels, x, y, label);
            painted += covered ? 1 : 0;
            const QRgb wantColour = covered ? label : base.pixel(x, row);
            const QRgb wantOpacity = covered ? qRgba(255, 255, 255, 255) : qRgba(100, 100, 100, 255);
            if (colour.pixel(x, row) == wantColour && opacity.pixel(x, row) == wantOpacity)
                continue;
            if (wrong++ == 0)
                first = QStringLiteral("texel %1, %2: colour %3 (want %4), opacity %5 (want %6)")
                            .arg(x).arg(y).arg(colour.pixel(x, row), 0, 16).arg(wantColour, 0, 16)
                            .arg(opacity.pixel(x, row), 0, 16).arg(wantOpacity, 0, 16);
        }
    }
    EXPECT_EQ(wrong, 0) << first.toStdString();
    EXPECT_GT(painted, 0);
}

struct PaintCase
{
    const char* name;
    QVector<LabelSpec> labels;
};

TEST(ExporterLabelMerge, LabelsArePaintedTexelByTexelWhereTheyLie)
{
    const QVector<PaintCase> cases{
        {"one label", {{QRectF(10.5, 20.5, 20, 30), CodedPicture(20, 30, 1)}}},
        // Reaches past every side: the top and bottom rows are painted, the window runs outside.
        {"whole plane", {{QRectF(-0.5, -0.5, 65, 65), CodedPicture(65, 65, 2)}}},
        // Samples beyond s = 1 or below t = 0 lie outside the picture and keep the base.
        {"samples outside the picture", {{QRectF(10.5, 20.5, 20, 30), CodedPicture(10, 15, 3), {0, -1}, {2, 1}}}},
        // Where both cover a texel the later label wins.
        {"two labels",
         {{QRectF(4.5, 4.5, 30, 30), CodedPicture(30, 30, 4)}, {QRectF(20.5, 14.5, 30, 30), CodedPicture(30, 30, 5)}}},
        // Clear label texels leave the base colour and opacity as they were.
        {"half clear",
         {{QRectF(10.5, 20.5, 20, 30), [] {
               QImage picture = CodedPicture(20, 30, 6);
               for (int row = 0; row < 30; ++row)
                   for (int column = 0; column < 10; ++column)
                       picture.setPixel(column, row, qRgba(column, row, 6, 0));
               return picture;
           }()}}},
    };
    for (const PaintCase& paint : cases) {
        for (Placement placement : {Placement::Root, Placement::SharedNode, Placement::LabelsInWorld}) {
            SCOPED_TRACE(::testing::Message() << paint.name << ", placement " << int(placement));
            PaintScene scene(paint.labels, placement);
            QImage colour = BaseColour();
            QImage opacity = BaseOpacity();
            ASSERT_TRUE(ExporterUtils::PaintLabelsOntoTexture(colour, opacity, 0, scene.labelMeshes, scene.model,
                                                              nullptr));
            ASSERT_EQ(colour.size(), QSize(kSide, kSide));
            ExpectPainted(paint.labels, colour, opacity);
        }
    }
}

TEST(ExporterLabelMerge, OpaqueLabelMakesTheBaseOpaqueWithoutAnOpacityPicture)
{
    PaintScene scene({{QRectF(10.5, 20.5, 20, 30), CodedPicture(20, 30, 1)}}, Placement::Root);
    QImage colour(kSide, kSide, QImage::Format_ARGB32);
    colour.fill(qRgba(9, 9, 9, 40));
    QImage none;
    ASSERT_TRUE(ExporterUtils::PaintLabelsOntoTexture(colour, none, 0, scene.labelMeshes, scene.model, nullptr));
    EXPECT_TRUE(none.isNull());
    // A smaller opacity picture is painted where it has texels and nowhere beyond.
    QImage small(16, kSide, QImage::Format_ARGB32);
    small.fill(qRgba(100, 100, 100, 255));
    QImage again(kSide, kSide, QImage::Format_ARGB32);
    again.fill(qRgba(9, 9, 9, 40));
    ASSERT_TRUE(ExporterUtils::PaintLabelsOntoTexture(again, small, 0, scene.labelMeshes, scene.model, nullptr));
    EXPECT_EQ(small.pixel(12, kSide - 1 - 30), qRgba(255, 255, 255, 255));
    EXPECT_EQ(small.pixel(5, kSide - 1 - 30), qRgba(100, 100, 100, 255));
    EXPECT_EQ(again, colour);
    EXPECT_EQ(colour.pixel(20, kSide - 1 - 30), CodedPicture(20, 30, 1).pixel(9, 29 - 9));
    EXPECT_EQ(colour.pixel(5, 5), qRgba(9, 9, 9, 40));
}

TEST(ExporterLabelMerge, BaseMeshOnNoNodeOrCancelReportsFalse)
{
    PaintScene scene({{QRectF(10.5, 20.5, 20, 30), CodedPicture(20, 30, 1)}}, Placement::Root);
    QImage colour = BaseColour();
    QImage opacity = BaseOpacity();
    Model orphan = scene.model;
    orphan.nodes[0].meshes = {1};
    EXPECT_FALSE(ExporterUtils::PaintLabelsOntoTexture(colour, opacity, 0, scene.labelMeshes, orphan, nullptr));

    struct Cancelled : ka::Progress
    {
        bool cancelled() const override { return true; }
    } cancel;
    EXPECT_FALSE(ExporterUtils::PaintLabelsOntoTexture(colour, opacity, 0, scene.labelMeshes, scene.model, &cancel));
}

// The texel scan as written out: for every texel, the first face in list order whose texture
// triangle holds its coordinate.
QVector<int> ScannedFirstFaces(const Mesh& base, const QVector<int>& faces, const QRect& window, int width, int height)
{
    QVector<int> first;
    for (int y = window.top(); y <= window.bottom(); ++y) {
        for (int x = window.left(); x <= window.right(); ++x) {
            const QVector2D p(float(x) / float(width), float(y) / float(height));
            int found = -1;
            for (int face : faces) {
                const uint* c = base.faces.Face(face);
                const auto uv = [&](int k) {
                    return QVector2D(base.textureCoords[0][int(c[k])].x(), base.textureCoords[0][int(c[k])].y());
                };
                if (ka::PointInTriangle2D(p, uv(0), uv(1), uv(2))) {
                    found = face;
                    break;
                }
            }
            first.append(found);
        }
    }
    return first;
}

TEST(ExporterLabelMerge, FaceImageEqualsTheTexelScan)
{
    // 200 triangles of random texture corners (either winding, some reaching outside [0, 1]),
    // corners on texel corners included so that edges are met exactly.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-0.1f, 1.1f);
    std::uniform_int_distribution<int> grid(0, 64);
    Mesh base;
    base.primitiveTypes = 4;
    QVector<QVector3D> coords;
    for (int f = 0; f < 200; ++f) {
        for (int k = 0; k < 3; ++k) {
            const bool onGrid = f % 4 == 0;
            coords.append(onGrid ? QVector3D(float(grid(random)) / 64.0f, float(grid(random)) / 64.0f, 0)
                                 : QVector3D(spread(random), spread(random), 0));
            base.vertices.append(QVector3D());
        }
        base.faces.AddTriangle(uint(3 * f), uint(3 * f + 1), uint(3 * f + 2));
    }
    base.textureCoords.append(coords);
    QVector<int> faces(200);
    std::iota(faces.begin(), faces.end(), 0);
    const QRect window(QPoint(-1, -1), QPoint(64, 64));
    const QVector<int> image = ExporterUtils::FirstContainingFaces(base, faces, window, 64, 64);
    const QVector<int> scan = ScannedFirstFaces(base, faces, window, 64, 64);
    ASSERT_EQ(image.size(), scan.size());
    int covered = 0;
    for (int i = 0; i < scan.size(); ++i) {
        ASSERT_EQ(image[i], scan[i]) << "texel " << i % 66 - 1 << ", " << i / 66 - 1;
        covered += scan[i] >= 0 ? 1 : 0;
    }
    EXPECT_GT(covered, 1000);
}

TEST(ExporterLabelMerge, PreparationCoversEveryNodesMeshes)
{
    Model model;
    model.materials.append(Material());
    // Four nodes; the last carries a mesh without tangents, the first one without coordinates.
    model.meshes.append(ka::testing::GridMesh(2, 2, QVector3D(0, 0, 0), QVector2D(4, 4), false));
    model.meshes.append(ka::testing::GridMesh(2, 2, QVector3D(0, 0, 5), QVector2D(4, 4), true));
    const int root = ka::testing::AppendNode(model, QStringLiteral("root"), -1, {0});
    ka::testing::AppendNode(model, QStringLiteral("a"), root);
    ka::testing::AppendNode(model, QStringLiteral("b"), root);
    ka::testing::AppendNode(model, QStringLiteral("c"), root, {1});
    ASSERT_TRUE(model.meshes[1].tangents.isEmpty());
    ExporterUtils::PrepareModelForLabels(model);
    for (const Mesh& mesh : model.meshes) {
        ASSERT_FALSE(mesh.textureCoords.isEmpty());
        EXPECT_EQ(mesh.textureCoords[0].size(), mesh.vertices.size());
        EXPECT_EQ(mesh.tangents.size(), mesh.vertices.size());
        EXPECT_EQ(mesh.bitangents.size(), mesh.vertices.size());
    }
    EXPECT_EQ(model.meshes[0].numUVComponents.last(), 0u);
    EXPECT_TRUE(model.MeshTreesCurrent());
}

TEST(ExporterLabelMerge, BaseMeshesFollowBaseArtworkAndValidNodes)
{
    struct Case
    {
        const char* name;
        bool guides;
        bool listed;
        QVector<int> bases;
    };
    // Node 0 carries mesh 0 under base-artwork label 0; node 1 carries meshes 1 and 2 and is the
    // one node label 1 is applied to (listed: node 0 too).
    const QVector<Case> cases{
        {"plain base artwork", false, false, {0, 1}},
        {"shrink guides", true, false, {1}},
        {"shrink guides but applied", true, true, {0, 1}},
        {"base artwork and applied", false, true, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = ka::testing::SingleNodeModel({ka::testing::GridMesh(1, 1, {}, {1, 1}, true)});
        model.meshes.append(model.meshes[0]);
        model.meshes.append(model.meshes[0]);
        const int other = ka::testing::AppendNode(model, QStringLiteral("other"), 0, {1, 2});
        model.nodes[0].baseArtworkIndex = 0;
        Label artwork(QStringLiteral("Artwork"), 0, 10, 10);
        if (c.guides)
            artwork.shrinkGuides = {1.0f, 2.0f};
        if (c.listed)
            artwork.SetValidNodes({uint(model.nodes[0].Id())});
        Label applied(QStringLiteral("Front"), 0, 10, 10);
        applied.SetValidNodes({uint(model.nodes[other].Id())});
        model.labels = {artwork, applied};
        EXPECT_EQ(ExporterUtils::LabelBaseMeshes(model), c.bases);
    }
}

TEST(ExporterLabelMerge, ModelWithoutLabelsComesBackWithoutBaseArtwork)
{
    Model model = ka::testing::SingleNodeModel({ka::testing::GridMesh(2, 2, {}, {4, 4}, true)});
    ka::testing::AppendNode(model, QStringLiteral("child"), 0, {0});
    model.nodes[1].baseArtworkIndex = 3;
    const Model merged = ExporterUtils::MergeLabelsIntoBaseMeshes(model, 64, nullptr);
    EXPECT_TRUE(merged.labels.isEmpty());
    ASSERT_EQ(merged.nodes.size(), 2);
    for (const ka::Node& node : merged.nodes)
        EXPECT_EQ(node.baseArtworkIndex, -1);
    ASSERT_EQ(merged.meshes.size(), 1);
    EXPECT_EQ(merged.meshes[0].vertices, model.meshes[0].vertices);
    EXPECT_TRUE(merged.materials[0].Source(Material::Diffuse).texturevector.isEmpty());
}

TEST(ExporterLabelMerge, GlassRoughnessHalfBakesOpacity127)
{
    Material glass;
    glass.SetTemplate(Material::Glass);
    Material::ColourSource roughness = glass.Source(6);
    roughness.SetValue(0.5f);
    glass.SetSource(6, roughness);
    glass.SetSource(Material::Specular, Material::ColourSource(QColor(10, 20, 30)));
    QImage colour;
    QImage opacity;
    ExporterUtils::BakeFlatMaterialImages(8, glass, colour, opacity, false);
    EXPECT_EQ(opacity.pixel(3, 3), qRgba(127, 127, 127, 255));
    EXPECT_EQ(colour.pixel(3, 3), qRgba(10, 20, 30, 255));
    ExporterUtils::BakeFlatMaterialImages(8, glass, colour, opacity, true);
    EXPECT_EQ(colour.pixel(0, 7), qRgba(10, 20, 30, 127));
    EXPECT_EQ(opacity.pixel(0, 7), qRgba(255, 255, 255, 255));
}

// An open cylinder with one label at its front (+z) at mid height, on a blue material.
Model CylinderWithLabels(int labels = 1)
{
    Model model = ka::testing::SingleNodeModel({ka::testing::CylinderMesh(64, 40, 30.0f, 80.0f, true)});
    model.materials[0].SetSource(Material::Diffuse, Material::ColourSource(QColor(0, 0, 255)));
    const int node = model.nodes[0].Id();
    for (int l = 0; l < labels; ++l) {
        Label label(QStringLiteral("Front"), 0, 40, 30);
        const int face = 2 * ((20 - 8 * l) * 64 + 32);
        label.origin = Label::Origin(uint(node), uint(model.meshes[0].Id()), face, 1, 0, 0);
        label.up = QVector3D(0, 1, 0);
        label.SetValidNodes({uint(node)});
        label.labelFrontMaterial = PictureMaterial(CodedPicture(40, 30, 1));
        model.labels.append(label);
    }
    ExporterUtils::PrepareModelForLabels(model);
    return model;
}

// Per label, the cylinder's coordinates (u, v) of the label's centre: the front, at mid height
// and 8 rings lower for each further label.
QVector2D LabelCentre(int label)
{
    return QVector2D(0.5f, 0.5f - float(8 * label) / 40.0f);
}

QRgb MergedTexel(const QImage& image, const QVector2D& uv)
{
    return image.pixel(int(uv.x() * float(image.width())), image.height() - 1 - int(uv.y() * float(image.height())));
}

TEST(ExporterLabelMerge, MergedLabelLiesInTheBaseTextureTheRightWayUp)
{
    const Model model = CylinderWithLabels();
    const Model merged = ExporterUtils::MergeLabelsIntoBaseMeshes(model, 128, nullptr);
    ASSERT_EQ(merged.meshes.size(), 1);
    ASSERT_EQ(merged.nodes.size(), 1);
    EXPECT_EQ(merged.nodes[0].meshes, QVector<quint32>{0});
    EXPECT_TRUE(merged.labels.isEmpty());
    const QVector<QImage>& textures = merged.materials[0].Source(Material::Diffuse).texturevector;
    ASSERT_EQ(textures.size(), 1);
    const QImage& texture = textures[0];
    ASSERT_EQ(texture.size(), QSize(128, 128));

    // The label spans 40 x 30 of the cylinder's 188.5 around and 80 high.
    const float halfU = 20.0f / float(2.0 * M_PI * 30.0);
    const float halfV = 15.0f / 80.0f;
    int minX = 128, maxX = -1, minY = 128, maxY = -1;
    for (int row = 0; row < 128; ++row) {
        for (int x = 0; x < 128; ++x) {
            const QRgb texel = texture.pixel(x, row);
            if (qBlue(texel) == 255) {
                EXPECT_EQ(texel, qRgba(0, 0, 255, 255)) << x << ", " << row;
                continue;
            }
            ASSERT_EQ(qBlue(texel), 1) << x << ", " << row;
            const int y = 127 - row;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    EXPECT_NEAR(minX, 128 * (0.5f - halfU), 2.0f);
    EXPECT_NEAR(maxX, 128 * (0.5f + halfU), 2.0f);
    EXPECT_NEAR(minY, 128 * (0.5f - halfV), 2.0f);
    EXPECT_NEAR(maxY, 128 * (0.5f + halfV), 2.0f);
    // The picture's top row lands at the top of the label, its left column at its left.
    const QRgb top = MergedTexel(texture, LabelCentre(0) + QVector2D(0, halfV * 0.9f));
    const QRgb bottom = MergedTexel(texture, LabelCentre(0) - QVector2D(0, halfV * 0.9f));
    const QRgb left = MergedTexel(texture, LabelCentre(0) - QVector2D(halfU * 0.9f, 0));
    const QRgb right = MergedTexel(texture, LabelCentre(0) + QVector2D(halfU * 0.9f, 0));
    EXPECT_LE(qGreen(top), 3);
    EXPECT_GE(qGreen(bottom), 26);
    EXPECT_LE(qRed(left), 3);
    EXPECT_GE(qRed(right), 36);
}

TEST(ExporterLabelMerge, CancellingWhilePaintingAnyLabelGivesTheModelUnchanged)
{
    // The painting asks ten times per label; the 1st and the 11th ask fall into the first and
    // the second label.
    for (int cancelAt : {1, 11}) {
        SCOPED_TRACE(cancelAt);
        struct CancelAt : ka::Progress
        {
            int at = 0;
            mutable int asked = 0;
            bool cancelled() const override { return ++asked >= at; }
        } cancel;
        cancel.at = cancelAt;
        const Model model = CylinderWithLabels(2);
        const Model merged = ExporterUtils::MergeLabelsIntoBaseMeshes(model, 64, &cancel);
        EXPECT_EQ(cancel.asked, cancelAt);
        EXPECT_EQ(merged.labels.size(), 2);
        ASSERT_EQ(merged.meshes.size(), 1);
        EXPECT_EQ(merged.meshes[0].vertices, model.meshes[0].vertices);
        EXPECT_EQ(merged.materials.size(), model.materials.size());
        EXPECT_TRUE(merged.materials[0].Source(Material::Diffuse).texturevector.isEmpty());
    }
}

TEST(ExporterLabelMerge, BaseMeshesSharingAMaterialKeepEachOthersLabels)
{
    // Two cylinders on nodes of their own with the one blue material, a label at the front of
    // the first and at the back of the second.
    Model model = ka::testing::SingleNodeModel({});
    model.materials[0].SetSource(Material::Diffuse, Material::ColourSource(QColor(0, 0, 255)));
    for (int c = 0; c < 2; ++c) {
        Mesh mesh = ka::testing::CylinderMesh(64, 40, 30.0f, 80.0f, true);
        for (QVector3D& v : mesh.vertices)
            v += QVector3D(100.0f * float(c), 0, 0);
        model.meshes.append(mesh);
        const int node = ka::testing::AppendNode(model, QStringLiteral("cylinder"), 0, {quint32(c)});
        Label label(QStringLiteral("Label"), 0, 20, 20);
        label.origin = Label::Origin(uint(model.nodes[node].Id()), uint(mesh.Id()), 2 * (20 * 64 + (c == 0 ? 32 : 1)),
                                     1, 0, 0);
        label.up = QVector3D(0, 1, 0);
        label.SetValidNodes({uint(model.nodes[node].Id())});
        label.labelFrontMaterial = PictureMaterial(CodedPicture(20, 20, 1));
        model.labels.append(label);
    }
    ExporterUtils::PrepareModelForLabels(model);
    ASSERT_EQ(ExporterUtils::LabelBaseMeshes(model), (QVector<int>{0, 1}));
    const Model merged = ExporterUtils::MergeLabelsIntoBaseMeshes(model, 128, nullptr);
    const QImage& texture = merged.materials[0].Source(Material::Diffuse).texturevector.value(0);
    ASSERT_EQ(texture.size(), QSize(128, 128));
    EXPECT_EQ(qBlue(MergedTexel(texture, QVector2D(0.5f, 0.5f))), 1);
    EXPECT_EQ(qBlue(MergedTexel(texture, QVector2D(1.5f / 64.0f, 0.5f))), 1);
    EXPECT_EQ(qBlue(MergedTexel(texture, QVector2D(0.25f, 0.5f))), 255);
}

} // namespace

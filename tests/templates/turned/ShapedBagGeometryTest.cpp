// The shaped bag's geometry: its ring stack (flaps, interim and transition rings), the model swept
// through it and exported to STL for admesh and python3, the flat film layout measured on its
// scene, the label values pushed as real label commands, and the artwork mapping through the
// template framework's breakpoint remap.

#include "templates/turned/RingGeometry.h"
#include "templates/turned/ShapedBagGeometry.h"
#include "templates/turned/Spinner3DObject.h"

#include "document/Document.h"
#include "document/commands/AddLabel.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/Shape.h"
#include "templates/ShapeOutline.h"
#include "templates/TemplateFixtures.h"

#include "support/StlChecks.h"
#include "support/TestEnvironment.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include "view/MatPreview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ka::ShapedBagGeometry;
using ka::ShapedBagParameters;
using ka::Spinner3DObject;

ka::Shape BuiltIn(const char* name)
{
    ka::Shape shape;
    ka::LoadSingleObject(QStringLiteral(":/resource/%1.shp").arg(QLatin1String(name)), shape);
    return shape;
}

/// The built-in outlines in the dialog's places: vuraz for top, mid and base.
ka::ShapedBagOutlines DefaultOutlines()
{
    const ka::Shape vuraz = BuiltIn("vuraz");
    return ka::ShapedBagOutlines::From(vuraz, vuraz, vuraz, BuiltIn("gusset"), BuiltIn("pillow"));
}

/// An ellipse outline of that width and depth, run like the built-in shapes from +x towards +z.
QVector<QVector3D> EllipseOutline(float width, float depth)
{
    QVector<QVector3D> points;
    for (int i = 0; i <= 72; ++i) {
        const double a = 2.0 * M_PI * i / 72.0;
        points.append(QVector3D(float(0.5 * width * std::cos(a)), 0.0f, float(0.5 * depth * std::sin(a))));
    }
    points.last() = points.first();
    return points;
}

struct Built
{
    std::unique_ptr<ShapedBagGeometry> bag = std::make_unique<ShapedBagGeometry>();
    std::unique_ptr<ka::Model> model;
};

Built Build(const ShapedBagParameters& p, const ka::ShapedBagOutlines& outlines = DefaultOutlines())
{
    Built b;
    b.bag->SetParameters(p);
    b.bag->SetOutlines(outlines);
    QString error;
    b.model = b.bag->Rebuild(&error);
    EXPECT_TRUE(b.model) << error.toStdString();
    return b;
}

QVector<float> RingHeights(const ShapedBagGeometry& bag)
{
    QVector<float> heights;
    for (const Spinner3DObject* ring : bag.Rings())
        heights.append(ring->verticalPosition);
    return heights;
}

void ExpectNear(const QVector<float>& actual, const QVector<float>& expected, float tolerance, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (int i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
}

QVector<uint> TriangleIndices(const ka::Mesh& mesh)
{
    QVector<uint> indices;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* face = mesh.faces.Face(f);
        for (int k = 0; k < mesh.faces.FaceVertexCount(f); ++k)
            indices.append(face[k]);
    }
    return indices;
}

bool Finite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

/// The mesh invariants every section must keep.
void ExpectSoundMesh(const ka::Mesh& mesh, int index)
{
    EXPECT_EQ(mesh.name, QStringLiteral("Shaped Bag")) << index;
    EXPECT_EQ(mesh.primitiveTypes, 4u) << index;
    EXPECT_EQ(mesh.numUVComponents, (QVector<quint32>{2, 0})) << index;
    EXPECT_GT(mesh.faces.FaceCount(), 0) << index;
    EXPECT_EQ(mesh.faces.IndexCount() % 3, 0) << index;
    EXPECT_EQ(mesh.faces.FaceCount(3), mesh.faces.FaceCount()) << index;
    const QVector<uint> indices = TriangleIndices(mesh);
    for (uint i : indices)
        ASSERT_LT(int(i), mesh.vertices.size()) << index;
    ASSERT_EQ(mesh.normals.size(), mesh.vertices.size()) << index;
    ASSERT_EQ(mesh.textureCoords.size(), 1) << index;
    ASSERT_EQ(mesh.textureCoords[0].size(), mesh.vertices.size()) << index;
    for (int i = 0; i < mesh.vertices.size(); ++i) {
        ASSERT_TRUE(Finite(mesh.vertices[i]) && Finite(mesh.normals[i]) && Finite(mesh.textureCoords[0][i]))
            << index << " vertex " << i;
    }
}

double TriangleArea(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    return 0.5 * double(QVector3D::crossProduct(b - a, c - a).length());
}

// --- the ring stack --------------------------------------------------------------------------

TEST(ShapedBagGeometry, DefaultStackHeightsLengthsAndNoExtraRingsBetweenEqualOutlines)
{
    const ShapedBagParameters p;
    Built b = Build(p);
    const ShapedBagGeometry& bag = *b.bag;
    EXPECT_FLOAT_EQ(bag.ArtworkLength(), 165.0f);
    ExpectNear(RingHeights(bag), {0, 9.5f, 10, 20, 80, 140, 150, 150.5f, 160}, 1e-5f, "ring heights");
    EXPECT_EQ(bag.MidPointIndex(), 4);
    const QStringList names{"Pillow", "Pillow", "Pillow", "Base Shape", "Mid Shape", "Top Shape",
                            "Pillow", "Pillow", "Pillow"};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(bag.Rings()[i]->name, names[i]);

    // The base, mid and top rings take the bag's width and depth.
    for (int i = 3; i <= 5; ++i) {
        const QRectF box = bag.Rings()[i]->BoundingRect2D();
        EXPECT_NEAR(box.width(), 30.0, 1e-3) << i;
        EXPECT_NEAR(box.height(), 15.0, 1e-3) << i;
    }
    // Equal factors: no interim rings anywhere; transition rings only where the outline changes
    // (pillow flap to bag outline and back), 5 over those 10 mm.
    for (int i = 0; i < bag.Rings().size(); ++i) {
        const Spinner3DObject& ring = *bag.Rings()[i];
        EXPECT_TRUE(ring.ArcShapes().isEmpty()) << i;
        EXPECT_EQ(ring.InterimShapes().size(), (i == 2 || i == 5) ? 5 : 0) << i;
    }

    // The artwork width: the base outline's length at W x D, whatever the base factors are.
    ShapedBagParameters wide = p;
    wide.baseXScale = 1.5f;
    Built w = Build(wide);
    Spinner3DObject reference(DefaultOutlines().base, QVector3D(), QStringLiteral("r"), nullptr, 20.0f);
    reference.SetPath(ka::UniformSteps(ShapedBagGeometry::kDivisions));
    reference.SetScale(30.0f, 15.0f);
    const QVector<QVector3D> samples = reference.Points(false);
    double length = 0.0;
    for (int i = 1; i < samples.size(); ++i)
        length += double((samples[i] - samples[i - 1]).length());
    EXPECT_NEAR(w.bag->TopShapePathLength(), length, 1e-3);
    EXPECT_NEAR(bag.TopShapePathLength(), length, 1e-3);
    EXPECT_NEAR(w.bag->Rings()[3]->BoundingRect2D().width(), 45.0, 1e-3);

    // Identical outlines 1 m apart still give no transition rings.
    ShapedBagParameters tall = p;
    tall.height = 1200.0f;
    tall.contentsHeight = 1100.0f;
    Built t = Build(tall);
    for (int i = 3; i <= 4; ++i)
        EXPECT_TRUE(t.bag->Rings()[i]->InterimShapes().isEmpty()) << i;
    EXPECT_EQ(t.bag->Rings()[2]->InterimShapes().size(), 20);
}

TEST(ShapedBagGeometry, FlapRingsFoldAboutTheirHinge)
{
    struct Case
    {
        const char* what;
        int style;
        float bottomAngle, topAngle;
        QVector<float> heights;
        QVector<float> centreZ;
        QVector<float> sideAngles;
    } cases[] = {
        {"flat pillow", 0, 0, 0, {0, 9.5f, 10, 20, 80, 140, 150, 150.5f, 160}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"bottom folded", 0, 90, 0, {10, 9.5f, 10, 20, 80, 140, 150, 150.5f, 160}, {-10, -0.5f, 0, 0, 0, 0, 0, 0, 0},
         {90, 45, 0, 0, 0, 0, 0, 0, 0}},
        {"top folded", 0, 0, 90, {0, 9.5f, 10, 20, 80, 140, 150, 150.5f, 150}, {0, 0, 0, 0, 0, 0, 0, 0.5f, 10},
         {0, 0, 0, 0, 0, 0, 0, 45, 90}},
        {"glued", 2, 0, 0, {0, 1.5f, 2, 20, 80, 140, 158, 158.5f, 160}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ShapedBagParameters p;
        p.topFlapStyle = p.bottomFlapStyle = c.style;
        p.bottomFlapAngle = c.bottomAngle;
        p.topFlapAngle = c.topAngle;
        Built b = Build(p);
        const QVector<Spinner3DObject*>& rings = b.bag->Rings();
        ExpectNear(RingHeights(*b.bag), c.heights, 1e-4f, c.what);
        for (int i = 0; i < rings.size(); ++i) {
            EXPECT_NEAR(rings[i]->centre.x(), 0.0f, 1e-5f) << c.what << " " << i;
            EXPECT_NEAR(rings[i]->centre.z(), c.centreZ[i], 1e-4f) << c.what << " " << i;
            EXPECT_NEAR(rings[i]->Angle(false), c.sideAngles[i], 1e-4f) << c.what << " " << i;
        }
        // The swept bag follows its rings: a folded bottom flap lies up at its seal.
        ASSERT_TRUE(b.model);
        ka::AABoundingBox box;
        for (const ka::Mesh& mesh : b.model->meshes)
            box.AddPoints(mesh.vertices, 0, -1);
        if (c.bottomAngle == 90.0f)
            EXPECT_GT(box.minima.y(), 9.0f) << c.what;
        else
            EXPECT_NEAR(box.minima.y(), 0.0f, 1e-3f) << c.what;
        if (c.topAngle == 90.0f)
            EXPECT_LT(box.maxima.y(), 151.0f) << c.what;
        else
            EXPECT_NEAR(box.maxima.y(), 160.0f, 1e-3f) << c.what;
    }

    // Glued flaps taper to 90 % at the seals; gussets are 92.5 % wide and 0.5 deep.
    ShapedBagParameters glued;
    glued.topFlapStyle = glued.bottomFlapStyle = 2;
    Built g = Build(glued);
    EXPECT_NEAR(g.bag->Rings()[0]->BoundingRect2D().width(), 27.0, 1e-3);
    EXPECT_NEAR(g.bag->Rings()[1]->BoundingRect2D().width(), 30.0, 1e-3);
    EXPECT_NEAR(g.bag->Rings()[8]->BoundingRect2D().height(), 13.5, 1e-3);
    ShapedBagParameters gusset;
    gusset.topFlapStyle = gusset.bottomFlapStyle = 1;
    Built s = Build(gusset);
    EXPECT_EQ(s.bag->Rings()[0]->name, QStringLiteral("Gusset"));
    EXPECT_NEAR(s.bag->Rings()[0]->BoundingRect2D().width(), 27.75, 1e-3);
    EXPECT_NEAR(s.bag->Rings()[0]->BoundingRect2D().height(), 0.5, 1e-3);
}

/// The extra rings a ring holds, with their widths and heights.
void ExpectMonotonicRings(const QVector<Spinner3DObject*>& rings, float fromY, float toY, float fromWidth,
                          float toWidth, bool depth, const char* what)
{
    ASSERT_GE(rings.size(), 10) << what;
    float lastY = fromY, lastSize = fromWidth;
    const bool rising = toWidth > fromWidth;
    for (const Spinner3DObject* ring : rings) {
        const QRectF box = ring->BoundingRect2D();
        const float size = float(depth ? box.height() : box.width());
        EXPECT_GT(ring->verticalPosition, lastY) << what;
        EXPECT_LT(ring->verticalPosition, toY) << what;
        if (rising)
            EXPECT_GE(size, lastSize - 1e-3f) << what << " at " << ring->verticalPosition;
        else
            EXPECT_LE(size, lastSize + 1e-3f) << what << " at " << ring->verticalPosition;
        EXPECT_GE(size, std::min(fromWidth, toWidth) - 1e-3f) << what;
        EXPECT_LE(size, std::max(fromWidth, toWidth) + 1e-3f) << what;
        lastY = ring->verticalPosition;
        lastSize = size;
    }
}

TEST(ShapedBagGeometry, InterimRingsFollowTheScaledMid)
{
    {
        ShapedBagParameters p;
        p.midXScale = 1.5f;
        Built b = Build(p);
        const QVector<Spinner3DObject*>& rings = b.bag->Rings();
        ExpectMonotonicRings(rings[3]->ArcShapes(), 20, 80, 30, 45, false, "width up");
        ExpectMonotonicRings(rings[4]->ArcShapes(), 80, 140, 45, 30, false, "width down");
        // Rings with interim rings take no transition rings.
        EXPECT_TRUE(rings[3]->InterimShapes().isEmpty());
        EXPECT_TRUE(rings[4]->InterimShapes().isEmpty());
        ASSERT_TRUE(b.model);
        EXPECT_NEAR(ka::AABoundingBox(b.model->meshes[0].vertices, 0, -1).Size().x(), 45.0f, 0.05f);
    }
    {
        // Depth follows the depth curve, which also passes through the thin flap rings: it may
        // swing a little past the mid ring's depth but stays near it.
        ShapedBagParameters p;
        p.midYScale = 1.5f;
        Built b = Build(p);
        const QVector<Spinner3DObject*>& rings = b.bag->Rings();
        for (int r : {3, 4}) {
            ASSERT_GE(rings[r]->ArcShapes().size(), 10) << r;
            for (const Spinner3DObject* ring : rings[r]->ArcShapes()) {
                EXPECT_GT(ring->BoundingRect2D().height(), 15.0 - 1e-3);
                EXPECT_LT(ring->BoundingRect2D().height(), 22.5 * 1.02);
                EXPECT_NEAR(ring->BoundingRect2D().width(), 30.0, 1e-3);
            }
        }
        ASSERT_TRUE(b.model);
        EXPECT_NEAR(ka::AABoundingBox(b.model->meshes[0].vertices, 0, -1).Size().z(), 22.5f, 0.5f);
    }

    // The mid ring is found on the curve by distance: a curve that misses it by rounding still
    // gives the rings, and a curve with nothing between the rings gives none (and no division).
    ShapedBagParameters p;
    p.midXScale = 1.5f;
    Built b = Build(p);
    ShapedBagGeometry& bag = *b.bag;
    const int expectedBase = bag.Rings()[3]->ArcShapes().size();
    const int expectedMid = bag.Rings()[4]->ArcShapes().size();
    QVector<QVector2D> depthCurve = bag.DepthCurve(), widthCurve = bag.WidthCurve();
    ASSERT_EQ(depthCurve.size(), 4 * 24 + 1);
    const QRectF mid = bag.Rings()[4]->BoundingRect2D();
    const int k = ShapedBagGeometry::NearestCurveIndex(depthCurve, QVector2D(float(mid.top()), 80.0f));
    EXPECT_EQ(k, 48);
    depthCurve[k] += QVector2D(1e-6f, 1e-6f);
    EXPECT_EQ(ShapedBagGeometry::NearestCurveIndex(depthCurve, QVector2D(float(mid.top()), 80.0f)), k);
    bag.AddInterimShapesAlong(depthCurve, widthCurve);
    EXPECT_EQ(bag.Rings()[3]->ArcShapes().size(), expectedBase);
    EXPECT_EQ(bag.Rings()[4]->ArcShapes().size(), expectedMid);

    QVector<QVector2D> bare, bareWidth;
    for (int i = 2; i <= 6; ++i) {
        const QRectF box = bag.Rings()[i]->BoundingRect2D();
        bare.append(QVector2D(float(box.top()), bag.Rings()[i]->verticalPosition));
        bareWidth.append(QVector2D(float(box.left()), bag.Rings()[i]->verticalPosition));
    }
    bag.AddInterimShapesAlong(bare, bareWidth);
    EXPECT_TRUE(bag.Rings()[3]->ArcShapes().isEmpty());
    EXPECT_TRUE(bag.Rings()[4]->ArcShapes().isEmpty());
    EXPECT_EQ(ShapedBagGeometry::NearestCurveIndex({}, QVector2D()), -1);
}

// --- the model -------------------------------------------------------------------------------

TEST(ShapedBagGeometry, ModelRecordsSectionsAndSealMapping)
{
    for (int style : {0, 1, 2}) {
        ShapedBagParameters p;
        p.topFlapStyle = p.bottomFlapStyle = style;
        Built b = Build(p);
        ASSERT_TRUE(b.model);
        const ka::Model& model = *b.model;
        EXPECT_EQ(model.metadata.name, QStringLiteral("ZUNO Shaped Bag"));
        EXPECT_TRUE(model.metadata.filename.isEmpty());
        const int meshes = style == 2 ? 3 : 1;
        ASSERT_EQ(model.meshes.size(), meshes);
        ASSERT_EQ(model.nodes.size(), meshes + 1);
        EXPECT_EQ(model.rootNode, 0);
        EXPECT_EQ(model.nodes[0].name, QStringLiteral("Root"));
        EXPECT_EQ(model.materials.size(), 1);
        for (int i = 0; i < meshes; ++i) {
            ExpectSoundMesh(model.meshes[i], i);
            EXPECT_EQ(model.nodes[0].children[i], quint32(i + 1));
            EXPECT_EQ(model.nodes[i + 1].name, QStringLiteral("Shape Mesh #%1").arg(i));
            EXPECT_EQ(model.nodes[i + 1].meshes, QVector<quint32>{quint32(i)});
            EXPECT_EQ(b.bag->Sections()[i].meshIndex, i);
            EXPECT_EQ(b.bag->Sections()[i].name, QStringLiteral("Shape Bag Artwork %1").arg(i));
            EXPECT_GT(b.bag->Sections()[i].artworkHeight, 0.0f);
        }
        ASSERT_EQ(b.bag->Sections().size(), meshes);
        if (style != 2) {
            EXPECT_FALSE(b.bag->MapSealUVs(*b.model));
            continue;
        }
        // Body first (between the rings next to the seals), then the bottom and the top seal.
        const float spans[3][2] = {{1.5f, 158.5f}, {0.0f, 1.5f}, {158.5f, 160.0f}};
        for (int i = 0; i < 3; ++i) {
            const ka::AABoundingBox box(model.meshes[i].vertices, 0, -1);
            EXPECT_NEAR(box.minima.y(), spans[i][0], 1e-3f) << i;
            EXPECT_NEAR(box.maxima.y(), spans[i][1], 1e-3f) << i;
        }
        ka::Model mapped = model;
        ASSERT_TRUE(b.bag->MapSealUVs(mapped));
        for (int m = 1; m <= 2; ++m) {
            const ka::Mesh& seal = mapped.meshes[m];
            const QRectF box = ka::PointsBoundingRectXZ(seal.vertices);
            for (int i = 0; i < seal.vertices.size(); ++i) {
                const QVector3D uv = seal.textureCoords[0][i];
                ASSERT_GE(uv.x(), -1e-6f);
                ASSERT_LE(uv.x(), 1.0f + 1e-6f);
                ASSERT_GE(uv.y(), -1e-6f);
                ASSERT_LE(uv.y(), 1.0f + 1e-6f);
                EXPECT_NEAR(uv.x(), (seal.vertices[i].x() - box.left()) / box.width(), 1e-5);
                EXPECT_NEAR(uv.y(), (seal.vertices[i].z() - box.top()) / box.height(), 1e-5);
                EXPECT_EQ(uv.z(), model.meshes[m].textureCoords[0][i].z());
            }
        }
        EXPECT_EQ(mapped.meshes[0].textureCoords, model.meshes[0].textureCoords);

        // A seal without extent across is mapped to the middle, never to NaN.
        ka::Model flat = model;
        for (QVector3D& v : flat.meshes[1].vertices)
            v.setX(3.0f);
        ASSERT_TRUE(b.bag->MapSealUVs(flat));
        for (const QVector3D& uv : flat.meshes[1].textureCoords[0])
            ASSERT_EQ(uv.x(), 0.5f);
    }

    // NaN in the reference copy becomes 0; a triangle list that is not whole is refused.
    ka::Model nan;
    nan.meshes.append(ka::Mesh(0));
    const float q = std::numeric_limits<float>::quiet_NaN();
    nan.meshes[0].textureCoords = {{QVector3D(q, 0.25f, q), QVector3D(0.5f, q, 1.0f)}};
    EXPECT_EQ(ShapedBagGeometry::ReferenceUVs(nan), (QVector<QVector3D>{{0, 0.25f, 0}, {0.5f, 0, 1}}));
    ka::Mesh kept(0);
    kept.name = QStringLiteral("kept");
    EXPECT_FALSE(ka::SweepSectionMesh(QStringLiteral("x"), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                      {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{}, {}, {}, {}}, {0, 1, 2, 3},
                                      kept));
    EXPECT_EQ(kept.name, QStringLiteral("kept"));
}

TEST(ShapedBagGeometry, ExportedBagIsSoundForAdmeshAndItsAreaAddsUp)
{
    ShapedBagParameters p;
    p.midXScale = 1.5f;
    ka::ShapedBagOutlines outlines = DefaultOutlines();
    outlines.top = EllipseOutline(30, 15);
    Built b = Build(p, outlines);
    ASSERT_TRUE(b.model);
    const ka::Mesh& body = b.model->meshes[0];
    double area = 0.0;
    const QVector<uint> indices = TriangleIndices(body);
    for (int i = 0; i + 2 < indices.size(); i += 3)
        area += TriangleArea(body.vertices[int(indices[i])], body.vertices[int(indices[i + 1])],
                             body.vertices[int(indices[i + 2])]);
    // A bag of about 2 (W + D) round and H tall.
    EXPECT_GT(area, 0.8 * 90.0 * 160.0);
    EXPECT_LT(area, 1.6 * 90.0 * 160.0);

    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("shapedbag"));
    const QString stl = folder + QStringLiteral("/bag.stl");
    auto project = QSharedPointer<ka::Document>::create(false);
    int index = -1;
    project->AddModel(*b.model, &index);
    ASSERT_EQ(project->ExportStl(stl), ka::Document::ExportDone);
    ka::testing::KeepArtifact(stl);

    ASSERT_TRUE(ka::testing::HaveTool(QStringLiteral("admesh"))) << "admesh is needed to check the exported STL";
    const ka::testing::AdmeshReport report = ka::testing::RunAdmesh(stl);
    EXPECT_EQ(report.facets, body.faces.FaceCount()) << report.output.toStdString();
    const QRegularExpressionMatch degenerate =
        QRegularExpression(QStringLiteral("Degenerate facets\\s*:\\s*(\\d+)")).match(report.output);
    ASSERT_TRUE(degenerate.hasMatch()) << report.output.toStdString();
    EXPECT_EQ(degenerate.captured(1).toInt(), 0) << report.output.toStdString();

    // The file's triangles summed by python3, independently of the program.
    const QString script = QStringLiteral(
        "import struct,sys,math,re\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "n=struct.unpack_from('<I',d,80)[0] if len(d)>=84 else -1\n"
        "if len(d)==84+50*n:\n"
        "  t=[struct.unpack_from('<12f',d,84+50*i)[3:] for i in range(n)]\n"
        "else:\n"
        "  f=[float(x) for g in re.findall(rb'vertex\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)',d) for x in g]\n"
        "  t=[f[i:i+9] for i in range(0,len(f),9)]\n"
        "a=0.0\n"
        "for v in t:\n"
        "  p,q,r=v[0:3],v[3:6],v[6:9]\n"
        "  u=[q[k]-p[k] for k in range(3)]\n"
        "  w=[r[k]-p[k] for k in range(3)]\n"
        "  c=[u[1]*w[2]-u[2]*w[1],u[2]*w[0]-u[0]*w[2],u[0]*w[1]-u[1]*w[0]]\n"
        "  a+=0.5*math.sqrt(c[0]*c[0]+c[1]*c[1]+c[2]*c[2])\n"
        "print(repr(a))\n");
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, stl}, &output), 0)
        << output.toStdString();
    bool ok = false;
    const double fileArea = output.trimmed().toDouble(&ok);
    ASSERT_TRUE(ok) << output.toStdString();
    EXPECT_NEAR(fileArea / area, 1.0, 1e-4);
}

// --- layout and labels -----------------------------------------------------------------------

TEST(ShapedBagGeometry, LayoutGuidesAndMarkerByRearSealAndPosition)
{
    struct Case
    {
        const char* what;
        int style, position, flaps;
        float R;
        int width, code;
        QVector<float> vertical;
        double markerX, markerWidth;
    } cases[] = {
        {"defaults", 0, 0, 0, 10, 110, 1, {10, 100, 20, 30, 45, 75, 90}, 0, 10},
        {"lap seal ET right", 5, 0, 0, 10, 100, 6, {10, 90, 20, 35, 65, 80}, 90, 10},
        {"std fin ET right", 1, 0, 0, 10, 110, 2, {10, 100, 20, 35, 65, 80, 100}, 100, 10},
        {"offset fin ET left", 2, 0, 0, 10, 110, 3, {10, 100, 25, 40, 70, 85, 20}, 0, 10},
        {"offset fin ET right", 3, 0, 0, 10, 110, 4, {10, 100, 25, 40, 70, 85, 90}, 100, 10},
        {"no rear seal", 0, 0, 0, 0, 90, 0, {0, 90, 15, 30, 60, 75}, 90, 0},
        {"left", 0, 1, 0, 10, 110, 1, {10, 30, 45, 75, 90}, 0, 10},
        {"right", 0, 2, 0, 10, 110, 1, {10, 25, 55, 70, 90}, 0, 10},
        {"glued", 0, 0, 2, 10, 110, 1, {10, 100, 20, 30, 45, 75, 90}, 0, 10},
    };
    for (const Case& c : cases) {
        ShapedBagParameters p;
        p.rearSealType = c.style + 1;
        p.rearSealOffsetPosition = c.position == 1 ? 0.25f : c.position == 2 ? -0.25f : 0.0f;
        p.rearSealWidth = c.R;
        p.topFlapStyle = p.bottomFlapStyle = c.flaps;
        ShapedBagGeometry bag;
        bag.SetParameters(p);
        const ka::ShapedBagLayout layout = bag.CreateLayout();
        EXPECT_EQ(layout.width, c.width) << c.what;
        EXPECT_EQ(layout.rearSealCode, c.code) << c.what;
        ExpectNear(layout.verticalGuides, c.vertical, 1e-4f, c.what);
        if (c.flaps == 2)
            EXPECT_TRUE(layout.horizontalGuides.isEmpty()) << c.what;
        else
            ExpectNear(layout.horizontalGuides, {10, 22.5f, 142.5f, 155}, 1e-4f, c.what);

        // What the layout view shows, measured on its scene.
        QGraphicsScene scene;
        ka::ShapedBagGeometry::DrawLayout(scene, layout);
        EXPECT_EQ(scene.backgroundBrush().color(), QColor(240, 240, 240));
        QVector<double> across, along;
        QRectF film, marker;
        for (QGraphicsItem* item : scene.items(Qt::AscendingOrder)) {
            EXPECT_FALSE(item->isEnabled()) << c.what;
            if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item)) {
                if (line->line().dx() == 0.0) {
                    EXPECT_EQ(line->pen().color(), QColor(Qt::black));
                    EXPECT_EQ(line->zValue(), 5.0);
                    EXPECT_EQ(line->line().length(), double(layout.length));
                    across.append(line->line().x1());
                } else {
                    EXPECT_EQ(line->pen().color(), QColor(0, 255, 0));
                    EXPECT_EQ(line->zValue(), 2.0);
                    EXPECT_EQ(line->line().length(), double(c.width));
                    along.append(line->line().y1());
                }
            } else if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item)) {
                (rect->brush().color() == QColor(Qt::white) ? film : marker) = rect->rect();
            }
        }
        EXPECT_EQ(film, QRectF(0, 0, c.width, double(layout.length))) << c.what;
        EXPECT_EQ(marker, QRectF(c.markerX, 165.0 / 2.0 - 4.0, c.markerWidth, 8.0)) << c.what;
        EXPECT_EQ(across.size(), c.vertical.size()) << c.what;
        EXPECT_EQ(along.size(), layout.horizontalGuides.size()) << c.what;

        if (c.position == 0 && c.style == 0 && c.R > 0 && c.flaps == 0) {
            QImage image(4 * c.width, 4 * 165, QImage::Format_RGB32);
            QPainter painter(&image);
            scene.render(&painter);
            painter.end();
            const QString file = ka::testing::MakeTempFolder(QStringLiteral("shapedbag")) + "/layout.png";
            image.save(file);
            ka::testing::KeepArtifact(file);
            // The marker's middle is black, the film between guides white.
            EXPECT_EQ(image.pixelColor(2 * 4 + 2, 4 * 165 / 2), QColor(Qt::black));
            EXPECT_EQ(image.pixelColor(4 * 60, 4 * 60), QColor(Qt::white));
        }
    }

    ShapedBagParameters lap;
    lap.rearSealType = 6;
    ShapedBagGeometry bag;
    bag.SetParameters(lap);
    EXPECT_EQ(bag.CutoutMaskWidth(), 100);
    lap.rearSealType = 1;
    bag.SetParameters(lap);
    EXPECT_EQ(bag.CutoutMaskWidth(), 90);
}

TEST(ShapedBagGeometry, LabelArgumentsBecomeRealLabels)
{
    for (int style : {0, 2}) {
        ShapedBagParameters p;
        p.topFlapStyle = p.bottomFlapStyle = style;
        Built b = Build(p);
        ASSERT_TRUE(b.model);
        ka::ShapedBagLayout layout = b.bag->CreateLayout();
        layout.length = 164.7f;
        const QVector<ka::ShapedBagLabel> labels = b.bag->LabelArguments(layout);
        ASSERT_EQ(labels.size(), style == 2 ? 3 : 1);
        const ka::ShapedBagLabel& main = labels[0];
        EXPECT_EQ(main.name, QStringLiteral("Main Artwork"));
        EXPECT_EQ(main.kind, 5);
        EXPECT_EQ(main.nodeIndex, 1);
        EXPECT_EQ(main.width, 110.0f);
        EXPECT_EQ(main.height, style == 2 ? 157.0f : 164.0f);
        EXPECT_EQ(main.horizGuides, layout.horizontalGuides);
        EXPECT_EQ(main.vertGuides, layout.verticalGuides);
        EXPECT_EQ(main.rearFlapSize, 10.0f);
        EXPECT_EQ(main.rearFlapType, 1);

        auto project = QSharedPointer<ka::Document>::create(false);
        int index = -1;
        project->AddModel(*b.model, &index);
        const ka::Model& added = project->models[index];
        for (const ka::ShapedBagLabel& l : labels) {
            ka::AddLabel command(project, index, l.name, l.kind, {uint(added.nodes[l.nodeIndex].Id())}, l.overlapRight,
                                 l.width, l.height, l.gapJumpingDistance, l.rearFlapSize, l.rearFlapType,
                                 l.rearFlapOffset, l.artworkHeightOffset, l.templateWidth, l.templateHeight,
                                 l.templateDepth, l.longLapSize, l.horizGuides, l.vertGuides, l.cartonGuides,
                                 l.shrinkGuides);
            command.redo();
        }
        const QVector<ka::Label>& made = project->models[index].labels;
        ASSERT_EQ(made.size(), labels.size());
        EXPECT_EQ(made[0].validNodes, QVector<quint32>{quint32(added.nodes[1].Id())});
        EXPECT_EQ(added.nodes[1].meshes, QVector<quint32>{0});
        if (style != 2)
            continue;
        const QStringList names{"Base Artwork", "Top Artwork"};
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(made[i].name, names[i - 1]);
            EXPECT_EQ(labels[i].kind, 1);
            EXPECT_EQ(labels[i].width, 30.0f);
            EXPECT_EQ(labels[i].height, 15.0f);
            EXPECT_EQ(made[i].validNodes, QVector<quint32>{quint32(added.nodes[i + 1].Id())});
            // The seal ring's outline, four floats a line about the middle of its box.
            const QVector<float>& lines = labels[i].cartonGuides;
            EXPECT_EQ(made[i].cartonGuides, lines);
            ASSERT_EQ(lines.size(), 4 * ShapedBagGeometry::kDivisions);
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
            for (int k = 0; k < lines.size(); k += 2) {
                minX = std::min(minX, lines[k]), maxX = std::max(maxX, lines[k]);
                minY = std::min(minY, lines[k + 1]), maxY = std::max(maxY, lines[k + 1]);
            }
            EXPECT_NEAR(maxX - minX, 30.0f, 1e-3f);
            EXPECT_NEAR(minX + maxX, 0.0f, 1e-3f);
            EXPECT_NEAR(maxY - minY, 15.0f, 1e-3f);
            EXPECT_NEAR(minY + maxY, 0.0f, 1e-3f);
        }
    }
}

// --- artwork mapping -------------------------------------------------------------------------

TEST(ShapedBagGeometry, ArtworkMappingPutsEveryRingOnItsFilmHeight)
{
    const ShapedBagParameters p;
    Built b = Build(p);
    ASSERT_TRUE(b.model);
    const ShapedBagGeometry& bag = *b.bag;
    ExpectNear(bag.NormalisedShapeHeights(),
               {0, 9.5f / 160, 10.0f / 160, 20.0f / 160, 0.5f, 140.0f / 160, 150.0f / 160, 150.5f / 160, 1}, 1e-6f,
               "heights");
    ExpectNear(bag.ArtworkPositions(), {0, 9.5f, 10, 22.5f, 82.5f, 142.5f, 155, 155.5f, 165}, 1e-4f, "positions");

    // The template framework's remap from the ring heights to the film positions.
    auto document = QSharedPointer<ka::Document>::create(false);
    ka::testing::TestTemplate base(document);
    base.m_model = new ka::Model(*b.model);
    base.m_baseMeshIndex = 0;
    base.m_uvReferencePositions = ShapedBagGeometry::ReferenceUVs(*b.model);
    base.m_modelBreaks2 = bag.NormalisedShapeHeights();
    base.m_textureBreaks2 = bag.ArtworkPositions();
    base.UpdateVerticalUVLayout(bag.ArtworkLength());
    const ka::Mesh& mesh = base.m_model->meshes[0];
    const float L = 165.0f;
    int onBase = 0, onTop = 0, onMid = 0;
    for (int i = 0; i < mesh.vertices.size(); ++i) {
        const float y = mesh.vertices[i].y(), v = mesh.textureCoords[0][i].y();
        ASSERT_GE(v, -1e-6f);
        ASSERT_LE(v, 1.0f + 1e-6f);
        if (std::abs(y - 20.0f) < 1e-4f) {
            EXPECT_NEAR(v, 22.5f / L, 1e-4f);
            ++onBase;
        } else if (std::abs(y - 140.0f) < 1e-4f) {
            EXPECT_NEAR(v, 142.5f / L, 1e-4f);
            ++onTop;
        } else if (std::abs(y - 80.0f) < 1e-4f) {
            EXPECT_NEAR(v, 82.5f / L, 1e-4f);
            ++onMid;
        } else if (y > 20.0f && y < 140.0f) {
            // The contents zone is spread evenly over its film.
            EXPECT_NEAR(v, (22.5f + (y - 20.0f)) / L, 1e-4f) << y;
        }
    }
    EXPECT_GT(onBase, 0);
    EXPECT_GT(onTop, 0);
    EXPECT_GT(onMid, 0);

    // The film's guides (measured from its top edge) fall on the rings that bound the contents.
    const ka::ShapedBagLayout layout = bag.CreateLayout();
    ASSERT_EQ(layout.horizontalGuides.size(), 4);
    EXPECT_NEAR(L * (1.0f - 142.5f / L), layout.horizontalGuides[1], 1e-3f);
    EXPECT_NEAR(L * (1.0f - 22.5f / L), layout.horizontalGuides[2], 1e-3f);

    // The mapped body drawn over the film, for a look.
    QGraphicsScene scene;
    ShapedBagGeometry::DrawLayout(scene, layout);
    const int scale = 4;
    QImage image(scale * layout.width, int(scale * L), QImage::Format_RGB32);
    QPainter painter(&image);
    scene.render(&painter);
    painter.setPen(QPen(QColor(255, 0, 0, 96), 0));
    const QVector<uint> indices = TriangleIndices(mesh);
    for (int i = 0; i + 2 < indices.size(); i += 3) {
        QPolygonF triangle;
        for (int k = 0; k < 3; ++k) {
            const QVector3D uv = mesh.textureCoords[0][int(indices[i + k])];
            triangle << QPointF(double(uv.x()) * image.width(), (1.0 - double(uv.y())) * image.height());
        }
        painter.drawPolygon(triangle);
    }
    painter.end();
    const QString file = ka::testing::MakeTempFolder(QStringLiteral("shapedbag")) + "/mapped.png";
    image.save(file);
    ka::testing::KeepArtifact(file);
}

// The program's own preview, through OpenGL, shows the film the right way up: a film whose top
// (top seal and upper slant) is red, contents green and bottom blue puts red at the top of the bag.
TEST(ShapedBagGeometry, PreviewShowsTheFilmTheRightWayUp)
{
    Built b = Build(ShapedBagParameters());
    ASSERT_TRUE(b.model);
    const ShapedBagGeometry& bag = *b.bag;
    const ka::ShapedBagLayout layout = bag.CreateLayout();
    QImage film(4 * layout.width, int(4 * layout.length), QImage::Format_ARGB32);
    {
        QPainter p(&film);
        const double k = 4.0;
        p.fillRect(QRectF(0, 0, film.width(), k * layout.horizontalGuides[1]), QColor(220, 30, 30));
        p.fillRect(QRectF(0, k * layout.horizontalGuides[1], film.width(),
                          k * (layout.horizontalGuides[2] - layout.horizontalGuides[1])),
                   QColor(30, 200, 30));
        p.fillRect(QRectF(0, k * layout.horizontalGuides[2], film.width(), film.height()), QColor(30, 30, 220));
    }

    QWidget area;
    area.resize(300, 500);
    auto document = QSharedPointer<ka::Document>::create(false);
    ka::testing::TestTemplate base(document);
    base.m_baseMeshIndex = 0;
    base.m_baseMaterialIndex = 0;
    base.AdoptTemplateModel(std::make_unique<ka::Model>(*b.model), &area);
    base.m_uvReferencePositions = ShapedBagGeometry::ReferenceUVs(*base.m_model);
    base.m_modelBreaks2 = bag.NormalisedShapeHeights();
    base.m_textureBreaks2 = bag.ArtworkPositions();
    base.UpdateVerticalUVLayout(bag.ArtworkLength());
    ka::Material::ColourSource artwork;
    artwork.SetTexture(film, 0);
    artwork.textureenabled = true;
    base.m_model->materials[0].SetSource(0, artwork);
    ASSERT_NE(base.m_preview, nullptr);
    base.m_preview->SetModel(base.m_model);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    base.m_preview->SetViewAngles(0.0f, 0.0f);
    base.m_preview->Refresh(true);
    QCoreApplication::processEvents();
    const QImage shot = base.m_preview->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    const QString file = ka::testing::MakeTempFolder(QStringLiteral("shapedbag")) + "/preview.png";
    shot.save(file);
    ka::testing::KeepArtifact(file);

    // Each row of the bag by the colour most of its pixels take.
    const QRgb clear = base.m_preview->clearColour.rgb();
    QVector<int> rows; // 0 red, 1 green, 2 blue, per row that shows the bag
    for (int y = 0; y < shot.height(); ++y) {
        int count[3] = {0, 0, 0};
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - qRed(clear)) + std::abs(c.green() - qGreen(clear)) + std::abs(c.blue() - qBlue(clear)) < 30)
                continue;
            const int m = std::max({c.red(), c.green(), c.blue()});
            if (m - std::min({c.red(), c.green(), c.blue()}) < 40)
                continue;
            ++count[m == c.red() ? 0 : m == c.green() ? 1 : 2];
        }
        const int total = count[0] + count[1] + count[2];
        if (total > 5)
            rows.append(count[0] > total / 2 ? 0 : count[1] > total / 2 ? 1 : count[2] > total / 2 ? 2 : -1);
    }
    ASSERT_GT(rows.size(), shot.height() / 3) << "the bag fills a good part of the preview";
    EXPECT_EQ(rows.first(), 0);
    EXPECT_EQ(rows[rows.size() / 2], 1);
    EXPECT_EQ(rows.last(), 2);
    // Green, the contents, takes about 120 of the bag's 160 mm.
    const int green = int(std::count(rows.cbegin(), rows.cend(), 1));
    EXPECT_NEAR(double(green) / rows.size(), 120.0 / 160.0, 0.08);
}

// The template's own fields are what the geometry is built from.
TEST(ShapedBagGeometry, ParametersComeFromTheTemplateFields)
{
    struct Fields : ka::testing::TestTemplate
    {
        using TestTemplate::TestTemplate;
        void Fill()
        {
            float next = 1.0f;
            for (float* f : {&m_width, &m_height, &m_sideDepth, &m_contentsHeight, &m_contentsOffset, &m_topSealHeight,
                             &m_bottomSealHeight, &m_rearSealWidth, &m_topFlapAngle, &m_bottomFlapAngle, &m_topXScale,
                             &m_topYScale, &m_midXScale, &m_midYScale, &m_baseXScale, &m_baseYScale, &m_midPosPercent,
                             &m_rearSealOffsetPosition})
                *f = next++;
            m_topFlapStyle = 1;
            m_bottomFlapStyle = 2;
            m_rearSealType = 5;
        }
    };
    Fields fields(QSharedPointer<ka::Document>::create(false));
    fields.Fill();
    const ShapedBagParameters p = fields.ShapedBagSettings();
    const QVector<float> got{p.width, p.height, p.sideDepth, p.contentsHeight, p.contentsOffset, p.topSealHeight,
                             p.bottomSealHeight, p.rearSealWidth, p.topFlapAngle, p.bottomFlapAngle, p.topXScale,
                             p.topYScale, p.midXScale, p.midYScale, p.baseXScale, p.baseYScale, p.midPosPercent,
                             p.rearSealOffsetPosition};
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], float(i + 1)) << i;
    EXPECT_EQ(p.topFlapStyle, 1);
    EXPECT_EQ(p.bottomFlapStyle, 2);
    EXPECT_EQ(p.rearSealType, 5);
    EXPECT_EQ(p.RearSealStyleIndex(), 4);
    EXPECT_EQ(p.SealPositionIndex(), 1);
}

// A dialog that redraws its layout artwork on every rebuild can keep the full-size cut-out mask
// for its accept.
TEST(ShapedBagGeometry, CutoutMaskWaitsForAcceptWhenAsked)
{
    struct Bag : ka::testing::TestTemplate
    {
        using TestTemplate::TestTemplate;
        using TemplateBase::m_cutoutsAtAccept;
        using TemplateBase::m_pegHoleActive;
    };
    Built b = Build(ShapedBagParameters());
    ASSERT_TRUE(b.model);
    Bag bag(QSharedPointer<ka::Document>::create(false));
    bag.m_width = 30.0f;
    bag.m_height = 160.0f;
    bag.m_sideDepth = 15.0f;
    bag.m_pegHoleActive = true;
    bag.m_cutoutsAtAccept = true;
    bag.AdoptTemplateModel(std::make_unique<ka::Model>(*b.model), nullptr);
    constexpr int kCutoutChannel = 4;
    bag.CreateLayoutArtwork(90.0f, 165.0f);
    EXPECT_TRUE(bag.m_layoutMaterial->Source(kCutoutChannel).texturevector.isEmpty());
    bag.DrawCutouts(90.0f, 165.0f);
    const ka::Material::ColourSource& mask = bag.m_layoutMaterial->Source(kCutoutChannel);
    ASSERT_FALSE(mask.texturevector.isEmpty());
    EXPECT_EQ(mask.texturevector[0].size(), QSize(4096, 4096));
    bag.m_cutoutsAtAccept = false;
    *bag.m_layoutMaterial = ka::Material();
    bag.CreateLayoutArtwork(90.0f, 165.0f);
    EXPECT_FALSE(bag.m_layoutMaterial->Source(kCutoutChannel).texturevector.isEmpty());
}

// --- bad input -------------------------------------------------------------------------------

// Outlines that cannot make rings (none loaded, a line, a point that is not a number) are refused
// with a message, keeping what was built; a bag of no size still sweeps without NaN.
TEST(ShapedBagGeometry, UnusableOutlinesAndSizes)
{
    const float q = std::numeric_limits<float>::quiet_NaN();
    const QVector<QVector<QVector3D>> outlines{
        {}, {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {q, 0, 5}, {5, 0, 5}, {0, 0, 0}}};
    Built good = Build(ShapedBagParameters());
    ShapedBagGeometry& bag = *good.bag;
    const QVector<ka::ShapedBagSection> sections = bag.Sections();
    const QVector<float> heights = RingHeights(bag);
    for (const QVector<QVector3D>& outline : outlines) {
        for (int which = 0; which < 5; ++which) {
            ka::ShapedBagOutlines o = DefaultOutlines();
            QVector<QVector3D>* slots[] = {&o.base, &o.mid, &o.top, &o.gusset, &o.pillow};
            *slots[which] = outline;
            bag.SetOutlines(o);
            QString error;
            EXPECT_FALSE(bag.Rebuild(&error)) << which;
            EXPECT_FALSE(error.isEmpty()) << which;
            // What was built stays.
            EXPECT_EQ(RingHeights(bag), heights);
            ASSERT_EQ(bag.Sections().size(), sections.size());
            EXPECT_EQ(bag.Sections()[0].artworkHeight, sections[0].artworkHeight);
        }
    }
    // A bag of no width and depth is swept without NaN: the rings sit on the axis.
    ShapedBagParameters flat;
    flat.width = flat.sideDepth = 0.0f;
    flat.midXScale = 1.5f;
    Built f = Build(flat);
    ASSERT_TRUE(f.model);
    for (const ka::Mesh& mesh : f.model->meshes) {
        for (int i = 0; i < mesh.vertices.size(); ++i)
            ASSERT_TRUE(Finite(mesh.vertices[i]) && Finite(mesh.normals[i]) && Finite(mesh.textureCoords[0][i]));
    }
}

} // namespace

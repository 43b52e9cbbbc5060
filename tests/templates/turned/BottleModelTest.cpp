// The bottle's turned model: counts of the section meshes, the apex fan, the texture seam,
// normals and tangents, sections and their nodes, the failures, and closed meshes read back by
// admesh with the volume Pappus gives.

#include "templates/turned/BottleTemplateFixtures.h"
#include "templates/turned/LoftFixtures.h"

#include "support/StlChecks.h"
#include "support/TestEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

using ka::BottleTemplate;
using ka::Mesh;
using ka::testing::BottleDialogTest;
using ka::testing::PappusVolume;
using ka::testing::ScriptedPrompts;

namespace {

struct SectionCase
{
    const char* name;
    QVector<QPointF> section;
    int vertices;
    int triangles;
    int apexes; // vertices with u = 0.5
};

/// Every seam vertex (u = 0) has a twin in column 0 (u = 1) at its position, and all vertices
/// at one position share their normal.
void ExpectSeamTwins(const Mesh& mesh)
{
    const QVector<QVector3D>& uv = mesh.textureCoords[0];
    int seams = 0;
    for (int i = 0; i < mesh.vertices.size(); ++i) {
        if (uv[i].x() != 0.0f)
            continue;
        ++seams;
        int columnZero = 0;
        for (int j = 0; j < mesh.vertices.size(); ++j) {
            if (j == i || mesh.vertices[j] != mesh.vertices[i])
                continue;
            columnZero += uv[j].x() == 1.0f;
            EXPECT_EQ(mesh.normals[j], mesh.normals[i]) << "vertices at one position share their normal";
        }
        EXPECT_EQ(columnZero, 1) << i;
    }
    EXPECT_GT(seams, 0);
}

TEST(BottleModel, SectionMeshesTurnEachRingIntoTheirCountsWithSeamAndApex)
{
    const SectionCase cases[] = {
        {"cylinder", {{-30, 0}, {-30, 100}}, 22, 20, 0},
        {"three rings", {{-30, 0}, {-30, 50}, {-20, 100}}, 34, 40, 0},
        // A fan about one apex: ring, the middle ring's second seam vertex, the apex.
        {"cone to the axis", {{-30, 0}, {0, 100}}, 12, 10, 1},
        {"ends on the axis", {{-30, 0}, {-30, 80}, {0, 100}}, 24, 30, 1},
        {"starts on the axis", {{0, 0}, {-30, 10}, {-30, 100}}, 24, 30, 1},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh(0);
        ASSERT_TRUE(BottleTemplate::BuildSectionMesh(mesh, c.section, 10, nullptr));
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        EXPECT_EQ(mesh.faces.FaceCount(3), c.triangles);
        EXPECT_EQ(mesh.faces.FaceCount(), c.triangles);
        EXPECT_EQ(mesh.primitiveTypes, 4u);
        ASSERT_EQ(mesh.textureCoords.size(), 1);
        EXPECT_EQ(mesh.numUVComponents, (QVector<quint32>{2, 0}));
        ASSERT_EQ(mesh.normals.size(), mesh.vertices.size());
        ASSERT_EQ(mesh.tangents.size(), mesh.vertices.size());
        ASSERT_EQ(mesh.bitangents.size(), mesh.vertices.size());
        int apexes = 0;
        for (int i = 0; i < mesh.vertices.size(); ++i) {
            const QVector3D& p = mesh.vertices[i];
            const QVector3D& uv = mesh.textureCoords[0][i];
            if (p.x() == 0.0f && p.z() == 0.0f) {
                ++apexes;
                EXPECT_EQ(uv.x(), 0.5f);
            }
            EXPECT_NEAR(mesh.normals[i].length(), 1.0f, 1e-5f);
            EXPECT_NEAR(mesh.tangents[i].length(), 1.0f, 1e-5f);
            EXPECT_LT(std::fabs(QVector3D::dotProduct(mesh.tangents[i], mesh.normals[i])), 1e-5f) << i;
            EXPECT_LT(std::fabs(QVector3D::dotProduct(mesh.bitangents[i], mesh.normals[i])), 1e-5f) << i;
            // Normals point away from the axis on the side wall.
            if (std::hypot(p.x(), p.z()) > 1.0f && std::fabs(mesh.normals[i].y()) < 0.5f) {
                EXPECT_GT(mesh.normals[i].x() * p.x() + mesh.normals[i].z() * p.z(), 0.0f) << i;
            }
            EXPECT_GE(uv.y(), 0.0f);
            EXPECT_LE(uv.y(), 1.0f);
        }
        EXPECT_EQ(apexes, c.apexes);
        ExpectSeamTwins(mesh);
    }
}

TEST(BottleModel, FractionsAndRingsFollowTheProfileAndTheDivisions)
{
    const QVector<float> u = BottleTemplate::DivisionFractions(4);
    EXPECT_EQ(u, (QVector<float>{1.0f, 0.75f, 0.5f, 0.25f, 0.0f}));
    EXPECT_TRUE(BottleTemplate::DivisionFractions(-1).isEmpty());
    const QVector<float> v = BottleTemplate::ProfileFractions({{0, 0}, {-30, 0}, {-30, 90}});
    ASSERT_EQ(v.size(), 3);
    EXPECT_FLOAT_EQ(v[1], 0.25f);
    EXPECT_EQ(v[2], 1.0f);

    QVector<QVector<QVector3D>> rings;
    BottleTemplate::SweepRings({{0, 5}, {-20, 7}}, 8, rings);
    ASSERT_EQ(rings.size(), 2);
    EXPECT_TRUE(rings[0].isEmpty()) << "a point on the axis is an apex";
    ASSERT_EQ(rings[1].size(), 9);
    EXPECT_EQ(rings[1].last(), rings[1].first());
    EXPECT_NEAR(rings[1][2].z(), 20.0f, 1e-5f) << "a quarter turn at k = 2 of 8";
    for (const QVector3D& p : rings[1])
        EXPECT_NEAR(std::hypot(p.x(), p.z()), 20.0, 1e-4);

    const QVector<QPointF> centred = BottleTemplate::CentreProfile({{0, 50}, {-30, 50}, {-30, 170}});
    EXPECT_EQ(centred[0], QPointF(0, -60));
    EXPECT_EQ(centred[2], QPointF(-30, 60));
    const auto sections = BottleTemplate::SplitProfile({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {1, 3});
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0], (QVector<QPointF>{{0, 0}, {1, 1}}));
    EXPECT_EQ(sections[1], (QVector<QPointF>{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(sections[2], (QVector<QPointF>{{3, 3}})) << "a split on the last point leaves one point";

    QVector<float> outline;
    BottleTemplate::CentredOutline({QLineF(0, 0, 10, 4), QLineF(10, 4, 2, 8)}, outline);
    EXPECT_EQ(outline, (QVector<float>{-5, 4, 5, 0, 5, 0, -3, -4}));
}

TEST_F(BottleDialogTest, SplitPointsGiveOneNodePerSectionUnderTheRoot)
{
    Draw(ka::testing::PlainBottle(), {2});
    ASSERT_TRUE(dialog->GenerateModel(true));
    const ka::Model& model = Generated();
    EXPECT_EQ(model.metadata.name, QStringLiteral("Spinner Model"));
    ASSERT_EQ(model.meshes.size(), 2);
    ASSERT_EQ(model.nodes.size(), 3);
    EXPECT_EQ(model.rootNode, 0);
    EXPECT_EQ(model.nodes[0].name, QStringLiteral("Root"));
    EXPECT_EQ(model.nodes[0].children, (QVector<quint32>{1, 2}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(model.nodes[i + 1].name, QStringLiteral("Spinner Mesh #%1").arg(i));
        EXPECT_EQ(model.nodes[i + 1].parent, 0);
        EXPECT_EQ(model.nodes[i + 1].meshes, QVector<quint32>{quint32(i)});
    }
    ASSERT_EQ(model.materials.size(), 1);
    EXPECT_FLOAT_EQ(model.materials[0].Source(ka::Material::Opacity).value, 0.2f);
    EXPECT_TRUE(model.materials[0].transparent);
    // Green glass: the ray tracer's dielectric at n = 1.5, not coated paper at n = 4.
    EXPECT_EQ(model.materials[0].Template(), ka::Material::Glass);
    EXPECT_NEAR(1.0f + 3.0f * model.materials[0].Source(ka::Material::Refraction).value, 1.5f, 1e-5f);
    // The two sections meet on the split ring: the body from 0 to 100, the shoulder above.
    float top0 = -1e9f, bottom1 = 1e9f;
    for (const QVector3D& p : model.meshes[0].vertices)
        top0 = std::max(top0, p.y());
    for (const QVector3D& p : model.meshes[1].vertices)
        bottom1 = std::min(bottom1, p.y());
    EXPECT_EQ(top0, bottom1);
    EXPECT_FLOAT_EQ(top0, 100.0f - 60.0f) << "centred on the middle of the height";
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

TEST_F(BottleDialogTest, FailuresWarnAndKeepThePreviousModel)
{
    // Only the axis point.
    Scene().Reset();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    EXPECT_FALSE(dialog->GenerateModel(true));
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text,
              QStringLiteral("Insufficient point available to generate a model, minimum is 2 points"));

    Draw(ka::testing::PlainBottle());
    ASSERT_TRUE(dialog->GenerateModel(true));
    const int vertices = Generated().meshes[0].vertices.size();
    // A split on the last point leaves a section of one point.
    Draw(ka::testing::PlainBottle(), {4});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    EXPECT_FALSE(dialog->GenerateModel(true));
    const auto& messages = ScriptedPrompts::Instance().Messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[1].title, QStringLiteral("Model Generation Error"));
    EXPECT_EQ(messages[1].text, QStringLiteral("Insufficient sweeps to generate a model"));
    EXPECT_EQ(messages[2].text, QStringLiteral("Unable to Generate Mesh #1"));
    ASSERT_EQ(Generated().meshes.size(), 1);
    EXPECT_EQ(Generated().meshes[0].vertices.size(), vertices);
}

TEST_F(BottleDialogTest, ExportedBottlesAreClosedWithTheVolumeOfTheirProfile)
{
    if (!ka::testing::HaveTool(QStringLiteral("admesh")))
        GTEST_SKIP() << "admesh is not installed (scripts/setup installs it)";
    Divisions(200);
    Draw(ka::testing::PlainBottle());
    for (double wall : {0.0, 2.0}) {
        SCOPED_TRACE(wall);
        ka::testing::FormChild<QDoubleSpinBox>(*dialog, "thicknessSpinBox")->setValue(wall);
        ASSERT_TRUE(dialog->GenerateModel(true));
        QVector<QPointF> profile;
        Scene().BuildProfile(profile, true);
        QVector<QVector3D> normals;
        const QVector<QVector3D> triangles = ka::testing::Triangles(Generated(), &normals);
        const ka::testing::EdgeCount edges = ka::testing::CountEdges(triangles);
        EXPECT_EQ(edges.nonManifold, 0);
        EXPECT_EQ(edges.sameDirection, 0);

        const QString name = wall > 0 ? QStringLiteral("walled") : QStringLiteral("solid");
        const QString path = QDir(ka::testing::MakeTempFolder(name)).filePath(name + QStringLiteral(".stl"));
        ASSERT_TRUE(ka::testing::WriteStl(path, triangles, normals));
        ka::testing::KeepArtifact(path);
        const ka::testing::AdmeshReport report = ka::testing::RunAdmesh(path);
        EXPECT_EQ(report.facets, triangles.size() / 3) << report.output.toStdString();
        EXPECT_EQ(report.disconnectedFacets, 0) << report.output.toStdString();
        EXPECT_EQ(report.backwardsEdges, 0) << report.output.toStdString();
        EXPECT_EQ(report.facetsReversed, 0) << report.output.toStdString();
        const double expected = PappusVolume(profile);
        EXPECT_NEAR(report.volume, expected, 1e-3 * expected) << report.output.toStdString();
        EXPECT_GT(ka::testing::StlSignedVolume(path), 0.0) << "outward-facing triangles";
        if (wall > 0) {
            EXPECT_LT(expected, PappusVolume({{0, 0}, {30, 0}, {30, 100}, {10, 120}, {0, 120}}) * 0.2);
        }
    }
}

} // namespace

namespace {

/// How closely a section's label, developed flat, keeps the lengths and the area of its mesh.
struct Isometry
{
    double meanRingAndSlantError = 0.0;
    double worstRingAndSlantError = 0.0;
    double areaError = 0.0;
    int edges = 0;
};

/// Compares the mesh with its label laid flat (texture coordinates scaled by the label's size, v
/// upwards): ring edges (one height and radius) and slant edges (one angle, or from an apex),
/// each edge once; diagonals are left out.
Isometry MeasureIsometry(const Mesh& mesh, double width, double height)
{
    const QVector<QVector3D>& uv = mesh.textureCoords[0];
    const auto flat = [&](int i) { return QPointF(uv[i].x() * width, uv[i].y() * height); };
    Isometry result;
    double area3 = 0.0, area2 = 0.0, sum = 0.0;
    QSet<QPair<int, int>> seen;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        const QVector3D& a = mesh.vertices[int(c[0])];
        area3 += 0.5 * double(QVector3D::crossProduct(mesh.vertices[int(c[1])] - a, mesh.vertices[int(c[2])] - a).length());
        const QPointF p = flat(int(c[0])), q = flat(int(c[1])), r = flat(int(c[2]));
        area2 += 0.5 * std::fabs((q.x() - p.x()) * (r.y() - p.y()) - (r.x() - p.x()) * (q.y() - p.y()));
        for (int k = 0; k < 3; ++k) {
            const int i = int(c[k]), j = int(c[(k + 1) % 3]);
            if (seen.contains({std::min(i, j), std::max(i, j)}))
                continue;
            seen.insert({std::min(i, j), std::max(i, j)});
            const QVector3D& s = mesh.vertices[i];
            const QVector3D& t = mesh.vertices[j];
            const double rs = std::hypot(s.x(), s.z()), rt = std::hypot(t.x(), t.z());
            const bool ring = std::fabs(s.y() - t.y()) < 1e-4 && std::fabs(rs - rt) < 1e-4;
            const bool apex = rs < 1e-6 || rt < 1e-6;
            const bool slant = apex || (std::fabs(s.x() * t.z() - s.z() * t.x()) < 1e-3 * rs * rt &&
                                        s.x() * t.x() + s.z() * t.z() > 0);
            if (!ring && !slant)
                continue;
            const double length3 = double((s - t).length());
            if (length3 < 1e-9)
                continue;
            const double error = std::fabs(QLineF(flat(i), flat(j)).length() / length3 - 1.0);
            sum += error;
            result.worstRingAndSlantError = std::max(result.worstRingAndSlantError, error);
            ++result.edges;
        }
    }
    result.meanRingAndSlantError = result.edges ? sum / result.edges : 1.0;
    result.areaError = std::fabs(area2 / area3 - 1.0);
    return result;
}

} // namespace

// Through "Add Model to Scene" with every section labelled and compensated, at the dialog's own
// division count: each developed label keeps its section's ring and slant lengths and its area.
TEST_F(BottleDialogTest, CompensatedLabelsDevelopEverySectionWithoutDistortion)
{
    struct Case
    {
        const char* name;
        std::vector<QPointF> profile;
        std::vector<int> splits;
        std::vector<const char*> sections;
    };
    const Case cases[] = {
        {"discs and frusta", {{0, 0}, {30, 0}, {45, 40}, {15, 90}, {0, 90}}, {1, 2, 3},
         {"base disc", "widening frustum", "narrowing frustum", "top disc"}},
        {"cone to the apex", {{0, 0}, {30, 0}, {30, 20}, {0, 60}}, {1, 2}, {"base disc", "cylinder", "cone"}},
        {"cone from the apex", {{0, 0}, {40, 40}, {40, 80}, {0, 80}}, {1, 2}, {"cone", "cylinder", "top disc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Divisions(100);
        Draw(c.profile, c.splits);
        const int sections = int(c.splits.size()) + 1;
        QVector<int> all;
        for (int i = 0; i < sections; ++i)
            all.append(i);
        AnswerSections(all, all);
        ka::testing::FormChild<QPushButton>(*dialog, "addModelButton")->click();
        ASSERT_EQ(document->models.size(), 1);
        const ka::Model& model = document->models[0];
        int checked = 0;
        for (const ka::Label& label : model.labels) {
            ASSERT_EQ(label.validNodes.size(), 1);
            int node = -1;
            for (int n = 0; n < model.nodes.size(); ++n)
                if (model.nodes[n].Id() == label.validNodes[0])
                    node = n;
            ASSERT_GT(node, 0);
            const int section = label.name.section(QLatin1Char('#'), 1).toInt() - 1;
            ASSERT_TRUE(section >= 0 && section < sections);
            SCOPED_TRACE(c.sections[size_t(section)]);
            const Isometry iso = MeasureIsometry(model.meshes[int(model.nodes[node].meshes[0])], label.width, label.height);
            EXPECT_GT(iso.edges, 100);
            EXPECT_LT(iso.meanRingAndSlantError, 0.01);
            EXPECT_LT(iso.worstRingAndSlantError, 0.05);
            EXPECT_LT(iso.areaError, 0.02);
            ++checked;
        }
        EXPECT_EQ(checked, sections);
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    }
}

// A rounded shoulder (a quarter circle of radius 18 from the body's radius 30 to the neck's 12)
// labelled and compensated: its ring sector is as long, from the body to the neck, as the curve,
// 9 pi, not as its chord, 18 sqrt 2.
TEST_F(BottleDialogTest, ACompensatedRoundedShoulderIsLaidOutAsLongAsItsCurve)
{
    Divisions(40);
    ka::testing::DrawProfile(Scene(), {{-30, 50},
                                       {-30, 160, 18.0f, ka::DrawType::Arc, true},
                                       {-12, 178, 0.0f, ka::DrawType::Line, true},
                                       {-12, 220},
                                       {0, 220}});
    AnswerSections({1}, {1});
    ka::testing::FormChild<QPushButton>(*dialog, "addModelButton")->click();
    ASSERT_EQ(document->models.size(), 1);
    const ka::Model& model = document->models[0];
    ASSERT_EQ(model.labels.size(), 1);
    const ka::Label& label = model.labels[0];
    const Mesh& shoulder = model.meshes[1];
    // The column at angle 0 (on +x), from the body up to the neck, measured on the flat label.
    QVector<int> column;
    for (int i = 0; i < shoulder.vertices.size(); ++i)
        if (std::fabs(shoulder.vertices[i].z()) < 1e-4f && shoulder.vertices[i].x() > 0.0f &&
            shoulder.textureCoords[0][i].x() > 0.5f)
            column.append(i);
    std::sort(column.begin(), column.end(),
              [&](int a, int b) { return shoulder.vertices[a].y() < shoulder.vertices[b].y(); });
    ASSERT_GT(column.size(), 5);
    double flat = 0.0, surface = 0.0;
    for (int k = 1; k < column.size(); ++k) {
        const QVector3D a = shoulder.textureCoords[0][column[k - 1]], b = shoulder.textureCoords[0][column[k]];
        flat += std::hypot(double(b.x() - a.x()) * label.width, double(b.y() - a.y()) * label.height);
        surface += double((shoulder.vertices[column[k]] - shoulder.vertices[column[k - 1]]).length());
    }
    EXPECT_NEAR(surface, 9.0 * M_PI, 0.5);
    EXPECT_NEAR(flat, surface, 0.5);
}

/*
 * Loads the bag model files that the build generated and checks that each carries what the
 * templates later rely on: named flat mesh, marker colours on single vertices or seal areas, and
 * vertices at fixed texture coordinates. One table of expected values drives the general test and,
 * filtered by file name, the stand-up pouch test; the tap pouches have their own small table. The
 * last test runs the generator twice and compares both results with the built folder byte by byte.
 * All of it reads the build's output folder, so the files must have been generated beforehand.
 */
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/SingleObjectFile.h"

#include "support/TestEnvironment.h"
#include "templates/BagDialogFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cmath>

namespace {

// One row of expectations for a file. The two flags say whether the seal colours must be present,
// and the break lists name coordinates at which at least one vertex must lie; an empty list checks
// nothing along that direction.
struct BagFileCase {
    const char* file;
    const char* flatMesh;
    bool sideSeals;
    bool bottomSeal;
    QVector<float> uBreaks;
    QVector<float> vBreaks;
};

// Fractions of the film's width. 0.308 and 0.687 mark the folds of the front panel, and the pillow
// builder test in BagModelsTest.cpp looks for vertices at these same two values, so both places
// must change together.
const QVector<float> kPillowU{0.0f, 0.186f, 0.308f, 0.687f, 0.806f, 1.0f};
// The gusseted bags' film has no gussets of its own: it reaches the marks of front and back, not
// the end of the last gusset.
const QVector<float> kGussetU{0.0f, 0.334f, 0.5f, 0.831f};
// Close to the gusseted bag's marks but not interchangeable: 0.335 differs from 0.334 by 1e-3, ten
// times the tolerance of HasCoordinate.
const QVector<float> kQuatroU{0.0f, 0.335f, 0.501f, 0.834f};
const QVector<float> kPouchV{0.0f, 0.476f, 0.528f, 1.0f};
// The flat-bottom bag's film runs from the front's top over its top seal line down to its foot,
// and up the back to the back's seal line and top; the base and side panels have no film of their
// own, and across it reaches the page's edge at the right fold.
const QVector<float> kFlatBottomU{0.0f, 0.055f, 0.945f, 1.0f};
// Only the edge at v = 1 is checked for this kind; the other breaks lie along u.
const QVector<float> kFlatBottomV{1.0f};

// The table is built on the first call, from inside a test, when the break lists above are already
// initialised. Callers share it by reference.
const QVector<BagFileCase>& Cases()
{
    static const QVector<BagFileCase> cases{
        {"Pillow.tpm", "NewFlat", false, true, kPillowU, {}},
        {"Pillow 01.var", "NewFlat", false, true, kPillowU, {}},
        {"Pillow 02.var", "NewFlat", false, true, kPillowU, {}},
        {"Pillow 03.var", "NewFlat", false, true, kPillowU, {}},
        {"Gusseted Bag.tpm", "GussetedBag_Flat_UV_10-01-13", false, true, kGussetU, {}},
        {"Gusseted Bag 01.var", "GussetedBag_Flat_UV_10-01-13", false, true, kGussetU, {}},
        {"Gusseted Bag 02.var", "GussetedBag_Flat_UV_10-01-13", false, true, kGussetU, {}},
        {"Quatro Gusseted Bag.tpm", "QuadSealedBag_Empty_11-01-13", true, true, kQuatroU, {}},
        {"Quatro Gusseted Bag 01.var", "QuadSealedBag_Empty_11-01-13", true, true, kQuatroU, {}},
        {"Quatro Gusseted Bag 02.var", "QuadSealedBag_Empty_11-01-13", true, true, kQuatroU, {}},
        {"Stand Up Pouch.tpm", "Plane001", true, true, {0.0f, 1.0f}, kPouchV},
        {"Stand Up Pouch 01.var", "Flat Model", true, true, {0.0f, 1.0f}, kPouchV},
        {"Stand Up Pouch 02.var", "Flat Model", true, true, {0.0f, 1.0f}, kPouchV},
        {"Stand Up Pouch 03.var", "Plane001", true, true, {0.0f, 1.0f}, kPouchV},
        {"Stand Up Pouch 04.var", "Flat Model", true, true, {0.0f, 1.0f}, kPouchV},
        {"Stand Up Pouch 05.var", "Flat Model", true, true, {0.0f, 1.0f}, kPouchV},
        {"Sachet.tpm", "Sachet_Flat_UV_06-01-13", true, true, {0.0f, 0.5f, 1.0f}, {}},
        {"Flat Bottom Bag.tpm", "Flat Bottom Bag", false, false, kFlatBottomU, kFlatBottomV},
        {"Flat Bottom Bag 01.var", "Flat Bottom Bag", false, false, kFlatBottomU, kFlatBottomV},
        {"Flat Bottom Bag 02.var", "Flat Bottom Bag", false, false, kFlatBottomU, kFlatBottomV},
    };
    return cases;
}

QString Folder()
{
    return (ka::testing::BinaryDir() + QStringLiteral("/generated/Templates/Flexibles"));
}

// Counts over every colour set of the mesh, so a vertex with the colour in two sets counts twice.
// The comparison includes alpha, which is 255 for the colours the tests pass in.
int CountColour(const ka::Mesh& mesh, const QColor& colour)
{
    int n = 0;
    for (const QVector<QColor>& set : mesh.colors) {
        for (const QColor& c : set)
            n += c.rgba() == colour.rgba() ? 1 : 0;
    }
    return n;
}

// Axis 0 is u and 1 is v, read from the first texture set only. A vertex itself must lie at the
// value: an edge that merely crosses 0.308 does not count, while a vertex at 0.30805 does.
bool HasCoordinate(const ka::Mesh& mesh, float value, int axis)
{
    if (mesh.textureCoords.isEmpty())
        return false;
    for (const QVector3D& uv : mesh.textureCoords[0]) {
        if (std::fabs(uv[axis] - value) < 1e-4f)
            return true;
    }
    return false;
}

TEST(BagModelFiles, EveryKindHasItsMeshColoursAndBreaks)
{
    for (const BagFileCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        ka::Model model;
        ka::LoadSingleObject(Folder() + "/" + c.file, model);
        ASSERT_FALSE(model.meshes.isEmpty());
        // The flat mesh has to be the first one, since the shaping tests also read their marker
        // vertices from mesh 0.
        const ka::Mesh& mesh = model.meshes[0];
        EXPECT_EQ(mesh.name, QString::fromUtf8(c.flatMesh));
        EXPECT_TRUE(model.FindNodeIdByName(QString::fromUtf8(c.flatMesh), 0) > 0);
        // The filled state is a parallel list of meshes. Vertex i of the empty mesh pairs with
        // vertex i of the filled one, so the counts must agree.
        ASSERT_EQ(model.animMeshes.size(), model.meshes.size());
        EXPECT_EQ(model.animMeshes[0].vertices.size(), mesh.vertices.size());
        EXPECT_GT(mesh.faces.FaceCount(), 0);

        EXPECT_GT(CountColour(mesh, QColor(255, 0, 0)), 0);
        // Green must sit on exactly one vertex: the shaping test takes that vertex's height as the
        // lower line of the top seal, and a second one would make the line ambiguous.
        EXPECT_EQ(CountColour(mesh, QColor(0, 255, 0)), 1);
        if (c.bottomSeal) {
            EXPECT_GT(CountColour(mesh, QColor(0, 0, 255)), 0);
            // Yellow plays the same part for the upper line of the bottom seal.
            EXPECT_EQ(CountColour(mesh, QColor(255, 255, 0)), 1);
        }
        // Comparing the presence with the flag checks both ways: a bag without side seals must not
        // carry these colours at all.
        for (const QColor& side : {QColor(0, 255, 255), QColor(255, 0, 255)})
            EXPECT_EQ(CountColour(mesh, side) > 0, c.sideSeals);
        // The darker shades are single reference vertices, one for each side seal.
        for (const QColor& reference : {QColor(0, 128, 128), QColor(128, 0, 128)})
            EXPECT_EQ(CountColour(mesh, reference), c.sideSeals ? 1 : 0);

        for (float u : c.uBreaks)
            EXPECT_TRUE(HasCoordinate(mesh, u, 0)) << "u " << u;
        for (float v : c.vBreaks)
            EXPECT_TRUE(HasCoordinate(mesh, v, 1)) << "v " << v;
    }
    // The zipper has no seals or film breaks to compare, so it stays out of the table and only
    // needs to load with some faces.
    ka::Model zipper;
    ka::LoadSingleObject(Folder() + "/Zipper.var", zipper);
    ASSERT_FALSE(zipper.meshes.isEmpty());
    EXPECT_GT(zipper.meshes[0].faces.FaceCount(), 0);
}

TEST(BagModelFiles, StandUpPouchesAreClosedInBothStates)
{
    for (const BagFileCase& c : Cases()) {
        // Rows are picked by file name, so a new pouch row with this prefix is tested here too.
        if (!QByteArray(c.file).startsWith("Stand Up Pouch"))
            continue;
        SCOPED_TRACE(c.file);
        ka::Model model;
        ka::LoadSingleObject(Folder() + "/" + c.file, model);
        ASSERT_EQ(model.animMeshes.size(), 1);
        EXPECT_TRUE(ka::testing::ClosedWhenWelded(model.meshes[0]));
        EXPECT_TRUE(ka::testing::ClosedWhenWelded(model.animMeshes[0]));
    }
}

// The pouches with a tap: the body and the tap are meshes of their own, each closed, and the body
// carries a texture break at every band of its flat layout.
TEST(BagModelFiles, TapPouchesHaveTheirMeshesNodesAndBands)
{
    // Body and tap are indices into the mesh list and labelNode is an index into the node list.
    // The two files order their meshes differently, so nothing below may assume a fixed position.
    struct TapCase {
        const char* file;
        int body, tap, labelNode;
        int axis; // the texture direction the bands run along
        QVector<float> bands;
        float width, height;
    };
    const TapCase cases[] = {
        {"SU Pouch (Tap).tpm", 1, 0, 2, 1, {0.0f, 0.485f, 0.513f, 1.0f}, 185.0f, 307.0f},
        {"SU Pouch (Tap) 01.var", 0, 1, 1, 0, {0.0f, 0.1165f, 0.47f, 0.652f, 1.0f}, 173.5f, 306.0f},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.file);
        ka::Model model;
        ka::LoadSingleObject(Folder() + "/" + c.file, model);
        ASSERT_EQ(model.meshes.size(), 2);
        ASSERT_EQ(model.animMeshes.size(), 2);
        ASSERT_EQ(model.materials.size(), 2);
        ASSERT_GT(model.nodes.size(), c.labelNode);
        // The label's node must hold the body and nothing else, otherwise the tap would share the
        // node that carries the artwork.
        EXPECT_EQ(model.nodes[c.labelNode].meshes, QVector<quint32>{quint32(c.body)});
        // Materials do not follow the mesh order: the body uses 1 and the tap 0 in both files.
        EXPECT_EQ(model.meshes[c.body].materialIndex, 1u);
        EXPECT_EQ(model.meshes[c.tap].materialIndex, 0u);
        for (float band : c.bands)
            EXPECT_TRUE(HasCoordinate(model.meshes[c.body], band, c.axis)) << band;
        // Runs the same checks on the empty and the filled state. The vertex count compares a mesh
        // with itself in the first pass and only tells something in the second.
        for (const QVector<ka::Mesh>* states : {&model.meshes, &model.animMeshes}) {
            for (int m : {c.body, c.tap}) {
                const ka::Mesh& mesh = (*states)[m];
                EXPECT_EQ(mesh.vertices.size(), model.meshes[m].vertices.size());
                EXPECT_TRUE(ka::testing::FiniteWithUnitUVs(mesh));
                EXPECT_TRUE(ka::testing::ClosedWhenWelded(mesh)) << m;
            }
        }
        // Built at the style's size, the tap inside the body's outline and standing out of its front.
        const ka::AABoundingBox body(model.meshes[c.body].vertices, 0, model.meshes[c.body].vertices.size());
        const ka::AABoundingBox tap(model.meshes[c.tap].vertices, 0, model.meshes[c.tap].vertices.size());
        EXPECT_NEAR(body.maxima.x() - body.minima.x(), c.width, 1e-3f);
        EXPECT_NEAR(body.maxima.y() - body.minima.y(), c.height, 1e-3f);
        EXPECT_GT(tap.minima.y(), body.minima.y());
        EXPECT_LT(tap.maxima.y(), body.maxima.y());
        EXPECT_GT(tap.maxima.z(), body.maxima.z());
    }
}

TEST(BagModelFiles, ToolWritesIdenticalBytesOnEveryRun)
{
    const QString root = ka::testing::MakeTempFolder(QStringLiteral("bagtool"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // In a build with AddressSanitizer a leak report at exit would give the tool a non-zero exit
    // code and fail the check below.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // Lets the Qt tool start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* run : {"a", "b"}) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start((ka::testing::BinaryDir() + QStringLiteral("/bin/zuno_make_bag_templates")), {QStringLiteral("models"), root + "/" + run});
        // Allows two minutes for each run; a tool that cannot be started returns false here as
        // well.
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    // QDir sorts by name, so the two lists can be compared directly, and a file too many or too
    // few shows up before any bytes are read.
    const QStringList files = QDir(root + "/a").entryList(QDir::Files);
    // Every model, the two tap pouches, the zipper, the flat-bottom bag's two layout coordinate
    // files, the diaper pack and the paper bags: what the build made and ships.
    EXPECT_EQ(files, QDir(Folder()).entryList(QDir::Files));
    // A lower bound against both folders being equally incomplete: the 20 table rows and 6 more
    // files make at least 26.
    EXPECT_GE(files.size(), Cases().size() + 6);
    for (const QString& name : files) {
        QFile a(root + "/a/" + name), b(root + "/b/" + name), built(Folder() + "/" + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && built.open(QIODevice::ReadOnly));
        // Kept in a variable because reading moves the file position to the end: a second readAll
        // on the same file would return nothing.
        const QByteArray bytes = a.readAll();
        EXPECT_EQ(bytes, b.readAll()) << name.toStdString();
        EXPECT_EQ(bytes, built.readAll()) << name.toStdString();
    }
}

} // namespace

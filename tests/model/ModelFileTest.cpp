/*
 * Writes a small model to a temporary folder, reads it back and compares the two, then checks what
 * a loaded model answers to bounds and ray queries. Loading fills a model the caller passes in, so
 * a setting made on it beforehand, such as switching ray tests off, decides whether search trees
 * are built. Failures come out of SaveModel and LoadModel as exceptions whose message begins with
 * the cause.
 */
#include "ModelBuildUtil.h"

#include "model/core/Exception.h"
#include "model/Model.h"
#include "model/ModelFile.h"
#include "model/SegmentHit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using ka::Model;
using namespace ka::testing;

// root (cube at the origin) -> child (cube at x 10)
Model TwoCubeModel()
{
    Model model = CubesModel(2);
    model.metadata.name = QStringLiteral("Two cubes");
    model.metadata.category = QStringLiteral("Tests");
    // Points at the child, so that a value other than the root's 0 has to survive saving and
    // loading.
    model.metadata.shelfNodeIndex = 1;
    const int root = AppendNode(model, QStringLiteral("root"), -1, {0});
    AppendNode(model, QStringLiteral("child"), root, {1});
    // As a model in use is saved: its trees up to date, so the stored flags do not ask for new ones.
    model.RebuildMeshTrees();
    return model;
}

QString ModelPath()
{
    return MakeTempFolder(QStringLiteral("models")) + QStringLiteral("/cubes.mdl");
}

TEST(ModelFileTest, SavedModelLoadsWithNewIdentifiers)
{
    const Model saved = TwoCubeModel();
    const QString path = ModelPath();
    ka::SaveModel(path, saved);

    Model loaded;
    EXPECT_TRUE(ka::LoadModel(path, loaded));
    EXPECT_EQ(loaded.metadata.name, saved.metadata.name);
    EXPECT_EQ(loaded.metadata.category, saved.metadata.category);
    EXPECT_EQ(loaded.metadata.shelfNodeIndex, 1);
    ASSERT_EQ(NodeNames(loaded), NodeNames(saved));
    ASSERT_EQ(loaded.meshes.size(), saved.meshes.size());
    for (int i = 0; i < saved.meshes.size(); ++i) {
        // Mesh comparison looks at content and leaves the identifier out: the loaded mesh is equal
        // to the saved one and still has an identifier of its own. There are two nodes and two
        // meshes, so one index serves both lists.
        EXPECT_TRUE(loaded.meshes[i] == saved.meshes[i]) << i;
        EXPECT_NE(loaded.meshes[i].Id(), saved.meshes[i].Id()) << i;
        EXPECT_NE(loaded.nodes[i].Id(), saved.nodes[i].Id()) << i;
        EXPECT_EQ(loaded.nodes[i].meshes, saved.nodes[i].meshes) << i;
    }
    EXPECT_NE(loaded.Id(), saved.Id());

    // Saving again replaces the file as a whole.
    Model renamed = loaded;
    renamed.metadata.name = QStringLiteral("Renamed");
    ka::SaveModel(path, renamed);
    Model again;
    ka::LoadModel(path, again);
    EXPECT_EQ(again.metadata.name, QStringLiteral("Renamed"));
}

TEST(ModelFileTest, FailuresArriveAsExceptions)
{
    const QString folder = MakeTempFolder(QStringLiteral("models"));
    QFile junk(folder + QStringLiteral("/junk.mdl"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a model file at all");
    junk.close();
    struct Case
    {
        QString path;
        const char* message;
    };
    const Case cases[] = {
        {folder + QStringLiteral("/absent.mdl"), "Unable to read from"},
        {junk.fileName(), "Not a valid file"},
    };
    for (const Case& c : cases) {
        Model model;
        try {
            ka::LoadModel(c.path, model);
            // Reached only when the load did not throw, which would otherwise let the test pass in
            // silence.
            ADD_FAILURE() << qPrintable(c.path);
        } catch (const ka::Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QLatin1String(c.message))) << qPrintable(e.Message());
        }
    }
    try {
        // The folder in this path is never made, so the file cannot be opened for writing.
        ka::SaveModel(folder + QStringLiteral("/no such folder/cubes.mdl"), TwoCubeModel());
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const ka::Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Unable to write to"))) << qPrintable(e.Message());
    }
}

TEST(ModelFileTest, RayTestsSwitchedOnAfterReadingFindTheModel)
{
    const QString path = ModelPath();
    ka::SaveModel(path, TwoCubeModel());
    Model model;
    // Must come before the load, which would otherwise build the trees.
    model.SetRayTestsEnabled(false);
    ka::LoadModel(path, model);
    EXPECT_TRUE(model.meshTrees.isEmpty());

    model.SetRayTestsEnabled(true);
    EXPECT_EQ(model.meshTrees.size(), model.meshes.size());
    // The segment ends at x 5, before the second cube begins at x 9, so one mesh is hit. Unequal y
    // and z keep it off the diagonals of the cube's sides, where two triangles meet.
    QList<ka::SegmentHit*> hits = model.RayIntersect({-5, 0.2f, 0.3f}, {5, 0.2f, 0.3f}, Model::NoOverrides(), 3);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0]->meshId, model.meshes[0].Id());
    // The hits are allocated for the caller, who has to delete them.
    qDeleteAll(hits);

    const ka::AABoundingBox cube(QVector3D(-1, -1, -1), QVector3D(1, 1, 1));
    EXPECT_EQ(model.MeshBounds(0), cube);
    EXPECT_EQ(model.TreeBoundingBox({model.nodes[0].Id()}), cube);
}

TEST(ModelFileTest, QueriesOfAModelWithoutTreesBuildThem)
{
    // Read with ray tests off and never switched on: bounds still see the meshes.
    const QString path = ModelPath();
    ka::SaveModel(path, TwoCubeModel());
    Model model;
    model.SetRayTestsEnabled(false);
    ka::LoadModel(path, model);
    // The second cube has its centre at x 10 and an edge of 2, so it reaches from 9 to 11.
    EXPECT_EQ(model.MeshBounds(1), ka::AABoundingBox(QVector3D(9, -1, -1), QVector3D(11, 1, 1)));
    EXPECT_EQ(model.TreeBoundingBox({model.nodes[1].Id()}),
              ka::AABoundingBox(QVector3D(9, -1, -1), QVector3D(11, 1, 1)));
    // Ray tests stay off: no hits by design.
    QList<ka::SegmentHit*> hits = model.RayIntersect({-5, 0, 0}, {5, 0, 0}, Model::NoOverrides(), 3);
    EXPECT_TRUE(hits.isEmpty());
    qDeleteAll(hits);
}

} // namespace

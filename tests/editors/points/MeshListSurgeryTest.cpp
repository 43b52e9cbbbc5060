/*
 * Exercises the functions that move meshes between and out of models, and those that keep the
 * editor's per-mesh records pointing at the right place afterwards. The merge cases run on one
 * three-model document: Merge produces a plan with the involved models before and after, Applied
 * turns the plan into a new model list, and Relocate then moves records taken from the old list
 * onto the new one. That order matters, since Relocate needs both lists. Mesh names and ids tell
 * which mesh ended up where. Separate tests cover detaching triangles into a new model,
 * renumbering records after a deletion and putting a model back on cancel.
 */
#include "editors/points/MeshListSurgery.h"

#include "model/core/Exception.h"
#include "support/PointEditorTestMeshes.h"

#include <gtest/gtest.h>

#include <functional>

namespace mesh_list_surgery_test {

using ka::Mesh;
using ka::MeshMergePlan;
using ka::Model;
using ka::PointEditorMeshState;
namespace Surgery = ka::MeshListSurgery;
using point_editor_test_meshes::Grid;
using point_editor_test_meshes::ModelOf;

/// A model whose node "Pair" holds two meshes and has a child "Below" with a third.
Model NestedModel()
{
    Model model = ModelOf({Grid(1, 1.0f, "X"), Grid(2, 1.0f, "Y"), Grid(1, 2.0f, "Z")});
    // Reshapes the node list ModelOf built. Everything the later checks read must be set here,
    // because a node that survives the resize keeps its old name, meshes and parent until
    // overwritten.
    model.nodes.resize(3);
    model.nodes[0].children = {1};
    model.nodes[1].name = QStringLiteral("Pair");
    model.nodes[1].meshes = {0, 1};
    model.nodes[1].children = {2};
    model.nodes[2].name = QStringLiteral("Below");
    model.nodes[2].parent = 1;
    model.nodes[2].meshes = {2};
    model.nodes[2].children.clear();
    return model;
}

// The tests address these models by position: 0 has three meshes, 1 has a single mesh so that
// merging it away empties its model, and 2 has the nested nodes. A Grid of n cells a side has (n +
// 1) squared vertices, so "A" has 4, "B" 9 and "Alone" 16, which is where the vertex sums in the
// merge table come from.
QVector<Model> Document()
{
    Model alone = ModelOf({Grid(3, 1.0f, "Alone")});
    alone.materials.first().SetName(QStringLiteral("Own"));
    return {ModelOf({Grid(1, 1.0f, "A"), Grid(2, 1.0f, "B"), Grid(1, 3.0f, "C")}), alone, NestedModel()};
}

QStringList MeshNames(const Model& model)
{
    QStringList names;
    for (const Mesh& mesh : model.meshes)
        names << mesh.name;
    return names;
}

// Keeps the mesh itself besides its indices, so its id can still identify it when the indices have
// gone stale. The openedMesh and morphBaked fields stay at their defaults; tests that need them
// set them.
PointEditorMeshState RecordOf(const QVector<Model>& models, int model, int mesh)
{
    PointEditorMeshState record;
    record.modelIndex = model;
    record.meshIndex = mesh;
    record.mesh = models[model].meshes[mesh];
    return record;
}

struct MergeRow
{
    const char* what;
    // Runs parallel to meshes: entry i of both together names one mesh by its place in the
    // document. The first pair is the target, which keeps its name and material index; the others
    // are merged into it.
    QVector<int> models;
    QVector<int> meshes;
    // Document indices, before any renumbering, of the models that the merge leaves without a
    // mesh.
    QVector<int> removed;
    /// Mesh names of the models as the document holds them once the merge is applied.
    QVector<QStringList> namesAfter;
    // The sum of the source vertex counts, as merging joins the lists without welding vertices
    // that coincide.
    int mergedVertices;
    // Checks particular to the row, run after the common ones.
    std::function<void(const MeshMergePlan& plan, const QVector<Model>& applied)> extra;
};

TEST(MeshListSurgeryTest, MergeTableLeavesEveryModelConsistent)
{
    const QVector<Model> models = Document();
    const QVector<MergeRow> rows = {
        {"two meshes of one model", {0, 0}, {0, 1}, {}, {{"A", "C"}, {"Alone"}, {"X", "Y", "Z"}}, 4 + 9,
         [](const MeshMergePlan&, const QVector<Model>& applied) {
             // "C" moved down to mesh 1, and its node follows it.
             int holder = -1;
             // Searches by mesh index instead of assuming a node position: once "B" has left, "C"
             // is mesh 1, so the node that listed 2 must now list 1.
             for (int n = 0; n < applied[0].nodes.size(); ++n)
                 if (applied[0].nodes[n].meshes.contains(1))
                     holder = n;
             ASSERT_GE(holder, 0);
             EXPECT_EQ(applied[0].nodes[holder].name, "Part 2");
         }},
        {"the only mesh of another model", {0, 1}, {0, 0}, {1}, {{"A", "B", "C"}, {"X", "Y", "Z"}}, 4 + 16,
         [](const MeshMergePlan& plan, const QVector<Model>& applied) {
             // Its material moved in with it (the document drops it again once no mesh uses it).
             ASSERT_EQ(plan.after[0].materials.size(), 2);
             EXPECT_EQ(plan.after[0].materials[1].Name(), "Own");
             EXPECT_EQ(applied.size(), 2);
         }},
        {"one mesh of a two-mesh node with a child", {0, 2}, {2, 1}, {}, {{"A", "B", "C"}, {"Alone"}, {"X", "Z"}},
         4 + 9,
         [](const MeshMergePlan&, const QVector<Model>& applied) {
             // "Y" was mesh 1 of this model. "X" stays 0 and "Z" drops from 2 to 1, so the child's
             // reference changes while the node indices, and with them the parent and child links,
             // do not.
             const Model& nested = applied[2];
             ASSERT_EQ(nested.nodes.size(), 3);
             EXPECT_EQ(nested.nodes[1].meshes, QVector<quint32>({0}));
             EXPECT_EQ(nested.nodes[1].children, QVector<quint32>({2}));
             EXPECT_EQ(nested.nodes[2].meshes, QVector<quint32>({1}));
             EXPECT_EQ(nested.nodes[2].parent, 1);
         }},
        {"three meshes across all models", {2, 0, 1, 2}, {2, 1, 0, 0}, {1}, {{"A", "C"}, {"Y", "Z"}},
         4 + 9 + 16 + 4,
         [](const MeshMergePlan&, const QVector<Model>& applied) {
             // "X" left the node "Pair", which keeps "Y" and its child.
             EXPECT_EQ(applied[1].nodes[1].meshes, QVector<quint32>({0}));
             EXPECT_EQ(applied[1].nodes[1].children, QVector<quint32>({2}));
             EXPECT_EQ(applied[1].nodes[2].meshes, QVector<quint32>({1}));
         }},
    };
    for (const MergeRow& row : rows) {
        SCOPED_TRACE(row.what);
        const MeshMergePlan plan = Surgery::Merge(models, row.models, row.meshes);
        ASSERT_TRUE(plan.valid);
        EXPECT_EQ(plan.removed, row.removed);
        // An index into the document, not into the applied list: in the last row the target is
        // model 2, which becomes model 1 once model 1 is removed.
        const int target = row.models.first();
        // Read with the mesh's original index, so the plan must not have closed the gaps yet. In
        // the last row "Z" is still found at 2 here, although it ends as mesh 1 after "X" is gone.
        const Mesh& merged = plan.after[target].meshes[row.meshes.first()];
        EXPECT_EQ(merged.vertices.size(), row.mergedVertices);
        EXPECT_EQ(merged.name, models[target].meshes[row.meshes.first()].name);
        EXPECT_EQ(merged.materialIndex, models[target].meshes[row.meshes.first()].materialIndex);
        EXPECT_EQ(merged.flags & Mesh::Deleted, 0);
        for (int m : plan.involved)
            EXPECT_NO_THROW(ka::Node::CheckReferences(plan.after[m].nodes, plan.after[m].meshes.size()));
        // The models before are the document's, untouched.
        for (int m : plan.involved)
            EXPECT_EQ(MeshNames(plan.before[m]), MeshNames(models[m]));

        // Builds the list the document would hold: the involved models come from the plan and the
        // removed ones drop out, so the second row goes from three models to two.
        const QVector<Model> applied = Surgery::Applied(models, plan.after, plan.involved, plan.removed);
        ASSERT_EQ(applied.size(), row.namesAfter.size());
        for (int m = 0; m < applied.size(); ++m) {
            EXPECT_EQ(MeshNames(applied[m]), row.namesAfter[m]) << "model " << m;
            EXPECT_NO_THROW(ka::Node::CheckReferences(applied[m].nodes, applied[m].meshes.size()));
        }
        row.extra(plan, applied);

        // Every record of a mesh that is still there addresses that mesh afterwards.
        QVector<PointEditorMeshState> records;
        // Records are made from the old list on purpose; their indices are out of date for the
        // applied one until Relocate has run.
        for (int m = 0; m < models.size(); ++m)
            for (int k = 0; k < models[m].meshes.size(); ++k)
                records.append(RecordOf(models, m, k));
        Surgery::Relocate(records, models, applied);
        for (const PointEditorMeshState& record : records) {
            bool present = false;
            for (const Model& model : applied)
                for (const Mesh& mesh : model.meshes)
                    present = present || mesh.Id() == record.mesh.Id();
            // A mesh merged into another has no place of its own any more, so nothing is expected
            // of its record.
            if (!present)
                continue;
            // Both bounds are asserted, not merely expected, because the next check indexes with
            // them.
            ASSERT_LT(record.modelIndex, applied.size());
            ASSERT_LT(record.meshIndex, applied[record.modelIndex].meshes.size());
            EXPECT_EQ(applied[record.modelIndex].meshes[record.meshIndex].Id(), record.mesh.Id()) << qPrintable(record.mesh.name);
        }
    }
}

TEST(MeshListSurgeryTest, MergeRefusesMeshesThatDoNotExistAndStopsWithoutANode)
{
    const QVector<Model> models = Document();
    // The document has models 0 to 2 and model 0 has meshes 0 to 2, so 5 and 7 each miss one of
    // the two ranges.
    EXPECT_THROW(Surgery::Merge(models, {0, 5}, {0, 0}), ka::Exception);
    EXPECT_THROW(Surgery::Merge(models, {0, 0}, {0, 7}), ka::Exception);
    QVector<Model> orphan = models;
    // The meshes exist, but no node holds the target "A" any longer. That yields a plan marked
    // invalid, not an exception.
    orphan[0].nodes[1].meshes.clear();
    EXPECT_FALSE(Surgery::Merge(orphan, {0, 0}, {0, 1}).valid);
}

TEST(MeshListSurgeryTest, DetachTakesExactlyTheSelectedTriangles)
{
    // Grid 2 x 2: triangles 0..7. Selecting the four triangles of a ring of cells around the centre
    // vertex must not take the others, although all their corners are selected too.
    Mesh mesh = Grid(2, 1.0f);
    // The per-vertex lists must be as long as the positions, as Detach has to carry them along
    // with each vertex.
    mesh.tangents = QVector<QVector3D>(mesh.vertices.size(), QVector3D(1, 0, 0));
    mesh.bitangents = QVector<QVector3D>(mesh.vertices.size(), QVector3D(0, 1, 0));
    mesh.textureCoords = {{}};
    mesh.numUVComponents = {2};
    // The coordinate is the position shifted by (1, 1), so the expected value of a detached vertex
    // can be worked out from where it lies.
    for (const QVector3D& v : mesh.vertices)
        mesh.textureCoords[0].append(QVector3D(v.x() + 1, v.y() + 1, 0));
    // Triangles (a, b, c) and (a, c, d) of cells 0 and 3, listed from other corners.
    const QVector<int> selected = {1, 4, 0, 8, 4, 5};
    // Counted beforehand because Detach changes the mesh it is given: 8 faces become 6.
    const int facesBefore = mesh.faces.FaceCount();
    const Model part = Surgery::Detach(mesh, selected);
    EXPECT_EQ(mesh.faces.FaceCount(), facesBefore - 2);

    EXPECT_EQ(part.metadata.name, "Detached Model");
    ASSERT_EQ(part.nodes.size(), 2);
    EXPECT_EQ(part.nodes[0].name, "Root");
    EXPECT_EQ(part.nodes[0].children, QVector<quint32>({1}));
    EXPECT_EQ(part.nodes[1].name, "Detach Mesh");
    EXPECT_EQ(part.nodes[1].parent, 0);
    EXPECT_EQ(part.nodes[1].meshes, QVector<quint32>({0}));
    ASSERT_EQ(part.materials.size(), 1);
    EXPECT_EQ(part.materials[0].Source(0).colour, QColor(200, 200, 200));
    EXPECT_EQ(part.materials[0].Source(1).colour, QColor(200, 200, 200));
    EXPECT_FLOAT_EQ(part.materials[0].Source(3).value, 0.5f);
    ASSERT_EQ(part.meshes.size(), 1);
    const Mesh& taken = part.meshes[0];
    EXPECT_EQ(taken.name, "Detach Model");
    ASSERT_EQ(taken.faces.FaceCount(), 2);
    // Two triangles have six corners, but index 4 occurs in both, and a shared vertex is taken
    // over once: 6 - 1 = 5.
    ASSERT_EQ(taken.vertices.size(), 5); // vertex 4 is shared
    ASSERT_EQ(taken.textureCoords.size(), 1);
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c) {
            // The detached faces keep the order of the selection and its starting corners.
            // Positions are compared with a fresh grid, since the mesh itself has been cut.
            const int original = selected[3 * f + c];
            const int corner = int(taken.faces.Face(f)[c]);
            EXPECT_EQ(taken.vertices[corner], Grid(2, 1.0f).vertices[original]);
            EXPECT_EQ(taken.textureCoords[0][corner], Grid(2, 1.0f).vertices[original] + QVector3D(1, 1, 0));
        }
}

/// Deleting record 1 of four: later records of its model, or of later models, move down one.
TEST(MeshListSurgeryTest, RecordsAfterAMeshDeletionPointAtTheirMeshesStill)
{
    const auto place = [](int model, int mesh) {
        PointEditorMeshState r;
        r.modelIndex = model;
        r.meshIndex = mesh;
        return r;
    };
    const QVector<PointEditorMeshState> records = {place(0, 0), place(0, 1), place(0, 2), place(2, 1)};
    const auto places = [](const QVector<PointEditorMeshState>& list) {
        QVector<QPair<int, int>> out;
        for (const PointEditorMeshState& r : list)
            out.append({r.modelIndex, r.meshIndex});
        return out;
    };
    // The second argument is the position in the record list and the third the model that went
    // with the mesh, or -1 if none did. Here (0, 2) becomes (0, 1), while (2, 1) belongs to
    // another model and stays.
    EXPECT_EQ(places(Surgery::AfterMeshDeleted(records, 1, -1)), (QVector<QPair<int, int>>{{0, 0}, {0, 1}, {2, 1}}));
    // With model 0 gone, only later models move down, so (2, 1) becomes (1, 1). Mesh indices are
    // left alone, which is why (0, 2) keeps its 2.
    EXPECT_EQ(places(Surgery::AfterMeshDeleted(records, 1, 0)), (QVector<QPair<int, int>>{{0, 0}, {0, 2}, {1, 1}}));
    // A position past the end of the list changes nothing.
    EXPECT_EQ(places(Surgery::AfterMeshDeleted(records, 7, -1)), places(records));
}

/// Cancel puts back the meshes the records opened with, or the whole geometry when the mesh list
/// changed or a morph was baked; the material, not the editor's to change, stays as it is now.
TEST(MeshListSurgeryTest, RestoredModelPutsBackWhatTheEditorChanged)
{
    const QVector<Model> models = Document();
    const Model atOpen = models[0];
    Model now = atOpen;
    now.materials.first().SetName(QStringLiteral("Renamed"));
    now.meshes[1] = Grid(5, 1.0f, "Edited B");
    now.meshes[2] = Grid(5, 1.0f, "Edited C");
    PointEditorMeshState record = RecordOf(models, 0, 1);
    record.openedMesh = atOpen.meshes[1];
    // Belongs to model 1, so its baked morph must not make the restore of model 0 put back the
    // whole geometry.
    PointEditorMeshState elsewhere = RecordOf(models, 1, 0);
    elsewhere.morphBaked = true;

    Model restored = Surgery::RestoredModel(now, 0, atOpen, {record, elsewhere});
    EXPECT_EQ(MeshNames(restored), QStringList({"A", "B", "Edited C"})); // only the record's mesh
    EXPECT_EQ(restored.materials.first().Name(), QStringLiteral("Renamed"));

    // The same record with a baked morph now brings back "C" as well, although no record covers
    // that mesh.
    record.morphBaked = true;
    restored = Surgery::RestoredModel(now, 0, atOpen, {record});
    EXPECT_EQ(MeshNames(restored), QStringList({"A", "B", "C"}));
    // Two meshes against the three at opening are enough to restore meshes and nodes, even with no
    // records at all.
    now.meshes.removeLast();
    now.nodes.clear();
    restored = Surgery::RestoredModel(now, 0, atOpen, {});
    EXPECT_EQ(MeshNames(restored), QStringList({"A", "B", "C"}));
    EXPECT_EQ(restored.nodes.size(), atOpen.nodes.size());
    EXPECT_EQ(restored.materials.first().Name(), QStringLiteral("Renamed"));
}

} // namespace mesh_list_surgery_test

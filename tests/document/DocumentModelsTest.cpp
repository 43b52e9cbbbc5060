/*
 * Exercises whole-model operations of a document: adding, removing, replacing, merging, converting
 * and baking models, and the evaluated frame. A test builds a document with DocumentWith, usually
 * attaches a SignalLog once the setup is done, runs an operation and compares the resulting models
 * and the order of emitted signals. The shared TreeModel is a root holding meshes 0 and 1 with one
 * child holding mesh 2, and many expected indices follow from that shape. Where an operation can
 * be undone, the outputs of the first call are fed to the second.
 */
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "model/core/Exception.h"
#include "model/ModelBuildUtil.h"

#include <gtest/gtest.h>

namespace {

using ka::Document;
using ka::ModelMetaData;
using ka::testing::DocumentWith;
using ka::testing::MeshId;
using ka::testing::NodeId;
using ka::testing::SignalLog;
using ka::testing::TreeModel;

TEST(DocumentModels, AddModelAnnouncesShelvesAndCartons)
{
    struct Case
    {
        ModelMetaData::ModelType type;
        qint32 flags;
        int nodes;
        QStringList signalNames;
        int shelfNode; // position of the node shelfAdded names, -1 none
    };
    // The flags decide shelfAdded and the model type decides cartonAdded, independently of each
    // other. The fourth row has both and so fixes their order. It names node 1 as the shelf, while
    // the 0x08 row names node 0 of a one-node model.
    const Case cases[] = {
        {ModelMetaData::Standard, 0, 2, {"modelAdd", "modified"}, -1},
        {ModelMetaData::FoldedCarton, 0, 2, {"modelAdd", "modified", "cartonAdded"}, -1},
        {ModelMetaData::CurvedCarton, 0, 2, {"modelAdd", "modified", "cartonAdded"}, -1},
        {ModelMetaData::FoldedCarton, 0x02, 2, {"modelAdd", "modified", "shelfAdded", "cartonAdded"}, 1},
        {ModelMetaData::Standard, 0x08, 1, {"modelAdd", "modified", "shelfAdded"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signalNames.join(' ').toStdString());
        auto document = DocumentWith({TreeModel("A")});
        ka::Model model = TreeModel("B");
        model.metadata.modelType = c.type;
        model.flags = c.flags;
        // Dropping the child would leave index 1 dangling in the root's child list, so that list
        // is emptied as well.
        if (c.nodes == 1) {
            model.nodes.removeLast();
            model.nodes[0].children.clear();
        }
        SignalLog log(document.data());
        int index = -1;
        document->AddModel(model, &index);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(log.names(), c.signalNames);
        EXPECT_EQ(log.spy("modelAdd").at(0).at(0).toInt(), 1);
        EXPECT_TRUE(log.spy("modified").at(0).at(0).toBool());
        if (c.shelfNode >= 0) {
            const QList<QVariant> args = log.spy("shelfAdded").at(0);
            EXPECT_EQ(args.at(0).toUInt(), uint(model.Id()));
            EXPECT_EQ(args.at(1).toUInt(), NodeId(model, c.shelfNode));
        }
        if (c.signalNames.contains("cartonAdded")) {
            EXPECT_EQ(log.spy("cartonAdded").at(0).at(0).toUInt(), uint(model.Id()));
        }
    }
}

TEST(DocumentModels, RemoveAndReplaceModels)
{
    auto document = DocumentWith({TreeModel("A"), TreeModel("B")});
    document->models[1].metadata.modelType = ModelMetaData::CurvedCarton;
    SignalLog log(document.data());
    try {
        // Two models occupy indices 0 and 1, so 2 is the first index out of range. The exception
        // has to come before any change or signal.
        document->RemoveModel(2);
        ADD_FAILURE() << "no exception";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Trying to remove model 2 that doesn't exist"));
    }
    EXPECT_EQ(document->models.size(), 2);
    EXPECT_TRUE(log.names().isEmpty());

    const ka::Model b = document->models[1];
    document->RemoveModel(1);
    EXPECT_EQ(log.names(), (QStringList{"modelRemove", "rebuildLabels", "cartonRemoved", "updateView"}));
    log.clear();
    // One model is left and the list must grow back to two with b in front, so with 0 as third
    // argument the call inserts instead of overwriting.
    document->ReplaceModel(b, 0, 0);
    ASSERT_EQ(document->models.size(), 2);
    EXPECT_EQ(document->models[0].Id(), b.Id());
    EXPECT_EQ(log.names(), (QStringList{"resetVBOs", "resetIBOs", "modelChanged", "updateView"}));
    EXPECT_EQ(log.spy("resetVBOs").at(0).at(0).value<QVector<uint>>(), QVector<uint>{uint(b.Id())});
    const ka::Model a = TreeModel("C");
    document->ReplaceModel(a, 1, -1);
    EXPECT_EQ(document->models[1].Id(), a.Id());
}

TEST(DocumentModels, RemoveMeshKeepsWhatIsLeft)
{
    // The only mesh: the model goes.
    ka::Model single = ka::testing::CubesModel(1);
    ka::testing::AppendNode(single, "root", -1, {0});
    auto document = DocumentWith({TreeModel("A"), single});
    SignalLog log(document.data());
    ka::Model backup;
    // 7 is neither result: the call writes the index of the removed model, or -1 when the model
    // stays.
    int removed = 7;
    document->RemoveMesh(1, 0, backup, &removed);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(document->models.size(), 1);
    EXPECT_EQ(backup.Id(), single.Id());
    EXPECT_EQ(log.names(), (QStringList{"modelRemove", "updateView"}));

    // One of the root's two meshes: the root keeps the other and its child.
    log.clear();
    // Later meshes move down by one: old mesh 1 becomes 0 for the root and old mesh 2 becomes 1
    // for the child. A node that kept its old numbers would point at the wrong mesh or past the
    // end.
    document->RemoveMesh(0, 0, backup, &removed);
    EXPECT_EQ(removed, -1);
    const ka::Model& a = document->models[0];
    ASSERT_EQ(a.meshes.size(), 2);
    ASSERT_EQ(a.nodes.size(), 2);
    EXPECT_EQ(a.nodes[0].meshes, QVector<quint32>{0});
    EXPECT_EQ(a.meshes[0].name, QStringLiteral("A mesh 1"));
    EXPECT_EQ(a.nodes[1].meshes, QVector<quint32>{1}); // renumbered
    EXPECT_EQ(log.names(), (QStringList{"resetVBOs", "resetIBOs", "modelChanged", "updateView"}));

    // The child's only mesh: the childless node goes with it.
    document->RemoveMesh(0, 1, backup, &removed);
    // The root's child list has to empty together with the node list. The backup still has two
    // nodes, so it holds the model as it was before the edit.
    EXPECT_EQ(document->models[0].nodes.size(), 1);
    EXPECT_TRUE(document->models[0].nodes[0].children.isEmpty());
    EXPECT_EQ(backup.nodes.size(), 2);

    // One model with one mesh is left: {3, 0} misses the model and {0, 5} misses the mesh.
    for (const auto& bad : {std::pair<int, int>{3, 0}, std::pair<int, int>{0, 5}}) {
        EXPECT_THROW(document->RemoveMesh(bad.first, bad.second, backup, &removed), ka::Exception);
    }
    EXPECT_EQ(document->models[0].meshes.size(), 1);
}

TEST(DocumentModels, MakeMeshUniqueAndBack)
{
    for (const bool appendBetween : {false, true}) {
        SCOPED_TRACE(appendBetween);
        auto document = DocumentWith({TreeModel("A")});
        ka::Model& model = document->models[0];
        model.nodes[1].meshes = {2, 0, 1}; // the child holds three meshes
        const QVector<ka::Node> before = model.nodes;
        int nodeIndex = -1;
        int position = -1;
        uint splitId = 0;
        SignalLog log(document.data());
        // Mesh 0 sits on the root and on the child, and the split takes it from the last holder.
        // It moves from position 1 of {2, 0, 1} to a new node 2, a sibling of the child. The three
        // outputs are what the undo needs.
        document->MakeMeshUnique(MeshId(model, 0), &nodeIndex, &position, &splitId, false);
        EXPECT_EQ(nodeIndex, 1); // the last node holding mesh 0
        EXPECT_EQ(position, 1);
        ASSERT_EQ(model.nodes.size(), 3);
        EXPECT_EQ(uint(model.nodes[2].Id()), splitId);
        EXPECT_EQ(model.nodes[2].meshes, QVector<quint32>{0});
        EXPECT_EQ(model.nodes[1].meshes, (QVector<quint32>{2, 1}));
        EXPECT_EQ(model.nodes[0].children, (QVector<quint32>{1, 2}));
        if (appendBetween)
            ka::testing::AppendNode(model, "later", 0);
        // With true the outputs serve as input: the split node goes and mesh 0 returns to position
        // 1. If "later" was appended at index 3, removing node 2 moves it to 2, and the root's
        // children {1, 2, 3} become {1, 2}.
        document->MakeMeshUnique(MeshId(model, 0), &nodeIndex, &position, &splitId, true);
        EXPECT_EQ(model.nodes[1].meshes, before[1].meshes);
        ASSERT_EQ(model.nodes.size(), appendBetween ? 3 : 2);
        EXPECT_EQ(model.nodes[0].children, appendBetween ? (QVector<quint32>{1, 2}) : before[0].children);
        if (appendBetween) {
            EXPECT_EQ(model.nodes[2].name, QStringLiteral("later"));
        }
        EXPECT_EQ(log.names(), ka::testing::Repeated("modelChanged", 2));
    }
}

TEST(DocumentModels, FlexibleModelConvertedAndRestored)
{
    // At 0 the baked vertices equal the stored ones. At 0.5 they move half of the 10 units, so x
    // grows by 5.
    for (const float t : {0.0f, 0.5f}) {
        auto document = DocumentWith({ka::testing::FlexibleCubeModel(t, QVector3D(10, 0, 0))});
        ka::Model& model = document->models[0];
        const QVector<ka::Mesh> meshes = model.meshes;
        const QVector<ka::Mesh> alternatives = model.animMeshes;
        Document::FlexibleState saved;
        SignalLog log(document.data());
        document->FlexiModelToStandardModel(0, &saved);
        EXPECT_EQ(model.metadata.modelType, ModelMetaData::Standard);
        EXPECT_FLOAT_EQ(model.metadata.interpolation, 0.0f);
        for (int v = 0; v < meshes[0].vertices.size(); ++v)
            EXPECT_EQ(model.meshes[0].vertices[v], meshes[0].vertices[v] + QVector3D(10 * t, 0, 0));
        // This call must leave saved alone too. If it stored the converted model there, the
        // restore below would bring back a standard model with interpolation 0.
        document->FlexiModelToStandardModel(0, &saved); // no longer flexible: nothing
        document->RestoreFlexiModel(saved);
        EXPECT_EQ(model.metadata.modelType, ModelMetaData::Flexible);
        EXPECT_FLOAT_EQ(model.metadata.interpolation, t);
        EXPECT_EQ(model.meshes[0].vertices, meshes[0].vertices);
        EXPECT_EQ(model.animMeshes[0].vertices, alternatives[0].vertices);
        EXPECT_EQ(log.names(), ka::testing::Repeated("flexibilityChanged", 2));
    }
}

TEST(DocumentModels, BakingEditsAndLookups)
{
    ka::Model cube = ka::testing::CubesModel(1);
    const int root = ka::testing::AppendNode(cube, "root", -1, {0});
    cube.nodes[root].transformation.translate(4, 0, 0);
    cube.nodes[root].modifiers[0] = ka::NodeModifier(ka::NodeModifier::EmbossA);
    auto document = DocumentWith({cube, ka::Model()});
    const uint id = uint(document->models[0].Id());
    EXPECT_EQ(document->NodeModifierOf(id, NodeId(document->models[0], 0))->type, int(ka::NodeModifier::EmbossA));
    EXPECT_EQ(document->NodeModifierOf(999999, NodeId(document->models[0], 0)), nullptr);

    SignalLog log(document.data());
    // The root's shift of 4 goes into the vertices, so the corner at x = -1 lands on 3.
    // CentreModel then moves the centre of the box, now at x = 4, to the origin, which brings the
    // corner back to -1.
    document->ResetModelTransform(id);
    EXPECT_EQ(document->models[0].meshes[0].vertices[0], QVector3D(3, -1, -1));
    document->CentreModel(id);
    EXPECT_EQ(document->models[0].meshes[0].vertices[0], QVector3D(-1, -1, -1));
    document->CentreModel(uint(document->models[1].Id())); // empty: no box
    document->CentreModel(999999);
    // CentreModel emits its two signals on all three calls, the empty model and the unknown id
    // included, so the signals are no proof that something moved.
    EXPECT_EQ(log.names(), (QStringList{"resetVBOs", "resetIBOs", "updateView", "resetVBOs", "updateFitToScreen",
                                        "resetVBOs", "updateFitToScreen", "resetVBOs", "updateFitToScreen"}));

    // Failed lookups leave their output as it was: -1 for an unknown model id, and 9 for mesh 3 of
    // a one-mesh model and for model 5 of two.
    float old = -1.0f;
    document->SetFlexiInterpolation(999999, 0.5f, &old);
    EXPECT_FLOAT_EQ(old, -1.0f);
    int nodeIndex = 9;
    document->FindNodeOfMesh(0, 3, &nodeIndex);
    document->FindNodeOfMesh(5, 0, &nodeIndex);
    EXPECT_EQ(nodeIndex, 9);
    document->FindNodeOfMesh(0, 0, &nodeIndex);
    EXPECT_EQ(nodeIndex, 0);
    EXPECT_EQ(Document::SaveFilters().size(), 1);
    EXPECT_TRUE(Document::SaveFilters().first().startsWith("Project Files (*."));
}

TEST(DocumentModels, MergeMeshSelectionLeavesTheDocumentAlone)
{
    ka::Model a = ka::testing::CubesModel(2); // cubes at 0 and 10
    ka::testing::AppendNode(a, "root", -1, {0});
    ka::testing::AppendNode(a, "second", 0, {1});
    ka::Model b = ka::testing::CubesModel(2);
    ka::testing::AppendNode(b, "root", -1, {0, 1}); // one node holds both meshes
    b.labels.append(ka::Label());
    b.nodes[0].baseArtworkIndex = 0;
    ka::Model c = ka::testing::CubesModel(1);
    ka::testing::AppendNode(c, "root", -1, {0});
    auto document = DocumentWith({a, b, c});
    const QVector<ka::Model> documentBefore = document->models;

    QVector<ka::Model> after;
    QVector<ka::Model> before;
    QVector<int> changed;
    QVector<int> removed{9};
    // The two lists are read in parallel as (model, mesh) pairs: (0, 0), (0, 1), (1, 1), (2, 0).
    // The first pair is the target that takes in the rest. Model 0 occurs twice but is listed once
    // in changed, and the 9 already in removed has to vanish.
    document->MergeMeshSelection({0, 0, 1, 2}, {0, 1, 1, 0}, after, before, changed, removed);
    EXPECT_EQ(changed, (QVector<int>{0, 1, 2}));
    EXPECT_EQ(removed, QVector<int>{2}); // c had only that mesh
    ASSERT_EQ(after.size(), 3);
    ASSERT_EQ(before.size(), 3);
    EXPECT_EQ(before[1].meshes.size(), 2);
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(document->models[m].meshes.size(), documentBefore[m].meshes.size());

    const ka::Model& merged = after[0];
    EXPECT_EQ(merged.meshes[0].vertices.size(), 4 * 8); // its own, a's second, b's second, c's
    EXPECT_EQ(merged.materials.size(), 3);              // b's and c's materials came along
    EXPECT_EQ(merged.labels.size(), 1);                 // b's node carried a label
    EXPECT_EQ(merged.nodes.size(), 4);
    for (const ka::Node& node : merged.nodes) {
        for (quint32 mesh : node.meshes)
            EXPECT_EQ(mesh, 0u); // merged-away meshes are no longer referenced
    }
    // b keeps its other mesh and the node that held both (only the mesh left it).
    ASSERT_EQ(after[1].meshes.size(), 1);
    ASSERT_EQ(after[1].nodes.size(), 1);
    EXPECT_EQ(after[1].nodes[0].meshes, QVector<quint32>{0});

    // A single pair has nothing to merge with but still counts as a change. Eight vertices instead
    // of 32 show that the call starts from the document again, which the first merge left alone.
    document->MergeMeshSelection({0}, {0}, after, before, changed, removed);
    EXPECT_EQ(changed, QVector<int>{0});
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(after[0].meshes[0].vertices.size(), 8);
}

TEST(DocumentModels, CurrentFrameEvaluatesOnceWhenDirty)
{
    auto document = DocumentWith({});
    document->timeLine.SetNumFrames(100);
    document->timeLine.SetTime(1.0f);
    EXPECT_NE(document->FrameDirtyBits(), 0);
    document->CurrentFrame();
    EXPECT_EQ(document->FrameDirtyBits(), 0);
    // The stored camera changed without marking the frame: a clean frame is not evaluated again.
    document->cameraPitch = 12.0f;
    EXPECT_FLOAT_EQ(document->CurrentFrame().camera.pitch, 0.0f);
    document->SetCameraYaw(0.0f); // marks the camera
    // The setter was given a yaw, yet the pitch of 12 written earlier appears: the evaluation
    // reads the stored camera as a whole.
    EXPECT_FLOAT_EQ(document->CurrentFrame().camera.pitch, 12.0f);
}

} // namespace

/*
 * Exercises removal with undo, renaming and duplication of models, nodes and meshes in a document
 * that also holds time line key frames and shelf records. Take and Detach calls hand out what
 * Reinsert and Reattach need: position, key frames and, for a model, the model itself. These
 * outputs must reach the second call unchanged. Objects keep their ids through such a round trip,
 * since key frames and shelf records refer to ids, while a duplicate gets new ones. Time line
 * signals are filtered out where the key frames are compared directly.
 */
#include "document/Document.h"
#include "document/DocumentTestUtil.h"

#include <gtest/gtest.h>

#include <QIcon>

namespace {

using ka::Document;
using ka::TimeLineElement;
using ka::testing::AllIds;
using ka::testing::DocumentWith;
using ka::testing::MeshId;
using ka::testing::NodeId;
using ka::testing::SignalLog;
using ka::testing::TreeModel;

// (type, time, node ids) of every key frame, sorted: key frames of one time keep no order.
QStringList KeyFrames(const ka::TimeLine& timeLine)
{
    QStringList frames;
    for (const TimeLineElement& e : timeLine.Elements()) {
        QStringList ids;
        for (int id : e.nodeIDs)
            ids.append(QString::number(id));
        // A key frame at 1 s for nodes 4 and 5 gives its type followed by "@1:4,5". Positions are
        // left out, so comparisons made with these strings cover type, time and nodes, not the
        // stored vectors.
        frames.append(QStringLiteral("%1@%2:%3").arg(e.type).arg(e.time).arg(ids.join(QLatin1Char(','))));
    }
    frames.sort();
    return frames;
}

TEST(DocumentObjects, ModelRemovalRoundTrip)
{
    auto document = DocumentWith({TreeModel("A"), TreeModel("B"), TreeModel("C")});
    const ka::Model b = document->models[1];
    const int bId = b.Id();
    const int otherNode = NodeId(document->models[0], 1);
    document->timeLine.AddElement(TimeLineElement(1.0f, {bId}, bId, QVector3D(5, 0, 0)));
    // This key frame belongs to a node of another model and has to survive the removal of B.
    document->timeLine.AddElement(TimeLineElement(2.0f, {otherNode}, 0, QVector3D(0, 5, 0)));
    const QStringList framesBefore = KeyFrames(document->timeLine);

    SignalLog log(document.data());
    ka::Model removed;
    int index = -1;
    QVector<TimeLineElement> keyFrames;
    // The model, its index and its key frames leave the document together; ReinsertModel takes the
    // same three to undo the removal.
    document->TakeModel(uint(bId), removed, &index, &keyFrames);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(document->models.size(), 2);
    EXPECT_EQ(AllIds(removed), AllIds(b));
    EXPECT_EQ(keyFrames.size(), 2); // the key frame and the base frame at 0 s
    for (const TimeLineElement& e : document->timeLine.Elements())
        EXPECT_FALSE(e.RefersTo(bId));
    EXPECT_EQ(log.namesWithoutTimeLine(), (QStringList{"modelRemove", "rebuildLabels"}));
    EXPECT_EQ(log.spy("modelRemove").at(0).at(0).toInt(), 1);

    log.clear();
    document->ReinsertModel(removed, &index, keyFrames);
    ASSERT_EQ(document->models.size(), 3);
    EXPECT_EQ(AllIds(document->models[1]), AllIds(b));
    EXPECT_EQ(KeyFrames(document->timeLine), framesBefore);
    // Putting a model back is announced by updateView alone, without the modelAdd that AddModel
    // and DuplicateModel emit.
    EXPECT_EQ(log.namesWithoutTimeLine(), QStringList{"updateView"});

    // A kept position beyond the end, after other models went, appends.
    document->TakeModel(uint(bId), removed, &index, &keyFrames);
    ka::Model first;
    int firstIndex = -1;
    QVector<TimeLineElement> firstFrames;
    document->TakeModel(uint(document->models[0].Id()), first, &firstIndex, &firstFrames);
    ASSERT_EQ(document->models.size(), 1);
    // Index 1 was kept while the list was A, B, C. With B and A taken out just C is left, so 1 is
    // now the end of the list and B lands behind C.
    document->ReinsertModel(removed, &index, keyFrames);
    ASSERT_EQ(document->models.size(), 2);
    EXPECT_EQ(document->models[1].Id(), bId);
}

TEST(DocumentObjects, ModelRemovalSignalsByKind)
{
    struct Row
    {
        const char* what;
        qint32 flags;
        ka::ModelMetaData::ModelType type;
        bool labels;
        QStringList signals;
    };
    // The template shelf row has labels as well as a shelf flag, which fixes rebuildLabels before
    // shelfRemoved. The two shelf flags lead to the same shelf signal, and so do the two carton
    // types to the carton signal.
    const Row rows[] = {
        {"plain", 0, ka::ModelMetaData::Standard, false, {"modelRemove"}},
        {"shelf", 0x02, ka::ModelMetaData::Standard, false, {"modelRemove", "shelfRemoved"}},
        {"template shelf", 0x08, ka::ModelMetaData::Standard, true, {"modelRemove", "rebuildLabels", "shelfRemoved"}},
        {"folded carton", 0, ka::ModelMetaData::FoldedCarton, false, {"modelRemove", "cartonRemoved"}},
        {"curved carton", 0, ka::ModelMetaData::CurvedCarton, false, {"modelRemove", "cartonRemoved"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ka::Model model = TreeModel("M");
        model.flags = row.flags;
        model.metadata.modelType = row.type;
        // TreeModel comes with labels, and removing a model that has some emits rebuildLabels.
        // Clearing them confines that signal to the row that asks for it.
        if (!row.labels)
            model.labels.clear();
        auto document = DocumentWith({model, TreeModel("Other")});
        // Two records name the model, one with a node and one with -1, and the middle one names
        // the other model. Removing a flagged model leaves 1 record; for the plain model and the
        // cartons all 3 stay.
        document->shelfData = {ka::ShelfData(model.Id(), NodeId(model, 1)),
                               ka::ShelfData(document->models[1].Id(), -1), ka::ShelfData(model.Id(), -1)};
        SignalLog log(document.data());
        ka::Model removed;
        int index = -1;
        QVector<TimeLineElement> keyFrames;
        document->TakeModel(uint(model.Id()), removed, &index, &keyFrames);
        EXPECT_EQ(log.namesWithoutTimeLine(), row.signals);
        // Shelf records go with a shelf model only, all of them.
        EXPECT_EQ(document->shelfData.size(), row.flags ? 1 : 3);
    }
}

TEST(DocumentObjects, UnknownModelStillClearsItsKeyFrames)
{
    auto document = DocumentWith({TreeModel("A")});
    // No model has this id. Its key frames must go all the same, while index keeps its -7 because
    // no position was found.
    const int ghost = 0x7FFFFF00;
    document->timeLine.AddElement(TimeLineElement(1.0f, {ghost}, 0, QVector3D(1, 0, 0)));
    document->timeLine.AddElement(TimeLineElement(1.0f, 0.0f, 10.0f, QVector3D(), QVector3D()));
    ka::Model removed;
    int index = -7;
    QVector<TimeLineElement> keyFrames;
    document->TakeModel(uint(ghost), removed, &index, &keyFrames);
    EXPECT_EQ(index, -7);
    EXPECT_EQ(document->models.size(), 1);
    // Guards the loop below, which would pass without checking anything if the time line were
    // empty.
    ASSERT_FALSE(document->timeLine.Elements().isEmpty());
    for (const TimeLineElement& e : document->timeLine.Elements())
        EXPECT_EQ(e.type, TimeLineElement::Camera);
    // Id 0 is the camera's in the time line, never a model's: its key frames stay.
    document->TakeModel(0, removed, &index, &keyFrames);
    // Two camera entries: the one added at 1 s and the base frame that comes with it.
    EXPECT_EQ(document->timeLine.Elements().size(), 2);
}

TEST(DocumentObjects, NodeRemovalRoundTrips)
{
    ka::Model model = TreeModel("A");
    ka::Node second;
    second.parent = 0;
    model.nodes.append(second);
    model.nodes[0].children.append(2);
    // A node that names the root as parent but is missing from its child list.
    ka::Node stray;
    stray.parent = 0;
    model.nodes.append(stray);
    auto document = DocumentWith({model});
    ka::Model& m = document->models[0];
    const int child = NodeId(m, 1);
    // Node 1 alone gets a key frame, so detaching one of the other nodes must hand back an empty
    // list.
    document->timeLine.AddElement(TimeLineElement(1.0f, {child}, 0, QVector3D(1, 0, 0)));

    struct Row
    {
        const char* what;
        int node;
        int position;
        bool root;
    };
    // The position is -1 for two reasons: the root has no parent list to leave, and the stray is
    // missing from the root's list. The separate root flag tells ReattachNode which of the two it
    // has to undo.
    const Row rows[] = {{"root", 0, -1, true}, {"first child", 1, 0, false}, {"second child", 2, 1, false},
                        {"stray", 3, -1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const uint id = NodeId(m, row.node);
        const QVector<quint32> children = m.nodes[0].children;
        const QStringList frames = KeyFrames(document->timeLine);
        // The second pass detaches again after the undo, as a redo would, and has to find the same
        // state under the same id.
        for (int pass = 0; pass < 2; ++pass) {
            SignalLog log(document.data());
            // The start values differ from the expected results: 99 is no position here and
            // wasRoot is inverted, so an output that is never written fails.
            int position = 99;
            bool wasRoot = !row.root;
            QVector<TimeLineElement> keyFrames;
            document->DetachNode(id, &position, &wasRoot, &keyFrames);
            EXPECT_EQ(position, row.position);
            EXPECT_EQ(wasRoot, row.root);
            // Detaching the root sets rootNode to -1 and leaves its deleted flag unset; detaching
            // another node sets the flag and keeps rootNode. The entry stays in the node list
            // either way, so the indices of other nodes remain valid.
            EXPECT_EQ(m.rootNode, row.root ? -1 : 0);
            EXPECT_EQ(m.nodes[row.node].deleted, !row.root);
            EXPECT_FALSE(m.nodes[0].children.contains(quint32(row.node)));
            EXPECT_EQ(keyFrames.isEmpty(), row.node != 1);
            EXPECT_EQ(log.namesWithoutTimeLine(), QStringList{"updateView"});

            log.clear();
            document->ReattachNode(id, &position, wasRoot, keyFrames);
            EXPECT_EQ(m.rootNode, 0);
            EXPECT_FALSE(m.nodes[row.node].deleted);
            EXPECT_EQ(m.nodes[0].children, children);
            EXPECT_EQ(KeyFrames(document->timeLine), frames);
            EXPECT_EQ(log.namesWithoutTimeLine(), QStringList{"updateView"});
        }
    }
}

TEST(DocumentObjects, SharedMeshRemovalRoundTrip)
{
    ka::Model model = TreeModel("A");
    model.nodes[1].meshes = {1, 2}; // mesh 1 on the root (position 1) and the child (position 0)
    auto document = DocumentWith({model});
    ka::Model& m = document->models[0];
    const uint mesh = MeshId(m, 1);
    const int child = NodeId(m, 1);
    document->timeLine.AddElement(TimeLineElement(1.0f, {child}, 0, QVector3D(1, 0, 0)));
    const QStringList frames = KeyFrames(document->timeLine);

    for (int pass = 0; pass < 2; ++pass) {
        SignalLog log(document.data());
        // The 42s must be gone afterwards: TakeMesh replaces the contents of both lists. They run
        // in parallel, so the root goes with position 1 and the child with position 0.
        QVector<uint> nodeIds{42};
        QVector<int> positions{42};
        document->TakeMesh(mesh, &nodeIds, &positions);
        EXPECT_EQ(nodeIds, (QVector<uint>{NodeId(m, 0), NodeId(m, 1)}));
        EXPECT_EQ(positions, (QVector<int>{1, 0}));
        EXPECT_EQ(m.nodes[0].meshes, QVector<quint32>{0});
        EXPECT_EQ(m.nodes[1].meshes, QVector<quint32>{2});
        // Unlike RemoveMesh, which renumbers, TakeMesh marks the mesh as Deleted and keeps its
        // slot. Index 2 on the child therefore stays right, and ReattachMesh can still find the
        // mesh by its id.
        EXPECT_EQ(m.meshes.size(), 3);
        EXPECT_EQ(MeshId(m, 1), mesh);
        EXPECT_TRUE(m.meshes[1].flags & ka::Mesh::Deleted);
        // The nodes stay, and so do their key frames.
        EXPECT_EQ(KeyFrames(document->timeLine), frames);
        EXPECT_EQ(log.names(), (QStringList{"resetVBOs", "resetIBOs"}));
        EXPECT_EQ(log.spy("resetVBOs").at(0).at(0).value<QVector<uint>>(), QVector<uint>{uint(m.Id())});

        log.clear();
        document->ReattachMesh(mesh, nodeIds, positions);
        // Inserting at the saved positions turns {0} into {0, 1} on the root and {2} into {1, 2}
        // on the child.
        EXPECT_EQ(m.nodes[0].meshes, (QVector<quint32>{0, 1}));
        EXPECT_EQ(m.nodes[1].meshes, (QVector<quint32>{1, 2}));
        EXPECT_FALSE(m.meshes[1].flags & ka::Mesh::Deleted);
        EXPECT_EQ(m.meshes.size(), 3);
        EXPECT_EQ(log.names(), QStringList{"updateView"});
    }

    SignalLog log(document.data());
    QVector<uint> nodeIds;
    QVector<int> positions;
    // An unknown mesh id leaves both lists empty, and it gives updateView instead of the two
    // buffer resets.
    document->TakeMesh(0xFFFFFFF0u, &nodeIds, &positions);
    EXPECT_TRUE(nodeIds.isEmpty() && positions.isEmpty());
    document->ReattachMesh(0xFFFFFFF0u, nodeIds, positions);
    EXPECT_EQ(log.names(), (QStringList{"updateView", "updateView"}));
}

TEST(DocumentObjects, RenameAndNames)
{
    ka::Model a = TreeModel("A");
    // A second model carrying A's identifier: the rename of that identifier stops at the first.
    const ka::Model twin = a;
    auto document = DocumentWith({a, twin, TreeModel("B")});
    ka::Model& b = document->models[2];
    SignalLog log(document.data());

    // The child holds a single mesh, which takes over the node's new name. The root holds two, so
    // renaming it leaves the mesh names alone.
    document->RenameObject(NodeId(b, 1), QStringLiteral("Lid"));
    EXPECT_EQ(b.nodes[1].name, QStringLiteral("Lid"));
    EXPECT_EQ(b.meshes[2].name, QStringLiteral("Lid"));
    document->RenameObject(NodeId(b, 0), QStringLiteral("Body"));
    EXPECT_EQ(b.nodes[0].name, QStringLiteral("Body"));
    EXPECT_EQ(b.meshes[0].name, QStringLiteral("B mesh 0"));
    EXPECT_EQ(b.meshes[1].name, QStringLiteral("B mesh 1"));
    document->RenameObject(MeshId(b, 1), QStringLiteral("Cap"));
    EXPECT_EQ(b.meshes[1].name, QStringLiteral("Cap"));
    document->RenameObject(uint(a.Id()), QStringLiteral("Renamed"));
    EXPECT_EQ(document->models[0].metadata.name, QStringLiteral("Renamed"));
    EXPECT_EQ(document->models[1].metadata.name, QStringLiteral("A"));
    document->RenameObject(0xFFFFFFF0u, QStringLiteral("Nothing"));
    // Five calls, five signals: the unknown id renames nothing but is announced too.
    EXPECT_EQ(log.names(), ka::testing::Repeated(QStringLiteral("timeLineNameChanged"), 5));

    EXPECT_EQ(document->ObjectName(uint(a.Id())), QStringLiteral("Renamed"));
    EXPECT_EQ(document->ObjectName(NodeId(b, 1)), QStringLiteral("Lid"));
    EXPECT_EQ(document->ObjectName(MeshId(b, 1)), QStringLiteral("Cap"));
    EXPECT_TRUE(document->ObjectName(0xFFFFFFF0u).isEmpty());

    log.clear();
    document->NotifyModelChanged();
    EXPECT_EQ(log.names(), QStringList{"modelChanged"});
}

TEST(DocumentObjects, DuplicateModel)
{
    const QVector3D offset(100, 0, -50);
    QMatrix4x4 placed;
    // Applied to a point, the rotation comes first and the shift second: a corner is turned by 30
    // degrees about y, then moved by (3, 4, 5).
    placed.translate(3, 4, 5);
    placed.rotate(30, 0, 1, 0);
    struct Row
    {
        const char* what;
        bool byModelId;
        bool placedRoot;
        bool expectNewRoot;
    };
    // Duplicating a placed model by its model id puts a new root into the source as well, so its
    // node count goes from 2 to 3. By root node id the placed root takes the offset itself, and an
    // identity root needs no extra node.
    const Row rows[] = {{"model id, identity root", true, false, false},
                        {"model id, placed root", true, true, true},
                        {"root node id, placed root", false, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ka::Model model = TreeModel("Box");
        if (row.placedRoot)
            model.nodes[0].transformation = placed;
        auto document = DocumentWith({TreeModel("Other"), model});
        ka::Model& source = document->models[1];
        const uint id = row.byModelId ? uint(source.Id()) : NodeId(source, 0);
        SignalLog log(document.data());
        int newIndex = -1;
        document->DuplicateModel(offset, id, &newIndex);
        ASSERT_EQ(newIndex, 2);
        ASSERT_EQ(document->models.size(), 3);
        EXPECT_EQ(log.names(), QStringList{"modelAdd"});
        EXPECT_EQ(log.spy("modelAdd").at(0).at(0).toInt(), 2);

        // Both are read from the list again: appending the copy may have moved the list's storage,
        // and source could then refer to freed memory.
        const ka::Model& src = document->models[1];
        const ka::Model& copy = document->models[2];
        EXPECT_EQ(src.nodes.size(), row.expectNewRoot ? 3 : 2);
        EXPECT_EQ(src.nodes[src.rootNode].name, row.expectNewRoot ? QStringLiteral("New Root Node") : QStringLiteral("Box root"));
        EXPECT_EQ(copy.metadata.name, QStringLiteral("Box - Copy"));
        EXPECT_EQ(copy.nodes.size(), src.nodes.size());
        // An id shared with another model would make a lookup such as RenameObject stop at the
        // first holder, so the copy needs new ids throughout.
        for (uint copied : AllIds(copy)) {
            EXPECT_FALSE(AllIds(src).contains(copied));
            EXPECT_FALSE(AllIds(document->models[0]).contains(copied));
        }
        const ka::Node& root = copy.nodes[copy.rootNode];
        EXPECT_EQ(root.m_translation, offset);
        // translate multiplies from the right, so the offset acts in the root's own frame. A
        // placed root turns it by 30 degrees; an identity root, the new one included, applies it
        // as given.
        QMatrix4x4 expected = row.placedRoot && !row.expectNewRoot ? placed : QMatrix4x4();
        expected.translate(offset);
        EXPECT_TRUE(root.transformation == expected);
        // The copy's geometry sits where the source's does, moved by the offset (turned by the
        // placed root when the offset went onto it).
        const int last = src.nodes.size() - 1;
        // mapVector leaves out the (3, 4, 5) part of the matrix, since a shift is a direction and
        // not a point. The rotation brings rounding, hence the tolerance in the comparison below.
        const QVector3D shift = row.placedRoot && !row.expectNewRoot ? placed.mapVector(offset) : offset;
        const QVector3D corner(1, 2, 3);
        const QVector3D moved = copy.NodeWorldMatrix(last).map(corner) - src.NodeWorldMatrix(last).map(corner);
        EXPECT_LT((moved - shift).length(), 1e-4f);
    }

    auto document = DocumentWith({TreeModel("A")});
    int newIndex = -5;
    SignalLog log(document.data());
    document->DuplicateModel(offset, 0xFFFFFFF0u, &newIndex);
    EXPECT_EQ(newIndex, -5);
    EXPECT_EQ(document->models.size(), 1);
    EXPECT_TRUE(log.names().isEmpty());
}

TEST(DocumentObjects, DuplicateShelfCopiesItsRecords)
{
    ka::Model shelf = TreeModel("Shelf");
    shelf.flags = 0x02;
    // Node 2 hangs below node 1, so a shelf record can name node 1 as its base and node 2 as its
    // item.
    ka::Node item;
    item.parent = 1;
    shelf.nodes.append(item);
    shelf.nodes[1].children.append(2);
    auto document = DocumentWith({TreeModel("Other"), shelf});
    const ka::Model source = document->models[1]; // a copy: the duplicate reallocates the list
    ka::ShelfData record(source.Id(), NodeId(source, 1));
    record.shelfItems.append(ka::ShelfItemData(NodeId(source, 2), 2, 1, 1, QIcon(), QStringLiteral("Can")));
    // A record whose base node the model lacks keeps its node ids.
    ka::ShelfData stale(source.Id(), 0x7FFFFF00);
    stale.shelfItems.append(ka::ShelfItemData(NodeId(source, 2), 1, 1, 1, QIcon(), QStringLiteral("Old")));
    ka::ShelfData foreign(document->models[0].Id(), NodeId(document->models[0], 1));
    // The foreign record lies between the two that belong to the shelf, so the copying has to
    // select by model id. Two of the three match, and their copies follow at indices 3 and 4.
    document->shelfData = {record, foreign, stale};

    int newIndex = -1;
    document->DuplicateModel(QVector3D(10, 0, 0), uint(source.Id()), &newIndex);
    const ka::Model& copy = document->models[newIndex];
    ASSERT_EQ(document->shelfData.size(), 5);
    const ka::ShelfData& copied = document->shelfData[3];
    EXPECT_EQ(copied.modelID, copy.Id());
    // Node ids are carried over by position: an id that named node 1 of the source must now name
    // node 1 of the copy, and the item's id node 2 likewise.
    EXPECT_EQ(copied.shelfNodeID, copy.nodes[1].Id());
    ASSERT_EQ(copied.shelfItems.size(), 1);
    EXPECT_EQ(copied.shelfItems[0].nodeID, copy.nodes[2].Id());
    EXPECT_EQ(copied.shelfItems[0].itemName, QStringLiteral("Can"));
    const ka::ShelfData& copiedStale = document->shelfData[4];
    EXPECT_EQ(copiedStale.modelID, copy.Id());
    EXPECT_EQ(copiedStale.shelfNodeID, 0x7FFFFF00);
    // The item's node does exist in the source, but with an unknown base node the node ids are
    // taken over unchanged; just modelID changes to the copy's.
    EXPECT_EQ(copiedStale.shelfItems[0].nodeID, NodeId(source, 2));
}

} // namespace

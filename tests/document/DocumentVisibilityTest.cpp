/*
 * Checks a Document of two small three-mesh models through calls that take identifiers or list
 * positions and then compares flags, lists and counts with known values. Each test builds its own
 * document, so none depends on another's edits. Several calls name a model, mesh or label that is
 * not there, since such input has to be tolerated.
 */
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "model/ModelBuildUtil.h"

#include <gtest/gtest.h>

namespace {

using ka::testing::DocumentWith;
using ka::testing::MeshId;
using ka::testing::NodeId;
using ka::testing::SignalLog;
using ka::testing::TreeModel;

// Bit 0 of a model's flags marks it hidden. The log is attached after the fixture is built, so it
// holds the signals of the calls below and nothing earlier.
TEST(DocumentVisibility, HideShowAlwaysNotify)
{
    auto document = DocumentWith({TreeModel("A"), TreeModel("B")});
    const uint a = uint(document->models[0].Id());
    const uint b = uint(document->models[1].Id());
    SignalLog log(document.data());
    document->HideModel(a);
    document->HideModel(b);
    document->HideModel(999999);
    EXPECT_EQ(document->models[0].flags & 1, 1);
    document->ShowModel(a);
    EXPECT_EQ(document->models[0].flags & 1, 0);
    EXPECT_EQ(document->models[1].flags & 1, 1);
    document->ShowAllModels();
    EXPECT_EQ(document->models[1].flags & 1, 0);
    QStringList expected;
    // Three hides, one show and one show-all make five calls. The hide of the unknown 999999
    // counts as well: it changes no flag, yet has to send the same pair of signals.
    for (int i = 0; i < 5; ++i)
        expected << "updateView" << "modelVisibilityChanged";
    EXPECT_EQ(log.names(), expected);
}

TEST(DocumentVisibility, PruneNodeSelection)
{
    auto document = DocumentWith({TreeModel("A"), TreeModel("B")});
    ka::testing::AppendNode(document->models[0], "grandchild", 1);
    const ka::Model& a = document->models[0];
    const uint aId = uint(a.Id());
    const uint root = NodeId(a, 0), child = NodeId(a, 1), grandchild = NodeId(a, 2);
    const uint bChild = NodeId(document->models[1], 1);
    struct Case
    {
        QVector<uint> in, out;
    };
    // A model's identifier turns into that of its root node, a node goes when an ancestor is also
    // listed, and identifiers that are no node's go too. So {child, aId} first means {child, root}
    // and ends as {root}.
    const Case cases[] = {
        {{aId, child}, {root}},
        {{child, aId}, {root}},
        {{child, grandchild}, {child}},
        {{grandchild, bChild}, {grandchild, bChild}},
        {{grandchild, root}, {root}}, // moves with its model's root
        {{aId, root}, {root}},
        {{MeshId(a, 0), 999999}, {}},
    };
    for (const Case& c : cases) {
        QVector<uint> ids = c.in;
        document->PruneNodeSelection(ids);
        EXPECT_EQ(ids, c.out);
    }
    // Identifiers of one model count once, whether they name the model, a node or a mesh.
    EXPECT_EQ(document->CountModelsOf({child, grandchild, aId}), 1);
    EXPECT_EQ(document->CountModelsOf({child, bChild, MeshId(a, 0)}), 2);
    EXPECT_TRUE(document->IsModelOrRootNode(aId));
    EXPECT_TRUE(document->IsModelOrRootNode(root));
    EXPECT_FALSE(document->IsModelOrRootNode(child));
}

TEST(DocumentVisibility, LookupsAndMeshLists)
{
    auto document = DocumentWith({TreeModel("A"), TreeModel("B")});
    ka::Model& a = document->models[0];
    a.labels[0].name = QStringLiteral("Front LABEL");
    a.meshes[1].materialIndex = 2;
    a.meshes[2].materialIndex = 2;
    EXPECT_EQ(document->LabelNamesLowerCase(), (QStringList{"front label", "new label"}));
    EXPECT_EQ(document->LabelCount(uint(a.Id())), 1);
    EXPECT_EQ(document->LabelCount(999999), 0);
    // The 7 put in beforehand shows that matches are appended and the list is not cleared.
    QVector<uint> ids{7};
    document->MeshIdsUsingMaterial(0, 2, ids);
    EXPECT_EQ(ids, (QVector<uint>{7, MeshId(a, 1), MeshId(a, 2)}));
    // Mesh position 9 does not exist, so the output must keep its 5.
    uint nodeId = 5;
    document->FindNodeIdOfMesh(0, 9, nodeId);
    EXPECT_EQ(nodeId, 5u);
    document->FindNodeIdOfMesh(0, 2, nodeId);
    EXPECT_EQ(nodeId, NodeId(a, 1));

    // Setting 0x6 and then clearing 0x2 leaves 0x4; label position 4 does not exist and must
    // change nothing.
    document->ModifyLabelFlags(0, 0, 0x6, true);
    document->ModifyLabelFlags(0, 0, 0x2, false);
    document->ModifyLabelFlags(0, 4, 0x1, true);
    EXPECT_EQ(a.labels[0].flags, 0x4);

    const ka::Mesh extra = ka::testing::BuildBoxMesh(1);
    document->AddMeshToModel(uint(a.Id()), extra);
    document->AddMeshToModel(uint(a.Id()), extra); // already there
    document->AddMeshToModel(999999, extra);
    EXPECT_EQ(a.meshes.size(), 4);

    // Purging must also take the child out of the root's children, or the root would point past
    // the shortened node list.
    a.nodes[1].deleted = true;
    document->PurgeDeletedNodes(0);
    document->PurgeDeletedNodes(7);
    EXPECT_EQ(a.nodes.size(), 1);
    EXPECT_TRUE(a.nodes[0].children.isEmpty());
}

} // namespace

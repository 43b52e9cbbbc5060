#include "document/Document.h"
#include "document/DocumentTestUtil.h"

#include <gtest/gtest.h>

namespace {

using ka::Document;
using ka::testing::MeshId;
using ka::testing::NodeId;
using ka::testing::SignalLog;
using ka::testing::TreeModel;

// Three models; model 0's root id is also carried by a label of model 2, and model 2's own id by
// a label of model 0, so the lookups must choose between them.
class DocumentLookups : public ::testing::Test
{
protected:
    DocumentLookups() : document(false)
    {
        document.models = {TreeModel("A"), TreeModel("B"), TreeModel("C")};
        sharedWithLabel = NodeId(document.models[0], 0);
        document.models[2].labels[0].id = sharedWithLabel;
        modelOwnId = uint(document.models[2].Id());
        document.models[0].labels[0].id = modelOwnId;
    }

    struct Found
    {
        int kind = Document::NoObject;
        int model = -1;
        int sub = -1;
        bool operator==(const Found& o) const { return kind == o.kind && model == o.model && sub == o.sub; }
    };
    Found Find(uint id) const
    {
        Found found;
        document.FindObject(id, &found.kind, &found.model, &found.sub);
        return found;
    }

    Document document;
    uint sharedWithLabel = 0;
    uint modelOwnId = 0;
};

TEST_F(DocumentLookups, IdsBelowAndObjectKinds)
{
    const ka::Model& b = document.models[1];
    const ka::Model& c = document.models[2];
    const uint label = b.labels[0].id;
    // (id, IdsBelow, ObjectType, FindObject)
    struct Row
    {
        const char* what;
        uint id;
        QVector<uint> below;
        int type;
        Found found;
    };
    const Row rows[] = {
        {"model", uint(b.Id()),
         {NodeId(b, 0), MeshId(b, 0), MeshId(b, 1), NodeId(b, 1), MeshId(b, 2), label},
         Document::ModelObject, {Document::ModelObject, 1, 1}},
        {"child node", NodeId(b, 1), {NodeId(b, 1), MeshId(b, 2)}, Document::NodeObject, {Document::NodeObject, 1, 1}},
        {"mesh", MeshId(b, 1), {MeshId(b, 1)}, Document::MeshObject, {Document::MeshObject, 1, 1}},
        {"label", label, {label}, Document::LabelObject, {Document::LabelObject, 1, 0}},
        {"unknown", 0xFFFFFFF0u, {}, Document::NoObject, {}},
        // A node of model 0 and a label of model 2: the first model decides the type, the last
        // match is what FindObject reports.
        {"node and later label", sharedWithLabel, {sharedWithLabel}, Document::NodeObject,
         {Document::LabelObject, 2, 0}},
        // Model 2's own id wins over model 0's label in FindObject, not in ObjectType.
        {"model and earlier label", modelOwnId,
         {NodeId(c, 0), MeshId(c, 0), MeshId(c, 1), NodeId(c, 1), MeshId(c, 2), sharedWithLabel},
         Document::LabelObject, {Document::ModelObject, 2, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(document.IdsBelow(row.id), row.below);
        EXPECT_EQ(document.ObjectType(row.id), row.type);
        EXPECT_TRUE(Find(row.id) == row.found);
    }
}

TEST_F(DocumentLookups, ModelWithoutRootContributesItsLabels)
{
    ka::Model& c = document.models[2];
    c.rootNode = -1;
    EXPECT_EQ(document.IdsBelow(uint(c.Id())), QVector<uint>{c.labels[0].id});
    c.labels.clear();
    EXPECT_EQ(document.IdsBelow(uint(c.Id())), QVector<uint>{uint(c.Id())});
}

TEST_F(DocumentLookups, PositionsAndOwners)
{
    const ka::Model& b = document.models[1];
    int node = 0, model = 0, mesh = 0, labelIndex = 0;
    document.NodeIndexById(uint(b.Id()), &node, &model);
    EXPECT_EQ(node, b.rootNode);
    EXPECT_EQ(model, 1);
    document.NodeIndexById(NodeId(b, 1), &node, &model);
    EXPECT_EQ(node, 1);
    EXPECT_EQ(model, 1);
    document.MeshIndexById(MeshId(b, 2), &mesh, &model);
    EXPECT_EQ(mesh, 2);
    EXPECT_EQ(model, 1);
    document.LabelIndexById(b.labels[0].id, &labelIndex, &model);
    EXPECT_EQ(labelIndex, 0);
    EXPECT_EQ(model, 1);
    document.ModelIndexById(uint(b.Id()), &model);
    EXPECT_EQ(model, 1);

    uint owner = 1;
    document.FindOwningModel(MeshId(b, 0), &model, &owner);
    EXPECT_EQ(model, 1);
    EXPECT_EQ(owner, uint(b.Id()));
    // Labels are not owned in this sense.
    document.FindOwningModel(b.labels[0].id, &model, &owner);
    EXPECT_EQ(model, -1);
    EXPECT_EQ(owner, 0u);

    for (uint unknown : {0u, 0xFFFFFFF0u}) {
        document.NodeIndexById(unknown, &node, &model);
        EXPECT_EQ(node, -1);
        EXPECT_EQ(model, -1);
        document.MeshIndexById(unknown, &mesh, &model);
        EXPECT_EQ(mesh, -1);
        document.LabelIndexById(unknown, &labelIndex, &model);
        EXPECT_EQ(labelIndex, -1);
        document.ModelIndexById(unknown, &model);
        EXPECT_EQ(model, -1);
    }
}

// Each model's root carries meshes 0 and 1, its child mesh 2; outside the lists nothing is found.
TEST_F(DocumentLookups, FindMeshNodeGivesTheFirstNodeCarryingTheMesh)
{
    struct Case
    {
        int model;
        int mesh;
        int node;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{1, 1, 0}, Case{2, 2, 1}, Case{0, 3, -1}, Case{0, -1, -1},
                          Case{3, 0, -1}, Case{-1, 0, -1}}) {
        int node = -1;
        document.FindMeshNode(c.model, c.mesh, &node);
        EXPECT_EQ(node, c.node) << c.model << " " << c.mesh;
    }
}

TEST_F(DocumentLookups, PointerLookups)
{
    ka::Model& b = document.models[1];
    const Document& constDocument = document;
    EXPECT_EQ(document.ModelById(uint(b.Id())), &b);
    EXPECT_EQ(document.NodeById(NodeId(b, 1)), &b.nodes[1]);
    EXPECT_EQ(document.MeshById(MeshId(b, 2)), &b.meshes[2]);
    EXPECT_EQ(constDocument.LabelById(b.labels[0].id), &b.labels[0]);
    // The node id shared with model 2's label: the node lookup finds the node, the label lookup
    // the label.
    EXPECT_EQ(document.NodeById(sharedWithLabel), &document.models[0].nodes[0]);
    EXPECT_EQ(document.LabelById(sharedWithLabel), &document.models[2].labels[0]);

    b.labels[0].layers.append(ka::Layer(QStringLiteral("Gloss"), ka::Layer::EffectLayer));
    const uint layer = b.labels[0].layers[0].id;
    ASSERT_NE(document.LayerById(layer), nullptr);
    EXPECT_EQ(document.LayerById(layer)->name, QStringLiteral("Gloss"));
    EXPECT_EQ(constDocument.LayerById(layer), &b.labels[0].layers[0]);

    for (uint unknown : {0u, 0xFFFFFFF0u}) {
        EXPECT_EQ(document.ModelById(unknown), nullptr);
        EXPECT_EQ(document.NodeById(unknown), nullptr);
        EXPECT_EQ(document.MeshById(unknown), nullptr);
        EXPECT_EQ(document.LabelById(unknown), nullptr);
        EXPECT_EQ(document.LayerById(unknown), nullptr);
        EXPECT_EQ(constDocument.ModelById(unknown), nullptr);
        EXPECT_EQ(constDocument.NodeById(unknown), nullptr);
        EXPECT_EQ(constDocument.MeshById(unknown), nullptr);
        EXPECT_EQ(constDocument.LabelById(unknown), nullptr);
        EXPECT_EQ(constDocument.LayerById(unknown), nullptr);
    }
}

TEST_F(DocumentLookups, SelectionEmitsOnlyOnAChange)
{
    SignalLog log(&document);
    const QVector<uint> first{uint(document.models[0].Id())};
    const QVector<uint> below = document.IdsBelow(first[0]);
    document.SetSelection(first, below);
    document.SetSelection(first, below);
    ASSERT_EQ(log.names(), QStringList{"selectionChanged"});
    // Stored as given, never derived one from the other.
    document.SetSelection(first, {7, 8});
    EXPECT_EQ(log.names(), (QStringList{"selectionChanged", "selectionChanged"}));
    const QList<QVariant> last = log.spy("selectionChanged").last();
    EXPECT_EQ(last.at(0).value<QVector<uint>>(), first);
    EXPECT_EQ(last.at(1).value<QVector<uint>>(), (QVector<uint>{7, 8}));
    EXPECT_EQ(document.Selection(), first);
    EXPECT_EQ(document.SelectionBelow(), (QVector<uint>{7, 8}));
    document.SetSelection({}, {});
    EXPECT_EQ(log.names().size(), 3);
}

} // namespace

/*
 * Exercises edits of nodes and materials inside a document: moving, resetting and baking nodes,
 * storing modifiers, and assigning or loading materials. Nodes are addressed by id, and for
 * transforms a model id works too and reaches the root node. Materials are addressed by model and
 * material or mesh index. Reset and bake fill a list of records on the way forward and read it on
 * the way back, so the same list must be passed to both calls. Unknown ids and indices are tried
 * next to valid ones to fix what is ignored and which signals still appear.
 */
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "model/ModelBuildUtil.h"
#include "support/HostileInput.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <QTemporaryDir>

namespace {

using ka::Document;
using ka::ModelMetaData;
using ka::testing::DocumentWith;
using ka::testing::NodeId;
using ka::testing::SignalLog;
using ka::testing::TreeModel;

TEST(DocumentNodes, TransformSettersReportTheMovedNode)
{
    auto document = DocumentWith({TreeModel("A"), TreeModel("C")});
    // The type changes what is reported: edits through a plain model's id report that id, while
    // edits through a carton's model id report the id of its root node. The values land on node 0
    // either way.
    document->models[1].metadata.modelType = ModelMetaData::FoldedCarton;
    const uint plain = uint(document->models[0].Id());
    const uint carton = uint(document->models[1].Id());
    const uint cartonRoot = NodeId(document->models[1], 0);
    const uint child = NodeId(document->models[0], 1);
    struct Case
    {
        uint id;
        uint reported;
        int model, node;
    };
    const Case cases[] = {{plain, plain, 0, 0}, {child, child, 0, 1}, {carton, cartonRoot, 1, 0}};
    for (const Case& c : cases) {
        SignalLog log(document.data());
        document->SetNodeTranslation(c.id, 1, 2, 3);
        document->SetNodeScaling(c.id, 2, 2, 2);
        document->SetNodeRotation(c.id, 0, 90, 0, QVector3D(), false);
        EXPECT_EQ(log.names(), (QStringList{"nodeMatrixChanged", "updateView", "nodeMatrixChanged", "updateView",
                                            "nodeMatrixChanged", "updateView"}));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(log.spy("nodeMatrixChanged").at(i).at(0).toUInt(), c.reported);
        const ka::Node& node = document->models[c.model].nodes[c.node];
        EXPECT_EQ(node.m_translation, QVector3D(1, 2, 3));
        EXPECT_EQ(node.scaling, QVector3D(2, 2, 2));
        EXPECT_EQ(node.rotation, QVector3D(0, 90, 0));
    }
}

// The frame's matrix of an animated node is built from the node's own values: after each edit of
// them the frame is the one a fresh evaluation gives, whenever it was looked at before.
TEST(DocumentNodes, TheFrameFollowsEditsOfAnimatedNodes)
{
    auto document = DocumentWith({TreeModel("A")});
    const int child = int(NodeId(document->models[0], 1));
    // The key frame sits at 2 s and the time is set to 1 s, so the child is caught in the middle
    // of its animation.
    document->timeLine.AddElement(
        ka::TimeLineElement(2.0f, {child}, document->models[0].Id(), QVector3D(4, 0, 0)));
    document->timeLine.SetTime(1.0f);
    // Evaluates a separate frame with all groups and bypasses the one the document keeps, so a
    // stale matrix there can't go unnoticed.
    const auto fresh = [&] {
        ka::TimeLineFrame frame;
        frame.Evaluate(*document, 1.0f, ka::TimeLineFrame::AllGroups);
        return frame.nodeMatrices.value(child);
    };
    // Reading the frame here leaves it clean. An edit that failed to mark it dirty would hand back
    // the old matrix in the loop below.
    ASSERT_EQ(document->CurrentFrame().nodeMatrices.value(child), fresh());
    QVector<Document::NodeTransformRecord> records;
    // The order matters: the fourth edit resets what the first three did and fills records, and
    // the fifth restores from those records.
    const std::function<void()> edits[] = {
        [&] { document->SetNodeScaling(uint(child), 2, 3, 2); },
        [&] { document->SetNodeTranslation(uint(child), 1, 0, 0); },
        [&] { document->SetNodeRotation(uint(child), 0, 0, 30, QVector3D(), false); },
        [&] { document->ResetNodeTransforms(uint(child), records, false, false); },
        [&] { document->ResetNodeTransforms(uint(child), records, true, false); },
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        edits[i]();
        EXPECT_EQ(document->CurrentFrame().nodeMatrices.value(child), fresh()) << "edit " << i;
    }
}

TEST(DocumentNodes, ResetAndBakeTouchOnlyMovedNodes)
{
    for (const bool bake : {false, true}) {
        for (const bool allModels : {false, true}) {
            SCOPED_TRACE(testing::Message() << bake << allModels);
            auto document = DocumentWith({TreeModel("A"), TreeModel("B")});
            document->models[1].nodes[1].m_translation = QVector3D(0, 1, 0);
            // Values and matrix are separate fields, so both are set by hand. The values decide
            // whether a node counts as moved: the root of A below has a shifted matrix but zero
            // values, and it stays untouched even when all models are processed.
            document->models[1].nodes[1].transformation.translate(0, 1, 0);
            document->models[0].nodes[0].transformation.translate(5, 0, 0); // at rest: values all zero
            const QVector<ka::Model> before = document->models;
            document->models.detach(); // the reference below must not see the copy's buffer
            const ka::Node& moved = document->models[1].nodes[1];

            QVector<Document::NodeTransformRecord> records;
            SignalLog log(document.data());
            // With allModels the id is 0 and the whole document is searched, yet one record comes
            // back, since a single node has a value that isn't zero.
            const uint target = allModels ? 0u : NodeId(document->models[1], 1);
            bake ? document->BakeNodeTransforms(target, records, false, allModels)
                 : document->ResetNodeTransforms(target, records, false, allModels);
            ASSERT_EQ(records.size(), 1);
            EXPECT_EQ(records[0].modelIndex, 1);
            EXPECT_EQ(records[0].nodeIndex, 1);
            EXPECT_EQ(log.names(), QStringList{"updateView"});
            EXPECT_EQ(moved.m_translation, QVector3D());
            // Both variants zero the translation but treat the matrices differently. A bake keeps
            // the shifted matrix and makes it the original one too; a reset sets both to identity.
            EXPECT_EQ(moved.transformation, bake ? before[1].nodes[1].transformation : QMatrix4x4());
            EXPECT_EQ(moved.origTransformation, bake ? before[1].nodes[1].transformation : QMatrix4x4());
            EXPECT_EQ(document->models[0].nodes[0].transformation, before[0].nodes[0].transformation);

            log.clear();
            // The third argument turns the call into its own undo, which reads records instead of
            // filling them. It emits nothing, unlike the forward call with its updateView.
            bake ? document->BakeNodeTransforms(target, records, true, allModels)
                 : document->ResetNodeTransforms(target, records, true, allModels);
            EXPECT_TRUE(log.names().isEmpty());
            for (int m = 0; m < 2; ++m) {
                for (int n = 0; n < 2; ++n) {
                    const ka::Node& now = document->models[m].nodes[n];
                    const ka::Node& was = before[m].nodes[n];
                    EXPECT_EQ(now.transformation, was.transformation);
                    EXPECT_EQ(now.origTransformation, was.origTransformation);
                    EXPECT_EQ(now.m_translation, was.m_translation);
                }
            }
        }
    }
    // A node at rest records nothing and emits nothing.
    auto document = DocumentWith({TreeModel("A")});
    QVector<Document::NodeTransformRecord> records;
    SignalLog log(document.data());
    document->ResetNodeTransforms(uint(document->models[0].Id()), records, false, false);
    EXPECT_TRUE(records.isEmpty());
    EXPECT_TRUE(log.names().isEmpty());
}

TEST(DocumentNodes, ModifiersAreStoredOnlyWhenTheyDiffer)
{
    auto document = DocumentWith({TreeModel("A")});
    const uint modelId = uint(document->models[0].Id());
    const uint nodeId = NodeId(document->models[0], 1);
    SignalLog log(document.data());
    const ka::NodeModifier same = document->models[0].nodes[1].modifiers.first();
    // True means that the node was found, not that anything changed: storing an equal modifier
    // succeeds silently. False is kept for an unknown node or model id.
    EXPECT_TRUE(document->SetNodeModifier(modelId, nodeId, same));
    EXPECT_TRUE(log.names().isEmpty());
    ka::NodeModifier emboss(ka::NodeModifier::EmbossB);
    EXPECT_TRUE(document->SetNodeModifier(modelId, nodeId, emboss));
    EXPECT_EQ(document->NodeModifierOf(modelId, nodeId)->type, int(ka::NodeModifier::EmbossB));
    EXPECT_FALSE(document->SetNodeModifier(modelId, 999999, emboss));
    EXPECT_FALSE(document->SetNodeModifier(999999, nodeId, emboss));
    EXPECT_EQ(log.names(), QStringList{"modifierChanged"});
    EXPECT_EQ(log.spy("modifierChanged").at(0).at(1).toUInt(), nodeId);
}

TEST(DocumentNodes, MaterialsOfMeshesAndLabels)
{
    auto document = DocumentWith({TreeModel("A")});
    ka::Model& model = document->models[0];
    model.materials = {ka::Material(), ka::Material()};
    // Mesh 2 belongs to the child, which carries the label, so a new material for it is announced
    // as the label's. Mesh 0 sits on the root, which has no label, and takes the
    // baseMaterialChanged path.
    model.meshes[2].materialIndex = 1;
    model.nodes[1].baseArtworkIndex = 0; // the child carries the label's base artwork
    const uint labelId = model.labels[0].id;
    ka::Material red;
    red.SetName(QStringLiteral("red"));

    SignalLog log(document.data());
    document->SetMeshMaterial(0, 2, red);
    EXPECT_EQ(log.names(), (QStringList{"labelMaterialChanged", "labelChanged"}));
    EXPECT_EQ(log.spy("labelChanged").at(0).at(0).toUInt(), labelId);
    log.clear();
    document->SetMeshMaterial(0, 0, red);
    EXPECT_EQ(log.names(), (QStringList{"baseMaterialChanged", "updateView"}));
    EXPECT_EQ(log.spy("baseMaterialChanged").at(0).at(0).toInt(), 0);
    // The index is read back from the mesh, since the call may have pointed it at another
    // material.
    EXPECT_EQ(document->GetMaterial(0, model.meshes[0].materialIndex)->Name(), QStringLiteral("red"));

    log.clear();
    // A label id other than 0 selects labelMaterialChanged; 0 selects baseMaterialChanged.
    document->NotifyMaterialChanged(0, 1, labelId);
    document->NotifyMaterialChanged(0, 1, 0);
    EXPECT_EQ(log.names(), (QStringList{"labelMaterialChanged", "baseMaterialChanged"}));

    // Counted here because the calls above may have changed the list. After the one valid add the
    // indices run from 0 to count, so -1 and count + 1 miss on either side, and count is the entry
    // just added.
    const int count = model.materials.size();
    document->AddMaterial(0, red);
    document->AddMaterial(4, red);
    EXPECT_EQ(model.materials.size(), count + 1);
    document->RemoveMaterial(0, -1);
    document->RemoveMaterial(0, count + 1);
    EXPECT_EQ(model.materials.size(), count + 1);
    document->RemoveMaterial(0, count);
    EXPECT_EQ(model.materials.size(), count);
    EXPECT_EQ(document->GetMaterial(0, count), nullptr);
    EXPECT_EQ(document->GetMaterial(3, 0), nullptr);
    log.clear();
    document->SetMaterial(0, 0, red);
    // There is no model 9, yet updateView is emitted for it as well.
    document->SetMaterial(9, 0, red);
    EXPECT_EQ(log.names(), ka::testing::Repeated("updateView", 2));
}

TEST(DocumentNodes, ChannelImagesLoadWhateverTheSuffixCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Where the file system ignores case, both names are one file and the second save overwrites
    // the first; the comparison of the loaded materials still holds.
    const QString upper = dir.filePath("image.PNG");
    const QString lower = dir.filePath("image.png");
    ASSERT_TRUE(image.save(upper, "PNG"));
    ASSERT_TRUE(image.save(lower, "PNG"));
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();

    QVector<ka::Material> loaded;
    for (const QString& file : {upper, lower}) {
        auto document = DocumentWith({TreeModel("A")});
        document->models[0].materials = {ka::Material()};
        SignalLog log(document.data());
        document->LoadMaterialImage(0, {0, 0}, file);
        EXPECT_EQ(log.names(), QStringList{"updateView"});
        loaded.append(document->models[0].materials[0]);
    }
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_TRUE(loaded[0].Source(0).valid);
    EXPECT_TRUE(loaded[0] == loaded[1]);

    auto document = DocumentWith({TreeModel("A")});
    document->models[0].materials = {ka::Material()};
    const ka::Material before = document->models[0].materials[0];
    SignalLog log(document.data());
    // Four loads that must leave material and log alone: unreadable content behind a .png name, a
    // missing file, a first index of 3 where one material exists, and model 2 of a one-model
    // document.
    document->LoadMaterialImage(0, {0, 0}, broken.fileName());
    document->LoadMaterialImage(0, {0, 0}, dir.filePath("missing.png"));
    document->LoadMaterialImage(0, {3, 0}, lower);
    document->LoadMaterialImage(2, {0, 0}, lower);
    EXPECT_TRUE(log.names().isEmpty());
    EXPECT_TRUE(document->models[0].materials[0] == before);
}

// A material's picture from a file takes the program's picture checks.
TEST(DocumentNodes, MaterialPicturesTakeTheImageChecks)
{
    // The helper passes a path in and gets the loaded picture back. When no picture was stored the
    // texture list is empty, and a null QImage is returned because indexing that list would be out
    // of range.
    ka::testing::ExpectPictureRoad(QStringLiteral("material"), [](const QString& path, bool) {
        auto document = DocumentWith({TreeModel("A")});
        document->models[0].materials = {ka::Material()};
        document->LoadMaterialImage(0, {0, 0}, path);
        const QVector<QImage>& images = document->models[0].materials[0].Source(0).texturevector;
        return images.isEmpty() ? QImage() : images[0];
    });
}

} // namespace

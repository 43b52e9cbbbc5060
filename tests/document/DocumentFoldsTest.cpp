#include "carton/engine/CartonException.h"
#include "carton/engine/CartonFold.h"
#include "carton/engine/CartonFoldAngles.h"
#include "carton/engine/CurvedFold.h"
#include "carton/engine/DielineFace.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "model/ModelBuildUtil.h"

#include <gtest/gtest.h>

namespace {

using ka::Document;
using ka::ModelMetaData;
using ka::TimeLineElement;
using ka::testing::DocumentWith;
using ka::testing::NodeId;
using ka::testing::SignalLog;
using ka::testing::TreeModel;

constexpr int kFoldEdge = 101;
constexpr int kOtherEdge = 102;

// A curved carton of three panels: the front (0..100 x 0..50) with panel 2 on fold 101 (x = 100)
// at 10 degrees and panel 3 on fold 102 (x = 0) at 20.
ka::Model CurvedCartonModel()
{
    return ka::testing::ThreePanelCurvedCarton(kFoldEdge, kOtherEdge);
}

// A carton of that type with two folds (edges 101 at 10 degrees and 102 at 20) and node 1 hinged
// on edge 101.
ka::Model CartonModel(ModelMetaData::ModelType type)
{
    if (type == ModelMetaData::CurvedCarton)
        return CurvedCartonModel();
    ka::Model model = TreeModel("Folded");
    model.metadata.modelType = type;
    ka::PFoldData first;
    first.edgeID = kFoldEdge;
    first.angle = 10.0f;
    ka::PFoldData second;
    second.edgeID = kOtherEdge;
    second.angle = 20.0f;
    model.physicalFoldData.folds = {first, second};
    ka::NodeModifier hinge(ka::NodeModifier::Fold);
    hinge.edgeid = kFoldEdge;
    hinge.foldangle = 10.0f;
    model.nodes[1].modifiers.append(hinge);
    return model;
}

/// The node hinged on edge 101.
int HingeNode(const ka::Model& model)
{
    for (int n = 0; n < model.nodes.size(); ++n) {
        const ka::NodeModifier* fold = model.nodes[n].FindModifier(ka::NodeModifier::Fold);
        if (fold && fold->edgeid == uint(kFoldEdge))
            return n;
    }
    return -1;
}

QVector<uint> ResetIds(const SignalLog& log)
{
    QVector<uint> ids;
    for (const QList<QVariant>& args : log.spy("resetVBOs"))
        ids += args.at(0).value<QVector<uint>>();
    return ids;
}

TEST(DocumentFolds, HashesAreMurmurOverTheFloats)
{
    // Values from an independent MurmurHash3 x86 32 (seed 0x29071803) over the little-endian floats.
    EXPECT_EQ(ka::HashFloatList({1.0f, 2.5f}), 0x1062fac5u);
    EXPECT_EQ(ka::HashFloatList({}), 0xd556685bu);
    ka::Model carton = CartonModel(ModelMetaData::CurvedCarton);
    EXPECT_EQ(ka::CurvedFoldHash(carton, {{uint(kFoldEdge), 21.0f}, {999u, 5.0f}}), ka::HashFloatList({31.0f, 20.0f}));
    EXPECT_EQ(ka::CurvedFoldHash(carton, {{uint(kOtherEdge), 25.0f}}), ka::HashFloatList({10.0f, 45.0f}));
    carton.physicalFoldData.folds.clear();
    EXPECT_EQ(ka::CurvedFoldHash(carton, {{uint(kFoldEdge), 1.0f}}), 0xd556685bu);
}

TEST(DocumentFolds, SetFoldAngleSignals)
{
    auto document = DocumentWith({CartonModel(ModelMetaData::FoldedCarton), CartonModel(ModelMetaData::CurvedCarton),
                                  TreeModel("Plain")});
    const uint folded = uint(document->models[0].Id());
    const uint curved = uint(document->models[1].Id());
    SignalLog log(document.data());
    document->SetFoldAngle(45.0f, folded, kFoldEdge, false);
    EXPECT_EQ(log.names(), QStringList{"cartonFoldAngleChanged"});
    EXPECT_EQ(log.spy("cartonFoldAngleChanged").at(0), (QList<QVariant>{folded, uint(kFoldEdge), 45.0f}));
    EXPECT_FLOAT_EQ(ka::FoldModifierAngle(document->models[0].nodes[1]), 45.0f);

    log.clear();
    document->SetFoldAngle(60.0f, curved, kFoldEdge, true);
    EXPECT_EQ(log.names(), (QStringList{"cartonFoldAngleChanged", "resetVBOs", "resetIBOs"}));
    EXPECT_EQ(ResetIds(log), QVector<uint>{curved});
    EXPECT_EQ(log.spy("resetIBOs").at(0).at(0).value<QVector<uint>>(), QVector<uint>{curved});
    EXPECT_FLOAT_EQ(document->models[1].physicalFoldData.folds[0].angle, 60.0f);
    EXPECT_EQ(document->models[1].physicalFoldData.m_foldHash, ka::HashFloatList({60.0f, 20.0f}));

    log.clear();
    document->SetFoldAngle(60.0f, 999999, kFoldEdge, true);
    EXPECT_TRUE(log.names().isEmpty());
    try {
        document->SetFoldAngle(60.0f, uint(document->models[2].Id()), kFoldEdge, true);
        ADD_FAILURE() << "no exception";
    } catch (const ka::CartonException& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Not a carton model"))) << e.Message().toStdString();
        EXPECT_EQ(e.Code(), int(ka::CartonException::NotCartonModel));
    }
    EXPECT_TRUE(log.names().isEmpty());
}

TEST(DocumentFolds, OnlyAnimatedCurvedCartonsAreRefolded)
{
    auto document = DocumentWith({CartonModel(ModelMetaData::CurvedCarton), CartonModel(ModelMetaData::CurvedCarton)});
    // The frame's fold angles are keyed by edge alone: the other carton has edges of its own.
    for (ka::PFoldData& fold : document->models[0].physicalFoldData.folds)
        fold.edgeID += 100;
    document->timeLine.SetNumFrames(300);
    const uint animated = uint(document->models[1].Id());
    const uint animatedRoot = NodeId(document->models[1], 0);
    const uint animatedHinge = NodeId(document->models[1], HingeNode(document->models[1]));
    SignalLog log(document.data());
    // Without an animated fold nothing is rebuilt, even when the signatures are stale.
    document->models[0].physicalFoldData.m_foldHash = 1;
    document->timeLine.SetTime(1.0f);
    EXPECT_TRUE(log.spy("resetVBOs").isEmpty());
    document->models[0].physicalFoldData.m_foldHash = ka::CurvedFoldHash(document->models[0], {});

    log.clear();
    document->timeLine.AddElement(TimeLineElement(2.0f, 30.0f, {int(animatedHinge)}, int(animatedRoot),
                                                  QVector<uint>{uint(kFoldEdge)}));
    // Adding the key at 2 s (and its base at 0 s) changes nothing at 1 s: 15 degrees there, so
    // the carton is rebuilt once for the new angle.
    EXPECT_EQ(ResetIds(log), QVector<uint>{animated});
    EXPECT_EQ(document->models[1].physicalFoldData.m_foldHash, ka::HashFloatList({25.0f, 20.0f}));
    log.clear();
    document->timeLine.SetTime(2.0f);
    EXPECT_EQ(ResetIds(log), QVector<uint>{animated});
    EXPECT_EQ(document->models[1].physicalFoldData.m_foldHash, ka::HashFloatList({40.0f, 20.0f}));
    log.clear();
    document->timeLine.SetTime(3.0f); // past the last key: the same angle, no rebuild
    EXPECT_TRUE(ResetIds(log).isEmpty());
    EXPECT_EQ(log.names().count("timeLineUpdate"), 1);
}

TEST(DocumentFolds, AnimatedAwayAndBackRebuildsTheUnanimatedShapeOnce)
{
    auto document = DocumentWith({CartonModel(ModelMetaData::CurvedCarton)});
    document->timeLine.SetNumFrames(300);
    const ka::Model unanimated = document->models[0];
    const uint id = uint(unanimated.Id());
    const uint root = NodeId(unanimated, 0);
    const uint hinge = NodeId(unanimated, HingeNode(unanimated));
    SignalLog log(document.data());
    document->timeLine.AddElement(TimeLineElement(2.0f, 30.0f, {int(hinge)}, int(root), QVector<uint>{uint(kFoldEdge)}));
    document->timeLine.SetTime(2.0f);
    EXPECT_EQ(ResetIds(log), QVector<uint>{id});
    EXPECT_EQ(document->models[0].physicalFoldData.m_foldHash, ka::HashFloatList({40.0f, 20.0f}));
    float moved = 0.0f;
    for (int m = 0; m < unanimated.meshes.size(); ++m) {
        for (int v = 0; v < unanimated.meshes[m].vertices.size() && v < document->models[0].meshes[m].vertices.size(); ++v)
            moved = std::max(moved, (document->models[0].meshes[m].vertices[v] - unanimated.meshes[m].vertices[v]).length());
    }
    EXPECT_GT(moved, 1.0f);

    log.clear();
    document->timeLine.SetTime(0.0f);
    EXPECT_EQ(ResetIds(log), QVector<uint>{id});
    const ka::Model& back = document->models[0];
    EXPECT_EQ(back.physicalFoldData.m_foldHash, unanimated.physicalFoldData.m_foldHash);
    ASSERT_EQ(back.meshes.size(), unanimated.meshes.size());
    for (int m = 0; m < back.meshes.size(); ++m) {
        ASSERT_EQ(back.meshes[m].vertices.size(), unanimated.meshes[m].vertices.size()) << m;
        for (int v = 0; v < back.meshes[m].vertices.size(); ++v)
            EXPECT_LE((back.meshes[m].vertices[v] - unanimated.meshes[m].vertices[v]).length(), 1e-4f) << m << " " << v;
    }
    log.clear();
    document->timeLine.SetTime(0.0f);
    document->RefoldCurvedCartons();
    EXPECT_TRUE(ResetIds(log).isEmpty());
}

TEST(DocumentFolds, ACurvedCartonWithoutFoldDataIsNotRebuilt)
{
    ka::Model bare = TreeModel("Bare");
    bare.metadata.modelType = ModelMetaData::CurvedCarton;
    auto document = DocumentWith({bare});
    document->timeLine.SetNumFrames(300);
    const int nodes = document->models[0].nodes.size();
    SignalLog log(document.data());
    document->timeLine.AddElement(TimeLineElement(1.0f, 30.0f, {int(NodeId(document->models[0], 1))},
                                                  int(NodeId(document->models[0], 0)), QVector<uint>{7}));
    document->timeLine.SetTime(1.0f);
    EXPECT_TRUE(ResetIds(log).isEmpty());
    EXPECT_EQ(document->models[0].nodes.size(), nodes);
}

TEST(DocumentFolds, FoldKeyFramesAreOffsetsFromTheFoldsOwnAngle)
{
    for (const auto type : {ModelMetaData::FoldedCarton, ModelMetaData::CurvedCarton}) {
        auto document = DocumentWith({CartonModel(type)});
        document->timeLine.SetNumFrames(300);
        document->timeLine.SetTime(2.0f);
        const uint modelId = uint(document->models[0].Id());
        const uint root = NodeId(document->models[0], 0);
        const uint hinge = NodeId(document->models[0], HingeNode(document->models[0]));
        TimeLineElement previous;
        previous.angle = 7.0f;
        bool replaced = true;
        document->RecordFoldAngleKeyFrame(50.0f, modelId, hinge, kFoldEdge, previous, replaced);
        EXPECT_TRUE(document->timeLine.Elements().isEmpty()); // animate is off
        EXPECT_FLOAT_EQ(previous.angle, 7.0f);

        document->animationMode = true;
        document->RecordFoldAngleKeyFrame(50.0f, modelId, hinge, kFoldEdge, previous, replaced);
        EXPECT_FALSE(replaced);
        const int wantType = type == ModelMetaData::CurvedCarton ? TimeLineElement::CartonFold : TimeLineElement::HingeAngle;
        const TimeLineElement* key = document->timeLine.FindElement(wantType, {int(hinge)}, 2.0f);
        ASSERT_NE(key, nullptr);
        EXPECT_FLOAT_EQ(key->angle, 40.0f);
        EXPECT_EQ(key->modelID, int(root));
        if (type == ModelMetaData::CurvedCarton) {
            EXPECT_EQ(key->edgeIDs, QVector<uint>{uint(kFoldEdge)});
        }
        document->RecordFoldAngleKeyFrame(70.0f, modelId, hinge, kFoldEdge, previous, replaced);
        EXPECT_TRUE(replaced);
        EXPECT_FLOAT_EQ(previous.angle, 40.0f);
        EXPECT_FLOAT_EQ(document->timeLine.FindElement(wantType, {int(hinge)}, 2.0f)->angle, 60.0f);
    }
}

TEST(DocumentFolds, ConversionKeepsTheAnimatedAngles)
{
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        ka::Model carton;
        carton.metadata.modelType = ModelMetaData::FoldedCarton;
        carton.meshes = {ka::testing::BuildBoxMesh(2, QVector3D(10, 0, 0))};
        carton.materials = {ka::Material()};
        ka::testing::AppendNode(carton, "root", -1);
        const int panel = ka::testing::AppendNode(carton, "panel", 0, {0});
        ka::NodeModifier hinge(ka::NodeModifier::Fold);
        hinge.edgeid = kFoldEdge;
        hinge.foldvec = QVector3D(0, 1, 0);
        carton.nodes[panel].modifiers = {hinge};
        auto document = DocumentWith({carton});
        document->timeLine.SetNumFrames(300);
        if (animated)
            document->timeLine.AddElement(TimeLineElement(1.0f, 90.0f, {int(NodeId(carton, panel))}, int(NodeId(carton, 0))));
        document->timeLine.SetTime(1.0f);

        SignalLog log(document.data());
        document->ConvertCartonToMesh(0);
        EXPECT_EQ(log.names(), (QStringList{"resetVBOs", "resetIBOs", "allLabelMaterialsChanged", "rebuildLabels",
                                            "modelChanged"}));
        const ka::AABoundingBox box = document->models[0].BoundingBox();
        ASSERT_TRUE(box.valid);
        QMatrix4x4 turn;
        if (animated)
            turn.rotate(90.0f, 0, 1, 0);
        const QVector3D want = turn.map(QVector3D(10, 0, 0));
        EXPECT_LT(((box.minima + box.maxima) / 2 - want).length(), 1e-4f);
    }
}

TEST(DocumentFolds, ReplaceModelAtSignals)
{
    auto document = DocumentWith({TreeModel("A")});
    const ka::Model copy = TreeModel("B");
    SignalLog log(document.data());
    document->ReplaceModelAt(copy, 0);
    document->ReplaceModelAt(copy, 3);
    EXPECT_EQ(document->models[0].Id(), copy.Id());
    EXPECT_EQ(log.names(), (QStringList{"allLabelMaterialsChanged", "rebuildLabels", "modelChanged"}));
}

} // namespace

using ka::testing::LabelledCurvedCarton;
using ka::testing::LabelPointOnItsFace;

TEST(DocumentFolds, LabelsStayOnTheirFacesThroughFoldChangesAndKeyFrames)
{
    uint labelId = 0;
    auto document = LabelledCurvedCarton(kFoldEdge, kOtherEdge, &labelId);
    ASSERT_NE(labelId, 0u);
    const uint carton = uint(document->models[0].Id());
    const QVector3D before = LabelPointOnItsFace(*document, labelId);

    // A fold angle set as the carton options and the fold dock set it.
    document->SetFoldAngle(70.0f, carton, kFoldEdge, true);
    EXPECT_EQ(document->LabelCount(), 1);
    LabelPointOnItsFace(*document, labelId);
    document->SetFoldAngle(10.0f, carton, kFoldEdge, true);
    // The front face does not move when another face folds and back: the label is where it was.
    EXPECT_LE((LabelPointOnItsFace(*document, labelId) - before).length(), 1e-3f);

    // A key frame of the fold, played.
    document->timeLine.SetNumFrames(300);
    document->timeLine.AddElement(TimeLineElement(1.0f, 40.0f, {int(NodeId(document->models[0], 1))},
                                                  int(NodeId(document->models[0], 0)), QVector<uint>{uint(kFoldEdge)}));
    document->timeLine.SetTime(1.0f);
    document->RefoldCurvedCartons();
    EXPECT_EQ(document->LabelCount(), 1);
    LabelPointOnItsFace(*document, labelId);
    document->timeLine.SetTime(0.0f);
    document->RefoldCurvedCartons();
    EXPECT_LE((LabelPointOnItsFace(*document, labelId) - before).length(), 1e-3f);
}

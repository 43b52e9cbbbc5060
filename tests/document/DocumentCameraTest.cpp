/*
 * Checks how a Document moves its camera and records key frames. A camera setter takes the value
 * to be shown; the document then changes its stored camera or, with both animation switches on,
 * writes a key frame holding the difference. CurrentFrame and CameraZoom add the two up again.
 * Node key frames work the same way and are also removed, taken and put back. Tests write the
 * document's fields directly first and start a SignalLog afterwards, so the log holds just what
 * the calls under test emit.
 */
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "model/ModelBuildUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ka::Document;
using ka::TimeLineElement;
using ka::testing::DocumentWith;
using ka::testing::NodeId;
using ka::testing::SignalLog;
using ka::testing::TreeModel;

// Compared with == below, which holds because the very same float goes in and comes back. It
// differs from 0, where the time line keeps its base frames.
constexpr float kKeyTime = 1.0f;

// Camera key frames of the time line at the key time.
QVector<TimeLineElement> CameraKeys(const Document& document)
{
    QVector<TimeLineElement> keys;
    for (const TimeLineElement& e : document.timeLine.Elements()) {
        // The time test drops the camera's base frame at 0 s, so a size of 1 in the callers means
        // one recorded key.
        if (e.type == TimeLineElement::Camera && e.time == kKeyTime)
            keys.append(e);
    }
    return keys;
}

QSharedPointer<Document> DocumentAtKeyTime()
{
    auto document = DocumentWith({});
    document->timeLine.SetNumFrames(100);
    document->timeLine.SetTime(kKeyTime);
    return document;
}

// A setter is given the shown value and stores that value less the camera key's offset. With an
// offset of 10, SetCameraPitch(30) stores 20, and CurrentFrame shows 20 + 10 = 30. With offset 0
// there is no camera key at all, and stored and shown values are equal.
TEST(DocumentCamera, SettersKeepTheAnimatedOffset)
{
    for (const float offset : {0.0f, 10.0f}) {
        SCOPED_TRACE(offset);
        auto document = DocumentAtKeyTime();
        if (offset != 0.0f)
            document->timeLine.AddElement(TimeLineElement(kKeyTime, offset, offset, QVector3D(0, 0, offset),
                                                          QVector3D(offset, 0, 0)));
        document->cameraPosition = QVector3D(1, 2, 50);
        SignalLog log(document.data());
        document->SetCameraPitch(30.0f);
        document->SetCameraYaw(40.0f);
        document->SetCameraPosition(QVector3D(1, 2, 80));
        document->SetCameraPivot(QVector3D(5, 6, 7));
        EXPECT_FLOAT_EQ(document->cameraPitch, 30.0f - offset);
        EXPECT_FLOAT_EQ(document->cameraYaw, 40.0f - offset);
        EXPECT_EQ(document->cameraPosition, QVector3D(1, 2, 80 - offset));
        EXPECT_EQ(document->cameraPivot, QVector3D(5 - offset, 6, 7));
        EXPECT_EQ(document->FrameDirtyBits() & Document::FrameDirtyCamera, Document::FrameDirtyCamera);
        const ka::TimeLineFrame::CameraDesc shown = document->CurrentFrame().camera;
        EXPECT_FLOAT_EQ(shown.pitch, 30.0f);
        EXPECT_FLOAT_EQ(shown.yaw, 40.0f);
        EXPECT_EQ(shown.position, QVector3D(1, 2, 80));
        EXPECT_EQ(shown.pivot, QVector3D(5, 6, 7));
        // One signal for each of the four setters and nothing else; SetCameraZoom, in contrast,
        // adds updateView.
        EXPECT_EQ(log.names(), ka::testing::Repeated("timeLineElementContentsChanged", 4));
    }
}

// Recording needs both animationMode and cameraAnimation. With just the first, the setter changes
// the stored camera; with both, the stored camera stays and the key takes the difference.
TEST(DocumentCamera, RecordingAddsCameraKeyFrames)
{
    auto document = DocumentAtKeyTime();
    document->cameraYaw = 5.0f;
    document->cameraPitch = 3.0f;
    document->cameraPosition = QVector3D(0, 0, 40);
    document->animationMode = true;
    document->cameraAnimation = false;
    document->SetCameraYaw(20.0f); // the animate switch alone moves the camera
    EXPECT_FLOAT_EQ(document->cameraYaw, 20.0f);
    EXPECT_TRUE(CameraKeys(*document).isEmpty());

    document->cameraAnimation = true;
    SignalLog log(document.data());
    // The stored yaw is 20 by now, so the key gets 50 - 20 = 30 and cameraYaw keeps its 20.
    document->SetCameraYaw(50.0f);
    EXPECT_FLOAT_EQ(document->cameraYaw, 20.0f);
    QVector<TimeLineElement> keys = CameraKeys(*document);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_FLOAT_EQ(keys[0].yaw, 30.0f);
    // Keys hold offsets, so an untouched pitch is 0 here and not the stored 3.
    EXPECT_FLOAT_EQ(keys[0].pitch, 0.0f);
    EXPECT_FALSE(log.names().contains("timeLineElementContentsChanged"));

    // The zoom records the same way and leaves the stored camera.
    document->SetCameraZoom(60.0f);
    EXPECT_EQ(document->cameraPosition, QVector3D(0, 0, 40));
    keys = CameraKeys(*document);
    ASSERT_EQ(keys.size(), 1); // one camera key per time: overwritten
    // The zoom is the z of the position: 60 - 40 = 20 goes into the key, and CameraZoom adds it to
    // the stored 40 again.
    EXPECT_EQ(keys[0].position, QVector3D(0, 0, 20));
    EXPECT_FLOAT_EQ(document->CameraZoom(), 60.0f);
}

// With the lock on, a camera turn is added to the environment's angles. Yaw wraps into 0 to 360
// and pitch into -180 to 180: 350 + 20 = 370 becomes 10, 170 + 30 = 200 becomes -160, and -170 -
// 30 = -200 becomes 160.
TEST(DocumentCamera, LockedLightingTurnsTheEnvironment)
{
    struct Case
    {
        bool recording;
        float envYaw, envPitch, yawChange, pitchChange, wantYaw, wantPitch;
    };
    // The changes go to the setters as absolute angles, which works because a new document's
    // camera starts at 0. 3.6e9 is exactly 10,000,000 turns, and exact as a float too, so the
    // wanted yaw is 0. In the last row the turn is recorded and the environment stays put.
    const Case cases[] = {
        {false, 350.0f, 0.0f, 20.0f, 0.0f, 10.0f, 0.0f},
        {false, 0.0f, 170.0f, 0.0f, 30.0f, 0.0f, -160.0f},
        {false, 10.0f, -170.0f, -20.0f, -30.0f, 350.0f, 160.0f},
        {false, 0.0f, 0.0f, 3.6e9f, 0.0f, 0.0f, 0.0f}, // whole turns, at once
        {true, 350.0f, 170.0f, 20.0f, 30.0f, 350.0f, 170.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.envYaw << " " << c.yawChange << " " << c.recording);
        auto document = DocumentAtKeyTime();
        document->lockLightingToRotation = true;
        document->animationMode = document->cameraAnimation = c.recording;
        document->environment.yaw = c.envYaw;
        document->environment.pitch = c.envPitch;
        SignalLog log(document.data());
        document->SetCameraYaw(c.yawChange);
        document->SetCameraPitch(c.pitchChange);
        EXPECT_NEAR(document->environment.yaw, c.wantYaw, 1e-3);
        EXPECT_NEAR(document->environment.pitch, c.wantPitch, 1e-3);
        // Two setters, two signals of each kind, even where a change is 0 or recording leaves the
        // environment as it was.
        EXPECT_EQ(log.spy("interactiveEnvironmentRotated").count(), 2);
        EXPECT_EQ(log.spy("envRotationChanged").count(), 2);
    }
    auto unlocked = DocumentAtKeyTime();
    unlocked->environment.yaw = 350.0f;
    SignalLog log(unlocked.data());
    unlocked->SetCameraYaw(20.0f);
    EXPECT_FLOAT_EQ(unlocked->environment.yaw, 350.0f);
    EXPECT_EQ(log.spy("envRotationChanged").count(), 0);
}

// The zoom is held to 2 to 10000 and the field of view to 1 to 179. NaN compares false with every
// limit and so needs its own rows: the zoom then falls to its lower limit, the field of view to
// 30.
TEST(DocumentCamera, ZoomAndFieldOfViewAreClamped)
{
    const float zooms[][2] = {{1.0f, 2.0f}, {20000.0f, 10000.0f}, {300.0f, 300.0f}, {std::nanf(""), 2.0f}};
    for (const auto& zoom : zooms) {
        auto document = DocumentAtKeyTime();
        document->cameraPosition = QVector3D(1, 2, 50);
        SignalLog log(document.data());
        document->SetCameraZoom(zoom[0]);
        EXPECT_FLOAT_EQ(document->cameraPosition.z(), zoom[1]);
        EXPECT_FLOAT_EQ(document->CameraZoom(), zoom[1]);
        EXPECT_EQ(log.names(), (QStringList{"timeLineElementContentsChanged", "updateView"}));
    }
    const float fovs[][2] = {{0.0f, 1.0f}, {-5.0f, 1.0f}, {45.0f, 45.0f}, {180.0f, 179.0f}, {std::nanf(""), 30.0f}};
    for (const auto& fov : fovs) {
        auto document = DocumentAtKeyTime();
        SignalLog log(document.data());
        document->SetCameraFov(fov[0]);
        EXPECT_FLOAT_EQ(document->cameraFov, fov[1]);
        EXPECT_EQ(log.names(), QStringList{"updateView"});
    }
}

// Ids of models and of nodes both work here. A model's centre covers everything below it, so b,
// with cubes at 0 and 10, gives 5, while its child alone gives 10. An empty list or an unknown id
// gives the zero vector.
TEST(DocumentCamera, CentresTranslationAndSelection)
{
    ka::Model a = ka::testing::CubesModel(1); // a cube of side 2 at the origin
    ka::testing::AppendNode(a, "root", -1, {0});
    ka::Model b = ka::testing::CubesModel(2); // cubes at 0 and 10
    ka::testing::AppendNode(b, "root", -1, {0});
    ka::testing::AppendNode(b, "child", 0, {1});
    auto document = DocumentWith({a, b});
    const uint aId = uint(document->models[0].Id());
    const uint bChild = NodeId(document->models[1], 1);

    EXPECT_EQ(document->NodeCentre(aId), QVector3D(0, 0, 0));
    EXPECT_EQ(document->NodeCentre(bChild), QVector3D(10, 0, 0));
    EXPECT_EQ(document->NodeCentre(uint(document->models[1].Id())), QVector3D(5, 0, 0));
    EXPECT_EQ(document->NodeCentres({aId, bChild}), QVector3D(5, 0, 0));
    EXPECT_EQ(document->NodeCentres({bChild}), QVector3D(10, 0, 0));
    EXPECT_EQ(document->NodeCentres({}), QVector3D());
    EXPECT_EQ(document->NodeCentre(999999), QVector3D());

    SignalLog log(document.data());
    // A model's id moves its root node: the offset lands in the fourth column of the matrix of
    // nodes[0]. The unknown id still brings an updateView, hence two.
    document->TranslateNode(aId, QVector3D(0, 4, 0));
    document->TranslateNode(999999, QVector3D(0, 4, 0));
    EXPECT_EQ(log.names(), ka::testing::Repeated("updateView", 2));
    EXPECT_EQ(document->models[0].nodes[0].transformation.column(3), QVector4D(0, 4, 0, 1));

    log.clear();
    document->SelectAll();
    // SelectAll picks one id per model, not the nodes; SelectionBelow then joins the ids below
    // each, in the same order.
    EXPECT_EQ(document->Selection(), (QVector<uint>{aId, uint(document->models[1].Id())}));
    EXPECT_EQ(document->SelectionBelow(),
              document->IdsBelow(aId) + document->IdsBelow(uint(document->models[1].Id())));
    document->DropMaterial({aId}, {bChild}, "m.mat");
    document->NotifyUnitsUpdated();
    EXPECT_EQ(log.names(), (QStringList{"selectionChanged", "materialDrop", "unitsUpdated"}));
    EXPECT_EQ(log.spy("materialDrop").at(0).at(2).toString(), QStringLiteral("m.mat"));
}

// Key-frame recording.

QVector<TimeLineElement> KeysAt(const Document& document, float time)
{
    QVector<TimeLineElement> keys;
    for (const TimeLineElement& e : document.timeLine.Elements()) {
        if (e.time == time)
            keys.append(e);
    }
    return keys;
}

// The preset values of previous and replaced act as markers: with animationMode off the recorders
// must return before they write to either.
TEST(DocumentKeyFrames, RecordersNeedTheAnimateSwitch)
{
    auto document = DocumentWith({TreeModel("A")});
    document->timeLine.SetNumFrames(100);
    document->timeLine.SetTime(kKeyTime);
    const uint child = NodeId(document->models[0], 1);
    TimeLineElement previous;
    previous.angle = 7.0f;
    bool replaced = true;
    document->RecordTranslateKeyFrame(QVector3D(1, 2, 3), child, previous, replaced);
    document->RecordRotateKeyFrame(QVector3D(1, 2, 3), child, previous, replaced, QVector3D());
    EXPECT_TRUE(document->timeLine.Elements().isEmpty());
    EXPECT_FLOAT_EQ(previous.angle, 7.0f);
    EXPECT_TRUE(replaced);

    document->animationMode = true;
    document->RecordTranslateKeyFrame(QVector3D(1, 2, 3), 999999, previous, replaced);
    EXPECT_TRUE(document->timeLine.Elements().isEmpty());
}

// A node has one transform key per time, and the second recorder fills in its part of that key.
// The parts are differences from the node's own values: rotation 40 - 10 = 30, translation 4 - 1 =
// 3.
TEST(DocumentKeyFrames, TranslationJoinsARotationKey)
{
    auto document = DocumentWith({TreeModel("A")});
    document->timeLine.SetNumFrames(100);
    document->timeLine.SetTime(kKeyTime);
    document->animationMode = true;
    ka::Node& node = document->models[0].nodes[1];
    node.m_translation = QVector3D(1, 1, 1);
    node.rotation = QVector3D(0, 10, 0);
    const uint child = uint(node.Id());
    const int root = int(NodeId(document->models[0], 0));

    TimeLineElement previous;
    bool replaced = true;
    // Nothing stood at this time before, so replaced turns false, and previous is marked with the
    // kind just recorded.
    document->RecordRotateKeyFrame(QVector3D(0, 40, 0), child, previous, replaced, QVector3D(0, 0, 2));
    EXPECT_FALSE(replaced);
    EXPECT_EQ(previous.validtransforms, int(TimeLineElement::ValidRotation));

    document->RecordTranslateKeyFrame(QVector3D(4, 1, 1), child, previous, replaced);
    // Now previous is the key as it stood before the translation joined, with its rotation part
    // alone, so a caller can put it back.
    EXPECT_TRUE(replaced);
    EXPECT_EQ(previous.validtransforms, int(TimeLineElement::ValidRotation));
    const QVector<TimeLineElement> keys = KeysAt(*document, kKeyTime);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].type, int(TimeLineElement::NodeTransform));
    EXPECT_EQ(keys[0].nodeIDs, QVector<int>{int(child)});
    // modelID holds the id of the model's root node, not the id of the model.
    EXPECT_EQ(keys[0].modelID, root);
    EXPECT_EQ(keys[0].validtransforms, int(TimeLineElement::ValidTranslation | TimeLineElement::ValidRotation));
    EXPECT_EQ(keys[0].translation, QVector3D(3, 0, 0));
    EXPECT_EQ(keys[0].rotation, QVector3D(0, 30, 0));
    EXPECT_EQ(keys[0].rotationOffset, QVector3D(0, 0, 2));
}

// For these two model types a key recorded for a child goes to the root node, whereas the plain
// tree in the test before keys the child itself.
TEST(DocumentKeyFrames, CartonsAreKeyedThroughTheirRoot)
{
    for (const auto type : {ka::ModelMetaData::FoldedCarton, ka::ModelMetaData::CurvedCarton}) {
        auto document = DocumentWith({TreeModel("C")});
        document->models[0].metadata.modelType = type;
        document->timeLine.SetNumFrames(100);
        document->timeLine.SetTime(kKeyTime);
        document->animationMode = true;
        const uint root = NodeId(document->models[0], 0);
        const uint child = NodeId(document->models[0], 1);
        TimeLineElement previous;
        bool replaced = false;
        document->RecordTranslateKeyFrame(QVector3D(0, 5, 0), child, previous, replaced);
        QVector<TimeLineElement> keys = KeysAt(*document, kKeyTime);
        ASSERT_EQ(keys.size(), 1);
        EXPECT_EQ(keys[0].nodeIDs, QVector<int>{int(root)});

        // Removing by the child's identifier takes the root's key frame and hands it back.
        TimeLineElement removed;
        document->RemoveKeyFrame(kKeyTime, child, TimeLineElement::NodeTransform, removed);
        EXPECT_TRUE(KeysAt(*document, kKeyTime).isEmpty());
        EXPECT_EQ(removed.nodeIDs, QVector<int>{int(root)});
        EXPECT_EQ(removed.translation, QVector3D(0, 5, 0));
        document->AddTimeLineElement(removed);
        keys = KeysAt(*document, kKeyTime);
        ASSERT_EQ(keys.size(), 1);
        EXPECT_EQ(keys[0].translation, QVector3D(0, 5, 0));
    }
}

// A removed key or a taken animation must return whole through AddTimeLineElement. Sizes are
// compared with count, read after the setup, because base frames at 0 s come in beside the three
// keys added here.
TEST(DocumentKeyFrames, RemovedAndTakenKeyFramesComeBack)
{
    auto document = DocumentWith({TreeModel("A")});
    document->timeLine.SetNumFrames(100);
    document->timeLine.SetTime(kKeyTime);
    const uint child = NodeId(document->models[0], 1);
    const int owner = int(document->RootNodeIdOfModel(uint(document->models[0].Id())));
    EXPECT_EQ(owner, int(NodeId(document->models[0], 0)));
    EXPECT_EQ(document->RootNodeIdOfModel(999999), 0u);
    document->timeLine.AddElement(TimeLineElement(kKeyTime, {int(child)}, owner, QVector3D(1, 0, 0)));
    document->timeLine.AddElement(TimeLineElement(2.0f, {int(child)}, owner, QVector3D(2, 0, 0)));
    document->timeLine.AddElement(TimeLineElement(kKeyTime, 5.0f, 6.0f, QVector3D(), QVector3D()));
    const int count = document->timeLine.Elements().size();

    TimeLineElement removed;
    // The camera has no node id; 0 stands in its place, in TakeAnimation below as well.
    document->RemoveKeyFrame(kKeyTime, 0, TimeLineElement::Camera, removed);
    EXPECT_EQ(removed.type, int(TimeLineElement::Camera));
    EXPECT_FLOAT_EQ(removed.yaw, 6.0f);
    EXPECT_EQ(document->timeLine.Elements().size(), count - 1);
    document->AddTimeLineElement(removed);
    EXPECT_EQ(document->timeLine.Elements().size(), count);

    TimeLineElement untouched;
    untouched.angle = 3.0f;
    // Type None matches no key and 999999 no node, so the count holds.
    document->RemoveKeyFrame(kKeyTime, child, TimeLineElement::None, untouched);
    document->RemoveKeyFrame(kKeyTime, 999999, TimeLineElement::NodeTransform, untouched);
    EXPECT_EQ(document->timeLine.Elements().size(), count);

    QVector<TimeLineElement> taken;
    document->TakeAnimation(child, taken);
    EXPECT_EQ(taken.size(), 3); // with the base frame at 0 s
    EXPECT_EQ(document->timeLine.Elements().size(), count - 3);
    for (const TimeLineElement& e : qAsConst(taken))
        document->AddTimeLineElement(e);
    EXPECT_EQ(document->timeLine.Elements().size(), count);

    // taken still holds the node's three elements here; a size of 2 shows that the call replaces
    // the list instead of appending.
    document->TakeAnimation(0, taken);
    EXPECT_EQ(taken.size(), 2); // the camera key and its base frame
    for (const TimeLineElement& e : qAsConst(taken))
        EXPECT_EQ(e.type, int(TimeLineElement::Camera));
    EXPECT_EQ(document->timeLine.Elements().size(), count - 2);

    SignalLog log(document.data());
    document->SetPlaybackFlags(ka::AnimPlay | ka::AnimLoop);
    EXPECT_EQ(document->playbackFlags, ka::AnimPlay | ka::AnimLoop);
    EXPECT_EQ(log.names(), QStringList{"playbackFlagsChanged"});
}

} // namespace

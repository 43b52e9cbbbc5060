/*
 * Checks how a time line's key frames turn into the values of one moment: node offsets and
 * matrices, hinge and fold angles, and the camera. All tests but the last build a FrameScene,
 * which stands in for the document, add key frames to its time line and evaluate a TimeLineFrame
 * against it, through the constructor or through Evaluate on an existing frame. Results are looked
 * up by node id or edge id, so the tests ask the scene for its ids instead of assuming them. The
 * last test needs no scene and compares the free camera functions with matrices built by hand.
 */
#include "model/Model.h"
#include "scene/TimeLine.h"
#include "scene/TimeLineFrame.h"
#include "scene/TimeLineFrameSource.h"

#include <gtest/gtest.h>

#include <cmath>

using ka::TimeLineElement;
using ka::TimeLineFrame;

namespace {

// Two models and a time line behind the frame source interface, as the document offers them.
// Node composition and the hinge rotation are simple stand-ins with the same inputs.
class FrameScene : public ka::TimeLineFrameSource
{
public:
    FrameScene() : models(2)
    {
        for (ka::Model& model : models) {
            model.nodes.resize(3);
            model.rootNode = 0;
        }
    }

    const ka::TimeLine& AnimationTimeLine() const override { return timeLine; }
    TimeLineFrame::CameraDesc BaseCamera() const override { return base; }
    // Searches the models in order and tries a model's own id before those of its nodes. A model
    // id resolves to that model's root node, so a key frame may name its model either way. An
    // unknown id leaves both outputs at -1.
    void NodeIndexById(uint id, int* nodeIndex, int* modelIndex) const override
    {
        *nodeIndex = *modelIndex = -1;
        for (int m = 0; m < models.size(); ++m) {
            if (uint(models[m].Id()) == id) {
                *nodeIndex = models[m].rootNode;
                *modelIndex = m;
                return;
            }
            for (int n = 0; n < models[m].nodes.size(); ++n) {
                if (uint(models[m].nodes[n].Id()) == id) {
                    *nodeIndex = n;
                    *modelIndex = m;
                    return;
                }
            }
        }
    }
    const ka::Model& ModelAt(int modelIndex) const override { return models[modelIndex]; }
    // QMatrix4x4 calls multiply on the right, so a point is scaled first, shifted by
    // -rotationOffset, turned about x, then y, then z, and finally shifted back together with the
    // translation. The rotation thus turns about rotationOffset. The indices are ignored.
    QMatrix4x4 ComposeNodeTransform(int, int, const QVector3D& translation, const QVector3D& rotation,
                                    const QVector3D& scaling, const QVector3D& rotationOffset) const override
    {
        QMatrix4x4 m;
        m.translate(translation + rotationOffset);
        m.rotate(rotation.z(), 0, 0, 1);
        m.rotate(rotation.y(), 0, 1, 0);
        m.rotate(rotation.x(), 1, 0, 0);
        m.translate(-rotationOffset);
        m.scale(scaling);
        return m;
    }
    // The hinge axis is the x axis through the origin for any node, so a test can build the
    // expected matrix from the angle alone.
    QMatrix4x4 HingeMatrix(int, int, float angle) const override
    {
        QMatrix4x4 m;
        m.rotate(angle, 1, 0, 0);
        return m;
    }

    int Node(int model, int node) const { return models[model].nodes[node].Id(); }

    // Public so that a test can change models, key frames or base camera between two evaluations
    // of the same scene.
    QVector<ka::Model> models;
    ka::TimeLine timeLine;
    TimeLineFrame::CameraDesc base;
};

// Keys the rotation only: a translation track of the same node passes over such a key frame.
TimeLineElement Rotation(float time, int node, float yDegrees)
{
    return TimeLineElement(time, QVector<int>{node}, 0, QVector3D(0, yDegrees, 0), QVector3D());
}

bool MatricesNear(const QMatrix4x4& a, const QMatrix4x4& b)
{
    for (int i = 0; i < 16; ++i) {
        if (std::abs(a.constData()[i] - b.constData()[i]) > 1e-4f)
            return false;
    }
    return true;
}

} // namespace

TEST(TimeLineFrameTest, NoKeyFramesEmptiesTablesAndCopiesCamera)
{
    FrameScene scene;
    scene.base.yaw = 30;
    scene.base.pitch = 10;
    scene.base.position = QVector3D(0, 0, 50);
    scene.base.pivot = QVector3D(1, 2, 3);
    TimeLineFrame frame;
    // Stale entries in all four tables prove that Evaluate empties them and does not merely add to
    // them.
    frame.nodeMatrices[1] = QMatrix4x4();
    frame.nodeOffsets[1] = {};
    frame.hingeAngles[1] = 5;
    frame.foldAngles[1] = 5;
    // The field of view must still be 40 after Evaluate, while yaw, pitch, position and pivot are
    // taken from the base camera.
    frame.camera.fov = 40;
    frame.Evaluate(scene, 1.0f, TimeLineFrame::AllGroups);
    EXPECT_TRUE(frame.valid);
    EXPECT_TRUE(frame.nodeMatrices.isEmpty() && frame.nodeOffsets.isEmpty());
    EXPECT_TRUE(frame.hingeAngles.isEmpty() && frame.foldAngles.isEmpty());
    EXPECT_EQ(frame.camera.yaw, 30);
    EXPECT_EQ(frame.camera.pitch, 10);
    EXPECT_EQ(frame.camera.fov, 40);
    EXPECT_EQ(frame.camera.position, QVector3D(0, 0, 50));
    EXPECT_EQ(frame.camera.pivot, QVector3D(1, 2, 3));
}

TEST(TimeLineFrameTest, RotationTurnsTheShortWayAndHoldsOutsideItsKeys)
{
    FrameScene scene;
    const int node = scene.Node(0, 1);
    scene.timeLine.AddElement(Rotation(0.0f, node, 350));
    scene.timeLine.AddElement(Rotation(2.0f, node, 10));
    struct Case
    {
        float time;
        float y;
    };
    // From 350 to 10 the short way is +20 degrees, not -340: a quarter of the way gives 355, half
    // gives 360. Three quarters would be 365 and is expected as 5, so values past a full turn wrap
    // while 360 itself stays. Before the first and after the last key the nearest key's value
    // holds.
    for (const Case& c : {Case{-1.0f, 350}, Case{0.0f, 350}, Case{0.5f, 355}, Case{1.0f, 360}, Case{1.5f, 5},
                          Case{2.0f, 10}, Case{9.0f, 10}}) {
        const TimeLineFrame frame(scene, c.time, TimeLineFrame::AllGroups);
        ASSERT_TRUE(frame.nodeOffsets.contains(node)) << c.time;
        EXPECT_NEAR(frame.nodeOffsets[node].rotation.y(), c.y, 1e-3) << c.time;
        EXPECT_EQ(frame.nodeOffsets[node].translation, QVector3D()) << c.time;
    }
}

TEST(TimeLineFrameTest, CameraYawAddsToTheBase)
{
    FrameScene scene;
    scene.timeLine.AddElement(TimeLineElement(0.0f, 0.0f, 350.0f, QVector3D(), QVector3D()));
    scene.timeLine.AddElement(TimeLineElement(2.0f, 0.0f, 20.0f, QVector3D(0, 0, 4), QVector3D(2, 0, 0)));
    struct Case
    {
        float baseYaw;
        float time;
        float yaw;
        float z;
    };
    // The keyed yaw goes the short way from 350 to 20, +30 degrees, so halfway is 365, wrapped to
    // 5. The base yaw is added after that and the sum is not wrapped: 350 + 20 stays 370. Position
    // and pivot are interpolated linearly, the pivot's x at half the position's z.
    for (const Case& c : {Case{0, 1.0f, 5, 2}, Case{0, 2.0f, 20, 4}, Case{0, 3.0f, 20, 4}, Case{350, 2.0f, 370, 4}}) {
        scene.base.yaw = c.baseYaw;
        scene.base.position = QVector3D(0, 0, 10);
        const TimeLineFrame frame(scene, c.time, TimeLineFrame::CameraGroup);
        EXPECT_NEAR(frame.camera.yaw, c.yaw, 1e-3) << c.baseYaw << " at " << c.time;
        EXPECT_NEAR(frame.camera.position.z(), 10 + c.z, 1e-4) << c.time;
        EXPECT_NEAR(frame.camera.pivot.x(), c.z / 2, 1e-4) << c.time;
    }
}

TEST(TimeLineFrameTest, SingleAndZeroLengthTracksGiveTheirKeyValues)
{
    FrameScene scene;
    const int node = scene.Node(1, 2);
    scene.timeLine.AddElement(TimeLineElement(0.0f, QVector<int>{node}, 0, QVector3D(4, 0, 0)));
    // Two hinge key frames brought to one moment.
    scene.timeLine.AddElement(TimeLineElement(1.0f, 30.0f, QVector<int>{node}, scene.models[1].Id()));
    // Adding the 30 degree key at 1 s also created a base key of 0 degrees at 0 s. Moving that
    // base to 1 s leaves a track of zero length, where a blend cannot divide by the time between
    // the keys.
    scene.timeLine.MoveElementTime(TimeLineElement::HingeAngle, node, 0.0f, 1.0f);
    for (float t : {-2.0f, 0.0f, 0.5f, 1.0f, 5.0f}) {
        const TimeLineFrame frame(scene, t, TimeLineFrame::AllGroups);
        EXPECT_EQ(frame.nodeOffsets.value(node).translation, QVector3D(4, 0, 0)) << t;
        ASSERT_TRUE(frame.hingeAngles.contains(node)) << t;
        // The earlier key frame holds up to the shared moment, the later one from there on.
        EXPECT_EQ(frame.hingeAngles[node], t >= 1.0f ? 30.0f : 0.0f) << t;
    }
}

TEST(TimeLineFrameTest, ChannelsHingesFoldsAndUnknownNodes)
{
    FrameScene scene;
    const int node = scene.Node(0, 2);
    const int hinged = scene.Node(1, 1);
    // The translation-only key frame at 2 s keys no rotation: the rotation holds at 90 there.
    scene.timeLine.AddElement(Rotation(1.0f, node, 90));
    scene.timeLine.AddElement(TimeLineElement(2.0f, QVector<int>{node}, 0, QVector3D(0, 0, 8)));
    scene.timeLine.AddElement(TimeLineElement(2.0f, 60.0f, QVector<int>{hinged}, scene.Node(1, 0)));
    // A fold is stored under its edge id, 77, and not under the node, so it does not disturb the
    // 60 degree hinge keyed for the same node.
    scene.timeLine.AddElement(
        TimeLineElement(2.0f, 40.0f, QVector<int>{hinged}, scene.models[1].Id(), QVector<uint>{77}));
    // A node id that no model has must give no entry. The next key frame has a known node but an
    // unknown model, and must be dropped as well.
    scene.timeLine.AddElement(TimeLineElement(2.0f, QVector<int>{123456}, 0, QVector3D(1, 1, 1)));
    scene.timeLine.AddElement(TimeLineElement(2.0f, 10.0f, QVector<int>{scene.Node(1, 2)}, 123456));

    const TimeLineFrame frame(scene, 2.0f, TimeLineFrame::AllGroups);
    ASSERT_TRUE(frame.nodeOffsets.contains(node));
    EXPECT_EQ(frame.nodeOffsets[node].translation, QVector3D(0, 0, 8));
    EXPECT_NEAR(frame.nodeOffsets[node].rotation.y(), 90, 1e-4);
    EXPECT_FALSE(frame.nodeOffsets.contains(123456));
    EXPECT_EQ(frame.hingeAngles.value(hinged), 60.0f);
    EXPECT_FALSE(frame.hingeAngles.contains(scene.Node(1, 2)));
    EXPECT_EQ(frame.foldAngles.value(77), 40.0f);
    EXPECT_EQ(frame.foldAngles.size(), 1);
    QMatrix4x4 hinge;
    hinge.rotate(60, 1, 0, 0);
    EXPECT_TRUE(MatricesNear(frame.nodeMatrices.value(hinged), hinge));

    // The node's matrix undoes its stored user transform and applies the keyed one.
    ka::Node& stored = scene.models[0].nodes[2];
    // The stored translation and the matrix have to agree, because the frame uses both: the keyed
    // (0, 0, 8) is added to the stored (1, 0, 0), giving (1, 0, 8), and the inverted matrix takes
    // the stored transform out again.
    stored.m_translation = QVector3D(1, 0, 0);
    stored.transformation.translate(1, 0, 0);
    const TimeLineFrame moved(scene, 2.0f, TimeLineFrame::AllGroups);
    const QMatrix4x4 expected = stored.transformation.inverted() *
                                scene.ComposeNodeTransform(0, 2, QVector3D(1, 0, 8), QVector3D(0, 90, 0),
                                                           QVector3D(1, 1, 1), QVector3D());
    EXPECT_TRUE(MatricesNear(moved.nodeMatrices.value(node), expected));

    // At 0.5 s the rotation track runs from its base at 0 s.
    const TimeLineFrame early(scene, 0.5f, TimeLineFrame::AllGroups);
    EXPECT_NEAR(early.nodeOffsets[node].rotation.y(), 45, 1e-3);
    // The translation runs from 0 at 0 s to 8 at 2 s, so a quarter of the way gives 2. If the
    // rotation-only key at 1 s counted as a zero translation, this would be 0.
    EXPECT_EQ(early.nodeOffsets[node].translation, QVector3D(0, 0, 2));
}

TEST(TimeLineFrameTest, CameraMaskLeavesNodeTables)
{
    FrameScene scene;
    const int node = scene.Node(0, 1);
    scene.timeLine.AddElement(Rotation(2.0f, node, 90));
    scene.timeLine.AddElement(TimeLineElement(2.0f, 0.0f, 30.0f, QVector3D(), QVector3D()));
    TimeLineFrame frame(scene, 2.0f, TimeLineFrame::AllGroups);
    const QMatrix4x4 before = frame.nodeMatrices.value(node);
    // With the node's key frames gone, a full evaluation would drop its entries. They must survive
    // the next call because only the camera group is asked for, which gives the new base yaw 10
    // plus the keyed 30.
    scene.timeLine.RemoveModel(node);
    scene.base.yaw = 10;
    frame.Evaluate(scene, 2.0f, TimeLineFrame::CameraGroup);
    EXPECT_EQ(frame.nodeOffsets[node].rotation.y(), 90);
    EXPECT_EQ(frame.nodeMatrices.value(node), before);
    EXPECT_EQ(frame.camera.yaw, 40);

    frame.SetCamera(5, 6, QVector3D(1, 1, 1), QVector3D(2, 2, 2));
    EXPECT_EQ(frame.camera.yaw, 5);
    EXPECT_EQ(frame.camera.pitch, 6);
    EXPECT_EQ(frame.camera.pivot, QVector3D(2, 2, 2));
}

TEST(TimeLineFrameTest, CameraMatricesAxesAndEye)
{
    struct Case
    {
        float yaw, pitch;
        QVector3D position, pivot;
    };
    // The last case has a yaw beyond a full turn, a pitch beyond a right angle and a zero
    // position, which puts the eye exactly at -pivot.
    for (const Case& c : {Case{0, 0, {0, 0, 10}, {}}, Case{90, 0, {0, 0, 10}, {}},
                          Case{30, -20, {1, 2, 50}, {5, -3, 2}},
                          Case{370, 95, {0, 0, 0}, {1, 0, 0}}}) {
        TimeLineFrame::CameraDesc camera;
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
        camera.position = c.position;
        camera.pivot = c.pivot;
        QMatrix4x4 expected;
        expected.translate(-c.position);
        expected.rotate(c.pitch, 1, 0, 0);
        expected.rotate(c.yaw, 0, 1, 0);
        expected.translate(c.pivot);
        const QMatrix4x4 view = ka::CameraViewMatrix(camera);
        EXPECT_TRUE(MatricesNear(view, expected)) << c.yaw;

        // Undoing the view for its origin gives the eye: the position turned back by yaw and
        // pitch, minus the pivot. For yaw 90 and position (0, 0, 10) that is (-10, 0, 0).
        const QVector3D eye = ka::CameraEyePosition(camera);
        EXPECT_LT((eye - view.inverted().map(QVector3D())).length(), 1e-4f) << c.yaw;
        EXPECT_LT(view.map(eye).length(), 1e-3f) << c.yaw; // the eye is the view's origin

        // The axes are directions in world space, so they are checked with mapVector, which leaves
        // the view's translation out.
        const QVector<QVector3D> axes = ka::CameraAxes(camera);
        ASSERT_EQ(axes.size(), 3);
        // In view space they are +x, +y and the viewing direction -z.
        EXPECT_LT((view.mapVector(axes[0]) - QVector3D(1, 0, 0)).length(), 1e-4f) << c.yaw;
        EXPECT_LT((view.mapVector(axes[1]) - QVector3D(0, 1, 0)).length(), 1e-4f) << c.yaw;
        EXPECT_LT((view.mapVector(axes[2]) - QVector3D(0, 0, -1)).length(), 1e-4f) << c.yaw;
    }
    TimeLineFrame::CameraDesc turned;
    turned.yaw = 90;
    // Yawed a quarter turn, the camera looks along +x with its right hand towards +z.
    EXPECT_LT((ka::CameraAxes(turned)[2] - QVector3D(1, 0, 0)).length(), 1e-4f);
    EXPECT_LT((ka::CameraAxes(turned)[0] - QVector3D(0, 0, 1)).length(), 1e-4f);
}

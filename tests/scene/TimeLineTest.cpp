/*
 * Checks how a time line keeps its list of key frames through adding, overwriting, moving,
 * removing and shortening, which signals each change sends, and how the list survives a file.
 * Adding a key frame later than 0 s can also create a base key frame at 0 s, so many expected
 * counts below include elements the test did not add itself. The file tests write a record with a
 * DocumentWriter and read it back. Node references pass through the shared id table there, so
 * models must be written and read before the time line that refers to them.
 */
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "model/core/SerialiseIdTable.h"
#include "scene/SceneTestUtil.h"
#include "scene/TimeLine.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using ka::TimeLine;
using ka::TimeLineElement;

namespace {

// Counts of the time line's signals since construction.
struct TimeLineSignals
{
    // A spy records only from its construction on, so tests create this after their setup when the
    // setup's own signals must not count.
    explicit TimeLineSignals(TimeLine& line)
        : added(&line, &TimeLine::timeLineElementAdded), removed(&line, &TimeLine::timeLineElementRemoved),
          moved(&line, &TimeLine::timeLineElementTimeChanged),
          changed(&line, &TimeLine::timeLineElementContentsChanged), time(&line, &TimeLine::timeLineTimeChanged)
    {
    }
    QSignalSpy added, removed, moved, changed, time;
};

QVector<float> TimesOf(const TimeLine& line)
{
    QVector<float> times;
    for (const TimeLineElement& e : line.Elements())
        times.append(e.time);
    return times;
}

// Gives the key frame model id 0, which names no owner; the ids may come in any order, since the
// time line sorts them.
TimeLineElement Translation(float time, const QVector<int>& ids, const QVector3D& t = QVector3D(1, 2, 3))
{
    return TimeLineElement(time, ids, 0, t);
}

TimeLineElement CameraKey(float time, float yaw)
{
    return TimeLineElement(time, 0.0f, yaw, QVector3D(), QVector3D());
}

} // namespace

TEST(TimeLineTest, KeyFrameLaterThanZeroGetsOneBaseKeyFrame)
{
    TimeLine line;
    TimeLineSignals spy(line);
    // The base copies type, node ids and model id but starts at zero translation. It is valid for
    // both translation and rotation (3), though the added key frame gives a translation only. Both
    // elements together send one added signal.
    line.AddElement(TimeLineElement(2.0f, QVector<int>{7, 3}, 5, QVector3D(1, 1, 1)));
    ASSERT_EQ(line.Elements().size(), 2);
    const TimeLineElement& base = line.Elements()[0];
    EXPECT_EQ(base.time, 0.0f);
    EXPECT_EQ(base.type, TimeLineElement::NodeTransform);
    EXPECT_EQ(base.nodeIDs, (QVector<int>{3, 7}));
    EXPECT_EQ(base.validtransforms, 3);
    EXPECT_EQ(base.modelID, 5);
    EXPECT_EQ(base.translation, QVector3D());
    EXPECT_EQ(line.Elements()[1].time, 2.0f);
    EXPECT_EQ(line.Elements()[1].nodeIDs, (QVector<int>{3, 7}));
    EXPECT_EQ(spy.added.count(), 1);

    // A second key frame of the same quantity finds its base.
    line.AddElement(TimeLineElement(1.0f, QVector<int>{3, 7}, 5, QVector3D(2, 2, 2)));
    EXPECT_EQ(TimesOf(line), (QVector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(spy.added.count(), 2);
}

TEST(TimeLineTest, BaseKeyFramesByType)
{
    struct Case
    {
        const char* name;
        TimeLineElement element;
        int expectedCount;
    };
    // A key frame at 0 s needs no base, so one element remains. The others get a base with angle
    // and yaw 0 that keeps the edge ids and the model id, without which it would belong to another
    // track.
    const std::vector<Case> cases = {
        {"at time 0", Translation(0.0f, {4}), 1},
        {"camera", CameraKey(1.0f, 30.0f), 2},
        {"hinge", TimeLineElement(1.0f, 45.0f, QVector<int>{4}, 9), 2},
        {"fold", TimeLineElement(1.0f, 45.0f, QVector<int>{4}, 9, QVector<uint>{11, 12}), 2},
    };
    for (const Case& c : cases) {
        TimeLine line;
        line.AddElement(c.element);
        ASSERT_EQ(line.Elements().size(), c.expectedCount) << c.name;
        const TimeLineElement& base = line.Elements()[0];
        EXPECT_EQ(base.type, c.element.type) << c.name;
        EXPECT_EQ(base.time, 0.0f) << c.name;
        if (c.expectedCount == 2) {
            EXPECT_EQ(base.angle, 0.0f) << c.name;
            EXPECT_EQ(base.yaw, 0.0f) << c.name;
            EXPECT_EQ(base.edgeIDs, c.element.edgeIDs) << c.name;
            EXPECT_EQ(base.modelID, c.element.modelID) << c.name;
        }
    }
    // Key frames of these types are stored alone, even at 1 s.
    for (int type : {2, 3, 5, 7}) {
        TimeLine line;
        TimeLineElement e;
        e.type = type;
        e.time = 1.0f;
        line.AddElement(e);
        EXPECT_EQ(line.Elements().size(), 1) << type;
    }
}

TEST(TimeLineTest, OverwriteKeepsOneElementAndItsSerial)
{
    TimeLine line;
    line.AddElement(Translation(2.0f, {7, 3}));
    const int serial = line.Elements()[1].SerialNumber();
    TimeLineSignals spy(line);

    TimeLineElement replacement(QVector<int>{3, 7}, 0, 2.0f, QVector3D(9, 9, 9), QVector3D(0, 90, 0),
                                QVector3D(1, 0, 0));
    replacement.pivot = QVector3D(4, 5, 6);
    // Same type, same nodes and same time, so the contents replace the element at 2 s in place.
    // The serial number stays, and listeners get a contents change instead of an added signal.
    line.AddElement(replacement);
    ASSERT_EQ(line.Elements().size(), 2);
    const TimeLineElement& kept = line.Elements()[1];
    EXPECT_EQ(kept.SerialNumber(), serial);
    EXPECT_EQ(kept.translation, QVector3D(9, 9, 9));
    EXPECT_EQ(kept.rotation, QVector3D(0, 90, 0));
    EXPECT_EQ(kept.validtransforms, 3);
    EXPECT_EQ(kept.pivot, QVector3D(4, 5, 6));
    EXPECT_EQ(spy.changed.count(), 1);
    EXPECT_EQ(spy.added.count(), 0);
    // The result points into the list itself and is not a copy. A time with no key frame gives
    // null.
    EXPECT_EQ(line.FindElement(0, {3, 7}, 2.0f), &line.Elements()[1]);
    EXPECT_EQ(line.FindElement(0, {3, 7}, 1.0f), nullptr);
}

TEST(TimeLineTest, ShrinkingCutsLaterKeyFramesAndTime)
{
    TimeLine line;
    for (float t : {1.0f, 3.0f, 3.5f, 8.0f})
        line.AddElement(Translation(t, {4}));
    line.SetTime(5.0f);
    TimeLineSignals spy(line);
    // At ten frames per second 30 frames end at 3 s. The key frame at exactly 3 s stays; those at
    // 3.5 s and 8 s go with a single removed signal. The current time is pulled back from 5 s to 3
    // s without a time signal.
    line.SetNumFrames(30);
    EXPECT_EQ(line.NumFrames(), 30);
    EXPECT_EQ(TimesOf(line), (QVector<float>{0.0f, 1.0f, 3.0f}));
    EXPECT_FLOAT_EQ(line.Time(), 3.0f);
    EXPECT_EQ(spy.removed.count(), 1);
    EXPECT_EQ(spy.time.count(), 0);

    // Lengthening brings no key frame back, yet it sends the removed signal again. Only an
    // unchanged frame count sends nothing.
    line.SetNumFrames(200);
    EXPECT_EQ(line.NumFrames(), 200);
    EXPECT_EQ(line.Elements().size(), 3);
    EXPECT_EQ(spy.removed.count(), 2);
    line.SetNumFrames(200);
    EXPECT_EQ(spy.removed.count(), 2);
}

TEST(TimeLineTest, CurrentFrameAndTimeSignal)
{
    TimeLine line;
    TimeLineSignals spy(line);
    line.SetCurrentFrame(25);
    EXPECT_FLOAT_EQ(line.Time(), 2.5f);
    // Frame 25 at ten frames per second is already 2.5 s, so setting that time again must not send
    // a second signal.
    line.SetTime(2.5f);
    EXPECT_EQ(spy.time.count(), 1);
    EXPECT_FLOAT_EQ(spy.time.at(0).at(0).toFloat(), 2.5f);
}

TEST(TimeLineTest, RemoveModelAndElementsForModel)
{
    const int id = 40;
    TimeLine line;
    line.AddElement(CameraKey(1.0f, 10.0f));
    line.AddElement(Translation(1.0f, {id, 9}));
    line.AddElement(Translation(2.0f, {id}));
    // Here the id is the hinge's model and not one of its nodes. With their bases the four calls
    // make eight elements, because {40, 9} and {40} are separate tracks.
    line.AddElement(TimeLineElement(1.0f, 30.0f, QVector<int>{5}, id));

    const QVector<TimeLineElement> copies = line.ElementsForModel(id);
    ASSERT_EQ(copies.size(), 6); // both {id, 9}, both {id}, both hinges by their model
    for (const TimeLineElement& copy : copies)
        EXPECT_EQ(copy.nodeIDs, QVector<int>{id});
    // Id 0 stands for the camera key frames. The node transforms with model id 0 are not counted.
    EXPECT_EQ(line.ElementsForModel(0).size(), 2);

    TimeLineSignals spy(line);
    line.RemoveModel(id);
    EXPECT_EQ(spy.removed.count(), 1);
    // The two {40} elements and the two hinges disappear, while {40, 9} shrinks to {9} and keeps
    // both its key frames. With the two camera elements that leaves four.
    ASSERT_EQ(line.Elements().size(), 4);
    for (const TimeLineElement& e : line.Elements()) {
        EXPECT_FALSE(e.RefersTo(id));
        EXPECT_EQ(e.type == TimeLineElement::Camera ? QVector<int>{} : QVector<int>{9}, e.nodeIDs);
    }

    line.RemoveModel(0);
    EXPECT_EQ(line.Elements().size(), 2);
    EXPECT_TRUE(line.ElementsForModel(0).isEmpty());
    // An id that matches nothing removes nothing but still sends the signal, hence three in total.
    line.RemoveModel(12345);
    EXPECT_EQ(spy.removed.count(), 3);
}

TEST(TimeLineTest, RemoveElementUndoesAddElement)
{
    TimeLine line;
    line.AddElement(Translation(1.0f, {4}));
    line.AddElement(CameraKey(2.0f, 10.0f));
    TimeLineSignals spy(line);

    // Time, node and type must all match. Each of these calls has one of them wrong, returns false
    // and sends no signal.
    EXPECT_FALSE(line.RemoveElement(1.5f, 4, 0));
    EXPECT_FALSE(line.RemoveElement(1.0f, 5, 0));
    EXPECT_FALSE(line.RemoveElement(1.0f, 4, 1));
    EXPECT_EQ(spy.removed.count(), 0);

    EXPECT_TRUE(line.RemoveElement(1.0f, 4, 0));
    EXPECT_TRUE(line.RemoveElement(2.0f, 0, TimeLineElement::Camera));
    EXPECT_EQ(spy.removed.count(), 2);
    // Only the named key frames go. Their bases at 0 s remain, one for the node and one for the
    // camera.
    ASSERT_EQ(line.Elements().size(), 2);
    for (const TimeLineElement& e : line.Elements())
        EXPECT_EQ(e.time, 0.0f);
    // Adding again finds the base that stayed.
    line.AddElement(Translation(1.0f, {4}));
    // One base and one new key frame join the camera's base. A second base would make four.
    EXPECT_EQ(line.Elements().size(), 3);
}

TEST(TimeLineTest, MoveElementTimeLeavesOrderAndSignalsPreviousTime)
{
    TimeLine line;
    line.AddElement(Translation(1.0f, {4, 9}));
    line.AddElement(Translation(2.0f, {4}));
    line.AddElement(CameraKey(1.0f, 10.0f));
    TimeLineSignals spy(line);

    // Node 4 is looked up inside each element's id list, so the key frame of {4, 9} at 1 s is the
    // one moved. The signal carries its index in the list as it stands after the move, and the
    // time it had before.
    line.MoveElementTime(0, 4, 1.0f, 3.0f);
    ASSERT_EQ(spy.moved.count(), 1);
    const int moved = spy.moved.at(0).at(0).toInt();
    EXPECT_EQ(line.Elements()[moved].time, 3.0f);
    EXPECT_FLOAT_EQ(spy.moved.at(0).at(1).toFloat(), 1.0f);
    line.MoveElementTime(TimeLineElement::Camera, 0, 1.0f, 0.5f);
    EXPECT_EQ(spy.moved.count(), 2);
    // No element holds node 77, so nothing moves and no signal is sent.
    line.MoveElementTime(0, 77, 2.0f, 0.5f);
    EXPECT_EQ(spy.moved.count(), 2);
    int atHalf = 0;
    for (const TimeLineElement& e : line.Elements())
        atHalf += e.time == 0.5f ? 1 : 0;
    EXPECT_EQ(atHalf, 1);
}

TEST(TimeLineTest, ReadsOlderAndDamagedFiles)
{
    const auto element = [](bool withValid) {
        return [withValid](ka::DocumentWriter& writer) {
            writer.WriteValue(QStringLiteral("type"), qint32(0));
            writer.WriteValue(QStringLiteral("time"), 1.5f);
            writer.WriteValue(QStringLiteral("nodeIDs"), QVector<int>{0, 1});
            // Without an owning model the positions 0 and 1 cannot be turned into node ids, so
            // reading drops them and sets the model id to 0.
            writer.WriteValue(QStringLiteral("modelID"), qint32(-1));
            if (withValid)
                writer.WriteValue(QStringLiteral("validtransforms"), qint32(1));
        };
    };
    for (bool withValid : {false, true}) {
        TimeLineElement e;
        // A leftover id shows that Read replaces the list instead of keeping what was there.
        e.nodeIDs = {99};
        ka::testing::ReadRecordFile(ka::testing::SaveWrittenFile(element(withValid)),
                                    [&e](ka::DocumentReader& reader) { e.Read(reader); });
        EXPECT_TRUE(e.nodeIDs.isEmpty());
        EXPECT_EQ(e.modelID, 0);
        EXPECT_EQ(e.time, 1.5f);
        // A record without this value is read as valid for translation and rotation, 3; a stored 1
        // is kept.
        EXPECT_EQ(e.validtransforms, withValid ? 1 : 3);
    }

    // Frame numbers are divided by the rate to get a time, so zero or a negative rate falls back
    // to 10, and frame 5 is 0.5 s.
    for (qint32 rate : {0, -5}) {
        TimeLine line;
        ka::testing::ReadRecordFile(
            ka::testing::SaveWrittenFile([rate](ka::DocumentWriter& writer) {
                writer.WriteValue(QStringLiteral("framesPerSecond"), rate);
            }),
            [&line](ka::DocumentReader& reader) { line.Read(reader); });
        EXPECT_EQ(line.FramesPerSecond(), 10) << rate;
        line.SetCurrentFrame(5);
        EXPECT_FLOAT_EQ(line.Time(), 0.5f);
    }

    TimeLine line;
    // An absurd element count must end in an exception.
    EXPECT_THROW(ka::testing::ReadRecordFile(ka::testing::FileWithListCount(QStringLiteral("tmlElements"), 1 << 30),
                                             [&line](ka::DocumentReader& reader) { line.Read(reader); }),
                 ka::Exception);
}

TEST(TimeLineTest, WriteAndReadThroughIdTableKeepsNodeReferences)
{
    QVector<ka::Model> models(2);
    for (ka::Model& model : models) {
        model.nodes.resize(3);
        model.rootNode = 0;
    }
    const ka::Model& second = models[1];
    TimeLine line;
    // The key-frame commands give node transforms their model's first node as owner; without one
    // the node positions could not be resolved on reading.
    line.AddElement(TimeLineElement(1.0f, QVector<int>{second.nodes[2].Id(), second.nodes[1].Id()},
                                    second.nodes[0].Id(), QVector3D(1, 2, 3)));
    line.AddElement(TimeLineElement(2.0f, 20.0f, QVector<int>{second.nodes[2].Id()}, second.nodes[0].Id()));
    line.AddElement(TimeLineElement(2.0f, 10.0f, QVector<int>{models[0].nodes[1].Id()}, models[0].Id(),
                                    QVector<uint>{8}));
    line.AddElement(TimeLineElement(3.0f, 0.0f, 45.0f, QVector3D(1, 0, 0), QVector3D(0, 0, 1)));
    line.SetNumFrames(50);

    const QString path = ka::testing::SaveWrittenFile([&](ka::DocumentWriter& writer) {
        // The id table is one shared instance. Entries left from an earlier save or load would mix
        // with these, so it is cleared before writing and again before reading.
        ka::SerialiseIdTable::Instance().Clear();
        writer.WriteValue(QStringLiteral("models"), models);
        writer.WriteValue(QStringLiteral("timeline"), line);
    });
    QVector<ka::Model> readModels;
    TimeLine readLine;
    ka::testing::ReadRecordFile(path, [&](ka::DocumentReader& reader) {
        ka::SerialiseIdTable::Instance().Clear();
        reader.ReadValue(QStringLiteral("models"), readModels);
        reader.ReadValue(QStringLiteral("timeline"), readLine);
    });
    ASSERT_EQ(readModels.size(), 2);
    // The models read get new ids. If they were equal to the old ones, the comparisons below would
    // pass even with references copied unchanged.
    ASSERT_NE(readModels[1].nodes[0].Id(), second.nodes[0].Id());

    // Every id, old and new, by (model position, node position).
    const auto map = [&](int oldId) {
        for (int m = 0; m < 2; ++m) {
            for (int n = 0; n < 3; ++n) {
                if (models[m].nodes[n].Id() == oldId)
                    return readModels[m].nodes[n].Id();
            }
        }
        // No node has an id of -1, so a reference that cannot be mapped shows up as a mismatch.
        return -1;
    };
    EXPECT_EQ(readLine.NumFrames(), 50);
    ASSERT_EQ(readLine.Elements().size(), line.Elements().size());
    for (int i = 0; i < line.Elements().size(); ++i) {
        const TimeLineElement& before = line.Elements()[i];
        const TimeLineElement& after = readLine.Elements()[i];
        QVector<int> expected;
        for (int id : before.nodeIDs)
            expected.append(map(id));
        EXPECT_EQ(after.nodeIDs, expected) << i;
        EXPECT_EQ(after.type, before.type) << i;
        EXPECT_EQ(after.time, before.time) << i;
        EXPECT_EQ(after.angle, before.angle) << i;
        EXPECT_EQ(after.yaw, before.yaw) << i;
        EXPECT_EQ(after.position, before.position) << i;
        EXPECT_EQ(after.edgeIDs, before.edgeIDs) << i;
        EXPECT_EQ(after.validtransforms, before.validtransforms) << i;
    }
    // Model references come back as the first node of the model named (by node or model id).
    for (const TimeLineElement& after : readLine.Elements()) {
        // The fold was keyed with the id of model 0 itself and still comes back as that model's
        // first node. The transforms and hinges belong to model 1, and the camera has no model.
        const int expected = after.type == TimeLineElement::Camera       ? 0
                             : after.type == TimeLineElement::CartonFold ? readModels[0].nodes[0].Id()
                                                                         : readModels[1].nodes[0].Id();
        EXPECT_EQ(after.modelID, expected) << after.type;
    }
}

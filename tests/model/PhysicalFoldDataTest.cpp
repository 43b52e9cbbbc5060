/*
 * Checks that fold records survive being stored and read back. Builder functions fill each record
 * with values that mostly differ from its defaults. StoredAgain wraps a record in a callable that
 * yields its bytes before and after a round trip, and RoundTrips compares the two for a table of
 * records. The later tests look at single members, at raw keys in the file and at files that lack
 * most keys, because equal bytes alone do not tell which value a default or an absent key leaves
 * behind.
 */
#include "model/core/ArchiveTestUtil.h"
#include "RecordTestUtil.h"

#include "carton/records/PCurveFaceData.h"
#include "model/PhysicalFoldData.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ka::testing;

ka::PFaceData TestFace(quint32 id)
{
    ka::PFaceData face;
    face.faceID = id;
    face.faceIndexes = {0, 1, 2, 3};
    // 12 goes in before 5, so FaceFoldIndexesKeepTheirEntries can tell ascending key order from
    // insertion order.
    face.faceFoldIndexes.insert(12, {1, 2});
    face.faceFoldIndexes.insert(5, {3});
    face.baseFaceFoldIndexes = face.faceFoldIndexes;
    // Added after the copy, so the two maps differ and a mix-up of their keys would change the
    // stored bytes. It also gives an entry that has a key but no values.
    face.baseFaceFoldIndexes.insert(7, {});
    face.connectedFolds = {0, 1};
    ka::PhysicsConstraint link(QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    link.pointAIndexes = {0};
    // One filled and one default constraint: the list must keep its length and order as well as
    // its content.
    face.faceConstraints = {link, ka::PhysicsConstraint()};
    face.numFlatFolds = 2;
    face.numCurveFolds = 1;
    face.faceFoldType = 3;
    face.triIndices = {0, 1, 2, 0, 2, 3};
    face.edgeVertIndexes = {{1, 2}, {}};
    // 0, 1 and 2 differ from each other and from the default of -1, so neither a skipped nor a
    // swapped index goes unnoticed.
    face.frontMeshIndex = 0;
    face.backMeshIndex = 1;
    face.sideMeshIndex = 2;
    face.xScale = 0.5f;
    face.yScale = 2.0f;
    return face;
}

ka::PFoldData TestFold(qint32 edge)
{
    // The second list becomes rotationIndexes, followed by the edge ID and the face ID. The angle
    // is not an argument and has to be set afterwards.
    ka::PFoldData fold({1, 2}, {3, 4, 5}, edge, 9, QVector3D(1, 0, 0), QVector3D(0, 1, 0));
    fold.angle = 90.0f;
    fold.children = {1};
    fold.isSingleCurveFoldFace = true;
    fold.isCurveFold = true;
    fold.foldType = 4;
    fold.foldLength = 10.0f;
    fold.curveLength = 12.5f;
    fold.cyclicFold = true;
    return fold;
}

ka::PBridgeData TestBridge()
{
    ka::PBridgeData bridge;
    // The two sides of the bridge get different values, so reading one side into the other would
    // change the bytes.
    bridge.edgeIndexes0 = {4, 5};
    bridge.edgeIndexes1 = {8, 9};
    bridge.faceIndex0 = 0;
    bridge.faceIndex1 = 2;
    bridge.edgeID = 31;
    bridge.faceID0 = 1;
    bridge.faceID1 = 3;
    return bridge;
}

ka::PCurveFaceData TestCurveFace()
{
    ka::PCurveFaceData curve;
    curve.masterEdgeIndex = 1;
    curve.angles = {30.0f, -45.5f};
    curve.edgeIndexes = {{1, 2, 3}, {}};
    curve.edgeLines = {{QLineF(0, 0, 1, 1), QLineF(1, 1, 2, 0.5)}, {}};
    // 0xFFFFFFFF is the largest 32-bit unsigned value, so an ID that lost its top bits on the way
    // would show.
    curve.edgeIDs = {{7, 8}, {0xFFFFFFFFu}};
    return curve;
}

ka::PhysicalFoldData TestFoldData()
{
    ka::PhysicalFoldData data;
    // bridges is left empty on purpose: ThreeFacesTwoFoldsNoBridges relies on it, and on the
    // number of faces and folds set here.
    data.meshID = 17;
    data.faces = {TestFace(1), TestFace(2), TestFace(3)};
    data.folds = {TestFold(20), TestFold(21)};
    data.frontFaceIndex = 1;
    data.frontFaceID = 2;
    data.thickness = 0.4f;
    data.linkedEdges = {{20, 21}, {}};
    data.m_foldHash = 0xCAFEF00Du;
    return data;
}

// A record read back into a default one stores the same bytes again: every key is read into the
// member it came from. Non-default values make a skipped key show.
template <typename T>
std::function<std::pair<QByteArray, QByteArray>()> StoredAgain(const T& record)
{
    // The record is captured by copy because callers pass temporaries, which are gone by the time
    // the loop in RoundTrips runs the callable.
    return [record] { return std::make_pair(StoredBytes(record), StoredBytes(RoundTripRecord(record))); };
}

TEST(FoldRecordsTest, RoundTrips)
{
    struct Case
    {
        const char* name;
        std::function<std::pair<QByteArray, QByteArray>()> bytes;
    };
    const Case cases[] = {
        {"default face", StoredAgain(ka::PFaceData())},
        {"face", StoredAgain(TestFace(4))},
        {"default fold", StoredAgain(ka::PFoldData())},
        {"fold", StoredAgain(TestFold(3))},
        {"default bridge", StoredAgain(ka::PBridgeData())},
        {"bridge", StoredAgain(TestBridge())},
        {"default curved face", StoredAgain(ka::PCurveFaceData())},
        {"curved face", StoredAgain(TestCurveFace())},
        {"default fold data", StoredAgain(ka::PhysicalFoldData())},
        {"fold data", StoredAgain(TestFoldData())},
    };
    for (const Case& c : cases) {
        const auto [stored, again] = c.bytes();
        // Two empty byte arrays would compare equal, so a record that stored nothing has to be
        // caught separately.
        EXPECT_FALSE(stored.isEmpty()) << c.name;
        EXPECT_EQ(again, stored) << c.name;
    }
}

TEST(FoldRecordsTest, Defaults)
{
    const ka::PFaceData face = RoundTripRecord(ka::PFaceData());
    EXPECT_EQ(face.frontMeshIndex, -1);
    EXPECT_EQ(face.backMeshIndex, -1);
    EXPECT_EQ(face.sideMeshIndex, -1);
    EXPECT_EQ(face.xScale, 1.0f);
    EXPECT_EQ(face.yScale, 1.0f);

    // A fold record read from a list without its angle or face keys has defined values.
    const ka::PFoldData fold = LoadRecordFile<ka::PFoldData>(SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("edgeID"), qint32(6));
    }));
    EXPECT_EQ(fold.edgeID, 6);
    EXPECT_EQ(fold.angle, 0.0f);
    EXPECT_EQ(fold.faceID, -1);
    EXPECT_EQ(fold.foldType, 1);
    // Constructed rather than read: the fourth argument ends up in faceID, and angle is 0 although
    // it was never passed.
    const ka::PFoldData built({1}, {2}, 3, 4, QVector3D(), QVector3D(0, 0, 1));
    EXPECT_EQ(built.angle, 0.0f);
    EXPECT_EQ(built.faceID, 4);
    EXPECT_FALSE(built.cyclicFold);

    // These start at 0, which the checks below reject, so a key missing from the file cannot pass
    // for a stored default.
    quint32 ids[3] = {};
    qint32 faces[2] = {};
    ReadRecordFile(SaveRecordFile(ka::PBridgeData()), [&](ka::DocumentReader& r) {
        r.ReadValue(QStringLiteral("edgeID"), ids[0]);
        r.ReadValue(QStringLiteral("faceID0"), ids[1]);
        r.ReadValue(QStringLiteral("faceID1"), ids[2]);
        r.ReadValue(QStringLiteral("faceIndex0"), faces[0]);
        r.ReadValue(QStringLiteral("faceIndex1"), faces[1]);
    });
    for (quint32 id : ids)
        EXPECT_EQ(id, 4294967295u);
    for (qint32 index : faces)
        EXPECT_EQ(index, -1);

    // A level holding none of the keys changes nothing.
    const ka::PFaceData untouched = LoadRecordFile(SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("unrelated"), qint32(1));
    }), TestFace(8));
    EXPECT_EQ(StoredBytes(untouched), StoredBytes(TestFace(8)));
}

TEST(FoldRecordsTest, FaceFoldIndexesKeepTheirEntries)
{
    const ka::PFaceData back = RoundTripRecord(TestFace(1));
    EXPECT_EQ(back.faceFoldIndexes, TestFace(1).faceFoldIndexes);
    EXPECT_EQ(back.faceFoldIndexes.keys(), QList<int>({5, 12}));
    EXPECT_EQ(back.baseFaceFoldIndexes.value(7), QVector<int>());
    // value(7) returns an empty vector for an absent key too, so only contains shows that the
    // entry itself was kept.
    EXPECT_TRUE(back.baseFaceFoldIndexes.contains(7));
    EXPECT_EQ(back.faceConstraints, TestFace(1).faceConstraints);
    EXPECT_EQ(back.edgeVertIndexes, TestFace(1).edgeVertIndexes);
    EXPECT_TRUE(RoundTripRecord(TestFold(1)).cyclicFold);
}

TEST(PhysicalFoldDataTest, ThreeFacesTwoFoldsNoBridges)
{
    // The path is kept because the same file is read twice: as a record here and as raw bytes at
    // the end.
    const QString path = SaveRecordFile(TestFoldData());
    const ka::PhysicalFoldData back = LoadRecordFile<ka::PhysicalFoldData>(path);
    // The sizes are asserted, not just expected, because the lines below index into the lists.
    ASSERT_EQ(back.faces.size(), 3);
    ASSERT_EQ(back.folds.size(), 2);
    EXPECT_TRUE(back.bridges.isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back.faces[i].faceID, quint32(i + 1));
    EXPECT_EQ(back.folds[0].edgeID, 20);
    EXPECT_EQ(back.folds[1].edgeID, 21);
    EXPECT_EQ(back.folds[1].rotationIndexes, QVector<int>({3, 4, 5}));
    EXPECT_EQ(back.faces[2].faceFoldIndexes, TestFace(3).faceFoldIndexes);
    EXPECT_EQ(back.meshID, 17u);
    EXPECT_EQ(back.frontFaceIndex, 1);
    EXPECT_EQ(back.frontFaceID, 2u);
    EXPECT_EQ(back.thickness, 0.4f);
    EXPECT_EQ(back.m_foldHash, 0xCAFEF00Du);
    ASSERT_EQ(back.linkedEdges.size(), 2);
    EXPECT_EQ(back.linkedEdges[0], QSet<qint32>({20, 21}));
    EXPECT_TRUE(back.linkedEdges[1].isEmpty());

    // The empty bridge list is stored as its count alone.
    const QByteArray payload = PayloadOf(ReadFileBytes(path));
    // The bytes searched for are the hash of the key, then 4, then the count 0. The search accepts
    // them at any position in the payload.
    EXPECT_TRUE(payload.contains(Be32(ka::HashString(QStringLiteral("bridges"))) + Be32(4) + Be32(0)));
}

TEST(PhysicalFoldDataTest, AbsentKeys)
{
    // The record to read into is already filled, so a member that keeps its value can be told from
    // one that is reset: meshID drops from 17 to 0, while thickness stays at 0.4.
    ka::PhysicalFoldData before = TestFoldData();
    const ka::PhysicalFoldData back = LoadRecordFile(SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("frontFaceIndex"), qint32(0));
    }), before);
    EXPECT_EQ(back.meshID, 0u) << "meshID starts again from 0";
    EXPECT_EQ(back.frontFaceIndex, 0);
    EXPECT_EQ(back.thickness, before.thickness);
    EXPECT_EQ(back.faces.size(), 3);
    EXPECT_EQ(back.m_foldHash, before.m_foldHash);
}

} // namespace

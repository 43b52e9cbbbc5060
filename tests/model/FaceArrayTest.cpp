/*
 * Exercises a face list kept as one flat stream of words, in which each face is a vertex count
 * followed by that many vertex indices. The tests fill lists from written files or by hand, edit
 * them, and compare the raw stream with what is derived from it: face offsets, index count and
 * highest index. A stream whose counts do not fit must throw and leave the list empty.
 */
#include "RecordTestUtil.h"

#include "model/core/Exception.h"
#include "model/FaceArray.h"

#include <gtest/gtest.h>

namespace {

using ka::FaceArray;
using namespace ka::testing;

QVector<uint> FaceStream(const FaceArray& faces)
{
    return faces.Stream();
}

// A file whose face list holds exactly these words.
QString FaceStreamFile(const QVector<uint>& words)
{
    return SaveWrittenFile([words](ka::DocumentWriter& writer) { writer.WriteValue(QStringLiteral("indices"), words); });
}

TEST(FaceArrayTest, PolygonAndTriangleFromAFile)
{
    // A quad at word 0 and a triangle at word 5. Offsets point at the count words, and 9 words
    // less 2 counts leave 7 indices.
    const FaceArray faces = LoadRecordFile<FaceArray>(FaceStreamFile({4, 0, 1, 2, 3, 3, 4, 5, 6}));
    EXPECT_EQ(faces.Offsets(), QVector<uint>({0, 5}));
    // -1 counts faces of every size; another value counts only faces with that many vertices.
    EXPECT_EQ(faces.FaceCount(-1), 2);
    EXPECT_EQ(faces.FaceCount(3), 1);
    EXPECT_EQ(faces.FaceCount(4), 1);
    EXPECT_EQ(faces.IndexCount(), 7);
    EXPECT_EQ(faces.HighestIndex(), 6u);
    EXPECT_EQ(faces.Face(1)[0], 4u);
    EXPECT_EQ(faces.FaceVertexCount(0), 4);
    for (int outside : {2, -1}) {
        EXPECT_EQ(faces.Face(outside), nullptr) << outside;
        EXPECT_EQ(faces.FaceVertexCount(outside), -1) << outside;
    }
}

TEST(FaceArrayTest, RoundTrips)
{
    FaceArray empty;
    FaceArray mixed;
    mixed.AddFace({7, 8, 9, 10, 11});
    mixed.AddTriangle(0, 1, 2);
    FaceArray wide;
    // Above the signed 32-bit range, so the index and the highest index must stay unsigned through
    // the file.
    wide.AddTriangle(0xFFFFFFF0u, 1, 2);
    for (const FaceArray& faces : {empty, mixed, wide}) {
        // The round trip is given a list that already holds a triangle; none of it may show in the
        // result, even when the saved list is empty.
        FaceArray stale;
        stale.AddTriangle(40, 41, 42);
        const FaceArray back = RoundTripRecord(faces, stale);
        EXPECT_EQ(back, faces);
        EXPECT_EQ(back.HighestIndex(), faces.HighestIndex());
    }
    EXPECT_TRUE(RoundTripRecord(empty).Offsets().isEmpty());
}

TEST(FaceArrayTest, CountWordsRunningPastTheStreamFail)
{
    const QVector<uint> damaged[] = {
        {3, 0, 1},                   // the only face is short
        {3, 0, 1, 2, 4, 3, 4, 5},    // the last face is short
        {3, 0, 1, 2, 0xFFFFFFFFu},   // a count that would wrap a 32-bit position
    };
    for (const QVector<uint>& words : damaged) {
        FaceArray faces;
        faces.AddTriangle(1, 2, 3);
        try {
            LoadSingleObject(FaceStreamFile(words), faces);
            ADD_FAILURE() << "no failure for " << words.size() << " words";
        } catch (const ka::Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Read corrupt data: face"))) << qPrintable(e.Message());
        }
        // Neither the triangle added beforehand nor the intact first face of the longer streams
        // survives the failure.
        EXPECT_EQ(faces.FaceCount(), 0);
        EXPECT_EQ(faces.IndexCount(), 0);
    }
}

TEST(FaceArrayTest, Building)
{
    FaceArray faces;
    // A face without vertices adds nothing, not even a zero count word.
    faces.AddFace({});
    EXPECT_EQ(faces.FaceCount(), 0);
    EXPECT_TRUE(faces.Stream().isEmpty());

    const uint triangles[] = {0, 1, 2, 2, 1, 3};
    // The last argument is added to each index: 2, 1, 3 become 12, 11, 13.
    faces.AddTriangles(triangles, 2, 10);
    EXPECT_EQ(FaceStream(faces), QVector<uint>({3, 10, 11, 12, 3, 12, 11, 13}));
    EXPECT_EQ(faces.HighestIndex(), 13u);

    const uint quad[] = {5, 6, 7, 8};
    faces.AppendFace(quad, 4, -5);
    EXPECT_EQ(faces.Offsets(), QVector<uint>({0, 4, 8}));
    EXPECT_EQ(faces.FaceVertexCount(2), 4);
    EXPECT_EQ(faces.Face(2)[3], 3u);

    FaceArray merged;
    merged.AddTriangle(0, 1, 2);
    // The quad 0 to 3 lands as face 3 starting at 100, and the highest index becomes 13 + 100 =
    // 113.
    merged.Append(faces, 100);
    EXPECT_EQ(merged.FaceCount(), 4);
    EXPECT_EQ(merged.Face(3)[0], 100u);
    EXPECT_EQ(merged.HighestIndex(), 113u);

    const uint small[] = {0, 1, 2};
    // Replaces the old faces, so the highest index must also drop, from 113 to 2.
    merged.SetTriangles(small, 1);
    EXPECT_EQ(FaceStream(merged), QVector<uint>({3, 0, 1, 2}));
    EXPECT_EQ(merged.Offsets(), QVector<uint>({0}));
    EXPECT_EQ(merged.HighestIndex(), 2u);
}

TEST(FaceArrayTest, RemovingReversingRemapping)
{
    FaceArray faces;
    faces.AddTriangle(0, 1, 2);
    faces.AddFace({3, 4, 9, 5});
    faces.AddTriangle(5, 6, 7);

    FaceArray removed = faces;
    removed.RemoveFace(3);
    removed.RemoveFace(-1);
    EXPECT_EQ(removed, faces);
    // Taking out the quad's five words moves the last triangle's offset from 9 to 4.
    removed.RemoveFace(1);
    EXPECT_EQ(FaceStream(removed), QVector<uint>({3, 0, 1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(removed.Offsets(), QVector<uint>({0, 4}));
    EXPECT_EQ(removed.HighestIndex(), 7u);

    const FaceArray reversed = faces.Reversed();
    // Indices turn round within each face while counts and face order stay, which is why the
    // offsets match.
    EXPECT_EQ(FaceStream(reversed), QVector<uint>({3, 2, 1, 0, 4, 5, 9, 4, 3, 3, 7, 6, 5}));
    EXPECT_EQ(reversed.Offsets(), faces.Offsets());
    FaceArray twice = reversed;
    twice.Reverse();
    EXPECT_EQ(twice, faces);

    QVector<int> map(10);
    for (int i = 0; i < 10; ++i)
        map[i] = 9 - i;
    FaceArray remapped;
    remapped.AssignRemapped(faces, map);
    EXPECT_EQ(FaceStream(remapped), QVector<uint>({3, 9, 8, 7, 4, 6, 5, 0, 4, 3, 4, 3, 2}));
    // Vertex 0 maps to 9, so the maximum has to come from the mapped indices.
    EXPECT_EQ(remapped.HighestIndex(), 9u);
    EXPECT_EQ(faces.VertexSet(), QSet<int>({0, 1, 2, 3, 4, 5, 6, 7, 9}));
}

} // namespace

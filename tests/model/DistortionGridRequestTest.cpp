#include "model/DistortionGridRequest.h"

#include "EditorRecordTestUtil.h"
#include "model/ByteBuffer.h"

#include <gtest/gtest.h>

namespace {

using namespace ka::testing;
using ka::ByteBuffer;
using ka::DistortionGridRequest;

// The request editor_records.py writes.
DistortionGridRequest SampleRequest()
{
    DistortionGridRequest request(7, 3, 4, 1.0f, 3.0f, 2.0f, 4.0f, 2, 150, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
    request.points = {{0.5f, 1.5f}, {-2.0f, 8.0f}};
    return request;
}

QByteArray RequestBytes(const DistortionGridRequest& request)
{
    return WrittenBytes([&request](ByteBuffer& b) { EXPECT_TRUE(request.Write(b)); });
}

TEST(DistortionGridRequestTest, DefaultAndEmptyGrid)
{
    const DistortionGridRequest request;
    EXPECT_EQ(request.influence, 100u);
    EXPECT_EQ(request.labelId, 0);
    EXPECT_EQ(request.style, 0u);
    EXPECT_TRUE(request.points.empty());
    EXPECT_EQ(request.editorHandle, (std::array<char, 8>{}));
    // Header 0x0100, the zero fields, influence 100, the tag with its length, and no points.
    EXPECT_EQ(RequestBytes(request).toHex(),
              QByteArray::fromHex("0001 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
                                  "00000000 64000000 08000000 0000000000000000 00000000")
                  .toHex());
}

TEST(DistortionGridRequestTest, RoundTripMatchesAnIndependentWriter)
{
    const DistortionGridRequest sample = SampleRequest();
    const QByteArray written = RequestBytes(sample);
    // python3 is installed by scripts/setup: without it this check must fail, not pass unseen.
    ASSERT_TRUE(HaveTool(QStringLiteral("python3"))) << "python3 is missing";
    {
        QString error;
        const QByteArray expected = ScriptRecord({QStringLiteral("grid")}, &error);
        ASSERT_FALSE(expected.isEmpty()) << error.toStdString();
        EXPECT_EQ(written.toHex().toStdString(), expected.toHex().toStdString());
    }

    // The editor answers with the same record, the grid filled in.
    ByteBuffer buffer;
    LoadMessage(buffer, written);
    DistortionGridRequest answer;
    ASSERT_TRUE(answer.Read(buffer));
    EXPECT_EQ(answer, sample);
    EXPECT_EQ(buffer.Position(), buffer.Size());

    // A second read replaces the points.
    DistortionGridRequest none = sample;
    none.points.clear();
    LoadMessage(buffer, RequestBytes(none));
    ASSERT_TRUE(answer.Read(buffer));
    EXPECT_TRUE(answer.points.empty());
}

TEST(DistortionGridRequestTest, ShortOrLyingMessagesKeepWhatTheyHold)
{
    const DistortionGridRequest sample = SampleRequest();
    const QByteArray good = RequestBytes(sample);
    // The point count sits after 2 + 4 + 8 + 16 + 8 + 12 bytes; the rectangle ends at 30.
    constexpr int kCount = 50;
    constexpr int kAfterRectangle = 30;
    ASSERT_EQ(good.mid(kCount, 4), QByteArray::fromHex("02000000"));
    DistortionGridRequest noPoints = sample;
    noPoints.points.clear();
    DistortionGridRequest noHandle = noPoints;
    noHandle.editorHandle = {};
    DistortionGridRequest handleZero = sample;
    handleZero.editorHandle = {};
    DistortionGridRequest rectangleOnly = noHandle;
    rectangleOnly.style = 0;
    rectangleOnly.influence = 100;
    DistortionGridRequest styleOnly = rectangleOnly;
    styleOnly.style = sample.style;
    struct Case
    {
        const char* name;
        QByteArray message;
        DistortionGridRequest expected;
    };
    const Case cases[] = {
        {"one point more", Patched(good, kCount, 3), noPoints},
        {"count of 2^31", Patched(good, kCount, 0x80000000), noPoints},
        {"count huge", Patched(good, kCount, 0x7FFFFFFF), noPoints},
        {"handle of another length", Patched(good, kCount - 12, 7), handleZero},
        {"ends after the rectangle", good.left(kAfterRectangle), rectangleOnly},
        {"ends after the style", good.left(kAfterRectangle + 4), styleOnly},
        {"ends inside the handle", good.left(kCount - 1), noHandle},
        {"empty", QByteArray(), DistortionGridRequest()},
    };
    ByteBuffer buffer;
    for (const Case& c : cases) {
        LoadMessage(buffer, c.message);
        DistortionGridRequest request;
        request.labelId = 99;
        request.points = {{1.0f, 1.0f}};
        EXPECT_TRUE(request.Read(buffer)) << c.name;
        EXPECT_EQ(request, c.expected) << c.name;
    }
    // Short messages never read past their end, whatever their length.
    for (int length = 0; length < good.size(); ++length) {
        LoadMessage(buffer, good.left(length));
        DistortionGridRequest request;
        EXPECT_TRUE(request.Read(buffer));
        EXPECT_LE(buffer.Position(), uint(length));
    }
}

} // namespace

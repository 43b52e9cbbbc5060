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
    DistortionGridRequest request(7, 3, 4, 1.0f, 2.0f, 3.0f, 4.0f, 2, 150, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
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
    EXPECT_EQ(request.amount, 100u);
    EXPECT_EQ(request.labelId, 0);
    EXPECT_EQ(request.style, 0u);
    EXPECT_TRUE(request.points.empty());
    EXPECT_EQ(request.requesterTag, (std::array<char, 8>{}));
    // Header 0x0100, the zero fields, amount 100, the tag with its length, and no points.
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

TEST(DistortionGridRequestTest, ShortOrLyingMessagesFail)
{
    const QByteArray good = RequestBytes(SampleRequest());
    // The point count sits after 2 + 4 + 8 + 16 + 8 + 12 bytes.
    constexpr int kCount = 50;
    ASSERT_EQ(good.mid(kCount, 4), QByteArray::fromHex("02000000"));
    struct Case
    {
        const char* name;
        QByteArray message;
    };
    const Case cases[] = {
        {"one point more", Patched(good, kCount, 3)},
        {"count of 2^31", Patched(good, kCount, 0x80000000)},
        {"count huge", Patched(good, kCount, 0x7FFFFFFF)},
        {"tag of another length", Patched(good, kCount - 12, 7)},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    ByteBuffer buffer;
    for (int length = 0; length < good.size(); ++length)
        all.push_back({"truncated", good.left(length)});
    for (const Case& c : all) {
        LoadMessage(buffer, c.message);
        DistortionGridRequest request;
        request.labelId = 99;
        EXPECT_FALSE(request.Read(buffer)) << c.name << " " << c.message.size();
        EXPECT_EQ(request.labelId, 99) << c.name << ": unchanged";
    }
}

} // namespace

/*
 * Checks the byte layout of model record lists and how reading copes with damaged ones.
 * SampleModels feeds ListBytes, whose bytes are compared with a literal prefix and with a Python
 * script's output, then read back. The failure test patches and truncates the same bytes, so the
 * sample, the script and the fixed offsets must change together.
 */
#include "model/EditorModelRecord.h"

#include "EditorRecordTestUtil.h"
#include "model/ByteBuffer.h"

#include <gtest/gtest.h>

namespace {

using namespace ka::testing;
using ka::ByteBuffer;
using ka::EditorModelRecord;

// The list editor_records.py writes.
std::vector<EditorModelRecord> SampleModels()
{
    EditorModelRecord bottle;
    bottle.name = "Bottle";
    bottle.meshes = {{"Body", 0}, {"Cap", 1}};
    bottle.materialNames = {"Glass", "Plastic"};
    bottle.labelNames = {"Front", "Back"};
    bottle.layers = {{"Varnish", 0}, {"Foil", 1}};
    EditorModelRecord empty;
    empty.name = "Empty";
    return {bottle, empty};
}

QByteArray ListBytes(const std::vector<EditorModelRecord>& records)
{
    return WrittenBytes([&records](ByteBuffer& b) { EXPECT_TRUE(EditorModelRecord::WriteList(b, records)); });
}

TEST(EditorModelRecordTest, ListMatchesAnIndependentWriter)
{
    const std::vector<EditorModelRecord> sample = SampleModels();
    const QByteArray written = ListBytes(sample);
    // Names first, then the indices of the same entries.
    EXPECT_EQ(written.left(41), QByteArray::fromHex("02000000 06000000") + "Bottle" + QByteArray::fromHex("02000000 04000000")
                                    + "Body" + QByteArray::fromHex("03000000") + "Cap" + QByteArray::fromHex("00000000 01000000"));
    // python3 is installed by scripts/setup: without it this check must fail, not pass unseen.
    ASSERT_TRUE(HaveTool(QStringLiteral("python3"))) << "python3 is missing";
    {
        QString error;
        const QByteArray expected = ScriptRecord({QStringLiteral("models")}, &error);
        // ScriptRecord returns no bytes when the script fails, so this stops with the script's own
        // output before a pointless comparison.
        ASSERT_FALSE(expected.isEmpty()) << error.toStdString();
        EXPECT_EQ(written.toHex().toStdString(), expected.toHex().toStdString());
    }
    ByteBuffer buffer;
    LoadMessage(buffer, written);
    // Starts with one record in the list to show that ReadList adds to it: 1 + 2 = 3, with the
    // sample at indices 1 and 2.
    std::vector<EditorModelRecord> read = {EditorModelRecord()};
    ASSERT_TRUE(EditorModelRecord::ReadList(buffer, read));
    ASSERT_EQ(read.size(), 3u) << "appended";
    EXPECT_EQ(read[1], sample[0]);
    EXPECT_EQ(read[2], sample[1]);
    EXPECT_EQ(buffer.Position(), buffer.Size());
}

TEST(EditorModelRecordTest, ShortOrLyingListsFail)
{
    // Offsets in these bytes: the list count at 0, the first name's length at 4, "Bottle" at 8,
    // the mesh count at 14 and the first mesh name's length at 18.
    const QByteArray good = ListBytes(SampleModels());
    struct Case
    {
        const char* name;
        QByteArray message;
        // Records left in the list after the failure, since those completed before it are kept. A
        // count of 3 still yields the two real ones, whereas 2^31 is refused before the first is
        // read.
        size_t records;
    };
    std::vector<Case> cases = {
        {"three records", Patched(good, 0, 3), 2},
        {"list count of 2^31", Patched(good, 0, 0x80000000), 0},
        {"mesh count huge", Patched(good, 14, 0x10000000), 0},
        {"mesh name length", Patched(good, 18, 0x7FFFFFFF), 0},
    };
    // The first record ends at byte 117: 41 up to its mesh indices, then 24 for materials, 21 for
    // labels and 31 for layers. Any cut from there on loses only the second record.
    for (int length = 0; length < good.size(); ++length)
        cases.push_back({"truncated", good.left(length), length < 117 ? 0u : 1u});
    ByteBuffer buffer;
    for (const Case& c : cases) {
        LoadMessage(buffer, c.message);
        std::vector<EditorModelRecord> read;
        EXPECT_FALSE(EditorModelRecord::ReadList(buffer, read)) << c.name << " " << c.message.size();
        EXPECT_EQ(read.size(), c.records) << c.name << " " << c.message.size();
    }
}

} // namespace

/*
 * Pins down the defaults, equality rules and byte layout of label and layer records. Records are
 * written through WrittenBytes, the bytes are compared with literal ones, and LoadMessage puts
 * them back into a buffer for Read. The version is not stored in the bytes, so Write and Read must
 * be given the same one. Offsets and lengths are spelled out as numbers, so a change to the layout
 * has to be carried into them as well.
 */
#include "model/EditorLabelRecord.h"

#include "EditorRecordTestUtil.h"
#include "model/ByteBuffer.h"

#include <gtest/gtest.h>

#include <QColor>

#include <functional>
#include <utility>

namespace {

using namespace ka::testing;
using ka::ByteBuffer;
using ka::EditorLabelRecord;
using ka::EditorLayerRecord;

TEST(EditorLabelRecordTest, Defaults)
{
    const EditorLabelRecord label;
    EXPECT_EQ(label.labelId, 65535);
    // The default must not be 0, which is a usable index: the version test stores 0 to tell an
    // index that was read from one left alone.
    EXPECT_EQ(label.pdf.cutLayerIndex, -1);
    const EditorLayerRecord layer;
    EXPECT_EQ(layer.id, 65535);
    EXPECT_EQ(layer.type, 0u);
    EXPECT_EQ(layer.spotMaskColor, (std::array<float, 3>{0, 0, 0}));
    
    const EditorLayerRecord made("Gloss", 2, 12, false, "Silver", QColor(255, 51, 0), true);
    EXPECT_EQ(made.name, "Gloss");
    EXPECT_EQ(made.type, 2u);
    EXPECT_EQ(made.id, 12);
    EXPECT_EQ(made.spotMaskName, "Silver");
    // The colour's channels of 0 to 255 become floats of 0 to 1, so 51 gives 51 / 255 = 0.2. The
    // comparison is exact, without a tolerance.
    EXPECT_EQ(made.spotMaskColor, (std::array<float, 3>{1.0f, 0.2f, 0.0f}));
    EXPECT_TRUE(made.transparent);
    EXPECT_FALSE(made.reservedA || made.reservedB || made.clearFront || made.clearBack);
    EXPECT_TRUE(made.frontRasters.empty() && made.backRasters.empty());
}

TEST(EditorLabelRecordTest, EqualityComparesTheDescription)
{
    struct Case
    {
        const char* name;
        std::function<void(EditorLabelRecord&)> change;
        // Whether the record must still equal the base after the change. Rows with true name data
        // that the comparison leaves out.
        bool equal;
    };
    const Case cases[] = {
        {"name", [](EditorLabelRecord& r) { r.name = "x"; }, false},
        {"width", [](EditorLabelRecord& r) { r.width = 1; }, false},
        {"labelId", [](EditorLabelRecord& r) { r.labelId = 1; }, false},
        {"isBack", [](EditorLabelRecord& r) { r.isBack = true; }, false},
        {"doubleSided", [](EditorLabelRecord& r) { r.doubleSided = true; }, false},
        {"bend nudge", [](EditorLabelRecord& r) { r.bendNudge = 1; }, false},
        {"original height", [](EditorLabelRecord& r) { r.originalHeight = 1; }, false},
        {"layer clearFront", [](EditorLabelRecord& r) { r.layers[0].clearFront = true; }, false},
        {"layer colour", [](EditorLabelRecord& r) { r.layers[0].spotMaskColor[1] = 0.5f; }, false},
        {"another layer", [](EditorLabelRecord& r) { r.layers.emplace_back(); }, false},
        {"layer reservedA", [](EditorLabelRecord& r) { r.layers[0].reservedA = true; }, true},
        {"layer rasters", [](EditorLabelRecord& r) { r.layers[0].frontRasters.emplace_back(); }, true},
        {"layer transparency", [](EditorLabelRecord& r) { r.layers[0].transparent = true; }, true},
        {"guides", [](EditorLabelRecord& r) { r.horizGuides = {1}; }, true},
        {"spot colours", [](EditorLabelRecord& r) { r.spotColours["Red"] = {255, 0, 0}; }, true},
        {"art file", [](EditorLabelRecord& r) { r.frontArtFile = {'a'}; }, true},
        {"PDF fields", [](EditorLabelRecord& r) { r.pdf.pdfLayers.push_back({"a", true}); }, true},
        {"visibility", [](EditorLabelRecord& r) { r.visibilityCode = 1; }, true},
    };
    EditorLabelRecord base;
    // The layer rows index layers[0], so the base needs one layer. Its values must differ from
    // those the rows assign: the green of a default QColor is 0, so setting 0.5 is a real change.
    base.layers.emplace_back("Artwork", 1, 3, false, "", QColor(), false);
    for (const Case& c : cases) {
        // A fresh copy for each row keeps the changes from adding up, so a result depends on one
        // field alone.
        EditorLabelRecord changed = base;
        c.change(changed);
        EXPECT_EQ(changed == base, c.equal) << c.name;
        EXPECT_EQ(changed != base, !c.equal) << c.name;
    }
}

TEST(EditorLabelRecordTest, ArtFileBlocksAndVersionFields)
{
    // Field 13 sits after 54 - 12 = 42 bytes of a default record with an empty name.
    constexpr int kFrontFile = 42;
    // The 42 bytes are a name length (4), two floats and an int32 (12), two flags (2), five empty
    // layer and guide counts (20) and the spot colour count (4).
    EditorLabelRecord empty;
    const QByteArray emptyBytes = WrittenBytes([&empty](ByteBuffer& b) { empty.Write(b, 1); });
    EXPECT_EQ(emptyBytes.mid(kFrontFile, 8), QByteArray(8, '\0')) << "a single 0 for each file";

    EditorLabelRecord ten;
    const char* file = "0123456789";
    ten.frontArtFile.assign(file, file + 10);
    const QByteArray tenBytes = WrittenBytes([&ten](ByteBuffer& b) { ten.Write(b, 1); });
    // A file with content has its length written twice before its bytes: 4 + 4 + 10 = 18 bytes,
    // against 4 for an empty file. The difference is the 14 checked next.
    EXPECT_EQ(tenBytes.mid(kFrontFile, 18), QByteArray::fromHex("0a000000 0a000000") + "0123456789");
    EXPECT_EQ(tenBytes.size(), emptyBytes.size() + 14);

    // Version 2 adds the visibility code, version 3 the PDF fields, at the end of the record.
    EditorLabelRecord record;
    // These values differ from the defaults, so the loop below can tell a field that was read from
    // one that was skipped.
    record.visibilityCode = 2;
    record.pdf.pdfLayers = {{"Cut", true}};
    record.pdf.cutLayerIndex = 0;
    const QByteArray v1 = WrittenBytes([&record](ByteBuffer& b) { record.Write(b, 1); });
    const QByteArray v2 = WrittenBytes([&record](ByteBuffer& b) { record.Write(b, 2); });
    const QByteArray v3 = WrittenBytes([&record](ByteBuffer& b) { record.Write(b, 3); });
    EXPECT_EQ(v2, v1 + QByteArray::fromHex("02000000"));
    // One PDF layer: the count 1, the name length 3, the name and its flag 01. The remaining PDF
    // fields are all zero, which needs cutLayerIndex to be 0 instead of its default -1.
    EXPECT_EQ(v3, v2 + QByteArray::fromHex("01000000 03000000") + "Cut" + QByteArray::fromHex("01 0000 00000000 00000000 00000000 00000000 00000000 00"));
    for (int version : {1, 2, 3}) {
        ByteBuffer buffer;
        LoadMessage(buffer, version == 1 ? v1 : version == 2 ? v2 : v3);
        EditorLabelRecord read;
        ASSERT_TRUE(read.Read(buffer, version)) << version;
        // Read must use up exactly the bytes of its version; a leftover or an overrun would shift
        // whatever follows the record in a longer message.
        EXPECT_EQ(buffer.Position(), buffer.Size()) << version;
        EXPECT_EQ(read.visibilityCode, version > 1 ? 2u : 0u) << version;
        EXPECT_EQ(read.pdf.pdfLayers.size(), version > 2 ? 1u : 0u) << version;
        EXPECT_EQ(read.pdf.cutLayerIndex, version > 2 ? 0 : -1) << version;
    }
}

TEST(EditorLabelRecordTest, RepeatedSpotColourKeepsTheFirst)
{
    // spotColours is keyed by name, so a written record cannot hold a name twice. The message is
    // therefore put together by hand, in the field order of version 1.
    ByteBuffer buffer;
    buffer.PutString("L");
    buffer.PutFloat(1);
    buffer.PutFloat(2);
    buffer.PutInt32(5);
    buffer.PutBool(false);
    buffer.PutBool(false);
    for (int i = 0; i < 5; ++i)
        buffer.PutUInt32(0); // layers and guides
    // Counts the stored entries, the repeated one included: three are read and two remain.
    buffer.PutUInt32(3);
    const std::pair<const char*, float> spots[] = {{"Gold", 1}, {"Blue", 9}, {"Gold", 5}};
    for (const auto& spot : spots) {
        buffer.PutString(spot.first);
        buffer.PutFloat(spot.second);
        buffer.PutFloat(2);
        buffer.PutFloat(3);
    }
    buffer.PutUInt32(0); // art files
    buffer.PutUInt32(0);
    buffer.PutFloat(0);
    buffer.PutBool(false);
    buffer.PutBool(false);
    for (int i = 0; i < 4; ++i)
        buffer.PutFloat(0);
    // Read starts at the buffer's current position, so it has to go back to the front first.
    buffer.Rewind();
    EditorLabelRecord read;
    ASSERT_TRUE(read.Read(buffer, 1));
    ASSERT_EQ(read.spotColours.size(), 2u);
    // The first Gold has red 1 and the second 5; 1 shows that the later entry did not overwrite
    // it.
    EXPECT_EQ(read.spotColours["Gold"].red, 1.0f);
    EXPECT_EQ(read.spotColours["Blue"].red, 9.0f);
}

TEST(EditorLabelRecordTest, FailedReadLeavesTheRecord)
{
    EditorLabelRecord source;
    source.name = "New";
    source.layers.emplace_back("Artwork", 1, 3, false, "", QColor(), false);
    const QByteArray bytes = WrittenBytes([&source](ByteBuffer& b) { source.Write(b, 3); });

    EditorLabelRecord target;
    target.name = "Old";
    target.horizGuides = {7};
    ByteBuffer buffer;
    // Only the last byte is missing, so the read fails after nearly every field has been parsed. A
    // Read that filled the target as it went would already have replaced the name and guides.
    LoadMessage(buffer, bytes, bytes.size() - 1);
    EXPECT_FALSE(target.Read(buffer, 3));
    EXPECT_EQ(target.name, "Old");
    EXPECT_EQ(target.horizGuides, std::vector<float>{7});
    EXPECT_TRUE(target.layers.empty());

    EditorLayerRecord layer("Kept", 1, 1, false, "", QColor(), false);
    // A layer read on its own keeps the same promise: a message cut to 41 bytes fails and the old
    // name stays.
    LoadMessage(buffer, WrittenBytes([](ByteBuffer& b) { EditorLayerRecord().Write(b); }), 41);
    EXPECT_FALSE(layer.Read(buffer));
    EXPECT_EQ(layer.name, "Kept");
}

} // namespace

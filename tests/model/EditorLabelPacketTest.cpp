#include "model/EditorLabelPacket.h"

#include "EditorRecordTestUtil.h"
#include "model/ByteBuffer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QRectF>

namespace {

using namespace ka::testing;
using ka::ByteBuffer;
using ka::EditorLabelPacket;
using ka::EditorLabelRecord;
using ka::EditorLayerRecord;

// The packet editor_records.py writes, built here through the records' own members.
EditorLabelPacket SamplePacket(int version)
{
    EditorLayerRecord artwork("Artwork", 1, 7, true, "", QColor(0, 0, 0), false);
    ka::EditorArtworkRecord front;
    front.artwork = {'\x78', '\x9c', '\x01', '\x02'};
    front.numColors = 4;
    front.rasterWidth = 16;
    front.rasterHeight = 8;
    front.x = 1.5f;
    front.y = 2.5f;
    front.width = 100;
    front.height = 50;
    artwork.frontRasters.push_back(front);

    EditorLayerRecord varnish("Varnish", 2, 9, false, "Gold", QColor(255, 0, 0), true);
    varnish.spotMaskColor = {1.0f, 0.5f, 0.25f};
    varnish.reservedA = true;
    varnish.clearBack = true;
    ka::EditorArtworkRecord back;
    back.numColors = 1;
    back.rasterWidth = 2;
    back.rasterHeight = 2;
    back.width = 10;
    back.height = 10;
    back.type = 3;
    back.renderType = 1;
    varnish.backRasters.push_back(back);

    EditorLabelRecord first;
    first.name = "Front label \xc3\xa9";
    first.width = 210.5f;
    first.height = 99.25f;
    first.labelId = 42;
    first.baseArtwork = true;
    first.layers = {artwork, varnish};
    first.horizGuides = {10.0f, 20.5f};
    first.cartonGuides = {5.0f};
    first.spotColours = {{"Gold", {212, 175, 55}}, {"Blue", {0, 0, 255}}};
    const char* file = "0123456789";
    first.frontArtFile.assign(file, file + 10);
    first.artFileVersion = 24;
    first.doubleSided = true;
    first.isBack = true;
    first.bendAmount = 1.25f;
    first.bendNudge = 0.5f;
    first.originalWidth = 200;
    first.originalHeight = 90;
    first.visibilityCode = 2;
    first.pdf.pdfLayers = {{"Cut", true}, {"Text", false}};
    first.pdf.overprintIsActive = true;
    first.pdf.xPos = 3;
    first.pdf.yPos = 4;
    first.pdf.xBackPos = 5;
    first.pdf.yBackPos = 6;
    first.pdf.cutLayerIndex = 0;
    first.pdf.hasPdfMetaData = true;

    EditorLabelPacket packet(version, 0);
    packet.records = {first, EditorLabelRecord()};
    packet.textureSize = 2048;
    packet.afterNewLabel = true;
    packet.systemUnits = 3;
    packet.handleCMYK0WhiteAsTransparent = true;
    return packet;
}

QByteArray PacketBytes(const EditorLabelPacket& packet)
{
    return WrittenBytes([&packet](ByteBuffer& b) { EXPECT_TRUE(packet.Write(b)); });
}

void ExpectSameRasters(const std::vector<ka::EditorArtworkRecord>& a, const std::vector<ka::EditorArtworkRecord>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].artwork, b[i].artwork) << i;
        EXPECT_EQ(a[i].numColors, b[i].numColors) << i;
        EXPECT_EQ(a[i].rasterWidth, b[i].rasterWidth) << i;
        EXPECT_EQ(a[i].rasterHeight, b[i].rasterHeight) << i;
        EXPECT_EQ(QRectF(a[i].x, a[i].y, a[i].width, a[i].height), QRectF(b[i].x, b[i].y, b[i].width, b[i].height)) << i;
        EXPECT_EQ(a[i].type, b[i].type) << i;
        EXPECT_EQ(a[i].renderType, b[i].renderType) << i;
    }
}

// Every member, not only those the records' equality compares.
void ExpectSameRecords(const EditorLabelRecord& a, const EditorLabelRecord& b, int version)
{
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i) {
        EXPECT_EQ(a.layers[i].reservedA, b.layers[i].reservedA);
        EXPECT_EQ(a.layers[i].reservedB, b.layers[i].reservedB);
        EXPECT_EQ(a.layers[i].transparent, b.layers[i].transparent);
        ExpectSameRasters(a.layers[i].frontRasters, b.layers[i].frontRasters);
        ExpectSameRasters(a.layers[i].backRasters, b.layers[i].backRasters);
    }
    EXPECT_EQ(a.horizGuides, b.horizGuides);
    EXPECT_EQ(a.vertGuides, b.vertGuides);
    EXPECT_EQ(a.cartonGuides, b.cartonGuides);
    EXPECT_EQ(a.shrinkGuides, b.shrinkGuides);
    EXPECT_EQ(a.spotColours, b.spotColours);
    EXPECT_EQ(a.frontArtFile, b.frontArtFile);
    EXPECT_EQ(a.backArtFile, b.backArtFile);
    EXPECT_EQ(a.artFileVersion, b.artFileVersion);
    const EditorLabelRecord defaults;
    const EditorLabelRecord& v2 = version > 1 ? a : defaults;
    const EditorLabelRecord& v3 = version > 2 ? a : defaults;
    EXPECT_EQ(b.visibilityCode, v2.visibilityCode);
    EXPECT_EQ(b.pdf, v3.pdf);
}

TEST(EditorLabelPacketTest, EmptyPacketsByHand)
{
    struct Case
    {
        int version;
        const char* hex;
    };
    // "ZUNO", "LABL", no records, texture size 1024, afterNewLabel, [units 0 from 4 on, CMYK flag from 5 on], "DEND".
    const Case cases[] = {
        {1, "4f4e555a 4c42414c 00000000 00040000 00 444e4544"},
        {3, "4f4e555a 4c42414c 00000000 00040000 00 444e4544"},
        {4, "4f4e555a 4c42414c 00000000 00040000 00 00000000 444e4544"},
        {5, "4f4e555a 4c42414c 00000000 00040000 00 00000000 00 444e4544"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PacketBytes(EditorLabelPacket(c.version, 0)).toHex(), QByteArray::fromHex(c.hex).toHex()) << c.version;
}

TEST(EditorLabelPacketTest, DefaultRecordIsTheSmallestOfItsVersion)
{
    // A default record holds no list entries, so it takes exactly the fewest bytes: 72 in
    // version 1, 4 more for the visibility code, 27 more for the PDF fields.
    struct Case
    {
        int version;
        int packetFields;
        quint32 recordBytes;
    };
    for (const Case& c : {Case{1, 9, 72}, Case{2, 9, 76}, Case{3, 9, 103}, Case{4, 13, 103}, Case{5, 14, 103}}) {
        EditorLabelPacket packet(c.version, 0);
        packet.records.resize(1);
        EXPECT_EQ(PacketBytes(packet).size(), 12 + int(c.recordBytes) + c.packetFields) << c.version;
        EXPECT_EQ(EditorLabelRecord::MinWireBytes(c.version), c.recordBytes) << c.version;
    }
}

TEST(EditorLabelPacketTest, GoldenPacketsMatchAnIndependentWriter)
{
    if (!HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    for (int version : {1, 2, 3, 5}) {
        QString error;
        const QByteArray expected = ScriptRecord({QStringLiteral("packet"), QString::number(version)}, &error);
        ASSERT_FALSE(expected.isEmpty()) << error.toStdString();
        const EditorLabelPacket sample = SamplePacket(version);
        const QByteArray written = PacketBytes(sample);
        EXPECT_EQ(written.toHex().toStdString(), expected.toHex().toStdString()) << "version " << version;

        // And the script's bytes read back into every member.
        ByteBuffer buffer;
        LoadMessage(buffer, expected);
        EditorLabelPacket read(version, 0);
        ASSERT_TRUE(read.Read(buffer)) << version;
        EXPECT_EQ(buffer.Position(), buffer.Size());
        ASSERT_EQ(read.records.size(), 2u);
        for (int i = 0; i < 2; ++i)
            ExpectSameRecords(sample.records[i], read.records[i], version);
        EXPECT_EQ(read.textureSize, 2048u);
        EXPECT_TRUE(read.afterNewLabel);
        EXPECT_EQ(read.systemUnits, version > 3 ? 3u : 0u);
        EXPECT_EQ(read.handleCMYK0WhiteAsTransparent, version > 4);
    }
}

TEST(EditorLabelPacketTest, WrongTagsAreRefused)
{
    const QByteArray good = PacketBytes(SamplePacket(5));
    struct Case
    {
        const char* name;
        QByteArray message;
        int version;
        size_t records;
    };
    const Case cases[] = {
        {"first tag", Patched(good, 0, 0x5A554E4E), 5, 0},
        {"second tag", Patched(good, 4, 0x4C41424D), 5, 0},
        {"end tag", Patched(good, good.size() - 4, 0x44454E45), 5, 2},
        {"no end tag", good.left(good.size() - 4), 5, 2},
        // The records of versions 3 to 5 are alike; the packet's own fields are not.
        {"read as version 3", good, 3, 2},
    };
    for (const Case& c : cases) {
        ByteBuffer buffer;
        LoadMessage(buffer, c.message);
        EditorLabelPacket packet(c.version, 0);
        EXPECT_FALSE(packet.Read(buffer)) << c.name;
        EXPECT_EQ(packet.records.size(), c.records) << c.name << ": the records read whole stay";
    }
    // The first two tags are checked before anything else is read.
    ByteBuffer buffer;
    LoadMessage(buffer, cases[0].message);
    EditorLabelPacket packet(5, 0);
    packet.Read(buffer);
    EXPECT_EQ(buffer.Position(), 4u);
}

// Every shorter message fails, also when the buffer still holds the rest of a longer one.
TEST(EditorLabelPacketTest, TruncatedPacketsFail)
{
    for (int version : {1, 3, 5}) {
        const QByteArray good = PacketBytes(SamplePacket(version));
        ByteBuffer buffer;
        LoadMessage(buffer, good);
        for (int length = 0; length < good.size(); ++length) {
            LoadMessage(buffer, good, length);
            EditorLabelPacket packet(version, 0);
            ASSERT_FALSE(packet.Read(buffer)) << "version " << version << ", " << length << " bytes";
            ASSERT_LE(buffer.Position(), uint(length));
        }
        LoadMessage(buffer, good);
        EditorLabelPacket packet(version, 0);
        EXPECT_TRUE(packet.Read(buffer)) << version;
    }
}

// Counts and lengths that the message cannot hold, in a packet of one default record: the read
// fails there, without building entries for them.
TEST(EditorLabelPacketTest, CountsBeyondTheMessageFail)
{
    EditorLabelPacket one(5, 0);
    one.records.resize(1);
    const QByteArray good = PacketBytes(one);
    struct Case
    {
        const char* name;
        int offset;
        quint32 value;
        int offset2 = -1;
        quint32 value2 = 0;
    };
    const Case cases[] = {
        {"record count one more", 8, 2},
        {"record count huge", 8, 0xFFFFFFFF},
        {"name length", 12, 0x7FFFFFFF},
        {"negative name length", 12, 0xFFFFFFF0},
        {"layer count", 30, 1},
        {"layer count huge", 30, 0x7FFFFFFF},
        {"guide count", 34, 1000},
        {"guide count of 2^30 floats", 34, 0x40000000},
        {"spot colour count", 50, 5},
        {"front file length", 54, 1, 58, 0x10000},
        {"PDF layer count", 88, 1000000},
    };
    for (const Case& c : cases) {
        QByteArray message = Patched(good, c.offset, c.value);
        if (c.offset2 >= 0)
            message = Patched(message, c.offset2, c.value2);
        ByteBuffer buffer;
        LoadMessage(buffer, message);
        EditorLabelPacket packet(5, 0);
        EXPECT_FALSE(packet.Read(buffer)) << c.name;
        EXPECT_TRUE(packet.records.empty()) << c.name;
    }
    // The same offsets hold what the table says in the unpatched packet.
    ByteBuffer buffer;
    LoadMessage(buffer, good);
    EditorLabelPacket packet(5, 0);
    ASSERT_TRUE(packet.Read(buffer));
    EXPECT_EQ(good.mid(8, 4), QByteArray::fromHex("01000000"));
    EXPECT_EQ(good.mid(12, 4), QByteArray(4, '\0'));
    EXPECT_EQ(good.mid(24, 4), QByteArray::fromHex("ffff0000")) << "id 65535";
    EXPECT_EQ(good.mid(110, 4), QByteArray::fromHex("ffffffff")) << "no cut layer";
}

TEST(EditorLabelPacketTest, ReadAppendsToTheRecords)
{
    const QByteArray good = PacketBytes(SamplePacket(5));
    ByteBuffer buffer;
    EditorLabelPacket packet(5, 0);
    LoadMessage(buffer, good);
    ASSERT_TRUE(packet.Read(buffer));
    buffer.Rewind();
    ASSERT_TRUE(packet.Read(buffer));
    EXPECT_EQ(packet.records.size(), 4u);
    EXPECT_EQ(packet.records[2], SamplePacket(5).records[0]);
}

} // namespace

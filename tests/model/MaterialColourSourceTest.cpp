#include "RecordTestUtil.h"

#include "model/core/Hash.h"
#include "model/Material.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

using ColourSource = ka::Material::ColourSource;
using namespace ka::testing;

// Top half red, bottom half blue, so a vertical mirror shows.
QImage TwoBandImage()
{
    QImage image(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, y < 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

ColourSource TexturedChannel(int textureType)
{
    ColourSource channel(QColor(10, 20, 30));
    channel.textureenabled = true;
    channel.texturetype = textureType;
    channel.texturevector = {TwoBandImage()};
    channel.hashvector = {qint64(ka::HashImage(TwoBandImage()))};
    channel.uvindex = 1;
    channel.uwrap = 0;
    channel.uscale = 2.0f;
    channel.vscale = 0.5f;
    channel.uoffset = 0.1f;
    channel.voffset = 0.2f;
    channel.rotation = 30.0f;
    channel.heightmapScale = 0.05f;
    channel.value = 0.75f;
    return channel;
}

TEST(ColourSourceTest, RoundTrips)
{
    for (const ColourSource& channel : {ColourSource(), ColourSource(0.5f), TexturedChannel(0), TexturedChannel(1)}) {
        const ColourSource back = RoundTripRecord(channel);
        EXPECT_EQ(back, channel);
        ASSERT_EQ(back.texturevector.size(), channel.texturevector.size());
        if (!channel.texturevector.isEmpty()) {
            EXPECT_EQ(back.texturevector[0], channel.texturevector[0]) << "written normal maps are not mirrored again";
        }
        QMatrix4x4 scale;
        scale.scale(channel.uscale, channel.vscale, 1.0f);
        EXPECT_EQ(back.textureMatrix, scale);
    }
}

TEST(ColourSourceTest, OlderFiles)
{
    const QString singleTexture = SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("valid"), true);
        w.WriteValue(QStringLiteral("texture"), TwoBandImage());
        w.WriteValue(QStringLiteral("hash"), qint64(1234));
    });
    const ColourSource single = LoadRecordFile<ColourSource>(singleTexture);
    ASSERT_EQ(single.texturevector.size(), 1);
    EXPECT_EQ(single.hashvector, QVector<qint64>({1234}));
    EXPECT_TRUE(single.textureenabled);

    // A normal map of a file without "flipnormalmap" is mirrored vertically once.
    const QString oldNormalMap = SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("texturetype"), qint32(1));
        w.WriteValue(QStringLiteral("texturevector"), QVector<QImage>({TwoBandImage()}));
    });
    const ColourSource normalMap = LoadRecordFile<ColourSource>(oldNormalMap);
    ASSERT_EQ(normalMap.texturevector.size(), 1);
    EXPECT_EQ(normalMap.texturevector[0], TwoBandImage().mirrored(false, true));
    EXPECT_EQ(RoundTripRecord(normalMap).texturevector[0], normalMap.texturevector[0]);

    // Indexed textures come back as 32-bit RGB with the hash of what is kept; a texture without
    // a stored hash gets none.
    const QImage indexed = TwoBandImage().convertToFormat(QImage::Format_Indexed8);
    const QString indexedFile = SaveWrittenFile([indexed](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("texturevector"), QVector<QImage>({indexed, indexed}));
        w.WriteValue(QStringLiteral("hashvector"), QVector<qint64>({-1}));
    });
    const ColourSource converted = LoadRecordFile<ColourSource>(indexedFile);
    ASSERT_EQ(converted.texturevector.size(), 2);
    EXPECT_EQ(converted.texturevector[1].format(), QImage::Format_RGB32);
    EXPECT_EQ(converted.hashvector, QVector<qint64>({qint64(ka::HashImage(converted.texturevector[0]))}));
}

TEST(ColourSourceTest, EqualityLooksAtHashesNotPixels)
{
    ColourSource a = TexturedChannel(0);
    ColourSource b = a;
    b.texturevector = {QImage()};
    EXPECT_EQ(a, b);
    b.hashvector = {7};
    EXPECT_NE(a, b);
    ColourSource rotated = a;
    rotated.rotation = 31.0f;
    EXPECT_NE(rotated, a);
}

TEST(ColourSourceTest, TextureSettersKeepOneHashPerTexture)
{
    const QImage indexed = TwoBandImage().convertToFormat(QImage::Format_Indexed8);
    ColourSource single;
    single.SetTexture(indexed, 2);
    ASSERT_EQ(single.texturevector.size(), 1);
    EXPECT_EQ(single.texturevector[0].format(), QImage::Format_RGB32);
    EXPECT_TRUE(single.valid);
    EXPECT_FALSE(single.textureenabled);
    // The single setter hashes the image it was given, the list setter what it keeps.
    const quint64 param = quint64(single.TextureParamHash()) << 32;
    EXPECT_EQ(single.hashvector, QVector<qint64>({qint64(param | ka::HashImage(indexed))}));

    ColourSource list;
    list.SetTextures({indexed, TwoBandImage()}, 2);
    ASSERT_EQ(list.texturevector.size(), 2);
    EXPECT_EQ(list.hashvector,
              QVector<qint64>({qint64(param | ka::HashImage(list.texturevector[0])),
                               qint64(param | ka::HashImage(TwoBandImage()))}));

    ka::FloatImage hdr(2, 2, 3, ka::FloatImage::Tags::Colour);
    hdr.Fill(0.25f);
    list.SetHdrTextures({hdr, hdr, hdr}, 0);
    EXPECT_TRUE(list.texturevector.isEmpty());
    EXPECT_EQ(list.texturevectorhdr.size(), 3);
    ASSERT_EQ(list.hashvector.size(), 3);
    EXPECT_EQ(quint32(list.hashvector[2]), ka::HashFloatImage(hdr));

    const ColourSource enabled(QVector<QImage>{TwoBandImage()}, 0);
    EXPECT_TRUE(enabled.textureenabled);
    EXPECT_TRUE(ColourSource(hdr, 1).textureenabled);
}

TEST(ColourSourceTest, HeightmapScaleRewritesOnlyTheParameterHalves)
{
    ColourSource channel(TwoBandImage(), 2);
    // texturetype 2 and scale 0.5 as the 8 little-endian bytes the parameter hash covers.
    channel.SetHeightmapScale(0.5f);
    const uchar bytes[8] = {2, 0, 0, 0, 0x00, 0x00, 0x00, 0x3F};
    EXPECT_EQ(channel.TextureParamHash(), ka::HashBytes(bytes, 8));
    const QVector<qint64> before = channel.hashvector;
    channel.SetHeightmapScale(0.5f);
    EXPECT_EQ(channel.hashvector, before);
    channel.SetHeightmapScale(0.75f);
    ASSERT_EQ(channel.hashvector.size(), 1);
    EXPECT_EQ(quint32(channel.hashvector[0]), quint32(before[0])) << "content half stays";
    EXPECT_EQ(quint32(quint64(channel.hashvector[0]) >> 32), channel.TextureParamHash());
    EXPECT_NE(channel.hashvector, before);
}

TEST(ColourSourceTest, ShaderKeys)
{
    ColourSource colourOnly(QColor(1, 2, 3));
    ColourSource valueOnly(0.5f);
    ColourSource textured(TwoBandImage(), 0);
    textured.uvindex = 1;
    ColourSource colourAndTexture = textured;
    colourAndTexture.SetColour(Qt::red);
    ColourSource disabled = textured;
    disabled.textureenabled = false;
    ColourSource nullTexture = textured;
    nullTexture.texturevector = {QImage()};
    ColourSource twoTextures({TwoBandImage(), TwoBandImage()}, 0);
    ka::FloatImage hdr(2, 2, 1, ka::FloatImage::Tags::Height);
    hdr.Fill(1.0f);
    const struct
    {
        const char* name;
        ColourSource channel;
        QByteArray key;
    } cases[] = {
        {"invalid", ColourSource(), "x0"},
        {"colour only", colourOnly, "c0"},
        {"value only", valueOnly, "v0"},
        {"texture", textured, QByteArray("t\x01\x01", 3)},
        {"colour and texture", colourAndTexture, QByteArray("ct\x01\x01", 4)},
        {"texture not enabled", disabled, "v0"},
        {"null texture", nullTexture, "v0"},
        {"two textures", twoTextures, QByteArray("t\x00\x02", 3)},
        {"float texture only", ColourSource(hdr, 2), "v0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.channel.ShaderKey(), c.key) << c.name;
}

TEST(ColourSourceTest, CopiesAndReset)
{
    ColourSource channel = TexturedChannel(0);
    channel.SetRotation(45.0f);
    const ColourSource copy(channel);
    EXPECT_EQ(copy.rotation, 45.0f);
    EXPECT_EQ(copy, channel);

    channel.SetUScale(4.0f);
    QMatrix4x4 scale;
    scale.scale(4.0f, 0.5f, 1.0f);
    EXPECT_EQ(channel.textureMatrix, scale) << "offsets and rotation stay out of the matrix";

    channel.Reset();
    ColourSource expected;
    expected.colour = QColor(10, 20, 30);
    EXPECT_EQ(channel, expected);
    EXPECT_TRUE(channel.texturevector.isEmpty());
    EXPECT_EQ(channel.textureMatrix, QMatrix4x4());
}

} // namespace

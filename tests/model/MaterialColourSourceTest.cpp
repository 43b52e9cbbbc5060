#include "RecordTestUtil.h"

#include "model/Hash.h"
#include "model/Material.h"

#include <gtest/gtest.h>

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

} // namespace

#include "RecordTestUtil.h"

#include "model/MaterialMetaData.h"

#include <gtest/gtest.h>

#include <QPixmap>

namespace {

using ka::MaterialMetaData;
using namespace ka::testing;

TEST(MaterialMetaDataTest, ReadRecordsAlwaysHaveAnIcon)
{
    const MaterialMetaData fresh;
    EXPECT_TRUE(fresh.icon.isNull());
    EXPECT_EQ(fresh.name, QStringLiteral("New Material"));
    EXPECT_EQ(fresh.category, QStringLiteral("General"));

    const MaterialMetaData back = RoundTripRecord(fresh);
    EXPECT_EQ(back.name, QStringLiteral("New Material"));
    EXPECT_EQ(back.category, QStringLiteral("General"));
    ASSERT_FALSE(back.icon.isNull());
    const QImage shown = back.icon.pixmap(64, 64).toImage();
    EXPECT_EQ(shown.size(), QSize(64, 64));
    const QImage picture(QStringLiteral(":/resource/iconlrge.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(shown.pixel(32, 32), picture.pixel(32, 32));
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);

    // An icon of its own is kept.
    MaterialMetaData own(QStringLiteral("/library/gold.mat"));
    EXPECT_TRUE(own.name.isEmpty());
    EXPECT_TRUE(own.category.isEmpty());
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    own.icon = QIcon(QPixmap::fromImage(red));
    own.type = 3;
    const MaterialMetaData ownBack = RoundTripRecord(own);
    EXPECT_EQ(ownBack.filename, own.filename);
    EXPECT_EQ(ownBack.type, 3);
    EXPECT_EQ(ownBack.icon.pixmap(8, 8).toImage().pixel(4, 4), qRgb(255, 0, 0));
}

// The picture shown for a missing icon stays out of the file, so a record read and saved again
// stores the same bytes; an icon given after the read is stored.
TEST(MaterialMetaDataTest, SavesAreByteStableAcrossGenerations)
{
    const MaterialMetaData fresh;
    const QByteArray first = StoredBytes(fresh);
    const MaterialMetaData second = RoundTripRecord(fresh);
    ASSERT_FALSE(second.icon.isNull());
    EXPECT_EQ(StoredBytes(second), first);
    const MaterialMetaData copy = second;
    EXPECT_EQ(StoredBytes(RoundTripRecord(copy)), first);

    MaterialMetaData given = second;
    QImage blue(8, 8, QImage::Format_ARGB32);
    blue.fill(qRgb(0, 0, 255));
    given.icon = QIcon(QPixmap::fromImage(blue));
    const MaterialMetaData givenBack = RoundTripRecord(given);
    EXPECT_EQ(givenBack.icon.pixmap(8, 8).toImage().pixel(4, 4), qRgb(0, 0, 255));
    EXPECT_EQ(StoredBytes(givenBack), StoredBytes(given));
}

TEST(MaterialMetaDataTest, EqualityAndAbsentKeys)
{
    MaterialMetaData a;
    MaterialMetaData b = a;
    b.filename = QStringLiteral("other.mat");
    b.icon = MaterialMetaData::DefaultIcon();
    EXPECT_EQ(a, b);
    b.type = 1;
    EXPECT_NE(a, b);

    // A file without "type" (or any other key) leaves the member as it was.
    const QString nameOnly = SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("name"), QStringLiteral("Chrome"));
    });
    EXPECT_EQ(LoadRecordFile<MaterialMetaData>(nameOnly).type, 0);
    MaterialMetaData typed;
    typed.type = 6;
    const MaterialMetaData read = LoadRecordFile(nameOnly, typed);
    EXPECT_EQ(read.type, 6);
    EXPECT_EQ(read.name, QStringLiteral("Chrome"));
    EXPECT_EQ(read.category, QStringLiteral("General"));
}

} // namespace

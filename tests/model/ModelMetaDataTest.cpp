/*
 * Saves metadata records to a file, loads them back and compares the fields, covering default
 * values, a fully populated record, files that hold the single-value key shelfOffset, and files
 * that lack keys. Two routes feed the loader: whole records go through RoundTripRecord or
 * SaveRecordFile, while SaveWrittenFile takes a lambda that writes chosen keys by hand, giving
 * files that a normal save would not produce. The tests share no state.
 */
#include "RecordTestUtil.h"

#include "model/ModelMetaData.h"

#include <gtest/gtest.h>

#include <QPixmap>

namespace {

using ka::ModelMetaData;
using namespace ka::testing;

TEST(ModelMetaDataTest, DefaultsSurviveARoundTrip)
{
    const ModelMetaData back = RoundTripRecord(ModelMetaData());
    EXPECT_TRUE(back.icon.isNull());
    // A null and an empty QString compare equal with ==, so nullness is asserted separately:
    // filename comes back empty but not null, name and category come back null.
    EXPECT_FALSE(back.filename.isNull());
    EXPECT_TRUE(back.filename.isEmpty());
    EXPECT_TRUE(back.name.isNull());
    EXPECT_TRUE(back.category.isNull());
    EXPECT_EQ(back.modelType, ModelMetaData::Standard);
    EXPECT_EQ(back.interpolation, 0.0f);
    EXPECT_EQ(back.shelfOffsets, QVector3D());
    EXPECT_EQ(back.shelfNodeIndex, -1);
    EXPECT_EQ(back.editableDataType, -1);
    EXPECT_TRUE(back.editableData.isEmpty());
}

TEST(ModelMetaDataTest, EveryMemberSurvivesARoundTrip)
{
    ModelMetaData meta(QStringLiteral("/library/Boxes/Tray.mdl"));
    meta.name = QStringLiteral("Tray");
    meta.category = QStringLiteral("Boxes");
    // The size matches the pixmap(16, 12) request below, so the images can be compared pixel for
    // pixel; QIcon has no equality operator of its own.
    QPixmap picture(16, 12);
    picture.fill(Qt::darkCyan);
    meta.icon = QIcon(picture);
    meta.modelType = ModelMetaData::CurvedCarton;
    meta.interpolation = 0.25f;
    meta.shelfOffsets = QVector3D(1, 2, 3);
    meta.shelfNodeIndex = 4;
    meta.editableDataType = 7;
    // The explicit length of 10 (two control bytes plus eight letters) is needed because the data
    // starts with a zero byte, where a length taken from the C string would stop at 0.
    meta.editableData = QByteArray("\x00\x01template", 10);

    const ModelMetaData back = RoundTripRecord(meta);
    EXPECT_EQ(back.filename, meta.filename);
    EXPECT_EQ(back.name, meta.name);
    EXPECT_EQ(back.category, meta.category);
    EXPECT_EQ(back.icon.pixmap(16, 12).toImage(), picture.toImage());
    EXPECT_EQ(back.modelType, meta.modelType);
    EXPECT_EQ(back.interpolation, meta.interpolation);
    EXPECT_EQ(back.shelfOffsets, meta.shelfOffsets);
    EXPECT_EQ(back.shelfNodeIndex, meta.shelfNodeIndex);
    EXPECT_EQ(back.editableDataType, meta.editableDataType);
    EXPECT_EQ(back.editableData, meta.editableData);
}

TEST(ModelMetaDataTest, OlderShelfOffset)
{
    struct Case
    {
        const char* name;
        std::function<void(ka::DocumentWriter&)> write;
        QVector3D expected;
    };
    // A stored shelfOffset supplies z whatever the key order: 2 with the vector (1, 1, 1) gives
    // (1, 1, 2) both ways round. Without a vector, x and y stay 0.
    const Case cases[] = {
        {"single offset alone", [](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("shelfOffset"), 12.5f); },
         {0, 0, 12.5f}},
        {"single offset overrides z",
         [](ka::DocumentWriter& w) {
             w.WriteValue(QStringLiteral("shelfOffset"), 2.0f);
             w.WriteValue(QStringLiteral("shelfOffsets"), QVector3D(1, 1, 1));
         },
         {1, 1, 2}},
        {"single offset after the vector",
         [](ka::DocumentWriter& w) {
             w.WriteValue(QStringLiteral("shelfOffsets"), QVector3D(1, 1, 1));
             w.WriteValue(QStringLiteral("shelfOffset"), 2.0f);
         },
         {1, 1, 2}},
        {"vector alone", [](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("shelfOffsets"), QVector3D(4, 5, 6)); },
         {4, 5, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadRecordFile<ModelMetaData>(SaveWrittenFile(c.write)).shelfOffsets, c.expected) << c.name;

    ModelMetaData meta;
    meta.shelfOffsets = QVector3D(0, 0, 3);
    // Starts as true so that the check fails if the callback never runs.
    bool wroteOlderKey = true;
    ReadRecordFile(SaveRecordFile(meta), [&](ka::DocumentReader& reader) {
        float offset = 0;
        wroteOlderKey = reader.ReadValue(QStringLiteral("shelfOffset"), offset);
    });
    EXPECT_FALSE(wroteOlderKey);
}

TEST(ModelMetaDataTest, ModelTypeOnlyWhenStored)
{
    ModelMetaData carton;
    carton.modelType = ModelMetaData::FoldedCarton;
    // The file holds just a name, and carton is the record loaded into. FoldedCarton differs from
    // the default Standard, so a load that reset absent keys would show up here.
    const ModelMetaData back = LoadRecordFile(SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("name"), QStringLiteral("Sleeve"));
    }), carton);
    EXPECT_EQ(back.modelType, ModelMetaData::FoldedCarton);
    EXPECT_EQ(back.name, QStringLiteral("Sleeve"));
}

} // namespace

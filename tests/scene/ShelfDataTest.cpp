/*
 * Stores shelves and the items on them, whose references to models and nodes are identifiers that
 * change from one load to the next. On writing, the identifier table turns a node into its
 * position in its model, and on reading a shelf turns the position back into the identifier of the
 * newly built node. The table must therefore be filled with the models before a shelf is written
 * or read, and whatever it does not know is stored as -1. The remaining tests cover copies of
 * items inside shared lists and edits that apply to all items of one node.
 */
#include "SceneTestUtil.h"

#include "model/Node.h"
#include "model/core/SerialiseIdTable.h"
#include "scene/ShelfData.h"
#include "scene/ShelfItemData.h"

#include <gtest/gtest.h>

#include <QPixmap>

namespace {

using ka::SerialiseIdTable;
using ka::ShelfData;
using ka::ShelfItemData;
using namespace ka::testing;

// The last key, interItemSpacing, is read from older files but not written, so it appears in no
// list of expected defaults. It stays here so that the decoder can name it in hand-written files.
const QStringList kItemKeys = {"nodeID:i32",        "numAcross:i32",       "numDeep:i32",
                               "numHigh:i32",       "icon:icon",           "itemName:str",
                               "altRowXOffset:f64", "altRowZOffset:f64",   "altRowRotation:i32",
                               "itemShelfOffset:v3", "interItemSpacingX:f64", "interItemSpacingZ:f64",
                               "interItemSpacing:f64"};
const QStringList kShelfKeys = {"modelID:i32",     "shelfNodeID:i32",  "shelfItems:list", "shelfWidth:f64",
                                "itemSeparation:f64", "shelfOffsets:v3", "shelfAlignment:i32"};

// The identifier table is per thread and shared by every test of this thread.
class ShelfDataTest : public ::testing::Test
{
protected:
    // Entries left by an earlier test could turn an identifier that should be unknown into a valid
    // position, so the table is emptied before and after each test.
    void SetUp() override { SerialiseIdTable::Instance().Clear(); }
    void TearDown() override { SerialiseIdTable::Instance().Clear(); }
};

// QIcon has no equality operator, so icons are compared through the stored bytes of the items that
// hold them.
QIcon ShelfIcon()
{
    QPixmap picture(8, 8);
    picture.fill(Qt::darkGreen);
    return QIcon(picture);
}

// Only the node varies between blocks. The spacings, offsets and rotation are set to values other
// than their defaults, so two blocks of the same node must store the same bytes and a lost field
// shows.
ShelfItemData Block(int nodeID)
{
    ShelfItemData item(nodeID, 3, 2, 4, ShelfIcon(), QStringLiteral("Cereal"));
    item.altRowXOffset = 1.5f;
    item.altRowZOffset = -2.5f;
    item.altRowRotation = 2;
    item.itemShelfOffset = QVector3D(10, 0, -5);
    item.interItemSpacingX = 0.75f;
    item.interItemSpacingZ = 1.25f;
    return item;
}

TEST_F(ShelfDataTest, DefaultsAreWrittenInKeyOrder)
{
    ExpectDecodedFields(ShelfItemData(), kItemKeys,
                        {"nodeID=-1", "numAcross=1", "numDeep=1", "numHigh=1", "icon=<null>", "itemName=<null>",
                         "altRowXOffset=0", "altRowZOffset=0", "altRowRotation=0", "itemShelfOffset=0,0,0",
                         "interItemSpacingX=0", "interItemSpacingZ=0"});
    ExpectDecodedFields(ShelfData(), kShelfKeys,
                        {"modelID=-1", "shelfNodeID=-1", "shelfItems=0", "shelfWidth=-1", "itemSeparation=10",
                         "shelfOffsets=0,0,0", "shelfAlignment=0"});
}

TEST_F(ShelfDataTest, ReadingItems)
{
    // Node 77 of the model being written is at position 0; the read item keeps the position.
    SerialiseIdTable::Instance().BeginModel(70);
    SerialiseIdTable::Instance().AddNode(77);
    // The older key held one spacing, which is read into the x spacing: 0.75 becomes 4 while the z
    // spacing stays at 1.25.
    ShelfItemData oldSpacing = Block(0);
    oldSpacing.interItemSpacingX = 4;
    ShelfItemData bothSpacings = Block(0);
    bothSpacings.interItemSpacingX = 6;
    ShelfItemData renamed = Block(0);
    renamed.itemName = QStringLiteral("Soap");
    ExpectReadCases<ShelfItemData>(
        {
            {"defaults written", FileOf(ShelfItemData()), Block(0), ShelfItemData()},
            {"every field, the node as its position", FileOf(Block(77)), ShelfItemData(), Block(0)},
            {"only the name", FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("itemName"), QStringLiteral("Soap")); }),
             Block(0), renamed},
            {"older single spacing",
             FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("interItemSpacing"), 4.0f); }), Block(0),
             oldSpacing},
            {"newer x spacing wins",
             FileWritten([](ka::DocumentWriter& w) {
                 // The newer key comes first in the file, so a reader that let the later field win
                 // would end with 4 and not 6.
                 w.WriteValue(QStringLiteral("interItemSpacingX"), 6.0f);
                 w.WriteValue(QStringLiteral("interItemSpacing"), 4.0f);
             }),
             Block(0), bothSpacings},
        },
        kItemKeys);

    // The stored bytes hold positions; the node read back is checked here.
    EXPECT_EQ(RoundTripRecord(Block(77)).nodeID, 0);
    EXPECT_EQ(RoundTripRecord(ShelfItemData()).nodeID, -1);

    // Starting from true makes the check below fail if the callback never runs. ReadValue reports
    // whether it found the key.
    bool olderKeyWritten = true;
    ReadRecordFile(SaveRecordFile(Block(77)), [&](ka::DocumentReader& reader) {
        float spacing = 0;
        olderKeyWritten = reader.ReadValue(QStringLiteral("interItemSpacing"), spacing);
    });
    EXPECT_FALSE(olderKeyWritten);
}

TEST_F(ShelfDataTest, ReadingShelves)
{
    // No model in the table: every reference is written as -1 and read back as -1.
    ShelfData shelf(5, 6);
    shelf.shelfItems = {Block(7), Block(8)};
    shelf.itemSeparation = 2.5f;
    shelf.shelfWidth = 1200;
    shelf.shelfOffsets = QVector3D(1, 2, 3);
    shelf.shelfAlignment = ShelfData::AlignRight;
    ShelfData unmapped = shelf;
    // Since the table is empty, the model, the shelf node and both items lose their references,
    // while the sizes, offsets and alignment must survive.
    unmapped.modelID = -1;
    unmapped.shelfNodeID = -1;
    unmapped.shelfItems = {Block(-1), Block(-1)};
    ShelfData centred = unmapped;
    centred.shelfAlignment = ShelfData::AlignCentre;
    ShelfData alignedOnly = unmapped;
    // The alignment is stored as a plain integer, and the case below expects a stored 1 to read as
    // AlignLeft.
    alignedOnly.shelfAlignment = ShelfData::AlignLeft;
    ExpectReadCases<ShelfData>(
        {
            {"defaults written", FileOf(ShelfData()), shelf, ShelfData(-1, -1)},
            {"model not among those written", FileOf(shelf), ShelfData(), unmapped},
            {"only the alignment",
             FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("shelfAlignment"), 1); }), unmapped,
             alignedOnly},
            {"no alignment keeps it",
             FileWritten([&](ka::DocumentWriter& w) {
                 // The stored model and items equal those of the start record, so any difference
                 // after reading can come only from a field that is not in the file, such as the
                 // alignment.
                 w.WriteValue(QStringLiteral("modelID"), -1);
                 w.WriteValue(QStringLiteral("shelfItems"), unmapped.shelfItems);
             }),
             centred, centred},
        },
        kShelfKeys);
    // The stored bytes hold positions; the identifiers read back are checked here.
    const ShelfData back = RoundTripRecord(shelf);
    // Identifiers 5 and 6, if they were wrongly left in the record, would be stored as -1 again,
    // and the byte comparison above would miss it.
    EXPECT_EQ(back.modelID, -1);
    EXPECT_EQ(back.shelfNodeID, -1);
    for (const ShelfItemData& item : back.shelfItems)
        EXPECT_EQ(item.nodeID, -1);
    EXPECT_EQ(RoundTripRecord(ShelfData()).modelID, -1);
}

// A project's order of writing and reading: the models (their nodes enter the identifier table)
// and then the shelf. The reading side builds fresh nodes with new identifiers, as a load does.
struct ShelfScene : public ka::Serialise
{
    int firstModel = 1000;
    int shelfModel = 2000;
    // The first model puts its own nodes in the table ahead of the shelf's model, so a position
    // looked up in the wrong model would give a different node.
    QVector<ka::Node> firstNodes = QVector<ka::Node>(2);
    QVector<ka::Node> shelfNodes = QVector<ka::Node>(3);
    ShelfData shelf;

    void Read(ka::DocumentReader& reader) override
    {
        SerialiseIdTable& table = SerialiseIdTable::Instance();
        // The save that came before filled the table with the written identifiers. Without this
        // step they could still be found while reading.
        table.Clear();
        table.BeginModel(firstModel);
        reader.ReadValue(QStringLiteral("first"), firstNodes);
        // Nodes are entered under the model begun last, so this call has to come between the two
        // node lists.
        table.BeginModel(shelfModel);
        reader.ReadValue(QStringLiteral("shelfModel"), shelfNodes);
        // The shelf comes last because its positions can be resolved only after the nodes of its
        // model are in the table.
        reader.ReadValue(QStringLiteral("shelfData"), shelf);
    }
    void Write(ka::DocumentWriter& writer) const override
    {
        SerialiseIdTable& table = SerialiseIdTable::Instance();
        // Writing builds the table in the same order as reading, so a node has the same position
        // on both sides even though its identifier differs.
        table.Clear();
        table.BeginModel(firstModel);
        writer.WriteValue(QStringLiteral("first"), firstNodes);
        table.BeginModel(shelfModel);
        writer.WriteValue(QStringLiteral("shelfModel"), shelfNodes);
        writer.WriteValue(QStringLiteral("shelfData"), shelf);
    }
};

TEST_F(ShelfDataTest, IdentifiersSurviveAWriteAndReadThroughTheIdTable)
{
    ShelfScene written;
    written.shelf = ShelfData(written.shelfModel, written.shelfNodes[0].Id());
    // The items name nodes 2 and 1 in that order, not the order of the model, so matching items to
    // nodes by their place in the list would fail. The third identifier belongs to no node here.
    written.shelf.shelfItems = {Block(written.shelfNodes[2].Id()), Block(written.shelfNodes[1].Id()), Block(123456)};

    ShelfScene read;
    // The reading side uses other model identifiers, so the expected 4000 cannot be the written
    // 2000 carried over.
    read.firstModel = 3000;
    read.shelfModel = 4000;
    ka::LoadSingleObject(SaveRecordFile(written), read);
    ASSERT_EQ(read.shelfNodes.size(), 3);
    // The checks below rest on this one: if the identifiers were equal, copying them unchanged
    // would look the same as translating them.
    EXPECT_NE(read.shelfNodes[0].Id(), written.shelfNodes[0].Id());
    EXPECT_EQ(read.shelf.modelID, 4000);
    EXPECT_EQ(read.shelf.shelfNodeID, read.shelfNodes[0].Id());
    QVector<int> items;
    for (const ShelfItemData& item : read.shelf.shelfItems)
        items.append(item.nodeID);
    // A node that is in no model is stored as -1 and names no node when read.
    EXPECT_EQ(items, QVector<int>({read.shelfNodes[2].Id(), read.shelfNodes[1].Id(), -1}));
    EXPECT_EQ(read.shelf.shelfItems[0].itemName, QStringLiteral("Cereal"));
}

TEST_F(ShelfDataTest, CopiesKeepTheShelfOffset)
{
    // The offset of a block is (10, 0, -5) and the default is zero, so a copy that drops it is
    // noticed.
    const ShelfItemData source = Block(3);
    ShelfItemData assigned;
    assigned = source;
    QVector<ShelfItemData> list = {source};
    // QVector shares its data until one side is written to, so the write to list[0] below makes
    // the list copy its elements, while this one keeps the originals.
    const QVector<ShelfItemData> shared = list;
    list[0].numHigh = 9; // detaches the shared list
    for (int i = 0; i < 100; ++i)
        list.append(Block(i)); // grows beyond its capacity
    ShelfData shelf;
    shelf.shelfItems = list;
    ShelfData shelfCopy(shelf);
    // Writing through the copied shelf detaches its item list, and the first shelf must still have
    // a depth of 2 at the end.
    shelfCopy.shelfItems[0].numDeep = 7;

    // One entry for each way an item gets copied. The list holds 1 + 100 items after growing, so
    // index 100 is the last one appended.
    const std::pair<const char*, QVector3D> offsets[] = {
        {"copy", ShelfItemData(source).itemShelfOffset},
        {"assignment", assigned.itemShelfOffset},
        {"shared list", shared[0].itemShelfOffset},
        {"detached and grown list", list[0].itemShelfOffset},
        {"list grown", list[100].itemShelfOffset},
        {"detached copy of a shelf", shelfCopy.shelfItems[0].itemShelfOffset},
    };
    for (const auto& offset : offsets)
        EXPECT_EQ(offset.second, source.itemShelfOffset) << offset.first;
    EXPECT_EQ(list[0].numHigh, 9);
    EXPECT_EQ(shelf.shelfItems[0].numDeep, 2);
}

TEST_F(ShelfDataTest, LayoutEditsReachEveryItemOfTheNode)
{
    ShelfData base;
    // Node 1 is on the shelf twice, at items 0 and 2, so an edit that stops at the first match
    // leaves item 2 unchanged and fails.
    base.shelfItems = {Block(1), Block(2), Block(1)};
    struct Case
    {
        const char* name;
        std::function<void(ShelfData&)> edit;
        QVector<bool> changed; // per item
    };
    // The new numbers all differ from those in Block, so each edited field counts as changed. An
    // unknown node must change nothing and add no item.
    const Case cases[] = {
        {"layout of an unknown node", [](ShelfData& s) { s.SetItemLayout(9, 5, 6, 7, 8, 9); }, {false, false, false}},
        {"layout of a shared node", [](ShelfData& s) { s.SetItemLayout(1, 5, 6, 7, 8, 9); }, {true, false, true}},
        {"alternate row of one node", [](ShelfData& s) { s.SetItemAlternateRow(2, 4, 5, 3); }, {false, true, false}},
    };
    for (const Case& c : cases) {
        // Each case edits its own copy, and base stays as the state to compare against.
        ShelfData shelf = base;
        c.edit(shelf);
        for (int i = 0; i < shelf.shelfItems.size(); ++i) {
            const ShelfItemData& item = shelf.shelfItems[i];
            const ShelfItemData& before = base.shelfItems[i];
            const bool layout = item.numAcross != before.numAcross || item.numDeep != before.numDeep
                             || item.numHigh != before.numHigh || item.interItemSpacingX != before.interItemSpacingX
                             || item.interItemSpacingZ != before.interItemSpacingZ;
            const bool row = item.altRowXOffset != before.altRowXOffset || item.altRowZOffset != before.altRowZOffset
                          || item.altRowRotation != before.altRowRotation;
            // This compares only whether an item changed. The checks below catch a change in the
            // wrong group: if a layout edit also touched the alternate row, the row values would
            // have to be 4, 5 and 3 to pass.
            EXPECT_EQ(layout || row, c.changed[i]) << c.name << " item " << i;
            if (layout) {
                // All five values are compared together, so an edit that reaches only some of the
                // layout fields, or swaps two of them, fails.
                EXPECT_EQ(QVector<float>({float(item.numAcross), float(item.numDeep), float(item.numHigh),
                                          item.interItemSpacingX, item.interItemSpacingZ}),
                          QVector<float>({5, 6, 7, 8, 9}))
                    << c.name;
            }
            if (row) {
                EXPECT_EQ(QVector<float>({item.altRowXOffset, item.altRowZOffset, float(item.altRowRotation)}),
                          QVector<float>({4, 5, 3}))
                    << c.name;
            }
        }
    }
}

} // namespace

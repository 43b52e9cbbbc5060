/*
 * Checks a byte buffer that has one position for both reading and writing, a content size, and a
 * capacity kept larger than the content. The tests fix three things: when and by how much the
 * storage grows, the exact bytes each Put call lays down, and that reads stop at the end of the
 * content and not of the storage. Typically a test writes or loads a message, compares its bytes
 * or capacity, then reads it from position 0, after Rewind if it was written. The expected bytes
 * are little-endian.
 */
#include "model/ByteBuffer.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using ka::ByteBuffer;

// Copies the whole content, wherever the position stands, so it can be called between writes
// without disturbing them.
QByteArray BufferBytes(const ByteBuffer& buffer)
{
    return QByteArray(buffer.Data(), int(buffer.Size()));
}

// A write fits only if position + length stays below the capacity; otherwise the new capacity is
// position + length + step. Here the second write gives 4 + 4 + 8 = 16.
TEST(ByteBufferTest, GrowsByItsStepBeyondTheWrite)
{
    ByteBuffer buffer(8, 8);
    EXPECT_EQ(buffer.Capacity(), 8u);
    EXPECT_TRUE(buffer.PutInt32(0x01020304));
    EXPECT_EQ(buffer.Capacity(), 8u) << "4 < 8: written in place";
    EXPECT_TRUE(buffer.PutInt32(0x05060708));
    EXPECT_EQ(buffer.Capacity(), 16u) << "4 + 4 is not below 8";
    EXPECT_EQ(buffer.Position(), 8u);
    EXPECT_EQ(BufferBytes(buffer), QByteArray::fromHex("0403020108070605")) << "kept across the growth";

    // A string checks once for its prefix and bytes together.
    EXPECT_TRUE(buffer.PutString(std::string(20, 'x')));
    // Position 8, then 4 bytes of length and 20 of text, then the step: 40 in all.
    EXPECT_EQ(buffer.Capacity(), 8u + 24u + 8u);
    EXPECT_EQ(buffer.Position(), 32u);

    // 32 + 7 = 39 is below 40, while 32 + 8 = 40 is not.
    EXPECT_FALSE(buffer.WouldOverflow(7));
    EXPECT_TRUE(buffer.WouldOverflow(8));
    EXPECT_TRUE(buffer.Reserve(100));
    // Reserve follows the growth rule but moves neither the position nor the size.
    EXPECT_EQ(buffer.Capacity(), 32u + 100u + 8u);
    EXPECT_EQ(buffer.Position(), 32u);
    EXPECT_EQ(buffer.Size(), 32u);
}

TEST(ByteBufferTest, ValuesInMachineOrderWithoutPadding)
{
    ByteBuffer buffer(4, 4);
    buffer.PutChar('A');
    buffer.PutBool(true);
    buffer.PutBool(false);
    buffer.PutInt16(-2);
    buffer.PutUInt16(0xBEEF);
    buffer.PutInt32(-1);
    buffer.PutUInt32(0xDEADBEEF);
    buffer.PutFloat(1.5f);
    buffer.PutString("hé");
    buffer.PutBytes("xyz", 3);
    buffer.PutString("");
    // fromHex skips the spaces, which only mark the fields. Strings and byte runs carry a 4-byte
    // length that counts bytes, not characters: "hé" is 3 in UTF-8. An empty string is just its
    // length.
    EXPECT_EQ(BufferBytes(buffer), QByteArray::fromHex("41 01 00 feff efbe ffffffff efbeadde 0000c03f"
                                                       "03000000 68c3a9 03000000 78797a 00000000"));
    EXPECT_GT(buffer.Capacity(), buffer.Size());

    // Back to the start with the content kept, so the reads below must follow the order of the
    // writes, as nothing in the bytes tells their types.
    buffer.Rewind();
    char c = 0;
    unsigned char uc = 0;
    // Each starts as the opposite of what is expected, so a read that left its target alone would
    // be noticed. The "stale" text below serves the same end.
    bool t = false, f = true;
    qint16 i16 = 0;
    quint16 u16 = 0;
    qint32 i32 = 0;
    quint32 u32 = 0;
    float real = 0;
    std::string text, empty = "stale";
    char bytes[3] = {};
    EXPECT_TRUE(buffer.GetChar(c));
    EXPECT_TRUE(buffer.GetBool(t));
    EXPECT_TRUE(buffer.GetBool(f));
    EXPECT_TRUE(buffer.GetInt16(i16));
    EXPECT_TRUE(buffer.GetUInt16(u16));
    EXPECT_TRUE(buffer.GetInt32(i32));
    EXPECT_TRUE(buffer.GetUInt32(u32));
    EXPECT_TRUE(buffer.GetFloat(real));
    EXPECT_TRUE(buffer.GetString(text));
    EXPECT_TRUE(buffer.GetBytes(bytes, 3));
    EXPECT_TRUE(buffer.GetString(empty));
    EXPECT_EQ(c, 'A');
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i32, -1);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(real, 1.5f);
    EXPECT_EQ(text, "hé");
    EXPECT_EQ(std::string(bytes, 3), "xyz");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(buffer.Position(), buffer.Size());
    EXPECT_FALSE(buffer.GetUChar(uc)) << "nothing after the content";

    // Only the byte 1 is true.
    buffer.SetData("\x02\x01", 2);
    t = true;
    EXPECT_TRUE(buffer.GetBool(t));
    EXPECT_FALSE(t);
    EXPECT_TRUE(buffer.GetUChar(uc));
    EXPECT_EQ(uc, 1);
}

TEST(ByteBufferTest, SetDataKeepsAMarginAndDropsStaleBytes)
{
    QByteArray message(100, '\0');
    for (int i = 0; i < 100; ++i)
        message[i] = char(i);
    // Bytes 96 to 99 of the message, 60 61 62 63, read as a little-endian integer.
    const qint32 last = qint32(0x63626160);

    struct Case
    {
        uint capacity;
        uint expectedCapacity;
        bool storageKept;
    };
    // With a step of 16, a capacity of 1024 is kept, 64 is too small, and 100 is refused as well
    // because 100 is not below 100. Both of the latter become 100 + 16 = 116.
    for (const Case& c : {Case{1024, 1024, true}, Case{64, 100 + 16, false}, Case{100, 116, false}}) {
        ByteBuffer buffer(c.capacity, 16);
        const char* storage = buffer.Data();
        // Moves the position to 4 first: SetData must start again from 0, or the new capacity
        // would be 120.
        buffer.PutInt32(7);
        buffer.SetData(message.constData(), 100);
        EXPECT_EQ(buffer.Capacity(), c.expectedCapacity) << c.capacity;
        EXPECT_EQ(buffer.Data() == storage, c.storageKept) << c.capacity;
        EXPECT_EQ(buffer.Position(), 0u);
        EXPECT_EQ(buffer.Size(), 100u);
        EXPECT_EQ(BufferBytes(buffer), message);
        qint32 value = 0;
        for (int i = 0; i < 24; ++i)
            ASSERT_TRUE(buffer.GetInt32(value));
        EXPECT_TRUE(buffer.GetInt32(value)) << "bytes 96 to 99";
        EXPECT_EQ(value, last);
        // The storage goes on for at least 16 bytes, yet the read fails because the content ends
        // at 100.
        EXPECT_FALSE(buffer.GetInt32(value));
        EXPECT_EQ(buffer.Position(), 100u);
    }

    // A shorter message after a longer one: what is left of the earlier message is never read.
    ByteBuffer buffer(1024, 16);
    buffer.SetData(message.constData(), 100);
    // Bytes 6 and 7 of the longer message may still lie in the storage; they must not complete the
    // second integer.
    buffer.SetData("\x01\x00\x00\x00\x02\x00", 6);
    qint32 value = 0;
    EXPECT_TRUE(buffer.GetInt32(value));
    EXPECT_EQ(value, 1);
    value = 99;
    EXPECT_FALSE(buffer.GetInt32(value)) << "only 2 bytes left of this message";
    EXPECT_EQ(value, 99);
    EXPECT_EQ(buffer.Position(), 4u);

    // The same after writing: a new, shorter message written over a longer one ends where it ends.
    buffer.SetData(message.constData(), 100);
    // Rewind alone keeps all 100 bytes readable, but the first write after it ends the content at
    // the new position, here 4.
    buffer.Rewind();
    buffer.PutInt32(5);
    EXPECT_EQ(buffer.Size(), 4u);
    buffer.Rewind();
    EXPECT_TRUE(buffer.GetInt32(value));
    EXPECT_FALSE(buffer.GetInt32(value));

    // A message loaded from the buffer's own storage.
    buffer.SetData(message.constData(), 100);
    // The source lies inside the storage being filled, so its bytes must survive until they are
    // copied.
    buffer.SetData(buffer.Data() + 96, 4);
    EXPECT_TRUE(buffer.GetInt32(value));
    EXPECT_EQ(value, last);
}

TEST(ByteBufferTest, GatherJoinsPiecesWithTheSameMargin)
{
    // The lengths add up to 2 + 3 + 3 = 8, with the negative and the empty piece adding nothing.
    // The joined bytes are 01 00 00 00 02 00 00 00, so both integers span two pieces.
    const ByteBuffer::Piece pieces[] = {{"\x01\x00", 2}, {"ignored", -5}, {"\x00\x00\x02", 3}, {"", 0}, {"\x00\x00\x00", 3}};
    for (uint capacity : {4u, 64u}) {
        ByteBuffer buffer(capacity, 10);
        buffer.Gather(pieces, 5);
        EXPECT_EQ(buffer.Size(), 8u);
        // 8 does not fit below 4, so the capacity becomes 8 + 10 = 18; 64 has room and stays.
        EXPECT_EQ(buffer.Capacity(), capacity == 4 ? 18u : 64u);
        qint32 a = 0, b = 0;
        EXPECT_TRUE(buffer.GetInt32(a));
        EXPECT_TRUE(buffer.GetInt32(b));
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
        EXPECT_FALSE(buffer.GetInt32(a));
    }
}

// A failed read returns false and leaves both the position and the value as they were.
TEST(ByteBufferTest, FailedReadsChangeNothing)
{
    struct Case
    {
        const char* name;
        QByteArray message;
        uint skip;
        // Returns true if the read succeeded or changed its target, so a single EXPECT_FALSE
        // covers both.
        std::function<bool(ByteBuffer&)> read;
    };
    const auto int32At = [](ByteBuffer& b) {
        qint32 v = 42;
        return b.GetInt32(v) || v != 42;
    };
    const auto string = [](ByteBuffer& b) {
        std::string v = "kept";
        return b.GetString(v) || v != "kept";
    };
    const auto bytes8 = [](ByteBuffer& b) {
        char v[8] = {'k', 'e', 'p', 't'};
        return b.GetBytes(v, 8) || std::memcmp(v, "kept", 4) != 0;
    };
    const auto block = [](ByteBuffer& b) {
        std::vector<char> v = {'k'};
        return b.GetByteBlock(v) || v != std::vector<char>{'k'};
    };
    const auto floats = [](ByteBuffer& b) {
        std::vector<float> v = {1.0f};
        return b.GetFloatList(v) || v != std::vector<float>{1.0f};
    };
    const auto count = [](ByteBuffer& b) {
        quint32 v = 42;
        return b.GetCount(v, 4) || v != 42;
    };
    // Lengths are tried as cut short, too large, negative and near the integer limit, where adding
    // to the position could overflow. The fixed-size read also refuses a stored length of 4 when 8
    // are asked for, though 8 bytes follow. For the count, 3 elements of 4 bytes need 12 bytes,
    // more than are left.
    const Case cases[] = {
        {"int32 at 4 of 6 bytes", QByteArray::fromHex("000000000102"), 4, int32At},
        {"int32 of nothing", QByteArray(), 0, int32At},
        {"int16 of one byte", QByteArray::fromHex("01"), 0,
         [](ByteBuffer& b) {
             qint16 v = 42;
             return b.GetInt16(v) || v != 42;
         }},
        {"float of three bytes", QByteArray::fromHex("000000"), 0,
         [](ByteBuffer& b) {
             float v = 42;
             return b.GetFloat(v) || v != 42;
         }},
        {"bool of nothing", QByteArray(), 0,
         [](ByteBuffer& b) {
             bool v = true;
             return b.GetBool(v) || !v;
         }},
        {"string length cut", QByteArray::fromHex("0100"), 0, string},
        {"string longer than the message", QByteArray::fromHex("0500000061626364"), 0, string},
        {"string of negative length", QByteArray::fromHex("ffffffff61626364"), 0, string},
        {"string of huge length", QByteArray::fromHex("ffffff7f61626364"), 0, string},
        {"bytes of another length", QByteArray::fromHex("040000000102030405060708"), 0, bytes8},
        {"bytes cut", QByteArray::fromHex("08000000010203040506"), 0, bytes8},
        {"bytes length cut", QByteArray::fromHex("0800"), 0, bytes8},
        {"block cut", QByteArray::fromHex("0400000004000000010203"), 0, block},
        {"block without its length", QByteArray::fromHex("04000000"), 0, block},
        {"block of negative length", QByteArray::fromHex("04000000fcffffff"), 0, block},
        {"float list cut", QByteArray::fromHex("020000000000803f"), 0, floats},
        {"float list of huge count", QByteArray::fromHex("ffffffff0000803f"), 0, floats},
        {"count beyond the message", QByteArray::fromHex("0300000000000000000000000000"), 0, count},
    };
    for (const Case& c : cases) {
        // Every message is shorter than these 16 bytes, so the message's size must stop the read,
        // not the end of the storage.
        ByteBuffer buffer(16, 16);
        buffer.SetData(c.message.constData(), uint(c.message.size()));
        for (uint i = 0; i < c.skip; ++i) {
            char ignored;
            ASSERT_TRUE(buffer.GetChar(ignored));
        }
        EXPECT_FALSE(c.read(buffer)) << c.name;
        // A block or list may fail after its counts were read, so the position has to return to
        // where the whole value began.
        EXPECT_EQ(buffer.Position(), c.skip) << c.name;
    }
}

TEST(ByteBufferTest, BlocksAndLists)
{
    ByteBuffer buffer(16, 16);
    buffer.PutByteBlock({});
    buffer.PutByteBlock(std::vector<char>(10, 'z'));
    buffer.PutFloatList({});
    buffer.PutFloatList({1.0f, -2.0f});
    // A non-empty block stores its length twice, an empty one a single zero. A float list stores
    // one count and then 4 bytes per value.
    EXPECT_EQ(BufferBytes(buffer), QByteArray::fromHex("00000000 0a000000 0a000000") + QByteArray(10, 'z')
                                       + QByteArray::fromHex("00000000 02000000 0000803f 000000c0"));
    buffer.Rewind();
    std::vector<char> emptyBlock = {'x'}, block;
    std::vector<float> emptyList = {3.0f}, list;
    EXPECT_TRUE(buffer.GetByteBlock(emptyBlock));
    EXPECT_TRUE(buffer.GetByteBlock(block));
    EXPECT_TRUE(buffer.GetFloatList(emptyList));
    EXPECT_TRUE(buffer.GetFloatList(list));
    EXPECT_TRUE(emptyBlock.empty());
    EXPECT_EQ(block, std::vector<char>(10, 'z'));
    EXPECT_TRUE(emptyList.empty());
    EXPECT_EQ(list, (std::vector<float>{1.0f, -2.0f}));

    // A first count that is not positive as a signed value says no block follows.
    buffer.SetData("\x00\x00\x00\x80", 4);
    EXPECT_TRUE(buffer.GetByteBlock(block));
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(buffer.Position(), 4u);
}

} // namespace

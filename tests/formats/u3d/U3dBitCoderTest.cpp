#include "formats/u3d/U3dBitWriter.h"
#include "formats/u3d/U3dTestDecoder.h"

#include "model/core/Exception.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdlib>
#include <cstring>
#include <random>

namespace {

using ka::U3dBitWriter;
using ka::testing::U3dBitReader;

// One value of a stream: how it is written and read.
struct Op
{
    enum Kind { U8, U16, U32, I32, F32, F64, String, CU8, CU16, CU32 };
    Op(Kind k, uint32_t c = 0, uint64_t v = 0, const QByteArray& t = QByteArray())
        : kind(k), context(c), value(v), text(t)
    {
    }
    Kind kind;
    uint32_t context;
    uint64_t value;
    QByteArray text;
};

void Write(U3dBitWriter& writer, const Op& op)
{
    switch (op.kind) {
    case Op::U8: writer.WriteU8(uint8_t(op.value)); break;
    case Op::U16: writer.WriteU16(uint16_t(op.value)); break;
    case Op::U32: writer.WriteU32(uint32_t(op.value)); break;
    case Op::I32: writer.WriteI32(int32_t(uint32_t(op.value))); break;
    case Op::F32: {
        const uint32_t bits = uint32_t(op.value);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        writer.WriteF32(f);
        break;
    }
    case Op::F64: {
        double d;
        std::memcpy(&d, &op.value, sizeof d);
        writer.WriteF64(d);
        break;
    }
    case Op::String: writer.WriteString(op.text); break;
    case Op::CU8: writer.WriteCompressedU8(op.context, uint8_t(op.value)); break;
    case Op::CU16: writer.WriteCompressedU16(op.context, uint16_t(op.value)); break;
    case Op::CU32: writer.WriteCompressedU32(op.context, uint32_t(op.value)); break;
    }
}

// Reads the op's value back; floats as their bit patterns.
uint64_t Read(U3dBitReader& reader, const Op& op, QByteArray* text = nullptr)
{
    switch (op.kind) {
    case Op::U8: return reader.ReadU8();
    case Op::U16: return reader.ReadU16();
    case Op::U32: return reader.ReadU32();
    case Op::I32: return uint32_t(reader.ReadI32());
    case Op::F32: {
        const float f = reader.ReadF32();
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
    }
    case Op::F64: {
        const double d = reader.ReadF64();
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }
    case Op::String:
        if (text)
            *text = reader.ReadString();
        return 0;
    case Op::CU8: return reader.ReadCompressedU8(op.context);
    case Op::CU16: return reader.ReadCompressedU16(op.context);
    case Op::CU32: return reader.ReadCompressedU32(op.context);
    }
    return 0;
}

QByteArray Hex(const QByteArray& bytes) { return bytes.toHex(' ').toUpper(); }

struct KnownAnswer
{
    const char* name;
    std::vector<Op> ops;
    QByteArray bytes;
};

// The hand traces of tests/formats/u3d/README.md (A to D) and a run of plain values.
std::vector<KnownAnswer> KnownAnswers()
{
    double minusTwo = -2.0;
    uint64_t minusTwoBits;
    std::memcpy(&minusTwoBits, &minusTwo, sizeof minusTwoBits);
    return {
        {"A static 8-bit context: 0, 1, 255",
         {{Op::CU8, 0x500, 0}, {Op::CU8, 0x500, 1}, {Op::CU8, 0x500, 255}},
         QByteArray::fromHex("0080FF00000000")},
        {"B fresh adaptive context: 42 (escape), 42, 42",
         {{Op::CU8, 1, 42}, {Op::CU8, 1, 42}, {Op::CU8, 1, 42}},
         QByteArray::fromHex("2AABAA000000")},
        {"C underflow, an escape in a busy stream, static 8-bit",
         {{Op::CU32, 0x403, 1}, {Op::CU8, 5, 200}, {Op::CU8, 0x500, 255}},
         QByteArray::fromHex("DAFF5401000000")},
        {"D past the static range: plain",
         {{Op::CU32, 0x43FF, 0x12345678}},
         QByteArray::fromHex("7856341200000000")},
        {"plain values, no coder",
         {{Op::U8, 0, 0xA5}, {Op::U16, 0, 0x1234}, {Op::U32, 0, 0xDEADBEEF}, {Op::F32, 0, 0x3F800000},
          {Op::String, 0, 0, QByteArray("ab")}, {Op::F64, 0, minusTwoBits}},
         QByteArray::fromHex("A53412EFBEADDE0000803F0200616200000000000000C0")},
    };
}

TEST(U3dBitCoderTest, WriterMatchesTheHandTraces)
{
    for (const KnownAnswer& answer : KnownAnswers()) {
        U3dBitWriter writer;
        for (const Op& op : answer.ops)
            Write(writer, op);
        EXPECT_EQ(Hex(writer.Bytes()), Hex(answer.bytes)) << answer.name;
    }
}

TEST(U3dBitCoderTest, DecoderReadsTheHandTraces)
{
    for (const KnownAnswer& answer : KnownAnswers()) {
        U3dBitReader reader(answer.bytes);
        for (const Op& op : answer.ops) {
            QByteArray text;
            const uint64_t value = Read(reader, op, &text);
            if (op.kind == Op::String)
                EXPECT_EQ(text, op.text) << answer.name;
            else
                EXPECT_EQ(value, op.value) << answer.name;
        }
    }
}

// The adaptive contexts' histograms halve their counts once the total reaches 0x1FFF, and the
// escape never loses its last count: ten thousand repeats of one value, then a new value (an
// escape after the halving) and the old one again.
TEST(U3dBitCoderTest, AdaptiveContextThroughHalving)
{
    std::vector<Op> ops;
    for (int i = 0; i < 10000; ++i)
        ops.push_back({Op::CU16, 9, uint64_t(i % 3 == 0 ? 7 : 300)});
    ops.push_back({Op::CU16, 9, 65535});
    ops.push_back({Op::CU16, 9, 7});
    ops.push_back({Op::CU32, 10, 0xFFFFFFFFu}); // its symbol wraps to the escape
    ops.push_back({Op::CU32, 10, 0xFFFFFFFFu});
    ops.push_back({Op::CU32, 10, 70000}); // above the counted symbols: an escape every time
    ops.push_back({Op::CU32, 10, 70000});
    U3dBitWriter writer;
    for (const Op& op : ops)
        Write(writer, op);
    const QByteArray bytes = writer.Bytes();
    U3dBitReader reader(bytes);
    for (size_t i = 0; i < ops.size(); ++i)
        ASSERT_EQ(Read(reader, ops[i]), ops[i].value) << "value " << i;
    EXPECT_EQ(reader.ReadU32(), 0u);
    EXPECT_LT(reader.BitsLeft(), 8u);
    // Ten thousand values of a two-symbol source cost about a bit each, not 16.
    EXPECT_LT(bytes.size(), 2000);
}

// A million values of every kind through the writer and back through the decoder's reader.
TEST(U3dBitCoderTest, MillionRandomValuesRoundTrip)
{
    uint32_t seed = std::random_device{}();
    if (const char* forced = std::getenv("ZUNO_U3D_SEED"))
        seed = uint32_t(std::strtoul(forced, nullptr, 10));
    std::cout << "U3D round-trip seed " << seed << " (set ZUNO_U3D_SEED to repeat)" << std::endl;
    std::mt19937 random(seed);
    auto below = [&](uint64_t n) { return uint64_t(std::uniform_int_distribution<uint64_t>(0, n - 1)(random)); };
    // Mostly small values with now and then a large one, so that adaptive contexts see repeats,
    // new symbols and halving.
    auto skewed = [&](uint64_t max) {
        const uint64_t r = below(100);
        if (r < 70)
            return below(std::min<uint64_t>(8, max + 1));
        if (r < 95)
            return below(std::min<uint64_t>(300, max + 1));
        return below(max + 1);
    };
    const uint32_t staticSizes[] = {1, 2, 3, 5, 256, 1000, 0x3FFE};
    const uint32_t plainContexts[] = {0, 0x43FF, 0x5000, 0xFFFFFFFFu};

    std::vector<Op> ops;
    ops.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
        const uint64_t pick = below(100);
        Op op{Op::U8};
        if (pick < 6) {
            const Op::Kind kinds[] = {Op::U8, Op::U16, Op::U32, Op::I32, Op::F32, Op::F64};
            op.kind = kinds[below(6)];
            op.value = op.kind == Op::F64 ? (uint64_t(random()) << 32) | random() : random();
            if (op.kind == Op::U8)
                op.value &= 0xFF;
            else if (op.kind == Op::U16)
                op.value &= 0xFFFF;
        } else if (pick < 40) {
            const Op::Kind kinds[] = {Op::CU8, Op::CU16, Op::CU32};
            op.kind = kinds[below(3)];
            uint32_t n = staticSizes[below(7)];
            if (op.kind == Op::CU8)
                n = std::min<uint32_t>(n, 256);
            op.context = 0x400 + n;
            op.value = below(n);
        } else if (pick < 95) {
            // Adaptive contexts of their own per width, among them the last adaptive one.
            const uint32_t byWidth[3][2] = {{1, 2}, {3, 0x3FF}, {0x400, 4}};
            const int width = int(below(3));
            op.kind = width == 0 ? Op::CU8 : width == 1 ? Op::CU16 : Op::CU32;
            op.context = byWidth[width][below(2)];
            op.value = skewed(width == 0 ? 0xFF : width == 1 ? 0xFFFF : 0xFFFFFFFFu);
        } else {
            const Op::Kind kinds[] = {Op::CU8, Op::CU16, Op::CU32};
            op.kind = kinds[below(3)];
            op.context = plainContexts[below(4)];
            op.value = op.kind == Op::CU8 ? below(256) : op.kind == Op::CU16 ? below(65536) : random();
        }
        ops.push_back(op);
    }

    QElapsedTimer timer;
    timer.start();
    U3dBitWriter writer;
    for (const Op& op : ops)
        Write(writer, op);
    const QByteArray bytes = writer.Bytes();
    const qint64 writeMs = timer.restart();
    U3dBitReader reader(bytes);
    for (size_t i = 0; i < ops.size(); ++i) {
        const uint64_t value = Read(reader, ops[i]);
        ASSERT_EQ(value, ops[i].value) << "value " << i << " (kind " << ops[i].kind << ", context 0x" << std::hex
                                       << ops[i].context << std::dec << "), seed " << seed;
    }
    EXPECT_EQ(reader.ReadU32(), 0u) << "the closing value";
    EXPECT_LT(reader.BitsLeft(), 8u);
    std::cout << bytes.size() << " bytes; written in " << writeMs << " ms, read in " << timer.elapsed() << " ms"
              << std::endl;
}

// The reader refuses what no writer makes, with an error instead of a crash or a read past the end.
TEST(U3dBitCoderTest, ReaderRefusesTruncatedStreams)
{
    U3dBitWriter writer;
    for (int i = 0; i < 50; ++i)
        writer.WriteCompressedU32(0x400 + 1000, uint32_t(i * 17 % 1000));
    const QByteArray bytes = writer.Bytes();
    const QByteArray cut = bytes.left(bytes.size() / 2);
    EXPECT_THROW(
        {
            U3dBitReader reader(cut);
            for (int i = 0; i < 50; ++i)
                reader.ReadCompressedU32(0x400 + 1000);
            reader.ReadU32();
        },
        ka::Exception);
    U3dBitReader empty{QByteArray()};
    EXPECT_THROW(empty.ReadU8(), ka::Exception);
    U3dBitReader shortString(QByteArray::fromHex("0500616263"));
    EXPECT_THROW(shortString.ReadString(), ka::Exception);
}

// A static context holds the values 0 to n - 1 only: a readers' decoder reads the slot and nothing
// more, so the writer refuses any other value (an escape would shift the rest of the block), and
// the values it holds still go through beside the refused ones.
TEST(U3dBitCoderTest, StaticContextsRefuseValuesOutsideTheirRange)
{
    struct Case
    {
        Op::Kind kind;
        uint32_t context;
        uint32_t value;
    };
    const Case refused[] = {
        {Op::CU32, 0x400 + 3, 3},           {Op::CU32, 0x400 + 1, 1},
        {Op::CU32, 0x400 + 1000, 0xFFFFFFFFu}, // wraps to symbol 0
        {Op::CU16, 0x400 + 0x3FFE, 0x3FFE}, {Op::CU8, 0x400 + 200, 200},
    };
    U3dBitWriter writer;
    std::vector<Op> kept;
    for (const Case& c : refused) {
        SCOPED_TRACE(c.context);
        const Op held(c.kind, c.context, c.context - 0x400 - 1); // the largest value it holds
        Write(writer, held);
        kept.push_back(held);
        EXPECT_THROW(Write(writer, Op(c.kind, c.context, c.value)), ka::Exception);
    }
    const QByteArray bytes = writer.Bytes();
    U3dBitReader reader(bytes);
    for (const Op& op : kept)
        EXPECT_EQ(Read(reader, op), op.value);
    EXPECT_EQ(reader.ReadU32(), 0u) << "the closing value";
}

} // namespace

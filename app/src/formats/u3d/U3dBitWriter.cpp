#include "formats/u3d/U3dBitWriter.h"

#include "model/core/Exception.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>
#include <vector>

namespace ka {

namespace {

// Context numbers of the format's coder: 0 writes plainly; 1 up to kCoderStaticBase counts symbols as
// they come; kCoderStaticBase + n (n >= 1) is a fixed uniform model over n symbols; from kCoderContextLimit
// on, the value is written plainly again.
constexpr uint32_t kCoderStaticBase = 0x400;
constexpr uint32_t kCoderContextLimit = kCoderStaticBase + 0x3FFF;
// The plain byte writes go through a fixed 256-symbol model once the coder holds state.
constexpr uint32_t kCoderByteSymbols = 256;
// Coder registers are 16 bits wide.
constexpr uint32_t kCoderHalf = 0x8000;
constexpr uint32_t kCoderQuarter = 0x4000;
constexpr uint32_t kCoderTop = 0xFFFF;
// A counting model halves its counts once their total reaches this, keeping the escape alive.
constexpr uint32_t kCoderHalvingTotal = 0x1FFF;
// Symbols above this are never counted (they always escape).
constexpr uint32_t kCoderLargestCounted = 0xFFFF;

uint32_t ReverseByte(uint32_t value)
{
    uint32_t out = 0;
    for (int i = 0; i < 8; ++i)
        if (value & (1u << i))
            out |= 0x80u >> i;
    return out;
}

} // namespace

namespace u3dcoder {

// The adaptive model of one context: a count per symbol, symbol 0 being the escape, which starts
// at 1. Cumulative counts come from a Fenwick tree so large alphabets stay fast; the values are
// the plain sums the format defines.
class SymbolCounts
{
public:
    SymbolCounts()
        : m_counts(128, 0),
          m_tree(129, 0)
    {
        Increment(0);
    }

    uint32_t Total() const { return m_total; }

    uint32_t Count(uint32_t symbol) const { return symbol < m_counts.size() ? m_counts[symbol] : 0; }

    // Sum of the counts of the symbols below this one.
    uint32_t Below(uint32_t symbol) const
    {
        if (symbol >= m_counts.size())
            return m_total;
        uint32_t sum = 0;
        for (size_t i = symbol; i > 0; i -= i & (~i + 1))
            sum += m_tree[i];
        return sum;
    }

    // One more occurrence of symbol; halves every count first when the total has grown too large.
    void Add(uint32_t symbol)
    {
        if (symbol > kCoderLargestCounted)
            return;
        if (m_total >= kCoderHalvingTotal) {
            for (uint32_t& count : m_counts)
                count >>= 1;
            ++m_counts[0];
            Rebuild();
        }
        if (symbol >= m_counts.size()) {
            size_t size = m_counts.size();
            while (size <= symbol)
                size *= 2;
            m_counts.resize(size, 0);
            Rebuild();
        }
        Increment(symbol);
    }

private:
    void Increment(uint32_t symbol)
    {
        ++m_counts[symbol];
        ++m_total;
        for (size_t i = symbol + 1; i < m_tree.size(); i += i & (~i + 1))
            ++m_tree[i];
    }

    void Rebuild()
    {
        m_tree.assign(m_counts.size() + 1, 0);
        m_total = 0;
        for (size_t i = 0; i < m_counts.size(); ++i) {
            m_total += m_counts[i];
            m_tree[i + 1] += m_counts[i];
            const size_t parent = (i + 1) + ((i + 1) & (~(i + 1) + 1));
            if (parent < m_tree.size())
                m_tree[parent] += m_tree[i + 1];
        }
    }

    std::vector<uint32_t> m_counts;
    std::vector<uint32_t> m_tree;
    uint32_t m_total = 0;
};

} // namespace u3dcoder

struct U3dBitWriter::State
{
    // Whole bytes written so far, and the bits of the byte being filled (from bit 0 up).
    std::vector<uint8_t> bytes;
    uint32_t partial = 0;
    int partialBits = 0;
    uint32_t low = 0;
    uint32_t high = kCoderTop;
    uint32_t underflow = 0;
    bool compressed = false;
    std::vector<std::unique_ptr<u3dcoder::SymbolCounts>> models;

    void PutBit(uint32_t bit)
    {
        partial |= (bit & 1) << partialBits;
        if (++partialBits == 8) {
            bytes.push_back(uint8_t(partial));
            partial = 0;
            partialBits = 0;
        }
    }

    bool CoderIdle() const { return low == 0 && high == kCoderTop && underflow == 0; }

    u3dcoder::SymbolCounts& Model(uint32_t context)
    {
        if (context >= models.size())
            models.resize(context + 1);
        if (!models[context])
            models[context] = std::make_unique<u3dcoder::SymbolCounts>();
        return *models[context];
    }

    // Narrows the coder's interval to [below, below + count) of total, then shifts out every
    // settled leading bit (with the bits held back by earlier underflow) and widens the interval
    // again while it straddles the middle closely.
    void Encode(uint32_t below, uint32_t count, uint32_t total)
    {
        const uint32_t range = high + 1 - low;
        high = low - 1 + range * (below + count) / total;
        low = low + range * below / total;
        while ((high & kCoderHalf) == (low & kCoderHalf)) {
            const uint32_t bit = low >> 15;
            high = ((high & ~kCoderHalf) << 1) | 1;
            PutBit(bit);
            for (; underflow > 0; --underflow)
                PutBit(~bit & 1);
            low = (low & ~kCoderHalf) << 1;
        }
        while ((high & kCoderQuarter) == 0 && (low & kCoderQuarter) == kCoderQuarter) {
            high = (((high & ~kCoderHalf) << 1) | kCoderHalf) | 1;
            low = (low << 1) & ~kCoderHalf;
            ++underflow;
        }
    }

    // A plain byte: its eight bits as they are while the coder is idle; otherwise the bit-reversed
    // byte through the fixed 256-symbol model, which yields the same bits when idle.
    void Byte(uint8_t value)
    {
        if (CoderIdle()) {
            const uint32_t merged = partial | (uint32_t(value) << partialBits);
            bytes.push_back(uint8_t(merged));
            partial = merged >> 8;
            return;
        }
        Encode(ReverseByte(value), 1, kCoderByteSymbols);
    }

    // A fixed uniform model over n symbols: symbol s (1..n) takes the slot s - 1. A readers' decoder
    // of such a context reads the slot and nothing after it, so a value the model cannot hold
    // (value n or more, or a 4-byte value that wraps to symbol 0) is refused: written as an escape
    // it would shift every later value of the block.
    void EncodeStatic(uint32_t symbols, uint32_t symbol, uint32_t value)
    {
        if (symbol == 0 || symbol > symbols)
            KA_THROW(QCoreApplication::translate("ka::U3dBitWriter",
                                                 "The U3D value %1 is outside its coding range of %2 values")
                         .arg(value)
                         .arg(symbols),
                     0);
        Encode(symbol - 1, 1, symbols);
    }

    // A counting model: a symbol never seen is replaced by the escape (symbol 0); the coded symbol
    // is counted either way.
    bool EncodeAdaptive(uint32_t context, uint32_t symbol)
    {
        u3dcoder::SymbolCounts& model = Model(context);
        if (model.Count(symbol) == 0)
            symbol = 0;
        Encode(model.Below(symbol), model.Count(symbol), model.Total());
        model.Add(symbol);
        return symbol == 0;
    }

    // A value of 1, 2 or 4 bytes written plainly, least significant byte first.
    void Plain(uint32_t value, int byteCount)
    {
        for (int i = 0; i < byteCount; ++i)
            Byte(uint8_t(value >> (8 * i)));
    }

    // The compressed writes: a context in the coded range codes value + 1 (for 4-byte values this
    // wraps to the escape at 0xFFFFFFFF, as in the format); in a counting context an escape (value
    // + 1 not counted yet) is followed by the value written plainly, and value + 1 is then counted;
    // a static context refuses what it cannot hold (ka::Exception). Any other context writes the value plainly. Every call marks the
    // stream as compressed, so Bytes() flushes.
    void Compressed(uint32_t context, uint32_t value, int byteCount)
    {
        compressed = true;
        if (context == 0 || context >= kCoderContextLimit) {
            Plain(value, byteCount);
            return;
        }
        const uint32_t symbol = value + 1;
        if (context > kCoderStaticBase) {
            EncodeStatic(context - kCoderStaticBase, symbol, value);
            return;
        }
        if (EncodeAdaptive(context, symbol)) {
            Plain(value, byteCount);
            Model(context).Add(symbol);
        }
    }
};

U3dBitWriter::U3dBitWriter()
    : m_state(new State)
{
}

U3dBitWriter::~U3dBitWriter()
{
    delete m_state;
}

// The format's plain types: a byte as it is (see State::Byte); wider integers as their bytes,
// least significant first; floats as the integer of their IEEE 754 bits; a string as its byte
// count (U16) and its UTF-8 bytes.
void U3dBitWriter::WriteU8(uint8_t v)
{
    m_state->Byte(v);
}

void U3dBitWriter::WriteU16(uint16_t v)
{
    WriteU8(uint8_t(v & 0xFF));
    WriteU8(uint8_t(v >> 8));
}

void U3dBitWriter::WriteU32(uint32_t v)
{
    WriteU16(uint16_t(v & 0xFFFF));
    WriteU16(uint16_t(v >> 16));
}

void U3dBitWriter::WriteI32(int32_t v)
{
    WriteU32(uint32_t(v));
}

void U3dBitWriter::WriteF32(float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    WriteU32(bits);
}

void U3dBitWriter::WriteF64(double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    WriteU32(uint32_t(bits & 0xFFFFFFFFu));
    WriteU32(uint32_t(bits >> 32));
}

void U3dBitWriter::WriteString(const QByteArray& utf8)
{
    const int length = qMin(utf8.size(), 0xFFFF);
    WriteU16(uint16_t(length));
    for (int i = 0; i < length; ++i)
        WriteU8(uint8_t(utf8[i]));
}

void U3dBitWriter::WriteCompressedU8(uint32_t context, uint8_t v)
{
    m_state->Compressed(context, v, 1);
}

void U3dBitWriter::WriteCompressedU16(uint32_t context, uint16_t v)
{
    m_state->Compressed(context, v, 2);
}

void U3dBitWriter::WriteCompressedU32(uint32_t context, uint32_t v)
{
    m_state->Compressed(context, v, 4);
}

// Closing a stream that used the coder writes a plain 32-bit zero, which pushes the coder's
// pending bits out; the last byte is completed with zero bits.
QByteArray U3dBitWriter::Bytes()
{
    if (m_state->compressed) {
        WriteU32(0);
        m_state->compressed = false;
    }
    QByteArray out(int(m_state->bytes.size()) + (m_state->partialBits > 0 ? 1 : 0), Qt::Uninitialized);
    if (!m_state->bytes.empty())
        std::memcpy(out.data(), m_state->bytes.data(), m_state->bytes.size());
    if (m_state->partialBits > 0)
        out[out.size() - 1] = char(m_state->partial);
    return out;
}

} // namespace ka

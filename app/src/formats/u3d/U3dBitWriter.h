#pragma once

#include <QByteArray>
#include <QVector>

#include <cstdint>

namespace ka {

/// \brief The U3D bit stream encoder: plain little-endian values packed bit by bit, and values
/// compressed by the format's arithmetic coder through static or adaptive contexts.
///
/// One writer holds the data (or the meta data) of one block. Bytes() flushes the coder and hands
/// back the written bytes; padding to a 4-byte boundary is the block writer's job.
class U3dBitWriter
{
public:
    U3dBitWriter();
    ~U3dBitWriter();

    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v);
    void WriteF32(float v);
    void WriteF64(double v);
    /// A U16 byte count, then the bytes.
    void WriteString(const QByteArray& utf8);

    // Compressed values through a context numbered as the format numbers them: 0 = uncompressed,
    // 1..0x3FFF adaptive (an escape for a symbol not seen yet, the histogram updated),
    // 0x400 + n (n >= 1) static uniform over n symbols, which holds the values 0 to n - 1 only:
    // any other value throws ka::Exception.
    void WriteCompressedU8(uint32_t context, uint8_t v);
    void WriteCompressedU16(uint32_t context, uint16_t v);
    void WriteCompressedU32(uint32_t context, uint32_t v);

    /// Flushes the coder and returns all bytes written (no padding).
    QByteArray Bytes();

private:
    struct State;
    State* m_state;
    U3dBitWriter(const U3dBitWriter&) = delete;
    U3dBitWriter& operator=(const U3dBitWriter&) = delete;
};

} // namespace ka

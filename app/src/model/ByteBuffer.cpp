/*
 * Keeps one block of storage with a position and a content end, and passes the typed writers
 * through Put and most readers through Get, so growth and bounds checks sit in few places. Writers
 * make room, copy and set the content end; readers check against that end before copying. Compound
 * readers remember where they started and go back there on failure, since their length prefix has
 * already been consumed. Loading a whole message resets the position and content first, then fills
 * the storage.
 */
#include "model/ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace ka {

namespace {

// The spare bytes every growth adds; at least one keeps the capacity above the content's end.
quint64 ByteBufferMargin(int growBy)
{
    return quint64(std::max(growBy, 1));
}

uint ByteBufferCapacity(quint64 n)
{
    if (n > std::numeric_limits<uint>::max())
        throw std::bad_alloc();
    return uint(n);
}

} // namespace

// A capacity of 0 still allocates one byte but is recorded as 0, so the first write grows the
// storage.
ByteBuffer::ByteBuffer(uint capacity, int growBy)
    : m_data(new char[capacity > 0 ? capacity : 1])
    , m_capacity(capacity)
    , m_growBy(growBy)
{
}

ByteBuffer::~ByteBuffer()
{
    delete[] m_data;
}

void ByteBuffer::MakeRoom(quint64 s)
{
    const quint64 end = quint64(m_position) + s;
    // Strictly less, so a write that would fill the storage exactly also grows it: at position
    // 1020 with capacity 1024 and growBy 1024, four bytes end at 1024 and the new capacity is
    // 2048.
    if (end < m_capacity)
        return;
    const uint capacity = ByteBufferCapacity(end + ByteBufferMargin(m_growBy));
    // Allocated before the old block is freed, so a failed allocation leaves the buffer as it was.
    // Only bytes before the position are carried over.
    char* data = new char[capacity];
    if (m_position > 0)
        std::memcpy(data, m_data, m_position);
    delete[] m_data;
    m_data = data;
    m_capacity = capacity;
}

char* ByteBuffer::PrepareLoad(quint64 n)
{
    m_position = 0;
    m_size = 0;
    if (n < m_capacity)
        return nullptr;
    const uint capacity = ByteBufferCapacity(n + ByteBufferMargin(m_growBy));
    char* old = m_data;
    m_data = new char[capacity];
    m_capacity = capacity;
    return old;
}

bool ByteBuffer::Put(const void* bytes, uint s)
{
    MakeRoom(s);
    if (s > 0)
        std::memcpy(m_data + m_position, bytes, s);
    m_position += s;
    // A write also cuts the content: after rewinding a 100-byte message, one PutInt32 leaves a
    // content of 4 bytes.
    m_size = m_position;
    return true;
}

bool ByteBuffer::Get(void* bytes, uint s)
{
    if (!Fits(s))
        return false;
    if (s > 0)
        std::memcpy(bytes, m_data + m_position, s);
    m_position += s;
    return true;
}

bool ByteBuffer::PutChar(char value)
{
    return Put(&value, 1);
}

bool ByteBuffer::PutBool(bool value)
{
    const char byte = value ? 1 : 0;
    return Put(&byte, 1);
}

bool ByteBuffer::PutInt16(qint16 value)
{
    return Put(&value, sizeof value);
}

bool ByteBuffer::PutUInt16(quint16 value)
{
    return Put(&value, sizeof value);
}

bool ByteBuffer::PutInt32(qint32 value)
{
    return Put(&value, sizeof value);
}

bool ByteBuffer::PutUInt32(quint32 value)
{
    return Put(&value, sizeof value);
}

bool ByteBuffer::PutFloat(float value)
{
    return Put(&value, sizeof value);
}

bool ByteBuffer::PutString(const std::string& value)
{
    return PutBytes(value.data(), qint32(value.size()));
}

bool ByteBuffer::PutBytes(const char* bytes, qint32 length)
{
    // A negative length is written unchanged as the prefix, but no bytes follow it.
    const uint n = length > 0 ? uint(length) : 0;
    // One check for the prefix and the bytes, so a block never grows the storage twice.
    MakeRoom(quint64(n) + 4);
    PutInt32(length);
    return Put(bytes, n);
}

bool ByteBuffer::PutByteBlock(const std::vector<char>& bytes)
{
    // The length goes out twice when there are bytes: three bytes take 4 + 4 + 3 = 11 bytes, an
    // empty block just 4.
    const quint32 n = quint32(bytes.size());
    PutUInt32(n);
    if (n > 0)
        PutBytes(bytes.data(), qint32(n));
    return true;
}

bool ByteBuffer::PutFloatList(const std::vector<float>& values)
{
    MakeRoom(quint64(values.size()) * sizeof(float) + 4);
    PutUInt32(quint32(values.size()));
    return Put(values.data(), uint(values.size() * sizeof(float)));
}

bool ByteBuffer::GetChar(char& value)
{
    return Get(&value, 1);
}

bool ByteBuffer::GetUChar(unsigned char& value)
{
    return Get(&value, 1);
}

bool ByteBuffer::GetBool(bool& value)
{
    unsigned char byte = 0;
    if (!Get(&byte, 1))
        return false;
    value = byte == 1;
    return true;
}

bool ByteBuffer::GetInt16(qint16& value)
{
    return Get(&value, sizeof value);
}

bool ByteBuffer::GetUInt16(quint16& value)
{
    return Get(&value, sizeof value);
}

bool ByteBuffer::GetInt32(qint32& value)
{
    return Get(&value, sizeof value);
}

bool ByteBuffer::GetUInt32(quint32& value)
{
    return Get(&value, sizeof value);
}

bool ByteBuffer::GetFloat(float& value)
{
    return Get(&value, sizeof value);
}

bool ByteBuffer::GetString(std::string& value)
{
    const uint start = m_position;
    qint32 n = 0;
    if (!GetInt32(n))
        return false;
    // The sign is tested before the cast, as a negative length would otherwise turn into a huge
    // unsigned one.
    if (n < 0 || !Fits(uint(n))) {
        m_position = start;
        return false;
    }
    value.assign(m_data + m_position, size_t(n));
    m_position += uint(n);
    return true;
}

bool ByteBuffer::GetBytes(char* bytes, qint32 size)
{
    const uint start = m_position;
    qint32 n = 0;
    if (!GetInt32(n))
        return false;
    // The stored length must match before anything is copied, so the caller's array is never
    // overrun.
    if (size <= 0 || n != size || !Get(bytes, uint(size))) {
        m_position = start;
        return false;
    }
    return true;
}

bool ByteBuffer::GetByteBlock(std::vector<char>& bytes)
{
    const uint start = m_position;
    quint32 flag = 0;
    if (!GetUInt32(flag))
        return false;
    // This first count only tells whether bytes follow; the second length decides how many are
    // read.
    if (qint32(flag) <= 0) {
        bytes.clear();
        return true;
    }
    qint32 n = 0;
    if (!GetInt32(n) || n < 0 || !Fits(uint(n))) {
        m_position = start;
        return false;
    }
    bytes.assign(m_data + m_position, m_data + m_position + n);
    m_position += uint(n);
    return true;
}

bool ByteBuffer::GetFloatList(std::vector<float>& values)
{
    const uint start = m_position;
    quint32 count = 0;
    // Checking the count before allocating keeps a damaged count from requesting a huge vector; it
    // also means the byte size below fits a uint.
    if (!GetCount(count, sizeof(float)))
        return false;
    std::vector<float> read(count);
    if (!Get(read.data(), count * uint(sizeof(float)))) {
        m_position = start;
        return false;
    }
    values.swap(read);
    return true;
}

bool ByteBuffer::GetCount(quint32& count, quint32 minBytesEach)
{
    const uint start = m_position;
    quint32 n = 0;
    if (!GetUInt32(n))
        return false;
    // The product is taken in 64 bits: 0x40000000 entries of 4 bytes would wrap to 0 in 32 bits
    // and pass the test.
    if (quint64(n) * minBytesEach > Remaining()) {
        m_position = start;
        return false;
    }
    count = n;
    return true;
}

bool ByteBuffer::Reserve(uint n)
{
    MakeRoom(n);
    return true;
}

bool ByteBuffer::WouldOverflow(uint n) const
{
    // The same boundary as in MakeRoom, so true means that a write of n bytes would reallocate.
    return quint64(m_position) + n >= m_capacity;
}

void ByteBuffer::Rewind()
{
    m_position = 0;
}

void ByteBuffer::SetData(const char* bytes, uint n)
{
    // The old storage goes only after the copy, in case bytes lie inside it.
    char* old = PrepareLoad(n);
    // The ranges may overlap when the storage was kept and bytes points into it, hence memmove.
    if (n > 0)
        std::memmove(m_data, bytes, n);
    delete[] old;
    m_size = n;
}

void ByteBuffer::Gather(const Piece* pieces, int count)
{
    // Summed in 64 bits, so that a total beyond a uint throws in PrepareLoad instead of wrapping
    // to a small allocation. Lengths 3, -1 and 5 add up to 8.
    quint64 total = 0;
    for (int i = 0; i < count; ++i)
        total += quint64(std::max(pieces[i].length, 0));
    char* old = PrepareLoad(total);
    uint at = 0;
    for (int i = 0; i < count; ++i) {
        if (pieces[i].length <= 0)
            continue;
        std::memmove(m_data + at, pieces[i].data, uint(pieces[i].length));
        at += uint(pieces[i].length);
    }
    delete[] old;
    m_size = at;
}

} // namespace ka

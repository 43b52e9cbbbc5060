#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

namespace ka {

/// \brief The growable byte buffer in which the artwork-editor link builds the messages it sends
/// and reads the messages it receives.
///
/// Values are copied in the machine's own byte order (both ends of the link run on the same
/// machine), without padding. One buffer serves a whole link and is reused: rewinding and loading
/// a message keep the storage whenever the message fits, so steady traffic allocates nothing.
///
/// Growth always leaves growBy spare bytes beyond what was written, so the capacity stays above
/// the end of the content. The buffer also knows where its content ends: the end of the last
/// write, or the length of the message loaded by SetData or Gather. Readers never read past that
/// end, so bytes left over from an earlier, longer message are never returned. A reader that fails
/// returns false and changes neither the position nor its out-value.
class ByteBuffer
{
public:
    /// One piece of a message that arrived in several parts.
    struct Piece
    {
        const char* data;
        qint32 length;
    };

    /// capacity bytes of storage, position 0, no content. The link uses 1024 and 1024.
    explicit ByteBuffer(uint capacity = 1024, int growBy = 1024);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Writers: grow first when needed, then write at the position and advance it; the content
    // then ends where the write ended. Each returns true.
    bool PutChar(char value);
    /// One byte, 0 or 1.
    bool PutBool(bool value);
    bool PutInt16(qint16 value);
    bool PutUInt16(quint16 value);
    bool PutInt32(qint32 value);
    bool PutUInt32(quint32 value);
    bool PutFloat(float value);
    /// int32 length, then the bytes (no terminator).
    bool PutString(const std::string& value);
    /// int32 length, then the bytes.
    bool PutBytes(const char* bytes, qint32 length);
    /// uint32 length; when it is not 0, the bytes as by PutBytes.
    bool PutByteBlock(const std::vector<char>& bytes);
    /// uint32 count, then the floats.
    bool PutFloatList(const std::vector<float>& values);

    // Readers: a value is read only when it lies wholly inside the content.
    bool GetChar(char& value);
    bool GetUChar(unsigned char& value);
    /// True only for the byte 1.
    bool GetBool(bool& value);
    bool GetInt16(qint16& value);
    bool GetUInt16(quint16& value);
    bool GetInt32(qint32& value);
    bool GetUInt32(quint32& value);
    bool GetFloat(float& value);
    /// Fails when the length is negative or more than the content holds.
    bool GetString(std::string& value);
    /// An int32 length that must equal size (not 0), then size bytes into bytes.
    bool GetBytes(char* bytes, qint32 size);
    /// The form of PutByteBlock: a first count that is not positive (as a signed value) means no
    /// bytes; otherwise an int32 length and the bytes follow.
    bool GetByteBlock(std::vector<char>& bytes);
    /// The form of PutFloatList; the count must fit the content.
    bool GetFloatList(std::vector<float>& values);
    /// A uint32 count of entries that each take at least minBytesEach bytes; fails when the rest
    /// of the content cannot hold that many.
    bool GetCount(quint32& count, quint32 minBytesEach);
    /// A uint32 count as by GetCount, then that many entries read by readEntry(buffer, entry) into
    /// fresh default entries; values is replaced only when every entry could be read.
    template <typename T, typename ReadEntry>
    bool GetList(std::vector<T>& values, quint32 minBytesEach, ReadEntry readEntry)
    {
        quint32 count = 0;
        if (!GetCount(count, minBytesEach))
            return false;
        std::vector<T> read(count);
        for (T& entry : read)
            if (!readEntry(*this, entry))
                return false;
        values.swap(read);
        return true;
    }

    /// Makes room for n more bytes at the position. Always true.
    bool Reserve(uint n);
    /// Whether n more bytes at the position would reach the capacity.
    bool WouldOverflow(uint n) const;
    /// Position 0; the content stays.
    void Rewind();
    /// Loads a received message: position 0, the content is the n bytes. The storage is kept when
    /// it is larger than n, else replaced by one of n + growBy bytes.
    void SetData(const char* bytes, uint n);
    /// As SetData for a message in pieces copied back to back (a negative length counts as 0).
    void Gather(const Piece* pieces, int count);

    const char* Data() const { return m_data; }
    uint Capacity() const { return m_capacity; }
    uint Position() const { return m_position; }
    /// Where the content ends.
    uint Size() const { return m_size; }
    /// Content bytes from the position on.
    uint Remaining() const { return m_size > m_position ? m_size - m_position : 0; }
    int GrowBy() const { return m_growBy; }

private:
    // Room for s bytes at the position, growing as the writers do.
    void MakeRoom(quint64 s);
    // Position and content 0; when n does not fit below the capacity, new storage of n + growBy
    // bytes, and the old storage is returned for the caller to free after copying.
    char* PrepareLoad(quint64 n);
    bool Put(const void* bytes, uint s);
    bool Get(void* bytes, uint s);
    bool Fits(quint64 s) const { return quint64(m_position) + s <= m_size; }

    char* m_data = nullptr;
    uint m_capacity = 0;
    uint m_position = 0;
    uint m_size = 0;
    int m_growBy = 1024;
};

} // namespace ka

#include "model/core/PayloadSpool.h"

#include "formats/io/WriteFailure.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace ka {

PayloadSpool::PayloadSpool(QIODevice* backing) : m_backing(backing)
{
    if (m_backing)
        m_block.reserve(kBlockBytes);
}

qint64 PayloadSpool::writeData(const char* data, qint64 length)
{
    if (length > qint64(0x7FFFFFFF) - m_block.size())
        return -1;
    m_block.append(data, int(length));
    if (m_backing && m_block.size() >= kBlockBytes && !Flush())
        return -1;
    return length;
}

bool PayloadSpool::Flush()
{
    if (!m_backing || m_block.isEmpty())
        return true;
    if (!WriteAll(m_backing, m_block.constData(), m_block.size()))
        return false;
    m_blockStart += m_block.size();
    m_block.resize(0); // keeps the reserved capacity
    return true;
}

bool PayloadSpool::Patch(qint64 position, quint32 value)
{
    if (position < 0 || position + 4 > Position())
        return false;
    uchar bytes[4];
    qToBigEndian(value, bytes);
    // The part in memory, then the part already in the file (a length may straddle the two).
    const qint64 inMemoryFrom = std::max(position, m_blockStart);
    if (inMemoryFrom < position + 4)
        std::memcpy(m_block.data() + (inMemoryFrom - m_blockStart), bytes + (inMemoryFrom - position),
                    size_t(position + 4 - inMemoryFrom));
    if (position >= m_blockStart)
        return true;
    const qint64 inFile = std::min<qint64>(4, m_blockStart - position);
    return m_backing->seek(position) && m_backing->write(reinterpret_cast<const char*>(bytes), inFile) == inFile
           && m_backing->seek(m_blockStart);
}

} // namespace ka

#include "artwork/EditorMessageFramer.h"

#include "model/ByteBuffer.h"
#include "model/DistortionGridRequest.h"
#include "model/EditorLabelPacket.h"
#include "model/EditorMessageCodes.h"

#include <cstring>
#include <utility>

namespace ka {

namespace {

constexpr int kFramerCodeBytes = 4;
// Code, major and minor.
constexpr int kFramerVersionBytes = 12;
// Header, label, columns, rows, rectangle, style, influence, then the handle's length and bytes.
constexpr int kFramerGridFixedBytes = 2 + 4 + 4 + 4 + 16 + 4 + 4 + 4 + 8;

qint32 FramerInt32(const QByteArray& bytes, int offset)
{
    qint32 value = 0;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

// The end tag as it travels.
QByteArray FramerEndTagBytes()
{
    const qint32 tag = EditorCode::kDend;
    return QByteArray(reinterpret_cast<const char*>(&tag), sizeof tag);
}

} // namespace

EditorMessageFramer::EditorMessageFramer(std::function<int()> majorVersion, int capBytes)
    : m_majorVersion(std::move(majorVersion))
    , m_cap(capBytes)
{
}

bool EditorMessageFramer::Append(const char* data, int length)
{
    if (length <= 0)
        return true;
    if (qint64(m_pending.size()) + length > m_cap) {
        Clear();
        return false;
    }
    m_pending.append(data, length);
    return true;
}

int EditorMessageFramer::Clear()
{
    const int held = int(m_pending.size());
    m_pending.clear();
    m_pending.squeeze();
    m_endTagSearchFrom = 0;
    return held;
}

EditorMessageFramer::Result EditorMessageFramer::Next(QByteArray& message)
{
    const qint64 length = MessageLength();
    if (length < 0) {
        message = std::move(m_pending);
        Clear();
        return Result::Dropped;
    }
    if (length == 0)
        return Result::NeedMore;
    message = m_pending.left(int(length));
    m_pending.remove(0, int(length));
    m_endTagSearchFrom = 0;
    return Result::Message;
}

qint64 EditorMessageFramer::MessageLength()
{
    if (m_pending.size() < kFramerCodeBytes)
        return 0;
    const qint32 code = FramerInt32(m_pending, 0);
    if (code == EditorCode::kVern)
        return m_pending.size() >= kFramerVersionBytes ? kFramerVersionBytes : 0;
    if (code == EditorCode::kSave || code == EditorCode::kVisc)
        return kFramerCodeBytes;
    if (code == EditorCode::kZuno)
        return PacketLength(0);
    if (code == EditorCode::kNewl)
        return PacketLength(kFramerCodeBytes);
    if (code == EditorCode::kDstd) {
        const int fixedEnd = kFramerCodeBytes + kFramerGridFixedBytes;
        if (m_pending.size() < fixedEnd + 4)
            return 0;
        const quint32 count = quint32(FramerInt32(m_pending, fixedEnd));
        // A count with its top bit set means no points.
        const qint64 points = count >= 0x80000000u ? 0 : qint64(count) * 8;
        const qint64 total = fixedEnd + 4 + points;
        if (total > m_cap)
            return -1;
        return m_pending.size() >= total ? total : 0;
    }
    return -1;
}

qint64 EditorMessageFramer::PacketLength(int offset)
{
    static const QByteArray endTag = FramerEndTagBytes();
    const int from = qMax(offset, m_endTagSearchFrom - 3);
    if (m_pending.indexOf(endTag, from) < 0) {
        m_endTagSearchFrom = int(m_pending.size());
        return 0;
    }
    m_endTagSearchFrom = int(m_pending.size());
    ByteBuffer buffer(0, 1024);
    buffer.SetData(m_pending.constData() + offset, uint(m_pending.size() - offset));
    EditorLabelPacket packet(m_majorVersion(), 0);
    // Short as yet, or never whole: the quiet timer of the connection drops it then.
    if (!packet.Read(buffer))
        return 0;
    return offset + qint64(buffer.Position());
}

} // namespace ka

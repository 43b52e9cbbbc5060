#include "model/DistortionGridRequest.h"

#include "model/ByteBuffer.h"

#include <utility>

namespace ka {

namespace {

constexpr qint16 kDistortionGridHeader = 0x0100;
constexpr quint32 kDistortionGridPointBytes = 8;

} // namespace

DistortionGridRequest::DistortionGridRequest(qint32 labelId, quint32 gridParameter1, quint32 gridParameter2,
                                             float left, float right, float top, float bottom, quint32 style,
                                             quint32 amount, const std::array<char, 8>& requesterTag)
    : labelId(labelId)
    , gridParameter1(gridParameter1)
    , gridParameter2(gridParameter2)
    , left(left)
    , right(right)
    , top(top)
    , bottom(bottom)
    , style(style)
    , amount(amount)
    , requesterTag(requesterTag)
{
}

bool DistortionGridRequest::Read(ByteBuffer& buffer)
{
    DistortionGridRequest read;
    qint16 header = 0;
    if (!buffer.GetInt16(header) || !buffer.GetInt32(read.labelId) || !buffer.GetUInt32(read.gridParameter1)
        || !buffer.GetUInt32(read.gridParameter2) || !buffer.GetFloat(read.left) || !buffer.GetFloat(read.top)
        || !buffer.GetFloat(read.right) || !buffer.GetFloat(read.bottom) || !buffer.GetUInt32(read.style)
        || !buffer.GetUInt32(read.amount)
        || !buffer.GetBytes(read.requesterTag.data(), qint32(read.requesterTag.size())))
        return false;
    // Written as a uint32 count and read as a signed one: a count of 2^31 or more is a lie too.
    qint32 count = 0;
    if (!buffer.GetInt32(count) || count < 0 || quint64(count) * kDistortionGridPointBytes > buffer.Remaining())
        return false;
    read.points.resize(size_t(count));
    for (Point& p : read.points) {
        buffer.GetFloat(p.x);
        buffer.GetFloat(p.y);
    }
    *this = std::move(read);
    return true;
}

bool DistortionGridRequest::Write(ByteBuffer& buffer) const
{
    buffer.PutInt16(kDistortionGridHeader);
    buffer.PutInt32(labelId);
    buffer.PutUInt32(gridParameter1);
    buffer.PutUInt32(gridParameter2);
    buffer.PutFloat(left);
    buffer.PutFloat(top);
    buffer.PutFloat(right);
    buffer.PutFloat(bottom);
    buffer.PutUInt32(style);
    buffer.PutUInt32(amount);
    buffer.PutBytes(requesterTag.data(), qint32(requesterTag.size()));
    buffer.Reserve(uint(points.size() * kDistortionGridPointBytes + 4));
    buffer.PutUInt32(quint32(points.size()));
    for (const Point& p : points) {
        buffer.PutFloat(p.x);
        buffer.PutFloat(p.y);
    }
    return true;
}

bool DistortionGridRequest::operator==(const DistortionGridRequest& other) const
{
    return labelId == other.labelId && gridParameter1 == other.gridParameter1
        && gridParameter2 == other.gridParameter2 && left == other.left && right == other.right
        && top == other.top && bottom == other.bottom && style == other.style && amount == other.amount
        && points == other.points && requesterTag == other.requesterTag;
}

} // namespace ka

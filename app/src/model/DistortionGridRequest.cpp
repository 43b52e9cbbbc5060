/*
 * Turns a grid request into a flat message and back through the shared byte buffer, both starting
 * at the buffer's current position. Writing and reading must keep the same field order, because
 * nothing in the message names a field. Reading fills a fresh request and moves it over this one
 * at the end, so a short message leaves the unread fields at their defaults instead of their old
 * values.
 */
#include "model/DistortionGridRequest.h"

#include "model/ByteBuffer.h"

#include <utility>

namespace ka {

namespace {

constexpr qint16 kDistortionGridHeader = 0x0100;
constexpr quint32 kDistortionGridPointBytes = 8;
constexpr quint32 kDistortionGridHandleBytes = 8;

} // namespace

DistortionGridRequest::DistortionGridRequest(qint32 labelId, quint32 columns, quint32 rows, float x1, float y1,
                                             float x2, float y2, quint32 style, quint32 influence,
                                             const std::array<char, 8>& editorHandle)
    : labelId(labelId)
    , columns(columns)
    , rows(rows)
    , x1(x1)
    , y1(y1)
    , x2(x2)
    , y2(y2)
    , style(style)
    , influence(influence)
    , editorHandle(editorHandle)
{
}

bool DistortionGridRequest::Read(ByteBuffer& buffer)
{
    DistortionGridRequest read;
    qint16 header = 0;
    // A failed get does not advance, so the fields after it would be read from the wrong place.
    if (buffer.GetInt16(header) && buffer.GetInt32(read.labelId) && buffer.GetUInt32(read.columns)
        && buffer.GetUInt32(read.rows) && buffer.GetFloat(read.x1) && buffer.GetFloat(read.y1)
        && buffer.GetFloat(read.x2) && buffer.GetFloat(read.y2) && buffer.GetUInt32(read.style)
        && buffer.GetUInt32(read.influence)) {
        qint32 handleLength = 0;
        // The eight handle bytes are checked for here, so the gets below cannot fail. They are
        // consumed whatever the length says, but kept only if it is 8.
        if (buffer.GetInt32(handleLength) && buffer.Remaining() >= kDistortionGridHandleBytes) {
            std::array<char, 8> handle{};
            for (char& c : handle)
                buffer.GetChar(c);
            if (handleLength == qint32(kDistortionGridHandleBytes))
                read.editorHandle = handle;
            quint32 count = 0;
            // A count with its top bit set means none; one the message cannot hold is refused whole.
            if (buffer.GetUInt32(count) && count < 0x80000000u
                && quint64(count) * kDistortionGridPointBytes <= buffer.Remaining()) {
                read.points.resize(count);
                for (Point& p : read.points) {
                    buffer.GetFloat(p.x);
                    buffer.GetFloat(p.y);
                }
            }
        }
    }
    *this = std::move(read);
    return true;
}

bool DistortionGridRequest::Write(ByteBuffer& buffer) const
{
    buffer.PutInt16(kDistortionGridHeader);
    buffer.PutInt32(labelId);
    buffer.PutUInt32(columns);
    buffer.PutUInt32(rows);
    buffer.PutFloat(x1);
    buffer.PutFloat(y1);
    buffer.PutFloat(x2);
    buffer.PutFloat(y2);
    buffer.PutUInt32(style);
    buffer.PutUInt32(influence);
    // Also writes the length 8 in front, which Read takes separately.
    buffer.PutBytes(editorHandle.data(), qint32(editorHandle.size()));
    // Room for the count and all points at once, so the loop never reallocates. With three points
    // the message takes 50 + 4 + 24 = 78 bytes.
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
    // Floats are compared exactly, so a request with a NaN corner differs even from itself.
    return labelId == other.labelId && columns == other.columns && rows == other.rows && x1 == other.x1
        && y1 == other.y1 && x2 == other.x2 && y2 == other.y2 && style == other.style
        && influence == other.influence && points == other.points && editorHandle == other.editorHandle;
}

} // namespace ka

#pragma once

#include <QtGlobal>

#include <array>
#include <vector>

namespace ka {

class ByteBuffer;

/// \brief The request for the distortion grid of a label's artwork that the document sends an
/// artwork editor; the editor answers with the same record, the grid points filled in.
class DistortionGridRequest
{
public:
    /// One grid point in the artwork's coordinates.
    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;

        bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    };

    /// All zero but amount 100, no points.
    DistortionGridRequest() = default;
    DistortionGridRequest(qint32 labelId, quint32 gridParameter1, quint32 gridParameter2, float left, float right,
                          float top, float bottom, quint32 style, quint32 amount,
                          const std::array<char, 8>& requesterTag);

    /// Reads a request or an answer. False, with the request unchanged, when the message is short
    /// or its point count is more than the message holds.
    bool Read(ByteBuffer& buffer);
    bool Write(ByteBuffer& buffer) const;

    bool operator==(const DistortionGridRequest& other) const;
    bool operator!=(const DistortionGridRequest& other) const { return !(*this == other); }

    qint32 labelId = 0;
    /// Carried unchanged; the link and the editor agree on their meaning.
    quint32 gridParameter1 = 0;
    quint32 gridParameter2 = 0;
    /// Bounds of the artwork.
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    /// 0 to 3.
    quint32 style = 0;
    /// Percent.
    quint32 amount = 100;
    std::vector<Point> points;
    /// Identifies the asker; the editor echoes it unchanged.
    std::array<char, 8> requesterTag{};
};

} // namespace ka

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

    /// All zero but influence 100, no points.
    DistortionGridRequest() = default;
    DistortionGridRequest(qint32 labelId, quint32 columns, quint32 rows, float x1, float y1, float x2, float y2,
                          quint32 style, quint32 influence, const std::array<char, 8>& editorHandle);

    /// Reads a request or an answer into a fresh record. Reading stops at the first field the
    /// message does not hold whole, the rest keeping their defaults (editors that end the message
    /// after the rectangle mean style 0 and influence 100). A handle whose length is not 8 is
    /// skipped and stays zero; a point count the message cannot hold gives no points. Always true:
    /// the link answers every request.
    bool Read(ByteBuffer& buffer);
    bool Write(ByteBuffer& buffer) const;

    bool operator==(const DistortionGridRequest& other) const;
    bool operator!=(const DistortionGridRequest& other) const { return !(*this == other); }

    qint32 labelId = 0;
    /// Grid points across the rectangle's width and height.
    quint32 columns = 0;
    quint32 rows = 0;
    /// The rectangle from corner (x1, y1) to (x2, y2), in the editor's units.
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    /// Envelope style 0 to 3.
    quint32 style = 0;
    /// Warp influence in percent.
    quint32 influence = 100;
    std::vector<Point> points;
    /// The editor's own bytes, returned unchanged.
    std::array<char, 8> editorHandle{};
};

} // namespace ka

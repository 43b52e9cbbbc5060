#pragma once

#include "carton/records/CartonEdge.h"

#include <QByteArray>
#include <QVector>

#include <memory>
#include <vector>

namespace ka::testing {

// The byte form in which the face generator's fuzz target receives a loose die-line, shared by the
// target and the tests that write its seeds. Per edge: a byte with the type in bits 0-2, bit 3
// "not used in a face" and bit 4 "outside edge"; a byte whose low two bits plus one are the number
// of lines; then the points of the chain, x and y each a little-endian int16 in half units.
// Decoding stops after 200 edges or at the first edge the bytes do not complete.
constexpr int kFuzzMaxEdges = 200;

inline std::vector<std::unique_ptr<CartonEdge>> DecodeFuzzDieline(const unsigned char* data, size_t size)
{
    std::vector<std::unique_ptr<CartonEdge>> edges;
    size_t at = 0;
    const auto coordinate = [&](size_t offset) {
        return double(qint16(quint16(data[offset]) | quint16(quint16(data[offset + 1]) << 8))) * 0.5;
    };
    while (edges.size() < size_t(kFuzzMaxEdges) && at + 2 <= size) {
        const unsigned char flags = data[at];
        const int lines = 1 + (data[at + 1] & 3);
        const size_t need = size_t(lines + 1) * 4;
        if (at + 2 + need > size)
            break;
        auto edge = std::make_unique<CartonEdge>(quint32(edges.size()));
        edge->edgeType = flags & 7;
        edge->dontUseInFace = (flags & 8) != 0;
        edge->isOutsideEdge = (flags & 16) != 0;
        edge->foldAngle = 90.0f;
        const size_t points = at + 2;
        for (int i = 0; i < lines; ++i) {
            const size_t a = points + size_t(i) * 4;
            edge->edgeLines.append(QLineF(coordinate(a), coordinate(a + 2), coordinate(a + 4), coordinate(a + 6)));
        }
        edges.push_back(std::move(edge));
        at += 2 + need;
    }
    return edges;
}

inline QByteArray EncodeFuzzDieline(const QVector<CartonEdge*>& edges)
{
    QByteArray bytes;
    const auto put = [&bytes](double value) {
        const qint16 v = qint16(qBound(-32768.0, value * 2.0, 32767.0));
        bytes.append(char(quint16(v) & 0xFF));
        bytes.append(char(quint16(v) >> 8));
    };
    for (const CartonEdge* edge : edges) {
        const int lines = std::min(int(edge->edgeLines.size()), 4);
        if (lines == 0)
            continue;
        bytes.append(char((edge->edgeType & 7) | (edge->dontUseInFace ? 8 : 0) | (edge->isOutsideEdge ? 16 : 0)));
        bytes.append(char(lines - 1));
        put(edge->edgeLines.first().x1());
        put(edge->edgeLines.first().y1());
        for (int i = 0; i < lines; ++i) {
            put(edge->edgeLines[i].x2());
            put(edge->edgeLines[i].y2());
        }
    }
    return bytes;
}

} // namespace ka::testing

/*
 * Triangulates an outline with holes through the GLU tessellator. Both entry points clear their
 * output lists and pass the contours to TessellateContours, which copies them into one buffer of
 * doubles for RunTessellator. The callbacks gather the resulting primitives in a TessellationData
 * handed along as polygon data. Once the polygon has ended without an error, BuildTriangleList
 * turns the strips, fans and triangles into one indexed list, and AddUniqueVertex merges repeated
 * positions.
 */
#include "geometry/Tessellation.h"

#include "model/core/Hash.h"

#include <QByteArray>
#include <QtEndian>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ka {

// Tessellator callbacks. They run inside gluTessEndPolygon, i.e. below C frames: nothing may be
// thrown through them, so a failure to store a result is recorded as an out-of-memory error.

void GLAPIENTRY TessBegin(GLenum type, void* polygonData)
{
    auto* data = static_cast<TessellationData*>(polygonData);
    try {
        TessellationPrimitive primitive;
        primitive.type = int(type);
        data->primitives.append(primitive);
    } catch (...) {
        data->error = GLU_OUT_OF_MEMORY;
    }
}

void GLAPIENTRY TessVertex(void* vertexData, void* polygonData)
{
    auto* data = static_cast<TessellationData*>(polygonData);
    const auto* xyz = static_cast<const double*>(vertexData);
    // Empty when TessBegin could not store the first primitive. If a later one could not be
    // stored, its vertices land in the primitive before it, but the error already set discards the
    // whole result.
    if (data->primitives.isEmpty())
        return;
    try {
        data->primitives.last().positions.append(QVector3D(float(xyz[0]), float(xyz[1]), float(xyz[2])));
    } catch (...) {
        data->error = GLU_OUT_OF_MEMORY;
    }
}

// Called where contours cross or points coincide. The new vertex is the weighted sum of its
// neighbours: weights 0.5, 0.5, 0, 0 give the midpoint of the first two. GLU keeps the returned
// pointer and later passes it to TessVertex, so the array must live until the polygon has ended.
void GLAPIENTRY TessCombine(GLdouble coords[3], void* neighbours[4], GLfloat weights[4], void** outData,
                            void* polygonData)
{
    Q_UNUSED(coords);
    auto* data = static_cast<TessellationData*>(polygonData);
    *outData = nullptr;
    try {
        std::unique_ptr<double[]> vertex(new double[3]{0.0, 0.0, 0.0});
        for (int i = 0; i < 4; ++i) {
            // A neighbour of weight 0 may be a null pointer: never read it.
            if (weights[i] == 0.0f)
                continue;
            const auto* xyz = static_cast<const double*>(neighbours[i]);
            for (int axis = 0; axis < 3; ++axis)
                vertex[axis] += double(weights[i]) * xyz[axis];
        }
        *outData = vertex.get();
        // The pointer was taken before this move, which leaves vertex null. Growth of the list
        // moves only the owners, not the doubles they point to.
        data->combinedVertices.push_back(std::move(vertex));
    } catch (...) {
        *outData = nullptr;
        data->error = GLU_OUT_OF_MEMORY;
    }
}

void GLAPIENTRY TessEnd(void* polygonData)
{
    Q_UNUSED(polygonData);
}

void GLAPIENTRY TessError(GLenum errorCode, void* polygonData)
{
    static_cast<TessellationData*>(polygonData)->error = int(errorCode);
}

namespace {

// |a - b| relative to the smaller magnitude; an exact 0 therefore matches only 0.
bool TessellationCoordinateMatch(float a, float b)
{
    // For 100 the tolerance is 0.001: 100.0005 matches, 100.002 does not.
    return std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b));
}

// Hashes the exact bits in a fixed byte order. Nearly equal positions, or 0.0 and -0.0, are
// different input and can get different keys; the coordinate comparison is only reached by
// positions that share a key.
uint TessellationKey(const QVector3D& p)
{
    char bytes[24];
    for (int axis = 0; axis < 3; ++axis) {
        const double value = double(p[axis]);
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToBigEndian(bits, bytes + 8 * axis);
    }
    return HashByteArray(QByteArray::fromRawData(bytes, sizeof bytes));
}

// Feeds the contours (sizes in contourSizes, points in buffer, three doubles each) to a
// tessellator and collects the triangles; false when it reported an error.
bool RunTessellator(std::vector<double>& buffer, const QVector<int>& contourSizes, const QVector3D& normal,
                    QVector<uint>& indices, QVector<QVector3D>& positions)
{
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return false;
    using Callback = void(GLAPIENTRY*)();
    // No edge flag callback is registered; with one, GLU would report separate triangles only,
    // without strips and fans.
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&TessError));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&TessCombine));
    // Counted about the normal, a counter-clockwise outline adds 1 and a clockwise hole takes 1
    // away, so the hole has winding 0 and stays empty. A counter-clockwise hole would reach 2 and
    // be filled.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
    gluTessNormal(tess, double(normal.x()), double(normal.y()), double(normal.z()));

    bool ok = false;
    {
        TessellationData data;
        gluTessBeginPolygon(tess, &data);
        double* point = buffer.data();
        for (int size : contourSizes) {
            gluTessBeginContour(tess);
            // The point serves both as coordinates and as the vertex data that TessVertex gets
            // back. GLU holds these pointers until the polygon ends, so the buffer must not be
            // resized meanwhile.
            for (int i = 0; i < size; ++i, point += 3)
                gluTessVertex(tess, point, point);
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        if (data.error == 0) {
            BuildTriangleList(data, indices, positions);
            ok = true;
        }
    }
    gluDeleteTess(tess);
    return ok;
}

QVector3D TessellationPoint(const QVector2D& p)
{
    return QVector3D(p, 0.0f);
}

QVector3D TessellationPoint(const QVector3D& p)
{
    return p;
}

// Both entry points: the contours into one buffer of doubles, then the tessellator. Non-finite
// coordinates are refused: the tessellator's sweep orders points by comparison, which NaN breaks.
template <typename Point>
bool TessellateContours(const QVector<Point>& outline, const QVector<QVector<Point>>& holes,
                        const QVector3D& normal, QVector<uint>& indices, QVector<QVector3D>& positions)
{
    // The order carries no meaning for the tessellator; only the direction of a contour tells a
    // hole from an outline.
    QVector<const QVector<Point>*> contours{&outline};
    for (const QVector<Point>& hole : holes)
        contours.append(&hole);
    std::vector<double> buffer;
    QVector<int> contourSizes;
    for (const QVector<Point>* contour : contours) {
        contourSizes.append(contour->size());
        for (const Point& point : *contour) {
            const QVector3D p = TessellationPoint(point);
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
                return false;
            buffer.insert(buffer.end(), {double(p.x()), double(p.y()), double(p.z())});
        }
    }
    return RunTessellator(buffer, contourSizes, normal, indices, positions);
}

} // namespace

uint AddUniqueVertex(const TessellationPrimitive& primitive, int vertex, TessellationMergeTable& table,
                     QVector<QVector3D>& vertices)
{
    const QVector3D& p = primitive.positions[vertex];
    const uint key = TessellationKey(p);
    // Entries of one key come newest first.
    for (auto it = table.constFind(key); it != table.cend() && it.key() == key; ++it) {
        const QVector3D& q = vertices[int(it.value())];
        if (TessellationCoordinateMatch(p.x(), q.x()) && TessellationCoordinateMatch(p.y(), q.y()) &&
            TessellationCoordinateMatch(p.z(), q.z()))
            return it.value();
    }
    // The index is the size before the append, so the first vertex gets 0.
    vertices.append(p);
    const uint index = uint(vertices.size() - 1);
    table.insert(key, index);
    return index;
}

void BuildTriangleList(const TessellationData& data, QVector<uint>& indices, QVector<QVector3D>& vertices)
{
    // Shared by all primitives, so corners on the seam between a strip and a fan are merged as
    // well. Vertices already in the list before the call are not in the table and are never
    // matched.
    TessellationMergeTable table;
    for (const TessellationPrimitive& primitive : data.primitives) {
        const int n = primitive.positions.size();
        auto add = [&](int i) { indices.append(AddUniqueVertex(primitive, i, table, vertices)); };
        switch (primitive.type) {
        case GL_TRIANGLES:
            for (int i = 0; i + 2 < n; i += 3) {
                add(i);
                add(i + 1);
                add(i + 2);
            }
            break;
        // Every second triangle of a strip runs the other way round, so its corners are reversed
        // to keep one orientation: positions 0 to 3 give (0, 1, 2) and (3, 2, 1).
        case GL_TRIANGLE_STRIP:
            for (int i = 0; i + 2 < n; ++i) {
                if (i % 2 == 0) {
                    add(i);
                    add(i + 1);
                    add(i + 2);
                } else {
                    add(i + 2);
                    add(i + 1);
                    add(i);
                }
            }
            break;
        // All triangles share position 0: five positions give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
        case GL_TRIANGLE_FAN:
            for (int i = 1; i + 1 < n; ++i) {
                add(0);
                add(i);
                add(i + 1);
            }
            break;
        default:
            break;
        }
    }
}

bool TessellatePolygon(const QVector<QVector2D>& outline, const QVector<QVector<QVector2D>>& holes,
                       QVector<QVector2D>& vertices, QVector<uint>& indices)
{
    vertices.clear();
    indices.clear();
    QVector<QVector3D> positions;
    if (!TessellateContours(outline, holes, QVector3D(0.0f, 0.0f, 1.0f), indices, positions)) {
        indices.clear();
        return false;
    }
    // Copied one for one and in order, since indices refers to places in positions.
    vertices.reserve(positions.size());
    for (const QVector3D& p : positions)
        vertices.append(p.toVector2D());
    return true;
}

bool TessellatePolygon3D(const QVector<QVector3D>& outline, const QVector<QVector<QVector3D>>& holes,
                         QVector<QVector3D>& vertices, QVector<uint>& indices, const QVector3D& normal)
{
    // Cleared before the contours are read, so vertices must not be the same list as outline or
    // one of the holes.
    vertices.clear();
    indices.clear();
    if (!TessellateContours(outline, holes, normal, indices, vertices)) {
        indices.clear();
        vertices.clear();
        return false;
    }
    return true;
}

} // namespace ka

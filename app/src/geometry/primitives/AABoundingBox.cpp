#include "geometry/primitives/AABoundingBox.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <QMatrix4x4>

#include <algorithm>

namespace ka {

namespace {

// The index one past the last point of a range; count -1 means up to the end.
int BoxRangeEnd(int size, int start, int count)
{
    const int end = count == -1 ? size : start + count;
    Q_ASSERT_X(start >= 0 && end <= size, "AABoundingBox::AddPoints", "range outside the points");
    return end;
}

} // namespace

AABoundingBox::AABoundingBox(const QVector3D& minima, const QVector3D& maxima)
    : valid(true), minima(minima), maxima(maxima)
{
}

AABoundingBox::AABoundingBox(const QVector<QVector3D>& points, int start, int count)
{
    AddPoints(points, start, count);
}

AABoundingBox::AABoundingBox(const QVector<QVector3D>& points, const QMatrix4x4& matrix, int start, int count)
{
    AddPoints(points, matrix, start, count);
}

AABoundingBox::AABoundingBox(const QVector<QVector2D>& points, int start, int count)
{
    AddPoints(points, start, count);
}

AABoundingBox::AABoundingBox(const QVector<QPointF>& points, int start, int count)
{
    AddPoints(points, start, count);
}

AABoundingBox::AABoundingBox(const float* xyz, int count, int stride)
{
    AddPoints(xyz, count, stride);
}

AABoundingBox::AABoundingBox(const AABoundingBox& box, const QMatrix4x4& matrix)
{
    *this = matrix * box;
}

void AABoundingBox::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("valid"), valid);
    reader.ReadValue(QStringLiteral("minima"), minima);
    reader.ReadValue(QStringLiteral("maxima"), maxima);
}

void AABoundingBox::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("valid"), valid);
    writer.WriteValue(QStringLiteral("minima"), minima);
    writer.WriteValue(QStringLiteral("maxima"), maxima);
}

void AABoundingBox::Widen(const QVector3D& p)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < minima[axis])
            minima[axis] = p[axis];
        if (p[axis] > maxima[axis])
            maxima[axis] = p[axis];
    }
}

void AABoundingBox::AddPoint(const QVector3D& p)
{
    if (!valid) {
        minima = maxima = p;
        valid = true;
        return;
    }
    Widen(p);
}

void AABoundingBox::AddPoint(float x, float y, float z)
{
    AddPoint(QVector3D(x, y, z));
}

void AABoundingBox::AddPoints(const QVector<QVector3D>& points, int start, int count)
{
    if (count == 0)
        return;
    if (!valid && !points.isEmpty()) {
        minima = maxima = points[start];
        valid = true;
    }
    const int end = BoxRangeEnd(points.size(), start, count);
    for (int i = start; i < end; ++i)
        Widen(points[i]);
}

void AABoundingBox::AddPoints(const QVector<QVector3D>& points, const QMatrix4x4& matrix, int start, int count)
{
    if (count == 0)
        return;
    if (!valid && !points.isEmpty()) {
        minima = maxima = matrix * points[start];
        valid = true;
    }
    const int end = BoxRangeEnd(points.size(), start, count);
    for (int i = start; i < end; ++i)
        Widen(matrix * points[i]);
}

void AABoundingBox::AddPoints(const QVector<QVector2D>& points, int start, int count)
{
    if (count == 0)
        return;
    if (!valid && !points.isEmpty()) {
        minima = maxima = QVector3D(points[start], 0.0f);
        valid = true;
    }
    const int end = BoxRangeEnd(points.size(), start, count);
    for (int i = start; i < end; ++i) {
        const QVector2D& p = points[i];
        for (int axis = 0; axis < 2; ++axis) {
            if (p[axis] < minima[axis])
                minima[axis] = p[axis];
            if (p[axis] > maxima[axis])
                maxima[axis] = p[axis];
        }
    }
}

void AABoundingBox::AddPoints(const QVector<QPointF>& points, int start, int count)
{
    if (count == 0)
        return;
    if (!valid && !points.isEmpty()) {
        const QPointF& p = points[start];
        minima = maxima = QVector3D(float(p.x()), float(p.y()), 0.0f);
        valid = true;
    }
    const int end = BoxRangeEnd(points.size(), start, count);
    for (int i = start; i < end; ++i) {
        const double xy[2] = {points[i].x(), points[i].y()};
        for (int axis = 0; axis < 2; ++axis) {
            if (xy[axis] < double(minima[axis]))
                minima[axis] = float(xy[axis]);
            if (xy[axis] > double(maxima[axis]))
                maxima[axis] = float(xy[axis]);
        }
    }
}

void AABoundingBox::AddPoints(const float* xyz, int count, int stride)
{
    if (count == 0)
        return;
    if (!valid) {
        minima = maxima = QVector3D(xyz[0], xyz[1], xyz[2]);
        valid = true;
    }
    const char* bytes = reinterpret_cast<const char*>(xyz);
    for (int i = 0; i < count; ++i) {
        const float* p = reinterpret_cast<const float*>(bytes + std::ptrdiff_t(i) * stride);
        Widen(QVector3D(p[0], p[1], p[2]));
    }
}

void AABoundingBox::Inflate(float margin)
{
    if (!valid)
        return;
    const QVector3D m(margin, margin, margin);
    minima -= m;
    maxima += m;
}

void AABoundingBox::PadThinAxes(float threshold, float margin)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (threshold > maxima[axis] - minima[axis]) {
            minima[axis] -= margin;
            maxima[axis] += margin;
        }
    }
}

float AABoundingBox::MaxExtent() const
{
    const QVector3D size = maxima - minima;
    return std::max({size.x(), size.y(), size.z()});
}

AABoundingBox AABoundingBox::United(const AABoundingBox& other) const
{
    if (!other.valid)
        return *this;
    if (!valid)
        return other;
    AABoundingBox result(*this);
    for (int axis = 0; axis < 3; ++axis) {
        result.minima[axis] = std::min(minima[axis], other.minima[axis]);
        result.maxima[axis] = std::max(maxima[axis], other.maxima[axis]);
    }
    return result;
}

bool AABoundingBox::operator==(const AABoundingBox& other) const
{
    // QVector3D compares exactly, so a NaN coordinate makes the boxes unequal.
    return valid == other.valid && minima == other.minima && maxima == other.maxima;
}

AABoundingBox operator*(const QMatrix4x4& matrix, const AABoundingBox& box)
{
    if (!box.valid)
        return AABoundingBox();
    AABoundingBox result;
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D p((corner & 1) ? box.maxima.x() : box.minima.x(),
                          (corner & 2) ? box.maxima.y() : box.minima.y(),
                          (corner & 4) ? box.maxima.z() : box.minima.z());
        result.AddPoint(matrix * p);
    }
    return result;
}

} // namespace ka

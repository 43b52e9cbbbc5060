#pragma once

#include "model/core/Serialise.h"

#include <QPointF>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

class QMatrix4x4;

namespace ka {

/// \brief The axis-aligned box of the whole program (tree nodes, model bounds, builders, readers).
///
/// A plain value with an explicit validity flag, so that "no box yet" differs from a box that has
/// shrunk to a point. Widening an empty box first makes it the degenerate box at the first point.
/// Nothing keeps minima below maxima: the two-corner constructor stores what it is given, and the
/// widening operations compare strictly per axis, so a NaN coordinate never replaces a corner.
/// Stored as a nested record ("valid", "minima", "maxima"); a key missing from a file leaves that
/// member as it was.
class AABoundingBox : public Serialise
{
public:
    AABoundingBox() = default;
    AABoundingBox(const QVector3D& minima, const QVector3D& maxima);
    AABoundingBox(const AABoundingBox& other) = default;
    AABoundingBox(const QVector<QVector3D>& points, int start, int count);
    AABoundingBox(const QVector<QVector3D>& points, const QMatrix4x4& matrix, int start, int count);
    AABoundingBox(const QVector<QVector2D>& points, int start, int count);
    AABoundingBox(const QVector<QPointF>& points, int start, int count);
    AABoundingBox(const float* xyz, int count, int stride);
    /// The box around the eight corners of box mapped through matrix; an empty box stays empty.
    AABoundingBox(const AABoundingBox& box, const QMatrix4x4& matrix);

    AABoundingBox& operator=(const AABoundingBox& other) = default;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    void AddPoint(const QVector3D& p);
    void AddPoint(float x, float y, float z);

    /// Widens by points[start] .. points[start + count - 1]; count -1 means up to the end and
    /// count 0 adds nothing. The range must lie inside the vector.
    void AddPoints(const QVector<QVector3D>& points, int start, int count);
    /// As above, each point first mapped through matrix (QMatrix4x4 times QVector3D).
    void AddPoints(const QVector<QVector3D>& points, const QMatrix4x4& matrix, int start, int count);
    /// Planar points: an empty box starts at (x, y, 0); afterwards only x and y are widened.
    void AddPoints(const QVector<QVector2D>& points, int start, int count);
    /// As the planar form; compared in double precision, stored narrowed to float.
    void AddPoints(const QVector<QPointF>& points, int start, int count);
    /// count points of three consecutive floats, stride bytes apart. A negative count only turns
    /// an empty box into the degenerate box at the first point.
    void AddPoints(const float* xyz, int count, int stride);

    /// Moves every face of a valid box outwards by margin; an empty box is left alone.
    void Inflate(float margin);
    /// Widens by margin on each side every axis whose extent is below threshold (flag not looked at).
    void PadThinAxes(float threshold, float margin);
    /// The largest side length (flag not looked at: an empty default box gives 0).
    float MaxExtent() const;

    /// The mean of the two corners.
    QVector3D Centre() const { return (minima + maxima) * 0.5f; }
    /// The difference of the two corners.
    QVector3D Size() const { return maxima - minima; }

    /// The per-axis union; an empty operand is ignored (two empty boxes give this box).
    AABoundingBox United(const AABoundingBox& other) const;

    /// Exact comparison of the flag and all six coordinates.
    bool operator==(const AABoundingBox& other) const;
    bool operator!=(const AABoundingBox& other) const { return !(*this == other); }

    bool valid = false;
    QVector3D minima;
    QVector3D maxima;

private:
    void Widen(const QVector3D& p);
};

/// The box around the eight corners of box mapped through matrix; an empty box gives an empty box
/// with zero corners.
AABoundingBox operator*(const QMatrix4x4& matrix, const AABoundingBox& box);

} // namespace ka

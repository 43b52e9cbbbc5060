#pragma once

#include "editors/points/MovedPoints.h"

#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief The arithmetic of a point-editor transform step: positions, weights, mode and the
/// view's payload in, new positions out. No widgets, no OpenGL; the dock gathers the input and
/// puts the result on its undo stack.
namespace PointTransforms {

/// The transform modes of the gizmo (the view's transformMode).
enum Mode { Move = 0, MovePoint = 1, Curve = 2, Rotate = 3, Scale = 4 };

/// How far a soft-selected point follows: 1 on the picked points (weight 0), 0 at the radius
/// (weight 1). (1 - w) is formed in single precision, times pi/2 in double, rounded to single and
/// handed to the double sine: the positions a file was edited with come out again bit for bit.
double SoftFactor(float weight);

/// "Scale All Together": the first factor at least 0.0001 away from 1 (x, then y, then z) taken
/// for all three; left alone when none is. A factor that is not finite counts as 1.
QVector3D UniformScale(const QVector3D& factors);

/// Angles above 180 degrees count as negative.
QVector3D SignedAngles(const QVector3D& degrees);

/// An angle brought into [0, 360) for showing.
QVector3D ShownAngles(const QVector3D& degrees);

/// What one step does to every selected point.
struct Step
{
    int mode = Move;
    QVector3D first;          ///< translation (move), subtracted delta (move point), factors (scale)
    QVector3D angles;         ///< rotate: signed degrees about the gizmo axes, one axis used
    QVector3D centre;         ///< rotate and scale about this point
    QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; ///< the gizmo's X, Y and Z axes
    float softRadius = 0.0f;  ///< 0: soft selection off
    bool final = false;       ///< the step that ends a drag or a typed value: every point enters
};

/// The new positions of the selected points: vertex index to position (a later entry of the
/// same vertex wins). Points that do not move are left out unless the step is final; indices
/// outside positions are skipped. Curve steps give nothing here (the bend has its own routine).
MovedPoints Apply(const Step& step, const QVector<QVector3D>& positions, const QVector<int>& points,
                           const QVector<float>& weights);

/// The payload of a typed value V in the three boxes, given what they show: the move or scale
/// difference in first, the rotation difference (negative components raised by 360) in second.
/// False for the curve mode, which takes no typed value.
bool TypedStep(int mode, const QVector3D& typed, const QVector3D& shownTranslation, const QVector3D& shownRotation,
               const QVector3D& shownScale, QVector3D& first, QVector3D& second);

} // namespace PointTransforms
} // namespace ka

#include "editors/points/PointTransforms.h"

#include <QMatrix4x4>

#include <cmath>

namespace ka {
namespace PointTransforms {
namespace {

constexpr double kHalfPi = 1.57079632679489661923;

bool Finite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

float FiniteFactor(float f)
{
    return std::isfinite(f) ? f : 1.0f;
}

} // namespace

double SoftFactor(float weight)
{
    const float rest = 1.0f - weight;
    const float angle = float(double(rest) * kHalfPi);
    return std::sin(double(angle));
}

QVector3D UniformScale(const QVector3D& factors)
{
    const QVector3D s(FiniteFactor(factors.x()), FiniteFactor(factors.y()), FiniteFactor(factors.z()));
    for (int k = 0; k < 3; ++k)
        if (std::abs(s[k] - 1.0f) >= 0.0001f)
            return QVector3D(s[k], s[k], s[k]);
    return s;
}

QVector3D SignedAngles(const QVector3D& degrees)
{
    QVector3D a = degrees;
    for (int k = 0; k < 3; ++k)
        if (a[k] > 180.0f)
            a[k] -= 360.0f;
    return a;
}

QVector3D ShownAngles(const QVector3D& degrees)
{
    QVector3D a = degrees;
    for (int k = 0; k < 3; ++k) {
        if (a[k] < 0.0f)
            a[k] += 360.0f;
        else if (a[k] >= 360.0f)
            a[k] -= 360.0f;
    }
    return a;
}

MovedPoints Apply(const Step& step, const QVector<QVector3D>& positions, const QVector<int>& points,
                           const QVector<float>& weights)
{
    MovedPoints moved;
    if (step.mode == Curve)
        return moved;
    QMatrix4x4 matrix;
    if (step.mode == Rotate) {
        // One axis per step, x before y before z: the gizmo turns about one ring at a time.
        const int k = step.angles.x() != 0.0f ? 0 : step.angles.y() != 0.0f ? 1 : step.angles.z() != 0.0f ? 2 : -1;
        matrix.translate(step.centre);
        if (k >= 0 && std::isfinite(step.angles[k]))
            matrix.rotate(-step.angles[k], step.axes[k]);
        matrix.translate(-step.centre);
    } else if (step.mode == Scale) {
        const QVector3D s(FiniteFactor(step.first.x()), FiniteFactor(step.first.y()), FiniteFactor(step.first.z()));
        matrix.translate(step.centre);
        matrix.scale(s);
        matrix.translate(-step.centre);
    }
    const QVector3D delta = Finite(step.first) ? step.first : QVector3D();
    for (int i = 0; i < points.size(); ++i) {
        const int v = points[i];
        if (v < 0 || v >= positions.size())
            continue;
        const QVector3D p = positions[v];
        QVector3D q = step.mode == Move ? p + delta : step.mode == MovePoint ? p - delta : matrix.map(p);
        if (q == p && !step.final)
            continue;
        if (step.softRadius > 0.0f) {
            const double f = SoftFactor(weights.value(i, 0.0f));
            q = p + float(f) * (q - p);
        }
        moved.insert(v, q);
    }
    return moved;
}

bool TypedStep(int mode, const QVector3D& typed, const QVector3D& shownTranslation, const QVector3D& shownRotation,
               const QVector3D& shownScale, QVector3D& first, QVector3D& second)
{
    first = QVector3D();
    second = QVector3D();
    switch (mode) {
    case Move:
    case MovePoint:
        first = typed - shownTranslation;
        return true;
    case Rotate:
        second = typed - shownRotation;
        for (int k = 0; k < 3; ++k)
            if (second[k] < 0.0f)
                second[k] += 360.0f;
        return true;
    case Scale:
        for (int k = 0; k < 3; ++k)
            first[k] = float(double(typed[k]) - double(shownScale[k]) + 1.0);
        return true;
    default:
        return false;
    }
}

} // namespace PointTransforms
} // namespace ka

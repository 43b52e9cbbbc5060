// Crease lines of a curved carton's folds: a curved crease turns about its chord as its fold
// closes, by a twist read from a profile of one reference crease.

#include "carton/engine/CurvedFold.h"

#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "geometry/primitives/BezierSegment.h"
#include "model/Mesh.h"
#include "model/Model.h"

#include <QMatrix4x4>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr int kCurvedCreasePoints = 12;

QVector<QVector3D> ReferenceCrease()
{
    static const float xy[kCurvedCreasePoints][2] = {
        {0, 25.0749f},        {-2.0885f, 20.7973f}, {-3.8188f, 16.3647f}, {-5.148f, 11.7978f},
        {-6.0419f, 7.1281f},  {-6.4781f, 2.3948f},  {-6.4781f, -2.3581f}, {-6.0419f, -7.0865f},
        {-5.148f, -11.7501f}, {-3.8188f, -16.3171f}, {-2.0885f, -20.7654f}, {0, -25.0819f}};
    QVector<QVector3D> points;
    for (const auto& p : xy)
        points.append(QVector3D(p[0], p[1], 0.0f));
    return points;
}

QVector<QVector2D> MakeTwistProfile()
{
    const QVector<QVector3D> reference = ReferenceCrease();
    const QVector3D apex = CurveApex(reference, 0.5f);
    const int n = kCurvedCreasePoints / 2;
    QVector<QVector2D> q;
    for (int i = 0; i < n; ++i)
        q.append(reference[i].toVector2D());
    q.append(apex.toVector2D());
    const float sx = std::fabs(90.0f / (q.last().x() - q.first().x()));
    const float sy = std::fabs(90.0f / (q.last().y() - q.first().y()));
    QVector<QVector2D> p;
    for (const QVector2D& point : q)
        p.append(QVector2D(std::fabs(point.x() - q.first().x()) * sx, std::fabs(point.y() - q.first().y()) * sy));
    const int k = p.size() / 2 + 1;
    if (k < p.size() && p[k].x() < p[k].y()) {
        for (QVector2D& point : p)
            point = QVector2D(point.y(), point.x());
    }
    p.prepend(-p[1]);
    return SmoothOutline(p, 10.0f, 0.0f);
}

} // namespace

const QVector<QVector2D>& CreaseTwistProfile()
{
    static const QVector<QVector2D> profile = MakeTwistProfile();
    return profile;
}

float CreaseTwistLookUp(float totalAngle)
{
    const float a = std::max(-90.0f, std::min(90.0f, totalAngle));
    if (a == 0.0f || !std::isfinite(a))
        return 0.0f;
    const float b = std::fabs(a);
    float r = 0.0f;
    if (b == 90.0f) {
        r = 90.0f;
    } else {
        const QVector<QVector2D>& profile = CreaseTwistProfile();
        for (int i = 1; i < profile.size(); ++i) {
            if (profile[i].x() > b) {
                const float span = std::fabs(profile[i].x() - profile[i - 1].x());
                const float t = span > 0.0f ? std::fabs(b - profile[i - 1].x()) / span : 0.0f;
                r = profile[i - 1].y() + t * (profile[i].y() - profile[i - 1].y());
                break;
            }
        }
    }
    return a < 0.0f ? -r : r;
}

float CreaseTwistAngle(float lookUp, float totalAngle)
{
    // By the total angle: a fold whose offset brings it back to 0 lies flat.
    if (totalAngle > 90.0f || totalAngle < -90.0f)
        return -90.0f;
    return -std::ceil(lookUp);
}

QVector<QVector3D> CreaseLine(const Model& model, const PFoldData& fold, const QHash<uint, float>& angleOffsets)
{
    const QVector<QVector3D>& v = model.physicsCartonMesh.vertices;
    const auto point = [&v](int index) { return index >= 0 && index < v.size() ? v[index] : QVector3D(); };
    const QVector<int>& idx = fold.foldIndexes;
    if (idx.isEmpty())
        return {};
    if (idx.size() != kCurvedCreasePoints)
        return {point(idx.first()), point(idx.last())};
    const QVector3D first = point(idx.first()), last = point(idx.last());
    const QVector3D d = (last - first).normalized();
    const QVector3D m = first + (last - first) * 0.5f;
    const float total = fold.angle + angleOffsets.value(uint(fold.edgeID), 0.0f);
    const float twist = CreaseTwistAngle(CreaseTwistLookUp(total), total);
    QMatrix4x4 turn;
    turn.translate(m);
    turn.rotate(twist, d);
    turn.translate(-m);
    QVector<QVector3D> line;
    for (int index : idx)
        line.append(turn.map(point(index)));
    return line;
}

void LayOutCurvedCarton(Model& model, Mesh& flatMesh, const QHash<uint, float>& angleOffsets)
{
    QVector<QVector<QVector3D>> creases;
    creases.reserve(model.physicalFoldData.folds.size());
    for (const PFoldData& fold : model.physicalFoldData.folds)
        creases.append(CreaseLine(model, fold, angleOffsets));
    for (PFaceData& face : model.physicalFoldData.faces) {
        face.faceFoldIndexes = face.baseFaceFoldIndexes;
        LayoutCurvedFace(model, flatMesh, face, angleOffsets, creases);
    }
}

} // namespace ka

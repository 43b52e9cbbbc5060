#include "templates/turned/RingGeometry.h"

#include "model/Mesh.h"
#include "templates/turned/Spinner3DObject.h"

#include <cmath>

namespace ka {

namespace {

/// How many extra rings follow ring in the sweep. Past the last section end the arc rings count
/// whether or not the ring says it has them, as the sweep of the final section lays them.
int SweepExtraRings(const Spinner3DObject& ring, bool finalSection)
{
    if (ring.HasInterimShapes())
        return ring.InterimShapes().size();
    if (finalSection || ring.HasArcShapes())
        return ring.ArcShapes().size();
    return 0;
}

} // namespace

QVector<QVector3D> InterpolateShapePoints(const Spinner3DObject& a, const Spinner3DObject& b, QPointF* scale,
                                          float t, float yOffset)
{
    Spinner3DObject from(a);
    Spinner3DObject to(b);
    from.SetScale(-1.0f, -1.0f);
    to.SetScale(-1.0f, -1.0f);
    const QVector<QVector3D> pa = from.Points(true);
    const QVector<QVector3D> pb = to.Points(true);
    if (pa.size() != pb.size())
        return a.OwnPoints();

    QVector<QVector3D> blended;
    blended.reserve(pa.size());
    for (int i = 0; i < pa.size(); ++i) {
        QVector3D p = pa[i] + (pb[i] - pa[i]) * t;
        p.setY(p.y() - yOffset);
        blended.append(p);
    }
    if (scale)
        *scale = QPointF(double(a.width + (b.width - a.width) * t), double(a.depth + (b.depth - a.depth) * t));
    return blended;
}

bool SameRingOutline(const Spinner3DObject& a, const Spinner3DObject& b)
{
    const QVector<QLineF>& la = a.OutlineLines();
    const QVector<QLineF>& lb = b.OutlineLines();
    if (la.size() != lb.size())
        return false;
    constexpr double kTolerance = 1e-12;
    for (int i = 0; i < la.size(); ++i) {
        if (std::abs(la[i].x1() - lb[i].x1()) > kTolerance || std::abs(la[i].y1() - lb[i].y1()) > kTolerance
            || std::abs(la[i].x2() - lb[i].x2()) > kTolerance || std::abs(la[i].y2() - lb[i].y2()) > kTolerance)
            return false;
    }
    return true;
}

int InBetweenRingCount(const Spinner3DObject& a, const Spinner3DObject& b)
{
    if (SameRingOutline(a, b))
        return 0;
    return int(std::abs(std::abs(b.verticalPosition) - std::abs(a.verticalPosition)) * 0.5f);
}

QVector<Spinner3DObject*> InBetweenRings(const Spinner3DObject& a, const Spinner3DObject& b, int count,
                                         const QVector<float>& steps)
{
    QVector<Spinner3DObject*> rings;
    for (int j = 1; j <= count; ++j) {
        const float t = float(j) * (1.0f / float(count + 1));
        const float y = a.verticalPosition + (b.verticalPosition - a.verticalPosition) * t;
        auto* ring = new Spinner3DObject(a);
        QPointF size;
        ring->SetOwnPoints(InterpolateShapePoints(a, b, &size, t, y));
        ring->width = float(size.x());
        ring->depth = float(size.y());
        ring->verticalPosition = y;
        ring->centre = a.centre + (b.centre - a.centre) * t;
        for (bool front : {true, false})
            ring->SetAngle(front, a.SignedAngle(front) + (b.SignedAngle(front) - a.SignedAngle(front)) * t);
        // Sampled once, with everything in place.
        ring->SetPath(steps);
        rings.append(ring);
    }
    return rings;
}

QVector<Spinner3DObject*> FlattenedRings(const QVector<Spinner3DObject*>& rings)
{
    QVector<Spinner3DObject*> list;
    for (Spinner3DObject* ring : rings) {
        list.append(ring);
        list += ring->arcStyle != 0 ? ring->ArcShapes() : ring->InterimShapes();
    }
    return list;
}

bool SweepSectionMesh(const QString& name, const QVector<QVector3D>& vertices, const QVector<QVector3D>& normals,
                      const QVector<QVector3D>& texCoords, const QVector<int>& indices, Mesh& mesh)
{
    if (indices.size() % 3 != 0)
        return false;
    mesh = Mesh(0);
    mesh.name = name;
    mesh.materialIndex = 0;
    mesh.primitiveTypes = 4;
    mesh.vertices = vertices;
    mesh.normals = normals;
    mesh.textureCoords = {texCoords};
    mesh.numUVComponents = {2, 0};
    QVector<uint> triangles(indices.size());
    for (int i = 0; i < indices.size(); ++i)
        triangles[i] = uint(indices[i]);
    mesh.faces.SetTriangles(triangles.constData(), triangles.size() / 3);
    return true;
}

void RingIndexGroups(const QVector<Spinner3DObject*>& rings, const QVector<int>& groupEnds,
                     QVector<QVector<int>>& groups)
{
    const int lastEnd = groupEnds.isEmpty() ? -1 : groupEnds.last();
    int next = 0;
    int endAt = 0;
    QVector<int> group;
    for (int i = 0; i < rings.size(); ++i) {
        group.append(next++);
        if (endAt < groupEnds.size() && groupEnds[endAt] == i) {
            groups.append(group);
            group.clear();
            ++endAt;
        }
        const int extras = rings[i] ? SweepExtraRings(*rings[i], !groupEnds.isEmpty() && i > lastEnd) : 0;
        for (int k = 0; k < extras; ++k)
            group.append(next++);
    }
    group.append(next);
    groups.append(group);
}

} // namespace ka

// Faces bent by curved creases: every point keeps its die-line x and y and takes its height from
// the crease lines of the face's curved folds.

#include "carton/engine/CurvedFold.h"

#include "carton/engine/CartonFold.h"
#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/core/Plane.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Distance in die-line units under which two points count as the same, used both for matching
// vertices to creases and for snapping to a crease's ends.
constexpr float kLayoutCoincide = 0.001f;

// An index outside the flat mesh gives the origin instead of failing, so a bad index turns into a
// point at (0, 0, 0) in the calculations that follow.
QVector3D LayoutFlatPoint(const Model& model, int index)
{
    const QVector<QVector3D>& flat = model.physicsCartonMesh.vertices;
    return index >= 0 && index < flat.size() ? flat[index] : QVector3D();
}

// An edge without an entry in the offsets counts as offset 0, so the fold's own angle stands.
float LayoutTotalAngle(const PFoldData& fold, const QHash<uint, float>& offsets)
{
    return fold.angle + offsets.value(uint(fold.edgeID), 0.0f);
}

bool Parallel(const PFoldData& a, const PFoldData& b)
{
    // The absolute value ignores which way the normals point. With unit normals, folds up to about
    // 41 degrees apart still count as parallel, since cos 41.4° is roughly 0.75.
    return std::fabs(QVector3D::dotProduct(a.foldRotationNormal, b.foldRotationNormal)) > 0.75f;
}

// Measures how far along a crease a point lies: the plane stands at the crease's first point,
// square to its chord, so distance over length is 0 at the start and 1 at the end.
struct ChordFrame
{
    Plane plane;
    float length = 0.0f;
};

ChordFrame FrameOf(const QVector<QVector3D>& c)
{
    ChordFrame frame;
    // An empty crease keeps length 0, as does one whose ends meet; callers test the length before
    // they divide by it.
    if (c.isEmpty())
        return frame;
    const QVector3D n = (c.last() - c.first()).normalized();
    frame.plane = Plane(n, c.first());
    frame.length = (c.last() - c.first()).length();
    return frame;
}

/// The layout of one face: its creases and the writes into flatMesh.
struct FaceLayout
{
    // The struct holds references alone, so it must not outlive the call that builds it. It is
    // filled by position, which ties the initialisers to the order of these fields.
    const Model& model;
    Mesh& flatMesh;
    const PFaceData& face;
    const QHash<uint, float>& offsets;
    // Indexed like the model's folds: entry f is the crease line of fold f.
    const QVector<QVector<QVector3D>>& creases;

    QVector<QVector3D> Crease(const PFoldData& fold) const
    {
        // The fold's bare angle is passed on because BentFoldCurve adds the offset itself; passing
        // the total here would count the offset twice.
        return BentFoldCurve(fold.angle, model.physicalFoldData.folds, uint(fold.edgeID),
                             FoldCurvesIntoFace(model, face, fold), offsets, creases);
    }
    QVector<QVector3D> Crease(const PFoldData& fold, bool curvesInto) const
    {
        return BentFoldCurve(fold.angle, model.physicalFoldData.folds, uint(fold.edgeID), curvesInto, offsets,
                             creases);
    }
    void Write(int vertex, float z)
    {
        // Indices outside the mesh are dropped, so callers can pass face indices on without a
        // check.
        if (vertex < 0 || vertex >= flatMesh.vertices.size())
            return;
        // x and y are read from the die-line again, not from flatMesh, so a repeated write
        // replaces the height and nothing builds up.
        const QVector3D p = LayoutFlatPoint(model, vertex);
        flatMesh.vertices[vertex] = QVector3D(p.x(), p.y(), z);
    }
    /// The height between reference crease c1 (of fold f1) and c2, oriented like c1.
    float Blend(const QVector<QVector3D>& c1, const ChordFrame& frame, const PFoldData& f1,
                const QVector<QVector3D>& c2, const QVector3D& p) const
    {
        const float d = frame.plane.Distance(p);
        // Points level with or behind the start of the chord get height 0. The negated test also
        // catches a distance that is not a number.
        if (!(d > 0.0f) || frame.length <= 0.0f)
            return 0.0f;
        const float u = std::min(1.0f, d / frame.length);
        const QVector3D q1 = CurveApex(c1, u);
        const QVector3D q2 = CurveApex(c2, u);
        // Where the two creases meet there is no span to interpolate over, so the shared height is
        // taken directly.
        if (PointsCoincide(q1, q2, kLayoutCoincide))
            return std::fabs(q1.z());
        const float f = CrossCurveFraction(u, c1, face, uint(f1.edgeID), p, q2, model);
        // Linear between the creases: with heights 4 on c1 and 0 on c2, a point a quarter of the
        // way across (f = 0.25) gets 4 + 0.25 * (0 - 4) = 3.
        return q1.z() + f * (q2.z() - q1.z());
    }
    /// The crease height when the vertex lies on the fold; z unchanged otherwise.
    void CreaseHeight(int vertex, const PFoldData& fold, const QVector<QVector3D>& c, float& z) const
    {
        // A fold this face has no entry for yields an empty list, which leaves z as it was.
        if (!face.faceFoldIndexes.value(fold.edgeID).contains(vertex))
            return;
        const QVector3D p = LayoutFlatPoint(model, vertex);
        int k = -1;
        float best = 100000.0f;
        // The vertex is matched by die-line position, not by index. The first fold point within
        // the tolerance ends the search; failing that, the nearest one is used.
        for (int i = 0; i < fold.foldIndexes.size(); ++i) {
            const float d = (LayoutFlatPoint(model, fold.foldIndexes[i]) - p).length();
            if (d <= kLayoutCoincide) {
                k = i;
                break;
            }
            if (d < best) {
                best = d;
                k = i;
            }
        }
        if (k >= 0 && k < c.size())
            z = c[k].z();
    }
};

// One curved crease shapes the whole face: a vertex takes the height of the crease at the same
// fraction of its chord, however far from the crease it lies.
void LayoutType1(FaceLayout& layout, const PFoldData& fold)
{
    const bool into = FoldCurvesIntoFace(layout.model, layout.face, fold);
    const QVector<QVector3D> c = layout.Crease(fold, into);
    const ChordFrame frame = FrameOf(c);
    if (frame.length <= 0.0f)
        return;
    const bool negative = LayoutTotalAngle(fold, layout.offsets) < 0.0f;
    for (int v : layout.face.faceIndexes) {
        const QVector3D p = LayoutFlatPoint(layout.model, v);
        const float d = frame.plane.Distance(p);
        // Vertices behind the chord's start keep the height they already have in flatMesh.
        if (d < 0.0f)
            continue;
        const QVector3D q = CurveApex(c, d / frame.length);
        // The sign comes from the angle and the curve's side, not from the crease's own z. A
        // positive angle with the crease curving into the face raises the vertex; changing one of
        // the two lowers it, changing both raises it again.
        layout.Write(v, negative != into ? std::fabs(q.z()) : -std::fabs(q.z()));
    }
}

// Spans the face between two creases. Blended heights are cut off at 0, and then vertices on a
// crease take that crease's own height, which may be negative. For a vertex on both, b is applied
// last and wins.
void LayoutTwoBlended(FaceLayout& layout, const PFoldData& a, const PFoldData& b)
{
    const QVector<QVector3D> ca = layout.Crease(a);
    QVector<QVector3D> cb = layout.Crease(b);
    if (ca.isEmpty() || cb.isEmpty())
        return;
    // The creases must run the same way before blending, or the start of one would be paired with
    // the end of the other.
    OrientPolylineLike(ca, cb);
    const ChordFrame frame = FrameOf(ca);
    for (int v : layout.face.faceIndexes) {
        const QVector3D p = LayoutFlatPoint(layout.model, v);
        float z = std::max(layout.Blend(ca, frame, a, cb, p), 0.0f);
        layout.CreaseHeight(v, a, ca, z);
        layout.CreaseHeight(v, b, cb, z);
        layout.Write(v, z);
    }
}

// Spans the face from curved crease c to straight fold s, which is reduced to the segment between
// its two end points on the die-line.
void LayoutType3(FaceLayout& layout, const PFoldData& c, const PFoldData& s)
{
    const QVector<QVector3D> cc = layout.Crease(c);
    if (cc.isEmpty() || s.foldIndexes.isEmpty())
        return;
    QVector<QVector3D> line{LayoutFlatPoint(layout.model, s.foldIndexes.first()),
                            LayoutFlatPoint(layout.model, s.foldIndexes.last())};
    OrientPolylineLike(cc, line);
    const ChordFrame frame = FrameOf(cc);
    if (frame.length <= 0.0f)
        return;
    for (int v : layout.face.faceIndexes) {
        const QVector3D p = LayoutFlatPoint(layout.model, v);
        // Vertices at or behind the chord's start are skipped and keep their height, where Blend
        // would have given them 0.
        const float d = frame.plane.Distance(p);
        if (!(d > 0.0f))
            continue;
        const float u = d / frame.length;
        const QVector3D qc = CurveApex(cc, u);
        const QVector3D qs = CurveApex(line, u);
        const float f = CrossCurveFraction(u, cc, layout.face, uint(c.edgeID), p, qs, layout.model);
        // With 6 on the crease, 0 on the straight fold and f = 1/3, the vertex gets 6 + (0 - 6) /
        // 3 = 4.
        layout.Write(v, qc.z() + f * (qs.z() - qc.z()));
    }
}

// Needs exactly four folds, which the caller checks. Folds 0 and 2 are blended as one pair and 1
// and 3 as the other, so the order in which the face lists its folds decides what faces what.
void LayoutType4(FaceLayout& layout, const QVector<const PFoldData*>& f)
{
    QVector<QVector<QVector3D>> c;
    for (const PFoldData* fold : f)
        c.append(layout.Crease(*fold));
    // One empty crease leaves the whole face untouched; nothing has been written at this point.
    for (const QVector<QVector3D>& line : c) {
        if (line.isEmpty())
            return;
    }
    OrientPolylineLike(c[0], c[2]);
    OrientPolylineLike(c[1], c[3]);
    const ChordFrame frame0 = FrameOf(c[0]);
    const ChordFrame frame1 = FrameOf(c[1]);
    for (int v : layout.face.faceIndexes) {
        const QVector3D p = LayoutFlatPoint(layout.model, v);
        // The higher of the two spans wins, and since Blend gives 0 behind a chord's start, one
        // pair can carry the height where the other has none.
        float z = std::max(layout.Blend(c[0], frame0, *f[0], c[2], p), layout.Blend(c[1], frame1, *f[1], c[3], p));
        for (int k = 0; k < 4; ++k)
            layout.CreaseHeight(v, *f[k], c[k], z);
        layout.Write(v, z);
    }
}

// Sets heights on the creases alone: face vertices that match no fold vertex keep what they have.
// Where both folds reach one vertex, the height from b remains.
void LayoutType5(FaceLayout& layout, const PFoldData& a, const PFoldData& b)
{
    for (const PFoldData* fold : {&a, &b}) {
        const QVector<QVector3D> c = layout.Crease(*fold);
        QVector<int> m;
        MatchFoldVerticesToFace(layout.model, layout.face.faceIndexes, fold->foldIndexes, m);
        // m runs alongside the fold's vertices, with -1 where the face has no counterpart; the
        // second bound covers a crease with fewer points than the fold.
        for (int k = 0; k < m.size() && k < c.size(); ++k) {
            if (m[k] != -1)
                layout.Write(m[k], c[k].z());
        }
    }
}

// X and Z are the facing pair and Y runs across them. The X-Z blend competes with a height from Y,
// and the higher one is kept. With S, Y is blended towards that straight fold; without it, Y's
// height carries across the face unchanged.
void LayoutThree(FaceLayout& layout, const PFoldData& X, bool intoX, const PFoldData& Y, bool intoY,
                 const PFoldData& Z, bool intoZ, const PFoldData* S)
{
    const QVector<QVector3D> cx = layout.Crease(X, intoX);
    const QVector<QVector3D> cy = layout.Crease(Y, intoY);
    QVector<QVector3D> cz = layout.Crease(Z, intoZ);
    if (cx.isEmpty() || cy.isEmpty() || cz.isEmpty())
        return;
    OrientPolylineLike(cx, cz);
    const ChordFrame fx = FrameOf(cx);
    const ChordFrame fy = FrameOf(cy);
    QVector<QVector3D> line;
    if (S) {
        if (S->foldIndexes.isEmpty())
            return;
        line = {LayoutFlatPoint(layout.model, S->foldIndexes.first()),
                LayoutFlatPoint(layout.model, S->foldIndexes.last())};
        OrientPolylineLike(cy, line);
    }
    for (int v : layout.face.faceIndexes) {
        const QVector3D p = LayoutFlatPoint(layout.model, v);
        const float z1 = layout.Blend(cx, fx, X, cz, p);
        float z2 = 0.0f;
        if (S) {
            z2 = layout.Blend(cy, fy, Y, line, p);
        } else {
            const float dy = fy.plane.Distance(p);
            // A vertex 30 along a chord of 120 reads Y's crease at 0.25, wherever it lies across
            // the face.
            if (dy > 0.0f && fy.length > 0.0f)
                z2 = std::fabs(CurveApex(cy, std::min(1.0f, dy / fy.length)).z());
        }
        float z = std::max(z1, z2);
        // Crease vertices replace the blend in the order X, Y, Z, and the straight fold comes
        // last, so at a shared corner the later fold decides.
        layout.CreaseHeight(v, X, cx, z);
        layout.CreaseHeight(v, Y, cy, z);
        layout.CreaseHeight(v, Z, cz, z);
        if (S && layout.face.faceFoldIndexes.value(S->edgeID).contains(v)) {
            // The matching end of the straight fold's line.
            z = (line.first() - p).lengthSquared() <= (line.last() - p).lengthSquared() ? line.first().z()
                                                                                        : line.last().z();
        }
        layout.Write(v, z);
    }
}

} // namespace

// Chooses the layout by faceFoldType once the folds are sorted into curved and straight. A type
// whose fold counts don't fit, or an unknown type, leaves flatMesh as it was.
void LayoutCurvedFace(const Model& model, Mesh& flatMesh, const PFaceData& face,
                      const QHash<uint, float>& angleOffsets, const QVector<QVector<QVector3D>>& creases)
{
    if (face.numCurveFolds == 0 || face.connectedFolds.isEmpty())
        return;
    const CurvedFaceFolds folds = CollectCurvedFaceFolds(model, face, angleOffsets);
    // While the curved folds all have a total angle of exactly 0, the face stays as it is.
    if (!folds.closed)
        return;
    const QVector<const PFoldData*>& curved = folds.curved;
    const QVector<const PFoldData*>& straight = folds.straight;
    FaceLayout layout{model, flatMesh, face, angleOffsets, creases};
    switch (face.faceFoldType) {
    case 1:
        if (!curved.isEmpty())
            LayoutType1(layout, *curved.last());
        break;
    case 2:
        if (curved.size() == 2)
            LayoutTwoBlended(layout, *curved[0], *curved[1]);
        break;
    case 3: {
        const PFoldData* s = curved.isEmpty() ? nullptr : StraightFoldAcross(*curved.last(), straight);
        if (s)
            LayoutType3(layout, *curved.last(), *s);
        break;
    }
    case 4:
        if (curved.size() == 4)
            LayoutType4(layout, curved);
        break;
    case 5:
        if (curved.size() == 2)
            LayoutType5(layout, *curved[0], *curved[1]);
        break;
    case 6:
    case 7: {
        // OrderThreeCurvedFolds reads three entries unchecked, and type 7 takes the first straight
        // fold, so both counts must hold here.
        if (curved.size() != 3 || (face.faceFoldType == 7 && straight.isEmpty()))
            break;
        const PFoldData *x = nullptr, *y = nullptr, *z = nullptr;
        OrderThreeCurvedFolds(curved, x, y, z);
        const bool ix = FoldCurvesIntoFace(model, face, *x);
        const bool iy = FoldCurvesIntoFace(model, face, *y);
        const bool iz = FoldCurvesIntoFace(model, face, *z);
        if (face.faceFoldType == 6)
            LayoutFaceThreeCurvedFolds(model, flatMesh, face, *x, ix, *y, iy, *z, iz, angleOffsets, creases);
        else
            LayoutFaceThreeCurvedFoldsAndStraight(model, flatMesh, face, *x, ix, *y, iy, *z, iz, *straight.first(),
                                                  angleOffsets, creases);
        break;
    }
    default:
        break;
    }
}

// The result points into the model's fold list, so it is valid only while that list is not
// changed. Fold indices out of range are skipped.
CurvedFaceFolds CollectCurvedFaceFolds(const Model& model, const PFaceData& face,
                                       const QHash<uint, float>& angleOffsets)
{
    CurvedFaceFolds out;
    const QVector<PFoldData>& folds = model.physicalFoldData.folds;
    for (int c : face.connectedFolds) {
        if (c < 0 || c >= folds.size())
            continue;
        const PFoldData& fold = folds[c];
        // More than two vertices make a fold curved; two or fewer make it straight.
        if (fold.foldIndexes.size() > 2) {
            out.curved.append(&fold);
            // The sum is compared exactly: an angle of 30 with an offset of -30 counts as open,
            // while a remainder of 0.001 counts as closed.
            out.closed = out.closed || LayoutTotalAngle(fold, angleOffsets) != 0.0f;
        } else {
            out.straight.append(&fold);
        }
    }
    return out;
}

const PFoldData* StraightFoldAcross(const PFoldData& curved, const QVector<const PFoldData*>& straight)
{
    // A lone straight fold is accepted whatever its direction. Among several, the first one
    // parallel to the curved fold is taken, and with none the result is null and the caller skips
    // the face.
    if (straight.size() == 1)
        return straight.first();
    for (const PFoldData* candidate : straight) {
        if (Parallel(curved, *candidate))
            return candidate;
    }
    return nullptr;
}

void OrderThreeCurvedFolds(const QVector<const PFoldData*>& curved, const PFoldData*& x, const PFoldData*& y,
                           const PFoldData*& z)
{
    // Starts by pairing folds 0 and 1 with 2 across, and this also stands when no two are
    // parallel. The tests below replace it when 0 and 2, or else 1 and 2, are parallel, so x and z
    // form the pair and y is the odd one.
    x = curved[0], y = curved[2], z = curved[1];
    if (Parallel(*curved[0], *curved[2]))
        x = curved[0], y = curved[1], z = curved[2];
    else if (Parallel(*curved[1], *curved[2]))
        x = curved[1], y = curved[0], z = curved[2];
}

void LayoutFaceThreeCurvedFolds(const Model& model, Mesh& flatMesh, const PFaceData& face, const PFoldData& X,
                                bool curvesIntoX, const PFoldData& Y, bool curvesIntoY, const PFoldData& Z,
                                bool curvesIntoZ, const QHash<uint, float>& angleOffsets,
                                const QVector<QVector<QVector3D>>& creases)
{
    FaceLayout layout{model, flatMesh, face, angleOffsets, creases};
    LayoutThree(layout, X, curvesIntoX, Y, curvesIntoY, Z, curvesIntoZ, nullptr);
}

void LayoutFaceThreeCurvedFoldsAndStraight(const Model& model, Mesh& flatMesh, const PFaceData& face,
                                           const PFoldData& X, bool curvesIntoX, const PFoldData& Y,
                                           bool curvesIntoY, const PFoldData& Z, bool curvesIntoZ,
                                           const PFoldData& S, const QHash<uint, float>& angleOffsets,
                                           const QVector<QVector<QVector3D>>& creases)
{
    FaceLayout layout{model, flatMesh, face, angleOffsets, creases};
    LayoutThree(layout, X, curvesIntoX, Y, curvesIntoY, Z, curvesIntoZ, &S);
}

// Returns a copy of the fold's crease bulging to the side its total angle asks for; the shared
// creases are not altered. An unknown edgeID or a missing crease gives an empty curve, which
// callers must expect.
QVector<QVector3D> BentFoldCurve(float foldAngle, const QVector<PFoldData>& folds, uint edgeID, bool curvesIntoFace,
                                 const QHash<uint, float>& angleOffsets, const QVector<QVector<QVector3D>>& creases)
{
    QVector<QVector3D> copy;
    for (int f = 0; f < folds.size(); ++f) {
        if (uint(folds[f].edgeID) == edgeID) {
            if (f < creases.size())
                copy = creases[f];
            break;
        }
    }
    SetCurveBulgeSide(copy, curvesIntoFace);
    // A negative total turns the bulge over: an angle of 20 with an offset of -50 makes -30, so a
    // crease curving into the face now bulges down.
    if (angleOffsets.value(edgeID, 0.0f) + foldAngle < 0.0f)
        SetCurveBulgeSide(copy, !curvesIntoFace);
    return copy;
}

void SetCurveBulgeSide(QVector<QVector3D>& curve, bool up)
{
    if (curve.size() <= 2)
        return;
    const float z0 = curve.first().z();
    // The two end points stay put, so creases still meet at their corners. Inner points on the
    // wrong side of the first one's height change sign: with the ends at 0 and up false, 3 becomes
    // -3.
    for (int i = 1; i + 1 < curve.size(); ++i) {
        const float z = curve[i].z();
        if ((z > z0 && !up) || (z < z0 && up))
            curve[i].setZ(-z);
    }
}

// Finds where the polyline crosses the plane square to its chord at fraction t. For (0,0,0),
// (5,0,2), (10,0,0) and t = 0.25 the plane is x = 2.5, which cuts the first segment halfway, at
// (2.5,0,1).
QVector3D CurveApex(const QVector<QVector3D>& polyline, float t)
{
    if (polyline.size() < 2)
        return QVector3D();
    const QVector3D first = polyline.first(), last = polyline.last();
    const QVector3D p = first + t * (last - first);
    // Near either end the exact end point is returned. A polyline whose ends coincide also leaves
    // here, before its zero chord would be used as a normal.
    if (PointsCoincide(p, first, kLayoutCoincide))
        return first;
    if (PointsCoincide(p, last, kLayoutCoincide))
        return last;
    const QVector3D n = (last - first).normalized();
    const Plane plane(n, p);
    for (int i = 1; i < polyline.size(); ++i) {
        const QVector3D a = polyline[i - 1], b = polyline[i];
        const float den = QVector3D::dotProduct(n, b - a);
        // A segment parallel to the plane has no single crossing, and dividing by 0 is avoided.
        if (den == 0.0f)
            continue;
        float s = (plane.dist - QVector3D::dotProduct(n, a)) / den;
        // Rounding can put a crossing at a joint just outside both neighbouring segments; snapping
        // to 0 or 1 keeps it from being missed.
        if (s >= -0.00001f && s <= 0.0f)
            s = 0.0f;
        if (s >= 1.0f && s <= 1.00001f)
            s = 1.0f;
        if (s >= 0.0f && s <= 1.0f)
            return a + s * (b - a);
    }
    // With no crossing, as for a t beyond the chord on a plain arc, the first point stands in.
    return first;
}

void OrientPolylineLike(const QVector<QVector3D>& reference, QVector<QVector3D>& polyline)
{
    if (reference.isEmpty() || polyline.isEmpty())
        return;
    // Compares only the polyline's first point with the two ends of the reference; on a tie the
    // order is kept.
    if ((polyline.first() - reference.first()).length() > (polyline.first() - reference.last()).length())
        std::reverse(polyline.begin(), polyline.end());
}

// Tells how far a point lies from the face's own edge of the fold (0) towards the opposite crease
// (1). With the opposite point 40 away and the vertex 10 away, the result is 0.25.
float CrossCurveFraction(float t, const QVector<QVector3D>& curve, const PFaceData& face, uint edgeID,
                         const QVector3D& point, const QVector3D& opposite, const Model& model)
{
    QVector<QVector3D> base;
    for (int index : face.baseFaceFoldIndexes.value(int(edgeID)))
        base.append(LayoutFlatPoint(model, index));
    // t is counted along the curve, so the base line must run the same way before it is read at t.
    OrientPolylineLike(curve, base);
    const QVector3D p = CurveApex(base, t);
    const float d = (opposite - p).length();
    if (d == 0.0f)
        return 0.0f;
    return std::max(0.0f, std::min(1.0f, (point - p).length() / d));
}

float SignedAngleDegrees(const QVector3D& a, const QVector3D& b)
{
    const double den = std::sqrt(double(a.lengthSquared()) * double(b.lengthSquared()));
    // A zero vector has no direction and counts as angle 0. The clamp below is needed because
    // rounding can push the cosine just past 1, where acos gives no number.
    double c = den > 0.0 ? double(QVector3D::dotProduct(a, b)) / den : 1.0;
    c = std::max(-1.0, std::min(1.0, c));
    float angle = float(std::acos(c) * 57.29577951308232);
    const QVector3D an = a.normalized(), bn = b.normalized();
    const QLineF l1(0, 0, 100.0 * an.x(), 100.0 * an.y());
    const QLineF l2(0, 0, 100.0 * bn.x(), 100.0 * bn.y());
    // The sign comes from the x-y projection alone. QLineF counts angles with y pointing down, so
    // from (1,0,0) to (0,1,0) it reports 270 and the result is -90; the other way round gives +90.
    if (l1.angleTo(l2) > 180.0)
        angle = -angle;
    return angle;
}

} // namespace ka

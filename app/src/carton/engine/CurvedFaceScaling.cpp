// Curved faces shrunk along their creases' chords as their folds close, so that a bent face does
// not grow along a crease that is longer than its chord; then the faces put back together.

#include "carton/engine/CurvedFold.h"

#include "carton/engine/CartonFold.h"
#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/core/Plane.h"

#include <QMatrix4x4>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Reads the die-line points, which the scaling leaves alone, so a crease's end points are the same
// in each pass. WorkingPoint reads flatMesh, which the passes move. Both give the origin for an
// index out of range.
QVector3D ScalingFlatPoint(const Model& model, int index)
{
    const QVector<QVector3D>& flat = model.physicsCartonMesh.vertices;
    return index >= 0 && index < flat.size() ? flat[index] : QVector3D();
}

QVector3D WorkingPoint(const Mesh& flatMesh, int index)
{
    return index >= 0 && index < flatMesh.vertices.size() ? flatMesh.vertices[index] : QVector3D();
}

QVector<QVector3D> WorkingPoints(const Mesh& flatMesh, const QVector<int>& indexes)
{
    QVector<QVector3D> points;
    for (int index : indexes)
        points.append(WorkingPoint(flatMesh, index));
    return points;
}

// The share of its length a crease keeps when fully closed: a chord of 95 under a crease of 100
// gives 0.95. A fold without a curve length gives 1, which the callers take as nothing to shrink.
float FoldRatio(const PFoldData& fold)
{
    return fold.curveLength > 0.0f ? fold.foldLength / fold.curveLength : 1.0f;
}

// A face without a list for the edge yields an empty one and so false. The lists must still hold
// flatMesh indexes, as they do before BuildFaceNodes converts them to face positions.
bool OnFold(const PFaceData& face, const PFoldData& fold, int vertex)
{
    return face.faceFoldIndexes.value(fold.edgeID).contains(vertex);
}

/// Turns the face by -theta about pivot, scales each point about the origin by its factor along x
/// (or, scaleY, along y), and turns it back.
void ShrinkAlongAxis(Mesh& flatMesh, const PFaceData& face, const QVector3D& pivot, float theta, bool scaleY,
                     bool boxCentre, const QVector<float>& factors)
{
    // QMatrix4x4 applies the last call first: the pivot goes to the origin, the turn follows, and
    // the pivot goes back. m3 below is the reverse of this, so a factor of 1 leaves a point in
    // place up to rounding.
    QMatrix4x4 m1;
    m1.translate(pivot);
    m1.rotate(-theta, 0.0f, 0.0f, 1.0f);
    m1.translate(-pivot);
    QVector<QVector3D> pts1;
    for (int index : face.faceIndexes)
        pts1.append(m1.map(WorkingPoint(flatMesh, index)));
    QVector3D origin;
    // Points level with the origin on the scaled axis do not move. The box centre draws the face
    // in from both ends alike; the first point keeps that vertex still and draws the others
    // towards it. The gaps this opens to neighbouring faces are closed later by
    // ReattachScaledFaces.
    if (boxCentre) {
        AABoundingBox box;
        for (const QVector3D& p : pts1)
            box.AddPoint(p);
        origin = box.valid ? box.Centre() : QVector3D();
    } else if (!pts1.isEmpty()) {
        origin = pts1.first();
    }
    QMatrix4x4 m3;
    m3.translate(pivot);
    m3.rotate(theta, 0.0f, 0.0f, 1.0f);
    m3.translate(-pivot);
    for (int i = 0; i < face.faceIndexes.size(); ++i) {
        const int index = face.faceIndexes[i];
        if (index < 0 || index >= flatMesh.vertices.size())
            continue;
        const float s = i < factors.size() ? factors[i] : 1.0f;
        QMatrix4x4 mi;
        mi.translate(origin);
        // With the origin at x = 10 and s = 0.95, a turned point at x = 110 goes to 10 + 100 *
        // 0.95 = 105. The other axis keeps factor 1.
        mi.scale(scaleY ? 1.0f : s, scaleY ? s : 1.0f, 1.0f);
        mi.translate(-origin);
        // Read from pts1, filled before the first write, so a vertex listed twice is not shrunk
        // twice.
        flatMesh.vertices[index] = m3.map(mi.map(pts1[i]));
    }
}

/// Shrinks the face along the fold's axis, or (across) at right angles to it: the fold is turned
/// onto x either way, and across scales in y.
void ShrinkAlongFold(Mesh& flatMesh, const PFaceData& face, const PFoldData& fold, bool across, bool boxCentre,
                     const QVector<float>& factors)
{
    const float theta = SignedAngleDegrees(fold.foldRotationNormal, QVector3D(1, 0, 0));
    ShrinkAlongAxis(flatMesh, face, fold.foldRotationPnt, theta, across, boxCentre, factors);
}

/// Factors blended from sNear at the reference fold to sFar at the opposite line, per face vertex;
/// vertices on the listed folds take their fixed factors.
struct BlendedFactors
{
    const Model& model;
    const Mesh& flatMesh;
    const PFaceData& face;

    QVector<float> Make(const PFoldData& reference, const QVector3D& b, const QVector3D& e,
                        QVector<QVector3D> opposite, float sNear, float sFar,
                        const QVector<QPair<const PFoldData*, float>>& fixed) const
    {
        const QVector<QVector3D> curve = WorkingPoints(flatMesh, face.faceFoldIndexes.value(reference.edgeID));
        // Both lines have to run the same way, else the chord fraction u would pick a point near
        // the wrong end of the opposite one. The parameter is a copy, so the caller's line keeps
        // its order.
        OrientPolylineLike(curve, opposite);
        const QVector3D n = (e - b).normalized();
        const Plane plane(n, b);
        const float length = (e - b).length();
        QVector<float> factors;
        for (int v : face.faceIndexes) {
            // -1 stands for no factor yet. A vertex on two of the listed folds takes the factor of
            // the one listed first.
            float factor = -1.0f;
            for (const auto& entry : fixed) {
                if (OnFold(face, *entry.first, v)) {
                    factor = entry.second;
                    break;
                }
            }
            if (factor < 0.0f) {
                const QVector3D p = WorkingPoint(flatMesh, v);
                const float d = plane.Distance(p);
                if (!std::isfinite(d) || length <= 0.0f) {
                    factor = 1.0f;
                } else {
                    // u is the vertex's place along the chord, clamped to its ends: on a chord of
                    // 80, d = 20 gives 0.25, d = -5 gives 0 and d = 90 gives 1.
                    const float u = std::max(0.0f, std::min(length, d)) / length;
                    const QVector3D q = CurveApex(opposite, u);
                    const float f = CrossCurveFraction(u, curve, face, uint(reference.edgeID), p, q, model);
                    // f runs from 0 at the reference crease to 1 at the opposite line: with sNear
                    // 0.9, sFar 1 and f = 0.25 the factor is 0.925.
                    factor = sNear + f * (sFar - sNear);
                }
            }
            factors.append(factor);
        }
        return factors;
    }
};

QVector3D FoldEnd(const Model& model, const PFoldData& fold, bool last)
{
    if (fold.foldIndexes.isEmpty())
        return QVector3D();
    return ScalingFlatPoint(model, last ? fold.foldIndexes.last() : fold.foldIndexes.first());
}

void ScaleType3(const Model& model, Mesh& flatMesh, PFaceData& face, const PFoldData& c, const PFoldData& s,
                const QHash<uint, float>& offsets)
{
    const float r = FoldRatio(c);
    // Both scales record the ratio of the fully closed fold, also when nothing moves; the vertices
    // take sc, the part of that shrink reached at the present angle.
    face.xScale = face.yScale = r;
    if (r == 1.0f)
        return;
    const QVector<int> onC = face.faceFoldIndexes.value(c.edgeID);
    if (onC.isEmpty() || s.foldIndexes.isEmpty())
        return;
    const BlendedFactors blend{model, flatMesh, face};
    const float sc = CurvedShrinkFactor(c, offsets);
    // The straight fold is held at 1 so that its edge keeps its length, and the shrink fades out
    // from the curved crease towards it.
    const QVector<float> factors =
        blend.Make(c, ScalingFlatPoint(model, onC.first()), ScalingFlatPoint(model, onC.last()),
                   {FoldEnd(model, s, false), FoldEnd(model, s, true)}, sc, 1.0f, {{&c, sc}, {&s, 1.0f}});
    ShrinkAlongFold(flatMesh, face, c, false, true, factors);
}

void ScaleType5(const Model& model, Mesh& flatMesh, PFaceData& face, const PFoldData& a, const PFoldData& b,
                const QHash<uint, float>& offsets)
{
    face.xScale = FoldRatio(a);
    face.yScale = FoldRatio(b);
    if (face.xScale == 1.0f && face.yScale == 1.0f)
        return;
    QVector<int> la = face.faceFoldIndexes.value(a.edgeID);
    QVector<int> lb = face.faceFoldIndexes.value(b.edgeID);
    if (la.isEmpty() || lb.isEmpty())
        return;
    // The three tests turn both lists to start at the vertex the creases share. With {1, 2, 3} and
    // {5, 4, 3}, reversing the first gives {3, 2, 1}, reversing the second gives {3, 4, 5}, and
    // the last test finds them matched. Creases with no common end go on in the order left here.
    if (la.first() != lb.first())
        std::reverse(la.begin(), la.end());
    if (la.first() != lb.first())
        std::reverse(lb.begin(), lb.end());
    if (la.first() != lb.first())
        std::reverse(la.begin(), la.end());
    const QVector3D k = ScalingFlatPoint(model, la.first());
    const QVector3D m = (ScalingFlatPoint(model, la.last()) + ScalingFlatPoint(model, lb.last())) * 0.5f;
    // From the shared corner into the face, so that the face's points lie at positive distances
    // and take the blend (pointing out of the face, every point but the creases' kept factor 1
    // and the face was sheared).
    const QVector3D n = (m - k).normalized();
    const float theta = SignedAngleDegrees(n, QVector3D(1, 0, 0));
    const Plane plane(n, k);
    const float length = (m - k).length();
    const float sa = CurvedShrinkFactor(a, offsets), sb = CurvedShrinkFactor(b, offsets);
    const QVector<QVector3D> pa = WorkingPoints(flatMesh, la), pb = WorkingPoints(flatMesh, lb);
    QVector<float> factors;
    for (int v : face.faceIndexes) {
        if (la.contains(v)) {
            factors.append(sa);
            continue;
        }
        if (lb.contains(v)) {
            factors.append(sb);
            continue;
        }
        const QVector3D p = WorkingPoint(flatMesh, v);
        const float d = plane.Distance(p);
        // Written as a negated test so that a distance that is not a number also ends here with
        // factor 1, together with points level with the corner or behind it.
        if (!(d > 0.0f) || length <= 0.0f) {
            factors.append(1.0f);
            continue;
        }
        const float u = d / length;
        const QVector3D q = CurveApex(pb, u);
        const float f = CrossCurveFraction(u, pa, face, uint(a.edgeID), p, q, model);
        factors.append(sa + f * (sb - sa));
    }
    ShrinkAlongAxis(flatMesh, face, a.foldRotationPnt, theta, false, false, factors);
}

/// Pass 1 of types 6 and 7: along X, blended from X to Z.
void ScaleThreeFirstPass(const Model& model, Mesh& flatMesh, PFaceData& face, const PFoldData& X,
                         const PFoldData& Z, const QHash<uint, float>& offsets)
{
    const BlendedFactors blend{model, flatMesh, face};
    const float sx = CurvedShrinkFactor(X, offsets), sz = CurvedShrinkFactor(Z, offsets);
    QVector<QVector3D> opposite;
    for (int index : Z.foldIndexes)
        opposite.append(ScalingFlatPoint(model, index));
    // Both creases are fixed at their own factors and the face between them blends: sx = 0.9 and
    // sz = 0.96 give 0.93 halfway across.
    const QVector<float> factors = blend.Make(X, FoldEnd(model, X, false), FoldEnd(model, X, true), opposite, sx,
                                              sz, {{&X, sx}, {&Z, sz}});
    ShrinkAlongFold(flatMesh, face, X, false, false, factors);
}

} // namespace

float CurvedShrinkFactor(const PFoldData& fold, const QHash<uint, float>& angleOffsets)
{
    // The offset is added before the sign is dropped, so 30 with an offset of -30 counts as open.
    // For a ratio of 0.9, 45 degrees gives closing 0.5 and a factor of 0.95; -120 degrees gives
    // closing 1 and a factor of 0.9.
    const float total = std::fabs(fold.angle + angleOffsets.value(uint(fold.edgeID), 0.0f));
    const float closing = total < 90.0f ? total / 90.0f : 1.0f;
    return 1.0f - (1.0f - FoldRatio(fold)) * closing;
}

void ScaleCurvedFace(Model& model, Mesh& flatMesh, PFaceData& face, const QHash<uint, float>& angleOffsets)
{
    if (face.numCurveFolds == 0 || face.connectedFolds.isEmpty())
        return;
    const CurvedFaceFolds folds = CollectCurvedFaceFolds(model, face, angleOffsets);
    const QVector<const PFoldData*>& curved = folds.curved;
    const QVector<const PFoldData*>& straight = folds.straight;
    // A face that stops here keeps its points and its old scales; the cases below rely on
    // curved.last() being there.
    if (!folds.closed || curved.isEmpty())
        return;
    switch (face.faceFoldType) {
    case 1: {
        const PFoldData& f = *curved.last();
        face.xScale = face.yScale = FoldRatio(f);
        if (face.xScale == 1.0f)
            return;
        ShrinkAlongFold(flatMesh, face, f, false, false,
                        QVector<float>(face.faceIndexes.size(), CurvedShrinkFactor(f, angleOffsets)));
        return;
    }
    case 2:
        if (curved.size() == 2)
            ScaleFaceTwoCurvedFolds(model, flatMesh, face, *curved[0], *curved[1], angleOffsets);
        return;
    case 3: {
        if (const PFoldData* s = StraightFoldAcross(*curved.last(), straight))
            ScaleType3(model, flatMesh, face, *curved.last(), *s, angleOffsets);
        return;
    }
    case 4:
        if (curved.size() == 4) {
            // The pairs are first with third and second with fourth in connected order, and the
            // second call works on points the first has already moved.
            ScaleFaceTwoCurvedFolds(model, flatMesh, face, *curved[0], *curved[2], angleOffsets);
            ScaleFaceTwoCurvedFolds(model, flatMesh, face, *curved[1], *curved[3], angleOffsets);
        }
        return;
    case 5:
        if (curved.size() == 2)
            ScaleType5(model, flatMesh, face, *curved[0], *curved[1], angleOffsets);
        return;
    case 6:
    case 7: {
        if (curved.size() != 3 || (face.faceFoldType == 7 && straight.isEmpty()))
            return;
        const PFoldData *x = nullptr, *y = nullptr, *z = nullptr;
        OrderThreeCurvedFolds(curved, x, y, z);
        if (face.faceFoldType == 6)
            ScaleFaceThreeCurvedFolds(model, flatMesh, face, *x, *y, *z, angleOffsets);
        else
            ScaleFaceThreeCurvedFoldsAndStraight(model, flatMesh, face, *x, *y, *z, *straight.first(), angleOffsets);
        return;
    }
    default:
        return;
    }
}

void ScaleFaceTwoCurvedFolds(const Model& model, Mesh& flatMesh, PFaceData& face, const PFoldData& A,
                             const PFoldData& B, const QHash<uint, float>& angleOffsets)
{
    face.xScale = FoldRatio(A);
    face.yScale = FoldRatio(B);
    if (face.xScale == 1.0f && face.yScale == 1.0f)
        return;
    const float sa = CurvedShrinkFactor(A, angleOffsets);
    // With equal stored angles the near and far factors are the same, so the blend has no effect
    // and the face shrinks evenly, even if B's own ratio or offset differs.
    const float sb = A.angle == B.angle ? sa : CurvedShrinkFactor(B, angleOffsets);
    QVector<QVector3D> opposite;
    for (int index : B.foldIndexes)
        opposite.append(ScalingFlatPoint(model, index));
    const BlendedFactors blend{model, flatMesh, face};
    const QVector<float> factors = blend.Make(A, FoldEnd(model, A, false), FoldEnd(model, A, true), opposite, sa,
                                              sb, {{&A, sa}, {&B, sb}});
    ShrinkAlongFold(flatMesh, face, A, false, false, factors);
}

void ScaleFaceThreeCurvedFolds(const Model& model, Mesh& flatMesh, PFaceData& face, const PFoldData& X,
                               const PFoldData& Y, const PFoldData& Z, const QHash<uint, float>& angleOffsets)
{
    face.xScale = std::min(FoldRatio(X), FoldRatio(Y));
    face.yScale = FoldRatio(Z);
    if (FoldRatio(X) == 1.0f && FoldRatio(Y) == 1.0f && FoldRatio(Z) == 1.0f)
        return;
    ScaleThreeFirstPass(model, flatMesh, face, X, Z, angleOffsets);
    // Y runs across X and Z: its shrink is at right angles to X's axis (along X's axis the face
    // would shrink twice and never along Y).
    ShrinkAlongFold(flatMesh, face, X, true, false,
                    QVector<float>(face.faceIndexes.size(), CurvedShrinkFactor(Y, angleOffsets)));
}

void ScaleFaceThreeCurvedFoldsAndStraight(const Model& model, Mesh& flatMesh, PFaceData& face, const PFoldData& X,
                                          const PFoldData& Y, const PFoldData& Z, const PFoldData& S,
                                          const QHash<uint, float>& angleOffsets)
{
    face.xScale = std::min(FoldRatio(X), FoldRatio(Y));
    face.yScale = std::min(FoldRatio(Z), 1.0f);
    if (FoldRatio(X) == 1.0f && FoldRatio(Y) == 1.0f && FoldRatio(Z) == 1.0f)
        return;
    // The face's points along S before pass 1 moves them.
    const QVector<QVector3D> alongS = WorkingPoints(flatMesh, face.faceFoldIndexes.value(S.edgeID));
    ScaleThreeFirstPass(model, flatMesh, face, X, Z, angleOffsets);
    const BlendedFactors blend{model, flatMesh, face};
    const float sy = CurvedShrinkFactor(Y, angleOffsets);
    // S is held at 1, so this pass leaves the points of the straight edge where they are and fades
    // Y's shrink out towards them. Y's chord comes from the die-line, while the vertices are read
    // from flatMesh as pass 1 left them.
    const QVector<float> factors = blend.Make(Y, FoldEnd(model, Y, false), FoldEnd(model, Y, true), alongS, sy,
                                              1.0f, {{&Y, sy}, {&S, 1.0f}});
    // Across X's axis, along Y's (as for three curved folds).
    ShrinkAlongFold(flatMesh, face, X, true, false, factors);
}

void ReattachScaledFaces(int faceIndex, QVector<int>& visitedFaces, QVector<int>& visitedFolds, Mesh& flatMesh,
                         Model& model)
{
    PhysicalFoldData& data = model.physicalFoldData;
    if (faceIndex < 0 || faceIndex >= data.faces.size() || visitedFaces.contains(faceIndex))
        return;
    visitedFaces.append(faceIndex);
    const PFaceData parent = data.faces[faceIndex];
    QVector<int> children;
    for (int g : parent.connectedFolds) {
        if (g < 0 || g >= data.folds.size() || visitedFolds.contains(g))
            continue;
        int other = -1;
        for (int j = 0; j < data.faces.size(); ++j) {
            if (data.faces[j].faceID != parent.faceID && data.faces[j].connectedFolds.contains(g)) {
                other = j;
                break;
            }
        }
        if (other < 0)
            continue;
        children.append(other);
        PFoldData& fold = data.folds[g];
        // Each face has its own list for the fold, and after scaling by different factors the two
        // edges may lie apart; the steps below close that gap.
        const QVector<QVector3D> pList = WorkingPoints(flatMesh, parent.faceFoldIndexes.value(fold.edgeID));
        const QVector<QVector3D> qList = WorkingPoints(flatMesh, data.faces[other].faceFoldIndexes.value(fold.edgeID));
        if (!pList.isEmpty() && !qList.isEmpty()) {
            const QVector3D mP = pList.first() + (pList.last() - pList.first()) * 0.5f;
            const QVector3D mQ = qList.first() + (qList.last() - qList.first()) * 0.5f;
            const QVector3D dP = (pList.last() - pList.first()).normalized();
            // Taken from last to first, against dP: the lists of two faces on one fold are
            // expected to run in opposite directions, so that edges already in line give theta 0.
            const QVector3D dQ = (qList.first() - qList.last()).normalized();
            const float theta = SignedAngleDegrees(dQ, dP);
            // Midpoints within 0.001 of each other leave the neighbour untouched, the turn
            // included.
            if (!PointsCoincide(mP, mQ, 0.001f)) {
                const QVector<int>& moved = data.faces[other].faceIndexes;
                if (theta != 0.0f) {
                    QMatrix4x4 turn;
                    // The turn is about mQ, which therefore stays where it is, and the shift
                    // worked out from the old mQ still fits afterwards.
                    turn.translate(mQ);
                    turn.rotate(-theta, 0.0f, 0.0f, 1.0f);
                    turn.translate(-mQ);
                    for (int index : moved) {
                        if (index >= 0 && index < flatMesh.vertices.size())
                            flatMesh.vertices[index] = turn.map(flatMesh.vertices[index]);
                    }
                }
                // The z part is 0, so the heights in flatMesh are kept.
                const QVector3D shift(mP.x() - mQ.x(), mP.y() - mQ.y(), 0.0f);
                if (mQ != mP) {
                    for (int index : moved) {
                        if (index >= 0 && index < flatMesh.vertices.size())
                            flatMesh.vertices[index] += shift;
                    }
                }
            }
        }
        if (!fold.foldIndexes.isEmpty()) {
            // The axis is read after the move: ends at (0, 0, 0) and (100, 0, 0) give the point
            // (50, 0, 0) and the direction (1, 0, 0). BuildFaceNodes copies both into the fold's
            // modifier, so this has to come before it.
            const QVector3D first = WorkingPoint(flatMesh, fold.foldIndexes.first());
            const QVector3D last = WorkingPoint(flatMesh, fold.foldIndexes.last());
            fold.foldRotationPnt = first + (last - first) * 0.5f;
            fold.foldRotationNormal = (last - first).normalized();
        }
        visitedFolds.append(g);
    }
    // The direct neighbours are placed first, then each attaches its own. A move touches the
    // points of one face alone, so faces further out stay behind until the recursion reaches the
    // face they hang on.
    for (int child : children)
        ReattachScaledFaces(child, visitedFaces, visitedFolds, flatMesh, model);
}

} // namespace ka

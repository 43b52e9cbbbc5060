/*
 * Cuts a model's triangles with a plane, links the cuts into one chain and samples points along
 * it. SliceModel yields one face cut per crossed triangle; BuildSliceChain picks the cut nearest a
 * point as seed and grows the chain both ways over shared mesh edges. The finished chain is then
 * read, unchanged, by IntersectChainWithPlanes, which looks for given planes, or by the two walks,
 * which step off equal lengths. All three start at the seed and use the closures found at the
 * chain's ends to carry on round a closed outline.
 */
#include "geometry/SliceChain.h"

#include "geometry/primitives/Intersection.h"
#include "model/Model.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// A squared distance: the seed's segment must pass within 0.5 of the wanted texture coordinate.
constexpr float kSliceSeedTextureReach = 0.25f;
// Squared as well: an end closes onto a cut less than 0.25 away.
constexpr float kSliceClosureReach = 0.0625f;

// The box around the points where the plane crosses the twelve edges of box.
AABoundingBox SlicePlaneBox(const AABoundingBox& box, const Plane& plane)
{
    AABoundingBox result;
    if (!box.valid)
        return result;
    QVector3D corners[8];
    for (int i = 0; i < 8; ++i) {
        corners[i] = QVector3D(i & 1 ? box.maxima.x() : box.minima.x(), i & 2 ? box.maxima.y() : box.minima.y(),
                               i & 4 ? box.maxima.z() : box.minima.z());
    }
    for (int i = 0; i < 8; ++i) {
        // Each set bit of a corner number picks the maximum on one axis. Going only from a clear
        // bit to a set one visits each edge once: corner 5 contributes just the edge to corner 7.
        for (int bit : {1, 2, 4}) {
            if (i & bit)
                continue;
            const QVector3D& a = corners[i];
            const QVector3D& b = corners[i | bit];
            float t = 0.0f;
            if (IntersectSegmentPlane(a, b, plane, t))
                result.AddPoint(a + (b - a) * t);
        }
    }
    // When the plane is parallel to a side of the box, the crossing points share one coordinate
    // and their box would have no thickness.
    result.Inflate(1.0f);
    return result;
}

float SliceSegmentDistanceSquared(const QVector3D& a, const QVector3D& b, const QVector3D& p)
{
    QVector3D closest;
    ClosestPointOnSegment(a, b, p, closest);
    return (closest - p).lengthSquared();
}

// Lifts a texture coordinate to z = 0 so that the 3D segment distance can measure in texture space
// too.
QVector3D SliceTexturePoint(const QVector2D& uv)
{
    return QVector3D(uv.x(), uv.y(), 0.0f);
}

// The order of the pair matters: (3, 7) and (7, 3) get different keys, and Find depends on that to
// tell the two directions of an edge apart.
quint64 SlicePairKey(int first, int second)
{
    return quint64(quint32(first)) << 32 | quint32(second);
}

// The face cuts of a slice that no chain holds yet, looked up by the pair of their first or last
// crossing. A search answers what a scan of the remaining cuts in slice order would: the first
// cut whose first or last crossing matches, its first crossing checked before its last.
class SlicePool
{
public:
    // The pool keeps a reference to slice, which must outlive it. The seed, given as taken, and
    // cuts without crossings are marked used from the start. Cuts are filed in ascending order, so
    // the first unused entry of a list is also the earliest in the slice.
    SlicePool(const QList<FaceCut>& slice, int taken) : m_slice(slice), m_used(slice.size(), false)
    {
        m_used[taken] = true;
        for (int i = 0; i < slice.size(); ++i) {
            const QList<SliceCrossing>& crossings = slice[i].crossings;
            if (crossings.isEmpty()) {
                m_used[i] = true;
                continue;
            }
            m_byFirst[SlicePairKey(crossings.first().first, crossings.first().second)].cuts.append(i);
            m_byLast[SlicePairKey(crossings.last().first, crossings.last().second)].cuts.append(i);
        }
    }

    /// The cut that continues a chain ending in the crossing end (it crossed the same edge the
    /// other way round); firstMatched tells which of its crossings matched. -1 when none.
    int Find(const SliceCrossing& end, bool& firstMatched)
    {
        // Neighbouring triangles of consistent winding run along their shared edge in opposite
        // directions, so the partner of crossing (3, 7) is filed as (7, 3).
        const quint64 key = SlicePairKey(end.second, end.first);
        const int byFirst = Earliest(m_byFirst, key);
        const int byLast = Earliest(m_byLast, key);
        if (byFirst < 0 && byLast < 0)
            return -1;
        // The lower slice index wins, and a tie goes to the first crossing. With byFirst 4 and
        // byLast 2, cut 2 is returned and firstMatched is false.
        firstMatched = byFirst >= 0 && (byLast < 0 || byFirst <= byLast);
        return firstMatched ? byFirst : byLast;
    }

    FaceCut Take(int index)
    {
        // Marking the cut keeps it from entering the chain twice, which also guarantees that the
        // growing loop ends.
        m_used[index] = true;
        return m_slice[index];
    }

private:
    struct Entry
    {
        QVector<int> cuts;
        int head = 0;
    };

    int Earliest(QHash<quint64, Entry>& index, quint64 key)
    {
        const auto it = index.find(key);
        if (it == index.end())
            return -1;
        Entry& entry = it.value();
        // Used flags are never cleared, so head can move on for good and each entry is skipped at
        // most once over all searches.
        while (entry.head < entry.cuts.size() && m_used[entry.cuts[entry.head]])
            ++entry.head;
        return entry.head < entry.cuts.size() ? entry.cuts[entry.head] : -1;
    }

    const QList<FaceCut>& m_slice;
    QVector<bool> m_used;
    QHash<quint64, Entry> m_byFirst;
    QHash<quint64, Entry> m_byLast;
};

// Works on its own copy and swaps only the order of the crossings. The vertex pair inside each
// crossing keeps the winding of its triangle, which the next pool search needs.
FaceCut SliceReversed(FaceCut cut)
{
    std::reverse(cut.crossings.begin(), cut.crossings.end());
    return cut;
}

SliceChain SliceBuildChain(const QList<FaceCut>& slice, const QVector3D& point, const QVector2D* uv)
{
    SliceChain chain;
    int seed = -1;
    // Cuts at a squared distance of 999999 or more, about 1000 units, cannot become the seed. On
    // equal distances the earlier cut stays.
    float best = 999999.0f;
    for (int i = 0; i < slice.size(); ++i) {
        const FaceCut& cut = slice[i];
        if (cut.crossings.isEmpty())
            continue;
        const SliceCrossing& a = cut.crossings.first();
        const SliceCrossing& b = cut.crossings.last();
        const float distance = SliceSegmentDistanceSquared(a.position, b.position, point);
        if (uv && SliceSegmentDistanceSquared(SliceTexturePoint(a.textureCoordinate),
                                              SliceTexturePoint(b.textureCoordinate),
                                              SliceTexturePoint(*uv)) > kSliceSeedTextureReach)
            continue;
        if (distance < best) {
            best = distance;
            seed = i;
        }
    }
    if (seed < 0)
        return chain;

    chain.cuts.append(slice[seed]);
    chain.seedIndex = 0;
    SlicePool pool(slice, seed);
    bool grew = true;
    // Each turn tries to add one cut at either end, and the loop stops once neither end finds a
    // partner. On a closed outline the two ends use up the cuts between them and then find nothing
    // left.
    while (grew) {
        grew = false;
        bool firstMatched = false;
        int found = pool.Find(chain.cuts.first().crossings.first(), firstMatched);
        if (found >= 0) {
            const FaceCut cut = pool.Take(found);
            // The matching crossing must come last in a prepended cut, next to the old front. For
            // the front crossing (3, 7), a cut with crossings (7, 3) and (3, 9) matches by its
            // first, so it is reversed and (3, 9) becomes the new front.
            chain.cuts.prepend(firstMatched ? SliceReversed(cut) : cut);
            // Every prepended cut shifts the seed by one place.
            ++chain.seedIndex;
            grew = true;
        }
        found = pool.Find(chain.cuts.last().crossings.last(), firstMatched);
        if (found >= 0) {
            const FaceCut cut = pool.Take(found);
            chain.cuts.append(firstMatched ? cut : SliceReversed(cut));
            grew = true;
        }
    }
    const int n = chain.cuts.size();
    // The closures store positions in the chain, so they can be looked up only once nothing more
    // will be prepended.
    chain.front = FindChainClosure(chain, 0, 0);
    chain.back = FindChainClosure(chain, n - 1, 1);
    return chain;
}

// The point at t of a face cut's segment.
ChainSample SliceSampleOn(const FaceCut& cut, float t)
{
    const SliceCrossing& a = cut.crossings.first();
    const SliceCrossing& b = cut.crossings.last();
    ChainSample sample;
    sample.position = a.position + (b.position - a.position) * t;
    sample.textureCoordinate = a.textureCoordinate + (b.textureCoordinate - a.textureCoordinate) * t;
    sample.found = true;
    return sample;
}

bool SliceCrossesPlane(const FaceCut& cut, const Plane& plane, float& t)
{
    return IntersectSegmentPlane(cut.crossings.first().position, cut.crossings.last().position, plane, t);
}

// One point of a walk. found is false for a filler that stands for a length the chain did not
// reach.
struct SliceWalkPoint
{
    QVector3D position;
    QVector3D direction;
    QVector2D textureCoordinate;
    bool found = true;
};

// One side of a walk from S along the chain, towards its front (forward false) or its back.
QVector<SliceWalkPoint> SliceWalkSide(const SliceChain& chain, const ChainSample& start, int sideCount, float step,
                                      bool odd, bool forward, bool samples)
{
    QVector<SliceWalkPoint> points;
    const int n = chain.cuts.size();
    QVector3D position = start.position;
    QVector2D uv = start.textureCoordinate;
    QVector3D direction;
    bool directionKnown = false;
    // With an odd count the start is itself a point and the next lies a full step away. With an
    // even count the start falls midway between two points, half a step from each.
    float remaining = odd ? step : step / 2;
    if (odd)
        points.append({position, direction, uv, true});
    int cut = chain.seedIndex;
    // Pieces walked since the last point: bounds a walk round a closed chain of no length.
    int idle = 0;
    const int idleLimit = 2 * n + 4;
    while (points.size() < sideCount) {
        if (cut < 0 || cut >= n || idle > idleLimit) {
            const ChainClosure& closure = forward ? chain.back : chain.front;
            // Past the end of the chain the walk jumps to the closure point and goes on from
            // inside that cut. Without a closure, or after too many pieces without a point, the
            // rest of the side is filled up below.
            if (closure.found && idle <= idleLimit) {
                position = closure.position;
                uv = closure.textureCoordinate;
                cut = closure.index;
                ++idle;
                continue;
            }
            // For samples, the points that were not reached are marked as not found, except the
            // last, which takes the place where the walk stopped. For a path, all of them repeat
            // that place.
            if (samples) {
                while (points.size() < sideCount - 1)
                    points.append({QVector3D(), direction, QVector2D(), false});
            }
            while (points.size() < sideCount)
                points.append({position, direction, uv, true});
            break;
        }
        const SliceCrossing& target = forward ? chain.cuts[cut].crossings.last() : chain.cuts[cut].crossings.first();
        const QVector3D piece = target.position - position;
        const float distance = piece.length();
        if (distance > 0.0f) {
            direction = piece / distance;
            // The start point was added before any direction was known, so it gets that of the
            // first piece with a length.
            if (!directionKnown && odd)
                points[0].direction = direction;
            directionKnown = true;
        }
        // The cut is not advanced here, so one piece can hold several points. With a step of 2 and
        // a piece of 5, points fall at 2 and 4, and the 1 left over counts towards the next point.
        if (remaining <= distance) {
            const float f = distance > 0.0f ? remaining / distance : 0.0f;
            position += piece * f;
            uv += (target.textureCoordinate - uv) * f;
            points.append({position, direction, uv, true});
            remaining = step;
            idle = 0;
        } else {
            position = target.position;
            uv = target.textureCoordinate;
            remaining -= distance;
            cut += forward ? 1 : -1;
            ++idle;
        }
    }
    return points;
}

// The two sides of a walk joined into count points running along the start plane's normal.
QVector<SliceWalkPoint> SliceWalk(float length, const SliceChain& chain, const Plane& startPlane, int count,
                                  bool samples)
{
    QVector<SliceWalkPoint> result;
    if (count <= 0 || chain.seedIndex < 0 || chain.seedIndex >= chain.cuts.size())
        return result;
    const FaceCut& seed = chain.cuts[chain.seedIndex];
    float t = 0.0f;
    SliceCrossesPlane(seed, startPlane, t);
    // A parameter that is not finite would spoil every position after it; the walk then starts at
    // the seed's first crossing.
    if (!std::isfinite(t))
        t = 0.0f;
    const ChainSample start = SliceSampleOn(seed, t);

    // count points spanning length lie length / (count - 1) apart.
    const float step = count > 1 ? length / float(count - 1) : length;
    const bool odd = count % 2 == 1;
    // For length 10 and count 5 the step is 2.5 and each side holds the start, 2.5 and 5; the
    // start is dropped from one side when they are joined. For count 4 each side holds two points,
    // at 1.67 and 5.
    const int sideCount = (count + 1) / 2;
    const QVector<SliceWalkPoint> backward = SliceWalkSide(chain, start, sideCount, step, odd, false, samples);
    const QVector<SliceWalkPoint> forward = SliceWalkSide(chain, start, sideCount, step, odd, true, samples);

    // The chain's own direction is arbitrary, so the backward side is compared with the plane's
    // normal. If it runs along the normal it has to come last, and the forward side is laid out
    // first.
    QVector3D test = backward[0].direction;
    if (samples && backward.size() > 1 && backward[0].found && backward[1].found &&
        backward[1].position != backward[0].position)
        test = backward[1].position - backward[0].position;
    const bool forwardFirst = QVector3D::dotProduct(test, startPlane.normal) > 0.0f;
    const QVector<SliceWalkPoint>& first = forwardFirst ? forward : backward;
    const QVector<SliceWalkPoint>& second = forwardFirst ? backward : forward;
    for (int i = first.size() - 1; i >= (odd ? 1 : 0); --i) {
        SliceWalkPoint p = first[i];
        // This side was walked away from the start but is now read towards it, so its directions
        // are turned to keep the whole run pointing one way.
        p.direction = -p.direction;
        result.append(p);
    }
    result += second;
    return result;
}

} // namespace

QList<FaceCut> SliceModel(Model& model, const QVector<int>& nodeIds, const AABoundingBox& modelBox,
                          const Plane& plane, const QMatrix4x4& frame, const QHash<int, QMatrix4x4>& worldTransforms)
{
    QList<FaceCut> slice;
    // The transpose serves as the inverse, which requires frame to be a pure rotation.
    const QMatrix4x4 toWorld = frame.transposed();
    const QVector3D normal = toWorld.mapVector(plane.normal);
    const QVector3D point = toWorld.mapVector(plane.normal * plane.dist);
    const Plane worldPlane(normal, QVector3D::dotProduct(normal, point));
    Model::FaceLists lists;
    model.CollectWorldGeometry(SlicePlaneBox(modelBox, worldPlane), nodeIds, Model::NoOverrides(), lists, true);

    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        const int meshIndex = model.MeshIndexFromId(it.key().first);
        if (meshIndex < 0)
            continue;
        const Mesh& mesh = model.meshes[meshIndex];
        // Crossings interpolate texture coordinates, so a mesh without one per vertex in its first
        // channel is left out.
        if (mesh.textureCoords.isEmpty() || mesh.textureCoords[0].size() != mesh.vertices.size())
            continue;
        const QVector<QVector3D>& coords = mesh.textureCoords[0];
        // Vertices go from mesh to world to frame, so plane and all resulting positions are in
        // frame coordinates. An id absent from worldTransforms yields the identity matrix.
        const QMatrix4x4 toFrame = frame * worldTransforms.value(it.key().second);
        const uint vertexCount = uint(mesh.vertices.size());
        for (int face : it.value()) {
            const uint* idx = mesh.faces.Face(face);
            if (!idx || mesh.faces.FaceVertexCount(face) != 3 || idx[0] >= vertexCount || idx[1] >= vertexCount ||
                idx[2] >= vertexCount)
                continue;
            QVector3D p[3];
            QVector2D uv[3];
            float d[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = toFrame * mesh.vertices[int(idx[k])];
                uv[k] = coords[int(idx[k])].toVector2D();
                d[k] = plane.Distance(p[k]);
            }
            // A vertex exactly on the plane counts as lying on its positive side, so that every
            // crossing is an edge that the neighbouring triangle crosses too. Crossings at a
            // vertex, linked to any cut through that vertex, would let a plane that runs along
            // mesh edges (through a column of vertices, as through the front of a can) give a
            // chain that doubles back on itself.
            FaceCut cut;
            cut.face = face;
            for (int i = 0; i < 3; ++i) {
                const int j = (i + 1) % 3;
                // Going round three corners, the side changes either never or exactly twice, so a
                // cut has two crossings or is not kept.
                if ((d[i] < 0.0f) == (d[j] < 0.0f))
                    continue;
                // The sides differ, so the divisor cannot be zero. Distances of -1 and 3 give t =
                // 0.25, a quarter of the way from corner i to corner j.
                const float t = d[i] / (d[i] - d[j]);
                cut.crossings.append(
                    {p[i] + (p[j] - p[i]) * t, uv[i] + (uv[j] - uv[i]) * t, int(idx[i]), int(idx[j])});
            }
            if (!cut.crossings.isEmpty())
                slice.append(cut);
        }
    }
    return slice;
}

SliceChain BuildSliceChain(const QList<FaceCut>& slice, const QVector3D& point)
{
    return SliceBuildChain(slice, point, nullptr);
}

// The texture coordinate separates parts of the slice that lie close in space but far apart in the
// texture; if no cut is near enough to it, the chain has no cuts.
SliceChain BuildSliceChain(const QList<FaceCut>& slice, const QVector3D& point, const QVector2D& textureCoordinate)
{
    return SliceBuildChain(slice, point, &textureCoordinate);
}

// Looks for the place where an end of the chain meets its opposite half again, by distance and not
// by shared edges. This also closes outlines whose mesh has a seam with doubled vertices. end 0
// tests the front's first crossing, end 1 the back's last.
ChainClosure FindChainClosure(const SliceChain& chain, int endIndex, int end)
{
    ChainClosure closure;
    const int n = chain.cuts.size();
    if (n == 0)
        return closure;
    const QVector3D e = end == 0 ? chain.cuts.first().crossings.first().position
                                 : chain.cuts.last().crossings.last().position;
    float best = kSliceClosureReach;
    int found = -1;
    const int middle = n / 2;
    const auto consider = [&](int i) {
        if (i == endIndex)
            return;
        const FaceCut& cut = chain.cuts[i];
        const float distance =
            SliceSegmentDistanceSquared(cut.crossings.first().position, cut.crossings.last().position, e);
        if (distance < best) {
            best = distance;
            found = i;
        }
    };
    if (end == 0) {
        for (int i = n - 1; i > middle; --i)
            consider(i);
    } else {
        for (int i = 0; i < middle; ++i)
            consider(i);
    }
    // A cut within three places of the end is just its neighbourhood, not a closure. With four
    // cuts or fewer, the ends passed by SliceBuildChain therefore never close.
    if (found < 0 || std::abs(found - endIndex) <= 3)
        return closure;

    const FaceCut& cut = chain.cuts[found];
    const QVector3D a = cut.crossings.first().position;
    const QVector3D b = cut.crossings.last().position;
    const float lengthSquared = (b - a).lengthSquared();
    // Projects the end onto the found cut and clamps it to the segment; a cut of no length uses
    // its first crossing.
    const float t = lengthSquared > 0.0f ? std::clamp(QVector3D::dotProduct(e - a, b - a) / lengthSquared, 0.0f, 1.0f)
                                         : 0.0f;
    const ChainSample at = SliceSampleOn(cut, t);
    closure.position = at.position;
    closure.textureCoordinate = at.textureCoordinate;
    closure.index = found;
    closure.found = true;
    return closure;
}

// Returns one sample per plane, in the order of planes. Two cursors move outwards from the seed,
// so among several crossings one few cuts away from the seed is preferred, with the backward
// cursor tested first.
QVector<ChainSample> IntersectChainWithPlanes(const SliceChain& chain, const QVector<Plane>& planes)
{
    QVector<ChainSample> samples;
    samples.reserve(planes.size());
    const int n = chain.cuts.size();
    for (const Plane& plane : planes) {
        ChainSample sample;
        if (chain.seedIndex >= 0 && chain.seedIndex < n) {
            int back = chain.seedIndex;
            int forward = chain.seedIndex;
            int steps = 0;
            while (steps < n && !sample.found) {
                float t = 0.0f;
                int tested = 0;
                if (back >= 0) {
                    ++tested;
                    if (SliceCrossesPlane(chain.cuts[back], plane, t))
                        sample = SliceSampleOn(chain.cuts[back], t);
                }
                // One cut under both cursors is tested and counted once.
                if (!sample.found && forward < n && forward != back) {
                    ++tested;
                    if (SliceCrossesPlane(chain.cuts[forward], plane, t))
                        sample = SliceSampleOn(chain.cuts[forward], t);
                }
                if (tested == 0)
                    break;
                // Counting tested cuts bounds the search, as the cursors could otherwise circle a
                // closed chain forever.
                steps += tested;
                --back;
                ++forward;
                if (back < 0 && chain.front.found)
                    back = chain.front.index;
                if (forward >= n && chain.back.found)
                    forward = chain.back.index;
            }
        }
        samples.append(sample);
    }
    return samples;
}

// Always yields count points when the chain has a valid seed; past an open end they repeat the
// end's position. Without a seed, or for a count of 0 or less, the path is empty.
QVector<ChainPathPoint> WalkChainPath(float length, const SliceChain& chain, const Plane& startPlane, int count)
{
    QVector<ChainPathPoint> path;
    for (const SliceWalkPoint& p : SliceWalk(length, chain, startPlane, count, false))
        path.append({p.position, p.direction, p.textureCoordinate});
    return path;
}

QVector<ChainSample> WalkChainSamples(float length, const SliceChain& chain, const Plane& startPlane, int count)
{
    QVector<ChainSample> samples;
    const QVector<SliceWalkPoint> walk = SliceWalk(length, chain, startPlane, count, true);
    if (walk.isEmpty()) {
        // A chain without a valid seed still gives count entries, so callers can index the result
        // by point number; a negative count gives none.
        samples.resize(std::max(count, 0));
        return samples;
    }
    for (const SliceWalkPoint& p : walk)
        samples.append({p.found ? p.position : QVector3D(), p.found ? p.textureCoordinate : QVector2D(), p.found});
    return samples;
}

} // namespace ka

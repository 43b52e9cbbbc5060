#include "geometry/SliceChain.h"

#include "geometry/Intersection.h"
#include "model/Model.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr float kSliceSeedTextureReach = 0.25f;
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
    result.Inflate(1.0f);
    return result;
}

bool SliceHasCrossing(const FaceCut& cut, int first, int second)
{
    return std::any_of(cut.crossings.begin(), cut.crossings.end(), [first, second](const SliceCrossing& c) {
        return c.first == first && c.second == second;
    });
}

float SliceSegmentDistanceSquared(const QVector3D& a, const QVector3D& b, const QVector3D& p)
{
    QVector3D closest;
    ClosestPointOnSegment(a, b, p, closest);
    return (closest - p).lengthSquared();
}

QVector3D SliceTexturePoint(const QVector2D& uv)
{
    return QVector3D(uv.x(), uv.y(), 0.0f);
}

// Where the end of the chain connects: the cut whose first (or else last) crossing crossed the
// reversed pair; reversed tells that its crossings run the other way.
int SliceFindNeighbour(const QList<FaceCut>& pool, const SliceCrossing& end, bool& firstMatched)
{
    for (int i = 0; i < pool.size(); ++i) {
        const SliceCrossing& first = pool[i].crossings.first();
        const SliceCrossing& last = pool[i].crossings.last();
        if (first.first == end.second && first.second == end.first) {
            firstMatched = true;
            return i;
        }
        if (last.first == end.second && last.second == end.first) {
            firstMatched = false;
            return i;
        }
    }
    return -1;
}

FaceCut SliceReversed(FaceCut cut)
{
    std::reverse(cut.crossings.begin(), cut.crossings.end());
    return cut;
}

SliceChain SliceBuildChain(const QList<FaceCut>& slice, const QVector3D& point, const QVector2D* uv)
{
    SliceChain chain;
    QList<FaceCut> pool = slice;
    int seed = -1;
    float best = 999999.0f;
    for (int i = 0; i < pool.size(); ++i) {
        const FaceCut& cut = pool[i];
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

    chain.cuts.append(pool.takeAt(seed));
    chain.seedIndex = 0;
    // Face cuts without crossings can never link; leave them out of the search.
    pool.erase(std::remove_if(pool.begin(), pool.end(), [](const FaceCut& c) { return c.crossings.isEmpty(); }),
               pool.end());
    bool grew = true;
    while (grew) {
        grew = false;
        bool firstMatched = false;
        int found = SliceFindNeighbour(pool, chain.cuts.first().crossings.first(), firstMatched);
        if (found >= 0) {
            FaceCut cut = pool.takeAt(found);
            chain.cuts.prepend(firstMatched ? SliceReversed(cut) : cut);
            ++chain.seedIndex;
            grew = true;
        }
        found = SliceFindNeighbour(pool, chain.cuts.last().crossings.last(), firstMatched);
        if (found >= 0) {
            FaceCut cut = pool.takeAt(found);
            chain.cuts.append(firstMatched ? cut : SliceReversed(cut));
            grew = true;
        }
    }
    const int n = chain.cuts.size();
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
            if (closure.found && idle <= idleLimit) {
                position = closure.position;
                uv = closure.textureCoordinate;
                cut = closure.index;
                ++idle;
                continue;
            }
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
            if (!directionKnown && odd)
                points[0].direction = direction;
            directionKnown = true;
        }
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
    if (!std::isfinite(t))
        t = 0.0f;
    const ChainSample start = SliceSampleOn(seed, t);

    // count points spanning length lie length / (count - 1) apart.
    const float step = count > 1 ? length / float(count - 1) : length;
    const bool odd = count % 2 == 1;
    const int sideCount = (count + 1) / 2;
    const QVector<SliceWalkPoint> backward = SliceWalkSide(chain, start, sideCount, step, odd, false, samples);
    const QVector<SliceWalkPoint> forward = SliceWalkSide(chain, start, sideCount, step, odd, true, samples);

    QVector3D test = backward[0].direction;
    if (samples && backward.size() > 1 && backward[0].found && backward[1].found &&
        backward[1].position != backward[0].position)
        test = backward[1].position - backward[0].position;
    const bool forwardFirst = QVector3D::dotProduct(test, startPlane.normal) > 0.0f;
    const QVector<SliceWalkPoint>& first = forwardFirst ? forward : backward;
    const QVector<SliceWalkPoint>& second = forwardFirst ? backward : forward;
    for (int i = first.size() - 1; i >= (odd ? 1 : 0); --i) {
        SliceWalkPoint p = first[i];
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
        if (mesh.textureCoords.isEmpty() || mesh.textureCoords[0].size() != mesh.vertices.size())
            continue;
        const QVector<QVector3D>& coords = mesh.textureCoords[0];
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
            FaceCut cut;
            cut.face = face;
            for (int i = 0; i < 3; ++i) {
                const int j = (i + 1) % 3;
                const int vi = int(idx[i]), vj = int(idx[j]);
                float t = 0.0f;
                if (d[i] == 0.0f) {
                    if (!SliceHasCrossing(cut, vi, vi))
                        cut.crossings.append({p[i], uv[i], vi, vi});
                } else if (d[j] == 0.0f) {
                    if (!SliceHasCrossing(cut, vj, vj))
                        cut.crossings.append({p[j], uv[j], vj, vj});
                } else if (IntersectSegmentPlane(p[i], p[j], plane, t)) {
                    cut.crossings.append({p[i] + (p[j] - p[i]) * t, uv[i] + (uv[j] - uv[i]) * t, vi, vj});
                }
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

SliceChain BuildSliceChain(const QList<FaceCut>& slice, const QVector3D& point, const QVector2D& textureCoordinate)
{
    return SliceBuildChain(slice, point, &textureCoordinate);
}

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
    if (found < 0 || std::abs(found - endIndex) <= 3)
        return closure;

    const FaceCut& cut = chain.cuts[found];
    const QVector3D a = cut.crossings.first().position;
    const QVector3D b = cut.crossings.last().position;
    const float lengthSquared = (b - a).lengthSquared();
    const float t = lengthSquared > 0.0f ? std::clamp(QVector3D::dotProduct(e - a, b - a) / lengthSquared, 0.0f, 1.0f)
                                         : 0.0f;
    const ChainSample at = SliceSampleOn(cut, t);
    closure.position = at.position;
    closure.textureCoordinate = at.textureCoordinate;
    closure.index = found;
    closure.found = true;
    return closure;
}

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
        samples.resize(std::max(count, 0));
        return samples;
    }
    for (const SliceWalkPoint& p : walk)
        samples.append({p.found ? p.position : QVector3D(), p.found ? p.textureCoordinate : QVector2D(), p.found});
    return samples;
}

} // namespace ka

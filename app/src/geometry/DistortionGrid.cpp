/*
 * Lays a regular grid over a rectangle on a textured model and blends each point towards the
 * texture position found on the real surface. Both grid styles go through BuildDistortionGrid,
 * which probes the texture to locate the rectangle, builds an upright view frame there and slices
 * the model once to get a centre chain. Further slices through points of that chain give the rows
 * or columns, and the texture coordinates sampled along them, scaled by W and H, become the
 * targets. The projected style samples at evenly spaced parallel planes, while the wrapped style
 * walks lengths along the chains. GridState collects points without a sample, and these must be
 * filled last because their positions come from placed neighbours.
 */
#include "geometry/DistortionGrid.h"

#include "geometry/primitives/Intersection.h"
#include "model/Model.h"
#include "model/NodeWalk.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <deque>

namespace ka {

namespace {

constexpr float kGridSeamJump = 0.75f;

// What both grid styles share: the checked request, the view frame and the centre.
struct GridSetup
{
    // Both pointers borrow the caller's arguments, so a setup must not outlive the grid call that
    // filled it.
    Model* model = nullptr;
    const QVector<int>* nodeIds = nullptr;
    QMatrix4x4 frame;
    // In view frame coordinates, not world coordinates, because the slicing planes are placed
    // relative to it.
    QVector3D centre;
    QVector2D centreCoordinate;
    AABoundingBox box;
    // Computed once in PrepareGrid, like the box, and reused by each slice of the grid.
    QHash<int, QMatrix4x4> transforms;
    float halfWidth = 0.0f;  // |w| / 2
    float halfHeight = 0.0f; // |h| / 2
};

// The grid being assembled, points (column i, row j) at j * a + i.
struct GridState
{
    int a = 0;
    int b = 0;
    float stepX = 0.0f;
    float stepY = 0.0f;
    float W = 0.0f;
    float H = 0.0f;
    float s = 0.0f;
    // Undistorted positions. They are the starting point of the blend and the fallback where
    // nothing could be sampled.
    QVector<QVector2D> nominal;
    QVector<QVector2D> out;
    // Used as a set: the key is (row, column), the reverse of the (i, j) argument order of
    // MarkMissing, and the value carries nothing.
    QHash<QPair<int, int>, int> missing;

    // Needs at least two columns and two rows, since both steps divide by the count minus one. Row
    // 0 is the top and y falls with the row: y = 100, height = -40 and 5 rows give stepY = 10 and
    // rows at 100, 90, 80, 70 and 60.
    GridState(const QRectF& rect, int columns, int rows, float width, float height, float blend)
        : a(columns), b(rows), W(width), H(height), s(blend)
    {
        stepX = float(rect.width()) / float(a - 1);
        stepY = std::fabs(float(rect.height())) / float(b - 1);
        nominal.resize(a * b);
        for (int j = 0; j < b; ++j) {
            for (int i = 0; i < a; ++i)
                nominal[j * a + i] = QVector2D(float(rect.x()) + float(i) * stepX, float(rect.y()) - float(j) * stepY);
        }
        out = nominal;
    }

    void MarkMissing(int i, int j) { missing.insert(qMakePair(j, i), 0); }

    // One row (rows true: samples by column) or column (samples by row) of the grid, the seam rule
    // applied in u for rows and v for columns. A null chain marks the whole line missing.
    void PlaceLine(int line, bool rows, const SliceChain* chain, QVector<ChainSample> samples)
    {
        const int count = rows ? a : b;
        const int component = rows ? 0 : 1;
        // The shift needs both chain ends, because the smaller end coordinate sets its size. With
        // ends at 0.02 and 0.98 the shift is 0.98, so a sample at 0.05 beyond a jump from 0.97
        // (side 2) becomes 1.03, and one at 0.97 beyond a jump from 0.05 (side 1) becomes -0.01.
        // The line then runs on across the seam instead of leaping back over the texture.
        if (chain && chain->front.found && chain->back.found) {
            const QVector<int> sides = ClassifySeamSides(samples, component);
            const float adjust = std::min(chain->front.textureCoordinate[component],
                                          chain->back.textureCoordinate[component]);
            for (int k = 0; k < samples.size(); ++k) {
                if (sides[k] == 2)
                    samples[k].textureCoordinate[component] += 1.0f - adjust;
                else if (sides[k] == 1)
                    samples[k].textureCoordinate[component] -= 1.0f - adjust;
            }
        }
        for (int k = 0; k < count; ++k) {
            const int i = rows ? k : line;
            const int j = rows ? line : k;
            // A sample list shorter than the line is allowed; the points past its end are treated
            // like samples that were not found.
            if (!chain || k >= samples.size() || !samples[k].found) {
                MarkMissing(i, j);
                continue;
            }
            const QVector2D& uv = samples[k].textureCoordinate;
            const QVector2D target(uv.x() * W, uv.y() * H);
            const QVector2D& n = nominal[j * a + i];
            // A blend of 0 keeps the nominal grid and 1 moves the point fully onto the sampled
            // position.
            out[j * a + i] = n + (target - n) * s;
        }
    }

    void Finish(QVector<QVector2D>& result)
    {
        FillMissingGridPoints(missing, nominal, out, a, b, stepX, stepY);
        result = out;
    }
};

bool GridFinite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

// Checks the request, finds the probes and builds the view frame; false when nothing can be
// computed (out then emptied for a bad request, untouched when the centre is not on the pack).
bool PrepareGrid(const QRectF& rect, Model& model, const QVector<int>& nodeIds, quint32 a, quint32 b, float W,
                 float H, QVector<QVector2D>& out, GridSetup& setup)
{
    // Written as !(W > 0) so that NaN is rejected together with zero and negative sizes. W and H
    // are divisors further down, and the grid size must be checked before GridState divides by a -
    // 1 and b - 1.
    if (!DistortionGridSizeValid(a, b) || !GridFinite(rect) || !(W > 0.0f) || !(H > 0.0f) || !std::isfinite(W) ||
        !std::isfinite(H)) {
        out.clear();
        return false;
    }
    const std::array<QPointF, 3> probes = LabelProbePoints(rect, H);
    QVector<ProbeHit> hits(3);
    int found = 0;
    FindProbeHits(model, nodeIds, model.rootNode, QMatrix4x4(), probes, hits, W, H, found);
    // The centre probe is indispensable: it supplies the origin of the slices and the normal from
    // which the view frame is built.
    if (!hits[0].found || hits[0].normal.isNull())
        return false;
    setup.model = &model;
    setup.nodeIds = &nodeIds;
    setup.box = model.BoundingBox();
    setup.transforms = model.WorldTransforms();
    setup.frame = LabelViewFrame(hits);
    setup.centre = setup.frame.map(hits[0].position);
    setup.centreCoordinate = QVector2D(float(probes[0].x() / W), float(probes[0].y() / H));
    setup.halfWidth = std::fabs(float(rect.width())) / 2;
    setup.halfHeight = std::fabs(float(rect.height())) / 2;
    return true;
}

SliceChain GridChain(const GridSetup& setup, const Plane& plane, const QVector3D& point, const QVector2D& uv)
{
    return BuildSliceChain(SliceModel(*setup.model, *setup.nodeIds, setup.box, plane, setup.frame, setup.transforms),
                           point, uv);
}

const QVector3D kGridRight(1, 0, 0);
const QVector3D kGridUp(0, 1, 0);

// The planes of the grid's rows, top first, evenly over the frame's height.
QVector<Plane> GridRowPlanes(const GridSetup& g, int rows)
{
    // The rectangle's height is used directly as a distance in the view frame. With c.y = 0, a
    // half height of 20 and 5 rows, the planes lie at y = 20, 10, 0, -10 and -20, matching the
    // top-first row order of GridState.
    const QVector3D& c = g.centre;
    const float absH = 2 * g.halfHeight;
    QVector<Plane> planes;
    for (int k = 0; k < rows; ++k)
        planes.append(
            Plane(kGridUp, QVector3D(c.x(), c.y() + g.halfHeight - float(k) * absH / float(rows - 1), c.z())));
    return planes;
}

// Every line of one direction (rows true: the rows) of a projected grid: each line is the slice
// through the point where the centre chain meets its plane, sampled where it meets the crossing
// planes; a line the centre chain does not reach is missing.
void PlaceProjectedLines(GridState& grid, const GridSetup& g, const SliceChain& centre, bool rows,
                         const QVector<Plane>& linePlanes, const QVector<Plane>& crossPlanes)
{
    // linePlanes must hold one plane per line of the chosen direction, in grid order, because the
    // samples are read back by line index k.
    const QVector<ChainSample> centreSamples = IntersectChainWithPlanes(centre, linePlanes);
    const int count = rows ? grid.b : grid.a;
    for (int k = 0; k < count; ++k) {
        if (!centreSamples[k].found) {
            grid.PlaceLine(k, rows, nullptr, {});
            continue;
        }
        const SliceChain line = GridChain(g, linePlanes[k], centreSamples[k].position,
                                          centreSamples[k].textureCoordinate);
        grid.PlaceLine(k, rows, &line, IntersectChainWithPlanes(line, crossPlanes));
    }
}

// Every line of one direction (rows true: the rows) of a wrapped grid: each line is the slice
// through its point of the path walked along the centre chain, sampled by walking crossLength
// along it; all lines are missing when the path is short.
void PlaceWrappedLines(GridState& grid, const GridSetup& g, const QVector<ChainPathPoint>& path, bool rows,
                       float crossLength)
{
    const int count = rows ? grid.b : grid.a;
    const int crossCount = rows ? grid.a : grid.b;
    const QVector3D lineNormal = rows ? kGridUp : kGridRight;
    // Columns are sampled downwards, since sample 0 has to land in row 0, the top row.
    const QVector3D crossNormal = rows ? kGridRight : -kGridUp;
    for (int k = 0; k < count; ++k) {
        // With a short path there is no telling which line a path point belongs to, so none is
        // used. Every point is then missing, FillMissingGridPoints finds no known neighbour, and
        // the result is the nominal grid while the return value stays 0.
        if (path.size() != count) {
            grid.PlaceLine(k, rows, nullptr, {});
            continue;
        }
        const QVector3D& p = path[k].position;
        const SliceChain line = GridChain(g, Plane(lineNormal, p), p, path[k].textureCoordinate);
        grid.PlaceLine(k, rows, &line, WalkChainSamples(crossLength, line, Plane(crossNormal, p), crossCount));
    }
}

// What both grid styles share: the checked request, the grid being assembled and the centre
// chain, across the rows (orientation other than 2) or the columns; placeLines fills the lines
// of that direction. 1 when nothing could be computed, else 0.
template <typename PlaceLines>
int BuildDistortionGrid(const QRectF& rect, Model& model, const QVector<int>& nodeIds, int orientation, quint32 a,
                        quint32 b, float W, float H, float s, QVector<QVector2D>& out, PlaceLines placeLines)
{
    GridSetup g;
    if (!PrepareGrid(rect, model, nodeIds, a, b, W, H, out, g))
        return 1;
    GridState grid(rect, int(a), int(b), W, H, s);
    const bool rows = orientation != 2;
    // The centre chain runs across the lines to be placed: rows are strung along a slice whose
    // plane normal points right, columns along one whose plane normal points up.
    const SliceChain centre = GridChain(g, Plane(rows ? kGridRight : kGridUp, g.centre), g.centre, g.centreCoordinate);
    placeLines(g, grid, centre, rows);
    grid.Finish(out);
    return 0;
}

} // namespace

bool DistortionGridSizeValid(quint32 a, quint32 b)
{
    // Two lines per direction are the minimum for a spacing to exist. The product is formed in 64
    // bits, so it cannot wrap round and slip under the point limit.
    return a >= 2 && b >= 2 && a <= kDistortionGridMaxSide && b <= kDistortionGridMaxSide &&
           quint64(a) * quint64(b) <= kDistortionGridMaxPoints;
}

std::array<QPointF, 3> LabelProbePoints(const QRectF& rect, float H)
{
    const double cx = rect.x() + rect.width() / 2;
    const double cy = rect.y() + rect.height() / 2;
    // The upper probes are held at or below the sheet's top edge H, so that a rectangle reaching
    // past it can still hit the texture. With y = 100, height = -40 and H = 90, the probes lie at
    // y = 80, 85 and 90.
    const double top = double(std::min(float(rect.y()), H));
    return {QPointF(cx, cy), QPointF(cx, cy + 0.5 * (top - cy)), QPointF(cx, top)};
}

void FindProbeHits(const Model& model, const QVector<int>& nodeIds, int nodeIndex, const QMatrix4x4& parent,
                   const std::array<QPointF, 3>& probes, QVector<ProbeHit>& hits, float W, float H, int& found)
{
    // Iterative, each node once, so that a damaged tree ends.
    NodeWalk walk(model.nodes, nodeIndex, parent);
    NodeWalk::Visit step;
    // found is both input and output: it must start at 0 for a fresh hits list, and the walk stops
    // as soon as it reaches the probe count.
    const int probeCount = std::min(int(probes.size()), hits.size());
    while (found < probeCount && walk.Next(step)) {
        const Node& node = model.nodes[step.node];
        const QMatrix4x4 world = step.parent * node.transformation;
        if (nodeIds.contains(node.Id())) {
            for (quint32 meshIndex : node.meshes) {
                if (meshIndex >= quint32(model.meshes.size()) || found >= probeCount)
                    continue;
                const Mesh& mesh = model.meshes[int(meshIndex)];
                if (mesh.primitiveTypes != 4 || mesh.textureCoords.isEmpty() ||
                    mesh.textureCoords[0].size() != mesh.vertices.size())
                    continue;
                const QVector<QVector3D>& coords = mesh.textureCoords[0];
                const uint vertexCount = uint(mesh.vertices.size());
                const int faceCount = mesh.faces.FaceCount();
                for (int f = 0; f < faceCount && found < probeCount; ++f) {
                    const uint* idx = mesh.faces.Face(f);
                    if (mesh.faces.FaceVertexCount(f) != 3 || idx[0] >= vertexCount || idx[1] >= vertexCount ||
                        idx[2] >= vertexCount)
                        continue;
                    // The triangle is tested in sheet units, texture coordinates times W and H,
                    // because the probes are given in those units.
                    QVector2D t[3];
                    for (int k = 0; k < 3; ++k) {
                        const QVector3D& uv = coords[int(idx[k])];
                        t[k] = QVector2D(uv.x() * W, uv.y() * H);
                    }
                    for (int p = 0; p < probeCount; ++p) {
                        // The first triangle containing a probe wins, and later overlapping ones
                        // are ignored. This also keeps found from counting a probe twice. One
                        // triangle may serve several probes.
                        if (hits[p].found)
                            continue;
                        const QVector2D probe(float(probes[size_t(p)].x()), float(probes[size_t(p)].y()));
                        if (!PointInTriangle2D(probe, t[0], t[1], t[2]))
                            continue;
                        float u = 0, v = 0, w = 0;
                        Barycentric(probe, t[0], t[1], t[2], u, v, w);
                        const QVector3D p0 = world.map(mesh.vertices[int(idx[0])]);
                        const QVector3D p1 = world.map(mesh.vertices[int(idx[1])]);
                        const QVector3D p2 = world.map(mesh.vertices[int(idx[2])]);
                        hits[p].position = BarycentricPoint(p0, p1, p2, u, v, w);
                        hits[p].normal = TriangleNormal(p0, p1, p2);
                        hits[p].found = true;
                        ++found;
                    }
                }
            }
        }
        // Children are visited even when this node is not selected, so a selected node deeper down
        // is still reached with its full chain of transformations.
        walk.PushChildren(node.children, world);
    }
}

QMatrix4x4 LabelViewFrame(const QVector<ProbeHit>& hits)
{
    QMatrix4x4 frame;
    if (hits.isEmpty())
        return frame;
    QVector3D up;
    // Summing the offsets from the centre probe gives the direction in which the label's upper
    // half runs over the surface.
    for (int k = 1; k < hits.size(); ++k)
        up += hits[k].position - hits[0].position;
    up.normalize();
    static const QVector3D axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    int chosen = 0;
    float bestAngle = 0.0f;
    for (int k = 0; k < 6; ++k) {
        // Rounding can push the dot product of unit vectors slightly past 1, where acos yields
        // NaN; the clamp prevents that. On a tie the earlier axis stays chosen, so a zero up
        // vector selects +X.
        const float angle = std::acos(std::clamp(QVector3D::dotProduct(axes[k], up), -1.0f, 1.0f));
        if (k == 0 || angle < bestAngle) {
            bestAngle = angle;
            chosen = k;
        }
    }
    const QVector3D& axis = axes[chosen];
    QVector3D n = hits[0].normal;
    // The axes come in pairs per coordinate, so chosen / 2 is the index of the axis's own
    // component. Clearing it makes the normal perpendicular to the axis, which keeps the frame
    // upright on a sloping surface.
    n[chosen / 2] = 0.0f;
    n.normalize();
    const QVector3D f = -n;
    // Right, up and normal form the rows of a rotation. A normal of (0, 0, 1) with axis (0, 1, 0)
    // gives r = (1, 0, 0) and u = (0, 1, 0), hence the identity.
    const QVector3D r = QVector3D::crossProduct(f, axis).normalized();
    const QVector3D u = QVector3D::crossProduct(r, f);
    frame.setRow(0, QVector4D(r, 0.0f));
    frame.setRow(1, QVector4D(u, 0.0f));
    frame.setRow(2, QVector4D(n, 0.0f));
    frame.setRow(3, QVector4D(0.0f, 0.0f, 0.0f, 1.0f));
    return frame;
}

QVector<int> ClassifySeamSides(const QVector<ChainSample>& samples, int component)
{
    const int n = samples.size();
    QVector<int> sides(n, 0);
    const auto value = [&samples, component](int i) { return samples[i].textureCoordinate[component]; };
    // A sample that was not found never forms a jump, so a seam hidden in a gap between found
    // samples is not detected.
    const auto jump = [&](int i, int j) {
        return samples[i].found && samples[j].found && std::fabs(value(i) - value(j)) > kGridSeamJump;
    };
    // The middle sample belongs to neither side, so that a jump next to it is taken by one search
    // only: taken by both, the two halves would move apart by two periods.
    const int middle = n / 2;
    // Searches outwards from the middle and marks everything beyond the nearest jump. For 0.90,
    // 0.97, 0.03, 0.10, 0.18 the middle is index 2, the jump lies between 1 and 2, and the sides
    // become 1, 1, 0, 0, 0. Side 1 means the outer value is the higher one, side 2 the lower one.
    for (int i = middle - 1; i >= 0; --i) {
        if (jump(i, i + 1)) {
            const int side = value(i) > value(i + 1) ? 1 : 2;
            std::fill(sides.begin(), sides.begin() + i + 1, side);
            break;
        }
    }
    for (int i = middle + 1; i < n; ++i) {
        if (jump(i - 1, i)) {
            const int side = value(i) > value(i - 1) ? 1 : 2;
            std::fill(sides.begin() + i, sides.end(), side);
            break;
        }
    }
    return sides;
}

void FillMissingGridPoints(QHash<QPair<int, int>, int>& missing, const QVector<QVector2D>& nominal,
                           QVector<QVector2D>& out, int a, int b, float stepX, float stepY)
{
    // The product is taken in 64 bits before the int product below is relied on. On mismatched
    // sizes the missing set is still emptied, but out is left as it was.
    if (a <= 0 || b <= 0 || qint64(a) * b != out.size() || nominal.size() != out.size()) {
        missing.clear();
        return;
    }
    const int n = a * b;
    QVector<char> isMissing(n, 0);
    for (auto it = missing.constBegin(); it != missing.constEnd(); ++it) {
        const int row = it.key().first, column = it.key().second;
        if (row >= 0 && row < b && column >= 0 && column < a)
            isMissing[row * a + column] = 1;
    }
    missing.clear();
    const auto known = [&](int row, int column) {
        return row >= 0 && row < b && column >= 0 && column < a && !isMissing[row * a + column];
    };

    // Missing points by their number of known neighbours; an entry whose count has grown since is
    // stale and skipped.
    QVector<int> count(n, 0);
    // Indexed by the neighbour count, 0 to 4. Bucket 0 is never drawn from; its points enter a
    // higher bucket once a neighbour gets filled.
    std::deque<int> buckets[5];
    for (int idx = 0; idx < n; ++idx) {
        if (!isMissing[idx])
            continue;
        const int row = idx / a, column = idx % a;
        count[idx] = int(known(row, column - 1)) + int(known(row, column + 1)) + int(known(row - 1, column)) +
                     int(known(row + 1, column));
        buckets[count[idx]].push_back(idx);
    }
    while (true) {
        int idx = -1;
        // Restarts at 4 for each point, so the best supported point is always filled next and
        // guesses spread inwards from known data. Within a bucket the oldest entry goes first.
        for (int c = 4; c >= 1 && idx < 0; --c) {
            while (!buckets[c].empty()) {
                const int candidate = buckets[c].front();
                buckets[c].pop_front();
                if (isMissing[candidate] && count[candidate] == c) {
                    idx = candidate;
                    break;
                }
            }
        }
        // Done, or no missing point has a known neighbour: those keep their nominal position.
        if (idx < 0)
            break;
        const int row = idx / a, column = idx % a;
        QVector2D p = nominal[idx];
        int horizontal = -1;
        // One horizontal step from a side neighbour is preferred for x; a vertical neighbour only
        // lends its x unchanged. With steps 10 and 5, a left neighbour at (42, 30) and a lower one
        // at (51, 24), the point becomes (52, 29).
        if (known(row, column - 1)) {
            horizontal = idx - 1;
            p.setX(out[horizontal].x() + stepX);
        } else if (known(row, column + 1)) {
            horizontal = idx + 1;
            p.setX(out[horizontal].x() - stepX);
        } else if (known(row + 1, column)) {
            p.setX(out[idx + a].x());
        } else if (known(row - 1, column)) {
            p.setX(out[idx - a].x());
        }
        // Rows count downwards while y grows upwards, so the row below adds a step and the row
        // above subtracts one. Without a vertical neighbour the point stays level with its side
        // neighbour.
        if (known(row + 1, column))
            p.setY(out[idx + a].y() + stepY);
        else if (known(row - 1, column))
            p.setY(out[idx - a].y() - stepY);
        else if (horizontal >= 0)
            p.setY(out[horizontal].y());
        out[idx] = p;
        // From here on the filled point counts as known, so it can support its own neighbours in
        // turn.
        isMissing[idx] = 0;
        const int neighbours[4][2] = {{row, column - 1}, {row, column + 1}, {row - 1, column}, {row + 1, column}};
        for (const auto& nb : neighbours) {
            if (nb[0] < 0 || nb[0] >= b || nb[1] < 0 || nb[1] >= a)
                continue;
            const int k = nb[0] * a + nb[1];
            if (isMissing[k]) {
                ++count[k];
                // The point is queued again under its new count and its older entry is left to go
                // stale. Each neighbour is filled only once, so the count cannot exceed 4.
                buckets[count[k]].push_back(k);
            }
        }
    }
    // Any known point would have spread over the whole connected grid, so points are left over
    // only when all were missing.
    for (int idx = 0; idx < n; ++idx) {
        if (isMissing[idx])
            out[idx] = nominal[idx];
    }
}

int ProjectedDistortionGrid(const QRectF& rect, Model& model, const QVector<int>& nodeIds, int orientation,
                            quint32 a, quint32 b, float W, float H, float s, QVector<QVector2D>& out)
{
    return BuildDistortionGrid(
        rect, model, nodeIds, orientation, a, b, W, H, s, out,
        [&](const GridSetup& g, GridState& grid, const SliceChain& centre, bool rows) {
            const QVector3D& c = g.centre;
            const float w = float(rect.width());
            const float absW = 2 * g.halfWidth;
            QVector<Plane> columnPlanes;
            // The direction that carries the lines decides the roles: the same two families of
            // planes serve once as line planes and once as crossing planes.
            if (rows) {
                for (int i = 0; i < grid.a; ++i)
                    columnPlanes.append(Plane(kGridRight, c.x() - g.halfWidth + float(i) * w / float(a - 1)));
                PlaceProjectedLines(grid, g, centre, true, GridRowPlanes(g, grid.b), columnPlanes);
            } else {
                for (int i = 0; i < grid.a; ++i)
                    columnPlanes.append(Plane(
                        kGridRight, QVector3D(c.x() - g.halfWidth + float(i) * absW / float(a - 1), c.y(), c.z())));
                PlaceProjectedLines(grid, g, centre, false, columnPlanes, GridRowPlanes(g, grid.b));
            }
        });
}

int WrappedDistortionGrid(const QRectF& rect, Model& model, const QVector<int>& nodeIds, int orientation, quint32 a,
                          quint32 b, float W, float H, float s, QVector<QVector2D>& out)
{
    return BuildDistortionGrid(
        rect, model, nodeIds, orientation, a, b, W, H, s, out,
        [&](const GridSetup& g, GridState& grid, const SliceChain& centre, bool rows) {
            const QVector3D& c = g.centre;
            const float w = float(rect.width());
            const float absH = 2 * g.halfHeight;
            // Rows are spaced by walking the height down the centre chain and sampled over the
            // width; columns swap the two lengths. Distances are measured along the surface, so on
            // a curved pack the lines follow the bend instead of bunching up in projection.
            if (rows)
                PlaceWrappedLines(grid, g, WalkChainPath(absH, centre, Plane(-kGridUp, c), grid.b), true, w);
            else
                PlaceWrappedLines(grid, g, WalkChainPath(w, centre, Plane(kGridRight, c), grid.a), false, absH);
        });
}

} // namespace ka

/*
 * Builds the inner surface of a container, or the body of its contents, as a mesh with a volume.
 * Horizontal rays slice the reference model into rings, stacked from the base upwards. For glass
 * the rings become a base disc, wall strips and, when closed, a top disc; for plastic the
 * container's own triangles are moved against their normals, and the rings serve the opening and
 * the interior volume. The opening is cut into the working model. Ring points store x and z as a
 * 2D point, so the y of a ring's box is a depth in z.
 */
#include "templates/interior/InteriorBuilder.h"

#include "geometry/PackScene.h"
#include "geometry/Tessellation.h"
#include "geometry/primitives/Intersection.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "model/SegmentHit.h"

#include <QCoreApplication>
#include <QHash>
#include <QLineF>
#include <QMatrix4x4>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ka {

namespace {

using Ring = InteriorGeometry::Ring;

const QVector2D MissMarker(100000.0f, 100000.0f);
// One ray per degree from 0 to 360, the last repeating the first; a sliced ring therefore has 361
// points and 360 segments.
constexpr int RayCount = 361;
constexpr int BackFaces = 2;

QString Tr(const char* text)
{
    return QCoreApplication::translate("ka::InteriorBuilder", text);
}

/// The hit points of a segment, in the order the model reports them.
QVector<QVector3D> HitPoints(const PackScene& scene, const QVector3D& from, const QVector3D& to, int sides)
{
    PackScene::HitList hits;
    scene.Hits(from, to, sides, hits);
    QVector<QVector3D> points;
    points.reserve(hits.size());
    for (const SegmentHit& hit : qAsConst(hits))
        points.append(hit.point);
    return points;
}

// The tolerance is relative to the smaller value, so 0 equals nothing but 0. SamePoint uses this
// to guard line.setLength, which needs a line with a direction.
bool FuzzyEqual(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

bool SamePoint(const QPointF& a, const QPointF& b)
{
    return FuzzyEqual(a.x(), b.x()) && FuzzyEqual(a.y(), b.y());
}

/// The hit farthest from the start; equal distances go to the smaller (x, z), so that the choice
/// does not depend on the order in which the model walks its meshes.
bool FarthestHit(const QVector<QVector3D>& hits, const QVector3D& start, QVector3D& chosen)
{
    // Starting at 0 with a strict comparison leaves out a hit at the start point itself: if that
    // is the lone hit, the result is false and chosen is not written.
    float best = 0.0f;
    bool found = false;
    for (const QVector3D& hit : hits) {
        const float score = (start - hit).length();
        const bool tie = found && score == best &&
                         (hit.x() < chosen.x() || (hit.x() == chosen.x() && hit.z() < chosen.z()));
        if (score > best || tie) {
            best = score;
            chosen = hit;
            found = true;
        }
    }
    return found;
}

/// Replaces every miss marker of the ring's points from start on by the midpoint of its nearest
/// non-marker neighbours around the ring; the ring must hold at least one non-marker point.
void FillGaps(Ring& ring, int start)
{
    const int n = ring.size() - start;
    for (int i = 0; i < n; ++i) {
        if (ring[start + i] != MissMarker)
            continue;
        // Gaps are closed in ring order, so a filled point serves as neighbour to the next gap: x
        // values of 0, gap, gap, 8 become 0, 4, 6, 8 and not even steps.
        int before = -1, after = -1;
        for (int s = 1; s < n && before < 0; ++s)
            if (ring[start + (i - s + n) % n] != MissMarker)
                before = start + (i - s + n) % n;
        for (int s = 1; s < n && after < 0; ++s)
            if (ring[start + (i + s) % n] != MissMarker)
                after = start + (i + s) % n;
        if (before < 0 || after < 0)
            return;
        const double px = ring[before].x(), py = ring[before].y();
        const double nx = ring[after].x(), ny = ring[after].y();
        ring[start + i] = QVector2D(float(px + (nx - px) * 0.5), float(py + (ny - py) * 0.5));
    }
}

void FinishSection(Progress& progress)
{
    progress.EndSection();
    if (progress.Sections().size() <= 1)
        progress.finished();
}

/// Float key of a position for exact welding; adding 0 turns -0 into +0.
struct PositionKey
{
    float x, y, z;
    bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
uint qHash(const PositionKey& key, uint seed = 0)
{
    return ::qHash(key.x, seed) ^ (::qHash(key.y, seed) * 31u) ^ (::qHash(key.z, seed) * 131u);
}

} // namespace

// The reference model is the one that gets sliced. The working model supplies the triangles of a
// plastic build and is changed by CutOpening.
InteriorBuilder::InteriorBuilder(Model& reference, Model& working, const InteriorParameters& parameters)
    : m_reference(reference), m_working(working), m_parameters(parameters)
{
}

// For glass the top is closed unless an opening is to be cut. A plastic build has no such switch,
// because it copies the container's own triangles, cap included.
InteriorBuild InteriorBuilder::BuildInterior(Progress& progress)
{
    if (m_parameters.plastic)
        return BuildPlasticMesh(true, 0.0f, progress);
    return BuildGlassMesh(true, !m_parameters.cutOpening, 0.0f, progress);
}

InteriorBuild InteriorBuilder::BuildFill(Progress& progress)
{
    if (m_parameters.plastic)
        return BuildPlasticMesh(false, m_parameters.fillInset, progress);
    return BuildGlassMesh(false, true, m_parameters.fillInset, progress);
}

AABoundingBox InteriorBuilder::SliceContainer(float height, Ring& ring, bool backFacesOnly)
{
    return SliceContainer(height, ring, backFacesOnly, m_scenes.For(m_reference), m_reference.BoundingBox());
}

// Shoots rays outwards from the vertical axis through the box centre and appends one point per
// ray, set in by the wall thickness from the farthest hit. Returns the box of the appended points.
// When no ray hits, ring goes back to its former size and the box is invalid, which callers have
// to test.
AABoundingBox InteriorBuilder::SliceContainer(float height, Ring& ring, bool backFacesOnly, const PackScene& scene,
                                              const AABoundingBox& box)
{
    const float th = m_parameters.wallThickness;
    // The larger side plus 50, measured from the centre, goes beyond the corners of the box, which
    // lie at most about 0.71 of that side away.
    const float reach = std::max(box.maxima.z() - box.minima.z(), box.maxima.x() - box.minima.x()) + 50.0f;
    const QVector3D c = box.valid ? QVector3D((box.minima.x() + box.maxima.x()) * 0.5f, height,
                                              (box.minima.z() + box.maxima.z()) * 0.5f)
                                  : QVector3D(0.0f, height, 0.0f);
    const QVector3D e0(c.x() + reach, height, c.z());
    const int sides = backFacesOnly ? BackFaces : 1;
    const int start = ring.size();
    int hitRays = 0;
    for (int a = 0; a < RayCount; ++a) {
        // The last ray is the first one again, so that the ring closes exactly.
        QVector3D e = e0;
        if (a % 360 != 0) {
            QMatrix4x4 m;
            m.translate(c);
            m.rotate(float(a), 0.0f, 1.0f, 0.0f);
            m.translate(-c);
            e = m.map(e0);
        }
        QVector<QVector3D> collected = HitPoints(scene, c, e, sides);
        if (m_parameters.cornerStyle == CornerContoured) {
            // Step outwards past the first hit of each batch to reach the surfaces behind it.
            QVector<QVector3D> batch = collected;
            collected.clear();
            while (!batch.isEmpty() && collected.size() <= 10) {
                collected += batch;
                QLineF line(double(c.x()), double(c.z()), double(batch.first().x()), double(batch.first().z()));
                if (!SamePoint(line.p1(), line.p2())) {
                    const double length = line.length();
                    // The small step keeps the next segment from starting on the surface just hit:
                    // a first hit 30 from the centre restarts at 30.01, and one at 0.05 restarts
                    // at 1.05.
                    line.setLength(length > 0.1 ? length + 0.01 : length + 1.0);
                }
                const QVector3D next(float(line.p2().x()), height, float(line.p2().y()));
                batch.clear();
                if (next != c)
                    batch = HitPoints(scene, next, e, sides);
            }
        }
        QVector3D chosen;
        if (!FarthestHit(collected, c, chosen)) {
            ring.append(MissMarker);
            continue;
        }
        ++hitRays;
        QLineF line(double(c.x()), double(c.z()), double(chosen.x()), double(chosen.z()));
        if (!SamePoint(line.p1(), line.p2())) {
            // With a wall thickness of 3, a hit at 40 gives a ring point at 37, and a hit at 2
            // gives one at 0.
            const float length = float(line.length());
            // Never set in past the axis: a hit nearer than the wall thickness goes to the axis.
            line.setLength(double(length - std::min(th, length)));
        }
        ring.append(QVector2D(line.p2()));
    }
    if (hitRays == 0) {
        ring.resize(start);
        return AABoundingBox();
    }
    FillGaps(ring, start);
    return AABoundingBox(ring, start, -1);
}

// Slices the container in steps of 1 from the base upwards into three parallel lists of rings,
// boxes and heights, and returns the span it worked with. A negative result means there is no
// room, and the lists then stay as they were. baseRingCount is written only for a contoured base,
// so the caller has to start it at 0.
float InteriorBuilder::BuildSectionStack(bool interior, float fillInset, QVector<AABoundingBox>& boxes,
                                         QVector<Ring>& rings, QVector<float>& heights, bool applyHeadSpace,
                                         int& baseRingCount)
{
    const PackScene& scene = m_scenes.For(m_reference);
    const float r = m_parameters.cornerRadius;
    const float headSpace = m_parameters.headSpace;
    const float b = m_parameters.baseHeight;
    const int style = m_parameters.cornerStyle;
    const AABoundingBox box = m_reference.BoundingBox();
    const QVector3D c = box.valid ? box.Centre() : QVector3D();

    const QVector<QVector3D> floorHits =
        HitPoints(scene, c, QVector3D(c.x(), c.y() - (box.maxima.y() - box.minima.y()), c.z()), BackFaces);
    const float floorY = floorHits.isEmpty() ? box.minima.y() : floorHits.first().y();
    const float probeTop = b + floorY + 10.0f;

    // A base height of 0 becomes 0.1 to keep the first slice off the bottom plane. With a
    // fillInset of 0.5 that gives -0.4, which is below the box, and the start is then raised to 1
    // above its bottom.
    float offset = b == 0.0f ? 0.1f : b;
    if (!interior)
        offset -= fillInset;
    float startY = box.minima.y() + offset;
    if (startY <= box.minima.y())
        startY = box.minima.y() + 1.0f;

    float span = std::fabs(box.maxima.y() - startY) - 0.1f;
    // Head space is taken off here for a level fill surface or a volume. A tilted fill keeps its
    // full height, since TiltFillSurface is given the head space afterwards. If the head space
    // does not fit, the corner radius plus 2 remains: a span of 50 with head space 60 and radius 5
    // gives h = 43 and a span of 7.
    if ((!interior && m_parameters.fillAngle == 0.0f) || applyHeadSpace) {
        float h = headSpace;
        if (headSpace >= span)
            h = span - r - 2.0f;
        span -= h;
    }
    if (span == 0.0f)
        span = 1.0f;
    if (span < 0.0f)
        return span;

    float t = 0.0f;
    do {
        // A remainder below 1 is covered in one jump: a span of 7.4 is sliced at 0 to 6 and then
        // at 7.4.
        if (span - t < 1.0f)
            t = span;
        const float y = startY + t;
        Ring ring;
        AABoundingBox ringBox = SliceContainer(y, ring, true, scene, box);
        if (!ringBox.valid) {
            // No wall at this height: nothing to store.
            t += 1.0f;
            // In a do loop, continue goes to the test at the bottom, so t has to be raised first,
            // or the same height would be sliced without end.
            continue;
        }
        bool contouredBase = false;
        switch (style) {
        case CornerCurved:
            // Below the corner radius the ring is drawn in by an amount that CornerInset derives
            // from the height; from r upwards it stays as sliced.
            if (r > t)
                InteriorGeometry::InsetRing(2.0f * InteriorGeometry::CornerInset(r, t), ring, ringBox);
            break;
        case CornerAngled:
            // The bevel is a single straight strip: the base ring is inset at height 0 and t jumps
            // to r, so with r = 5 the next slice lies at 6.
            if (t == 0.0f) {
                InteriorGeometry::InsetRing(2.0f * r, ring, ringBox);
                t = r;
            }
            break;
        case CornerContoured:
            if (t == 0.0f)
                contouredBase = true;
            else if (r > t)
                InteriorGeometry::InsetRing(2.0f * InteriorGeometry::CornerInset(r, t), ring, ringBox);
            break;
        default:
            break;
        }
        if (contouredBase) {
            // The contoured base is a nest of copies of this ring, inset by 10, 20, 30 and so on
            // until the narrower side is used up; a side of 32 gives three copies. Prepending puts
            // the innermost first, so the base disc is made from it and the strips lead outwards.
            float w = std::min(ringBox.maxima.x() - ringBox.minima.x(), ringBox.maxima.y() - ringBox.minima.y());
            float k = 10.0f;
            int made = 0;
            while (w > 5.0f) {
                Ring copy = ring;
                AABoundingBox copyBox = ringBox;
                InteriorGeometry::InsetRing(k, copy, copyBox);
                const float xj = copyBox.minima.x();
                const float zj = copyBox.valid ? (copyBox.minima.y() + copyBox.maxima.y()) / 2.0f : 0.0f;
                // Probes downwards at the copy's edge so that the base follows the container's
                // floor. Exactly one hit is taken as the floor; with none or several the copy
                // stays at the height of the slice.
                const QVector<QVector3D> probe = HitPoints(scene, QVector3D(xj, probeTop, zj),
                                                           QVector3D(xj, probeTop - 100.0f, zj), BackFaces);
                const float baseY = probe.size() == 1 ? probe.first().y() + offset : y;
                rings.prepend(copy);
                boxes.prepend(copyBox);
                heights.prepend(baseY);
                ++made;
                w -= 10.0f;
                k += 10.0f;
            }
            baseRingCount = made;
        } else {
            // A run of equal rings is reduced to its first and last: equal slices at 10, 11, 12
            // and 13 leave rings at 10 and 13, hence one tall strip. The tests of n come before
            // the list accesses they protect. Slices within the last 1 of the span are stored
            // regardless.
            const int n = rings.size();
            const bool store = n == 0 || t > span - 1.0f || !InteriorGeometry::RingsEqual(rings[n - 1], ring) ||
                               n < 2 || !InteriorGeometry::RingsEqual(rings[n - 2], rings[n - 1]);
            if (store) {
                rings.append(ring);
                boxes.append(ringBox);
                heights.append(y);
            } else {
                boxes[n - 1] = ringBox;
                heights[n - 1] = y;
            }
        }
        t += 1.0f;
    } while (t < span);
    return span;
}

// Removes the flat cap of the working model's first mesh and puts a ring face between the cap's
// outline and innerTopRing in its place. The checks that can give up come before the first change
// to the mesh. New vertices go at the end, at cap height, which BuildGlassMesh relies on when it
// reads the last one.
bool InteriorBuilder::CutOpening(const Ring& innerTopRing)
{
    if (m_working.meshes.isEmpty())
        return false;
    Mesh& mesh = m_working.meshes[0];
    FaceArray& faces = mesh.facesHD.FaceCount(-1) > 0 ? mesh.facesHD : mesh.faces;
    const int vertexCount = mesh.vertices.size();
    const int faceCount = faces.FaceCount(-1);

    // Faces as triangles; a face with fewer corners or an index past the vertices is kept as it is
    // but takes no part in finding the cap.
    QVector<bool> usable(faceCount, false);
    float top = -std::numeric_limits<float>::infinity();
    for (int f = 0; f < faceCount; ++f) {
        const uint* corner = faces.Face(f);
        if (!corner || faces.FaceVertexCount(f) < 3)
            continue;
        if (corner[0] >= uint(vertexCount) || corner[1] >= uint(vertexCount) || corner[2] >= uint(vertexCount))
            continue;
        usable[f] = true;
        for (int k = 0; k < 3; ++k)
            top = std::max(top, mesh.vertices[int(corner[k])].y());
    }
    // Corners within 0.01 of the highest one count as lying at the top, which allows for rounding.
    // If no face was usable, top is still minus infinity and the band matches nothing.
    auto inBand = [top](float y) { return top - 0.01f < y && y < top + 0.01f; };
    QVector<bool> cap(faceCount, false);
    QVector<int> capFaces;
    for (int f = 0; f < faceCount; ++f) {
        if (!usable[f])
            continue;
        const uint* corner = faces.Face(f);
        if (inBand(mesh.vertices[int(corner[0])].y()) && inBand(mesh.vertices[int(corner[1])].y()) &&
            inBand(mesh.vertices[int(corner[2])].y())) {
            cap[f] = true;
            capFaces.append(f);
        }
    }
    if (capFaces.isEmpty())
        return false;

    // Weld the cap's corners by exact position, then count its edges in the order met.
    QHash<PositionKey, int> slotOf;
    QVector<QVector3D> slots;
    struct Edge
    {
        int from, to, count;
    };
    QVector<Edge> edges;
    QHash<quint64, int> edgeOf;
    for (int f : qAsConst(capFaces)) {
        const uint* corner = faces.Face(f);
        int s[3];
        for (int k = 0; k < 3; ++k) {
            const QVector3D p = mesh.vertices[int(corner[k])];
            const PositionKey key{p.x() + 0.0f, p.y() + 0.0f, p.z() + 0.0f};
            auto found = slotOf.constFind(key);
            if (found == slotOf.constEnd()) {
                found = slotOf.insert(key, slots.size());
                slots.append(p);
            }
            s[k] = *found;
        }
        for (int k = 0; k < 3; ++k) {
            const int a = s[k], b = s[(k + 1) % 3];
            // Ordering the two slots gives both directions of an edge the same key. In a square of
            // two triangles the diagonal is counted twice and the four sides once, which marks the
            // sides as boundary. The stored from and to keep the direction in the face, which the
            // chain search follows.
            const quint64 key = (quint64(quint32(std::min(a, b))) << 32) | quint32(std::max(a, b));
            const auto found = edgeOf.constFind(key);
            if (found != edgeOf.constEnd()) {
                ++edges[*found].count;
            } else {
                edgeOf.insert(key, edges.size());
                edges.append({a, b, 1});
            }
        }
    }
    QVector<QLineF> segments;
    for (const Edge& edge : qAsConst(edges))
        if (edge.count == 1)
            segments.append(QLineF(double(slots[edge.from].x()), double(slots[edge.from].z()),
                                   double(slots[edge.to].x()), double(slots[edge.to].z())));
    if (segments.isEmpty())
        return false;

    // One closed chain from the first boundary segment; anything else (an open top, two loops, a
    // branching boundary) leaves the mesh as it was.
    const double tolerance = double(0.0001f);
    auto near = [tolerance](const QPointF& a, const QPointF& b) {
        return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
    };
    QVector<bool> used(segments.size(), false);
    QVector<int> chain{0};
    used[0] = true;
    // Each pass has to find an unused segment that begins where the chain ends. After the last
    // pass every segment is used, so a second loop cannot go unnoticed.
    for (int added = 1; added < segments.size(); ++added) {
        const QPointF end = segments[chain.last()].p2();
        int next = -1;
        for (int i = 0; i < segments.size() && next < 0; ++i)
            if (!used[i] && near(segments[i].p1(), end))
                next = i;
        if (next < 0)
            return false;
        used[next] = true;
        chain.append(next);
    }
    if (!near(segments[chain.last()].p2(), segments[chain.first()].p1()))
        return false;
    QVector<QVector2D> outline;
    outline.append(QVector2D(segments[chain.first()].p1()));
    for (int i : qAsConst(chain))
        outline.append(QVector2D(segments[i].p2()));
    std::reverse(outline.begin(), outline.end());

    QVector<QVector2D> points;
    QVector<uint> indices;
    TessellatePolygon(outline, {innerTopRing}, points, indices);

    QVector<uint> kept;
    kept.reserve(3 * faceCount + indices.size());
    for (int f = 0; f < faceCount; ++f) {
        if (cap[f])
            continue;
        const uint* corner = faces.Face(f);
        if (!corner || faces.FaceVertexCount(f) < 3)
            continue;
        kept << corner[0] << corner[1] << corner[2];
    }
    // The tessellator winds counter-clockwise in (x, z), which faces down once z is world z; the
    // ring face closes the top, so it is wound to face up like its normals.
    for (int k = 0; 3 * k + 2 < indices.size(); ++k)
        kept << indices[3 * k] + uint(vertexCount) << indices[3 * k + 2] + uint(vertexCount)
             << indices[3 * k + 1] + uint(vertexCount);

    const bool hasTangents = !mesh.tangents.isEmpty();
    const bool hasBitangents = !mesh.bitangents.isEmpty();
    for (const QVector2D& p : qAsConst(points)) {
        mesh.vertices.append(QVector3D(p.x(), top, p.y()));
        mesh.normals.append(QVector3D(0.0f, 1.0f, 0.0f));
        if (!mesh.textureCoords.isEmpty())
            mesh.textureCoords[0].append(QVector3D());
        if (hasTangents)
            mesh.tangents.append(QVector3D(1.0f, 0.0f, 0.0f));
        if (hasBitangents)
            mesh.bitangents.append(QVector3D(0.0f, 1.0f, 0.0f));
    }
    if (hasTangents && mesh.tangents.size() != mesh.vertices.size())
        mesh.tangents.fill(QVector3D(1.0f, 0.0f, 0.0f), mesh.vertices.size());
    if (hasBitangents && mesh.bitangents.size() != mesh.vertices.size())
        mesh.bitangents.fill(QVector3D(0.0f, 1.0f, 0.0f), mesh.vertices.size());
    faces.SetTriangles(kept.constData(), kept.size() / 3);
    return !points.isEmpty();
}

// Blends the normals where two neighbouring strips meet, so that a round wall shades smoothly
// while edges of 45 degrees or more stay sharp. The lists in m_sectionNormals have to be in
// building order: base disc, then the strips, then the top disc if there is one. The loop bounds
// leave the discs out.
void InteriorBuilder::SmoothWallNormals()
{
    const float threshold = 0.70710677f;
    const int count = m_sectionNormals.size();
    for (int s = 1; s <= count - 3; ++s) {
        QVector<QVector3D>& lower = m_sectionNormals[s];
        QVector<QVector3D>& upper = m_sectionNormals[s + 1];
        const int n = lower.size();
        const int n2 = upper.size();
        if (n <= 5 || n2 == 0)
            continue;
        for (int q = 0; q < n / 6; ++q) {
            const int k = 6 * q;
            // Four quads meet at a ring point: quad q and its successor in both strips. By
            // BuildWallStrip's corner order, lower slots k + 1, k + 3 and k + 6 and upper slots k
            // + 4, k + 8 and k + 11 are that same point; the modulo joins the last quad to the
            // first.
            const QVector3D normals[4] = {lower[(k + 1) % n], lower[(k + 6) % n], upper[(k + 4) % n2],
                                          upper[(k + 8) % n2]};
            QVector3D sums[4] = {normals[0], normals[1], normals[2], normals[3]};
            for (int i = 0; i < 4; ++i)
                for (int j = i + 1; j < 4; ++j)
                    if (QVector3D::dotProduct(normals[i], normals[j]) > threshold) {
                        sums[i] += normals[j];
                        sums[j] += normals[i];
                    }
            lower[(k + 3) % n] = lower[(k + 1) % n] = sums[0].normalized();
            lower[(k + 6) % n] = sums[1].normalized();
            upper[(k + 4) % n2] = sums[2].normalized();
            upper[(k + 11) % n2] = upper[(k + 8) % n2] = sums[3].normalized();
        }
    }
}

namespace {

/// The ring's polygon at height as flat triangles, three corners and three normals each; the
/// tessellator's triangles are taken reversed for a disc facing up and in order for one facing down.
void DiscTriangles(const Ring& ring, float height, bool reversed, QVector<QVector3D>& points,
                   QVector<QVector3D>& normals)
{
    Ring outline = ring;
    std::reverse(outline.begin(), outline.end());
    QVector<QVector2D> flat;
    QVector<uint> indices;
    TessellatePolygon(outline, {}, flat, indices);
    for (int k = 2; k < indices.size(); k += 3) {
        for (int c = 0; c < 3; ++c) {
            const QVector2D& p = flat[int(indices[reversed ? k - c : k - 2 + c])];
            points.append(QVector3D(p.x(), height, p.y()));
        }
        const int n = points.size();
        const QVector3D face = TriangleNormal(points[n - 3], points[n - 2], points[n - 1]);
        normals << face << face << face;
    }
}

} // namespace

// Has to run before the other pieces, because PlanarTexCoords is given the whole of V. A planar u
// from 0 to 1 is squeezed into 0.25 to 0.75, and a planar v of 1 becomes vRim, where
// BuildGlassMesh starts the first wall strip.
void InteriorBuilder::BuildBaseDisc(const Ring& ring, QVector<QVector3D>& V, QVector<QVector3D>& N,
                                    QVector<QVector3D>& T, QVector<uint>& I, float height, float vRim)
{
    QVector<QVector3D> normals;
    DiscTriangles(ring, height, true, V, normals);
    N += normals;
    // The base disc is the first piece: the planar coordinates span its own points.
    InteriorGeometry::PlanarTexCoords(V, T);
    for (QVector3D& t : T)
        t = QVector3D(t.x() * 0.5f + 0.25f, t.y() * vRim, 0.0f);
    for (int i = I.size(); i < V.size(); ++i)
        I.append(uint(i));
    m_sectionNormals.append(normals);
}

// Works on local lists, since the planar coordinates have to span the disc alone and V already
// holds the base and the wall. A planar v of 0 becomes 1 - vTop, and 1 stays 1.
void InteriorBuilder::BuildTopDisc(const Ring& ring, QVector<QVector3D>& V, QVector<QVector3D>& N,
                                   QVector<QVector3D>& T, QVector<uint>& I, float height, float vTop)
{
    QVector<QVector3D> localV, localN, localT;
    DiscTriangles(ring, height, false, localV, localN);
    InteriorGeometry::PlanarTexCoords(localV, localT);
    for (QVector3D& t : localT)
        t = QVector3D(t.x() * 0.5f + 0.25f, t.y() * vTop + (1.0f - vTop), 0.0f);
    const int first = V.size();
    V += localV;
    N += localN;
    T += localT;
    for (int i = first; i < V.size(); ++i)
        I.append(uint(i));
    m_sectionNormals.append(localN);
}

namespace {

/// The summed length of the ring's segments, without a closing segment.
float PolylineLength(const Ring& ring)
{
    float length = 0.0f;
    for (int j = 1; j < ring.size(); ++j)
        length = float(double(length) + QLineF(QPointF(ring[j - 1].toPointF()), ring[j].toPointF()).length());
    return length;
}

/// Arc-length fractions along a ring measured on x and z, the last forced to 1.
QVector<float> ArcLengthParameters(float total, const QVector<QVector3D>& ring)
{
    // Points at running lengths 0, 3 and 10 give 0, 0.3 and 1. A ring without length gives 0 up to
    // the last point, which is set to 1 regardless.
    QVector<float> u;
    u.reserve(ring.size());
    if (ring.isEmpty())
        return u;
    u.append(0.0f);
    float running = 0.0f;
    for (int j = 1; j < ring.size(); ++j) {
        running = float(double(running) + QLineF(double(ring[j - 1].x()), double(ring[j - 1].z()),
                                                 double(ring[j].x()), double(ring[j].z()))
                                              .length());
        u.append(total != 0.0f ? running / total : 0.0f);
    }
    u.last() = 1.0f;
    return u;
}

} // namespace

// Joins two rings by one quad per pair of neighbouring points, split into two triangles from upper
// point j + 1 to lower point j. The six corners and normals of a quad keep a fixed order that
// SmoothWallNormals indexes into, so a change here needs one there. If the rings differ in length,
// the longer one's extra points are left out.
void InteriorBuilder::BuildWallStrip(const Ring& lower, const Ring& upper, QVector<QVector3D>& V,
                                     QVector<QVector3D>& N, QVector<QVector3D>& T, QVector<uint>& I,
                                     float lowerHeight, float upperHeight, float lowerV, float upperV)
{
    QVector<QVector3D> a3, b3;
    for (const QVector2D& p : lower)
        a3.append(QVector3D(p.x(), lowerHeight, p.y()));
    for (const QVector2D& p : upper)
        b3.append(QVector3D(p.x(), upperHeight, p.y()));
    const QVector<float> uB = ArcLengthParameters(PolylineLength(upper), b3);
    const QVector<float> uA = ArcLengthParameters(PolylineLength(lower), a3);
    const int first = V.size();
    QVector<QVector3D> normals;
    const int quads = std::min(a3.size(), b3.size()) - 1;
    for (int j = 0; j < quads; ++j) {
        const QVector3D n1 = TriangleNormal(b3[j], b3[j + 1], a3[j]);
        V << b3[j] << b3[j + 1] << a3[j];
        T << QVector3D(uB[j], upperV, 0) << QVector3D(uB[j + 1], upperV, 0) << QVector3D(uA[j], lowerV, 0);
        const QVector3D n2 = TriangleNormal(b3[j + 1], a3[j + 1], a3[j]);
        V << b3[j + 1] << a3[j + 1] << a3[j];
        T << QVector3D(uB[j + 1], upperV, 0) << QVector3D(uA[j + 1], lowerV, 0) << QVector3D(uA[j], lowerV, 0);
        N << n1 << n1 << n1 << n2 << n2 << n2;
        normals << n1 << n1 << n1 << n2 << n2 << n2;
    }
    for (int i = first; i < V.size(); ++i)
        I.append(uint(i));
    m_sectionNormals.append(normals);
}

namespace {

/// The result of a build that found no section: an empty mesh, no volume and a notice.
InteriorBuild NoSection(const QString& name)
{
    InteriorBuild build;
    build.mesh.name = name;
    build.mesh.primitiveTypes = 4;
    build.mesh.numUVComponents = {2, 0};
    build.warning = Tr("The container has no cross-section between the base height and the fill point, so "
                       "nothing was built. Lower the base height or the fill point depth.");
    return build;
}

void AssembleMesh(Mesh& mesh, const QString& name, QVector<QVector3D>& V, QVector<QVector3D>& N,
                  QVector<QVector3D>* T, const QVector<uint>& I)
{
    mesh.name = name;
    mesh.flags = 0;
    mesh.vertices = V;
    mesh.normals = N;
    mesh.textureCoords.clear();
    if (T)
        mesh.textureCoords.append(*T);
    mesh.primitiveTypes = 4;
    mesh.numUVComponents = {2, 0};
    mesh.faces.SetTriangles(I.constData(), I.size() / 3);
}

QString MeshName(bool interior)
{
    return interior ? QStringLiteral("InteriorD5XJZB") : QStringLiteral("FillD5XJZB");
}

} // namespace

// Slices again as for an interior, but with the head space taken off, so the volume is that of the
// room inside the container up to a level fill surface, not of the fill mesh with its inset or
// tilt. Without rings the volume is unknown.
void InteriorBuilder::SetFillVolume(InteriorBuild& build)
{
    QVector<AABoundingBox> boxes;
    QVector<Ring> rings;
    QVector<float> heights;
    int baseRings = 0;
    BuildSectionStack(true, 0.0f, boxes, rings, heights, true, baseRings);
    build.volumeKnown = !rings.isEmpty();
    build.volumeMl = build.volumeKnown ? InteriorGeometry::VolumeMl(rings, heights) : 0.0f;
}

// The order of the pieces matters: base disc, strips and top disc append to V and to
// m_sectionNormals in step, so that the smoothed lists can later replace N one for one.
InteriorBuild InteriorBuilder::BuildGlassMesh(bool interior, bool closeTop, float fillInset, Progress& progress)
{
    QVector<AABoundingBox> boxes;
    QVector<Ring> rings;
    QVector<float> heights;
    int baseRings = 0;
    BuildSectionStack(interior, fillInset, boxes, rings, heights, false, baseRings);
    if (rings.isEmpty())
        return NoSection(MeshName(interior));
    const QVector<Ring> generated = rings;
    const int n = rings.size();
    // The sign differs between the rings: a fillInset of 0.5 passes -1 to InsetRing for a wall
    // ring, while a base ring, or a fillInset of 0, passes 2.
    if (!interior)
        for (int i = 0; i < n; ++i)
            InteriorGeometry::InsetRing(fillInset == 0.0f || i < baseRings ? 2.0f : -2.0f * fillInset, rings[i],
                                        boxes[i]);

    progress.BeginSection(n, QString());
    m_sectionNormals.clear();
    QVector<QVector3D> V, N, T;
    QVector<uint> I;
    // v is shared out by length over base depth, height and top depth. With d0 = 20, dN = 10, h0 =
    // 0 and hN = 70, l is 100: the base ends at 0.2, the wall runs from 0.2 to 0.9 and the top
    // disc begins at 0.9.
    const float d0 = boxes.first().maxima.y() - boxes.first().minima.y();
    const float dN = boxes.last().maxima.y() - boxes.last().minima.y();
    const float h0 = heights.first();
    const float hN = heights.last();
    float l = d0 + hN + dN;
    if (std::fabs(l) < 1e-6f)
        l = 1.0f;
    const float vRim = d0 / l;
    // v grows by 1/L per millimetre whatever the span, which may be 0.
    const float s = 1.0f / l;
    BuildBaseDisc(rings[0], V, N, T, I, h0, vRim);
    progress.Step();
    for (int i = 1; i < n; ++i) {
        BuildWallStrip(rings[i - 1], rings[i], V, N, T, I, heights[i - 1], heights[i],
                       (heights[i - 1] - h0) * s + vRim, (heights[i] - h0) * s + vRim);
        progress.Step();
    }
    InteriorBuild build;
    if (!closeTop) {
        if (m_parameters.cutOpening && interior) {
            build.openingCut = CutOpening(rings.last());
            // The ring face lies in the plane of the removed cap, a little above the highest ring:
            // the wall's top edge is raised to it, so that container, ring face and wall close up.
            if (build.openingCut) {
                const float capHeight = m_working.meshes[0].vertices.last().y();
                // The exact comparison works because the wall's top edge was written with this
                // very value of hN.
                for (QVector3D& v : V)
                    if (v.y() == hN)
                        v.setY(capHeight);
            }
        }
    } else {
        BuildTopDisc(rings.last(), V, N, T, I, hN, dN / l);
    }
    SmoothWallNormals();
    // N is rebuilt from the smoothed lists, which discards the flat normals the pieces appended.
    // This has to precede the tilt and the inversion, as both work on N.
    N.clear();
    for (const QVector<QVector3D>& list : qAsConst(m_sectionNormals))
        N += list;
    if (!interior) {
        if (m_parameters.fillAngle != 0.0f)
            InteriorGeometry::TiltFillSurface(m_parameters.fillAngle, m_parameters.angleDirection,
                                              hN - m_parameters.headSpace, boxes.last(), V, N, T, I, false);
        // The pieces are built to face into the container; the contents have to face outwards, so
        // the surface is inverted at the end.
        InteriorGeometry::InvertSurface(N, I);
    }
    FinishSection(progress);
    AssembleMesh(build.mesh, MeshName(interior), V, N, &T, I);
    build.hasSection = true;
    build.rings = rings;
    build.heights = heights;
    if (interior) {
        build.volumeKnown = true;
        build.volumeMl = InteriorGeometry::VolumeMl(generated, heights);
    } else {
        SetFillVolume(build);
    }
    return build;
}

InteriorBuild InteriorBuilder::BuildPlasticMesh(bool interior, float fillInset, Progress& progress)
{
    const float thickness = m_parameters.wallThickness;
    QVector<AABoundingBox> boxes;
    QVector<Ring> rings;
    QVector<float> heights;
    int baseRings = 0;
    BuildSectionStack(interior, fillInset, boxes, rings, heights, false, baseRings);
    if (rings.isEmpty() || m_working.meshes.isEmpty())
        return NoSection(MeshName(interior));
    // The triangles are read before CutOpening changes the working mesh, so the result is based on
    // the uncut container.
    const Mesh container = m_working.meshes[0];
    const bool textured = !container.textureCoords.isEmpty();
    progress.BeginSection(7, QString());
    progress.Step();

    QVector<QVector3D> V, N, T;
    QVector<uint> I;
    const int vertexCount = container.vertices.size();
    for (int f = 0; f < container.faces.FaceCount(-1); ++f) {
        const uint* corner = container.faces.Face(f);
        if (!corner || container.faces.FaceVertexCount(f) < 3)
            continue;
        bool inRange = true;
        for (int k = 0; k < 3; ++k)
            inRange = inRange && corner[k] < uint(vertexCount) && corner[k] < uint(container.normals.size()) &&
                      (!textured || corner[k] < uint(container.textureCoords[0].size()));
        if (!inRange)
            continue;
        for (int k = 0; k < 3; ++k) {
            const int i = int(corner[k]);
            V.append(container.vertices[i]);
            N.append(container.normals[i]);
            T.append(textured ? container.textureCoords[0][i] : QVector3D());
        }
    }
    for (int i = 0; i < V.size(); ++i)
        I.append(uint(i));
    progress.Step();

    if (!interior) {
        const AABoundingBox box = m_working.BoundingBox();
        const AABoundingBox top(QVector3D(box.minima.x(), box.minima.z(), 0.0f),
                                QVector3D(box.maxima.x(), box.maxima.z(), 0.0f));
        // Runs at an angle of 0 too, unlike in BuildGlassMesh, because the copied triangles reach
        // the container's top and the head space has not been taken off yet.
        InteriorGeometry::TiltFillSurface(m_parameters.fillAngle, m_parameters.angleDirection,
                                          box.maxima.y() - m_parameters.headSpace, top, V, N, T, I, true);
    }
    progress.Step();

    InteriorBuild build;
    if (m_parameters.cutOpening)
        build.openingCut = CutOpening(rings.last());
    InteriorGeometry::WeldVertices(V, N, T, I);
    progress.Step();

    // With a thickness of 2 the interior is moved by 2 from the container's surface and the
    // contents by 1, so the contents reach halfway into the wall instead of sharing a surface with
    // the interior.
    const float d = interior ? thickness : thickness * 0.5f;
    for (int k = 0; k < V.size(); ++k) {
        // The move needs the container's original normal, so the flip for the interior has to
        // follow it.
        V[k] = V[k] + d * (-N[k]);
        if (interior)
            N[k] = -N[k];
    }
    progress.Step();
    AssembleMesh(build.mesh, MeshName(interior), V, N, textured ? &T : nullptr, I);
    build.hasSection = true;
    progress.Step();
    if (interior) {
        build.volumeKnown = true;
        build.volumeMl = InteriorGeometry::VolumeMl(rings, heights);
    } else {
        SetFillVolume(build);
    }
    FinishSection(progress);
    return build;
}

} // namespace ka

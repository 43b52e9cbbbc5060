/*
 * Builds a flat two-sided mesh from a bag outline and hands its arrays to the drawing. Build()
 * works in 2D: it collects the outline points, fills them by ear clipping, adds a strip of seal
 * flange quads cut around the holes, and then mirrors the whole front layer into a back layer. The
 * order matters, because vertex indices are settled in stages: outline first, then flange points,
 * then points created by hole cuts. Build() replaces the previous mesh, and the getters copy
 * straight from the finished arrays.
 */
#include "shrink/SealedShrinkwrapNoPhysics.h"

#include "geometry/Tessellation.h"
#include "shrink/SealFlangeGeometry.h"
#include "geometry/VertexWelder.h"

#include <cfloat>
#include <cstring>

namespace ka {

namespace {

constexpr float kBagU = 0.1f;

// Direction in which an outline point is pushed out to the seal edge, from the segments ending and
// starting there. Two different seams are added, so (1, 0) and (0, 1) give the diagonal (1, 1);
// the same seam on both sides is used once. A seam outside the list, such as -1, adds nothing, so
// a point with no seam on either side gets the null vector, which Build() takes as unsealed.
QVector2D SealDirection(int endingSeam, int startingSeam, const QVector<QVector2D>& seamvecs)
{
    auto vec = [&seamvecs](int seam) { return seam >= 0 && seam < seamvecs.size() ? seamvecs[seam] : QVector2D(); };
    if (endingSeam == startingSeam)
        return vec(endingSeam);
    return vec(endingSeam) + vec(startingSeam);
}

// Shoelace sum over x and y, positive for a counter-clockwise outline. The square (0,0), (1,0),
// (1,1), (0,1) gives 1, and the same points in reverse give -1.
double SignedArea(const QVector<QVector3D>& p, int count)
{
    double area = 0.0;
    for (int i = 0, j = count - 1; i < count; j = i++)
        area += double(p[j].x()) * double(p[i].y()) - double(p[i].x()) * double(p[j].y());
    return area * 0.5;
}

// The arguments u, v and w are places in the remaining list, not point indices. The corner must
// turn left, which rejects reflex and straight corners, and no other remaining point may lie in
// the triangle. Points on its border count as inside.
bool IsEar(const QVector<QVector3D>& p, const QVector<int>& remaining, int u, int v, int w)
{
    const QVector2D a = p[remaining[u]].toVector2D();
    const QVector2D b = p[remaining[v]].toVector2D();
    const QVector2D c = p[remaining[w]].toVector2D();
    const float area = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
    if (area < FLT_EPSILON)
        return false;
    auto cross = [](const QVector2D& e, const QVector2D& f) { return e.x() * f.y() - e.y() * f.x(); };
    for (int k = 0; k < remaining.size(); ++k) {
        if (k == u || k == v || k == w)
            continue;
        const QVector2D q = p[remaining[k]].toVector2D();
        if (cross(c - b, q - b) >= 0.0f && cross(a - c, q - c) >= 0.0f && cross(b - a, q - a) >= 0.0f)
            return false;
    }
    return true;
}

// Ear clipping of the first count points; a self-intersecting outline stops with the ears found.
void ClipEars(const QVector<QVector3D>& p, int count, QVector<quint32>& indices)
{
    if (count < 3)
        return;
    QVector<int> remaining(count);
    // The list is put in counter-clockwise order whatever way the outline runs, since IsEar
    // accepts left turns only.
    const bool forward = SignedArea(p, count) > 0.0;
    for (int i = 0; i < count; ++i)
        remaining[i] = forward ? i : count - 1 - i;
    // Allows two rounds over the remaining points without finding an ear before giving up; each
    // ear found renews the allowance, so the loop ends on any input.
    int failures = 2 * count;
    for (int v = count - 1; remaining.size() > 2;) {
        if (failures-- <= 0)
            break;
        const int n = remaining.size();
        // The three places step round the list and wrap at its end. For a counter-clockwise square
        // the first try is 3, 0, 1; removing point 0 leaves 1, 2, 3, which forms the second and
        // last triangle.
        const int u = v >= n ? 0 : v;
        v = u + 1 >= n ? 0 : u + 1;
        const int w = v + 1 >= n ? 0 : v + 1;
        if (IsEar(p, remaining, u, v, w)) {
            indices << quint32(remaining[u]) << quint32(remaining[v]) << quint32(remaining[w]);
            remaining.remove(v);
            failures = 2 * remaining.size();
        }
    }
}

// Fills the flange quad a, b, c, d (outline previous, outline current, flange current, flange
// previous). A quad that a hole touches is tessellated around the holes; points the cut creates go
// through the welder and are patched to their final index once all flange vertices exist.
void FillFlangeQuad(const quint32 corner[4], const QVector<QVector3D>& positions,
                    const QVector<QVector<QVector2D>>& holes, const QVector<HoleBounds>& holeBounds,
                    VertexWelder& welder, QVector<quint32>& indices, QVector<int>& welderSlots)
{
    QVector<QVector2D> quad;
    for (int k = 0; k < 4; ++k)
        quad << positions[int(corner[k])].toVector2D();
    if (!AnyHoleTouches(holeBounds, quad)) {
        indices << corner[1] << corner[2] << corner[3] << corner[1] << corner[3] << corner[0];
        return;
    }

    // The cut comes out counter-clockwise; the triangles are turned back to the quad's own sense,
    // as the uncut quads are.
    const bool quadClockwise = TwiceSignedArea(quad) < 0.0;
    QVector<QVector2D> vertices;
    QVector<uint> triangles;
    if (!TessellateAroundHoles(quad, holes, vertices, triangles))
        return;
    // Holds either a final corner index (zero or more) or a welder index w coded as -1 - w, so
    // welder index 0 becomes -1 and cannot be mistaken for corner 0.
    QVector<qint64> mapped(vertices.size());
    for (int i = 0; i < vertices.size(); ++i) {
        mapped[i] = -1;
        for (int k = 0; k < 4; ++k) {
            if ((vertices[i] - quad[k]).lengthSquared() == 0.0f) {
                mapped[i] = corner[k];
                break;
            }
        }
        if (mapped[i] < 0)
            mapped[i] = -1 - welder.AddPoint(QVector3D(vertices[i], 0.0f));
    }
    for (int t = 0; t + 2 < triangles.size(); t += 3) {
        const int order[3] = {0, quadClockwise ? 2 : 1, quadClockwise ? 1 : 2};
        for (int k : order) {
            const qint64 m = mapped[int(triangles[t + k])];
            if (m < 0) {
                // Remembers where a welder index was written, because its offset is unknown while
                // flange vertices are still being added.
                welderSlots << indices.size();
                indices << quint32(-1 - m);
            } else {
                indices << quint32(m);
            }
        }
    }
}

void CopyVectors3(const QVector<QVector3D>& from, float* to)
{
    if (!from.isEmpty())
        std::memcpy(to, from.constData(), size_t(from.size()) * 3 * sizeof(float));
}

} // namespace

SealedShrinkwrapNoPhysics::SealedShrinkwrapNoPhysics() : d(new MembraneData) {}
SealedShrinkwrapNoPhysics::SealedShrinkwrapNoPhysics(const SealedShrinkwrapNoPhysics& other) = default;
SealedShrinkwrapNoPhysics& SealedShrinkwrapNoPhysics::operator=(const SealedShrinkwrapNoPhysics& other) = default;
SealedShrinkwrapNoPhysics::~SealedShrinkwrapNoPhysics() = default;

void SealedShrinkwrapNoPhysics::Build(const QVector<SealedShrinkwrapLine>& lines, const QVector<QVector2D>& seamvecs,
                                      int /*weaknesses*/, const QVector3D& centre, const QVector<QLineF>& seamlines,
                                      const QVector<QVector<QVector2D>>& holes)
{
    MembraneData& m = *d;
    m.positions.clear();
    m.normals.clear();
    m.uvs.clear();
    m.indices.clear();
    m.box = AABoundingBox();

    // Outline vertices with their seal directions; points closer than 0.001 collapse.
    QVector<QVector2D> directions;
    const int n = lines.size();
    // Only the start of each line is used, as each segment is taken to end where the next begins
    // and the last to close the outline. Point 0 therefore takes its ending seam from the last
    // line.
    for (int i = 0; i < n; ++i) {
        const QVector3D p(QVector2D(lines[i].line.p1()), 0.0f);
        if (i > 0 && (p - m.positions.last()).lengthSquared() < 1e-6f)
            continue;
        m.positions << p;
        directions << SealDirection(lines[i > 0 ? i - 1 : n - 1].seam, lines[i].seam, seamvecs);
    }
    const int outlineCount = m.positions.size();

    ClipEars(m.positions, outlineCount, m.indices);
    m.uvs.fill(QVector2D(kBagU, 0.0f), outlineCount);

    // The seal flange: one vertex per sealed outline point, quads between consecutive sealed points.
    QVector<HoleBounds> holeBounds;
    for (const QVector<QVector2D>& hole : holes)
        holeBounds << HoleBounds(hole);
    VertexWelder welder(QVector3D(), 1e-4f, QVector2D(0.01f, 0.01f));
    QVector<int> welderSlots;
    // Index of each outline point's flange vertex, or -1 where the point is unsealed. A quad needs
    // both of its ends sealed, so an unsealed point leaves a gap on either side.
    QVector<int> flange(outlineCount, -1);
    for (int i = 0; i < outlineCount; ++i) {
        QPointF hit;
        if (directions[i].isNull() || !NearestSealEdgeHit(m.positions[i].toVector2D(), directions[i], seamlines, hit))
            continue;
        flange[i] = m.positions.size();
        m.positions << QVector3D(QVector2D(hit), 0.0f);
        if (i > 0 && flange[i - 1] >= 0) {
            const quint32 corner[4] = {quint32(i - 1), quint32(i), quint32(flange[i]), quint32(flange[i - 1])};
            FillFlangeQuad(corner, m.positions, holes, holeBounds, welder, m.indices, welderSlots);
        }
    }
    // The quad that closes the ring has to wait until the last point has its flange vertex.
    if (outlineCount > 1 && flange[outlineCount - 1] >= 0 && flange[0] >= 0) {
        const quint32 corner[4] = {quint32(outlineCount - 1), 0, quint32(flange[0]), quint32(flange[outlineCount - 1])};
        FillFlangeQuad(corner, m.positions, holes, holeBounds, welder, m.indices, welderSlots);
    }
    // No flange vertex may be added after this. With 12 positions so far, welder index 3 becomes
    // 15; this must happen before the back layer copies the indices.
    const quint32 welderBase = quint32(m.positions.size());
    for (int slot : welderSlots)
        m.indices[slot] += welderBase;
    m.positions << welder.Points();

    const int front = m.positions.size();
    // Flange and cut points get u = 0 while outline points keep 0.1, so u falls off across the
    // flange.
    while (m.uvs.size() < front)
        m.uvs << QVector2D(0.0f, 0.0f);
    m.normals.fill(QVector3D(0.0f, 0.0f, 1.0f), front);

    // The back layer: the same points facing the other way.
    m.positions.reserve(2 * front);
    for (int i = 0; i < front; ++i)
        m.positions << m.positions[i];
    for (int i = 0; i < front; ++i) {
        m.normals << QVector3D(0.0f, 0.0f, -1.0f);
        m.uvs << (i < outlineCount ? QVector2D(kBagU, 0.0f) : QVector2D(0.0f, 0.0f));
    }
    // The count is taken before the loop because the loop appends to the same array. Reversing
    // each triangle makes it face backwards: with 12 front vertices, 0, 1, 2 becomes 14, 13, 12.
    const int frontIndices = m.indices.size();
    for (int t = 0; t + 2 < frontIndices; t += 3)
        m.indices << m.indices[t + 2] + quint32(front) << m.indices[t + 1] + quint32(front) << m.indices[t] + quint32(front);

    // Only the z of the centre is used. It is set before the box is computed, so that the box lies
    // at the final height.
    for (QVector3D& p : m.positions)
        p.setZ(centre.z());
    m.box = AABoundingBox(m.positions, 0, m.positions.size());
    SetChangeFlags(PositionsChanged | NormalsChanged | UVsChanged | TrianglesChanged);
}

// The box keeps its last value and no change flag is raised.
void SealedShrinkwrapNoPhysics::Clear()
{
    MembraneData& m = *d;
    m.positions.resize(0);
    m.normals.resize(0);
    m.uvs.resize(0);
    m.indices.resize(0);
}

QVector2D SealedShrinkwrapNoPhysics::LabelURange() const { return QVector2D(kBagU, 1.0f); }
QMatrix4x4 SealedShrinkwrapNoPhysics::TextureMatrix() const { return QMatrix4x4(); }
int SealedShrinkwrapNoPhysics::VertexCount() const { return d->positions.size(); }
void SealedShrinkwrapNoPhysics::GetVertices(float* xyz) const { CopyVectors3(d->positions, xyz); }
bool SealedShrinkwrapNoPhysics::HasNormals() const { return true; }
void SealedShrinkwrapNoPhysics::GetNormals(float* xyz) const { CopyVectors3(d->normals, xyz); }

void SealedShrinkwrapNoPhysics::GetUVs(float* uv) const
{
    if (!d->uvs.isEmpty())
        std::memcpy(uv, d->uvs.constData(), size_t(d->uvs.size()) * 2 * sizeof(float));
}

int SealedShrinkwrapNoPhysics::TriangleCount() const { return d->indices.size() / 3; }

void SealedShrinkwrapNoPhysics::GetTriangles(quint32* indices) const
{
    if (!d->indices.isEmpty())
        std::memcpy(indices, d->indices.constData(), size_t(d->indices.size()) * sizeof(quint32));
}

int SealedShrinkwrapNoPhysics::LineCount() const { return 0; }
void SealedShrinkwrapNoPhysics::GetLines(quint32*) const {}
AABoundingBox SealedShrinkwrapNoPhysics::BoundingBox() const { return d->box; }

} // namespace ka

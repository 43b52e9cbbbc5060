// The film's shared block and what the film drawing reads of it.

#include "shrink/SealedShrinkwrapPhysics.h"

#include <cmath>

namespace ka {

// Runs when a shared film block is about to be changed and needs a copy of its own. The list names
// each copied field, so a new field must be added here or the copy starts with its default. The
// tree is left out on purpose, as its nodes are linked to the triangles by pointer and are copied
// in the body.
SealedShrinkwrapPhysics::FilmData::FilmData(const FilmData& other)
    : QSharedData(other),
      particles(other.particles),
      previousParticles(other.previousParticles),
      normals(other.normals),
      uvs(other.uvs),
      links(other.links),
      triangles(other.triangles),
      verts2tris(other.verts2tris),
      verts2trioffs(other.verts2trioffs),
      novac(other.novac),
      rparticles(other.rparticles),
      rtriangles(other.rtriangles),
      visibleTriangleCount(other.visibleTriangleCount),
      renderAdjacency(other.renderAdjacency),
      seamtstart(other.seamtstart),
      seamnstart(other.seamnstart),
      seamedgenormaltobag(other.seamedgenormaltobag),
      seampparticlesstart(other.seampparticlesstart),
      seamstring(other.seamstring),
      linkslen(other.linkslen),
      finallabelsize(other.finallabelsize),
      orientation(other.orientation),
      startaabb(other.startaabb),
      firstconnection(other.firstconnection),
      connections(other.connections),
      firstconnectrvert(other.firstconnectrvert),
      corrections(other.corrections),
      potris(other.potris),
      poverts(other.poverts),
      ponorms(other.ponorms),
      pouvs(other.pouvs),
      cartonguides(other.cartonguides),
      dirty(other.dirty),
      shrunk(other.shrunk),
      linkIncidenceOffsets(other.linkIncidenceOffsets),
      linkIncidence(other.linkIncidence),
      relaxSchedule(other.relaxSchedule)
{
    // The leaves belong to the other block's tree. The copy takes the tree node for node, so that
    // it answers as the original would, instead of paying a rebuild by inserts on first use.
    for (Triangle& t : triangles)
        t.leaf = nullptr;
    // Each leaf carries its triangle's index in its value pointer, which lets the copied leaf be
    // tied to the copied triangle. With 3 triangles, a leaf holding 3 is out of range and marks
    // the tree as incomplete.
    const int count = triangles.size();
    bool complete = true;
    triangleTree.CopyFrom(other.triangleTree, [this, count, &complete](DynamicAabbTreeNode* leaf) {
        const int t = int(reinterpret_cast<quintptr>(leaf->value));
        if (t >= 0 && t < count)
            triangles[t].leaf = leaf;
        else
            complete = false;
    });
    // Catches the opposite case, a triangle for which no leaf turned up.
    for (const Triangle& t : qAsConst(triangles))
        complete = complete && t.leaf;
    if (!complete) {
        // A tree that does not match the triangles one to one is rebuilt from scratch.
        for (Triangle& t : triangles)
            t.leaf = nullptr;
        // The leaf pointers are reset before the nodes go, so none is left dangling, and the flag
        // records that the tree has to be built again.
        triangleTree.Clear();
        dirty |= TreeStale;
    }
}

SealedShrinkwrapPhysics::FilmData::~FilmData() = default;

SealedShrinkwrapPhysics::SealedShrinkwrapPhysics() : d(new FilmData) {}
SealedShrinkwrapPhysics::SealedShrinkwrapPhysics(const SealedShrinkwrapPhysics& other) = default;
SealedShrinkwrapPhysics& SealedShrinkwrapPhysics::operator=(const SealedShrinkwrapPhysics& other) = default;
SealedShrinkwrapPhysics::~SealedShrinkwrapPhysics() = default;

QVector2D SealedShrinkwrapPhysics::ShrinkLeft(const QVector2D& rated) const
{
    // Within a millionth counts as reached, so that rounding never leaves a last crumb to shrink.
    constexpr float kReached = 1.0e-6f;
    const auto left = [](float rating, float shrunk) {
        return rating - shrunk > kReached ? (rating - shrunk) * kShrinkRateDivisor : 0.0f;
    };
    return QVector2D(left(rated.x(), d->shrunk.x()), left(rated.y(), d->shrunk.y()));
}

// Compares squared distances and takes one root at the end. Points are paired by index up to the
// shorter list, so a film without previous positions reports 0.
float SealedShrinkwrapPhysics::LastStepMove() const
{
    const FilmData& f = *d;
    float most = 0.0f;
    for (int i = 0; i < qMin(f.particles.size(), f.previousParticles.size()); ++i)
        most = qMax(most, (f.particles[i].position - f.previousParticles[i].position).lengthSquared());
    return std::sqrt(most);
}

// Swaps in a fresh block instead of emptying the current one, so other copies of the film keep
// their data and nothing is duplicated just to be dropped.
void SealedShrinkwrapPhysics::Clear() { d = new FilmData; }

// Gives both directions of an edge the same key by putting the smaller index in the upper half:
// (7, 3) and (3, 7) both become 3 shifted up by 32 bits plus 7.
quint64 SealedShrinkwrapPhysics::EdgeKey(int a, int b)
{
    const quint32 low = quint32(qMax(a, b));
    const quint32 high = quint32(qMin(a, b));
    return (quint64(high) << 32) | quint64(low);
}

QVector2D SealedShrinkwrapPhysics::LabelURange() const { return QVector2D(0.0f, 0.0f); }
QMatrix4x4 SealedShrinkwrapPhysics::TextureMatrix() const { return QMatrix4x4(); }
// The drawn vertices are the render particles followed by the push-out vertices. The position,
// normal and UV getters must all keep this order and these counts, or the attributes shift against
// each other.
int SealedShrinkwrapPhysics::VertexCount() const { return d->rparticles.size() + d->poverts.size(); }

// Each render vertex refers to a particle by index. The offset is added for drawing only;
// LastStepMove() and LinkStretch() measure the bare positions.
void SealedShrinkwrapPhysics::GetVertices(float* xyz) const
{
    const FilmData& f = *d;
    for (int r : f.rparticles) {
        const Particle& p = f.particles.at(r);
        const QVector3D v = p.position + p.offset;
        *xyz++ = v.x();
        *xyz++ = v.y();
        *xyz++ = v.z();
    }
    for (const QVector3D& v : f.poverts) {
        *xyz++ = v.x();
        *xyz++ = v.y();
        *xyz++ = v.z();
    }
}

bool SealedShrinkwrapPhysics::HasNormals() const { return true; }

void SealedShrinkwrapPhysics::GetNormals(float* xyz) const
{
    for (const QVector<QVector3D>* list : {&d->normals, &d->ponorms}) {
        for (const QVector3D& n : *list) {
            *xyz++ = n.x();
            *xyz++ = n.y();
            *xyz++ = n.z();
        }
    }
}

void SealedShrinkwrapPhysics::GetUVs(float* uv) const
{
    for (const QVector<QVector2D>* list : {&d->uvs, &d->pouvs}) {
        for (const QVector2D& t : *list) {
            *uv++ = t.x();
            *uv++ = t.y();
        }
    }
}

int SealedShrinkwrapPhysics::VisibleTriangleCount() const
{
    // A const query never writes into the block (it may be shared): a stale cache is recounted
    // here and refreshed by the next change of the film.
    if (!(d->dirty & VisibleCountStale))
        return d->visibleTriangleCount;
    int count = 0;
    for (const RenderTriangle& t : d->rtriangles)
        count += t.visible ? 1 : 0;
    return count;
}

// Must equal the number of triangles GetTriangles() writes, since callers can size their buffer
// only from this.
int SealedShrinkwrapPhysics::TriangleCount() const { return VisibleTriangleCount() + d->potris.size(); }

void SealedShrinkwrapPhysics::GetTriangles(quint32* indices) const
{
    const FilmData& f = *d;
    for (const RenderTriangle& t : f.rtriangles) {
        if (!t.visible)
            continue;
        *indices++ = quint32(t.a);
        *indices++ = quint32(t.b);
        *indices++ = quint32(t.c);
    }
    // Push-out triangles count their vertices from zero, so they are moved past the render
    // vertices: with 100 of those, corner 0 becomes 100.
    const quint32 base = quint32(f.rparticles.size());
    for (const PushOutTriangle& t : f.potris) {
        *indices++ = base + quint32(t.a);
        *indices++ = base + quint32(t.b);
        *indices++ = base + quint32(t.c);
    }
}

int SealedShrinkwrapPhysics::LineCount() const { return d->links.size(); }

void SealedShrinkwrapPhysics::GetLines(quint32* indices) const
{
    for (const Link& l : d->links) {
        *indices++ = quint32(l.a);
        *indices++ = quint32(l.b);
    }
}

// Returns the stored box without a pass over the present particles.
AABoundingBox SealedShrinkwrapPhysics::BoundingBox() const { return d->startaabb; }

QVector2D SealedShrinkwrapPhysics::FinalLabelSize() const
{
    // The stored height may carry a sign, which is dropped here; the width is passed on as it is.
    return QVector2D(d->finallabelsize.x(), std::abs(d->finallabelsize.y()));
}

// Turns each polyline of x, y pairs into separate segments of four floats and appends them to what
// the list already holds. Each segment is also mirrored, in x for orientation 0 and otherwise in
// y: (1,1) to (2,1) with orientation 0 adds (-1,1) to (-2,1). A polyline with fewer than two
// points adds nothing.
void SealedShrinkwrapPhysics::CartonGuides(QVector<float>& out) const
{
    const bool mirrorX = d->orientation == 0;
    for (const QVector<float>& polyline : d->cartonguides) {
        const int points = polyline.size() / 2;
        for (int k = 0; k + 1 < points; ++k) {
            const float xa = polyline[2 * k], ya = polyline[2 * k + 1];
            const float xb = polyline[2 * k + 2], yb = polyline[2 * k + 3];
            out << xa << ya << xb << yb;
            // A segment lying on the mirror axis is its own mirror image and would come out twice.
            if (mirrorX && !(xa == 0.0f && xb == 0.0f))
                out << -xa << ya << -xb << yb;
            else if (!mirrorX && !(ya == 0.0f && yb == 0.0f))
                out << xa << -ya << xb << -yb;
        }
    }
}

// The root of the summed squares of the link lengths, not their total: links of 3 and 4 give 5,
// not 7. The sum is kept in double so that many small terms do not get lost, and a film without
// links gives 0.
float SealedShrinkwrapPhysics::LinkStretch() const
{
    double sum = 0.0;
    for (const Link& l : d->links)
        sum += double((d->particles.at(l.b).position - d->particles.at(l.a).position).lengthSquared());
    return float(std::sqrt(sum));
}

} // namespace ka

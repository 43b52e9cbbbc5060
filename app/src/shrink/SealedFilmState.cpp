// The film's stored state: every member the simulation needs under its own key, so a stored film
// continues exactly where it stopped. Derived data (the triangle tree, the render adjacency) is
// rebuilt on reading, and every stored index is checked before the film takes the data.

#include "shrink/SealedShrinkwrapPhysics.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"

#include <limits>

namespace ka {

using FilmParticle = SealedShrinkwrapPhysics::Particle;
using FilmLink = SealedShrinkwrapPhysics::Link;
using FilmTriangle = SealedShrinkwrapPhysics::Triangle;
using FilmRenderTriangle = SealedShrinkwrapPhysics::RenderTriangle;
using FilmConnection = SealedShrinkwrapPhysics::Connection;
using FilmPushOutTriangle = SealedShrinkwrapPhysics::PushOutTriangle;

// The state is widened to qint32 so that the stored width does not depend on the member's type.
// The fields carry no tags, so their order here and in the reading operator must change together.
QDataStream& operator<<(QDataStream& s, const FilmParticle& p) { return s << p.position << qint32(p.state) << p.offset; }

QDataStream& operator>>(QDataStream& s, FilmParticle& p)
{
    // The stream needs a variable of exactly the stored width, so the value goes through a local.
    // It starts at zero, so the particle never takes an uninitialized state.
    qint32 state = 0;
    s >> p.position >> state >> p.offset;
    p.state = state;
    return s;
}

// The record length depends on the kind. A diagonal link stores a, b, restLength, kind,
// horizontalLength, verticalLength, horizontalRate, verticalRate. Any other kind stores only a, b,
// restLength, kind, horizontalRate. The kind must therefore come before the optional fields.
QDataStream& operator<<(QDataStream& s, const FilmLink& l)
{
    s << qint32(l.a) << qint32(l.b) << l.restLength << qint32(l.kind);
    if (l.kind == SealedShrinkwrapPhysics::Diagonal)
        s << l.horizontalLength << l.verticalLength;
    s << l.horizontalRate;
    if (l.kind == SealedShrinkwrapPhysics::Diagonal)
        s << l.verticalRate;
    return s;
}

// Tests the kind just read to decide whether the optional fields follow. A wrong decision would
// shift every later value in the stream. For other kinds the diagonal-only members are left as
// they were.
QDataStream& operator>>(QDataStream& s, FilmLink& l)
{
    qint32 a = 0, b = 0, kind = 0;
    s >> a >> b >> l.restLength >> kind;
    l.a = a;
    l.b = b;
    l.kind = kind;
    if (kind == SealedShrinkwrapPhysics::Diagonal)
        s >> l.horizontalLength >> l.verticalLength;
    s >> l.horizontalRate;
    if (kind == SealedShrinkwrapPhysics::Diagonal)
        s >> l.verticalRate;
    return s;
}

QDataStream& operator<<(QDataStream& s, const FilmTriangle& t)
{
    return s << qint32(t.a) << qint32(t.b) << qint32(t.c) << t.normal;
}

QDataStream& operator>>(QDataStream& s, FilmTriangle& t)
{
    qint32 a = 0, b = 0, c = 0;
    s >> a >> b >> c >> t.normal;
    t.a = a;
    t.b = b;
    t.c = c;
    // The leaf is a pointer that means nothing outside the running process, so it is not stored.
    // It stays null until the triangle tree is built again.
    t.leaf = nullptr;
    return s;
}

QDataStream& operator<<(QDataStream& s, const FilmRenderTriangle& t)
{
    return s << qint32(t.a) << qint32(t.b) << qint32(t.c) << t.normal << t.visible;
}

QDataStream& operator>>(QDataStream& s, FilmRenderTriangle& t)
{
    qint32 a = 0, b = 0, c = 0;
    s >> a >> b >> c >> t.normal >> t.visible;
    t.a = a;
    t.b = b;
    t.c = c;
    return s;
}

QDataStream& operator<<(QDataStream& s, const FilmConnection& c)
{
    return s << qint32(c.p0) << qint32(c.p1) << qint32(c.p2) << c.w0 << c.w1 << c.w2;
}

QDataStream& operator>>(QDataStream& s, FilmConnection& c)
{
    qint32 p0 = 0, p1 = 0, p2 = 0;
    s >> p0 >> p1 >> p2 >> c.w0 >> c.w1 >> c.w2;
    c.p0 = p0;
    c.p1 = p1;
    c.p2 = p2;
    return s;
}

QDataStream& operator<<(QDataStream& s, const FilmPushOutTriangle& t)
{
    return s << qint32(t.a) << qint32(t.b) << qint32(t.c);
}

QDataStream& operator>>(QDataStream& s, FilmPushOutTriangle& t)
{
    qint32 a = 0, b = 0, c = 0;
    s >> a >> b >> c;
    t.a = a;
    t.b = b;
    t.c = c;
    return s;
}

namespace {

// Index lists are stored unsigned, so a negative entry wraps to a large number: -1 becomes
// 4294967295, which ReadIndices turns back into -1.
QVector<quint32> StoredIndices(const QVector<int>& list) { return QVector<quint32>(list.begin(), list.end()); }

// Counterpart of StoredIndices. If the key yields no value, the list keeps its present contents.
void ReadIndices(DocumentReader& reader, const QString& key, QVector<int>& list)
{
    QVector<quint32> stored;
    if (!reader.ReadValue(key, stored))
        return;
    list.resize(stored.size());
    // A value that does not fit an int becomes -1 instead of going through an out-of-range
    // conversion. InRange refuses -1 wherever the entry is tested.
    for (int i = 0; i < stored.size(); ++i)
        list[i] = stored[i] > quint32(std::numeric_limits<int>::max()) ? -1 : int(stored[i]);
}

// The upper bound is exclusive, so a size of zero refuses every index.
bool InRange(int i, int size) { return i >= 0 && i < size; }

} // namespace

// Keys and value types must match those in Read. The link incidence, relax schedule, previous
// particles and corrections are not written, because Read empties them.
void SealedShrinkwrapPhysics::Write(DocumentWriter& writer) const
{
    const FilmData& f = *d;
    writer.WriteValue(QStringLiteral("particles"), f.particles);
    writer.WriteValue(QStringLiteral("normals"), f.normals);
    writer.WriteValue(QStringLiteral("uvs"), f.uvs);
    writer.WriteValue(QStringLiteral("links"), f.links);
    writer.WriteValue(QStringLiteral("verts2tris"), StoredIndices(f.verts2tris));
    writer.WriteValue(QStringLiteral("verts2trioffs"), StoredIndices(f.verts2trioffs));
    writer.WriteValue(QStringLiteral("triangles"), f.triangles);
    writer.WriteValue(QStringLiteral("novac"), StoredIndices(f.novac));
    writer.WriteValue(QStringLiteral("rparticles"), f.rparticles);
    writer.WriteValue(QStringLiteral("rtriangles"), f.rtriangles);
    writer.WriteValue(QStringLiteral("seamtstart"), qint32(f.seamtstart));
    writer.WriteValue(QStringLiteral("seamnstart"), qint32(f.seamnstart));
    writer.WriteValue(QStringLiteral("linkslen"), f.linkslen);
    // The triangle tree and the visible count are rebuilt by every read, so their stale marks are
    // not stored: a film read back writes the same bytes as the film it was read from.
    writer.WriteValue(QStringLiteral("dirty"), quint32(f.dirty & ~uint(TreeStale | VisibleCountStale)));
    writer.WriteValue(QStringLiteral("finallabelsize"), f.finallabelsize);
    writer.WriteValue(QStringLiteral("orientation"), qint32(f.orientation));
    writer.WriteValue(QStringLiteral("seamedgenormaltobag"), f.seamedgenormaltobag);
    writer.WriteValue(QStringLiteral("seampparticlesstart"), qint32(f.seampparticlesstart));
    writer.WriteValue(QStringLiteral("startaabb"), f.startaabb);
    writer.WriteValue(QStringLiteral("firstconnection"), qint32(f.firstconnection));
    writer.WriteValue(QStringLiteral("connections"), f.connections);
    writer.WriteValue(QStringLiteral("potris"), f.potris);
    writer.WriteValue(QStringLiteral("poverts"), f.poverts);
    writer.WriteValue(QStringLiteral("ponorms"), f.ponorms);
    writer.WriteValue(QStringLiteral("pouvs"), f.pouvs);
    writer.WriteValue(QStringLiteral("cartonguides"), f.cartonguides);
    writer.WriteValue(QStringLiteral("seamstring"), f.seamstring);
    writer.WriteValue(QStringLiteral("firstconnectrvert"), qint32(f.firstconnectrvert));
    writer.WriteValue(QStringLiteral("shrunk"), f.shrunk);
}

// Works in stages: fill a copy, swap it in, check its indices, then rebuild the derived data and
// announce the change. Only data that passed the check reaches the rebuilding steps.
void SealedShrinkwrapPhysics::Read(DocumentReader& reader)
{
    // Read into a copy, so that damaged data leaves the film as it was.
    QSharedDataPointer<FilmData> next(new FilmData(*d));
    FilmData& f = *next;
    reader.ReadValue(QStringLiteral("particles"), f.particles);
    reader.ReadValue(QStringLiteral("normals"), f.normals);
    reader.ReadValue(QStringLiteral("uvs"), f.uvs);
    reader.ReadValue(QStringLiteral("links"), f.links);
    ReadIndices(reader, QStringLiteral("verts2tris"), f.verts2tris);
    ReadIndices(reader, QStringLiteral("verts2trioffs"), f.verts2trioffs);
    reader.ReadValue(QStringLiteral("triangles"), f.triangles);
    ReadIndices(reader, QStringLiteral("novac"), f.novac);
    reader.ReadValue(QStringLiteral("rparticles"), f.rparticles);
    reader.ReadValue(QStringLiteral("rtriangles"), f.rtriangles);
    reader.ReadValue(QStringLiteral("seamtstart"), f.seamtstart);
    reader.ReadValue(QStringLiteral("seamnstart"), f.seamnstart);
    reader.ReadValue(QStringLiteral("linkslen"), f.linkslen);
    // The value is read into a local of the stored type, and the member changes only if the read
    // succeeds. The orientation below is handled the same way.
    quint32 dirty = f.dirty;
    if (reader.ReadValue(QStringLiteral("dirty"), dirty))
        f.dirty = dirty;
    reader.ReadValue(QStringLiteral("finallabelsize"), f.finallabelsize);
    qint32 orientation = f.orientation;
    if (reader.ReadValue(QStringLiteral("orientation"), orientation))
        f.orientation = orientation;
    reader.ReadValue(QStringLiteral("seamedgenormaltobag"), f.seamedgenormaltobag);
    reader.ReadValue(QStringLiteral("seampparticlesstart"), f.seampparticlesstart);
    reader.ReadValue(QStringLiteral("startaabb"), f.startaabb);
    reader.ReadValue(QStringLiteral("firstconnection"), f.firstconnection);
    reader.ReadValue(QStringLiteral("connections"), f.connections);
    reader.ReadValue(QStringLiteral("potris"), f.potris);
    reader.ReadValue(QStringLiteral("poverts"), f.poverts);
    reader.ReadValue(QStringLiteral("ponorms"), f.ponorms);
    reader.ReadValue(QStringLiteral("pouvs"), f.pouvs);
    reader.ReadValue(QStringLiteral("cartonguides"), f.cartonguides);
    reader.ReadValue(QStringLiteral("seamstring"), f.seamstring);
    reader.ReadValue(QStringLiteral("firstconnectrvert"), f.firstconnectrvert);
    // Films stored before the shrink was counted start counting from their stored shape.
    if (!reader.ReadValue(QStringLiteral("shrunk"), f.shrunk))
        f.shrunk = QVector2D();
    // The read triangles and links are not those of the copied tree and incidence.
    for (Triangle& t : f.triangles)
        t.leaf = nullptr;
    f.triangleTree.Clear();
    f.dirty |= TreeStale;
    f.linkIncidenceOffsets.clear();
    f.linkIncidence.clear();
    f.relaxSchedule.reset();

    // ValidateIndices looks at the film's own data, so the new data has to be in place while it
    // runs. After the swap, next holds the old data.
    d.swap(next);
    try {
        ValidateIndices();
    } catch (...) {
        // Only the copy was modified, so swapping back restores the old film whole, including its
        // tree and link incidence. The caller still receives the exception.
        d.swap(next);
        throw;
    }
    FilmData& film = *d;
    film.triangleTree.Clear();
    film.dirty |= TreeStale;
    UpdateTriangleTree();
    BuildRenderAdjacency();
    // Both buffers belong to the particles held before the read, so they are emptied instead of
    // being combined with the new ones.
    film.previousParticles.clear();
    film.corrections.clear();
    // Write strips this mark from the stored flags, so it has to be set here for the visible count
    // to be taken again.
    film.dirty |= VisibleCountStale;
    SetChangeFlags(PositionsChanged | NormalsChanged | UVsChanged | TrianglesChanged | LinesChanged);
}

// The flag ok stands in every loop condition, so the first failure skips the remaining checks.
// Later checks rely on this, since they index arrays whose sizes or ranges were confirmed earlier.
void SealedShrinkwrapPhysics::ValidateIndices() const
{
    const FilmData& f = *d;
    const int P = f.particles.size();
    const int R = f.rparticles.size();
    const int T = f.triangles.size();
    // Normals and uvs run parallel to the render particles, ponorms and pouvs run parallel to
    // poverts, and each particle has one offset into verts2tris.
    bool ok = f.normals.size() == R && f.uvs.size() == R && f.ponorms.size() == f.poverts.size()
              && f.pouvs.size() == f.poverts.size() && f.verts2trioffs.size() == P && R >= P;
    // The first P render particles must map to themselves, and the rest may repeat any particle.
    // With P = 4 and R = 6, entries 0 to 3 must be 0, 1, 2, 3, while entries 4 and 5 may each be
    // anything from 0 to 3.
    for (int i = 0; ok && i < R; ++i)
        ok = InRange(f.rparticles[i], P) && (i >= P || f.rparticles[i] == i);
    for (int i = 0; ok && i < f.links.size(); ++i)
        ok = InRange(f.links[i].a, P) && InRange(f.links[i].b, P);
    for (int i = 0; ok && i < T; ++i)
        ok = InRange(f.triangles[i].a, P) && InRange(f.triangles[i].b, P) && InRange(f.triangles[i].c, P);
    for (int i = 0; ok && i < f.rtriangles.size(); ++i)
        ok = InRange(f.rtriangles[i].a, R) && InRange(f.rtriangles[i].b, R) && InRange(f.rtriangles[i].c, R);
    // These triangles index their own vertex list, poverts, and not the film's particles.
    for (int i = 0; ok && i < f.potris.size(); ++i) {
        const int n = f.poverts.size();
        ok = InRange(f.potris[i].a, n) && InRange(f.potris[i].b, n) && InRange(f.potris[i].c, n);
    }
    for (int i = 0; ok && i < f.novac.size(); ++i)
        ok = InRange(f.novac[i], P);
    // Connected particles fill the end of the particle list, one per connection. With 100
    // particles and 8 connections, firstconnection must be 92, and each connection may refer only
    // to particles 0 to 91, so none depends on another connected particle.
    if (ok && !f.connections.isEmpty()) {
        ok = f.firstconnection >= 0 && f.firstconnection + f.connections.size() == P;
        for (int i = 0; ok && i < f.connections.size(); ++i) {
            const Connection& c = f.connections[i];
            ok = InRange(c.p0, f.firstconnection) && InRange(c.p1, f.firstconnection) && InRange(c.p2, f.firstconnection);
        }
        // Links may not touch connected particles. Negative ends were already refused above, so
        // the upper bound is enough.
        for (int i = 0; ok && i < f.links.size(); ++i)
            ok = f.links[i].a < f.firstconnection && f.links[i].b < f.firstconnection;
    }
    // The list verts2tris is packed: each offset leads to a count, followed by that many triangle
    // indices. In 2, 0, 1, 1, 1 the offset 0 gives triangles 0 and 1, and the offset 3 gives
    // triangle 1.
    for (int i = 0; ok && i < P; ++i) {
        const int at = f.verts2trioffs[i];
        // The offset is tested before the count is read through it. The sum is taken in 64 bits so
        // that a huge count cannot wrap round and pass.
        ok = InRange(at, f.verts2tris.size()) && f.verts2tris[at] >= 0
             && qint64(at) + f.verts2tris[at] < f.verts2tris.size();
        for (int k = 1; ok && k <= f.verts2tris[at]; ++k)
            ok = InRange(f.verts2tris[at + k], T);
    }
    // The two start positions may equal the list size, which leaves an empty tail. The run
    // beginning at seampparticlesstart, one entry per seamedgenormaltobag element, must fit within
    // the normals.
    ok = ok && f.seamtstart >= 0 && f.seamtstart <= f.rtriangles.size() && f.seamnstart >= 0 && f.seamnstart <= R
         && f.seampparticlesstart >= 0
         && qint64(f.seampparticlesstart) + f.seamedgenormaltobag.size() <= f.normals.size();
    for (int i = 0; ok && i < f.seamedgenormaltobag.size(); ++i)
        ok = InRange(f.seamedgenormaltobag[i], f.normals.size());
    // An entry must leave room for three more render particles after it. With R = 10 the highest
    // entry is 6, covering 6 to 9, and with R below 4 every entry fails.
    for (int i = 0; ok && i < f.seamstring.size(); ++i) {
        for (int entry : f.seamstring[i])
            ok = ok && entry >= 0 && entry <= R - 4;
    }
    // Each connection takes two render particles from firstconnectrvert on. With R = 20 and 3
    // connections, the start may be at most 14.
    if (ok && !f.connections.isEmpty())
        ok = f.firstconnectrvert >= 0 && qint64(f.firstconnectrvert) + 2 * f.connections.size() <= R;
    if (!ok)
        throw Exception(QStringLiteral("Invalid shrink film data"));
}

} // namespace ka

// The activities of the sealed film and the passes they run: position-based relaxation of the
// links, normals, the triangle tree and the contact states.

#include "shrink/SealedShrinkwrapPhysics.h"

#include "model/Model.h"
#include "model/SegmentHit.h"
#include "shrink/ShrinkParticleCollisions.h"

#include <tbb/parallel_for.h>

#include <cmath>

namespace ka {

namespace {

DynamicAabbTreeBox FilmTriangleBox(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    DynamicAabbTreeBox box;
    for (int k = 0; k < 3; ++k) {
        box.minimum[k] = std::min({a[k], b[k], c[k]});
        box.maximum[k] = std::max({a[k], b[k], c[k]});
    }
    box.minimum[3] = box.maximum[3] = 0.0f;
    return box;
}

QVector3D FaceNormal(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    return QVector3D::crossProduct(c - b, a - b).normalized();
}

} // namespace

int SealedShrinkwrapPhysics::ReportedChanges(bool pushOutReset) const
{
    return pushOutReset ? PositionsChanged | NormalsChanged | UVsChanged | TrianglesChanged
                        : PositionsChanged | NormalsChanged;
}

void SealedShrinkwrapPhysics::ResetPushOut()
{
    FilmData& f = *d;
    for (Particle& p : f.particles)
        p.offset = QVector3D();
    f.potris.clear();
    f.poverts.clear();
    f.ponorms.clear();
    f.pouvs.clear();
    for (RenderTriangle& t : f.rtriangles)
        t.visible = true;
    f.visibleTriangleCount = f.rtriangles.size();
    f.dirty = (f.dirty & ~uint(PushOutApplied)) | VisibleCountStale;
}

void SealedShrinkwrapPhysics::RelaxLinks(int passes)
{
    FilmData& f = *d;
    Particle* p = f.particles.data();
    for (int pass = 0; pass < passes; ++pass) {
        for (const Link& l : qAsConst(f.links)) {
            QVector3D dv = p[l.b].position - p[l.a].position;
            if (l.restLength > 0.0f) {
                const float length = LinkLength(dv);
                // Coincident ends have no direction to be pushed apart along.
                if (length < 1e-12f)
                    continue;
                dv *= 1.0f - l.restLength / length;
            }
            p[l.a].position += dv / 2.0f;
            p[l.b].position -= dv / 2.0f;
        }
    }
    PlaceConnectedParticles();
}

void SealedShrinkwrapPhysics::RelaxLinksAveraged(int passes)
{
    FilmData& f = *d;
    const int n = f.connections.isEmpty() ? f.particles.size() : qMin(f.firstconnection, f.particles.size());
    f.corrections.resize(n);
    Particle* p = f.particles.data();
    QVector3D* c = f.corrections.data();
    for (int pass = 0; pass <= passes; ++pass) {
        std::fill(c, c + n, QVector3D());
        for (const Link& l : qAsConst(f.links)) {
            if (l.kind == Shear || l.a >= n || l.b >= n)
                continue;
            const bool restA = p[l.a].state == 2;
            const bool restB = p[l.b].state == 2;
            if (restA && restB)
                continue;
            const QVector3D dv = p[l.a].position - p[l.b].position;
            const float length = LinkLength(dv);
            const QVector3D u = length > 0.0f ? dv / length : QVector3D();
            const QVector3D correction = -(length - l.restLength) * u;
            if (!restA)
                c[l.a] += correction;
            if (!restB)
                c[l.b] -= correction;
        }
        for (int i = 0; i < n; ++i) {
            if (p[i].state != 2)
                p[i].position += 0.25f * c[i];
        }
    }
    PlaceConnectedParticles();
}

void SealedShrinkwrapPhysics::PlaceConnectedParticles()
{
    FilmData& f = *d;
    if (f.connections.isEmpty())
        return;
    for (int i = f.firstconnection, k = 0; i < f.particles.size() && k < f.connections.size(); ++i, ++k) {
        const Connection& c = f.connections[k];
        f.particles[i].position = c.w0 * f.particles[c.p0].position + c.w1 * f.particles[c.p1].position
                                  + c.w2 * f.particles[c.p2].position;
    }
}

void SealedShrinkwrapPhysics::ComputeNormals()
{
    FilmData& f = *d;
    const Particle* p = f.particles.constData();
    for (Triangle& t : f.triangles)
        t.normal = FaceNormal(p[t.a].position, p[t.b].position, p[t.c].position);
    auto rp = [&f, p](int r) { return p[f.rparticles[r]].position; };
    for (int t = qMax(0, f.seamtstart); t < f.rtriangles.size(); ++t) {
        RenderTriangle& tri = f.rtriangles[t];
        tri.normal = FaceNormal(rp(tri.a), rp(tri.b), rp(tri.c));
    }
    std::fill(f.normals.begin(), f.normals.end(), QVector3D());
    const int particles = qMin(f.particles.size(), f.verts2trioffs.size());
    for (int i = 0; i < particles; ++i) {
        const int at = f.verts2trioffs[i];
        const int count = f.verts2tris[at];
        for (int k = 1; k <= count; ++k)
            f.normals[i] += f.triangles[f.verts2tris[at + k]].normal;
    }
    for (int j = 0; j < f.seamedgenormaltobag.size(); ++j)
        f.normals[f.seampparticlesstart + j] = f.normals[f.seamedgenormaltobag[j]];
    for (int at = 0, k = 0; at < f.renderAdjacency.size(); ++k) {
        const int count = f.renderAdjacency[at];
        QVector3D sum;
        for (int m = 1; m <= count; ++m)
            sum += f.rtriangles[f.renderAdjacency[at + m]].normal;
        f.normals[f.seamnstart + k] = sum;
        at += count + 1;
    }
    for (QVector3D& n : f.normals)
        n.normalize();
}

void SealedShrinkwrapPhysics::UpdateTriangleTree()
{
    FilmData& f = *d;
    if (f.triangles.isEmpty()) {
        f.dirty &= ~uint(TreeStale);
        return;
    }
    const Particle* p = f.particles.constData();
    const bool insert = f.triangles.first().leaf == nullptr;
    if (insert)
        f.triangleTree.Clear();
    for (int t = 0; t < f.triangles.size(); ++t) {
        Triangle& tri = f.triangles[t];
        const DynamicAabbTreeBox box = FilmTriangleBox(p[tri.a].position, p[tri.b].position, p[tri.c].position);
        if (insert)
            tri.leaf = f.triangleTree.Insert(box, reinterpret_cast<void*>(quintptr(t)));
        else
            f.triangleTree.Update(tri.leaf, box);
    }
    f.dirty &= ~uint(TreeStale);
}

void SealedShrinkwrapPhysics::ClassifyContacts(const Model& contents)
{
    std::unique_ptr<Model> built;
    const Model& model = ContentsWithTrees(contents, built);
    if (d->dirty & NormalsStale)
        ComputeNormals();
    FilmData& f = *d;
    for (int i = 0; i < f.particles.size(); ++i) {
        const QVector3D p = f.particles[i].position;
        const QVector3D n = f.normals[i];
        SegmentHit hit;
        f.particles[i].state = NearestSegmentHit(model, p + 0.1f * n, p - 0.1f * n, 1, hit) ? 2 : 1;
    }
    f.dirty &= ~uint(ContactsStale);
}

void SealedShrinkwrapPhysics::Inflate(float distance)
{
    const bool reset = d->dirty & PushOutApplied;
    if (reset)
        ResetPushOut();
    if (d->dirty & RestLengthsStale)
        MeasureLinkRestLengths();
    FilmData& f = *d;
    for (int i = 0; i < f.particles.size(); ++i)
        f.particles[i].position += f.normals[i] * distance;
    RelaxLinks(10);
    ComputeNormals();
    d->dirty |= TreeStale;
    SetChangeFlags(ChangeFlags() | ReportedChanges(reset));
}

void SealedShrinkwrapPhysics::Deflate(float distance, const Model& contents)
{
    std::unique_ptr<Model> built;
    const Model& model = ContentsWithTrees(contents, built);
    const bool reset = d->dirty & PushOutApplied;
    if (reset)
        ResetPushOut();
    if (d->dirty & NormalsStale)
        ComputeNormals();
    if (d->dirty & RestLengthsStale)
        MeasureLinkRestLengths();
    FilmData& f = *d;
    f.previousParticles = f.particles;
    for (int i : qAsConst(f.novac))
        f.particles[i].position -= f.normals[i] * distance;
    RelaxLinks(10);
    if (f.dirty & TreeStale)
        UpdateTriangleTree();
    VacuumCollisions(model);
    ComputeNormals();
    f.dirty |= TreeStale | ContactsStale;
    SetChangeFlags(ChangeFlags() | ReportedChanges(reset));
}

void SealedShrinkwrapPhysics::InsertContents(float fraction, const QVector<QVector3D>& points, const QVector3D& origin)
{
    if (d->dirty & TreeStale)
        UpdateTriangleTree();
    if (!BlockContents(fraction, points, origin))
        return;
    RelaxLinks(10);
    ComputeNormals();
    d->dirty |= TreeStale;
    SetChangeFlags(ChangeFlags() | ReportedChanges(false));
}

void SealedShrinkwrapPhysics::Settle(const Model& contents)
{
    const bool reset = d->dirty & PushOutApplied;
    if (reset)
        ResetPushOut();
    if (d->dirty & RestLengthsStale)
        MeasureLinkRestLengths();
    RelaxLinks(10);
    FilmData& f = *d;
    if (!contents.nodes.isEmpty()) {
        std::unique_ptr<Model> built;
        const Model& model = ContentsWithTrees(contents, built);
        for (int i : qAsConst(f.novac)) {
            QVector3D& p = f.particles[i].position;
            SegmentHit hit;
            if (NearestSegmentHit(model, p + 7.0f * f.normals[i], p, 1, hit))
                p -= QVector3D::dotProduct(p - hit.point, hit.normal) * hit.normal;
        }
    }
    ComputeNormals();
    f.dirty |= TreeStale;
    SetChangeFlags(ChangeFlags() | ReportedChanges(reset));
}

void SealedShrinkwrapPhysics::Shrink(float xShrink, float yShrink, const Model& contents)
{
    std::unique_ptr<Model> built;
    const Model& model = ContentsWithTrees(contents, built);
    const bool reset = d->dirty & PushOutApplied;
    if (reset)
        ResetPushOut();
    if (d->dirty & ContactsStale)
        ClassifyContacts(model);
    if (d->dirty & NormalsStale)
        ComputeNormals();
    FilmData& f = *d;
    for (Link& l : f.links) {
        switch (l.kind) {
        case Horizontal: l.restLength = qMax(0.0f, l.restLength - l.horizontalRate * xShrink); break;
        case Vertical: l.restLength = qMax(0.0f, l.restLength - l.horizontalRate * yShrink); break;
        case Diagonal:
            l.horizontalLength = qMax(0.0f, l.horizontalLength - l.horizontalRate * xShrink);
            l.verticalLength = qMax(0.0f, l.verticalLength - l.verticalRate * yShrink);
            l.restLength = l.horizontalLength == 0.0f && l.verticalLength == 0.0f
                               ? 0.0f
                               : std::sqrt(l.horizontalLength * l.horizontalLength
                                           + l.verticalLength * l.verticalLength);
            break;
        default: break;
        }
    }
    f.previousParticles = f.particles;
    RelaxLinksAveraged(1);
    // The block and its vectors are unique here, so the loop never detaches.
    tbb::parallel_for(tbb::blocked_range<int>(0, f.particles.size(), 1),
                      ShrinkParticleCollisions(model, f.previousParticles, f.particles), tbb::auto_partitioner());
    f.dirty |= TreeStale | NormalsStale | RestLengthsStale;
    SetChangeFlags(ChangeFlags() | ReportedChanges(reset));
}

} // namespace ka

#pragma once

#include "geometry/FilmBoxModel.h"
#include "shrink/SealedShrinkwrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ka::testing {

using FilmLine = SealedShrinkwrap::Line;

/// The bag description a film is set up from.
struct FilmBag
{
    QVector<FilmLine> lines;
    QVector<QVector2D> seamvecs;
    QVector<QLineF> seamlines;
    QVector<QVector<QVector2D>> holes;
    int weaknesses = 0;
    int orientation = 0;
    QVector3D centre;

    void SetUp(SealedShrinkwrapPhysics& film) const
    {
        film.Setup(lines, seamvecs, weaknesses, orientation, centre, seamlines, holes);
    }
};

/// Closed outline through the points; seams[i] is the seal of the segment starting at point i.
inline QVector<FilmLine> FilmOutline(const QVector<QPointF>& points, const QVector<int>& seams = {})
{
    QVector<FilmLine> lines;
    for (int i = 0; i < points.size(); ++i)
        lines << FilmLine{QLineF(points[i], points[(i + 1) % points.size()]), i < seams.size() ? seams[i] : -1};
    return lines;
}

/// The w × h rectangle centred on the origin run clockwise from its top-left corner: top, right,
/// bottom, left, with the seals of those sides (0 top, 1 right, 2 bottom, 3 left; -1 none).
inline QVector<FilmLine> FilmRectangle(double w, double h, const QVector<int>& seams = {})
{
    const double x = w / 2, y = h / 2;
    return FilmOutline({{-x, y}, {x, y}, {x, -y}, {-x, -y}}, seams);
}

/// Seal directions for FilmRectangle's sides and seal edges `margin` outside a w × h rectangle.
inline FilmBag SealedRectangle(double w, double h, double margin, const QVector<int>& seams)
{
    FilmBag bag;
    bag.lines = FilmRectangle(w, h, seams);
    bag.seamvecs = {QVector2D(0, 1), QVector2D(1, 0), QVector2D(0, -1), QVector2D(-1, 0)};
    const double x = w / 2 + margin, y = h / 2 + margin;
    bag.seamlines = {QLineF(-x, y, x, y), QLineF(x, y, x, -y), QLineF(x, -y, -x, -y), QLineF(-x, -y, -x, y)};
    return bag;
}

/// The two films' particles bit for bit.
inline bool SameParticles(const SealedShrinkwrapPhysics& a, const SealedShrinkwrapPhysics& b)
{
    const auto& p = a.Data().particles;
    const auto& q = b.Data().particles;
    return p.size() == q.size()
           && std::memcmp(p.constData(), q.constData(), sizeof(SealedShrinkwrapPhysics::Particle) * size_t(p.size())) == 0;
}

inline bool FiniteVector(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

/// Outline particles have in-plane normals, front inner ones +z and back ones -z.
inline void SheetCounts(const SealedShrinkwrapPhysics::FilmData& f, int& nOutline, int& nInner)
{
    nOutline = nInner = 0;
    for (int i = 0; i < f.seampparticlesstart && i < f.normals.size(); ++i) {
        nOutline += f.normals[i].z() == 0.0f ? 1 : 0;
        nInner += f.normals[i].z() == 1.0f ? 1 : 0;
    }
}

/// What every film must hold, whatever it went through: indices in range, one normal and uv per
/// render vertex, render vertex i on particle i, the back sheet mirroring the front, no NaN.
inline void ExpectFilmInvariants(const SealedShrinkwrapPhysics& film, bool justSetUp = true)
{
    const auto& f = film.Data();
    const int P = f.particles.size();
    const int R = f.rparticles.size();
    auto particle = [P](int i) { return i >= 0 && i < P; };
    EXPECT_EQ(f.normals.size(), R);
    EXPECT_EQ(f.uvs.size(), R);
    EXPECT_GE(R, P);
    for (int i = 0; i < R; ++i) {
        ASSERT_TRUE(particle(f.rparticles[i])) << i;
        if (i < P) {
            ASSERT_EQ(f.rparticles[i], i);
        }
    }
    for (const auto& p : f.particles)
        ASSERT_TRUE(FiniteVector(p.position) && FiniteVector(p.offset));
    for (const QVector3D& n : f.normals)
        ASSERT_TRUE(FiniteVector(n));
    for (const QVector2D& uv : f.uvs)
        ASSERT_TRUE(std::isfinite(uv.x()) && std::isfinite(uv.y()));
    for (const auto& l : f.links) {
        ASSERT_TRUE(particle(l.a) && particle(l.b)) << l.a << " " << l.b;
        ASSERT_NE(l.a, l.b);
        ASSERT_TRUE(std::isfinite(l.restLength) && l.restLength >= 0.0f);
    }
    for (const auto& t : f.triangles)
        ASSERT_TRUE(particle(t.a) && particle(t.b) && particle(t.c));
    for (const auto& t : f.rtriangles)
        ASSERT_TRUE(t.a >= 0 && t.a < R && t.b >= 0 && t.b < R && t.c >= 0 && t.c < R);
    for (int i : f.novac)
        ASSERT_TRUE(particle(i));
    for (int i : f.seamedgenormaltobag)
        ASSERT_TRUE(i >= 0 && i < f.normals.size());
    for (const auto& run : f.seamstring) {
        for (int entry : run)
            ASSERT_TRUE(entry >= f.seamnstart && entry + 3 < R) << entry;
    }
    for (const auto& c : f.connections)
        ASSERT_TRUE(particle(c.p0) && particle(c.p1) && particle(c.p2));
    if (!f.connections.isEmpty()) {
        EXPECT_EQ(f.firstconnection + f.connections.size(), P);
        for (const auto& l : f.links)
            EXPECT_TRUE(l.a < f.firstconnection && l.b < f.firstconnection);
    }
    ASSERT_EQ(f.verts2trioffs.size(), P);
    for (int i = 0; i < P; ++i) {
        const int at = f.verts2trioffs[i];
        ASSERT_TRUE(at >= 0 && at < f.verts2tris.size());
        for (int k = 1; k <= f.verts2tris[at]; ++k)
            ASSERT_TRUE(f.verts2tris[at + k] >= 0 && f.verts2tris[at + k] < f.triangles.size());
    }

    // Triangles come in pairs: a front one and its mirrored back copy (the sheets are told apart
    // by their flat normals, so right after the set-up only).
    if (!justSetUp)
        return;
    int nOutline = 0, nInner = 0;
    SheetCounts(f, nOutline, nInner);
    auto back = [&](int i) { return i >= nOutline ? i + nInner : i; };
    ASSERT_EQ(f.triangles.size() % 2, 0);
    for (int t = 0; t < f.triangles.size(); t += 2) {
        const auto& a = f.triangles[t];
        const auto& b = f.triangles[t + 1];
        ASSERT_TRUE(a.a < nOutline + nInner && a.b < nOutline + nInner && a.c < nOutline + nInner) << t;
        ASSERT_EQ(b.a, back(a.c));
        ASSERT_EQ(b.b, back(a.b));
        ASSERT_EQ(b.c, back(a.a));
    }
    for (int i = nOutline; i < nOutline + nInner; ++i)
        ASSERT_EQ(f.particles[i].position, f.particles[i + nInner].position);
}

} // namespace ka::testing

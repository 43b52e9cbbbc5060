/*
 * Runs the film through its simulation steps (Inflate, InsertContents, Settle, Deflate, Shrink,
 * CheckShrinkIntegrity) and checks where the particles end up, what gets drawn and what goes into
 * the model. The early fixtures are a small flat film over a box and a large sealed bag already
 * pushed round one. Many tests copy a film and take the copies down different routes, on one or
 * eight threads or through a plain reference loop, then compare them bit for bit. Drawn positions
 * are a particle's position plus its push-out offset, so tests of the integrity check read the
 * drawn vertices and not the bare positions.
 */
#include "shrink/SealedShrinkwrapPhysics.h"

#include "geometry/primitives/Intersection.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "shrink/SealedFilmTestSupport.h"
#include "support/ThreadAllowance.h"

#include <gtest/gtest.h>


#include <QMap>
#include <QMatrix4x4>
#include <QQuaternion>
#include <QSet>

#include <cmath>
#include <cstring>

namespace {

using ka::SealedShrinkwrapPhysics;
using ka::testing::FilmBag;
using Film = SealedShrinkwrapPhysics;

// Expects a box centred on the origin. A point counts as inside when it is deeper than the
// tolerance on all three axes: with half size 50 and tolerance 0.05, one coordinate of 49.95 or
// more is enough to be outside.
bool InsideBox(const QVector3D& p, const QVector3D& half, float tolerance)
{
    for (int k = 0; k < 3; ++k) {
        if (std::abs(p[k]) >= half[k] - tolerance)
            return false;
    }
    return true;
}

// The getter fills a raw buffer, so the buffer is sized from VertexCount right before the call.
// After a push-out both include the extra vertices, and an array read earlier no longer fits the
// film.
QVector<float> DrawnVertices(const ka::Shrinkwrap& film)
{
    QVector<float> xyz(3 * film.VertexCount());
    film.GetVertices(xyz.data());
    return xyz;
}

QVector<quint32> DrawnTriangles(const ka::Shrinkwrap& film)
{
    QVector<quint32> indices(3 * film.TriangleCount());
    film.GetTriangles(indices.data());
    return indices;
}

// Adds up half the length of the cross product per drawn triangle. Front and back triangles both
// count, so a flat bag gives twice the area of its outline. The sum is kept in double, as
// thousands of small terms are added.
double DrawnArea(const ka::Shrinkwrap& film)
{
    const QVector<float> v = DrawnVertices(film);
    const QVector<quint32> t = DrawnTriangles(film);
    auto at = [&v](quint32 i) { return QVector3D(v[int(3 * i)], v[int(3 * i + 1)], v[int(3 * i + 2)]); };
    double area = 0.0;
    for (int k = 0; k + 2 < t.size(); k += 3)
        area += 0.5 * double(QVector3D::crossProduct(at(t[k + 1]) - at(t[k]), at(t[k + 2]) - at(t[k])).length());
    return area;
}

void ExpectFiniteLinks(const Film& film)
{
    for (const auto& l : film.Data().links) {
        // A comparison with NaN is false, so these conditions reject NaN as well as negative
        // lengths. Infinity would pass them, which is why the rest length is tested once more
        // below.
        ASSERT_TRUE(l.restLength >= 0.0f && l.horizontalLength >= 0.0f && l.verticalLength >= 0.0f);
        ASSERT_TRUE(std::isfinite(l.restLength));
    }
}

// The placement of the sealed shrink template: inflate until the links stretch by 6 % or stop
// growing, push the contents in over 200 calls, let the bag settle.
void PlaceInBag(Film& film, const QVector<QVector3D>& points, const QVector3D& origin, const ka::Model& contents)
{
    // Taken before the first Inflate, as the stretch is measured against this length.
    const float l0 = film.LinksLength();
    float previous = 0.0f;
    float threshold = 0.0f;
    for (int pass = 0; pass < 2000; ++pass) {
        film.Inflate(0.1f);
        const float l = film.LinkStretch();
        const float d = l - l0;
        // The growth in the first pass sets the scale: once a later pass adds less than a quarter
        // of it, inflating stops. On that first pass previous is 0, so a positive d cannot fall
        // below its own quarter and the loop goes on.
        if (previous == 0.0f)
            threshold = 0.25f * d;
        // The stretch in thousandths of the current length, not of the starting one. From 100 to
        // 106 gives 1 - 100 / 106 = 0.0566, or 56, and the loop goes on; it stops from about
        // 106.4.
        const int p = int(std::floor((1.0f - l0 / l) * 1000.0f));
        if (d - previous < threshold || p >= 60)
            break;
        previous = d;
    }
    // The step is added with rounding, so the loop does not count on hitting 1 exactly. It runs
    // until t has passed 1 and clamps the value, which makes the last call insert the contents
    // completely.
    for (float t = 0.01f;; t += 0.005f) {
        film.InsertContents(std::min(t, 1.0f), points, origin);
        if (t > 1.0f)
            break;
    }
    for (int i = 0; i < 20; ++i)
        film.Settle(contents);
}

TEST(SealedFilmSimulationTest, ShrinksABagRoundABox)
{
    const QVector3D half(50, 50, 50);
    const ka::Model raw = ka::testing::FilmBoxModel(QVector3D(), half);
    // The box the film collides with is 0.5 larger on each side than the raw one. The film comes
    // to rest a little off the real surface, and the integrity check gets both.
    const ka::Model contents = ka::testing::FilmBoxModel(QVector3D(), half + QVector3D(0.5f, 0.5f, 0.5f));
    QVector<QVector3D> points;
    // The points that push the film open lie 5 further out than the box's corners, along the line
    // from the centre, so the bag is wider than its contents when the vacuum starts.
    for (const QVector3D& p : raw.meshes[0].vertices)
        points << p + 5.0f * p.normalized();

    FilmBag bag = ka::testing::SealedRectangle(200, 250, 10, {0, -1, 2, -1});
    Film film;
    bag.SetUp(film);
    PlaceInBag(film, points, QVector3D(), contents);
    // Measured with the contents in place and before any air is drawn out, as the upper limit for
    // the finished film.
    const double inflatedArea = DrawnArea(film);
    ka::testing::ExpectFilmInvariants(film, false);
    for (int i = 0; i < 30; ++i)
        film.Deflate(0.1f, contents);
    ka::testing::ExpectFilmInvariants(film, false);
    for (int i = 0; i < 200; ++i) {
        // Particles resting on the box are left where they are by the averaged relaxation.
        QVector<QPair<int, QVector3D>> resting;
        // Points cut by holes are left out, since they are placed from the weights of other
        // particles and may move although they rest on nothing themselves.
        const int simulated = film.Data().connections.isEmpty() ? film.Data().particles.size()
                                                                : film.Data().firstconnection;
        // One step in the middle of the run is enough: by then the film touches the box, and
        // copying positions in all 200 steps would only cost time.
        const bool check = i == 100;
        for (int p = 0; check && p < simulated; ++p) {
            // State 2 marks a particle resting on the contents. The list is made before the step
            // because Shrink may change the states.
            if (film.Data().particles[p].state == 2)
                resting << qMakePair(p, film.Data().particles[p].position);
        }
        film.Shrink(0.0002f, 0.0002f, contents);
        for (const auto& r : resting)
            ASSERT_EQ(film.Data().particles[r.first].position, r.second) << r.first;
        if (check) {
            // Without this the check above would also pass if no particle had touched the box yet.
            EXPECT_FALSE(resting.isEmpty());
        }
    }
    ka::testing::ExpectFilmInvariants(film, false);
    ExpectFiniteLinks(film);

    ka::Progress progress;
    film.CheckShrinkIntegrity(raw, contents, progress);
    // The film has to have needed pushing out, or the checks on the drawn vertices would say
    // nothing about that path.
    EXPECT_TRUE(film.Data().dirty & Film::PushOutApplied);
    const QVector<float> drawn = DrawnVertices(film);
    int inside = 0;
    for (int k = 0; k + 2 < drawn.size(); k += 3)
        inside += InsideBox(QVector3D(drawn[k], drawn[k + 1], drawn[k + 2]), half, 0.05f) ? 1 : 0;
    EXPECT_EQ(inside, 0);
    const double area = DrawnArea(film);
    // A film round the whole cube cannot have less area than its six faces of 100 by 100, which is
    // 60000. It must also be smaller than before shrinking.
    EXPECT_GT(area, 6.0 * 100.0 * 100.0);
    EXPECT_LT(area, inflatedArea);

    const QVector<quint32> triangles = DrawnTriangles(film);
    // A second check on an unchanged film has to give the same drawing again. If it started from
    // the already moved vertices, repeated calls would push the film further out.
    film.CheckShrinkIntegrity(raw, contents, progress);
    EXPECT_EQ(DrawnVertices(film), drawn);
    EXPECT_EQ(DrawnTriangles(film), triangles);
}

// A small flat film over a box it cuts through the middle of.
struct SmallFilm
{
    Film film;
    ka::Model box = ka::testing::FilmBoxModel(QVector3D(), QVector3D(5, 5, 5));

    SmallFilm()
    {
        FilmBag bag;
        bag.lines = ka::testing::FilmRectangle(28, 28);
        bag.SetUp(film);
    }
};

TEST(SealedFilmSimulationTest, PassesKeepToTheirRules)
{
    // A model without nodes gives the steps nothing to collide with, so what moves is due to the
    // film alone.
    const ka::Model empty;
    {
        SCOPED_TRACE("an empty vacuum list moves nothing inward");
        SmallFilm s;
        // The vector is copied before the edit. Qt shares the data until one side writes, so these
        // stay the old positions.
        const auto before = s.film.Data().particles;
        s.film.Edit().novac.clear();
        s.film.Deflate(0.5f, empty);
        for (int i = 0; i < before.size(); ++i)
            ASSERT_EQ(s.film.Data().particles[i].position, before[i].position) << i;
        // With one particle in the list, that particle has to move. This shows that the list
        // decides, and that the stillness above was not due to the step itself.
        s.film.Edit().novac = {before.size() - 1};
        s.film.Deflate(0.5f, empty);
        EXPECT_NE(s.film.Data().particles.last().position, before.last().position);
    }
    {
        SCOPED_TRACE("rest 0 pulls to the midpoint, coincident ends stay put");
        Film film;
        auto& f = film.Edit();
        f.particles = {Film::Particle{QVector3D(0, 0, 0), 1, {}}, Film::Particle{QVector3D(4, 2, 0), 1, {}},
                       Film::Particle{QVector3D(7, 7, 7), 1, {}}, Film::Particle{QVector3D(7, 7, 7), 1, {}}};
        // The rest length keeps its default, which stands for a full pull. The ends are (4, 2, 0)
        // apart and each moves half of that, so both land on (2, 1, 0) after one pass.
        Film::Link pull;
        pull.a = 0;
        pull.b = 1;
        Film::Link apart;
        apart.a = 2;
        apart.b = 3;
        // The link wants its ends 1 apart, but ends in the same place give no direction to push
        // in. Dividing by their distance of 0 would make the positions NaN, so such a link is
        // passed over.
        apart.restLength = 1.0f;
        f.links = {pull, apart};
        film.RelaxLinks(1);
        EXPECT_EQ(film.Data().particles[0].position, QVector3D(2, 1, 0));
        EXPECT_EQ(film.Data().particles[1].position, QVector3D(2, 1, 0));
        EXPECT_EQ(film.Data().particles[2].position, QVector3D(7, 7, 7));
        EXPECT_EQ(film.Data().particles[3].position, QVector3D(7, 7, 7));
    }
    {
        SCOPED_TRACE("shrinking never goes below 0; a diagonal of two zero components is exactly 0");
        SmallFilm s;
        // Rates of 10 take off far more than the 0.3 and 0.4 that are there. Both components stop
        // at 0, and the root of their squares is then exactly 0; stopping at 0 keeps negative
        // lengths out of that sum.
        auto& link = s.film.Edit().links[0];
        link.kind = Film::Diagonal;
        link.horizontalLength = 0.3f;
        link.verticalLength = 0.4f;
        link.horizontalRate = link.verticalRate = 10.0f;
        s.film.Edit().links[1].kind = Film::Horizontal;
        s.film.Shrink(1.0f, 1.0f, empty);
        EXPECT_EQ(s.film.Data().links[0].restLength, 0.0f);
        EXPECT_EQ(s.film.Data().links[0].horizontalLength, 0.0f);
        s.film.Shrink(100.0f, 100.0f, empty);
        ExpectFiniteLinks(s.film);
        ka::testing::ExpectFilmInvariants(s.film, false);
        // Shrink changes the rest lengths away from the measured distances and leaves this flag
        // for the next Inflate.
        EXPECT_TRUE(s.film.Data().dirty & Film::RestLengthsStale);

        // Inflate re-measures the shrunken shape first, so an inflation of 0 moves nothing.
        QVector<float> lengths;
        // The distances as they are after shrinking. An Inflate by 0 must take exactly these as
        // rest lengths and clear the flag; with the old ones the film would jump.
        for (const auto& l : s.film.Data().links)
            lengths << (s.film.Data().particles[l.b].position - s.film.Data().particles[l.a].position).length();
        s.film.Inflate(0.0f);
        EXPECT_FALSE(s.film.Data().dirty & Film::RestLengthsStale);
        for (int i = 0; i < lengths.size(); ++i)
            ASSERT_FLOAT_EQ(s.film.Data().links[i].restLength, lengths[i]) << i;
    }
    {
        SCOPED_TRACE("Settle against a model without nodes only relaxes");
        SmallFilm a;
        a.film.Inflate(0.5f);
        // Copied after inflating, so both films start from the same shape and differ only in how
        // the relaxation is called: one Settle against ten passes of RelaxLinks.
        Film b = a.film;
        a.film.Settle(empty);
        b.RelaxLinks(10);
        b.ComputeNormals();
        for (int i = 0; i < a.film.Data().particles.size(); ++i)
            ASSERT_EQ(a.film.Data().particles[i].position, b.Data().particles[i].position);
    }
    {
        SCOPED_TRACE("change flags 3, or 15 after a push-out; a flat film and box stay finite");
        SmallFilm s;
        ka::Progress progress;
        // The flags add up over calls, so they are cleared before each step whose own flags are to
        // be read.
        s.film.SetChangeFlags(0);
        s.film.Inflate(0.1f);
        EXPECT_EQ(s.film.ChangeFlags(), 3);
        s.film.SetChangeFlags(0);
        // The point is far from a bag that reaches only to 14, so no particle moves and no flag
        // may be raised.
        s.film.InsertContents(0.01f, {QVector3D(100, 100, 6)}, QVector3D(100, 100, 5));
        EXPECT_EQ(s.film.ChangeFlags(), 0);
        s.film.CheckShrinkIntegrity(s.box, s.box, progress);
        // A push-out changes which triangles are drawn as well as where the particles are, so it
        // reports more than the 3 of a plain step. The Inflate after it reports 15 too, for the
        // same reason.
        EXPECT_EQ(s.film.ChangeFlags(), 15);
        s.film.SetChangeFlags(0);
        s.film.Inflate(0.1f);
        EXPECT_EQ(s.film.ChangeFlags(), 15);

        SmallFilm flat;
        // A box without thickness in the plane of the film is the worst case for normals and
        // intersections, as lengths and volumes come out as 0. The steps have to come through it
        // without NaN or infinity.
        ka::Model sheet = ka::testing::FilmBoxModel(QVector3D(), QVector3D(6, 6, 0), 2);
        flat.film.CheckShrinkIntegrity(sheet, sheet, progress);
        flat.film.Deflate(0.1f, sheet);
        flat.film.Shrink(0.01f, 0.01f, sheet);
        flat.film.CheckShrinkIntegrity(sheet, sheet, progress);
        ka::testing::ExpectFilmInvariants(flat.film, false);
        for (const QVector3D& v : flat.film.Data().poverts)
            ASSERT_TRUE(ka::testing::FiniteVector(v));
    }
}

// The flat film's front sheet at z = 0 with its back sheet dropped out of the way, and a pack of
// triangles (faces wound outwards) moved by the matrix.
struct FrontSheet
{
    SmallFilm s;
    QSet<int> front;

    FrontSheet()
    {
        auto& f = s.film.Edit();
        // Even triangles belong to the front sheet. Their corners include the outline points,
        // which both sheets share, so what is not in the set are the back sheet's inner points,
        // and those alone are moved down.
        for (int t = 0; t < f.triangles.size(); t += 2)
            front << f.triangles[t].a << f.triangles[t].b << f.triangles[t].c;
        for (int i = 0; i < f.particles.size(); ++i) {
            if (!front.contains(i))
                f.particles[i].position.setZ(-30.0f);
        }
        // The positions were written by hand, so the triangle tree still has the old bounds.
        // Without the flag the next search would look for the back sheet at its former height.
        f.dirty |= Film::TreeStale;
    }

    // Takes the model by value and moves the copy. The mesh trees were built from the old vertices
    // and have to be rebuilt, or collisions would be looked up where the pack used to be.
    static ka::Model Placed(ka::Model pack, const QMatrix4x4& m)
    {
        for (QVector3D& v : pack.meshes[0].vertices)
            v = m.map(v);
        pack.RebuildMeshTrees();
        return pack;
    }

    /// How many particles of the front sheet are drawn at each height.
    QMap<float, int> DrawnHeights() const
    {
        QMap<float, int> heights;
        for (int i : front) {
            const Film::Particle& p = s.film.Data().particles[i];
            // Heights are compared as exact floats. A sheet that stays flat gives a single entry,
            // and one raised particle adds a second.
            ++heights[(p.position + p.offset).z()];
        }
        return heights;
    }

    bool DrawnFilmCrosses(const QVector3D& from, const QVector3D& to) const
    {
        const QVector<float> v = DrawnVertices(s.film);
        const QVector<quint32> t = DrawnTriangles(s.film);
        auto at = [&v](quint32 i) { return QVector3D(v[int(3 * i)], v[int(3 * i + 1)], v[int(3 * i + 2)]); };
        for (int k = 0; k + 2 < t.size(); k += 3) {
            float a = 0, b = 0, c = 0, u = 0;
            // The triangle is tried in both windings, so that the film counts as crossed whichever
            // side the segment comes from.
            if (ka::IntersectSegmentTriangle(from, to, at(t[k]), at(t[k + 1]), at(t[k + 2]), a, b, c, u)
                || ka::IntersectSegmentTriangle(from, to, at(t[k + 2]), at(t[k + 1]), at(t[k]), a, b, c, u))
                return true;
        }
        return false;
    }
};

// A corner of the pack standing 0.3 through the middle of one film face: none of the face's edges
// meets the pack, so only laying the film over the corner keeps it inside. A thin plate whose far
// corners look up through the film from below is no corner the film cuts off.
TEST(SealedFilmSimulationTest, PushOutLaysTheFilmOverACornerAFaceCutsOff)
{
    ka::Progress progress;
    {
        SCOPED_TRACE("a cube's corner up through a face");
        FrontSheet sheet;
        // The corner (2, 2, 2) turned to point up +z, then stood at (1.5, 0.5, 0.3), 0.5 from every
        // edge of the face it is under (the cut it makes is 0.42 across from its axis).
        QMatrix4x4 m;
        const QVector3D corner(1.5f, 0.5f, 0.3f);
        // Each call is multiplied on from the right, so the one written last acts first: the
        // corner goes to the origin, is turned there, and then moves to its place. In another
        // order the rotation would swing the corner away from the chosen point.
        m.translate(corner);
        m.rotate(QQuaternion::rotationTo(QVector3D(1, 1, 1).normalized(), QVector3D(0, 0, 1)));
        m.translate(-QVector3D(2, 2, 2));
        const ka::Model cube = FrontSheet::Placed(ka::testing::FilmBoxModel(QVector3D(), QVector3D(2, 2, 2)), m);
        // The cube's centre lies 2 times the root of 3, about 3.46, straight below the corner, at
        // height -3.16. The segment between them passes the film's plane at 0, so it tells whether
        // the film cuts the corner off.
        const QVector3D centre = m.map(QVector3D());
        ASSERT_TRUE(sheet.DrawnFilmCrosses(centre, corner)) << "the face cuts the corner off";
        sheet.s.film.CheckShrinkIntegrity(cube, cube, progress);
        EXPECT_FALSE(sheet.DrawnFilmCrosses(centre, corner));
        const QMap<float, int> heights = sheet.DrawnHeights();
        ASSERT_EQ(heights.size(), 2);
        // The map is sorted by height, so the last entry is the highest. A count of 1 means that
        // the rest of the sheet stayed where it was.
        EXPECT_EQ(heights.last(), 1) << "one corner of the face goes up over it";
    }
    {
        SCOPED_TRACE("a thin plate under the film");
        FrontSheet sheet;
        QMatrix4x4 m;
        // The plate is 0.5 thick, so its top lies at -1, clear below the film at 0. Raising the
        // film here would mean that corners were taken for cut off that are not.
        m.translate(1.5f, 0.5f, -1.25f);
        const ka::Model plate = FrontSheet::Placed(ka::testing::FilmBoxModel(QVector3D(), QVector3D(1, 1, 0.25f)), m);
        sheet.s.film.CheckShrinkIntegrity(plate, plate, progress);
        EXPECT_EQ(sheet.DrawnHeights().size(), 1) << "the front sheet stays flat";
    }
}

TEST(SealedFilmSimulationTest, ShrinkPassGivesTheSameResultOnAnyThreadCount)
{
    // The pillow's sheets contract onto a flat box inside it.
    SmallFilm s;
    s.box = ka::testing::FilmBoxModel(QVector3D(), QVector3D(6, 6, 2.5f));
    // The bag starts flat and would run through the middle of the box. Inflating first lifts the
    // sheets apart, so that shrinking brings them onto it from outside.
    for (int i = 0; i < 30; ++i)
        s.film.Inflate(0.1f);
    Film one = s.film;
    Film eight = s.film;
    auto run = [&s](Film& film, int threads) {
        // The limit holds as long as this object lives, which is until the lambda returns, so the
        // next run sets its own.
        const ka::testing::ThreadAllowance allowance{size_t(threads)};
        for (int i = 0; i < 20; ++i)
            film.Shrink(0.05f, 0.05f, s.box);
    };
    run(one, 1);
    run(eight, 8);
    int resting = 0;
    for (const auto& p : one.Data().particles)
        resting += p.state == 2 ? 1 : 0;
    // Some particles must have reached the box, or the comparison would leave out the collision
    // part of the step.
    EXPECT_GT(resting, 0);
    ASSERT_EQ(one.Data().particles.size(), eight.Data().particles.size());
    // Compares raw bytes, which is stricter than comparing floats: 0 and -0 differ here, and
    // states and offsets are included.
    EXPECT_EQ(std::memcmp(one.Data().particles.constData(), eight.Data().particles.constData(),
                          sizeof(Film::Particle) * size_t(one.Data().particles.size())),
              0);
}

// A bag large enough that the relaxation shares its links out over threads, pushed round a box.
struct LargeFilm
{
    ka::Model raw = ka::testing::FilmBoxModel(QVector3D(), QVector3D(50, 50, 50));
    ka::Model contents = ka::testing::FilmBoxModel(QVector3D(), QVector3D(50.5f, 50.5f, 50.5f));
    Film film;

    LargeFilm()
    {
        FilmBag bag = ka::testing::SealedRectangle(200, 250, 10, {0, -1, 2, -1});
        bag.SetUp(film);
        for (int i = 0; i < 15; ++i)
            film.Inflate(0.1f);
        QVector<QVector3D> points;
        for (const QVector3D& p : raw.meshes[0].vertices)
            points << p + 5.0f * p.normalized();
        for (float t = 0.1f; t <= 1.0f; t += 0.1f)
            film.InsertContents(t, points, QVector3D());
    }
};

TEST(SealedFilmSimulationTest, RelaxationKeepsTheOrderOfTheLinks)
{
    // Each link sees the positions the links before it in stored order left, on any number of
    // threads (the film's links share out into blocks of nearby particles, a few per thread, odd
    // counts included): the same bits as a plain sweep in that order, in the film's own particle
    // order.
    LargeFilm s;
    // Moves the film out of balance, so that the relaxation below has real distances to correct.
    s.film.Inflate(0.5f);
    // A plain loop over the links as a reference. A link reads positions that the links before it
    // have already changed, so the result depends on the order, and any schedule over threads must
    // keep it for links that share a particle.
    auto sweep = [](Film& film, int passes) {
        auto& f = film.Edit();
        for (int pass = 0; pass < passes; ++pass) {
            // The links are read through a const reference, so that the loop does not detach the
            // vector while the particles are being written.
            for (const Film::Link& l : qAsConst(f.links)) {
                QVector3D dv = f.particles[l.b].position - f.particles[l.a].position;
                if (l.restLength > 0.0f) {
                    const float length = std::sqrt(QVector3D::dotProduct(dv, dv));
                    if (length < 1e-12f)
                        continue;
                    // What remains of the vector is the error: at a length of 4 and a rest length
                    // of 3 the factor is 0.25, leaving 1, and each end moves 0.5 towards the
                    // other. A rest length of 0 skips this and uses the whole distance.
                    dv *= 1.0f - l.restLength / length;
                }
                f.particles[l.a].position += dv / 2.0f;
                f.particles[l.b].position -= dv / 2.0f;
            }
        }
        // Cut points are placed once after the last pass, as they take no part in the links and
        // depend on the final positions of their three particles. A film without holes leaves the
        // loop at once.
        for (int i = f.firstconnection, k = 0; !f.connections.isEmpty() && k < f.connections.size(); ++i, ++k) {
            const Film::Connection& c = f.connections[k];
            f.particles[i].position = c.w0 * f.particles[c.p0].position + c.w1 * f.particles[c.p1].position
                                      + c.w2 * f.particles[c.p2].position;
        }
    };
    Film swept = s.film;
    sweep(swept, 10);
    // The number is 32768 links, or two blocks of 2048 for each of eight threads. With fewer the
    // comparison could pass without the work having been shared out.
    ASSERT_GT(s.film.Data().links.size(), 8 * 2 * 2048) << "too few links to share out over 8 threads";
    for (const int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(threads);
        // A new copy for each thread count, so that the runs start from the same positions.
        Film film = s.film;
        {
            const ka::testing::ThreadAllowance allowance{size_t(threads)};
            film.RelaxLinks(10);
        }
        EXPECT_TRUE(ka::testing::SameParticles(film, swept));
        // Once more on the schedule made for that count, as the next step of a simulation runs.
        {
            const ka::testing::ThreadAllowance allowance{size_t(threads)};
            film.RelaxLinks(1);
        }
        Film once = swept;
        // The reference goes one pass further from where it stood, matching the second call above.
        // It is done on a copy, as the next thread count needs the ten-pass result again.
        sweep(once, 1);
        EXPECT_TRUE(ka::testing::SameParticles(film, once));
    }
    // Guards against a comparison of films that did not move at all.
    EXPECT_NE(swept.Data().particles[0].position, s.film.Data().particles[0].position);
}

TEST(SealedFilmSimulationTest, EveryActivityGivesTheSameFilmOnAnyThreadCount)
{
    LargeFilm s;
    // Runs the steps in their normal order, the integrity check last. A difference from an early
    // step would carry through to the final positions and drawing.
    auto run = [&s](Film& film, int threads) {
        const ka::testing::ThreadAllowance allowance{size_t(threads)};
        for (int i = 0; i < 3; ++i)
            film.Settle(s.contents);
        for (int i = 0; i < 4; ++i)
            film.Deflate(0.1f, s.contents);
        for (int i = 0; i < 4; ++i)
            film.Shrink(0.0002f, 0.0002f, s.contents);
        ka::Progress progress;
        film.CheckShrinkIntegrity(s.raw, s.contents, progress);
    };
    Film one = s.film;
    Film eight = s.film;
    run(one, 1);
    run(eight, 8);
    EXPECT_TRUE(ka::testing::SameParticles(one, eight));
    // The film must have been pushed out somewhere; otherwise the drawn vertices and triangles
    // would not cover the extra ones made by the check.
    EXPECT_GT(one.Data().potris.size(), 0);
    EXPECT_EQ(one.Data().potris.size(), eight.Data().potris.size());
    EXPECT_EQ(DrawnVertices(one), DrawnVertices(eight));
    EXPECT_EQ(DrawnTriangles(one), DrawnTriangles(eight));
    int resting = 0;
    for (const auto& p : one.Data().particles)
        resting += p.state == 2 ? 1 : 0;
    EXPECT_GT(resting, 0);

    // A copy takes the triangle tree as it is and goes on exactly as the original.
    Film copy = one;
    EXPECT_EQ(copy.Data().triangleTree.NodeCount(), one.Data().triangleTree.NodeCount());
    one.Deflate(0.1f, s.contents);
    // Both go one step further on their own. A tree that was copied badly would find other
    // collisions, and the particles would drift apart.
    copy.Deflate(0.1f, s.contents);
    EXPECT_TRUE(ka::testing::SameParticles(one, copy));
    // A leaf stores its triangle's number in a pointer-sized value. Triangle and leaf have to
    // point at each other in the copy as well, or a hit in the tree would lead to the wrong
    // triangle.
    for (int t = 0; t < copy.Data().triangles.size(); ++t)
        ASSERT_EQ(int(reinterpret_cast<quintptr>(copy.Data().triangles[t].leaf->value)), t);
}

TEST(SealedFilmSimulationTest, DrawsAndBuildsTheFilmModel)
{
    SmallFilm s;
    // Taken before the push-out, as it is the boundary between the film's own records and the
    // vertices the push-out adds behind them.
    const int renderVertices = s.film.Data().rparticles.size();
    EXPECT_EQ(s.film.VertexCount(), renderVertices);
    EXPECT_EQ(s.film.TriangleCount(), s.film.Data().rtriangles.size());
    ka::Progress progress;
    s.film.CheckShrinkIntegrity(s.box, s.box, progress);
    const auto& f = s.film.Data();
    int visible = 0;
    for (const auto& t : f.rtriangles)
        visible += t.visible ? 1 : 0;
    // Some triangles have to be hidden and others put in their place, so that both halves of the
    // index list below have something in them.
    ASSERT_LT(visible, f.rtriangles.size());
    ASSERT_FALSE(f.potris.isEmpty());
    EXPECT_EQ(s.film.TriangleCount(), visible + f.potris.size());
    EXPECT_EQ(s.film.VertexCount(), renderVertices + f.poverts.size());
    const QVector<quint32> indices = DrawnTriangles(s.film);
    // Visible film triangles come first in the list and use the render records. The push-out
    // triangles follow, with their indices shifted past those records, so the two groups share no
    // vertex.
    for (int k = 0; k < 3 * visible; ++k)
        ASSERT_LT(indices[k], quint32(renderVertices));
    for (int k = 3 * visible; k < indices.size(); ++k) {
        ASSERT_GE(indices[k], quint32(renderVertices));
        ASSERT_LT(indices[k], quint32(s.film.VertexCount()));
    }
    QVector<float> normals(3 * s.film.VertexCount()), uvs(2 * s.film.VertexCount());
    s.film.GetNormals(normals.data());
    s.film.GetUVs(uvs.data());

    ka::Model model;
    s.film.CreateModel(model, progress);
    ASSERT_EQ(model.meshes.size(), 1);
    const ka::Mesh& mesh = model.meshes[0];
    EXPECT_EQ(model.nodes[0].name, QStringLiteral("SealedShrinkwrapPhysics"));
    EXPECT_EQ(mesh.name, QStringLiteral("SealedShrinkwrapPhysicsMesh"));
    QVector<bool> used(mesh.vertices.size(), false);
    for (int face = 0; face < mesh.faces.FaceCount(); ++face) {
        for (int k = 0; k < 3; ++k)
            used[int(mesh.faces.Face(face)[k])] = true;
    }
    // Hidden triangles leave some records without a use. The model must not carry these along, so
    // each vertex of the mesh has to belong to a face.
    EXPECT_EQ(used.count(false), 0);
    EXPECT_EQ(mesh.faces.FaceCount(), s.film.TriangleCount());
    EXPECT_EQ(mesh.normals.size(), mesh.vertices.size());
    ASSERT_EQ(model.materials.size(), 1);
    const ka::Material& material = model.materials[0];
    EXPECT_TRUE(material.Transparent());
    EXPECT_TRUE(material.TwoSided());
    EXPECT_EQ(material.Source(0).colour, QColor(Qt::white));
    EXPECT_FLOAT_EQ(material.Source(4).value, 0.5f);

    // Across the wrap of the label: 0.7, 0.9, 0 and 0.8, 0.9, 0 share one copy at 1; 0.2, 0.9, 0
    // keeps its corner.
    Film wrap;
    auto& w = wrap.Edit();
    for (int i = 0; i < 5; ++i)
        w.particles << Film::Particle{QVector3D(float(i), float(i * i), 0), 1, {}};
    w.rparticles = {0, 1, 2, 3, 4};
    w.normals = QVector<QVector3D>(5, QVector3D(0, 0, 1));
    w.uvs = {QVector2D(0.7f, 0), QVector2D(0.9f, 0), QVector2D(0, 0), QVector2D(0.8f, 0), QVector2D(0.2f, 0)};
    // All three triangles use vertex 2 at 0. The first two lie near 1 and need it at 1, while the
    // third also has a corner at 0.2 and keeps it. The mesh therefore has 5 + 1 = 6 vertices, and
    // the copy sits in the same place as vertex 2.
    w.rtriangles = {{0, 1, 2, {}, true}, {3, 1, 2, {}, true}, {4, 1, 2, {}, true}};
    ka::Model wrapped;
    wrap.CreateModel(wrapped, progress);
    const ka::Mesh& m = wrapped.meshes[0];
    ASSERT_EQ(m.vertices.size(), 6);
    int atOne = -1;
    for (int v = 0; v < 6; ++v) {
        if (m.textureCoords[0][v].x() == 1.0f)
            atOne = v;
    }
    ASSERT_GE(atOne, 0);
    EXPECT_EQ(m.vertices[atOne], m.vertices[2]);
    EXPECT_EQ(int(m.faces.Face(0)[2]), atOne);
    EXPECT_EQ(int(m.faces.Face(1)[2]), atOne);
    EXPECT_EQ(int(m.faces.Face(2)[2]), 2);

    // Guides on the mirror axis once, others twice.
    Film guides;
    // The first guide has two segments. The one from (0, 0) to (0, 5) lies on the axis and would
    // be its own mirror image, so it comes once. The one from (0, 5) to (3, 5) comes twice, the
    // second time with x negated, which also turns 0 into -0. The second guide is a single point
    // and gives no segment.
    guides.Edit().cartonguides = {{0, 0, 0, 5, 3, 5}, {7, 7}};
    QVector<float> out;
    guides.CartonGuides(out);
    EXPECT_EQ(out, (QVector<float>{0, 0, 0, 5, 0, 5, 3, 5, -0.0f, 5, -3, 5}));
}

// Where the integrity check pushed the film out of the box, the film stands clear of the box's
// faces (by the push-out's clearance), in what the view draws and in the model the project gets,
// so it is drawn over them (in the view and the ray tracer) rather than in them.
TEST(SealedFilmSimulationTest, TheFilmPushedOutOfThePackStandsClearOfItsFaces)
{
    SmallFilm s;
    ka::Progress progress;
    s.film.CheckShrinkIntegrity(s.box, s.box, progress);
    // The box's half size is 5 on each axis: the bag's sheets were pushed onto its front and back
    // faces. The distance from a point over those faces to the nearer of them.
    const auto clearance = [](const QVector3D& p) {
        return std::fabs(p.x()) < 4.9f && std::fabs(p.y()) < 4.9f && std::fabs(p.z()) > 4.0f ? std::fabs(p.z()) - 5.0f
                                                                                              : -1.0f;
    };
    int pushed = 0;
    for (const auto& particle : s.film.Data().particles) {
        // Leaves out particles that were not moved and those that were moved somewhere other than
        // over these two faces. A particle left just under a face, less than 0.5 deep, stays in
        // and fails the check below.
        if (particle.offset.isNull() || clearance(particle.position + particle.offset) < -0.5f)
            continue;
        ++pushed;
        // Half the clearance is asked for, which leaves room for rounding and for slanted pushes.
        EXPECT_GE(clearance(particle.position + particle.offset), 0.5f * Film::kPushOutClearance)
            << "a particle pushed out to z " << (particle.position + particle.offset).z();
    }
    ASSERT_GE(pushed, 2) << "the flat bag runs through the box, a sheet on each side";
    // The model the project gets draws those particles where the view does.
    ka::Model model;
    s.film.CreateModel(model, progress);
    int over = 0;
    for (const QVector3D& p : model.meshes[0].vertices) {
        const float clear = clearance(p);
        over += clear >= 0.5f * Film::kPushOutClearance ? 1 : 0;
    }
    // The model may have more such vertices than there are pushed particles, as the push-out adds
    // some of its own, so the count is a lower limit.
    EXPECT_GE(over, pushed);
}

} // namespace

/*
 * Builds shrink films from small bag outlines whose counts can be worked out by hand, and compares
 * particles, links, triangles, label coordinates and guides with those numbers. The tests mostly
 * follow one path: fill a FilmBag with outline, seal lines and holes, let its SetUp build the
 * film, run the shared invariant check, then read the result through Data(). Particles are
 * expected in a fixed order: outline points, front inner points, back inner points, then flange
 * particles and finally the points cut by holes. Much of the index arithmetic below rests on that
 * order. Some tests skip the bag and call the static helpers or the link and triangle builders
 * directly.
 */
#include "shrink/SealedShrinkwrapPhysics.h"

#include "support/CaughtException.h"
#include "shrink/SealedFilmTestSupport.h"
#include "geometry/VertexWelder.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QSet>

#include <functional>

namespace {

using ka::SealedShrinkwrapPhysics;
using ka::testing::FilmBag;
using ka::testing::FilmLine;
using Film = SealedShrinkwrapPhysics;

// Counts the particles from index from up to, but not including, to by their x and y. z is left
// out, so the front and back copy of one inner point fall on the same key and give 2. Keys compare
// as exact floats, so copies that differed in the last bit would show up as two keys.
QMap<QPair<float, float>, int> PositionCounts(const Film::FilmData& f, int from, int to)
{
    QMap<QPair<float, float>, int> counts;
    for (int i = from; i < to; ++i)
        ++counts[qMakePair(f.particles[i].position.x(), f.particles[i].position.y())];
    return counts;
}

// Keeps the stored order of the ends, so a test can tell 17 to 15 from 15 to 17. HasLink is for
// the cases where direction does not matter.
QPair<int, int> LinkEnds(const Film::Link& l) { return qMakePair(l.a, l.b); }

// Scans the links in turn and takes either direction, but the kind has to match too. Two particles
// joined by a link of another kind therefore give false.
bool HasLink(const Film::FilmData& f, int a, int b, int kind)
{
    for (const auto& l : f.links) {
        if (((l.a == a && l.b == b) || (l.a == b && l.b == a)) && l.kind == kind)
            return true;
    }
    return false;
}

TEST(SealedFilmSetupTest, LaysASquareOutOnTheGrid)
{
    // 28 × 28 round the origin: B = A = 15, a 10 × 10 grid. The outline crosses 9 grid lines per
    // side (36 crossings); the 9 × 9 grid points from -12 to 12 are inner points, twice each.
    // Front faces: 4 corner cells of one triangle, 32 edge cells and 64 inner cells of two = 196.
    // Front edges by Euler (117 points, 100 cells): 216, of which the 36 outline edges have no back
    // copy; 96 rectangular cells get two diagonals, each with a back copy: 216 + 180 + 384 = 780.
    FilmBag bag;
    bag.lines = ka::testing::FilmRectangle(28, 28);
    // Of this centre only z is expected in the particles: they lie at z 7, while x and y still run
    // from -14 to 14 round the origin.
    bag.centre = QVector3D(5, 6, 7);
    Film film;
    // The flags are cleared first, so that the 0x1F read further down comes from SetUp alone.
    film.SetChangeFlags(0);
    bag.SetUp(film);
    const auto& f = film.Data();
    ka::testing::ExpectFilmInvariants(film);
    EXPECT_EQ(f.particles.size(), 36 + 2 * 81);
    // Without a sealed line a particle has a single render record, so the records match the
    // particles: 36 + 162 = 198.
    EXPECT_EQ(f.rparticles.size(), 198);
    EXPECT_EQ(f.triangles.size(), 2 * 196);
    EXPECT_EQ(f.rtriangles.size(), 2 * 196);
    // Flange triangles would start at this index. With no flange it equals the number of bag
    // triangles, 2 × 196 = 392.
    EXPECT_EQ(f.seamtstart, 392);
    EXPECT_EQ(f.links.size(), 780);
    int shear = 0;
    for (const auto& l : f.links)
        shear += l.kind == Film::Shear ? 1 : 0;
    EXPECT_EQ(shear, 384);
    EXPECT_EQ(film.ChangeFlags(), 0x1F);
    // The mask limits the check to these two bits; others may be set without failing the test.
    EXPECT_EQ(f.dirty & 0x21u, 0x21u);

    int nOutline = 0, nInner = 0;
    ka::testing::SheetCounts(f, nOutline, nInner);
    EXPECT_EQ(nOutline, 36);
    EXPECT_EQ(nInner, 81);
    // The ranges follow the particle order: the first nOutline entries are outline points, and
    // both sheets' inner points fill the rest.
    const auto outline = PositionCounts(f, 0, nOutline);
    const auto inner = PositionCounts(f, nOutline, f.particles.size());
    EXPECT_EQ(outline.size(), 36);
    for (auto it = outline.begin(); it != outline.end(); ++it) {
        EXPECT_EQ(it.value(), 1);
        // A crossing has one coordinate on a side of the square and the other on a grid line, so
        // one of the two is 14 in size. The square's own corners are not grid crossings and get no
        // particle.
        EXPECT_TRUE(std::abs(it.key().first) == 14.0f || std::abs(it.key().second) == 14.0f);
    }
    EXPECT_EQ(inner.size(), 81);
    for (auto it = inner.begin(); it != inner.end(); ++it) {
        EXPECT_EQ(it.value(), 2);
        EXPECT_EQ(std::fmod(it.key().first, 3.0f), 0.0f);
        EXPECT_LE(std::abs(it.key().second), 12.0f);
    }
    for (const auto& p : f.particles)
        EXPECT_EQ(p.position.z(), 7.0f);
    // Every crossing lies on its outward normal's side; every rest length is the flat distance.
    for (int i = 0; i < nOutline; ++i) {
        // The normals are read here with the particle's index, as the first render records run
        // parallel to the particles. Taking off z 7 leaves the vector from the bag's middle to the
        // crossing, and an outward normal has a positive dot product with it.
        const QVector3D p = f.particles[i].position;
        EXPECT_GT(QVector3D::dotProduct(f.normals[i], p - QVector3D(0, 0, 7)), 0.0f) << i;
    }
    for (const auto& l : f.links)
        EXPECT_FLOAT_EQ(l.restLength, (f.particles[l.a].position - f.particles[l.b].position).length());
    EXPECT_TRUE(f.startaabb.valid);
    // No particle stands on a corner, yet the crossings on the four sides reach 14 along both
    // axes, so the box has the full size of the outline. It is flat, with z 7 at both ends.
    EXPECT_EQ(f.startaabb.minima, QVector3D(-14, -14, 7));
    EXPECT_EQ(film.BoundingBox().maxima, QVector3D(14, 14, 7));
    EXPECT_GT(f.linkslen, 0.0f);
    EXPECT_EQ(film.LinksLength(), f.linkslen);

    // Front triangles face +z; their back copies face -z.
    for (int t = 0; t < f.triangles.size(); ++t) {
        const auto& tri = f.triangles[t];
        const QVector3D n = QVector3D::crossProduct(f.particles[tri.b].position - f.particles[tri.a].position,
                                                    f.particles[tri.c].position - f.particles[tri.a].position);
        // Front and back triangles are stored in turn: an even index is a front triangle, the odd
        // one after it its back copy with the winding reversed. Code that picks one sheet by
        // stepping through the triangles in twos depends on this.
        EXPECT_EQ(n.z() > 0.0f, t % 2 == 0) << t;
    }

    // A bag 10 high: A = 6, so the inner rows lie at -3, 0 and 3.
    bag.lines = ka::testing::FilmRectangle(28, 10);
    // The same film object is set up a second time, so the counts and invariants would also show
    // anything left over from the first bag.
    bag.SetUp(film);
    ka::testing::ExpectFilmInvariants(film);
    // Half the height is 5, so the grid lines at -6 and 6 lie outside the bag. A set is enough
    // here, as a row holds many points with the same y.
    QSet<float> rows;
    ka::testing::SheetCounts(film.Data(), nOutline, nInner);
    for (int i = nOutline; i < film.Data().particles.size(); ++i)
        rows << film.Data().particles[i].position.y();
    EXPECT_EQ(rows, (QSet<float>{-3.0f, 0.0f, 3.0f}));
}

// Covers the steps before particles exist: bringing an outline into one winding, dropping empty
// lines, scaling, and cutting the outline into grid cells.
TEST(SealedFilmSetupTest, PreparesAndClipsTheOutline)
{
    // The other winding, with a zero-length line, gives the same film, every line reversed.
    const QVector<FilmLine> clockwise = ka::testing::FilmRectangle(20, 14);
    QVector<FilmLine> other;
    // Both reversals are needed to turn the loop round. Taking the lines from last to first
    // reverses their order, and swapping the ends of each keeps one line's end on the next line's
    // start.
    for (int i = clockwise.size() - 1; i >= 0; --i)
        other << FilmLine{QLineF(clockwise[i].line.p2(), clockwise[i].line.p1()), clockwise[i].seam};
    // The extra line starts and ends where the second line ends, so the chain stays closed.
    // PrepareOutline has to drop it, which turns five lines back into four.
    other.insert(2, FilmLine{QLineF(other[1].line.p2(), other[1].line.p2()), -1});
    const QVector<FilmLine> prepared = Film::PrepareOutline(other, 1.0, 1.0);
    ASSERT_EQ(prepared.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QLineF& l = prepared[i].line;
        bool found = false;
        // The position of a line in the list is left open, as the walk may start on another side.
        // QLineF compares start with start and end with end, so a match also proves the direction.
        for (const FilmLine& c : clockwise)
            found = found || c.line == l;
        EXPECT_TRUE(found) << i;
    }
    // The factors apply to x and y separately: the top side from -10 to 10 at y 7 becomes -20 to
    // 20, still at y 7.
    EXPECT_EQ(Film::PrepareOutline(clockwise, 2.0, 1.0).first().line, QLineF(-20, 7, 20, 7));

    Film a, b;
    FilmBag bag;
    bag.lines = clockwise;
    bag.SetUp(a);
    bag.lines = other;
    bag.SetUp(b);
    EXPECT_EQ(a.Data().particles.size(), b.Data().particles.size());
    EXPECT_EQ(a.Data().links.size(), b.Data().links.size());
    // Particles may be numbered differently when the walk starts on another line, so the films are
    // compared by how many particles stand at each position and not index by index.
    EXPECT_EQ(PositionCounts(a.Data(), 0, a.Data().particles.size()),
              PositionCounts(b.Data(), 0, b.Data().particles.size()));

    // A line along a shared cell side is kept by the cell whose left or top side it is.
    struct ClipCase
    {
        const char* name;
        QLineF line;
        // The rectangle starts at the cell's top left corner and has a negative height, as y
        // points up. QRectF(3, 0, 3, -3) covers x from 3 to 6 and y from 0 down to -3.
        QRectF cell;
        bool kept;
    };
    // The first two cases are one line seen from both neighbouring cells, and so are the next two.
    // Exactly one of the neighbours may keep it; if both did, that stretch of outline would be
    // counted twice, and if neither did, the outline would have a gap.
    const ClipCase cases[] = {
        {"on the cell's left side", QLineF(3, -2, 3, -1), QRectF(3, 0, 3, -3), true},
        {"on the cell's right side", QLineF(3, -2, 3, -1), QRectF(0, 0, 3, -3), false},
        {"on the cell's top side", QLineF(1, 0, 2, 0), QRectF(0, 0, 3, -3), true},
        {"on the cell's bottom side", QLineF(1, 0, 2, 0), QRectF(0, 3, 3, -3), false},
        {"touching a corner only", QLineF(3, 0, 5, 2), QRectF(0, 0, 3, -3), false},
        {"crossing the cell", QLineF(-1, -1, 4, -2), QRectF(0, 0, 3, -3), true},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new welder for each case keeps points of an earlier case from being reused, so the
        // edges belong to this line alone.
        ka::VertexWelder welder(QVector3D(), 1e-6f, QVector2D(0.001f, 0.001f));
        QVector<QPair<int, int>> edges;
        QVector<int> lineIndices;
        EXPECT_EQ(Film::ClipOutlineToCell({FilmLine{c.line, -1}}, c.cell, welder, edges, lineIndices), c.kept);
        // One line leaves at most one piece in a convex cell, so the list of source lines has one
        // entry or none.
        EXPECT_EQ(lineIndices.size(), c.kept ? 1 : 0);
    }
    ka::VertexWelder welder(QVector3D(), 1e-6f, QVector2D(0.001f, 0.001f));
    QVector<QPair<int, int>> edges;
    QVector<int> lineIndices;
    Film::ClipOutlineToCell({FilmLine{QLineF(-1, -1, 4, -2), -1}}, QRectF(0, 0, 3, -3), welder, edges, lineIndices);
    // The edges hold indices into the welder's points, not coordinates. The line falls 1 over 5
    // units of x, or 0.2 per unit: entering at x = 0 it is at -1.2, and leaving at x = 3 it is at
    // -1.8.
    EXPECT_EQ(welder.Points()[edges[0].first], QVector3D(0, -1.2f, 0));
    EXPECT_EQ(welder.Points()[edges[0].second], QVector3D(3, -1.8f, 0));
}

// Calls the builders with made-up indices, so that the numbering of the back copies and the
// handling of repeated edges show without a grid around them.
TEST(SealedFilmSetupTest, AddsLinksOnceAndShufflesThemAsTheGenerator)
{
    Film film;
    QSet<quint64> seen;
    QHash<quint64, int> counts;
    // The back copy adds 10 to the index of an inner particle and swaps the ends, so 5 to 7 also
    // gives 17 to 15. The second call names the same edge from the other end and adds nothing.
    film.AddLink(5, 7, 4, 3, 10, seen);
    film.AddLink(7, 5, 4, 3, 10, seen);
    film.AddLink(1, 2, 4, 3, 10, seen); // both outline points: no back copy
    // Particle 2 lies on the outline and is shared by both sheets, while 4 is an inner point. The
    // back copy therefore runs from 14 to 2, with just one end moved. The four calls together
    // leave 2 + 0 + 1 + 2 = 5 links.
    film.AddLink(2, 4, 3, 3, 10, seen);
    const auto& links = film.Data().links;
    ASSERT_EQ(links.size(), 5);
    EXPECT_EQ(LinkEnds(links[0]), qMakePair(5, 7));
    EXPECT_EQ(LinkEnds(links[1]), qMakePair(17, 15));
    EXPECT_EQ(LinkEnds(links[2]), qMakePair(1, 2));
    EXPECT_EQ(LinkEnds(links[4]), qMakePair(14, 2));
    EXPECT_EQ(links[4].kind, 3);
    // The smaller index goes into the upper 32 bits and the larger into the lower, so both
    // directions of an edge share one key. This is what makes the seen set work.
    EXPECT_EQ(Film::EdgeKey(7, 5), (quint64(5) << 32) | 7u);
    // AddLinkOnce makes no back copy. Its counter goes up even when the link is already there: 8
    // to 9 is asked for twice and counts 2 with one link stored. The edge 5 to 7 counts 1, as the
    // earlier AddLink calls had no counter.
    film.AddLinkOnce(9, 8, 3, seen, &counts);
    film.AddLinkOnce(8, 9, 3, seen, &counts);
    film.AddLinkOnce(5, 7, 3, seen, &counts);
    EXPECT_EQ(film.Data().links.size(), 6);
    EXPECT_EQ(counts.value(Film::EdgeKey(8, 9)), 2);
    EXPECT_EQ(counts.value(Film::EdgeKey(5, 7)), 1);
    film.AddTriangle(1, 5, 6, 3, 10);
    ASSERT_EQ(film.Data().triangles.size(), 2);
    // The back triangle lists the corners in reverse, 6, 5, 1, with 10 added to the inner ones:
    // 16, 15, 1. The outline point 1 stays as it is, and the reversed order turns the face to the
    // other side.
    EXPECT_EQ(film.Data().triangles[1].a, 16);
    EXPECT_EQ(film.Data().triangles[1].b, 15);
    EXPECT_EQ(film.Data().triangles[1].c, 1);

    // The shuffle against the same generator run by python3.
    Film shuffled;
    const int n = 11;
    // Link i starts at particle i, so after the shuffle the first end of a link tells which place
    // it came from.
    for (int i = 0; i < n; ++i)
        shuffled.AddLinkOnce(i, i + 100, 3, seen, nullptr);
    shuffled.ShuffleLinks();
    QProcess python;
    // The script swaps before it steps the generator, and picks the partner from the whole list,
    // not just from the part still to come. The first partner is 2936714474 modulo 11 = 1, so
    // places 0 and 1 change over first. Python integers do not wrap, hence the explicit modulo 2
    // to the power 32.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("n=%1\norder=list(range(n))\nr=2936714474\nfor i in range(n):\n"
                                 "    j=r%n\n    order[i],order[j]=order[j],order[i]\n"
                                 "    r=(1664525*r+1013904223)%(2**32)\nprint(' '.join(map(str,order)))")
                      .arg(n)});
    // A Python that cannot start, runs over 20 seconds or ends with an error marks the test as
    // skipped. The link and triangle checks above have run by then, and a failure among them still
    // counts.
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        GTEST_SKIP() << "python3 is not available";
    const QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(shuffled.Data().links[i].a, expected[i].trimmed().toInt()) << i;
}

TEST(SealedFilmSetupTest, LeavesPuckerLinesOutOfTheVacuum)
{
    FilmBag bag;
    bag.lines = ka::testing::FilmRectangle(28, 28);
    Film film;
    bag.SetUp(film);
    // Despite its name, novac lists the particles the vacuum pulls. Without weaknesses these are
    // the 162 inner points, indices 36 to 197; the outline points 0 to 35 are not in it.
    EXPECT_EQ(film.Data().novac.size(), 162);
    EXPECT_EQ(film.Data().novac.first(), 36);
    EXPECT_EQ(film.Data().novac.last(), 197);

    // With weaknesses 3: two random columns of the front sheet, one of the back sheet.
    bag.weaknesses = 3;
    // Builds a new film with the given seed and collects the x of the inner particles missing from
    // novac, sorted into sheets by the sign of the normal's z. A column left out as a whole
    // shrinks to a single x in the set. The list itself is returned so that two runs can be
    // compared.
    auto leftOut = [&bag](quint32 seed, QSet<float>& front, QSet<float>& back) {
        Film f;
        f.SetPuckerSeed(seed);
        bag.SetUp(f);
        ka::testing::ExpectFilmInvariants(f);
        const QSet<int> pulled(f.Data().novac.begin(), f.Data().novac.end());
        front.clear();
        back.clear();
        // Starts after the 36 outline points, which are absent from the list for any seed and
        // would otherwise look like pucker lines.
        for (int i = 36; i < f.Data().particles.size(); ++i) {
            if (pulled.contains(i))
                continue;
            (f.Data().normals[i].z() > 0 ? front : back) << f.Data().particles[i].position.x();
        }
        return f.Data().novac;
    };
    QSet<float> front, back, front2, back2;
    bool twoAndOne = false;
    // The sets hold distinct x values, so two picks of one column count once and the sizes are
    // checked as upper limits. The loop stops at the first seed that shows two front columns and
    // one back column, and the test fails if none from 1 to 39 does. Each seed is built twice to
    // prove that it gives the same list again.
    for (quint32 seed = 1; seed < 40 && !twoAndOne; ++seed) {
        const QVector<int> first = leftOut(seed, front, back);
        EXPECT_LE(front.size(), 2);
        EXPECT_LE(back.size(), 1);
        EXPECT_EQ(leftOut(seed, front2, back2), first);
        EXPECT_EQ(front2, front);
        twoAndOne = front.size() == 2 && back.size() == 1;
    }
    EXPECT_TRUE(twoAndOne);
    for (float x : front + back)
        EXPECT_EQ(std::fmod(x, 3.0f), 0.0f);
}

struct FlangeCase
{
    const char* name;
    FilmBag bag;
    // Returns void because the ASSERT macros inside need it. A failed ASSERT leaves the lambda,
    // not the loop that calls it.
    std::function<void(const Film::FilmData&)> check;
};

// The two front triangles of flange quad q share the quad's diagonal; its two particles.
QSet<int> QuadDiagonal(const Film::FilmData& f, int q)
{
    // A quad takes four entries in the triangle list: a front triangle, its back copy, the other
    // front triangle and its back copy. The fronts are thus at 4q and 4q + 2 after seamtstart.
    const auto& t0 = f.rtriangles[f.seamtstart + 4 * q];
    const auto& t1 = f.rtriangles[f.seamtstart + 4 * q + 2];
    const QSet<int> a{t0.a, t0.b, t0.c};
    QSet<int> shared;
    for (int v : {t1.a, t1.b, t1.c}) {
        // The comparison is between render records, which both front triangles share along the
        // diagonal. The result is turned into particle indices, as several records can stand for
        // one particle.
        if (a.contains(v))
            shared << f.rparticles[v];
    }
    return shared;
}

TEST(SealedFilmSetupTest, BuildsTheSealFlange)
{
    // 28 × 28 bag, 36 crossings, 780 bag links; seal edges 10 outside.
    FilmBag single;
    single.lines = {FilmLine{QLineF(-14, 14, -12, 14), -1}, FilmLine{QLineF(-12, 14, -9, 14), 0},
                    FilmLine{QLineF(-9, 14, 14, 14), -1}};
    // The top side is already there in three pieces, so of the four lines of this closed outline
    // the first three are taken: right, bottom and left. The last one would close the loop along
    // the top a second time.
    single.lines += ka::testing::FilmOutline({{14, 14}, {14, -14}, {-14, -14}, {-14, 14}}).mid(0, 3);
    single.seamvecs = {QVector2D(0, 1)};
    // A ray from x = -9 in the direction (0, 1) misses this line, which ends at x = -11.5.
    single.seamlines = {QLineF(-12.5, 24, -11.5, 24)}; // only the ray from x = -12 reaches it

    FilmBag ring = ka::testing::SealedRectangle(28, 28, 10, {0, 1, 2, 3});
    FilmBag topAndLeft = ka::testing::SealedRectangle(28, 28, 10, {0, -1, -1, 3});
    FilmBag holed = ring;
    // A 2 by 2 hole in the top flange, which spans y 14 to 24. It straddles the radial edge at x =
    // 0 but stays clear of those at -3 and 3.
    holed.holes = {{QVector2D(-1, 18), QVector2D(1, 18), QVector2D(1, 20), QVector2D(-1, 20)}};

    const FlangeCase cases[] = {
        {"one sealed point", single,
         [](const Film::FilmData& f) {
             EXPECT_EQ(f.particles.size() - f.seampparticlesstart, 1);
             EXPECT_EQ(f.particles.last().position.toVector2D(), QVector2D(-12, 24));
             EXPECT_EQ(f.links.size(), 781);
             // The flange adds one link, from the outline point to its flange particle. It runs
             // straight up, hence the kind Vertical.
             EXPECT_TRUE(HasLink(f, f.seamedgenormaltobag[0], f.particles.size() - 1, Film::Vertical));
             // A flange quad needs two neighbouring sealed points, so a single one adds no
             // triangles.
             EXPECT_EQ(f.rtriangles.size(), f.seamtstart);
             ASSERT_EQ(f.seamstring.size(), 1);
             EXPECT_EQ(f.seamstring[0].size(), 1);
             // The bag triangles at the sealed point use its two copies.
             EXPECT_EQ(f.rparticles.size(), f.particles.size() + 4 + 2);
             // An open run of one: its radial edge is the guide.
             ASSERT_EQ(f.cartonguides.size(), 2);
             // A guide is a flat list of x and y, so four floats are the two ends of one edge.
             EXPECT_EQ(f.cartonguides[1].size(), 4);
         }},
        {"sealed all round", ring,
         [](const Film::FilmData& f) {
             const int first = f.seampparticlesstart;
             const int last = f.particles.size() - 1;
             EXPECT_EQ(last - first + 1, 36);
             // Per point its radial link; between neighbours the chain and two cross links; from
             // the third point two bending links; the closing chain link, two cross links and four
             // wrap-around bending links: 36 + 35 × 3 + 34 × 2 + 1 + 2 + 4.
             EXPECT_EQ(f.links.size(), 780 + 36 + 105 + 68 + 7);
             // The kind of the closing link follows from the direction it runs in, so any of the
             // three is accepted. Shear is left out, since that is the kind of the bending and
             // cross links.
             EXPECT_TRUE(HasLink(f, first, last, Film::Vertical) || HasLink(f, first, last, Film::Horizontal)
                         || HasLink(f, first, last, Film::Diagonal));
             // A bending link skips one particle. Across the join this pairs the last but one with
             // the first and the last with the second, among the flange particles here and among
             // the outline points below.
             EXPECT_TRUE(HasLink(f, last - 1, first, Film::Shear));
             EXPECT_TRUE(HasLink(f, last, first + 1, Film::Shear));
             const int e0 = f.seamedgenormaltobag.first();
             const int e1 = f.seamedgenormaltobag[1];
             const int eLast = f.seamedgenormaltobag.last();
             const int eBeforeLast = f.seamedgenormaltobag[34];
             EXPECT_TRUE(HasLink(f, eBeforeLast, e0, Film::Shear));
             EXPECT_TRUE(HasLink(f, eLast, e1, Film::Shear));
             ASSERT_EQ(f.seamstring.size(), 1);
             EXPECT_EQ(f.seamstring[0].size(), 36);
             // The ring has 35 quads between neighbours and one that closes it, with two triangles
             // on each of two faces.
             EXPECT_EQ(f.rtriangles.size() - f.seamtstart, 36 * 4);
             // The diagonal alternates from quad to quad, starting with the newer flange particle
             // to the older outline point; the closing quad joins e(0) and the last flange particle.
             for (int q = 0; q < 35; ++q) {
                 const QSet<int> diagonal = QuadDiagonal(f, q);
                 // Quad 0 joins flange particle 1 to outline point 0, and quad 1 joins flange
                 // particle 1 to outline point 2, so the diagonals zigzag. The closing quad 35
                 // keeps to the odd rule: flange particle 35, which is the last, and outline point
                 // 36, which wraps round to the first.
                 const bool newerFlange = q % 2 == 0;
                 EXPECT_EQ(diagonal, (QSet<int>{newerFlange ? first + q + 1 : first + q,
                                                newerFlange ? f.seamedgenormaltobag[q] : f.seamedgenormaltobag[q + 1]}))
                     << q;
             }
             EXPECT_EQ(QuadDiagonal(f, 35), (QSet<int>{e0, last}));
             // The closed ring of flange particles is the one seal guide.
             ASSERT_EQ(f.cartonguides.size(), 2);
             // The first x and y come again at the end, which is how a guide shows that it is
             // closed.
             EXPECT_EQ(f.cartonguides[1].mid(0, 2), f.cartonguides[1].mid(f.cartonguides[1].size() - 2));
         }},
        {"a run across the start of the walk", topAndLeft,
         [](const Film::FilmData& f) {
             // The left and top sides meet where the walk starts. Cutting the run there would give
             // two strings and leave the flange open at the corner.
             ASSERT_EQ(f.seamstring.size(), 1);
             const int flange = f.particles.size() - f.seampparticlesstart;
             EXPECT_EQ(f.seamstring[0].size(), flange);
             // It starts on the bottom side next to the corner, where the walk ends.
             EXPECT_EQ(f.particles[f.rparticles[f.seamstring[0][0]]].position.toVector2D(), QVector2D(-12, -14));
             EXPECT_EQ(f.particles[f.rparticles[f.seamstring[0].last()]].position.toVector2D(),
                       QVector2D(14, 12));
             // Seam lift layout: e front, e back, flange front, flange back.
             for (int entry : f.seamstring[0]) {
                 EXPECT_EQ(f.rparticles[entry], f.rparticles[entry + 1]);
                 EXPECT_EQ(f.rparticles[entry + 2], f.rparticles[entry + 3]);
                 EXPECT_GE(f.rparticles[entry + 2], f.seampparticlesstart);
                 EXPECT_EQ(f.normals[entry].z(), 1.0f);
                 EXPECT_EQ(f.normals[entry + 1].z(), -1.0f);
             }
             // An open run: the chain of flange particles and the last radial edge.
             ASSERT_EQ(f.cartonguides.size(), 2);
             const QVector<float>& guide = f.cartonguides[1];
             EXPECT_GE(guide.size(), 6);
         }},
        {"a hole across a radial edge", holed,
         [](const Film::FilmData& f) {
             // The hole's two corners on each side and its two crossings of x = 0, welded once.
             ASSERT_EQ(f.connections.size(), 6);
             // Cut points are the last particles, so anything that loops over the freely moving
             // ones can stop at firstconnection.
             EXPECT_EQ(f.firstconnection + 6, f.particles.size());
             QSet<QPair<float, float>> seen;
             for (int k = 0; k < f.connections.size(); ++k) {
                 const auto& c = f.connections[k];
                 EXPECT_NEAR(c.w0 + c.w1 + c.w2, 1.0f, 1e-5f);
                 // A cut point is a weighted mean of three particles. With weights that add up to
                 // 1 it follows them as the film moves, and the weights must give back the place
                 // where it was cut.
                 const QVector3D placed = c.w0 * f.particles[c.p0].position + c.w1 * f.particles[c.p1].position
                                          + c.w2 * f.particles[c.p2].position;
                 const QVector3D p = f.particles[f.firstconnection + k].position;
                 EXPECT_NEAR((placed - p).length(), 0.0f, 1e-4f) << k;
                 seen << qMakePair(p.x(), p.y());
             }
             EXPECT_EQ(seen.size(), 6);
             int onRadialEdge = 0;
             for (const auto& p : seen)
                 onRadialEdge += std::abs(p.first) < 1e-4f ? 1 : 0;
             // These are (0, 18) and (0, 20), where the hole's lower and upper edges cross the
             // radial edge. The triangles on both sides of that edge meet the same crossings, so
             // without welding they would appear twice.
             EXPECT_EQ(onRadialEdge, 2);
             // Their render records follow the 36 × 4 records of the flange points.
             EXPECT_EQ(f.firstconnectrvert, f.particles.size() + 36 * 4);
             // Every cut point is used by the cut triangles on both faces.
             QSet<int> used;
             for (int t = f.seamtstart; t < f.rtriangles.size(); ++t) {
                 for (int v : {f.rtriangles[t].a, f.rtriangles[t].b, f.rtriangles[t].c})
                     used << f.rparticles[v];
             }
             for (int k = 0; k < 6; ++k)
                 EXPECT_TRUE(used.contains(f.firstconnection + k)) << k;
             ASSERT_EQ(f.cartonguides.size(), 3);
             // Eight floats are four points, one for each corner of the hole, with no corner
             // repeated at the end.
             EXPECT_EQ(f.cartonguides[2].size(), 8);
         }},
    };
    for (const FlangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Film film;
        c.bag.SetUp(film);
        ka::testing::ExpectFilmInvariants(film);
        // HasFailure looks at the whole test so far, so after one failed case the later ones get
        // just the invariant check. The detailed checks read fixed indices and could run past the
        // end of a film that was built wrongly.
        if (!testing::Test::HasFailure())
            c.check(film.Data());
    }
}

TEST(SealedFilmSetupTest, LaysTheLabelOut)
{
    FilmBag bag = ka::testing::SealedRectangle(28, 28, 10, {0, -1, -1, -1});
    for (int orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        bag.orientation = orientation;
        Film film;
        bag.SetUp(film);
        ka::testing::ExpectFilmInvariants(film);
        const auto& f = film.Data();
        const QVector3D size = f.startaabb.maxima - f.startaabb.minima;
        // The label covers both sheets in one piece, so it is twice the bag's size along the wrap.
        // The bag with its flange is 28 by 38, which gives 56 by 38 or 28 by 76.
        EXPECT_EQ(film.FinalLabelSize(), orientation == 0 ? QVector2D(2 * size.x(), size.y())
                                                          : QVector2D(size.x(), 2 * size.y()));
        int nOutline = 0, nInner = 0;
        ka::testing::SheetCounts(f, nOutline, nInner);
        for (int r = 0; r < f.rparticles.size(); ++r) {
            const QVector2D uv = f.uvs[r];
            const float wrap = orientation == 0 ? uv.x() : uv.y();
            // A normal of exactly +z marks a front record. Any other one has to lie in the back
            // half, including an unsealed outline point whose normal leans outwards. The middle,
            // 0.5, is allowed on both sides because the sheets meet there.
            if (f.normals[r].z() == 1.0f) {
                EXPECT_TRUE(orientation == 0 ? wrap <= 0.5f : wrap >= 0.5f) << r;
            } else {
                EXPECT_TRUE(orientation == 0 ? wrap >= 0.5f : wrap <= 0.5f) << r;
            }
        }
        // Back copies of inner points are mirrored about the middle of the label.
        for (int i = nOutline; i < nOutline + nInner; ++i) {
            const QVector2D front = f.uvs[i];
            // The back inner points follow the front ones in the same order, so the copy is nInner
            // further on. A front coordinate of 0.3 across the wrap goes with 0.7 on the back, and
            // the other coordinate is the same.
            const QVector2D back = f.uvs[i + nInner];
            const int across = orientation == 0 ? 0 : 1;
            EXPECT_FLOAT_EQ(front[across] + back[across], 1.0f);
            EXPECT_FLOAT_EQ(front[1 - across], back[1 - across]);
        }
        // The guides: the outline first, shifted by the layout's offsets.
        const float w = size.x(), h = size.y();
        // With w = 28, h = 38 and the box reaching from (-14, -14) to (14, 24), the first layout
        // gives 14 - 28 = -14 and 19 - 24 = -5. The second gives -14 + 14 = 0 and 38 - 24 = 14.
        const QVector2D offset = orientation == 0
                                     ? QVector2D(-f.startaabb.minima.x() - w, h / 2 - f.startaabb.maxima.y())
                                     : QVector2D(-w / 2 - f.startaabb.minima.x(), h - f.startaabb.maxima.y());
        ASSERT_FALSE(f.cartonguides.isEmpty());
        // Ten floats are five points: the four corners and the first one again to close the
        // outline.
        ASSERT_EQ(f.cartonguides[0].size(), 10);
        EXPECT_FLOAT_EQ(f.cartonguides[0][0], -14 + offset.x());
        EXPECT_FLOAT_EQ(f.cartonguides[0][1], 14 + offset.y());
        EXPECT_FLOAT_EQ(f.cartonguides[0][2], 14 + offset.x());
        EXPECT_EQ(offset, orientation == 0 ? QVector2D(-14, -5) : QVector2D(0, 14));
    }
}

TEST(SealedFilmSetupTest, KeepsCopiesAndRefusesOutlinesTooDetailed)
{
    FilmBag bag = ka::testing::SealedRectangle(28, 28, 10, {0, 1, 2, 3});
    Film film;
    bag.SetUp(film);
    const Film copy = film;
    // Copies share one data block, so comparing addresses shows that nothing has been duplicated
    // yet. SetUp then has to give the film its own block and leave the copy's particles alone.
    EXPECT_EQ(&copy.Data(), &film.Data());
    const int particles = copy.Data().particles.size();
    bag.lines = ka::testing::FilmRectangle(60, 40);
    bag.SetUp(film);
    EXPECT_NE(&copy.Data(), &film.Data());
    EXPECT_EQ(copy.Data().particles.size(), particles);
    ka::testing::ExpectFilmInvariants(copy);
    ka::testing::ExpectFilmInvariants(film);

    // A slit narrower than a cell: two pieces of outline in each of its cells.
    FilmBag slit;
    slit.lines = ka::testing::FilmOutline(
        {{-14, 14}, {0.4, 14}, {0.4, -10}, {0.6, -10}, {0.6, 14}, {14, 14}, {14, -14}, {-14, -14}});
    // The address is kept for comparison. After the exception the film must hold the very same
    // block, which shows that SetUp puts new data in place only once the build has succeeded.
    const Film::FilmData* before = &film.Data();
    ka::Exception e = ka::testing::CaughtException([&] { slit.SetUp(film); });
    EXPECT_EQ(e.Message(), QStringLiteral("Bag outline too detailed for the film grid"));
    EXPECT_EQ(&film.Data(), before);
    ka::testing::ExpectFilmInvariants(film);
    EXPECT_FALSE(film.IsEmpty());

    // No outline: an empty film.
    FilmBag none;
    // An outline without lines is no error: SetUp returns normally and replaces the previous film
    // with an empty one.
    none.SetUp(film);
    EXPECT_TRUE(film.IsEmpty());
    EXPECT_EQ(film.VertexCount(), 0);
}

} // namespace

/*
 * Checks how a shrink film is stored, loaded and copied, and how a bag changes between its flat
 * form and its simulated film. The first two tests drive the film class directly: one saves a film
 * in mid-simulation and compares its next step with that of an unsaved twin, the other corrupts a
 * single entry at a time and expects the load to be refused. The last test works on the wrapper
 * that holds both forms and shares its data between copies. State passes between objects as
 * snapshot bytes, and two small helper types read or write just a few keys of them.
 */
#include "shrink/SealedShrinkwrap.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "shrink/SealedFilmTestSupport.h"
#include "shrink/ShrinkSnapshot.h"
#include "support/CaughtException.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>
#include <functional>

namespace {

using ka::SealedShrinkwrap;
using ka::SealedShrinkwrapPhysics;
using ka::testing::FilmBag;
using Film = SealedShrinkwrapPhysics;

using ka::testing::ReadSnapshot;
using ka::testing::SnapshotBytes;

// Reads the stored form's kind and whether the description went with it.
struct StoredForm : ka::Serialise
{
    // Starts at -1 so that a missing key cannot pass for either stored kind, 0 for the flat bag or
    // 1 for the film.
    qint32 shrinktype = -1;
    bool hasLines = false;
    bool hasParticles = false;
    void Read(ka::DocumentReader& reader) override
    {
        reader.ReadValue(QStringLiteral("shrinktype"), shrinktype);
        QVector<QLineF> seamlines;
        // ReadValue reports whether the key was present, and that result is what is kept; the
        // lines themselves are dropped. Both flags are assigned on each read, so one StoredForm
        // can be reused for several snapshots.
        hasLines = reader.ReadValue(QStringLiteral("seamlines"), seamlines);
        QVector<QVector3D> normals;
        hasParticles = reader.ReadValue(QStringLiteral("normals"), normals);
    }
    void Write(ka::DocumentWriter&) const override {}
};

// Writes only the film's orientation.
struct OrientationOnly : ka::Serialise
{
    void Read(ka::DocumentReader&) override {}
    // The value 1 differs from the 0 that FilmBag uses by default, so a test can tell that the key
    // was really taken over.
    void Write(ka::DocumentWriter& writer) const override { writer.WriteValue(QStringLiteral("orientation"), qint32(1)); }
};

// A flat box inside the inflated pillow, so that shrinking lays the film onto it.
ka::Model StateBox() { return ka::testing::FilmBoxModel(QVector3D(), QVector3D(6, 6, 2.5f), 1); }

// Brings a film to a state worth storing: set up, inflated by 30 steps of 0.1, deflated by 5, then
// shrunk onto the box by 10 steps of 0.05. The order matters, as the shrink steps start from a
// film that already has volume around the box.
Film ShrinkingFilm(const ka::Model& box)
{
    FilmBag bag = ka::testing::SealedRectangle(28, 28, 6, {0, -1, 2, -1});
    // The hole lies in the seal strip: the bag's top edge is at y = 28 / 2 = 14 and the seal edge
    // at 14 + 6 = 20, so y from 17 to 19 falls between them. It gives the film connections, which
    // the tests insist on.
    bag.holes = {{QVector2D(-1, 17), QVector2D(1, 17), QVector2D(1, 19), QVector2D(-1, 19)}};
    Film film;
    bag.SetUp(film);
    for (int i = 0; i < 30; ++i)
        film.Inflate(0.1f);
    for (int i = 0; i < 5; ++i)
        film.Deflate(0.1f, box);
    for (int i = 0; i < 10; ++i)
        film.Shrink(0.05f, 0.05f, box);
    return film;
}

TEST(SealedFilmStateTest, StoredFilmContinuesExactly)
{
    const ka::Model box = StateBox();
    Film film = ShrinkingFilm(box);
    ASSERT_FALSE(film.Data().connections.isEmpty());
    // Kept from before the save, because film itself is changed further down by the integrity
    // check.
    const Film unsaved = film;
    Film loaded;
    ReadSnapshot(SnapshotBytes(film), loaded);
    // Passing false skips the pairing of front and back triangles, which relies on the flat
    // normals that a film has only right after its set-up.
    ka::testing::ExpectFilmInvariants(loaded, false);
    EXPECT_EQ(loaded.ChangeFlags(), 31);
    // The mask drops bits 0x01 and 0x20, which may differ after a load; the remaining bits have to
    // survive the round trip.
    EXPECT_EQ(loaded.Data().dirty & ~0x21u, film.Data().dirty & ~0x21u);
    EXPECT_TRUE(loaded.Data().dirty & Film::VisibleCountStale);
    EXPECT_EQ(loaded.Data().links.size(), film.Data().links.size());
    for (int i = 0; i < film.Data().links.size(); ++i) {
        const auto& a = film.Data().links[i];
        const auto& b = loaded.Data().links[i];
        // Floats are compared with == on purpose: a rounded value would let the loaded film drift
        // away from the unsaved one in later steps.
        ASSERT_TRUE(a.a == b.a && a.b == b.b && a.kind == b.kind && a.restLength == b.restLength
                    && a.horizontalRate == b.horizontalRate)
            << i;
        // The vertical lengths and rates are compared for diagonal links only.
        if (a.kind == Film::Diagonal) {
            ASSERT_TRUE(a.horizontalLength == b.horizontalLength && a.verticalLength == b.verticalLength
                        && a.verticalRate == b.verticalRate);
        }
    }
    EXPECT_EQ(loaded.Data().renderAdjacency, film.Data().renderAdjacency);
    EXPECT_EQ(loaded.Data().seamstring, film.Data().seamstring);
    EXPECT_EQ(loaded.Data().cartonguides, film.Data().cartonguides);

    Film continued = unsaved;
    continued.Shrink(0.05f, 0.05f, box);
    loaded.Shrink(0.05f, 0.05f, box);
    // Equal particles after one more step show that nothing the step depends on was lost,
    // including state that the comparisons above do not look at.
    EXPECT_TRUE(ka::testing::SameParticles(continued, loaded));
    EXPECT_TRUE(ka::testing::SameParticles(unsaved, film)); // the copy was never touched by its twin's step

    // A film stored with its push-out keeps it, and its next step takes it off.
    ka::Progress progress;
    film.CheckShrinkIntegrity(box, box, progress);
    Film pushed;
    ReadSnapshot(SnapshotBytes(film), pushed);
    EXPECT_TRUE(pushed.Data().dirty & Film::PushOutApplied);
    EXPECT_EQ(pushed.Data().poverts, film.Data().poverts);
    EXPECT_EQ(pushed.TriangleCount(), film.TriangleCount());
    // A step of zero length is enough to drop the push-out, after which the triangle count falls
    // back to the plain render triangles.
    pushed.Inflate(0.0f);
    EXPECT_TRUE(pushed.Data().poverts.isEmpty());
    EXPECT_EQ(pushed.TriangleCount(), pushed.Data().rtriangles.size());

    // An absent key keeps what the film had.
    Film partial = unsaved;
    ReadSnapshot(SnapshotBytes(OrientationOnly()), partial);
    EXPECT_EQ(partial.Data().orientation, 1);
    EXPECT_TRUE(ka::testing::SameParticles(partial, unsaved));
}

TEST(SealedFilmStateTest, RefusesIndicesOutOfRange)
{
    FilmBag bag = ka::testing::SealedRectangle(28, 28, 6, {0, -1, -1, -1});
    bag.holes = {{QVector2D(-1, 17), QVector2D(1, 17), QVector2D(1, 19), QVector2D(-1, 19)}};
    Film good;
    bag.SetUp(good);
    ka::Progress progress;
    // Wider than the state box, so that the film's faces reach from over the box's top across its
    // rims and the push-out splits them.
    const ka::Model box = ka::testing::FilmBoxModel(QVector3D(), QVector3D(6.5f, 6.5f, 2.5f), 1);
    good.CheckShrinkIntegrity(box, box, progress);
    // The damage cases below index the first push-out triangle and the first connection, so the
    // test has to stop here if either list is empty.
    ASSERT_FALSE(good.Data().potris.isEmpty());
    ASSERT_FALSE(good.Data().connections.isEmpty());
    struct Damage
    {
        const char* name;
        std::function<void(Film::FilmData&)> apply;
    };
    // Most cases use the first index past the end, the one an off-by-one check would let through.
    // An adjacency offset points at a count followed by that many triangle indices, hence the + 1
    // to reach particle 5's first triangle. A seam entry covers four render vertices: with 100 of
    // them, entry 98 is in range itself but reaches 101. The last two cases leave the indices
    // alone and break matching list lengths.
    const Damage cases[] = {
        {"link end", [](Film::FilmData& f) { f.links[3].b = f.particles.size(); }},
        {"negative triangle corner", [](Film::FilmData& f) { f.triangles[0].a = -1; }},
        {"render triangle corner", [](Film::FilmData& f) { f.rtriangles.last().c = f.rparticles.size(); }},
        {"render vertex particle", [](Film::FilmData& f) { f.rparticles.last() = f.particles.size() + 9; }},
        {"connection", [](Film::FilmData& f) { f.connections[0].p1 = f.particles.size(); }},
        {"push-out triangle", [](Film::FilmData& f) { f.potris[0].b = f.poverts.size(); }},
        {"adjacency entry", [](Film::FilmData& f) { f.verts2tris[f.verts2trioffs[5] + 1] = f.triangles.size(); }},
        {"adjacency offset", [](Film::FilmData& f) { f.verts2trioffs[0] = f.verts2tris.size(); }},
        {"vacuum particle", [](Film::FilmData& f) { f.novac << f.particles.size(); }},
        {"seam normal", [](Film::FilmData& f) { f.seamedgenormaltobag[0] = f.normals.size(); }},
        {"seam run", [](Film::FilmData& f) { f.seamstring[0][0] = f.rparticles.size() - 2; }},
        {"normals per render vertex", [](Film::FilmData& f) { f.normals.removeLast(); }},
        {"uvs of the push-out", [](Film::FilmData& f) { f.pouvs.removeLast(); }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so the faults do not add up and good stays intact for
        // the final load.
        Film damaged = good;
        c.apply(damaged.Edit());
        const QByteArray bytes = SnapshotBytes(damaged);
        Film target;
        const ka::Exception e = ka::testing::CaughtException([&] { ReadSnapshot(bytes, target); });
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid shrink film data"));
        // A refused load must leave nothing half read in the target.
        EXPECT_TRUE(target.IsEmpty());
    }
    // The undamaged film has to load, otherwise the refusals above could come from something all
    // the snapshots share. The full invariants apply, since no simulation step has moved this
    // film.
    Film target;
    ReadSnapshot(SnapshotBytes(good), target);
    ka::testing::ExpectFilmInvariants(target);
}

TEST(SealedShrinkwrapTest, SwitchesBetweenTheFlatBagAndTheFilm)
{
    const FilmBag bag = ka::testing::SealedRectangle(28, 28, 6, {0, -1, 2, -1});
    SealedShrinkwrap fresh;
    EXPECT_EQ(fresh.VertexCount(), 0);
    EXPECT_EQ(fresh.LabelURange(), QVector2D(0.1f, 1.0f));
    EXPECT_EQ(fresh.ChangeFlags(), 29);

    SealedShrinkwrap record;
    record.Setup(bag.lines, bag.seamvecs, 0, 0, QVector3D(0, 0, 3), bag.seamlines, bag.holes);
    const int flatVertices = record.VertexCount();
    const int flatTriangles = record.TriangleCount();
    EXPECT_GT(flatVertices, 0);
    // Lines are the film's links, so a flat bag has none.
    EXPECT_EQ(record.LineCount(), 0);
    EXPECT_FALSE(record.HasFilm());

    // Designed form.
    const QByteArray designed = SnapshotBytes(record);
    StoredForm form;
    ReadSnapshot(designed, form);
    EXPECT_EQ(form.shrinktype, 0);
    EXPECT_TRUE(form.hasLines);
    EXPECT_FALSE(form.hasParticles);
    SealedShrinkwrap readDesigned;
    ReadSnapshot(designed, readDesigned);
    EXPECT_FALSE(readDesigned.HasFilm());
    EXPECT_EQ(readDesigned.VertexCount(), flatVertices);
    EXPECT_EQ(readDesigned.TriangleCount(), flatTriangles);

    // A copy shares the block; a const look at the film creates nothing.
    SealedShrinkwrap copy = record;
    // Equal addresses prove that the two objects share one block, which equal contents would not.
    EXPECT_EQ(&copy.Data(), &record.Data());
    // A const reference selects the const accessors, which only look. It still refers to copy, so
    // it also shows that object's state after the step below.
    const SealedShrinkwrap& constant = copy;
    EXPECT_TRUE(constant.Physics().IsEmpty());
    EXPECT_EQ(constant.LabelURange(), QVector2D(0.1f, 1.0f));
    EXPECT_EQ(&copy.Data(), &record.Data());

    // The first step sets the film up from the description.
    copy.Inflate(0.1f);
    EXPECT_NE(&copy.Data(), &record.Data());
    EXPECT_TRUE(copy.HasFilm());
    EXPECT_FALSE(record.HasFilm());
    EXPECT_EQ(copy.LabelURange(), QVector2D(0.0f, 0.0f));
    EXPECT_EQ(constant.NoPhysics().VertexCount(), 0); // the flat membrane was emptied
    EXPECT_EQ(copy.VertexCount(), copy.Physics().Data().rparticles.size());
    EXPECT_EQ(copy.LineCount(), copy.Physics().Data().links.size());
    // Clearing the flags on the wrapper has to reach the film inside, which is where they are read
    // from once a film exists.
    copy.SetChangeFlags(0);
    EXPECT_EQ(copy.ChangeFlags(), 0);
    EXPECT_EQ(copy.Physics().ChangeFlags(), 0);
    EXPECT_GT(copy.LinksLength(), 0.0f);
    EXPECT_EQ(copy.FinalLabelSize(), copy.Physics().FinalLabelSize());

    // Simulated form: the film's state and the description.
    const QByteArray simulated = SnapshotBytes(copy);
    ReadSnapshot(simulated, form);
    EXPECT_EQ(form.shrinktype, 1);
    EXPECT_TRUE(form.hasParticles);
    EXPECT_TRUE(form.hasLines);
    SealedShrinkwrap readSimulated;
    ReadSnapshot(simulated, readSimulated);
    EXPECT_TRUE(readSimulated.HasFilm());
    EXPECT_EQ(readSimulated.VertexCount(), copy.VertexCount());
    EXPECT_EQ(readSimulated.TriangleCount(), copy.TriangleCount());
    EXPECT_EQ(readSimulated.LineCount(), copy.LineCount());
    EXPECT_EQ(readSimulated.Data().centre, QVector3D(0, 0, 3));
    // Back to the flat bag after a load: the same membrane as before.
    EXPECT_EQ(readSimulated.NoPhysics().VertexCount(), flatVertices);
    EXPECT_EQ(readSimulated.TriangleCount(), flatTriangles);
    EXPECT_EQ(readSimulated.LabelURange(), QVector2D(0.1f, 1.0f));

    // An outline the film grid cannot take: the step fails and the flat bag stays.
    SealedShrinkwrap slit;
    // The outline has a slit 0.2 wide, from x = 0.4 to 0.6, cut from the top edge at y = 14 down
    // to y = -10.
    const auto lines = ka::testing::FilmOutline(
        {{-14, 14}, {0.4, 14}, {0.4, -10}, {0.6, -10}, {0.6, 14}, {14, 14}, {14, -14}, {-14, -14}});
    slit.Setup(lines, {}, 0, 0, QVector3D(), {}, {});
    const int slitVertices = slit.VertexCount();
    const ka::Exception e = ka::testing::CaughtException([&] { slit.Inflate(0.1f); });
    EXPECT_EQ(e.Message(), QStringLiteral("Bag outline too detailed for the film grid"));
    // The exception must leave the wrapper as it was, with no partly built film and the flat
    // membrane still in place.
    EXPECT_FALSE(slit.HasFilm());
    EXPECT_EQ(slit.VertexCount(), slitVertices);
}

} // namespace

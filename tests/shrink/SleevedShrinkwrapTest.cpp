/*
 * Checks how a film net is laid out, edited, refused and stored, before and after a shrink has
 * begun. The builder tests call the static layout functions directly and inspect the record they
 * return, while the later tests drive a whole sleeve through its setters and fits. Two signals
 * recur there: the address of the record, which shows whether a net was replaced or kept, and the
 * change flags, which are cleared first so that a later value can only come from the call under
 * test. Stored forms are judged by writing a sleeve to bytes, reading them into another sleeve and
 * comparing the two nets value by value.
 */
#include "shrink/SleevedShrinkwrap.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/OutlineHelpers.h"
#include "geometry/FilmBoxModel.h"
#include "shrink/SleeveTestSupport.h"
#include "shrink/ShrinkSnapshot.h"
#include "support/CaughtException.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <functional>

namespace {

using ka::SleevedShrinkwrap;
using Sleeve = SleevedShrinkwrap;
using ka::testing::CaughtException;

// Lays out a round net with one panel as long as the lay-flat and the other of length 0. The
// centre (5, 2, -3) lies off the origin on all three axes, so a builder that forgot to add it
// would fail the position checks.
QSharedDataPointer<Sleeve::SleeveData> Circle(float cut, float layflat, float cell, int orientation = 0,
                                             bool stick = false, float stickY = 0.0f)
{
    return Sleeve::BuildCircularSleeve(cut, layflat, 0.0f, layflat, 0.0f, stickY, cell, 0.5f, QVector3D(5, 2, -3),
                                       orientation, 0, stick, 0.5f, 1.0f, 1.0f);
}

using ka::testing::ReadSnapshot;
using ka::testing::SnapshotBytes;

// Compares floats exactly, because a net that is stored or laid out again must come back with the
// same values, not merely close ones. The ASSERT macros need a function returning void and leave
// only this helper, so the calling test goes on after a mismatch.
void ExpectSameNet(const Sleeve& a, const Sleeve& b)
{
    ASSERT_TRUE(a.Data() && b.Data());
    const Sleeve::SleeveData& x = *a.Data();
    const Sleeve::SleeveData& y = *b.Data();
    // The sizes must agree before the loop, since the index runs over x and is used on y as well.
    ASSERT_EQ(x.particles.size(), y.particles.size());
    for (int i = 0; i < x.particles.size(); ++i) {
        ASSERT_EQ(x.particles[i].position, y.particles[i].position) << i;
        ASSERT_EQ(x.particles[i].mass, y.particles[i].mass) << i;
        ASSERT_EQ(x.particles[i].uv, y.particles[i].uv) << i;
        ASSERT_EQ(x.particles[i].nudge, y.particles[i].nudge) << i;
    }
    ASSERT_EQ(x.springs.size(), y.springs.size());
    for (int k = 0; k < x.springs.size(); ++k) {
        ASSERT_EQ(x.springs[k].p0Index, y.springs[k].p0Index);
        ASSERT_EQ(x.springs[k].p1Index, y.springs[k].p1Index);
        ASSERT_EQ(x.springs[k].orientation, y.springs[k].orientation);
        ASSERT_EQ(x.springs[k].restLength, y.springs[k].restLength);
        ASSERT_EQ(x.springs[k].state, y.springs[k].state);
    }
    ASSERT_EQ(x.triangles.size(), y.triangles.size());
    for (int k = 0; k < x.triangles.size(); ++k) {
        ASSERT_EQ(x.triangles[k].p0, y.triangles[k].p0);
        ASSERT_EQ(x.triangles[k].p2, y.triangles[k].p2);
        ASSERT_EQ(x.triangles[k].state, y.triangles[k].state);
    }
    EXPECT_EQ(x.ringSprings, y.ringSprings);
    EXPECT_EQ(x.columnSprings, y.columnSprings);
    EXPECT_EQ(x.activesprings, y.activesprings);
    EXPECT_EQ(x.shrinkstarted, y.shrinkstarted);
    EXPECT_EQ(x.cellsize, y.cellsize);
    EXPECT_EQ(x.layflatlength, y.layflatlength);
}

// Gathers the numbers a sleeve hands out for drawing: three floats per vertex, the label's u range
// and the shift along u in the texture matrix. A single NaN or infinity in them makes the answer
// false.
bool AllFinite(const Sleeve& sleeve)
{
    QVector<float> xyz(3 * sleeve.VertexCount());
    sleeve.GetVertices(xyz.data());
    const QVector2D range = sleeve.LabelURange();
    const QMatrix4x4 m = sleeve.TextureMatrix();
    for (float v : xyz) {
        if (!std::isfinite(v))
            return false;
    }
    return std::isfinite(range.x()) && std::isfinite(range.y()) && std::isfinite(m(0, 3));
}

TEST(SleeveBuilders, RingsPointsBaseAndStates)
{
    struct RingCase
    {
        float cut;
        int rings;
    };
    // At a cell of 1.25, a cut of 30 gives 24 steps and so 25 rings. 30.1 gives 24.08 steps,
    // rounded up to 25, so 26 rings. A cut of 1 is shorter than one cell and still gets one step,
    // so 2 rings.
    for (const RingCase& c : {RingCase{30.0f, 25}, RingCase{30.1f, 26}, RingCase{1.0f, 2}}) {
        const auto s = Circle(c.cut, 100.0f, 1.25f);
        EXPECT_EQ(s->ringSprings.size(), c.rings) << c.cut;
        const int n = s->ringSprings[0].size();
        EXPECT_EQ(s->particles.size(), n * c.rings);
        EXPECT_EQ(s->columnSprings.size(), n);
        // A column is open and has one spring fewer than there are rings, whereas a ring closes on
        // itself and has as many springs as particles.
        EXPECT_EQ(s->columnSprings[0].size(), c.rings - 1);
        // Two triangles fill each cell, with n cells round the closed ring and one row between
        // neighbouring rings: for n = 160 and 25 rings that is 2 × 160 × 24 = 7680.
        EXPECT_EQ(s->triangles.size(), 2 * n * (c.rings - 1));
        // The last ring lies at the far end of the cut length.
        EXPECT_NEAR(s->particles.last().position.y() - s->particles.first().position.y(), c.cut, 1e-4);
    }

    const auto s = Circle(30.0f, 100.0f, 1.25f);
    const int n = s->ringSprings[0].size();
    // A lay-flat of 100 is half the way round, so the ring is 200 long: 200 / 1.25 = 160
    // particles, on a radius of 200 / 2π = 31.83.
    EXPECT_NEAR(n, 160, 1);
    for (const Sleeve::Particle& p : s->particles)
        ASSERT_NEAR(QVector2D(p.position.x() - 5, p.position.z() + 3).length(), 31.83f, 0.005f);
    // State 1 means settled. The rest length equals the distance as laid out, so a new net has no
    // pull in it until the shrink scales are applied.
    for (const Sleeve::Spring& spring : s->springs) {
        ASSERT_EQ(spring.state, 1);
        ASSERT_NEAR(spring.restLength,
                    (s->particles[spring.p0Index].position - s->particles[spring.p1Index].position).length(), 1e-6);
    }
    for (const Sleeve::Triangle& t : s->triangles)
        ASSERT_EQ(t.state, 0);
    EXPECT_FALSE(s->shrinkstarted);
    EXPECT_EQ(s->initialtype, 0);
    // No point of a ring lies on top of another, and u runs from 0 in steps of 1 / n.
    for (int i = 0; i < n; ++i) {
        // The modulo also pairs the last particle with the first, which would catch a seam point
        // laid down twice. For the same reason the last u is (n - 1) / n and not 1.
        EXPECT_GT((s->particles[i].position - s->particles[(i + 1) % n].position).length(), 1.0f);
        EXPECT_FLOAT_EQ(s->particles[i].uv.x(), float(i) / n);
    }

    // Lying sleeves stuck to a base at height 0: each ring's lowest particle is at y 0.
    const auto lying = Circle(20.0f, 60.0f, 1.25f, 1, true, 0.0f);
    // Particles are stored ring after ring, so particle i of ring j is at j * m + i.
    const int m = lying->ringSprings[0].size();
    for (int j = 0; j < lying->ringSprings.size(); ++j) {
        float lowest = 1e9f;
        for (int i = 0; i < m; ++i)
            lowest = std::min(lowest, lying->particles[j * m + i].position.y());
        ASSERT_NEAR(lowest, 0.0f, 1e-5) << j;
    }
    // With orientation 1 the cut runs along x and is centred on the given centre: half of 20
    // before x = 5 puts the first ring at -5.
    EXPECT_NEAR(lying->particles.first().position.x(), 5.0f - 10.0f, 1e-5);
}

TEST(SleeveBuilders, OutlineSleeveFollowsTheScaledOutline)
{
    // The square is 160 round, but a lay-flat of 90 asks for a ring of 180, so the outline has to
    // be scaled up before the particles are placed.
    const QVector<QVector2D> square = {QVector2D(-20, -20), QVector2D(20, -20), QVector2D(20, 20), QVector2D(-20, 20)};
    const auto s = Sleeve::BuildOutlineSleeve(10.0f, 90.0f, 0.0f, 90.0f, 0.0f, 0.0f, 1.25f, 0.5f, square, QVector3D(),
                                              0, 0, false, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(s->initialtype, 1);
    // The record keeps the outline as it was given, not the scaled one, so that the net can be
    // laid out from it again.
    EXPECT_EQ(s->initialconvexhull, square);
    EXPECT_EQ(s->ringSprings.size(), 9);
    const int n = s->ringSprings[0].size();
    QVector<QVector2D> ring;
    for (int i = 0; i < n; ++i) {
        ring << QVector2D(s->particles[i].position.x(), s->particles[i].position.z());
        // u must rise strictly from 0 along the ring; two equal values would mean a repeated point
        // or a piece of film with no label width.
        if (i > 0) {
            ASSERT_GT(s->particles[i].uv.x(), s->particles[i - 1].uv.x());
        }
    }
    EXPECT_EQ(s->particles[0].uv.x(), 0.0f);
    EXPECT_NEAR(ka::ClosedOutlineLength(ring), 180.0f, 1.0f);
    EXPECT_NEAR(n, 180 / 1.25, 2);
    for (const Sleeve::Triangle& t : s->triangles)
        ASSERT_TRUE(t.p0 < s->particles.size() && t.p1 < s->particles.size() && t.p2 < s->particles.size());
}

TEST(SleeveBuilders, RefuseWhatCannotBeLaidOut)
{
    const QVector<QVector2D> two = {QVector2D(0, 0), QVector2D(1, 0)};
    const QVector<QVector2D> square = {QVector2D(0, 0), QVector2D(9, 0), QVector2D(9, 9), QVector2D(0, 9)};
    struct RefusedCase
    {
        float cut, layflat, cell;
        QVector<QVector2D> outline;
        const char* message;
    };
    // Each row has one fault, and most faults are tried on both builders. The last row has valid
    // signs and finite numbers but would need 2e9 / 0.1 = 2e10 particles a ring, more than a
    // 32-bit index can hold.
    const RefusedCase cases[] = {
        {30, 100, 0.05f, {}, "cell size"},
        {30, 100, 0.0f, square, "cell size"},
        {0, 100, 1.25f, {}, "cut length"},
        {-2, 100, 1.25f, square, "cut length"},
        {30, 0, 1.25f, {}, "lay-flat"},
        {30, -5, 1.25f, square, "lay-flat"},
        {30, 100, 1.25f, two, "three points"},
        {NAN, 100, 1.25f, {}, "valid numbers"},
        {1e9f, 1e9f, 0.1f, {}, "too large"},
    };
    // An empty outline selects the round builder, any other the outline builder, so the row with
    // two points reaches the latter.
    for (const RefusedCase& c : cases) {
        const ka::Exception e = CaughtException([&] {
            if (c.outline.isEmpty())
                Circle(c.cut, c.layflat, c.cell);
            else
                Sleeve::BuildOutlineSleeve(c.cut, c.layflat, 0, c.layflat, 0, 0, c.cell, 0.5f, c.outline, QVector3D(), 0,
                                           0, false, 0.5f, 1, 1);
        });
        // Only a fragment of the message is matched, so the rest of the wording may change but
        // these words must stay.
        EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.message))) << c.message << ": " << e.Message().toStdString();
    }
}

TEST(SleevedShrinkwrap, FitsARoundPackAndLaysOutThePanels)
{
    const ka::Model pack = ka::testing::SleeveTestPack();
    Sleeve sleeve = ka::testing::SleeveRound(pack);
    ASSERT_TRUE(sleeve.Data());
    // The pack's radius of 30 plus a gap of 0.5 gives a circle of 2π × 30.5, and the lay-flat is
    // half of that, 95.82.
    EXPECT_NEAR(sleeve.LayflatLength(), M_PI * 30.5, 0.01);
    EXPECT_NEAR(sleeve.LayflatLength(), 95.82, 0.005);
    EXPECT_EQ(sleeve.LongLength(), sleeve.LayflatLength());
    EXPECT_EQ(sleeve.ShortLength(), 0.0f);
    EXPECT_NEAR(sleeve.CutLength(), 40.0f, 1e-4);
    EXPECT_EQ(sleeve.Data()->shrinkcentre, QVector3D(0, 0, 0));
    EXPECT_EQ(sleeve.LabelURange(), QVector2D(0, 1));
    EXPECT_NEAR(sleeve.TextureMatrix()(0, 3), 0.75f, 1e-6);
    EXPECT_EQ(sleeve.ChangeFlags(), 29);
    EXPECT_EQ(sleeve.VertexCount(), sleeve.Data()->particles.size());
    EXPECT_EQ(sleeve.LineCount(), sleeve.Data()->springs.size());
    EXPECT_FALSE(sleeve.BoundingBox().valid);

    sleeve.SetLayflatLength(100.0f);
    EXPECT_EQ(sleeve.LongLength(), 100.0f);
    // The panels now add up to 110 on a lay-flat of 100, an overlap of 10. On the full 200 round
    // that is 0.05, taken half from each end of the label, hence 0.025 and 0.975.
    sleeve.SetLongLength(60.0f);
    sleeve.SetShortLength(50.0f);
    const QVector2D range = sleeve.LabelURange();
    EXPECT_NEAR(range.x(), 0.025f, 1e-6);
    EXPECT_NEAR(range.y(), 0.975f, 1e-6);
    // The first list starts with an entry in it to show that PanelGuides empties what it is given
    // and does not append.
    QVector<float> first{1}, second;
    sleeve.PanelGuides(first, second);
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(second, (QVector<float>{60, 160, 10, 200}));
    // Starting with the other panel moves both guides from 60 and 160 to 50 and 150, the second
    // still one lay-flat of 100 after the first. The overlap of 10 and the length round of 200
    // stay the same.
    sleeve.SetLongLengthStart(1);
    sleeve.PanelGuides(first, second);
    EXPECT_EQ(second, (QVector<float>{50, 150, 10, 200}));
    // The long panel is 60 / 200 = 0.3 of the way round; less the 0.025 trimmed and plus a quarter
    // turn this gives a shift of -0.525.
    EXPECT_NEAR(sleeve.TextureMatrix()(0, 3), -(0.3f - 0.025f + 0.25f), 1e-6);

    // Changes below 0.01 keep the record and raise no flags; larger ones lay out a new net.
    sleeve.SetChangeFlags(0);
    const Sleeve::SleeveData* before = sleeve.Data();
    sleeve.SetCutLength(sleeve.CutLength() + 0.005f);
    sleeve.SetCellSize(1.255f);
    sleeve.SetOffset(0.009f);
    EXPECT_EQ(sleeve.Data(), before);
    EXPECT_EQ(sleeve.ChangeFlags(), 0);
    sleeve.SetCutLength(30.0f);
    EXPECT_NE(sleeve.Data(), before);
    EXPECT_EQ(sleeve.ChangeFlags(), 29);
    EXPECT_EQ(sleeve.Data()->ringSprings.size(), 25);

    // A copy shares the record until one of them changes.
    Sleeve copy = sleeve;
    EXPECT_EQ(copy.Data(), sleeve.Data());
    copy.SetVertScale(0.8f);
    EXPECT_NE(copy.Data(), sleeve.Data());
    EXPECT_EQ(sleeve.VertScale(), 0.5f);

    // Sticking to the base moves nothing on a standing sleeve.
    const QVector3D p = sleeve.Data()->particles[7].position;
    sleeve.SetStickToBase(true);
    EXPECT_TRUE(sleeve.StickToBase());
    EXPECT_EQ(sleeve.Data()->particles[7].position, p);

    // The fits take the pack's extent and outline again.
    sleeve.FitCutLength({pack}, {0});
    EXPECT_NEAR(sleeve.CutLength(), 40.0f, 1e-4);
    sleeve.FitLayflat({pack}, {0}, {});
    EXPECT_NEAR(sleeve.LayflatLength(), 95.82, 0.005);
    EXPECT_EQ(sleeve.ShortLength(), 0.0f);

    const QVector<ka::Plane> planes = sleeve.SleeveClipPlanes();
    ASSERT_EQ(planes.size(), 2);
    EXPECT_EQ(planes[0].normal, QVector3D(0, -1, 0));
    EXPECT_NEAR(planes[1].Distance(QVector3D(0, 40, 0)), 0.0f, 1e-4);
}

TEST(SleevedShrinkwrap, NonRoundPackGetsAnOutlineSleeve)
{
    // A 40 × 20 mm footprint, 30 high, standing on y = 0.
    const ka::Model box = ka::testing::FilmBoxModel(QVector3D(0, 15, 0), QVector3D(20, 15, 10), 2);
    Sleeve sleeve({box}, {0}, {}, 0);
    ASSERT_TRUE(sleeve.Data());
    EXPECT_EQ(sleeve.Data()->initialtype, 1);
    EXPECT_GE(sleeve.Data()->initialconvexhull.size(), 8);
    EXPECT_NEAR(sleeve.CutLength(), 30.0f, 1e-4);
    // The smooth curve through the corners, 0.5 mm out: longer than the box's outline, shorter
    // than the circle through its corners.
    EXPECT_GT(sleeve.LayflatLength(), 40.0f + 20.0f);
    // Both bounds are half lengths, like the lay-flat itself: 60 for the box's outline of 120, and
    // about 70.2 for the circle of radius 22.36 through its corners.
    EXPECT_LT(sleeve.LayflatLength(), float(M_PI) * std::sqrt(20.0f * 20.0f + 10.0f * 10.0f));
    EXPECT_EQ(sleeve.LongLength(), sleeve.LayflatLength());
    // Every particle lies outside the box.
    for (const Sleeve::Particle& p : sleeve.Data()->particles)
        ASSERT_TRUE(std::abs(p.position.x()) > 20.0f || std::abs(p.position.z()) > 10.0f);
    // The net round the stored outline comes back the same from its stored form.
    Sleeve back;
    ReadSnapshot(SnapshotBytes(sleeve), back);
    ExpectSameNet(sleeve, back);
}

TEST(SleevedShrinkwrap, RefusedInputsChangeNothing)
{
    const ka::Model pack = ka::testing::SleeveTestPack();
    Sleeve sleeve = ka::testing::SleeveRound(pack);
    sleeve.SetChangeFlags(0);
    const Sleeve::SleeveData* before = sleeve.Data();
    const std::function<void()> refused[] = {
        [&] { sleeve.SetCellSize(0.05f); },       [&] { sleeve.SetCellSize(0.0f); },
        [&] { sleeve.SetCutLength(0.0f); },       [&] { sleeve.SetCutLength(-10.0f); },
        [&] { sleeve.SetLayflatLength(0.0f); },   [&] { sleeve.SetLayflatLength(NAN); },
        [&] { sleeve.SetCellSize(NAN); },         [&] { sleeve.FitCutLength({ka::Model()}, {0}); },
        [&] { sleeve.Initialise(0, {ka::Model()}, {0}, {}); },
    };
    // A refused call must leave the sleeve as it was: the same record, not an equal new one, and
    // no flag raised that would announce a change.
    for (const auto& call : refused) {
        const ka::Exception e = CaughtException(call);
        EXPECT_NE(e.Code(), -1) << e.Message().toStdString();
        EXPECT_EQ(sleeve.Data(), before);
        EXPECT_EQ(sleeve.ChangeFlags(), 0);
        EXPECT_TRUE(AllFinite(sleeve));
    }
    // Unlike the calls above, these two do not throw: an exception here would end the test. The
    // bad value is simply not taken over, as the tension staying at 1.0 shows.
    sleeve.SetLongLength(NAN);
    sleeve.SetHorzTension(INFINITY);
    EXPECT_TRUE(AllFinite(sleeve));
    EXPECT_EQ(sleeve.HorzTension(), 1.0f);

    // Without a record nothing happens and the answers are the neutral ones.
    Sleeve none;
    none.SetCutLength(10.0f);
    none.FitLayflat({pack}, {0}, {});
    none.ApplyShrinkScales();
    EXPECT_EQ(none.Data(), nullptr);
    EXPECT_EQ(none.CutLength(), 0.0f);
    EXPECT_EQ(none.LabelURange(), QVector2D(0, 1));
    EXPECT_TRUE(none.TextureMatrix().isIdentity());
    EXPECT_EQ(none.VertexCount(), 0);
    EXPECT_TRUE(none.SleeveClipPlanes().isEmpty());
    // What a sleeve without a record stores reads back as a sleeve without one.
    Sleeve empty;
    ReadSnapshot(SnapshotBytes(Sleeve()), empty);
    EXPECT_EQ(empty.Data(), nullptr);
}

TEST(SleevedShrinkwrap, StoredFormRoundTrips)
{
    const ka::Model pack = ka::testing::SleeveTestPack();
    Sleeve sleeve = ka::testing::SleeveRound(pack);
    sleeve.SetOffset(1.0f);
    sleeve.SetLongLength(80.0f);

    // Not started: only the dimensions are stored and the net is laid out again.
    const QByteArray designed = SnapshotBytes(sleeve);
    Sleeve fresh;
    ReadSnapshot(designed, fresh);
    ExpectSameNet(sleeve, fresh);
    EXPECT_EQ(fresh.LongLength(), 80.0f);
    EXPECT_EQ(fresh.Offset(), 1.0f);

    // Started: the net itself, into a default sleeve and into one with another net.
    sleeve.ApplyShrinkScales();
    int active = -1;
    for (int i = 0; i < 5; ++i)
        sleeve.Step(10, {pack}, {0}, {}, &active, nullptr, nullptr, nullptr);
    ASSERT_TRUE(sleeve.IsShrinkStarted());
    const QByteArray started = SnapshotBytes(sleeve);
    // The designed form holds dimensions only, while the started form holds every particle, spring
    // and triangle, because positions reached by the simulation cannot be laid out again from the
    // dimensions.
    EXPECT_GT(started.size(), designed.size() * 10);
    Sleeve intoDefault;
    ReadSnapshot(started, intoDefault);
    ExpectSameNet(sleeve, intoDefault);
    Sleeve other = ka::testing::SleeveRound(pack);
    // A cell of 2.0 gives this sleeve a net of another size, so the read has to replace its arrays
    // and not just fill them.
    other.SetCellSize(2.0f);
    other.SetChangeFlags(0);
    ReadSnapshot(started, other);
    ExpectSameNet(sleeve, other);
    EXPECT_EQ(other.ChangeFlags(), 29);

    // A started net whose spring points past the particles is refused and changes nothing.
    Sleeve broken = sleeve;
    // The record is copied in full first, so that the damage stays out of the one that sleeve and
    // broken share.
    auto data = QSharedDataPointer<Sleeve::SleeveData>(new Sleeve::SleeveData(*sleeve.Data()));
    // The particle count is the first index past the end, the smallest one that must be refused.
    data->springs[3].p1Index = data->particles.size();
    broken.TakeRecord(data);
    const QByteArray bad = SnapshotBytes(broken);
    Sleeve target = ka::testing::SleeveRound(pack);
    const Sleeve::SleeveData* before = target.Data();
    // The bytes were written outside this call, so the refusal comes from reading. The check has
    // to run before the target takes anything over, or its old record would already be lost.
    const ka::Exception e = CaughtException([&] { ReadSnapshot(bad, target); });
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid shrink film data"));
    EXPECT_EQ(target.Data(), before);
}

} // namespace

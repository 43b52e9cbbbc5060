/*
 * Keeps a sealed bag's flat description together with two forms built from it, a flat membrane and
 * a simulated film, and sends calls to the one in use. There is no mode flag: an empty film means
 * the membrane is active. Setup() stores the description and builds the membrane; the first
 * simulation call goes through Physics(), which builds the film and empties the membrane, and
 * NoPhysics() goes back. Drawing queries pass through Active(). Non-const access detaches the
 * shared block first, so copies of a bag change independently.
 */
#include "shrink/SealedShrinkwrap.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

// The seam is stored as a fixed 32-bit integer after the line; the reading operator must keep the
// same order and width.
QDataStream& operator<<(QDataStream& s, const SealedShrinkwrapLine& l) { return s << l.line << qint32(l.seam); }

QDataStream& operator>>(QDataStream& s, SealedShrinkwrapLine& l)
{
    qint32 seam = -1;
    s >> l.line >> seam;
    l.seam = seam;
    return s;
}

SealedShrinkwrap::SealedShrinkwrap() : d(new SealedData) {}
SealedShrinkwrap::SealedShrinkwrap(const SealedShrinkwrap& other) = default;
SealedShrinkwrap& SealedShrinkwrap::operator=(const SealedShrinkwrap& other) = default;
SealedShrinkwrap::~SealedShrinkwrap() = default;

// Emptying the film makes the membrane the active form, so it is built at once. The arguments are
// kept because later switches between the two forms start from the stored description, not from
// the caller.
void SealedShrinkwrap::Setup(const QVector<Line>& lines, const QVector<QVector2D>& seamvecs, int weaknesses,
                             int orientation, const QVector3D& centre, const QVector<QLineF>& seamlines,
                             const QVector<QVector<QVector2D>>& holes)
{
    SealedData& s = *d;
    s.film.Clear();
    s.membrane.Build(lines, seamvecs, weaknesses, centre, seamlines, holes);
    s.lines = lines;
    s.seamvecs = seamvecs;
    s.weaknesses = weaknesses;
    s.orientation = orientation;
    s.centre = centre;
    s.seamlines = seamlines;
    s.holes = holes;
}

void SealedShrinkwrap::RebuildMembrane()
{
    SealedData& s = *d;
    s.membrane.Build(s.lines, s.seamvecs, s.weaknesses, s.centre, s.seamlines, s.holes);
}

// The simulation calls below enter here, so any of them can be the first step. The returned
// reference points into this bag's block; take it afresh after the bag was copied or assigned,
// since the next change may move the bag to another block.
SealedShrinkwrapPhysics& SealedShrinkwrap::Physics()
{
    SealedData& s = *d;
    if (s.film.IsEmpty()) {
        // Set up first: an outline the film grid cannot take leaves the flat membrane shown.
        s.film.Setup(s.lines, s.seamvecs, s.weaknesses, s.orientation, s.centre, s.seamlines, s.holes);
        s.membrane.Clear();
    }
    return s.film;
}

// Without a film the membrane is returned as it stands, so a description changed in the meantime
// is not picked up here.
SealedShrinkwrapNoPhysics& SealedShrinkwrap::NoPhysics()
{
    SealedData& s = *d;
    if (!s.film.IsEmpty()) {
        s.film.Clear();
        RebuildMembrane();
    }
    return s.membrane;
}

void SealedShrinkwrap::Inflate(float distance) { Physics().Inflate(distance); }
void SealedShrinkwrap::Deflate(float distance, const Model& contents) { Physics().Deflate(distance, contents); }

void SealedShrinkwrap::InsertContents(float fraction, const QVector<QVector3D>& points, const QVector3D& origin)
{
    Physics().InsertContents(fraction, points, origin);
}

void SealedShrinkwrap::Settle(const Model& contents) { Physics().Settle(contents); }

void SealedShrinkwrap::Shrink(float horizontalShrink, float verticalShrink, const Model& contents)
{
    Physics().Shrink(horizontalShrink, verticalShrink, contents);
}

void SealedShrinkwrap::CheckShrinkIntegrity(const Model& edgeModel, const Model& contents, Progress& progress)
{
    Physics().CheckShrinkIntegrity(edgeModel, contents, progress);
}

int SealedShrinkwrap::FilmPointsInside(const Model& contents)
{
    // The check comes first because the non-const Physics() would build a film merely to count its
    // points.
    return HasFilm() ? Physics().ParticlesInside(contents) : 0;
}

// These queries are not const: on a bag that is only designed they build the film first and so
// also change what is drawn.
float SealedShrinkwrap::LinksLength() { return Physics().LinksLength(); }
float SealedShrinkwrap::LinkStretch() { return Physics().LinkStretch(); }
void SealedShrinkwrap::CreateModel(Model& out, Progress& progress) { Physics().CreateModel(out, progress); }
QVector2D SealedShrinkwrap::FinalLabelSize() { return Physics().FinalLabelSize(); }
void SealedShrinkwrap::CartonGuides(QVector<float>& guides) { Physics().CartonGuides(guides); }

const Shrinkwrap& SealedShrinkwrap::Active() const
{
    if (d->film.IsEmpty())
        return d->membrane;
    return d->film;
}

QVector2D SealedShrinkwrap::LabelURange() const
{
    // The 0.1 equals the u that the flat membrane gives its bag area, so the two values must
    // change together.
    return d->film.IsEmpty() ? QVector2D(0.1f, 1.0f) : QVector2D(0.0f, 0.0f);
}

QMatrix4x4 SealedShrinkwrap::TextureMatrix() const { return Active().TextureMatrix(); }
int SealedShrinkwrap::VertexCount() const { return Active().VertexCount(); }
void SealedShrinkwrap::GetVertices(float* xyz) const { Active().GetVertices(xyz); }
bool SealedShrinkwrap::HasNormals() const { return true; }
void SealedShrinkwrap::GetNormals(float* xyz) const { Active().GetNormals(xyz); }
void SealedShrinkwrap::GetUVs(float* uv) const { Active().GetUVs(uv); }
int SealedShrinkwrap::TriangleCount() const { return Active().TriangleCount(); }
void SealedShrinkwrap::GetTriangles(quint32* indices) const { Active().GetTriangles(indices); }
int SealedShrinkwrap::LineCount() const { return Active().LineCount(); }
void SealedShrinkwrap::GetLines(quint32* indices) const { Active().GetLines(indices); }
int SealedShrinkwrap::ChangeFlags() const { return Active().ChangeFlags(); }
AABoundingBox SealedShrinkwrap::BoundingBox() const { return Active().BoundingBox(); }

void SealedShrinkwrap::SetChangeFlags(int flags)
{
    // Only the drawing clears flags; a shared block is left alone when nothing would change.
    if (ChangeFlags() == flags)
        return;
    SealedData& s = *d;
    if (s.film.IsEmpty())
        s.membrane.SetChangeFlags(flags);
    else
        s.film.SetChangeFlags(flags);
}

void SealedShrinkwrap::Write(DocumentWriter& writer) const
{
    const SealedData& s = *d;
    const bool simulated = !s.film.IsEmpty();
    writer.WriteValue(QStringLiteral("shrinktype"), qint32(simulated ? 1 : 0));
    if (simulated)
        s.film.Write(writer); // its "orientation" is the description's too
    else
        writer.WriteValue(QStringLiteral("orientation"), qint32(s.orientation));
    // The description goes with both forms, so that a loaded film can go back to the flat bag.
    writer.WriteValue(QStringLiteral("lines"), s.lines);
    writer.WriteValue(QStringLiteral("seamvecs"), s.seamvecs);
    writer.WriteValue(QStringLiteral("weaknesses"), qint32(s.weaknesses));
    writer.WriteValue(QStringLiteral("seamlines"), s.seamlines);
    writer.WriteValue(QStringLiteral("centre"), s.centre);
    writer.WriteValue(QStringLiteral("holes"), s.holes);
}

void SealedShrinkwrap::Read(DocumentReader& reader)
{
    qint32 type = 0;
    reader.ReadValue(QStringLiteral("shrinktype"), type);
    SealedData& s = *d;
    qint32 orientation = s.orientation;
    reader.ReadValue(QStringLiteral("orientation"), orientation);
    reader.ReadValue(QStringLiteral("lines"), s.lines);
    reader.ReadValue(QStringLiteral("seamvecs"), s.seamvecs);
    qint32 weaknesses = s.weaknesses;
    reader.ReadValue(QStringLiteral("weaknesses"), weaknesses);
    reader.ReadValue(QStringLiteral("seamlines"), s.seamlines);
    reader.ReadValue(QStringLiteral("centre"), s.centre);
    reader.ReadValue(QStringLiteral("holes"), s.holes);
    s.orientation = orientation;
    s.weaknesses = weaknesses;
    // A film that is still empty after reading counts as the flat form, and the code falls through
    // to build the membrane from the description just read.
    if (type != 0) {
        s.film.Read(reader);
        if (!s.film.IsEmpty()) {
            s.membrane.Clear();
            return;
        }
    }
    // NoPhysics() rebuilds only when it had a film to drop. The explicit rebuild covers a bag that
    // was already flat, whose membrane would otherwise still show the description from before the
    // read.
    NoPhysics();
    RebuildMembrane();
}

} // namespace ka

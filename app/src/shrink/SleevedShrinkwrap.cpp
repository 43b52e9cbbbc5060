/*
 * Derives a sleeve's dimensions from the pack's outline, builds its net from them, and hands that
 * net out as vertex, triangle and line buffers. Everything lives in one shared record: a setter
 * that changes the net's shape copies the record, alters one value and builds a fresh net from it,
 * while the panel, scale and tension setters write in place. Fitting to a pack goes through the
 * same rebuild, after the outline has been checked. Without a record the getters return zero or a
 * neutral value and the setters do nothing.
 */
#include "shrink/SleevedShrinkwrap.h"

#include "model/core/Exception.h"
#include "model/Model.h"
#include "model/ModelOutline.h"
#include "model/OutlineHelpers.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

using SleeveState = SleevedShrinkwrap::SleeveData;

// The union of the listed models' boxes (indices outside the list are skipped).
AABoundingBox SleevePackBox(const QVector<Model>& models, const QVector<int>& indices)
{
    // Keeps its default state when no index is in range; callers test the valid flag before using
    // the corners.
    AABoundingBox box;
    for (int index : indices) {
        if (index >= 0 && index < models.size())
            box = box.United(models[index].BoundingBox());
    }
    return box;
}

// The pack's length along the sleeve's axis, which is Y for orientation 0 and X otherwise.
float SleevePackExtent(const AABoundingBox& box, int orientation)
{
    if (!box.valid)
        return 0.0f;
    return orientation == 0 ? box.maxima.y() - box.minima.y() : box.maxima.x() - box.minima.x();
}

// An empty outline would give 999999, so callers run RequireSleeveOutline first.
float LowestOutlinePoint(const QVector<QVector2D>& outline)
{
    float lowest = 999999.0f;
    for (const QVector2D& p : outline)
        lowest = std::min(lowest, p.y());
    return lowest;
}

// Runs before the record is replaced, so a throw leaves an existing sleeve with its old net.
void RequireSleeveOutline(const QVector<QVector2D>& outline)
{
    if (outline.size() < 3)
        throw Exception(QCoreApplication::translate(
            "SleevedShrinkwrap", "The pack's outline needs at least three points to fit a sleeve round."));
}

// How much of the label overlaps itself, as a share of the circumference on each side.
float SleeveOverlapShare(const SleeveState& s)
{
    // Once round is twice the lay-flat width. With lay-flat 100 and panels of 60 and 50, the
    // surplus is 10 of 200, and half of that per side gives 0.025. The share is negative when the
    // panels together are narrower than the lay-flat width.
    return ((s.longlength + s.shortlength - s.layflatlength) / (2.0f * s.layflatlength)) * 0.5f;
}

// Lays the net out again round the outline (circular when round enough), taking the lay-flat
// width from it: the sleeve 0.5 mm out from the pack, one panel round the whole of it.
void FitSleeveToOutline(SleeveState& values, QVector<QVector2D> outline)
{
    float radius = 0.0f;
    if (IsOutlineCircular(outline, radius, 2.0f)) {
        // The lay-flat width is half the circumference: a radius of 30 gives pi * 30.5, about
        // 95.8.
        values.layflatlength = float(M_PI) * (radius + 0.5f);
        // For orientation 1 the base is the circle's lowest point, measured down from the shrink
        // centre, so callers must set that centre before fitting.
        values.sticktobasey = values.orientation == 1 ? values.shrinkcentre.y() - (radius + 0.5f) : 0.0f;
        values.initialtype = 0;
        values.initialconvexhull.clear();
    } else {
        outline = OffsetOutlineFromCentre(SmoothClosedOutline(outline), 0.5f);
        // Measured after the offset, so the half perimeter includes the 0.5 mm gap.
        values.layflatlength = ClosedOutlineLength(outline) * 0.5f;
        values.sticktobasey = values.orientation == 1 ? LowestOutlinePoint(outline) : 0.0f;
        values.initialtype = 1;
        values.initialconvexhull = outline;
    }
    // Makes the overlap exactly zero, which gives a label range of 0 to 1.
    values.longlength = values.layflatlength;
    values.shortlength = 0.0f;
}

} // namespace

SleevedShrinkwrap::SleevedShrinkwrap() = default;

SleevedShrinkwrap::SleevedShrinkwrap(const QVector<Model>& models, const QVector<int>& indices,
                                     const NodeTransforms& nodeTransforms, int orientation)
{
    Initialise(orientation, models, indices, nodeTransforms);
}

// Copies share one record until one of them writes to it, when the shared pointer gives the writer
// its own.
SleevedShrinkwrap::SleevedShrinkwrap(const SleevedShrinkwrap& other) = default;
SleevedShrinkwrap& SleevedShrinkwrap::operator=(const SleevedShrinkwrap& other) = default;
SleevedShrinkwrap::~SleevedShrinkwrap() = default;

// Replaces the flags instead of adding to them, unlike a simulation step, because the whole net is
// new and not just its positions.
void SleevedShrinkwrap::TakeRecord(const QSharedDataPointer<SleeveData>& record)
{
    d = record;
    SetChangeFlags(kInitialChangeFlags);
}

// Only the dimensions and settings are passed on, not the particles, springs or shrink progress,
// so a rebuild starts from an unshrunk net. Both calls take long runs of floats in nearly the same
// order, the outline one adding the hull after horzscale; a swapped pair would still compile.
QSharedDataPointer<SleevedShrinkwrap::SleeveData> SleevedShrinkwrap::BuildFrom(const SleeveData& v)
{
    if (v.initialtype == 1)
        return BuildOutlineSleeve(v.cutlength, v.layflatlength, v.offset, v.longlength, v.shortlength, v.sticktobasey,
                                  v.cellsize, v.horzscale, v.initialconvexhull, v.shrinkcentre, v.orientation,
                                  v.longlengthstart, v.sticktobase, v.vertscale, v.horztension, v.verttension);
    return BuildCircularSleeve(v.cutlength, v.layflatlength, v.offset, v.longlength, v.shortlength, v.sticktobasey,
                               v.cellsize, v.horzscale, v.shrinkcentre, v.orientation, v.longlengthstart,
                               v.sticktobase, v.vertscale, v.horztension, v.verttension);
}

void SleevedShrinkwrap::Rebuild(const SleeveData& values) { TakeRecord(BuildFrom(values)); }

void SleevedShrinkwrap::Initialise(int orientation, const QVector<Model>& models, const QVector<int>& indices,
                                   const NodeTransforms& nodeTransforms)
{
    const AABoundingBox box = SleevePackBox(models, indices);
    SleeveData values;
    values.orientation = orientation;
    values.cutlength = SleevePackExtent(box, orientation);
    values.shrinkcentre = box.valid ? box.Centre() : QVector3D();
    // An upright sleeve is centred in X and Z, but its centre sits at the pack's bottom in Y.
    if (orientation == 0)
        values.shrinkcentre.setY(box.valid ? box.minima.y() : 0.0f);
    const QVector<QVector2D> outline = ModelsOutlineHull(models, indices, orientation != 0 ? 1 : 0, nodeTransforms, {});
    RequireSleeveOutline(outline);
    // Needs the orientation and shrink centre set above, and fills in the lay-flat width, panels,
    // base height and starting shape that Rebuild reads.
    FitSleeveToOutline(values, outline);
    Rebuild(values);
}

float SleevedShrinkwrap::CutLength() const { return d ? d->cutlength : 0.0f; }

void SleevedShrinkwrap::SetCutLength(float value)
{
    // A change under 0.01 is ignored, so writing the same value back does not throw away a shrink
    // in progress. The other dimension setters keep the same threshold.
    if (!d || std::abs(value - d->cutlength) < 0.01f)
        return;
    SleeveData values = *d.constData();
    values.cutlength = value;
    Rebuild(values);
}

void SleevedShrinkwrap::FitCutLength(const QVector<Model>& models, const QVector<int>& indices)
{
    if (!d)
        return;
    // Each of these two calls may rebuild the net; the second works on the record the first left
    // behind. A pack without a valid box gives a cut length of 0.
    SetCutLength(SleevePackExtent(SleevePackBox(models, indices), d->orientation));
    SetOffset(0.0f);
}

float SleevedShrinkwrap::Offset() const { return d ? d->offset : 0.0f; }

void SleevedShrinkwrap::SetOffset(float value)
{
    if (!d || std::abs(value - d->offset) < 0.01f)
        return;
    SleeveData values = *d.constData();
    values.offset = value;
    Rebuild(values);
}

float SleevedShrinkwrap::LayflatLength() const { return d ? d->layflatlength : 0.0f; }

void SleevedShrinkwrap::SetLayflatLength(float value)
{
    if (!d || std::abs(value - d->layflatlength) < 0.01f)
        return;
    SleeveData values = *d.constData();
    values.layflatlength = value;
    // The old panel widths belonged to the old lay-flat width, so they go back to one full panel
    // without overlap.
    values.longlength = value;
    values.shortlength = 0.0f;
    Rebuild(values);
}

// Fits the width and the centre across the axis to the pack again, keeping the cut length, offset
// and other settings. The outline is cut by the sleeve's clip planes, so it can come out empty;
// then the sleeve stays as it is, whereas one or two points throw.
void SleevedShrinkwrap::FitLayflat(const QVector<Model>& models, const QVector<int>& indices,
                                   const NodeTransforms& nodeTransforms)
{
    if (!d)
        return;
    const QVector<QVector2D> outline =
        ModelsOutlineHull(models, indices, d->orientation != 0 ? 1 : 0, nodeTransforms, SleeveClipPlanes());
    if (outline.isEmpty())
        return;
    RequireSleeveOutline(outline);
    SleeveData values = *d.constData();
    const QVector2D centre = AABoundingBox(outline, 0, -1).Centre().toVector2D();
    // The outline's x and y stand for the pack's X and Z in orientation 0, and for Z and Y
    // otherwise. The centre's coordinate along the axis is left alone.
    if (values.orientation == 0) {
        values.shrinkcentre.setX(centre.x());
        values.shrinkcentre.setZ(centre.y());
    } else {
        values.shrinkcentre.setY(centre.y());
        values.shrinkcentre.setZ(centre.x());
    }
    FitSleeveToOutline(values, outline);
    Rebuild(values);
}

float SleevedShrinkwrap::CellSize() const { return d ? d->cellsize : 0.0f; }

void SleevedShrinkwrap::SetCellSize(float value)
{
    if (!d || std::abs(value - d->cellsize) < 0.01f)
        return;
    SleeveData values = *d.constData();
    values.cellsize = value;
    Rebuild(values);
}

bool SleevedShrinkwrap::StickToBase() const { return d && d->sticktobase; }

void SleevedShrinkwrap::SetStickToBase(bool value)
{
    if (!d || value == d->sticktobase)
        return;
    SleeveData values = *d.constData();
    values.sticktobase = value;
    Rebuild(values);
}

int SleevedShrinkwrap::LongLengthStart() const { return d ? d->longlengthstart : 0; }
float SleevedShrinkwrap::LongLength() const { return d ? d->longlength : 0.0f; }
float SleevedShrinkwrap::ShortLength() const { return d ? d->shortlength : 0.0f; }
int SleevedShrinkwrap::Orientation() const { return d ? d->orientation : 0; }
float SleevedShrinkwrap::VertScale() const { return d ? d->vertscale : 0.0f; }
float SleevedShrinkwrap::HorzScale() const { return d ? d->horzscale : 0.0f; }
float SleevedShrinkwrap::VertTension() const { return d ? d->verttension : 0.0f; }
float SleevedShrinkwrap::HorzTension() const { return d ? d->horztension : 0.0f; }
bool SleevedShrinkwrap::IsShrinkStarted() const { return d && d->shrinkstarted; }

// The stored-only values: written into this sleeve's block (copied first when shared). The panel
// widths divide nothing in the net, but the label range divides by the lay-flat width only.
void SleevedShrinkwrap::SetLongLengthStart(int value)
{
    if (d)
        d->longlengthstart = value;
}

void SleevedShrinkwrap::SetLongLength(float value)
{
    // NaN and infinity are dropped, since they would spread into the guides, label range and
    // texture shift.
    if (d && std::isfinite(value))
        d->longlength = value;
}

void SleevedShrinkwrap::SetShortLength(float value)
{
    if (d && std::isfinite(value))
        d->shortlength = value;
}

// The scales shape the springs' rest lengths in ApplyShrinkScales, which does nothing once the
// shrink has started; a later change therefore waits for a rebuild.
void SleevedShrinkwrap::SetVertScale(float value)
{
    if (d && std::isfinite(value))
        d->vertscale = value;
}

void SleevedShrinkwrap::SetHorzScale(float value)
{
    if (d && std::isfinite(value))
        d->horzscale = value;
}

// Tensions are read afresh in each simulation step, so a change takes hold even in mid-shrink.
void SleevedShrinkwrap::SetVertTension(float value)
{
    if (d && std::isfinite(value))
        d->verttension = value;
}

void SleevedShrinkwrap::SetHorzTension(float value)
{
    if (d && std::isfinite(value))
        d->horztension = value;
}

// Positions of the fold and overlap lines across the flat label, put in second for orientation 0
// and in first otherwise; the unused list comes back empty.
void SleevedShrinkwrap::PanelGuides(QVector<float>& first, QVector<float>& second) const
{
    first.clear();
    second.clear();
    if (!d)
        return;
    const SleeveData& s = *d;
    const float l = s.layflatlength, a = s.longlength, b = s.shortlength;
    const float total = l + a + b;
    // With l = 100, a = 60 and b = 50 the label is 210 wide and overlaps by 10. Orientation 0
    // starting with the long panel gives folds at 60 and 160 and overlap lines at 10 and 200.
    const float overlap = a + b - l;
    if (s.orientation == 0) {
        const float edge = s.longlengthstart == 0 ? a : b;
        second << edge << edge + l;
        if (overlap > 0.0f)
            second << overlap << total - overlap;
    } else {
        // Orientation 1 measures from the far end, so the same label folds at 150 and 50.
        const float edge = s.longlengthstart == 0 ? total - a : total - b;
        first << edge << edge - l;
        if (overlap > 0.0f)
            first << overlap << total - overlap;
    }
}

QVector2D SleevedShrinkwrap::LabelURange() const
{
    if (!d)
        return QVector2D(0.0f, 1.0f);
    const float t = SleeveOverlapShare(*d);
    // A share of 0.025 gives 0.025 to 0.975. A negative share, from panels too narrow to meet, is
    // held to 0 to 1.
    return QVector2D(t > 0.0f ? t : 0.0f, std::min(1.0f - t, 1.0f));
}

QMatrix4x4 SleevedShrinkwrap::TextureMatrix() const
{
    QMatrix4x4 matrix;
    if (!d)
        return matrix;
    const SleeveData& s = *d;
    // Moves the texture round the sleeve by a share of the circumference. Panels of 60 and 50 on a
    // lay-flat of 100 give 0.3 - 0.025 + 0.25 = 0.525, and starting with the short panel turns
    // that into -0.525.
    float shift = s.longlength / (2.0f * s.layflatlength) - SleeveOverlapShare(s) + 0.25f;
    if (s.longlengthstart == 1)
        shift = -shift;
    matrix.translate(shift, 0.0f, 0.0f);
    return matrix;
}

int SleevedShrinkwrap::VertexCount() const { return d ? d->particles.size() : 0; }

// The caller's buffer must hold three floats per vertex. Particle order is kept, because GetUVs
// writes in the same order and the triangle and line indices count on it.
void SleevedShrinkwrap::GetVertices(float* xyz) const
{
    if (!d)
        return;
    for (const Particle& p : d->particles) {
        // The nudge lifts the drawn film clear of the pack without moving the particle the
        // simulation works on.
        const QVector3D v = p.position + p.nudge;
        *xyz++ = v.x();
        *xyz++ = v.y();
        *xyz++ = v.z();
    }
}

bool SleevedShrinkwrap::HasNormals() const { return false; }
// Leaves the buffer untouched, so callers must check HasNormals first.
void SleevedShrinkwrap::GetNormals(float*) const {}

void SleevedShrinkwrap::GetUVs(float* uv) const
{
    if (!d)
        return;
    for (const Particle& p : d->particles) {
        *uv++ = p.uv.x();
        *uv++ = p.uv.y();
    }
}

int SleevedShrinkwrap::TriangleCount() const { return d ? d->triangles.size() : 0; }

void SleevedShrinkwrap::GetTriangles(quint32* indices) const
{
    if (!d)
        return;
    for (const Triangle& t : d->triangles) {
        *indices++ = quint32(t.p0);
        *indices++ = quint32(t.p1);
        *indices++ = quint32(t.p2);
    }
}

int SleevedShrinkwrap::LineCount() const { return d ? d->springs.size() : 0; }

// Draws each spring as a line between its two particles, so the buffer needs two indices per line.
void SleevedShrinkwrap::GetLines(quint32* indices) const
{
    if (!d)
        return;
    for (const Spring& s : d->springs) {
        *indices++ = quint32(s.p0Index);
        *indices++ = quint32(s.p1Index);
    }
}

// A default box whatever the particles hold, so the sleeve's extent cannot be read from it.
AABoundingBox SleevedShrinkwrap::BoundingBox() const { return AABoundingBox(); }

} // namespace ka

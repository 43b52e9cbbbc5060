// Laying out a fresh sleeve net: rings of particles round a circle or round the pack's outline,
// ring and column springs at their current lengths, two triangles per grid cell.

#include "shrink/SleevedShrinkwrap.h"

#include "model/core/Exception.h"
#include "model/OutlineHelpers.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace ka {

namespace {

using SleeveRecord = SleevedShrinkwrap::SleeveData;

QString SleeveText(const char* text) { return QCoreApplication::translate("SleevedShrinkwrap", text); }

// Refuses what cannot be laid out, before anything is allocated: every value finite, a cell of at
// least 0.1 mm, a positive cut length and lay-flat width, and a net of bounded size.
void CheckSleeveDimensions(float cutLength, float layflat, float cellSize, const QVector3D& centre,
                           std::initializer_list<float> others)
{
    for (float v : {cutLength, layflat, cellSize, centre.x(), centre.y(), centre.z()}) {
        if (!std::isfinite(v))
            throw Exception(SleeveText("The sleeve's dimensions are not valid numbers."));
    }
    for (float v : others) {
        if (!std::isfinite(v))
            throw Exception(SleeveText("The sleeve's dimensions are not valid numbers."));
    }
    if (!(cellSize >= SleevedShrinkwrap::kMinCellSize))
        throw Exception(SleeveText("The sleeve's cell size must be at least 0.1 mm."));
    if (!(cutLength > 0.0f))
        throw Exception(SleeveText("The sleeve's cut length must be greater than 0."));
    if (!(layflat > 0.0f))
        throw Exception(SleeveText("The sleeve's lay-flat width must be greater than 0."));
    const double rings = std::ceil(double(cutLength) / cellSize) + 1.0;
    const double around = std::ceil(2.0 * double(layflat) / cellSize) + 1.0;
    if (rings * around > SleevedShrinkwrap::kMaxParticles)
        throw Exception(SleeveText("The sleeve is too large for its cell size."));
}

// The 3D position of the 2D cross-section point p at axis coordinate t.
QVector3D SleevePoint(int orientation, const QVector2D& p, float t)
{
    return orientation == 0 ? QVector3D(p.x(), t, p.y()) : QVector3D(t, p.y(), p.x());
}

// Moves every point so that the lowest one lies at height y.
void StickOutlineToBase(QVector<QVector2D>& outline, float y)
{
    float lowest = 999999.0f;
    for (const QVector2D& p : outline)
        lowest = std::min(lowest, p.y());
    for (QVector2D& p : outline)
        p.setY(p.y() + (y - lowest));
}

// Ring springs of every ring, then column springs, each at its current length and settled.
void AddSleeveSprings(SleeveRecord& s, int n, int rings)
{
    s.springs.reserve(n * rings + n * (rings - 1));
    s.ringSprings.clear();
    s.columnSprings.clear();
    for (int j = 0; j < rings; ++j) {
        s.ringSprings.append(QVector<int>());
        s.ringSprings.last().reserve(n);
        for (int i = 0; i < n; ++i) {
            SleevedShrinkwrap::Spring spring;
            spring.p0Index = j * n + i;
            spring.p1Index = j * n + (i + 1) % n;
            spring.orientation = SleevedShrinkwrap::RingSpring;
            spring.state = 1;
            spring.restLength = (s.particles[spring.p0Index].position - s.particles[spring.p1Index].position).length();
            s.ringSprings.last().append(s.springs.size());
            s.springs.append(spring);
        }
    }
    s.columnSprings.resize(n);
    for (int j = 0; j + 1 < rings; ++j) {
        for (int i = 0; i < n; ++i) {
            SleevedShrinkwrap::Spring spring;
            spring.p0Index = j * n + i;
            spring.p1Index = (j + 1) * n + i;
            spring.orientation = SleevedShrinkwrap::ColumnSpring;
            spring.state = 1;
            spring.restLength = (s.particles[spring.p0Index].position - s.particles[spring.p1Index].position).length();
            s.columnSprings[i].append(s.springs.size());
            s.springs.append(spring);
        }
    }
}

// Two triangles per cell; the circle and the outline nets cut their cells along opposite diagonals.
void AddSleeveTriangles(SleeveRecord& s, int n, int rings, bool circle)
{
    s.triangles.reserve(2 * n * (rings - 1));
    for (int j = 0; j + 1 < rings; ++j) {
        for (int i = 0; i < n; ++i) {
            const int cur = j * n + i, next = j * n + (i + 1) % n;
            const int curUp = cur + n, nextUp = next + n;
            SleevedShrinkwrap::Triangle a, b;
            if (circle) {
                a.p0 = next, a.p1 = curUp, a.p2 = cur;
                b.p0 = next, b.p1 = nextUp, b.p2 = curUp;
            } else {
                a.p0 = nextUp, a.p1 = curUp, a.p2 = cur;
                b.p0 = cur, b.p1 = next, b.p2 = nextUp;
            }
            s.triangles << a << b;
        }
    }
}

void StoreSleeveParameters(SleeveRecord& s, float cutLength, float layflat, float offset, float longLength,
                           float shortLength, float stickToBaseY, float cellSize, float horzScale,
                           const QVector3D& centre, int orientation, int longLengthStart, bool stickToBase,
                           float vertScale, float horzTension, float vertTension)
{
    s.cutlength = cutLength;
    s.layflatlength = layflat;
    s.offset = offset;
    s.longlength = longLength;
    s.shortlength = shortLength;
    s.sticktobasey = stickToBaseY;
    s.cellsize = cellSize;
    s.horzscale = horzScale;
    s.shrinkcentre = centre;
    s.orientation = orientation;
    s.longlengthstart = longLengthStart;
    s.sticktobase = stickToBase;
    s.vertscale = vertScale;
    s.horztension = horzTension;
    s.verttension = vertTension;
    s.shrinkstarted = false;
    s.activesprings = 0;
}

} // namespace

QSharedDataPointer<SleeveRecord> SleevedShrinkwrap::BuildCircularSleeve(
    float cutLength, float layflat, float offset, float longLength, float shortLength, float stickToBaseY,
    float cellSize, float horzScale, const QVector3D& centre, int orientation, int longLengthStart,
    bool stickToBase, float vertScale, float horzTension, float vertTension)
{
    CheckSleeveDimensions(cutLength, layflat, cellSize, centre,
                          {offset, stickToBaseY, longLength, shortLength, horzScale, vertScale, horzTension, vertTension});
    const QVector2D c = orientation == 0 ? QVector2D(centre.x(), centre.z()) : QVector2D(centre.z(), centre.y());
    const int cells = int(std::ceil(cutLength / cellSize));
    const float axisStart = orientation == 0 ? centre.y() : centre.x() - cutLength * 0.5f;
    const float radius = float((2.0 * double(layflat) / M_PI) * 0.5);
    // A whole number of steps round the circle: a running float angle could end just short of the
    // full turn and put a last point on top of the first.
    const int n = std::max(3, int(std::ceil(2.0 * double(radius) * M_PI / double(cellSize))));
    const double start = orientation == 1 ? M_PI / 2.0 : 0.0;
    QVector<QVector2D> ring;
    ring.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double angle = start + 2.0 * M_PI * i / n;
        ring.append(c + QVector2D(float(std::sin(angle)), float(std::cos(angle))).normalized() * radius);
    }
    if (orientation == 1 && stickToBase)
        StickOutlineToBase(ring, stickToBaseY);

    QSharedDataPointer<SleeveRecord> record(new SleeveRecord);
    SleeveRecord& s = *record;
    const int rings = cells + 1;
    s.particles.resize(n * rings);
    for (int j = 0; j < rings; ++j) {
        const float t = (cutLength / float(cells)) * float(j) + axisStart + offset;
        for (int i = 0; i < n; ++i) {
            Particle& p = s.particles[j * n + i];
            p.position = SleevePoint(orientation, ring[i], t);
            p.previousPosition = p.position;
            p.uv = QVector2D(float(i) / float(n), float(j) / float(cells));
        }
    }
    AddSleeveSprings(s, n, rings);
    AddSleeveTriangles(s, n, rings, true);
    StoreSleeveParameters(s, cutLength, layflat, offset, longLength, shortLength, stickToBaseY, cellSize, horzScale,
                          centre, orientation, longLengthStart, stickToBase, vertScale, horzTension, vertTension);
    s.initialtype = 0;
    return record;
}

QSharedDataPointer<SleeveRecord> SleevedShrinkwrap::BuildOutlineSleeve(
    float cutLength, float layflat, float offset, float longLength, float shortLength, float stickToBaseY,
    float cellSize, float horzScale, const QVector<QVector2D>& outline, const QVector3D& centre,
    int orientation, int longLengthStart, bool stickToBase, float vertScale, float horzTension,
    float vertTension)
{
    CheckSleeveDimensions(cutLength, layflat, cellSize, centre,
                          {offset, stickToBaseY, longLength, shortLength, horzScale, vertScale, horzTension, vertTension});
    if (outline.size() < 3)
        throw Exception(SleeveText("The pack's outline needs at least three points to fit a sleeve round."));
    for (const QVector2D& p : outline) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            throw Exception(SleeveText("The pack's outline is not valid."));
    }
    QVector<QVector2D> ring = FitOutlineLength(outline, 2.0f * layflat);
    ring = RotateOutlineToSeam(ring, orientation == 1);
    ring = ResampleClosedOutline(ring, cellSize);
    const float perimeter = ClosedOutlineLength(ring);
    const bool finite = std::all_of(ring.cbegin(), ring.cend(), [](const QVector2D& p) {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    });
    if (ring.size() < 3 || !finite || !(perimeter > 0.0f) || !std::isfinite(perimeter)
        || double(ring.size()) * (std::ceil(double(cutLength) / cellSize) + 1.0) > kMaxParticles)
        throw Exception(SleeveText("The pack's outline cannot be laid out as a sleeve."));
    if (orientation == 1 && stickToBase)
        StickOutlineToBase(ring, stickToBaseY);

    const int n = ring.size();
    QVector<float> u(n, 0.0f);
    for (int i = 1; i < n; ++i)
        u[i] = u[i - 1] + (ring[i - 1] - ring[i]).length() / perimeter;

    QSharedDataPointer<SleeveRecord> record(new SleeveRecord);
    SleeveRecord& s = *record;
    const int cells = int(std::ceil(cutLength / cellSize));
    const int rings = cells + 1;
    const float step = cutLength / float(cells);
    float t = orientation == 0 ? centre.y() : centre.x() - cutLength * 0.5f;
    s.particles.resize(n * rings);
    for (int j = 0; j < rings; ++j, t += step) {
        for (int i = 0; i < n; ++i) {
            Particle& p = s.particles[j * n + i];
            p.position = SleevePoint(orientation, ring[i], t + offset);
            p.previousPosition = p.position;
            p.uv = QVector2D(u[i], float(j) / float(cells));
        }
    }
    AddSleeveSprings(s, n, rings);
    AddSleeveTriangles(s, n, rings, false);
    StoreSleeveParameters(s, cutLength, layflat, offset, longLength, shortLength, stickToBaseY, cellSize, horzScale,
                          centre, orientation, longLengthStart, stickToBase, vertScale, horzTension, vertTension);
    s.initialconvexhull = outline;
    s.initialtype = 1;
    return record;
}

QVector<Plane> SleevedShrinkwrap::SleeveClipPlanes() const
{
    if (!d)
        return {};
    const SleeveRecord& s = *d;
    const QVector3D c = s.shrinkcentre;
    if (s.orientation == 1) {
        const QVector3D p(c.x() - s.cutlength * 0.5f + s.offset, c.y(), c.z());
        return {Plane(QVector3D(-1, 0, 0), p), Plane(QVector3D(1, 0, 0), p + QVector3D(s.cutlength, 0, 0))};
    }
    if (s.orientation == 0) {
        const QVector3D p(c.x(), c.y() + s.offset, c.z());
        return {Plane(QVector3D(0, -1, 0), p), Plane(QVector3D(0, 1, 0), p + QVector3D(0, s.cutlength, 0))};
    }
    return {};
}

} // namespace ka

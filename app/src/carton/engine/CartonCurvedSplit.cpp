/*
 * Cuts the outline of a face with curved folds into pieces that can bend, by a series of straight
 * cuts or, for four curves, by a computed grid. SplitCurvedFoldFace sorts the edges, picks the
 * face fold type and hands the edges' outline positions to one layout function. The cutting
 * layouts refill the polygon list through CutPolygonStep, which peels one piece off the current
 * polygon per successful cut; what remains at the end is the last piece. Positions are tested
 * before the list is emptied, so a rejected face keeps its polygon.
 */
#include "carton/engine/CartonCreate.h"

#include "model/core/Plane.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

/// The cutting line through p along q - p.
Plane LineTowards(const QVector2D& p, const QVector2D& q)
{
    // The normal is the direction turned a quarter left, so front is the left side walking from p
    // to q. Swapping the two points swaps the pieces that the behind and front rules keep.
    const QVector2D d = (q - p).normalized();
    return Plane(QVector3D(-d.y(), d.x(), 0.0f), QVector3D(p, 0.0f));
}

bool CurveInsideOutline(const QVector<QVector2D>& outline, int start, int count)
{
    // The closing repeat of the first point makes room for an edge that ends the walk: in a closed
    // square of five entries the last edge has start 3 and count 2 and fits. A start of -1 fails
    // here too.
    return start >= 0 && count >= 1 && start + count <= outline.size();
}

/// The start of the edge on the outline, -1 when the walk did not reach it.
int EdgeStartOf(const EdgeStartList& starts, quint32 edgeID)
{
    for (const EdgeStart& start : starts) {
        if (start.first == edgeID)
            return start.second;
    }
    return -1;
}

QVector2D EdgeDirection(const DielineEdge& edge)
{
    return (edge.points.last() - edge.points.first()).normalized();
}

bool EdgesShareAnEnd(const DielineEdge& a, const DielineEdge& b)
{
    return a.points.first() == b.points.first() || a.points.first() == b.points.last() ||
           a.points.last() == b.points.first() || a.points.last() == b.points.last();
}

struct CurveSpan
{
    int start;
    int count;
    int end() const { return start + count - 1; }
};

/// The three-curve grid; the chord runs from chordStart to chordEnd.
void SplitThreeCurveGrid(PolygonList& polygons, const CurveSpan (&curves)[3], const QVector<int>& pair,
                         int chordStart, int chordEnd)
{
    if (polygons.isEmpty() || pair.size() != 2)
        return;
    const QVector<QVector2D> outline = polygons.first();
    const CurveSpan* a = nullptr;
    const CurveSpan* b = nullptr;
    const CurveSpan* m = nullptr;
    for (const CurveSpan& curve : curves) {
        if (!a && curve.start == pair.at(0))
            a = &curve;
        else if (!b && curve.start == pair.at(1))
            b = &curve;
        else
            m = &curve;
    }
    if (!a || !b || !m)
        return;
    for (const CurveSpan* curve : {a, b, m}) {
        if (!CurveInsideOutline(outline, curve->start, curve->count))
            return;
    }
    if (chordStart < 0 || chordStart >= outline.size() || chordEnd < 0 || chordEnd >= outline.size())
        return;

    const QVector2D q0 = outline.at(chordStart), qm = outline.at(chordEnd);
    // One chord point for each point of the third curve: 12 points make 11 steps, chord points 0
    // to 11, 10 cuts and up to 11 strips.
    const int steps = m->end() - m->start;
    QVector<QVector2D> chord{q0};
    for (int k = 1; k <= steps - 1; ++k)
        chord.append(q0 + (float(k) / float(steps)) * (qm - q0));
    chord.append(qm);

    QVector<QVector2D> current = outline;
    PolygonList strips;
    int decision = -1;
    for (int k = 1; k <= steps - 1; ++k)
        CutPolygonStep(current, LineTowards(outline.at(m->start + k), chord.at(k)), strips,
                       CutKeepRule::BehindOnce, decision);
    strips.append(current);

    QVector<QVector2D> sideA = outline.mid(a->start, a->count);
    QVector<QVector2D> sideB = outline.mid(b->start, b->count);
    const QVector2D mStart = outline.at(m->start), mEnd = outline.at(m->end());
    // Both sides are turned to begin next to the third curve, sideA by that curve's start and
    // sideB by its end. Equal indexes then move away from the curve together; with one side the
    // other way round the joining lines would cross over.
    if ((mStart - sideA.last()).length() < (mStart - sideA.first()).length())
        std::reverse(sideA.begin(), sideA.end());
    if ((mEnd - sideB.last()).length() < (mEnd - sideB.first()).length())
        std::reverse(sideB.begin(), sideB.end());

    polygons.resize(0);
    const int across = std::min(sideA.size(), sideB.size());
    for (const QVector<QVector2D>& strip : strips) {
        current = strip;
        for (int j = 1; j <= across - 2; ++j)
            CutPolygonStep(current, LineTowards(sideA.at(j), sideB.at(j)), polygons, CutKeepRule::FrontEachCut,
                           decision);
        polygons.append(current);
    }
}

/// The pieces of a fan: the outline cut along the lines from its points first .. last to the apex.
void FanCuts(PolygonList& polygons, const QVector<QVector2D>& outline, int first, int last, const QVector2D& apex)
{
    // The outline is read throughout the loop after polygons is emptied, so it must be the
    // caller's own copy and not an element of polygons.
    QVector<QVector2D> current = outline;
    polygons.resize(0);
    int decision = -1;
    for (int i = first; i <= last; ++i)
        CutPolygonStep(current, LineTowards(outline.at(i), apex), polygons, CutKeepRule::BehindOnce, decision);
    polygons.append(current);
}

/// Type 1 with a triangle of the curve and two cuts: a fan from the one point off the curve. The
/// closing repeat of the first point does not count; without a single apex the face stays whole.
void FanFromApex(PolygonList& polygons, int s, int n)
{
    QVector<QVector2D> outline = polygons.first();
    if (!CurveInsideOutline(outline, s, n))
        return;
    // Walked from the curve's start, so the apex, which lies on every cutting line, is never the
    // first point: the cuts then hand out the triangles one by one from the curve's start.
    if (outline.size() > 1 && outline.first() == outline.last()) {
        // For 12 curve points starting at 2 in a closed outline of 14 entries, the repeat is
        // removed, the 13 points are rotated by 2 and the first is repeated again: the curve then
        // holds positions 0 to 11 and the apex 12.
        outline.removeLast();
        std::rotate(outline.begin(), outline.begin() + s, outline.end());
        outline.append(outline.first());
        s = 0;
    }
    const QVector<QVector2D> curve = outline.mid(s, n);
    QVector<QVector2D> apexes;
    for (int i = 0; i < outline.size() - 1; ++i) {
        if (!curve.contains(outline.at(i)))
            apexes.append(outline.at(i));
    }
    if (apexes.size() != 1)
        return;
    FanCuts(polygons, outline, s + 1, s + n - 2, apexes.first());
}

/// Type 1 otherwise: strips cut perpendicular to the curve's chord.
void StripsAcrossChord(PolygonList& polygons, int s, int n)
{
    const QVector<QVector2D> outline = polygons.first();
    if (!CurveInsideOutline(outline, s, n))
        return;
    // Used as the plane's normal, so each cut stands square to the chord and its front is the part
    // towards the curve's end. Keeping the front hands out the strips from the curve's start
    // onwards.
    const QVector3D along((outline.at(s + n - 1) - outline.at(s)).normalized(), 0.0f);
    QVector<QVector2D> current = outline;
    polygons.resize(0);
    int decision = -1;
    for (int i = s + 1; i <= s + n - 2; ++i)
        CutPolygonStep(current, Plane(along, QVector3D(outline.at(i), 0.0f)), polygons, CutKeepRule::FrontOnce,
                       decision);
    polygons.append(current);
}

/// Type 3 with a nearly parallel straight fold: the first half of the curve's points joined to the
/// fold's second point, the second half to its first.
void StripsToStraightFold(PolygonList& polygons, int cs, int nC, int fs)
{
    const QVector<QVector2D> outline = polygons.first();
    if (!CurveInsideOutline(outline, cs, nC) || !CurveInsideOutline(outline, fs, 2))
        return;
    // With 12 points, mid is cs + 5: points 1 to 5 aim at the fold's second point and 6 to 10 at
    // its first. The outline passes the fold in the opposite sense to the curve, so the second
    // point faces the curve's start; the piece between the two groups takes in the fold itself.
    const int mid = cs + (nC - 1) / 2;
    QVector<QVector2D> current = outline;
    polygons.resize(0);
    int firstHalf = -1, secondHalf = -1;
    for (int i = cs + 1; i <= cs + nC - 2; ++i) {
        const bool first = i <= mid;
        CutPolygonStep(current, LineTowards(outline.at(i), outline.at(first ? fs + 1 : fs)), polygons,
                       CutKeepRule::BehindOnce, first ? firstHalf : secondHalf);
    }
    polygons.append(current);
}

/// Type 3 with a straight fold at an end of the curve: a fan from the fold's end away from it.
void FanFromStraightFold(PolygonList& polygons, int cs, int nC, int fs)
{
    const QVector<QVector2D> outline = polygons.first();
    if (!CurveInsideOutline(outline, cs, nC) || !CurveInsideOutline(outline, fs, 2))
        return;
    const int fe = fs + 1;
    const QVector2D curveFirst = outline.at(cs), curveLast = outline.at(cs + nC - 1);
    // l0 and l1 measure from the fold's first point, l2 and l3 from its second. The fold end with
    // the smaller minimum is the one touching or nearest the curve; the other becomes the apex,
    // and a tie takes the second point.
    const float l0 = (curveFirst - outline.at(fs)).length(), l1 = (curveLast - outline.at(fs)).length();
    const float l2 = (curveFirst - outline.at(fe)).length(), l3 = (curveLast - outline.at(fe)).length();
    FanCuts(polygons, outline, cs + 1, cs + nC - 2, std::min(l2, l3) < std::min(l0, l1) ? outline.at(fs) : outline.at(fe));
}

/// Type 4: a grid of four-point cells between four curves of n points in outline order.
void GridBetweenFourCurves(PolygonList& polygons, QVector<int> starts, int n)
{
    const QVector<QVector2D> outline = polygons.first();
    std::sort(starts.begin(), starts.end());
    QVector<QVector<QVector2D>> sides;
    for (int start : starts) {
        if (!CurveInsideOutline(outline, start, n))
            return;
        sides.append(outline.mid(start, n));
    }
    if (n < 2)
        return;
    QVector<QVector2D> a = sides.at(0), b = sides.at(1), e = sides.at(2), d = sides.at(3);
    // Interior points interpolate x between a and e and y between d and b, so a has to be the side
    // that rises more than it runs. For a counter-clockwise face whose first curve is the bottom,
    // a becomes the right side, b the top, e the left and d the bottom.
    if (std::fabs(a.first().y() - a.last().y()) <= std::fabs(a.first().x() - a.last().x())) {
        const QVector<QVector2D> first = a;
        a = b;
        b = e;
        e = d;
        d = first;
    }
    // Opposite sides run against each other on the outline; turned round, e follows a and d
    // follows b index by index.
    std::reverse(e.begin(), e.end());
    std::reverse(d.begin(), d.end());

    // Rows of n points: the grid is addressed with the curves' own length, never a fixed one.
    const float step = 1.0f / float(n - 1);
    QVector<QVector2D> grid = d;
    for (int i = 1; i <= n - 2; ++i) {
        grid.append(a.at(i));
        // Column j takes the x share j / (n - 1) and row i the y share i / (n - 1). With n = 4,
        // row 1, column 2 lies two thirds of the way in x from a[1] to e[1] and one third in y
        // from d[2] to b[2].
        for (int j = 1; j <= n - 2; ++j)
            grid.append(QVector2D(a.at(i).x() + float(j) * step * (e.at(i).x() - a.at(i).x()),
                                  d.at(j).y() + float(i) * step * (b.at(j).y() - d.at(j).y())));
        grid.append(e.at(i));
    }
    grid += b;
    const auto g = [&grid, n](int r, int k) { return grid.at(n * r + k); };

    polygons.resize(0);
    for (int r = 0; r <= n - 2; ++r) {
        for (int k = 0; k <= n - 2; ++k) {
            // Both lists go round the cell in the same sense and differ only in their first
            // corner. With n = 12, cells with r and k both below 6, or both 6 and above, start at
            // (r + 1, k), the others at (r, k).
            if ((r < n / 2) == (k < n / 2))
                polygons.append({g(r + 1, k), g(r + 1, k + 1), g(r, k + 1), g(r, k)});
            else
                polygons.append({g(r, k), g(r + 1, k), g(r + 1, k + 1), g(r, k + 1)});
        }
    }
}

} // namespace

// With 12 points each and starts 0 and 12, k runs from 1 to 10 and joins position 1 to 22, 2 to 21
// and so on to 10 to 13, which leaves up to 11 strips.
void SplitBetweenTwoCurves(PolygonList& polygons, int start1, int count1, int start2, int count2)
{
    if (polygons.isEmpty())
        return;
    const QVector<QVector2D> outline = polygons.first();
    if (!CurveInsideOutline(outline, start1, count1) || !CurveInsideOutline(outline, start2, count2))
        return;
    QVector<QVector2D> current = outline;
    polygons.resize(0);
    int decision = -1;
    // Point k of the first curve meets point k of the second counted from its end; a shorter
    // second curve stops the pairs early.
    for (int k = 1; k <= count1 - 2 && count2 - 1 - k >= 0; ++k)
        CutPolygonStep(current, LineTowards(outline.at(start1 + k), outline.at(start2 + count2 - 1 - k)), polygons,
                       CutKeepRule::BehindOnce, decision);
    polygons.append(current);
}

void SplitBetweenThreeCurves(PolygonList& polygons, int start0, int count0, int start1, int count1, int start2,
                             int count2, const QVector<int>& pair)
{
    const CurveSpan curves[3] = {{start0, count0}, {start1, count1}, {start2, count2}};
    if (pair.size() != 2)
        return;
    // The chord joins the first parallel curve's start to the second's end.
    int chordEnd = -1;
    for (const CurveSpan& curve : curves) {
        if (curve.start == pair.at(1))
            chordEnd = curve.end();
    }
    SplitThreeCurveGrid(polygons, curves, pair, pair.at(0), chordEnd);
}

void SplitBetweenThreeCurvesAndFold(PolygonList& polygons, int start0, int count0, int start1, int count1,
                                    int start2, int count2, int foldStart, const QVector<int>& pair)
{
    const CurveSpan curves[3] = {{start0, count0}, {start1, count1}, {start2, count2}};
    // The outline walks the fold against the third curve, so taking the fold backwards pairs the
    // chord's start with the curve's start.
    SplitThreeCurveGrid(polygons, curves, pair, foldStart + 1, foldStart);
}

void SplitCurvedFoldFace(const DielineFace& face, PolygonList& polygons, const EdgeStartList& starts,
                         bool& singleCurvedFold, int& faceFoldType)
{
    singleCurvedFold = false;
    if (polygons.isEmpty())
        return;
    QVector<int> curved, straight, cuts;
    for (int e = 0; e < face.edges.size(); ++e) {
        const DielineEdge& edge = face.edges.at(e);
        if (edge.type == DielineEdge::Cut)
            cuts.append(e);
        else if (edge.type == DielineEdge::Fold && edge.points.size() > 2)
            curved.append(e);
        else if (edge.type == DielineEdge::Fold && edge.points.size() == 2)
            straight.append(e);
    }
    const auto edgeAt = [&face](int position) -> const DielineEdge& { return face.edges.at(position); };
    const auto startOf = [&](int position) { return EdgeStartOf(starts, edgeAt(position).edgeID); };
    const auto count = [&](int position) { return edgeAt(position).points.size(); };
    // Layouts between several curves pair their points one to one.
    const auto equalCounts = [&]() {
        return std::all_of(curved.cbegin(), curved.cend(), [&](int c) { return count(c) == count(curved.first()); });
    };

    if (curved.size() == 1) {
        const int c = curved.first();
        QVector<int> parallel;
        for (int s : straight) {
            if (EdgesNearlyParallel(face, c, s))
                parallel.append(s);
        }
        // Two or more straight folds need one nearly parallel to the curve for strips. A single
        // one gives strips only when it also shares no end with the curve; otherwise the cuts
        // decide: none makes type 1, any makes the fan.
        enum { TypeOne, ParallelStrips, Fan } layout = TypeOne;
        if (straight.size() >= 2) {
            layout = parallel.isEmpty() ? TypeOne : ParallelStrips;
        } else if (straight.size() == 1) {
            const int f = straight.first();
            if (EdgesShareAnEnd(edgeAt(c), edgeAt(f)) || !parallel.contains(f))
                layout = cuts.isEmpty() ? TypeOne : Fan;
            else
                layout = ParallelStrips;
        }
        if (layout == TypeOne) {
            // The type is set before the start is looked up, so a curve absent from the starts
            // still leaves type 1, but with the flag false and the polygon whole.
            faceFoldType = 1;
            const int s = startOf(c);
            if (s < 0)
                return;
            singleCurvedFold = true;
            const bool triangle = face.edges.size() == 3 && cuts.size() == 2 && count(cuts.at(0)) == 2 &&
                                  count(cuts.at(1)) == 2;
            if (triangle)
                FanFromApex(polygons, s, count(c));
            else
                StripsAcrossChord(polygons, s, count(c));
            return;
        }
        faceFoldType = 3;
        if (layout == ParallelStrips) {
            // The fold with the largest |cos| to the curve's chord wins, and the first of equals
            // stays. Here parallel is never empty, as this layout is chosen only when it has an
            // entry.
            const QVector2D direction = EdgeDirection(edgeAt(c));
            int g = parallel.first();
            float best = std::fabs(QVector2D::dotProduct(direction, EdgeDirection(edgeAt(g))));
            for (int s : parallel) {
                const float value = std::fabs(QVector2D::dotProduct(direction, EdgeDirection(edgeAt(s))));
                if (value > best) {
                    best = value;
                    g = s;
                }
            }
            if (startOf(c) >= 0 && startOf(g) >= 0)
                StripsToStraightFold(polygons, startOf(c), count(c), startOf(g));
        } else if (startOf(c) >= 0 && startOf(straight.first()) >= 0) {
            FanFromStraightFold(polygons, startOf(c), count(c), startOf(straight.first()));
        }
        return;
    }

    if (curved.size() < 2 || curved.size() > 4 || !equalCounts())
        return;
    const int n = count(curved.first());

    if (curved.size() == 2) {
        const int c0 = curved.at(0), c1 = curved.at(1);
        const bool bothStart = startOf(c0) >= 0 && startOf(c1) >= 0;
        const auto split = [&] {
            const int low = std::min(startOf(c0), startOf(c1)), high = std::max(startOf(c0), startOf(c1));
            SplitBetweenTwoCurves(polygons, low, n, high, n);
        };
        if (straight.size() == 1 && cuts.isEmpty()) {
            faceFoldType = 5;
            if (bothStart) {
                split();
                return;
            }
        }
        if (EdgesNearlyParallel(face, c0, c1)) {
            faceFoldType = 2;
            if (bothStart)
                split();
        }
        return;
    }

    if (curved.size() == 4) {
        faceFoldType = 4;
        QVector<int> curveStarts;
        for (int c : curved) {
            if (startOf(c) < 0)
                return;
            curveStarts.append(startOf(c));
        }
        GridBetweenFourCurves(polygons, curveStarts, n);
        return;
    }

    if (straight.size() >= 2)
        return;
    // The type is settled here and stays when no nearly parallel pair or no start is found, in
    // which case the polygon is left whole.
    faceFoldType = straight.isEmpty() ? 6 : 7;
    const int fs = straight.isEmpty() ? -1 : startOf(straight.first());
    QVector<int> pair;
    for (const auto& candidate : {qMakePair(0, 1), qMakePair(1, 2), qMakePair(2, 0)}) {
        if (EdgesNearlyParallel(face, curved.at(candidate.first), curved.at(candidate.second))) {
            pair = {startOf(curved.at(candidate.first)), startOf(curved.at(candidate.second))};
            break;
        }
    }
    QVector<int> curveStarts{startOf(curved.at(0)), startOf(curved.at(1)), startOf(curved.at(2))};
    if (pair.isEmpty() || pair.contains(-1) || curveStarts.contains(-1) || (!straight.isEmpty() && fs < 0))
        return;
    std::sort(curveStarts.begin(), curveStarts.end());
    // Sorting makes the chord run from the earlier curve's start to the later one's end.
    std::sort(pair.begin(), pair.end());
    if (straight.isEmpty())
        SplitBetweenThreeCurves(polygons, curveStarts.at(0), n, curveStarts.at(1), n, curveStarts.at(2), n, pair);
    else
        SplitBetweenThreeCurvesAndFold(polygons, curveStarts.at(0), n, curveStarts.at(1), n, curveStarts.at(2), n, fs,
                                       pair);
}

} // namespace ka

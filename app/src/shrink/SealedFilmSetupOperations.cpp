// The steps the film set-up is made of: the outline cut into grid cells, the cells inside it
// filled, links and triangles for both sheets, and the bookkeeping done once the film is laid out.

#include "shrink/SealedShrinkwrapPhysics.h"

#include "model/core/Exception.h"
#include "geometry/VertexWelder.h"

#include <tbb/parallel_for.h>

#include <QQueue>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

using FilmLine = SealedShrinkwrapLine;

// Welded points and clip planes are kept in float, so a point computed to lie on a side can miss
// it slightly. An exact zero test would lose such points.
constexpr double kOnSideTolerance = 0.0001;

// Signed distance, positive outside the plane. A point is in the cell when all four values are
// zero or less.
double PlaneDistance(const SealedShrinkwrapPhysics::ClipPlane& plane, const QPointF& p)
{
    return double(plane.normal.x()) * p.x() + double(plane.normal.y()) * p.y() - double(plane.distance);
}

// The mask wraps the side number, so callers may pass k + 1 or k + 2 past 3: side 5 is side 1.
bool OnCellSide(const QVector<SealedShrinkwrapPhysics::ClipPlane>& planes, int side, const QVector3D& p)
{
    return std::abs(PlaneDistance(planes[side & 3], QPointF(p.x(), p.y()))) <= kOnSideTolerance;
}

// A corner lies on two sides and gets the lower number, so the corner of sides 3 and 0 reports 0.
// CloseCellPolygon allows for this by also testing the following side.
int FirstCellSide(const QVector<SealedShrinkwrapPhysics::ClipPlane>& planes, const QVector3D& p)
{
    for (int side = 0; side < 4; ++side) {
        if (OnCellSide(planes, side, p))
            return side;
    }
    return -1;
}

double SquaredDistance(const QPointF& a, const QPointF& b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// A seam of -1, or one beyond the table, gives the zero vector, which SeamDirection treats as no
// direction.
QVector2D SeamVector(int seam, const QVector<QVector2D>& seamVectors)
{
    return seam >= 0 && seam < seamVectors.size() ? seamVectors[seam] : QVector2D();
}

} // namespace

// Scales the outline and gives it one winding, clockwise with y pointing up. The later steps
// depend on that: CloseCellPolygon walks the cell sides in the same sense. The lines must already
// follow each other head to tail, because the winding is measured from their start points alone.
QVector<FilmLine> SealedShrinkwrapPhysics::PrepareOutline(const QVector<FilmLine>& lines, double sx, double sy)
{
    QVector<FilmLine> out;
    out.reserve(lines.size());
    for (const FilmLine& l : lines) {
        if (std::abs(l.line.x2() - l.line.x1()) <= 1e-12 && std::abs(l.line.y2() - l.line.y1()) <= 1e-12)
            continue;
        // Copying the whole line first keeps its other fields, such as the seam, when the
        // coordinates are replaced.
        FilmLine scaled = l;
        scaled.line = QLineF(l.line.x1() * sx, l.line.y1() * sy, l.line.x2() * sx, l.line.y2() * sy);
        out << scaled;
    }
    // Shoelace sum, twice the enclosed area and positive for clockwise. The square (0,0), (0,1),
    // (1,1), (1,0) gives 0 + 0 + 0 + 2 = 2. It is taken after scaling, so a mirroring scale factor
    // is corrected as well.
    double sum = 0.0;
    for (int i = 0; i < out.size(); ++i) {
        const QPointF prev = out[i > 0 ? i - 1 : out.size() - 1].line.p1();
        const QPointF cur = out[i].line.p1();
        sum += (prev.x() + cur.x()) * (prev.y() - cur.y());
    }
    if (sum < 0.0) {
        // Both the order of the lines and the ends of each line must be turned round. Doing just
        // one would break the head-to-tail chain.
        std::reverse(out.begin(), out.end());
        for (FilmLine& l : out)
            l.line = QLineF(l.line.p2(), l.line.p1());
    }
    return out;
}

// The sides are numbered 0 at x, 1 at y, 2 at x + w and 3 at y + h, so that (side + 1) & 3 is the
// next one clockwise. The normals point outwards only when the height is negative: y is the upper
// edge of the cell and y + h the lower one.
QVector<SealedShrinkwrapPhysics::ClipPlane> SealedShrinkwrapPhysics::CellClipPlanes(const QRectF& cell)
{
    const float x = float(cell.x());
    const float y = float(cell.y());
    const float w = float(cell.width());
    const float h = float(cell.height());
    return {{QVector2D(-1, 0), -x}, {QVector2D(0, 1), y}, {QVector2D(1, 0), x + w}, {QVector2D(0, -1), -(y + h)}};
}

// Cuts each outline line by the four sides of the cell and strings the surviving pieces into one
// chain. The chain is then stored as a single straight edge from its first point to its last, so
// outline corners within the cell are flattened. Returns false, with both outputs empty, when no
// line passes through.
bool SealedShrinkwrapPhysics::ClipOutlineToCell(const QVector<FilmLine>& lines, const QRectF& cell, VertexWelder& welder,
                                                QVector<QPair<int, int>>& edges, QVector<int>& lineIndices)
{
    lineIndices.clear();
    edges.clear();
    // The planes in double precision, so that points on a shared side land exactly on it.
    const double x = cell.x(), y = cell.y(), w = cell.width(), h = cell.height();
    const double nx[4] = {-1, 0, 1, 0};
    const double ny[4] = {0, 1, 0, -1};
    const double dist[4] = {-x, y, x + w, -(y + h)};
    QVector<QLineF> chain;
    for (int i = 0; i < lines.size(); ++i) {
        QPointF a = lines[i].line.p1();
        QPointF b = lines[i].line.p2();
        bool rejected = false;
        for (int k = 0; k < 4 && !rejected; ++k) {
            const double da = nx[k] * a.x() + ny[k] * a.y() - dist[k];
            const double db = nx[k] * b.x() + ny[k] * b.y() - dist[k];
            // A line that merely touches a side from outside is dropped. One lying along a side is
            // dropped for sides 2 and 3 only, so that just one of the two cells sharing the side
            // keeps it. With cells 0..10 and 10..20, a line at x = 10 is refused by the first as
            // its side 2 and kept by the second as its side 0.
            if ((da > 0 && db > 0) || (da == 0 && db > 0) || (db == 0 && da > 0) || (da == 0 && db == 0 && k >= 2)) {
                rejected = true;
                break;
            }
            if (da > 0 || db > 0) {
                // The ends are strictly on opposite sides here, so the divisor cannot be zero.
                // With da = 2 and db = -6 the crossing lies 2 / 8 = 0.25 of the way from a to b,
                // and it replaces the outer end.
                const QPointF crossing = a + (b - a) * (da / (da - db));
                (da > 0 ? a : b) = crossing;
            }
        }
        if (rejected)
            continue;
        // The outline list may begin in the middle of this cell. Then its last line arrives after
        // its first, though it belongs before it: the line's end meets the chain's start, so it is
        // prepended. With 12 lines, the indices become 11, 0.
        if (chain.isEmpty() || SquaredDistance(a, chain.last().p2()) < SquaredDistance(b, chain.first().p1())) {
            chain.append(QLineF(a, b));
            lineIndices.append(i);
        } else {
            chain.prepend(QLineF(a, b));
            lineIndices.prepend(i);
        }
    }
    if (chain.isEmpty())
        return false;
    // Neighbouring cells must get the same index for the crossing they share, because
    // OrderBoundaryCells follows the outline by comparing these indices.
    const int start = welder.AddPoint(QVector3D(float(chain.first().x1()), float(chain.first().y1()), 0.0f));
    const int end = welder.AddPoint(QVector3D(float(chain.last().x2()), float(chain.last().y2()), 0.0f));
    edges.append(qMakePair(start, end));
    return true;
}

// Follows the outline from cell to cell by looking up which cell starts at the point where the
// current one ends. It must run while each cell still holds its open chain: after CloseCellPolygon
// the last edge leads back to the cell's own first point. Each point from 0 to pointCount - 1 has
// to start exactly one cell, otherwise it throws.
QVector<int> SealedShrinkwrapPhysics::OrderBoundaryCells(const QVector<Cell>& cells, int pointCount)
{
    const QString tooDetailed = QStringLiteral("Bag outline too detailed for the film grid");
    QVector<int> startCell(qMax(pointCount, 0), -1);
    for (int c = 0; c < cells.size(); ++c) {
        if (cells[c].edges.isEmpty())
            continue;
        const int start = cells[c].edges.first().first;
        // Two cells starting at the same point would make the next step ambiguous.
        if (start < 0 || start >= pointCount || startCell[start] >= 0)
            throw Exception(tooDetailed);
        startCell[start] = c;
    }
    QVector<int> walk;
    if (pointCount <= 0)
        return walk;
    walk.reserve(pointCount);
    QVector<bool> visited(cells.size(), false);
    int cell = startCell[0];
    while (walk.size() < pointCount) {
        // A chain that ends nowhere, or comes back before every crossing was passed, means the
        // cells hold more than one piece of outline each: the walk cannot be trusted.
        if (cell < 0 || visited[cell])
            throw Exception(tooDetailed);
        visited[cell] = true;
        walk.append(cell);
        const int end = cells[cell].edges.last().second;
        if (end < 0 || end >= pointCount)
            throw Exception(tooDetailed);
        cell = startCell[end];
    }
    // After pointCount cells the walk has to be back where it began. Three cells running 0 to 1, 1
    // to 2 and 2 to 0 pass.
    if (cell != walk.first())
        throw Exception(tooDetailed);
    return walk;
}

// Completes the chain to a closed polygon by going clockwise along the cell sides from the chain's
// end to its start, adding the corners on the way. As the outline is clockwise too, this takes in
// the part of the cell to the right of the chain.
void SealedShrinkwrapPhysics::CloseCellPolygon(Cell& cell, VertexWelder& welder)
{
    if (cell.edges.isEmpty())
        return;
    const QVector<ClipPlane> planes = CellClipPlanes(cell.rect);
    const int first = cell.edges.first().first;
    const QVector3D firstPoint = welder.Points()[first];
    int current = cell.edges.last().second;
    const int startSide = FirstCellSide(planes, firstPoint);
    int side = FirstCellSide(planes, welder.Points()[current]);
    // A chain end that lies on no side gives the walk nothing to follow, so a straight edge closes
    // the polygon.
    if (startSide < 0 || side < 0) {
        if (current != first)
            cell.edges.append(qMakePair(current, first));
        return;
    }
    // At most one corner per side: four steps reach the start side from anywhere.
    for (int step = 0; step < 8; ++step) {
        // A corner of the walk can be the chain's own start (a chain along one side): closed.
        if (current == first)
            return;
        const QVector3D p = welder.Points()[current];
        const int next = (side + 1) & 3;
        // A point in a corner already lies on the next side. Moving on here avoids adding an edge
        // of no length.
        if (OnCellSide(planes, next, p))
            side = next;
        if (side == startSide) {
            cell.edges.append(qMakePair(current, first));
            return;
        }
        const int to = (side + 1) & 3;
        const ClipPlane& plane = planes[to];
        // The point is on the current side and the next side is perpendicular to it, so projecting
        // onto that next plane gives their common corner. For a cell with x 0..10 and y 10 down to
        // 0, the point (0, 4) on side 0 has s = 4 - 10 = -6 and goes to (0, 10).
        const float s = QVector2D::dotProduct(plane.normal, p.toVector2D()) - plane.distance;
        const QVector2D corner = p.toVector2D() - s * plane.normal;
        const int index = welder.AddPoint(QVector3D(corner, 0.0f));
        cell.edges.append(qMakePair(current, index));
        current = index;
        side = to;
    }
    if (current != first)
        cell.edges.append(qMakePair(current, first));
}

// Looks for a polygon edge that spans a whole cell side and has a cell without edges beyond it,
// and returns that cell as the start for FillInteriorCells. The polygons must be closed first, as
// these edges come from CloseCellPolygon. Returns -1 if there is none, which makes the fill do
// nothing.
int SealedShrinkwrapPhysics::FindInteriorSeedCell(const QVector<Cell>& cells, int columns, int rows,
                                                  const QVector<QVector3D>& points)
{
    for (int c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells[c];
        if (cell.edges.isEmpty())
            continue;
        const QVector<ClipPlane> planes = CellClipPlanes(cell.rect);
        const int row = c / columns;
        const int column = c % columns;
        for (const QPair<int, int>& edge : cell.edges) {
            const QVector3D& a = points[edge.first];
            const QVector3D& b = points[edge.second];
            for (int k = 0; k < 4; ++k) {
                // The edge must run from the corner of sides k and k + 1 to the corner of k + 1
                // and k + 2, thus along all of side k + 1. For k = 0 that is the side at y, shared
                // with the row before. An edge in the opposite direction does not match.
                if (!(OnCellSide(planes, k, a) && OnCellSide(planes, k + 1, a) && OnCellSide(planes, k + 1, b)
                      && OnCellSide(planes, k + 2, b)))
                    continue;
                int neighbour = -1;
                switch (k) {
                // Cells are stored row by row, so without the column tests a step sideways would
                // land at the far end of an adjacent row.
                case 0: neighbour = row > 0 ? c - columns : -1; break;
                case 1: neighbour = column + 1 < columns ? c + 1 : -1; break;
                case 2: neighbour = row + 1 < rows ? c + columns : -1; break;
                default: neighbour = column > 0 ? c - 1 : -1; break;
                }
                if (neighbour >= 0 && cells[neighbour].edges.isEmpty())
                    return neighbour;
            }
        }
    }
    return -1;
}

// Flood fill by runs: widens each queued cell to the whole empty stretch of its row, then queues
// the empty cells above and below. Having edges marks a cell both as boundary and as done. The
// fill passes through sides and not corners, so it cannot slip diagonally between two boundary
// cells.
void SealedShrinkwrapPhysics::FillInteriorCells(QVector<Cell>& cells, int columns, int rows, int seed,
                                                VertexWelder& welder)
{
    if (seed < 0 || seed >= cells.size())
        return;
    QQueue<int> queue;
    queue.enqueue(seed);
    while (!queue.isEmpty()) {
        const int c = queue.dequeue();
        // A cell may be queued several times over. A run of five can queue five cells above it,
        // and the first one taken may fill them all.
        if (!cells[c].edges.isEmpty())
            continue;
        const int row = c / columns;
        int left = c % columns;
        int right = left;
        while (left > 0 && cells[row * columns + left - 1].edges.isEmpty())
            --left;
        while (right + 1 < columns && cells[row * columns + right + 1].edges.isEmpty())
            ++right;
        for (int column = left; column <= right; ++column) {
            Cell& cell = cells[row * columns + column];
            const QRectF& r = cell.rect;
            // Same clockwise order as the polygons made by CloseCellPolygon.
            const QPointF corners[4] = {{r.x(), r.y()}, {r.x() + r.width(), r.y()},
                                        {r.x() + r.width(), r.y() + r.height()}, {r.x(), r.y() + r.height()}};
            int index[4];
            for (int k = 0; k < 4; ++k)
                index[k] = welder.AddPoint(QVector3D(float(corners[k].x()), float(corners[k].y()), 0.0f));
            for (int k = 0; k < 4; ++k)
                cell.edges.append(qMakePair(index[k], index[(k + 1) & 3]));
        }
        for (int column = left; column <= right; ++column) {
            const int above = (row - 1) * columns + column;
            const int below = (row + 1) * columns + column;
            if (row > 0 && cells[above].edges.isEmpty())
                queue.enqueue(above);
            if (row + 1 < rows && cells[below].edges.isEmpty())
                queue.enqueue(below);
        }
    }
}

// Adds a link of the front sheet and its twin on the back. Particles below backStart are shared by
// both sheets; the others have a copy backOffset further on. With backStart 40 and backOffset 60,
// the link 10-50 gets the twin 110-10. A link between two shared particles has no twin, since it
// would be the same link again.
void SealedShrinkwrapPhysics::AddLink(int a, int b, int kind, int backStart, int backOffset, QSet<quint64>& seen)
{
    const quint64 key = EdgeKey(a, b);
    if (seen.contains(key))
        return;
    seen.insert(key);
    FilmData& f = *d;
    Link link;
    link.a = a;
    link.b = b;
    link.kind = kind;
    f.links.append(link);
    const int ba = a >= backStart ? a + backOffset : a;
    const int bb = b >= backStart ? b + backOffset : b;
    if (ba >= backStart || bb >= backStart) {
        link.a = bb;
        link.b = ba;
        f.links.append(link);
    }
}

void SealedShrinkwrapPhysics::AddLinkOnce(int a, int b, int kind, QSet<quint64>& seen, QHash<quint64, int>* counts)
{
    const quint64 key = EdgeKey(a, b);
    // Counted before the duplicate test, so the count tells how many times the edge was offered,
    // although one link is made. BoundaryPolylines relies on this to find edges used once.
    if (counts)
        ++(*counts)[key];
    if (seen.contains(key))
        return;
    seen.insert(key);
    Link link;
    link.a = a;
    link.b = b;
    link.kind = kind;
    d->links.append(link);
}

void SealedShrinkwrapPhysics::AddTriangle(int a, int b, int c, int backStart, int backOffset)
{
    FilmData& f = *d;
    auto back = [backStart, backOffset](int i) { return i >= backStart ? i + backOffset : i; };
    Triangle t;
    t.a = a;
    t.b = b;
    t.c = c;
    f.triangles.append(t);
    // The back triangle takes its corners in reverse, so that its normal faces away from the front
    // one. Shared corners keep their index.
    t.a = back(c);
    t.b = back(b);
    t.c = back(a);
    f.triangles.append(t);
}

// Splits the structural links by direction, because Shrink shortens each kind differently. It has
// to come before MeasureLinkRestLengths, which stores separate extents for diagonal links only.
// The limit 0.98 allows about 11 degrees off the axis; a link of zero length has no direction and
// becomes diagonal.
void SealedShrinkwrapPhysics::ClassifyLinkDirections()
{
    FilmData& f = *d;
    for (Link& l : f.links) {
        if (l.kind != Structural)
            continue;
        const QVector3D dir = (f.particles[l.b].position - f.particles[l.a].position).normalized();
        if (std::abs(dir.x()) > 0.98f)
            l.kind = Horizontal;
        else if (std::abs(dir.y()) > 0.98f)
            l.kind = Vertical;
        else
            l.kind = Diagonal;
    }
}

void SealedShrinkwrapPhysics::MeasureLinkRestLengths()
{
    FilmData& f = *d;
    // Taken before the parallel loop, so that any detaching of the shared vector happens once, on
    // this thread. Each task then writes only its own links.
    Link* links = f.links.data();
    const Particle* p = f.particles.constData();
    tbb::parallel_for(tbb::blocked_range<int>(0, f.links.size(), 1024), [links, p](const tbb::blocked_range<int>& range) {
        for (int k = range.begin(); k != range.end(); ++k) {
            Link& l = links[k];
            const QVector3D pa = p[l.a].position;
            const QVector3D pb = p[l.b].position;
            l.restLength = LinkLength(pb - pa);
            // Shrink reduces the two extents separately and rebuilds the rest length from them, so
            // the film can shrink by different amounts in x and y.
            if (l.kind == Diagonal) {
                l.horizontalLength = std::abs(pb.x() - pa.x());
                l.verticalLength = std::abs(pb.y() - pa.y());
            }
        }
    });
    f.dirty &= ~uint(RestLengthsStale);
}

// The rate is the length lost per unit of shrink, a fixed share of the length measured at this
// moment, so the rest lengths must be up to date. A link of 20 with divisor 100 loses 0.2 per
// unit. Vertical links keep their rate in horizontalRate too, and Shrink multiplies it by the y
// amount.
void SealedShrinkwrapPhysics::SetLinkShrinkRates(float divisor)
{
    for (Link& l : d->links) {
        if (l.kind == Diagonal) {
            l.horizontalRate = l.horizontalLength / divisor;
            l.verticalRate = l.verticalLength / divisor;
        } else {
            l.horizontalRate = l.restLength / divisor;
        }
    }
}

void SealedShrinkwrapPhysics::ShuffleLinks()
{
    // A fixed sequence, so that the same outline always relaxes its links in the same order.
    QVector<Link>& links = d->links;
    // The link incidence and the relaxation schedule store link indices and are renewed only when
    // counts change, so shuffling has to happen before they are built.
    const quint32 n = quint32(links.size());
    quint32 r = 2936714474u;
    for (quint32 i = 0; i < n; ++i) {
        std::swap(links[int(i)], links[int(r % n)]);
        // Unsigned arithmetic wraps at 32 bits, which keeps the sequence the same on every
        // platform.
        r = 1664525u * r + 1013904223u;
    }
}

namespace {

// For each of count items, its offset in the flat list, then the count and the triangles using it.
void BuildFlatAdjacency(int count, const QVector<QVector<int>>& users, QVector<int>& flat, QVector<int>* offsets)
{
    flat.clear();
    if (offsets)
        offsets->resize(count);
    // Users {3, 5}, {} and {7} give the flat list 2, 3, 5, 0, 1, 7 with offsets 0, 3, 4. An item
    // without users still takes its zero count, so a reader can step from item to item.
    for (int i = 0; i < count; ++i) {
        if (offsets)
            (*offsets)[i] = flat.size();
        const QVector<int>& list = users[i];
        flat.append(list.size());
        flat.append(list);
    }
}

} // namespace

void SealedShrinkwrapPhysics::BuildAdjacency()
{
    FilmData& f = *d;
    QVector<QVector<int>> users(f.particles.size());
    for (int t = 0; t < f.triangles.size(); ++t) {
        const Triangle& tri = f.triangles[t];
        for (int v : {tri.a, tri.b, tri.c}) {
            // Triangles are visited in ascending order, so comparing with the last entry is enough
            // to list a triangle once when it repeats a corner.
            if (v >= 0 && v < users.size() && (users[v].isEmpty() || users[v].last() != t))
                users[v].append(t);
        }
    }
    BuildFlatAdjacency(users.size(), users, f.verts2tris, &f.verts2trioffs);
    BuildRenderAdjacency();
}

// Covers just the render vertices from seamnstart on and the triangles from seamtstart on.
// Vertices are counted relative to seamnstart, while the triangle numbers stay absolute, as
// ComputeNormals uses them directly.
void SealedShrinkwrapPhysics::BuildRenderAdjacency()
{
    FilmData& f = *d;
    const int renderCount = qMax(0, f.rparticles.size() - f.seamnstart);
    QVector<QVector<int>> renderUsers(renderCount);
    for (int t = qMax(0, f.seamtstart); t < f.rtriangles.size(); ++t) {
        const RenderTriangle& tri = f.rtriangles[t];
        for (int v : {tri.a, tri.b, tri.c}) {
            const int k = v - f.seamnstart;
            if (k >= 0 && k < renderCount && (renderUsers[k].isEmpty() || renderUsers[k].last() != t))
                renderUsers[k].append(t);
        }
    }
    // No offsets are needed: ComputeNormals reads this list from front to back, advancing by count
    // + 1.
    BuildFlatAdjacency(renderCount, renderUsers, f.renderAdjacency, nullptr);
}

QVector<Plane> SealedShrinkwrapPhysics::WeaknessPlanes(const QVector<Cell>& cells, int columns, int rows,
                                                       int orientation, int count, std::mt19937& generator)
{
    QVector<Plane> planes;
    // Also keeps the remainders below from dividing by zero and the cell lookups in range.
    if (columns <= 0 || rows <= 0 || cells.size() < columns * rows)
        return planes;
    for (int k = 0; k < count; ++k) {
        if (orientation == 0) {
            // The first row supplies the column positions: with 8 columns a draw of 21 picks
            // column 5. The same column can be drawn twice, so planes may repeat.
            const QRectF& r = cells[int(generator() % quint32(columns))].rect;
            planes << Plane(QVector3D(-1, 0, 0), QVector3D(float(r.x()), float(r.y()), 0.0f));
        } else {
            // Multiplying by columns gives the first cell of the drawn row: with 6 rows and 8
            // columns a draw of 21 picks row 3, cell 24.
            const QRectF& r = cells[int(generator() % quint32(rows)) * columns].rect;
            planes << Plane(QVector3D(0, 1, 0), QVector3D(float(r.x()), float(r.y()), 0.0f));
        }
    }
    return planes;
}

// Combines the seam vectors of two neighbouring cells. Equal vectors count once and a zero one is
// ignored; different ones are added without normalizing, so (1, 0) and (0, 1) give (1, 1).
QVector2D SealedShrinkwrapPhysics::SeamDirection(const Cell& a, const Cell& b, const QVector<FilmLine>& lines,
                                                 const QVector<QVector2D>& seamVectors)
{
    auto cellVector = [&](const Cell& cell) {
        if (cell.lineIndices.isEmpty())
            return QVector2D();
        // Only the first and last line in the cell are consulted. An index out of range yields a
        // default line instead of failing.
        const int k1 = lines.value(cell.lineIndices.first()).seam;
        const int k2 = lines.value(cell.lineIndices.last()).seam;
        if (k1 == k2)
            return SeamVector(k1, seamVectors);
        if (k1 == -1 || k2 == -1)
            return SeamVector(k1 == -1 ? k2 : k1, seamVectors);
        return SeamVector(k1, seamVectors) + SeamVector(k2, seamVectors);
    };
    const QVector2D va = cellVector(a);
    const QVector2D vb = cellVector(b);
    if (va == vb)
        return va;
    if (va.isNull())
        return vb;
    if (vb.isNull())
        return va;
    return va + vb;
}

// Joins the edges counted exactly once, the border of the mesh, into polylines. Each edge is used
// once, and a closed loop comes out with its first point repeated at the end.
QVector<QVector<QVector2D>> SealedShrinkwrapPhysics::BoundaryPolylines(const QHash<quint64, int>& edgeCounts) const
{
    const FilmData& f = *d;
    QVector<QPair<int, int>> edges;
    for (auto it = edgeCounts.constBegin(); it != edgeCounts.constEnd(); ++it) {
        if (it.value() == 1)
            edges << qMakePair(int(it.key() >> 32), int(it.key() & 0xffffffffu));
    }
    // QHash has no fixed iteration order; sorting makes the chains start and branch the same way
    // each time.
    std::sort(edges.begin(), edges.end());
    QHash<int, QVector<int>> byPoint;
    for (int e = 0; e < edges.size(); ++e) {
        byPoint[edges[e].first] << e;
        byPoint[edges[e].second] << e;
    }
    QVector<bool> used(edges.size(), false);
    auto nextEdge = [&](int point) {
        for (int e : byPoint.value(point)) {
            if (!used[e])
                return e;
        }
        return -1;
    };
    auto position = [&f](int p) {
        return p >= 0 && p < f.particles.size() ? f.particles[p].position.toVector2D() : QVector2D();
    };
    QVector<QVector<QVector2D>> polylines;
    for (int e0 = 0; e0 < edges.size(); ++e0) {
        if (used[e0])
            continue;
        used[e0] = true;
        QVector<int> chain{edges[e0].first, edges[e0].second};
        // Grows the chain at its end until no unused edge is left there, then at its start, since
        // the first edge may lie in the middle of an open line.
        for (bool forward : {true, false}) {
            for (int e = nextEdge(forward ? chain.last() : chain.first()); e >= 0;
                 e = nextEdge(forward ? chain.last() : chain.first())) {
                used[e] = true;
                const int from = forward ? chain.last() : chain.first();
                const int to = edges[e].first == from ? edges[e].second : edges[e].first;
                if (forward)
                    chain.append(to);
                else
                    chain.prepend(to);
            }
        }
        // Runs of edges in one direction become one edge.
        QVector<QVector2D> line{position(chain.first())};
        for (int k = 1; k < chain.size(); ++k) {
            const QVector2D p = position(chain[k]);
            if (line.size() >= 2) {
                const QVector2D d0 = (line.last() - line[line.size() - 2]).normalized();
                const QVector2D d1 = (p - line.last()).normalized();
                // Compares with the merged edge so far, allowing about 2.5 degrees: (0,0), (1,0),
                // (2,0) becomes (0,0), (2,0). The first point is never merged away, so a loop that
                // starts in the middle of a straight side keeps that point.
                if (std::abs(QVector2D::dotProduct(d0, d1)) > 0.999f) {
                    line.last() = p;
                    continue;
                }
            }
            line << p;
        }
        polylines << line;
    }
    return polylines;
}

} // namespace ka

#include "carton/editor/DielineLayout.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/DielineEdgeList.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

int g_segmentCounter = 0;
int g_vertexCounter = 0;

constexpr double kSnap = 0.1;
constexpr double kEqual = 1e-12;
constexpr double kReach = 1.0;

QString Text(const char* text)
{
    return QCoreApplication::translate("CartonTemplate", text);
}

bool Near(const QPointF& a, const QPointF& b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

bool SameLine(const QLineF& a, const QLineF& b, double tolerance)
{
    return (Near(a.p1(), b.p1(), tolerance) && Near(a.p2(), b.p2(), tolerance)) ||
           (Near(a.p1(), b.p2(), tolerance) && Near(a.p2(), b.p1(), tolerance));
}

// The line grown by d beyond both ends; a line without length stays.
QLineF Lengthened(const QLineF& line, double d)
{
    const double length = line.length();
    if (length <= 0.0)
        return line;
    const QPointF u = (line.p2() - line.p1()) / length;
    return QLineF(line.p1() - u * d, line.p2() + u * d);
}

// The line grown to length from its first point (Qt's rule); a line without length stays.
QLineF WithLength(QLineF line, double length)
{
    if (line.length() > 0.0)
        line.setLength(length);
    return line;
}

QRectF LineBox(const QLineF& line, double grow)
{
    return QRectF(line.p1(), line.p2()).normalized().adjusted(-grow, -grow, grow, grow);
}

double Distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Signed distance of p from the plane through origin with unit normal n, in single precision.
float PlaneDistance(const QPointF& p, const QPointF& origin, const QPointF& n)
{
    return float(n.x()) * (float(p.x()) - float(origin.x())) + float(n.y()) * (float(p.y()) - float(origin.y()));
}

bool IsFoldType(int type)
{
    return type >= CartonEdgeItem::EdgeFold && type <= CartonEdgeItem::EdgeCurvedCrushFold;
}

int KindOfEdgeType(int type)
{
    switch (type) {
    case CartonEdgeItem::EdgeCut:
        return LayoutSegment::KindCut;
    case CartonEdgeItem::EdgeBridge:
        return LayoutSegment::KindBridge;
    case CartonEdgeItem::EdgeFold:
    case CartonEdgeItem::EdgeCurvedFold:
        return LayoutSegment::KindFold;
    case CartonEdgeItem::EdgeCrushFold:
    case CartonEdgeItem::EdgeCurvedCrushFold:
        return LayoutSegment::KindCrush;
    default:
        return LayoutSegment::KindNone;
    }
}

template <typename T>
void SortById(QVector<T*>& items)
{
    std::sort(items.begin(), items.end(), [](const T* a, const T* b) { return a->id < b->id; });
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

} // namespace

// Uniform grids over the graph: vertices by the cell of their position, segments by every cell
// their box covers (segments spanning very many cells are kept in one list of their own).
struct DielineLayout::Grids
{
    struct Range
    {
        qint64 x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        qint64 Cells() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    };

    static constexpr qint64 kMaxCells = 4096;

    double cell = 8.0;
    double ox = 0.0;
    double oy = 0.0;
    QHash<quint64, QVector<LayoutVertex*>> vertices;
    QHash<const LayoutVertex*, quint64> vertexKey;
    QHash<quint64, QVector<LayoutSegment*>> segments;
    QHash<const LayoutSegment*, Range> segmentRange;
    QVector<LayoutSegment*> big;

    qint64 Cell(double v, double origin) const
    {
        const double c = std::floor((v - origin) / cell);
        if (!(c == c))
            return 0;
        return qint64(qBound(-1073741824.0, c, 1073741824.0));
    }
    static quint64 Key(qint64 x, qint64 y) { return (quint64(quint32(qint32(x))) << 32) | quint32(qint32(y)); }
    Range RangeOf(const QRectF& r) const
    {
        Range range;
        range.x0 = Cell(r.left(), ox);
        range.x1 = Cell(r.right(), ox);
        range.y0 = Cell(r.top(), oy);
        range.y1 = Cell(r.bottom(), oy);
        return range;
    }

    void AddVertex(LayoutVertex* v)
    {
        const quint64 key = Key(Cell(v->pos.x(), ox), Cell(v->pos.y(), oy));
        vertices[key].append(v);
        vertexKey.insert(v, key);
    }
    void RemoveVertex(const LayoutVertex* v)
    {
        const auto it = vertexKey.find(v);
        if (it == vertexKey.end())
            return;
        vertices[it.value()].removeOne(const_cast<LayoutVertex*>(v));
        vertexKey.erase(it);
    }
    void AddSegment(LayoutSegment* s)
    {
        const Range range = RangeOf(LineBox(s->line, 0.0));
        segmentRange.insert(s, range);
        if (range.Cells() > kMaxCells) {
            big.append(s);
            return;
        }
        for (qint64 x = range.x0; x <= range.x1; ++x) {
            for (qint64 y = range.y0; y <= range.y1; ++y)
                segments[Key(x, y)].append(s);
        }
    }
    void RemoveSegment(const LayoutSegment* s)
    {
        const auto it = segmentRange.find(s);
        if (it == segmentRange.end())
            return;
        const Range range = it.value();
        segmentRange.erase(it);
        auto* segment = const_cast<LayoutSegment*>(s);
        if (range.Cells() > kMaxCells) {
            big.removeOne(segment);
            return;
        }
        for (qint64 x = range.x0; x <= range.x1; ++x) {
            for (qint64 y = range.y0; y <= range.y1; ++y)
                segments[Key(x, y)].removeOne(segment);
        }
    }
};

DielineLayout::DielineLayout() : m_grids(std::make_unique<Grids>()) {}

DielineLayout::~DielineLayout()
{
    Clear();
}

void DielineLayout::ResetCounters()
{
    g_segmentCounter = 0;
    g_vertexCounter = 0;
}

void DielineLayout::Clear()
{
    markers.clear();
    qDeleteAll(layoutSegments);
    qDeleteAll(layoutVertices);
    layoutSegments.clear();
    layoutVertices.clear();
    *m_grids = Grids();
}

void DielineLayout::ResetGrids(const QRectF& extent, int count)
{
    Clear();
    // About one segment per cell on average, never finer than the join reach.
    const double area = qMax(1.0, qMax(0.0, extent.width()) * qMax(0.0, extent.height()));
    double cell = std::sqrt(area / qMax(1, count)) * 2.0;
    if (!(cell == cell) || cell < 2.0)
        cell = 2.0;
    // Cells of absurd drawings stay countable: at most 2^20 across the larger side.
    cell = qMax(cell, qMax(extent.width(), extent.height()) / 1048576.0);
    if (!std::isfinite(cell))
        cell = 1e300;
    m_grids->cell = cell;
    m_grids->ox = std::isfinite(extent.left()) ? extent.left() : 0.0;
    m_grids->oy = std::isfinite(extent.top()) ? extent.top() : 0.0;
}

void DielineLayout::Status(const QString& text, bool force)
{
    if (!m_status)
        return;
    if (!force && m_statusTimer.isValid() && m_statusTimer.elapsed() < 100)
        return;
    m_statusTimer.start();
    m_status(text);
}

// ---- the line graph ----

LayoutSegment* DielineLayout::AddLayoutSegment(const QLineF& line, int lineKind, quint32 sourceEdgeID)
{
    auto* segment = new LayoutSegment;
    segment->line = line;
    segment->id = ++g_segmentCounter;
    segment->lineKind = lineKind;
    segment->sourceEdgeID = sourceEdgeID;
    AttachSegmentEnd(line.p1(), segment);
    AttachSegmentEnd(line.p2(), segment);
    layoutSegments.append(segment);
    m_grids->AddSegment(segment);
    return segment;
}

void DielineLayout::AttachSegmentEnd(const QPointF& point, LayoutSegment* segment)
{
    LayoutVertex* found = nullptr;
    // A vertex marked for removal takes no new segment: it would leave the segment without an end.
    for (LayoutVertex* v : VerticesNear(point, kSnap)) {
        if (!v->deleted) {
            found = v;
            break;
        }
    }
    if (!found) {
        auto* vertex = new LayoutVertex;
        vertex->pos = point;
        vertex->id = ++g_vertexCounter;
        vertex->segments.append(segment);
        segment->holders.append(vertex);
        layoutVertices.append(vertex);
        m_grids->AddVertex(vertex);
        return;
    }
    found->segments.append(segment);
    segment->holders.append(found);
    QLineF line = segment->line;
    if (Near(line.p1(), point, kEqual))
        line.setP1(found->pos);
    else
        line.setP2(found->pos);
    // The segment is not in the grids yet while it is being added.
    if (m_grids->segmentRange.contains(segment))
        SetSegmentLine(segment, line);
    else
        segment->line = line;
}

LayoutVertex* DielineLayout::FindVertexNear(const QPointF& point, const LayoutVertex* excluded) const
{
    for (LayoutVertex* v : VerticesNear(point, kSnap)) {
        if (v != excluded)
            return v;
    }
    return nullptr;
}

QVector<LayoutVertex*> DielineLayout::VerticesNear(const QPointF& point, double radius) const
{
    QVector<LayoutVertex*> out;
    if (m_exhaustive) {
        for (LayoutVertex* v : layoutVertices) {
            if (Near(v->pos, point, radius))
                out.append(v);
        }
        return out;
    }
    const Grids& g = *m_grids;
    const Grids::Range range = g.RangeOf(QRectF(point.x() - radius, point.y() - radius, 2 * radius, 2 * radius));
    for (qint64 x = range.x0; x <= range.x1; ++x) {
        for (qint64 y = range.y0; y <= range.y1; ++y) {
            const auto it = g.vertices.constFind(Grids::Key(x, y));
            if (it == g.vertices.constEnd())
                continue;
            for (LayoutVertex* v : it.value()) {
                if (Near(v->pos, point, radius))
                    out.append(v);
            }
        }
    }
    SortById(out);
    return out;
}

QVector<LayoutSegment*> DielineLayout::SegmentsNear(const QRectF& rect) const
{
    const Grids& g = *m_grids;
    const Grids::Range range = g.RangeOf(rect);
    if (m_exhaustive || range.Cells() > Grids::kMaxCells * 4)
        return layoutSegments; // already in list order
    QVector<LayoutSegment*> out = g.big;
    for (qint64 x = range.x0; x <= range.x1; ++x) {
        for (qint64 y = range.y0; y <= range.y1; ++y) {
            const auto it = g.segments.constFind(Grids::Key(x, y));
            if (it != g.segments.constEnd())
                out += it.value();
        }
    }
    SortById(out);
    return out;
}

void DielineLayout::SetSegmentLine(LayoutSegment* segment, const QLineF& line)
{
    m_grids->RemoveSegment(segment);
    segment->line = line;
    m_grids->AddSegment(segment);
}

void DielineLayout::RemoveSegments(const QVector<LayoutSegment*>& gone)
{
    if (gone.isEmpty())
        return;
    QSet<LayoutSegment*> goneSet(gone.begin(), gone.end());
    QSet<LayoutVertex*> emptied;
    for (LayoutSegment* s : goneSet) {
        for (LayoutVertex* v : s->holders) {
            v->segments.removeAll(s);
            if (v->segments.isEmpty())
                emptied.insert(v);
        }
        s->holders.clear();
        m_grids->RemoveSegment(s);
    }
    layoutSegments.erase(std::remove_if(layoutSegments.begin(), layoutSegments.end(),
                                        [&](LayoutSegment* s) { return goneSet.contains(s); }),
                         layoutSegments.end());
    qDeleteAll(goneSet);
    if (emptied.isEmpty())
        return;
    for (LayoutVertex* v : emptied)
        m_grids->RemoveVertex(v);
    layoutVertices.erase(std::remove_if(layoutVertices.begin(), layoutVertices.end(),
                                        [&](LayoutVertex* v) { return emptied.contains(v); }),
                         layoutVertices.end());
    qDeleteAll(emptied);
}

void DielineLayout::RemoveSegment(LayoutSegment* segment)
{
    RemoveSegments({segment});
}

void DielineLayout::RemoveVertex(LayoutVertex* vertex)
{
    for (LayoutSegment* s : vertex->segments)
        s->holders.removeAll(vertex);
    m_grids->RemoveVertex(vertex);
    layoutVertices.removeOne(vertex);
    delete vertex;
}

void DielineLayout::PurgeDeleted()
{
    QVector<LayoutSegment*> gone;
    for (LayoutSegment* s : layoutSegments) {
        if (s->deleted)
            gone.append(s);
    }
    RemoveSegments(gone);
    QSet<LayoutVertex*> deleted;
    for (LayoutVertex* v : layoutVertices) {
        if (v->deleted)
            deleted.insert(v);
    }
    if (deleted.isEmpty())
        return;
    for (LayoutVertex* v : deleted) {
        for (LayoutSegment* s : v->segments)
            s->holders.removeAll(v);
        m_grids->RemoveVertex(v);
    }
    layoutVertices.erase(std::remove_if(layoutVertices.begin(), layoutVertices.end(),
                                        [&](LayoutVertex* v) { return deleted.contains(v); }),
                         layoutVertices.end());
    qDeleteAll(deleted);
}

void DielineLayout::MoveVertex(LayoutVertex* vertex, const QPointF& point)
{
    for (LayoutSegment* s : vertex->segments) {
        QLineF line = s->line;
        if (Near(line.p1(), vertex->pos, kEqual))
            line.setP1(point);
        else
            line.setP2(point);
        SetSegmentLine(s, line);
    }
    m_grids->RemoveVertex(vertex);
    vertex->pos = point;
    m_grids->AddVertex(vertex);
}

void DielineLayout::MergeVertex(LayoutVertex* vertex, LayoutVertex* target)
{
    if (vertex == target)
        return;
    MoveVertex(vertex, target->pos);
    for (LayoutSegment* s : vertex->segments) {
        if (!target->segments.contains(s)) {
            target->segments.append(s);
            s->holders.append(target);
        }
    }
    vertex->deleted = true;
}

void DielineLayout::SplitSegmentAt(LayoutSegment* segment, const QPointF& point)
{
    const QLineF line = segment->line;
    if (Near(point, line.p1(), kSnap) || Near(point, line.p2(), kSnap))
        return;
    AddLayoutSegment(QLineF(line.p1(), point), segment->lineKind, segment->sourceEdgeID);
    AddLayoutSegment(QLineF(point, line.p2()), segment->lineKind, segment->sourceEdgeID);
    segment->deleted = true;
}

LayoutVertex* DielineLayout::OtherEndVertex(const LayoutVertex* vertex, const LayoutSegment* segment) const
{
    if (!vertex || !segment)
        return nullptr;
    if (Near(vertex->pos, segment->line.p1(), kEqual))
        return FindVertexNear(segment->line.p2());
    if (Near(vertex->pos, segment->line.p2(), kEqual))
        return FindVertexNear(segment->line.p1());
    return nullptr;
}

float DielineLayout::NearestVertex(const LayoutVertex* vertex, const LayoutSegment* segment,
                                   LayoutVertex** nearest) const
{
    // Only distances below the join reach decide anything; farther vertices count as none.
    float best = 100000.0f;
    *nearest = nullptr;
    for (LayoutVertex* w : VerticesNear(vertex->pos, kReach)) {
        if (w == vertex || w->deleted || w->segments.contains(const_cast<LayoutSegment*>(segment)))
            continue;
        const float d = float(Distance(w->pos, vertex->pos));
        if (d < best) {
            best = d;
            *nearest = w;
        }
    }
    return best;
}

bool DielineLayout::SegmentExists(const QLineF& line) const
{
    for (const LayoutSegment* s : SegmentsNear(LineBox(QLineF(line.p1(), line.p1()), kSnap))) {
        if (SameLine(s->line, line, kSnap))
            return true;
    }
    return false;
}

void DielineLayout::VerticesOfSegment(const LayoutSegment* segment, QVector<LayoutVertex*>& out) const
{
    QVector<LayoutVertex*> holders = segment->holders;
    SortById(holders);
    out += holders;
}

QVector<LayoutSegment*> DielineLayout::LiveSegments(const LayoutVertex* vertex) const
{
    QVector<LayoutSegment*> out;
    for (LayoutSegment* s : vertex->segments) {
        if (!s->deleted && !s->dangling)
            out.append(s);
    }
    return out;
}

LayoutVertex* DielineLayout::SegmentOtherVertex(const LayoutVertex* vertex, const LayoutSegment* segment) const
{
    QVector<LayoutVertex*> holders;
    VerticesOfSegment(segment, holders);
    for (LayoutVertex* v : holders) {
        if (v != vertex)
            return v;
    }
    return nullptr;
}

LayoutSegment* DielineLayout::OtherLiveSegment(const LayoutVertex* vertex, const LayoutSegment* segment) const
{
    const QVector<LayoutSegment*> live = LiveSegments(vertex);
    if (live.size() != 2)
        return nullptr;
    return live[0] == segment ? live[1] : live[1] == segment ? live[0] : nullptr;
}

// ---- line tests ----

bool DielineLayout::LinesColinear(const QLineF& a, const QLineF& b)
{
    const double length = a.length();
    auto distance = [&](const QPointF& p) {
        if (length <= 0.0)
            return Distance(p, a.p1());
        const QPointF d = a.p2() - a.p1();
        return std::abs(d.x() * (p.y() - a.p1().y()) - d.y() * (p.x() - a.p1().x())) / length;
    };
    return distance(b.p1()) <= 0.5 && distance(b.p2()) <= 0.5;
}

bool DielineLayout::ColinearOverlap(float t, const QLineF& a, const QLineF& b)
{
    // All conditions must hold; the cheap distance test goes before the angles.
    if (a.length() < t || b.length() < t || !LinesColinear(a, b))
        return false;
    const float angle = float(a.angleTo(b));
    if (!(angle < 0.5f || angle > 359.5f || (angle > 179.5f && angle < 180.5f)))
        return false;
    if (SameLine(a, b, t))
        return true;
    const double length = a.length();
    const QPointF d = (a.p1() - a.p2()) / length;
    const QPointF inside1 = a.p1() - d * double(t);
    const QPointF inside2 = a.p2() + d * double(t);
    bool nearFirst = false;
    bool nearSecond = false;
    for (const QPointF& p : {b.p1(), b.p2()}) {
        if (PlaneDistance(p, inside1, d) <= 0.0f)
            nearFirst = true;
        if (PlaneDistance(p, inside2, -d) <= 0.0f)
            nearSecond = true;
    }
    return nearFirst && nearSecond;
}

QVector<QLineF> DielineLayout::SplitColinearSpan(const QLineF& a, const QLineF& b)
{
    const double length = a.length();
    if (length <= 0.0)
        return {};
    const QPointF u = (a.p2() - a.p1()) / length;
    auto along = [&](const QPointF& p) {
        return qBound(-999999.0, u.x() * (p.x() - a.p1().x()) + u.y() * (p.y() - a.p1().y()), 999999.0);
    };
    const double values[4] = {along(a.p1()), along(a.p2()), along(b.p1()), along(b.p2())};
    const double lo = *std::min_element(values, values + 4);
    const double hi = *std::max_element(values, values + 4);
    QVector<QLineF> pieces{QLineF(a.p1() + u * lo, a.p1() + u * hi)};
    for (double cut : values) {
        QVector<QLineF> next;
        for (const QLineF& piece : pieces) {
            const double d1 = along(piece.p1()) - cut;
            const double d2 = along(piece.p2()) - cut;
            if (std::abs(d1) >= kReach && std::abs(d2) >= kReach && (d1 < 0) != (d2 < 0)) {
                const QPointF at = a.p1() + u * cut;
                next.append(QLineF(piece.p1(), at));
                next.append(QLineF(at, piece.p2()));
            } else {
                next.append(piece);
            }
        }
        pieces = next;
    }
    return pieces;
}

bool DielineLayout::IntersectSegments(QLineF l1, QLineF l2, int& end1, int& end2, QPointF& p, bool& extended,
                                      bool& extensionTried)
{
    const QRectF r1 = LineBox(l1, 1.0);
    const QRectF r2 = LineBox(l2, 1.0);
    if (!QRectF(QPointF(float(r1.left()), float(r1.top())), QPointF(float(r1.right()), float(r1.bottom())))
             .intersects(QRectF(QPointF(float(r2.left()), float(r2.top())),
                                QPointF(float(r2.right()), float(r2.bottom())))))
        return false;
    auto endClass = [](const QLineF& l, const QPointF& at, int start) {
        int end = start;
        if (Near(at, l.p1(), kReach))
            end = 2;
        if (Near(at, l.p2(), kReach))
            end = 3;
        return end;
    };
    QPointF x;
    const QLineF::IntersectionType type = l1.intersects(l2, &x);
    if (type == QLineF::BoundedIntersection) {
        p = x;
        end1 = endClass(l1, p, 1);
        end2 = endClass(l2, p, 1);
        return true;
    }
    if (type == QLineF::NoIntersection)
        return end1 != 0 || end2 != 0;
    p = x;
    auto onSegment = [&](const QLineF& l) {
        const float step = 1.0f / (2.0f * float(l.length()));
        if (!(step > 0.0f) || !std::isfinite(step))
            return Near(l.p1(), p, kReach);
        for (float f = 0.0f; f <= 1.0f; f += step) {
            if (Near(l.pointAt(f), p, kReach))
                return true;
        }
        return Near(l.p2(), p, kReach);
    };
    if (!onSegment(l1) || !onSegment(l2))
        return end1 != 0 || end2 != 0;
    for (const QPointF& a : {l1.p1(), l1.p2()}) {
        for (const QPointF& b : {l2.p1(), l2.p2()}) {
            if (Near(a, b, kEqual)) {
                extended = false;
                end1 = end2 = 1;
                return true;
            }
        }
    }
    extended = false;
    end1 = endClass(l1, p, end1);
    end2 = endClass(l2, p, end2);
    auto lengthen = [&](const QPointF& from) {
        QLineF l(from, p);
        if (l.length() > 0.0)
            l.setLength(float(l.length() + 0.2));
        return l;
    };
    if (end1 == 0 && end2 == 3)
        l2 = lengthen(l2.p1());
    else if (end1 == 0 && end2 == 2)
        l2 = lengthen(l2.p2());
    else if (end2 == 0 && end1 == 2)
        l1 = lengthen(l1.p2());
    else if (end2 == 0 && end1 == 3)
        l1 = lengthen(l1.p1());
    else
        return end1 != 0 || end2 != 0;
    extensionTried = true;
    QPointF crossing;
    if (l1.intersects(l2, &crossing) == QLineF::BoundedIntersection) {
        extended = true;
        end1 = end2 = 0;
        return IntersectSegments(l1, l2, end1, end2, p, extended, extensionTried);
    }
    return true;
}

// ---- step 1: the edges ----

void DielineLayout::RemoveZeroLengthLines(QVector<CartonEdgeItem*>& edges)
{
    QVector<int> empty;
    for (int i = 0; i < edges.size(); ++i) {
        CartonEdgeItem* edge = edges[i];
        const QPointF s = edge->StartPoint();
        const QPointF e = edge->EndPoint();
        QVector<QLineF> lines;
        for (const QLineF& line : edge->edgeLines) {
            if (line.length() != 0.0)
                lines.append(line);
        }
        if (lines.size() == edge->edgeLines.size())
            continue;
        if (lines.isEmpty()) {
            empty.append(i);
            continue;
        }
        lines.first().setP1(s);
        lines.last().setP2(e);
        edge->SetEdgeLines(lines);
    }
    std::sort(empty.begin(), empty.end(), std::greater<int>());
    for (int i : empty)
        DeleteEdge(edges, i);
}

void DielineLayout::SplitCurvesAtCorners(QVector<CartonEdgeItem*>& edges)
{
    for (int i = 0; i < edges.size(); ++i) {
        CartonEdgeItem* edge = edges[i];
        if ((edge->pathType != CartonEdgeItem::PathSpline && edge->pathType != CartonEdgeItem::PathArc) ||
            edge->edgeLines.size() < 2)
            continue;
        QVector<QVector<QLineF>> runs{{edge->edgeLines.first()}};
        for (int k = 1; k < edge->edgeLines.size(); ++k) {
            const float a = float(edge->edgeLines[k - 1].angleTo(edge->edgeLines[k]));
            if ((a > 45.0f && a < 135.0f) || (a > 225.0f && a < 315.0f))
                runs.append(QVector<QLineF>());
            runs.last().append(edge->edgeLines[k]);
        }
        if (runs.size() == 1)
            continue;
        edge->SetEdgeLines(runs.first());
        for (int r = 1; r < runs.size(); ++r) {
            CartonEdgeItem* run = AddEdge(edges, runs[r], CartonEdgeItem::PathSpline, edge->edgeType);
            // A fold keeps its angle on every run of it.
            run->foldAngle = edge->foldAngle;
        }
    }
}

QVector<QLineF> DielineLayout::ResamplePolyline(const QVector<QLineF>& chain, int n)
{
    if (chain.isEmpty())
        return {};
    QVector<QPointF> points{chain.first().p1()};
    for (const QLineF& line : chain)
        points.append(line.p2());
    QVector<double> at{0.0};
    for (int i = 1; i < points.size(); ++i)
        at.append(at.last() + Distance(points[i - 1], points[i]));
    const double total = at.last();
    const QPointF first = points.first();
    const QPointF last = points.last();
    QVector<QLineF> out;
    if (n > 1 && total > 0.0) {
        const float f = float((total / n) / total);
        QPointF previous = first;
        int segment = 1;
        for (int k = 1; float(k) * f < 1.0f; ++k) {
            const double target = double(float(k) * f) * total;
            while (segment < points.size() - 1 && at[segment] < target)
                ++segment;
            const double span = at[segment] - at[segment - 1];
            const double t = span > 0.0 ? (target - at[segment - 1]) / span : 0.0;
            const QPointF p = points[segment - 1] + (points[segment] - points[segment - 1]) * t;
            out.append(QLineF(previous, p));
            previous = p;
        }
        if (!out.isEmpty() && !Near(previous, last, kEqual))
            out.append(QLineF(previous, last));
    }
    if (out.isEmpty())
        out.append(QLineF(first, last));
    return out;
}

void DielineLayout::MergeTinyCurveSegments(QVector<CartonEdgeItem*>& edges)
{
    auto hasTiny = [](const QVector<QLineF>& lines) {
        for (const QLineF& line : lines) {
            if (line.length() < kSnap)
                return true;
        }
        return false;
    };
    for (CartonEdgeItem* edge : edges) {
        if (edge->pathType != CartonEdgeItem::PathSpline && edge->pathType != CartonEdgeItem::PathArc)
            continue;
        const QVector<QLineF> chain = edge->edgeLines;
        QVector<QLineF> lines = chain;
        int n = lines.size();
        if (!hasTiny(lines) || n < 2)
            continue;
        // Steps of n above length / 0.1 + 1 are all shorter than 0.1: start below them.
        double length = 0.0;
        for (const QLineF& line : chain)
            length += line.length();
        const double firstUseful = std::floor(length / kSnap) + 2.0;
        if (firstUseful < n)
            n = int(firstUseful);
        bool changed = false;
        while (hasTiny(lines) && lines.size() > 1 && n > 0) {
            --n;
            lines = ResamplePolyline(chain, n);
            changed = true;
        }
        if (changed && !lines.isEmpty())
            edge->SetEdgeLines(lines);
    }
}

void DielineLayout::BuildLineGraph(const QVector<CartonEdgeItem*>& edges)
{
    int count = 0;
    for (const CartonEdgeItem* edge : edges)
        count += edge->edgeLines.size();
    ResetGrids(EdgesBounds(edges), count);
    for (const CartonEdgeItem* edge : edges) {
        const int kind = KindOfEdgeType(edge->edgeType);
        for (const QLineF& line : edge->edgeLines) {
            LayoutSegment* s = AddLayoutSegment(line, kind, edge->iD);
            s->pathType = edge->pathType;
        }
    }
}

// ---- the passes ----

void DielineLayout::CleanUpSegments()
{
    for (LayoutSegment* s : layoutSegments) {
        if (!s->deleted && !s->dangling && float(s->line.length()) <= float(kSnap))
            s->deleted = true;
    }
    PurgeDeleted();
}

void DielineLayout::RemoveColinearOverlaps()
{
    const QString status = Text("Remove Colinear and Duplicate Lines ( %1 of %2 ). Please Wait...");
    for (int i = 0; i < layoutSegments.size(); ++i) {
        LayoutSegment* a = layoutSegments[i];
        if (a->deleted)
            continue;
        Status(status.arg(i + 1).arg(layoutSegments.size()));
        LayoutSegment* b = nullptr;
        for (LayoutSegment* t : SegmentsNear(LineBox(a->line, kReach))) {
            if (t != a && !t->deleted && ColinearOverlap(float(kSnap), a->line, t->line)) {
                b = t;
                break;
            }
        }
        if (!b)
            continue;
        a->deleted = true;
        b->deleted = true;
        int kind = a->lineKind;
        quint32 source = a->sourceEdgeID;
        if (a->lineKind == LayoutSegment::KindFold || b->lineKind == LayoutSegment::KindFold) {
            kind = LayoutSegment::KindFold;
        } else if (b->lineKind == LayoutSegment::KindCrush) {
            kind = LayoutSegment::KindCrush;
        }
        if (kind != a->lineKind && b->lineKind == kind)
            source = b->sourceEdgeID;
        QVector<QLineF> added;
        for (const QLineF& piece : SplitColinearSpan(a->line, b->line)) {
            bool repeat = false;
            for (const QLineF& other : added) {
                if (Near(other.p1(), piece.p1(), kEqual) && Near(other.p2(), piece.p2(), kEqual))
                    repeat = true;
            }
            if (repeat)
                continue;
            added.append(piece);
            AddLayoutSegment(piece, kind, source);
        }
    }
    PurgeDeleted();
}

QVector<QPointF> DielineLayout::FindSplitPoints(const QLineF& line, const LayoutSegment* excluded,
                                                const QHash<const LayoutSegment*, bool>* removal) const
{
    QVector<QPointF> points;
    const QLineF probe = line.length() < kReach ? WithLength(line, 2.0) : line;
    for (const LayoutSegment* t : SegmentsNear(LineBox(line, kSnap * 2))) {
        if (t == excluded || t->deleted || (removal && removal->contains(t)))
            continue;
        if (LinesColinear(t->line, probe))
            continue;
        QPointF x;
        if (line.intersects(Lengthened(t->line, kSnap), &x) != QLineF::BoundedIntersection)
            continue;
        if (Near(x, line.p1(), kSnap) || Near(x, line.p2(), kSnap))
            continue;
        bool known = false;
        for (const QPointF& p : points) {
            if (Near(p, x, kEqual)) {
                known = true;
                break;
            }
        }
        if (!known)
            points.append(x);
    }
    return points;
}

void DielineLayout::SplitCrossingSegments()
{
    const QString status = Text("Splitting Line: ( %1 of %2). Please Wait...");
    QHash<const LayoutSegment*, bool> removal;
    QVector<LayoutSegment*> removalList;
    for (int i = 0; i < layoutSegments.size(); ++i) {
        LayoutSegment* s = layoutSegments[i];
        if (s->deleted)
            continue;
        Status(status.arg(i + 1).arg(layoutSegments.size()));
        QVector<QPointF> points = FindSplitPoints(s->line, s, &removal);
        if (points.isEmpty())
            continue;
        // Cut in order along the segment, so that the pieces lie end to end.
        const QLineF line = s->line;
        const QPointF d = line.p2() - line.p1();
        std::stable_sort(points.begin(), points.end(), [&](const QPointF& a, const QPointF& b) {
            return QPointF::dotProduct(a - line.p1(), d) < QPointF::dotProduct(b - line.p1(), d);
        });
        QVector<QPointF> chain{line.p1()};
        chain += points;
        chain.append(line.p2());
        if (!removal.contains(s)) {
            removal.insert(s, true);
            removalList.append(s);
        }
        const int kind = s->lineKind;
        const quint32 source = s->sourceEdgeID;
        for (int k = 1; k < chain.size(); ++k) {
            const QLineF piece(chain[k - 1], chain[k]);
            if (piece.length() > kSnap)
                AddLayoutSegment(piece, kind, source);
        }
    }
    RemoveSegments(removalList);
}

void DielineLayout::JoinLooseEnds()
{
    for (int i = 0; i < layoutVertices.size(); ++i) {
        LayoutVertex* v = layoutVertices[i];
        if (v->deleted || v->segments.size() >= 2)
            continue;
        if (v->segments.isEmpty()) {
            v->handled = true;
            continue;
        }
        LayoutSegment* s = v->segments.first();
        LayoutVertex* w = nullptr;
        const float d = NearestVertex(v, s, &w);
        QLineF l = Near(s->line.p2(), v->pos, kEqual) ? s->line : QLineF(s->line.p2(), s->line.p1());
        const QPointF otherEnd = l.p1();
        if (l.length() > 0.0)
            l.setLength(l.length() + kReach);
        const QVector<QPointF> points = FindSplitPoints(l, s, nullptr);
        if (points.isEmpty()) {
            if (d >= float(kReach) || !w) {
                s->dangling = true;
                v->handled = true;
                continue;
            }
            const LayoutVertex* o = OtherEndVertex(v, s);
            if (SegmentExists(QLineF(o ? o->pos : otherEnd, w->pos))) {
                s->dangling = true;
                v->handled = true;
            } else {
                MergeVertex(v, w);
            }
            continue;
        }
        QPointF x = points.first();
        float best = float(Distance(x, v->pos));
        for (const QPointF& p : points) {
            const float dp = float(Distance(p, v->pos));
            if (dp < best) {
                best = dp;
                x = p;
            }
        }
        if (best >= float(kReach)) {
            s->dangling = true;
            v->handled = true;
            continue;
        }
        QVector<LayoutSegment*> meeting;
        for (LayoutSegment* t : SegmentsNear(LineBox(l, kSnap * 2))) {
            if (t == s || t->deleted)
                continue;
            QPointF c;
            if (l.intersects(Lengthened(t->line, kSnap), &c) == QLineF::BoundedIntersection && Near(c, x, kEqual))
                meeting.append(t);
        }
        MoveVertex(v, x);
        for (LayoutSegment* t : meeting) {
            if (t->deleted)
                continue;
            const QLineF tl = t->line;
            if (Near(x, tl.p1(), kSnap) || Near(x, tl.p2(), kSnap)) {
                const QPointF end = Near(x, tl.p1(), kSnap) ? tl.p1() : tl.p2();
                LayoutVertex* u = FindVertexNear(end, v);
                if (u && !u->deleted)
                    MergeVertex(v, u);
                else
                    MoveVertex(v, end);
            } else {
                SplitSegmentAt(t, x);
            }
        }
    }
    PurgeDeleted();
}

void DielineLayout::RemoveDuplicateSegments()
{
    for (LayoutSegment* a : layoutSegments) {
        if (a->deleted || a->dangling)
            continue;
        for (LayoutSegment* b : SegmentsNear(LineBox(a->line, kSnap))) {
            if (b->id <= a->id || b->deleted || b->dangling || !SameLine(a->line, b->line, kEqual))
                continue;
            a->deleted = true;
            if (a->lineKind == LayoutSegment::KindOuter)
                b->lineKind = LayoutSegment::KindOuter;
            break;
        }
    }
    PurgeDeleted();
}

bool DielineLayout::MarkOuterSegments(const QRectF& r)
{
    const QPointF c = r.center();
    const QLineF ray(c.x() - 1000000.0, c.y(), c.x() + 1000000.0, c.y());
    LayoutSegment* start = nullptr;
    float bestX = float(r.x() + r.width() + 100.0);
    QPointF p;
    for (LayoutSegment* s : layoutSegments) {
        if (s->deleted || s->dangling)
            continue;
        QPointF x;
        if (s->line.intersects(ray, &x) != QLineF::BoundedIntersection)
            continue;
        if (float(x.x()) < bestX) {
            bestX = float(x.x());
            start = s;
            p = x;
        }
    }
    if (!start)
        return false;
    start->lineKind = LayoutSegment::KindOuter;
    const QLineF toLeft(p, QPointF(-1000000.0, c.y()));
    float a1 = float(toLeft.angleTo(QLineF(p, start->line.p1())));
    float a2 = float(toLeft.angleTo(QLineF(p, start->line.p2())));
    // A ray through an end of the segment has no direction towards that end: it lies opposite
    // the other end (otherwise the walk would set off inwards).
    if (Near(p, start->line.p1(), kEqual))
        a1 = 360.0f - a2;
    else if (Near(p, start->line.p2(), kEqual))
        a2 = 360.0f - a1;
    LayoutVertex* v = FindVertexNear(a1 < a2 ? start->line.p2() : start->line.p1());
    LayoutSegment* s = start;
    for (int count = 0; v && count < layoutSegments.size(); ++count) {
        LayoutVertex* nextVertex = nullptr;
        LayoutSegment* nextSegment = nullptr;
        if (!NextOuterSegment(v, s, &nextVertex, &nextSegment) || !nextVertex || !nextSegment)
            break;
        nextSegment->lineKind = LayoutSegment::KindOuter;
        s = nextSegment;
        v = nextVertex;
        if (s == start)
            break;
    }
    return s == start;
}

bool DielineLayout::NextOuterSegment(LayoutVertex* vertex, LayoutSegment* segment, LayoutVertex** nextVertex,
                                     LayoutSegment** nextSegment) const
{
    *nextVertex = nullptr;
    *nextSegment = nullptr;
    if (vertex->segments.size() < 2)
        return false;
    if (vertex->segments.size() == 2) {
        *nextSegment = OtherLiveSegment(vertex, segment);
        *nextVertex = OtherEndVertex(vertex, *nextSegment);
        return true;
    }
    const LayoutVertex* back = OtherEndVertex(vertex, segment);
    float best = 0.0f;
    for (LayoutSegment* t : LiveSegments(vertex)) {
        if (t == segment)
            continue;
        LayoutVertex* ahead = OtherEndVertex(vertex, t);
        if (!back || !ahead)
            continue;
        const float angle = float(QLineF(vertex->pos, back->pos).angleTo(QLineF(vertex->pos, ahead->pos)));
        if (angle > best) {
            best = angle;
            *nextSegment = t;
            *nextVertex = ahead;
        }
    }
    return true;
}

void DielineLayout::JoinInsideVertices()
{
    auto holdsOuter = [](const LayoutVertex* v) {
        for (const LayoutSegment* s : v->segments) {
            if (s->lineKind == LayoutSegment::KindOuter)
                return true;
        }
        return false;
    };
    QVector<QPair<LayoutVertex*, LayoutVertex*>> pairs;
    for (LayoutVertex* v : layoutVertices) {
        if (v->handled || v->deleted || holdsOuter(v))
            continue;
        bool shortLink = false;
        for (const LayoutSegment* s : v->segments) {
            const LayoutVertex* o = OtherEndVertex(v, s);
            if (s->line.length() <= kReach && o && holdsOuter(o))
                shortLink = true;
        }
        if (shortLink)
            continue;
        LayoutVertex* chosen = nullptr;
        double best = 0.0;
        for (LayoutVertex* w : VerticesNear(v->pos, kReach)) {
            if (w == v || w->handled || w->deleted || !holdsOuter(w))
                continue;
            const double d = Distance(v->pos, w->pos);
            if (!chosen || d < best) {
                chosen = w;
                best = d;
            }
        }
        if (chosen)
            pairs.append(qMakePair(v, chosen));
    }
    for (const auto& pair : pairs)
        MergeVertex(pair.first, pair.second);
}

void DielineLayout::RemoveMicroSegments()
{
    for (LayoutSegment* s : layoutSegments) {
        if (s->line.length() < 0.001)
            s->deleted = true;
    }
    PurgeDeleted();
}

void DielineLayout::MarkOpenEnds()
{
    markers.clear();
    for (LayoutVertex* v : layoutVertices) {
        if (v->segments.isEmpty())
            continue;
        const QVector<LayoutSegment*> live = LiveSegments(v);
        if (live.size() == 1) {
            markers.append(Marker{1, 2, 1, live.first(), v});
        } else if (live.isEmpty() && v->segments.size() == 1) {
            LayoutSegment* s = v->segments.first();
            const LayoutVertex* w = SegmentOtherVertex(v, s);
            if (w && !LiveSegments(w).isEmpty())
                markers.append(Marker{1, 2, 1, nullptr, v});
            else
                markers.append(Marker{2, 1, 3, s, v});
        }
    }
}

QVector<CartonEdgeItem*> DielineLayout::CreateEditedEdges(const QVector<CartonEdgeItem*>& sources) const
{
    QHash<quint32, int> sourcePosition;
    for (int i = 0; i < sources.size(); ++i)
        sourcePosition.insert(sources[i]->iD, i);
    QVector<CartonEdgeItem*> out;
    QHash<int, QVector<int>> pieces; // source position -> positions of its fold pieces
    for (const LayoutSegment* s : layoutSegments) {
        if (s->deleted)
            continue;
        int type = CartonEdgeItem::EdgeNone;
        if (s->lineKind == LayoutSegment::KindBridge)
            type = CartonEdgeItem::EdgeBridge;
        else if (s->lineKind == LayoutSegment::KindFold)
            type = CartonEdgeItem::EdgeFold;
        else if (s->lineKind == LayoutSegment::KindCrush)
            type = CartonEdgeItem::EdgeCrushFold;
        CartonEdgeItem* edge = AddEdge(out, {s->line}, CartonEdgeItem::PathLine, type);
        edge->index = quint32(s->id);
        edge->sourceLineID = s->id;
        const LayoutVertex* a = FindVertexNear(s->line.p1());
        const LayoutVertex* b = FindVertexNear(s->line.p2());
        edge->startPointID = a ? a->id : -1;
        edge->endPointID = b ? b->id : -1;
        edge->dontUseInFace = s->dangling;
        if (s->lineKind == LayoutSegment::KindOuter) {
            edge->isOutsideEdge = true;
            edge->isCutOutEdge = edge->isInsideEdge = false;
            edge->edgeType = CartonEdgeItem::EdgeCut;
        }
        if (edge->edgeType == CartonEdgeItem::EdgeNone)
            edge->edgeType = CartonEdgeItem::EdgeCut;
        const int from = sourcePosition.value(s->sourceEdgeID, -1);
        if (from >= 0 && IsFoldType(edge->edgeType) && IsFoldType(sources[from]->edgeType)) {
            edge->foldAngle = sources[from]->foldAngle;
            pieces[from].append(out.size() - 1);
        }
    }
    // A fold whose first line is one recorded with an angle takes that angle.
    for (CartonEdgeItem* edge : out) {
        if (!IsFoldType(edge->edgeType) || edge->foldAngle != 0.0f)
            continue;
        for (const auto& recorded : m_foldAngles) {
            const QLineF& line = edge->edgeLines.first();
            if (Near(line.p1(), recorded.first.p1(), kEqual) && Near(line.p2(), recorded.first.p2(), kEqual))
                edge->foldAngle = recorded.second;
        }
    }
    // Link groups name the pieces of their former members.
    for (int i = 0; i < sources.size(); ++i) {
        const CartonEdgeItem* source = sources[i];
        if (!source->linkFold || !pieces.contains(i))
            continue;
        QVector<int> group;
        for (int member : source->linkEdges) {
            if (member >= 0 && member < sources.size())
                group += pieces.value(member);
        }
        std::sort(group.begin(), group.end());
        group.erase(std::unique(group.begin(), group.end()), group.end());
        for (int position : pieces.value(i)) {
            out[position]->linkFold = true;
            out[position]->linkEdges = group;
        }
    }
    return out;
}

void DielineLayout::Build(QVector<CartonEdgeItem*>& edges)
{
    markers.clear();
    m_foldAngles.clear();
    for (const CartonEdgeItem* edge : edges) {
        if (IsFoldType(edge->edgeType) && edge->foldAngle != 0.0f && !edge->edgeLines.isEmpty())
            m_foldAngles.append(qMakePair(edge->edgeLines.first(), edge->foldAngle));
    }
    m_statusTimer.invalidate();
    Status(Text("Building Carton Layout. Please Wait..."), true);
    RemoveZeroLengthLines(edges);
    SplitCurvesAtCorners(edges);
    RemoveZeroLengthLines(edges);
    MergeTinyCurveSegments(edges);
    BuildLineGraph(edges);
    CleanUpSegments();
    const QRectF bounds = EdgesBounds(edges);
    Status(QString());
    Status(Text("Remove Colinear and Duplicate Lines. Please Wait..."));
    RemoveColinearOverlaps();
    Status(Text("Splitting Lines. Please Wait..."));
    SplitCrossingSegments();
    Status(Text("Cleaning Up. Please Wait..."));
    CleanUpSegments();
    Status(Text("Joining Loose Ends. Please Wait..."));
    JoinLooseEnds();
    Status(Text("Remove Duplicate Lines. Please Wait..."));
    CleanUpSegments();
    RemoveDuplicateSegments();
    Status(Text("Detecting Outside Edges. Please Wait..."));
    MarkOuterSegments(bounds);
    Status(Text("Joining Inside Edges. Please Wait..."));
    JoinInsideVertices();
    Status(Text("Remove Duplicate Lines. Please Wait..."));
    RemoveDuplicateSegments();
    Status(Text("Cleaning Up. Please Wait..."));
    RemoveMicroSegments();
    MarkOpenEnds();
    Status(Text("Creating Edited Edges. Please Wait..."));
    const QVector<CartonEdgeItem*> rebuilt = CreateEditedEdges(edges);
    qDeleteAll(edges);
    edges = rebuilt;
    Status(QString(), true);
}

} // namespace ka

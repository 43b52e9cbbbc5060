#include "carton/engine/DielineOutline.h"

#include "carton/records/CartonEdge.h"
#include "geometry/DxfImporter.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ka {

namespace {

constexpr int kMaxOutlinePieces = 20000;

QString OutlineText(const char* text)
{
    return QCoreApplication::translate("ka::DielineOutline", text);
}

// Colour classes of a group: "full" channels are 193 or more, "empty" ones 9 or less.
bool OutlineFull(int c) { return c >= 193; }
bool OutlineEmpty(int c) { return c <= 9; }
bool IsOutlineRed(const QColor& c) { return OutlineFull(c.red()) && OutlineEmpty(c.green()) && OutlineEmpty(c.blue()); }
bool IsOutlineGreen(const QColor& c) { return OutlineEmpty(c.red()) && OutlineFull(c.green()) && OutlineEmpty(c.blue()); }
bool IsOutlineBlue(const QColor& c) { return OutlineEmpty(c.red()) && OutlineEmpty(c.green()) && OutlineFull(c.blue()); }
bool IsOutlineMagenta(const QColor& c) { return OutlineFull(c.red()) && OutlineEmpty(c.green()) && OutlineFull(c.blue()); }

bool OutlineSamePoint(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
}

// Twice the signed area of the triangle p, q, r.
float OutlineArea(const QVector2D& p, const QVector2D& q, const QVector2D& r)
{
    return (p.x() - r.x()) * (q.y() - r.y()) - (p.y() - r.y()) * (q.x() - r.x());
}

// Strict crossing of A-B with C-D: touching, collinear and end-point contacts do not count.
bool OutlineCross(const QVector2D& a, const QVector2D& b, const QVector2D& c, const QVector2D& d, QVector2D& at)
{
    const float a1 = OutlineArea(a, b, d);
    const float a2 = OutlineArea(a, b, c);
    if (!(a1 * a2 < 0.0f))
        return false;
    const float a3 = OutlineArea(c, d, a);
    const float a4 = a3 + a2 - a1;
    if (!(a3 * a4 < 0.0f))
        return false;
    const float t = a3 / (a3 - a4);
    at = a + t * (b - a);
    return true;
}

QVector<QLineF> OutlineReversed(const QVector<QLineF>& segments)
{
    QVector<QLineF> result;
    result.reserve(segments.size());
    for (int i = segments.size() - 1; i >= 0; --i)
        result.append(QLineF(segments[i].p2(), segments[i].p1()));
    return result;
}

// The chaining check, then the removal of empty segments, then (when asked) the closure check.
bool CleanOutlineGroup(DielineOutline::SegmentGroup& group, bool closure)
{
    QVector<QLineF>& s = group.segments;
    for (int i = 0; i + 1 < s.size(); ++i) {
        if (!OutlineSamePoint(s[i].p2(), s[i + 1].p1()))
            return false;
    }
    s.erase(std::remove_if(s.begin(), s.end(), [](const QLineF& l) { return OutlineSamePoint(l.p1(), l.p2()); }),
            s.end());
    if (closure && !s.isEmpty() && !OutlineSamePoint(s.first().p1(), s.last().p2()))
        return false;
    return true;
}

QVector<QVector2D> OutlineGroupPoints(const DielineOutline::SegmentGroup& group)
{
    QVector<QVector2D> points;
    if (group.segments.isEmpty())
        return points;
    points.reserve(group.segments.size() + 1);
    points.append(QVector2D(group.segments.first().p1()));
    for (const QLineF& l : group.segments)
        points.append(QVector2D(l.p2()));
    return points;
}

void OutlineMove(QVector<QVector2D>& list, const QVector2D& by)
{
    for (QVector2D& p : list)
        p += by;
}

} // namespace

DielineOutline::DielineOutline() = default;
DielineOutline::DielineOutline(const DielineOutline& other) = default;
DielineOutline& DielineOutline::operator=(const DielineOutline& other) = default;
DielineOutline::~DielineOutline() = default;

DielineOutline::DielineOutline(const QString& path, int mode)
{
    bool dxf = mode == ReadDxf;
    if (mode == ReadBySuffix) {
        const QString suffix = QFileInfo(path).suffix();
        dxf = suffix.compare(QLatin1String("dxf"), Qt::CaseInsensitive) == 0 ||
              suffix.compare(QLatin1String("ssc"), Qt::CaseInsensitive) == 0;
    }
    if (dxf)
        ReadDxfOutline(path);
    else
        ReadPointFile(path);

    if (mainOutline.isEmpty()) {
        // Whatever a reader gathered besides the outline is no outline either.
        const QString why = m_loadError.isEmpty() ? OutlineText("No outline found in %1").arg(path) : m_loadError;
        *this = DielineOutline();
        m_loadError = why;
        return;
    }
    Normalise();
    LowerSecondLine();
    MeasureFeatureDepth();
}

void DielineOutline::ReadPointFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = OutlineText("Unable to open outline file %1").arg(path);
        return;
    }
    const qint64 size = file.size();
    QDataStream in(&file);
    quint32 count = 0;
    in >> count;
    // Every point takes 16 bytes: a count the file cannot hold is damage, not a reason to allocate.
    if (in.status() != QDataStream::Ok || size < 4 || qint64(count) > (size - 4) / 16) {
        m_loadError = OutlineText("The outline file %1 is damaged").arg(path);
        return;
    }
    QVector<QVector2D> points;
    points.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        double x = 0.0, y = 0.0;
        in >> x >> y;
        // Points beyond single precision would turn every placement into infinities.
        const bool finite = std::isfinite(float(x)) && std::isfinite(float(y));
        if (in.status() != QDataStream::Ok || !finite) {
            m_loadError = OutlineText("The outline file %1 is damaged").arg(path);
            return;
        }
        const QVector2D p{float(x), float(y)};
        if (points.isEmpty() || points.last().x() != p.x() || points.last().y() != p.y())
            points.append(p);
    }
    mainOutline = points;
}

void DielineOutline::ReadDxfOutline(const QString& path)
{
    QVector<SegmentGroup> items;
    try {
        DxfImporter importer;
        importer.ReadFile(path, true, false, nullptr);
        for (const std::unique_ptr<CartonEdge>& edge : importer.CreateEdges(1.0f)) {
            if (!edge->edgeLines.isEmpty())
                items.append(SegmentGroup{edge->colour, edge->edgeLines});
        }
    } catch (const Exception& e) {
        m_loadError = e.Message();
        return;
    }
    if (items.isEmpty())
        return;
    // Joining compares every piece with every other: a seam outline has a few hundred pieces, and
    // a drawing with very many is no outline but would stall the program for minutes.
    if (items.size() > kMaxOutlinePieces) {
        m_loadError = OutlineText("The drawing %1 has too many lines for an outline").arg(path);
        return;
    }

    QVector<SegmentGroup> groups = JoinSegments(items, 0.01f);
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const SegmentGroup& g) {
                                    return std::none_of(g.segments.begin(), g.segments.end(),
                                                        [](const QLineF& l) { return l.length() > 0.0; });
                                }),
                 groups.end());
    if (groups.isEmpty())
        return;
    const bool several = groups.size() > 1;
    for (SegmentGroup& g : groups)
        CleanOutlineGroup(g, several && IsOutlineBlue(g.colour)); // unchained or open pieces are kept as they are

    int outlineGroup = several ? -1 : 0;
    for (int i = 0; several && i < groups.size() && outlineGroup < 0; ++i) {
        if (IsOutlineRed(groups[i].colour))
            outlineGroup = i;
    }
    if (outlineGroup < 0) {
        m_loadError = OutlineText("The drawing %1 has no red outline").arg(path);
        return;
    }
    mainOutline = OutlineGroupPoints(groups[outlineGroup]);

    if (several) {
        for (const SegmentGroup& g : groups) {
            if (IsOutlineGreen(g.colour)) {
                secondLine = OutlineGroupPoints(g);
                break;
            }
        }
    }
    QVector<const SegmentGroup*> magenta;
    for (const SegmentGroup& g : groups) {
        if (IsOutlineBlue(g.colour)) {
            features.append(OutlineGroupPoints(g));
            OrientFeature(features.last());
        }
        if (IsOutlineMagenta(g.colour))
            magenta.append(&g);
    }
    if (magenta.size() >= 2) {
        bool found = false;
        for (const QLineF& a : magenta[0]->segments) {
            for (const QLineF& b : magenta[1]->segments) {
                QPointF at;
                if (a.intersects(b, &at) == QLineF::BoundedIntersection) {
                    referencePoint = QVector2D(at);
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
        // Lines that do not cross: the middle of the first magenta line stands in.
        if (!found && !magenta[0]->segments.isEmpty()) {
            const QLineF& l = magenta[0]->segments.first();
            referencePoint = QVector2D((l.p1() + l.p2()) / 2.0);
        }
    }
    for (QVector<QVector2D>& f : features)
        OutlineMove(f, -referencePoint);
}

QVector<DielineOutline::SegmentGroup> DielineOutline::JoinSegments(QVector<SegmentGroup> items, float tolerance)
{
    // Each group grows from the first piece left by the nearest end of a piece of its colour, as
    // long as one lies within the tolerance (the nearest first; on a tie the earlier piece, then
    // its start before its end, and the group's start before its end). The ends are found through a
    // grid of cells the tolerance wide (two cells each way cover any rounding), so a drawing of
    // many pieces joins in about linear time.
    const float limit = tolerance * tolerance;
    const double cell = tolerance > 0.0f ? double(tolerance) : 1.0;
    using Key = std::pair<qint64, qint64>;
    const auto keyOf = [cell](const QPointF& p, qint64 dx, qint64 dy) {
        const auto index = [cell](double v) { return qint64(std::floor(std::clamp(v / cell, -1e15, 1e15))); };
        return Key{index(p.x()) + dx, index(p.y()) + dy};
    };
    const auto finite = [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    std::map<Key, std::vector<int>> ends; // cell -> pieces with an end in it (each piece once per cell)
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].segments.isEmpty())
            continue;
        for (const QPointF& end : {items[i].segments.first().p1(), items[i].segments.last().p2()}) {
            if (!finite(end))
                continue; // an end that is not a number joins nothing
            std::vector<int>& at = ends[keyOf(end, 0, 0)];
            if (at.empty() || at.back() != i)
                at.push_back(i);
        }
    }
    std::vector<bool> taken(size_t(items.size()), false);

    QVector<SegmentGroup> result;
    for (int first = 0; first < items.size(); ++first) {
        if (taken[size_t(first)])
            continue;
        taken[size_t(first)] = true;
        if (items[first].segments.isEmpty())
            continue;
        const QColor colour = items[first].colour;
        // The pieces in order; reversed ones already turned.
        std::deque<QVector<QLineF>> pieces{items[first].segments};
        for (;;) {
            const QPointF groupStart = pieces.front().first().p1();
            const QPointF groupEnd = pieces.back().last().p2();
            float best = std::numeric_limits<float>::max();
            int bestItem = -1;
            int bestCase = -1;
            std::vector<int> candidates;
            for (const QPointF& end : {groupStart, groupEnd}) {
                if (!finite(end))
                    continue;
                for (qint64 dx = -2; dx <= 2; ++dx) {
                    for (qint64 dy = -2; dy <= 2; ++dy) {
                        const auto found = ends.find(keyOf(end, dx, dy));
                        if (found != ends.end())
                            candidates.insert(candidates.end(), found->second.begin(), found->second.end());
                    }
                }
            }
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            for (const int i : candidates) {
                if (taken[size_t(i)] || items[i].colour != colour)
                    continue;
                const QPointF itemStart = items[i].segments.first().p1();
                const QPointF itemEnd = items[i].segments.last().p2();
                const QPointF pairs[4][2] = {
                    {itemStart, groupStart}, {itemEnd, groupStart}, {itemStart, groupEnd}, {itemEnd, groupEnd}};
                for (int k = 0; k < 4; ++k) {
                    const double dx = pairs[k][0].x() - pairs[k][1].x();
                    const double dy = pairs[k][0].y() - pairs[k][1].y();
                    const float d = float(dx * dx + dy * dy);
                    if (d < best) {
                        best = d;
                        bestItem = i;
                        bestCase = k;
                    }
                }
            }
            if (bestItem < 0 || !(best < limit))
                break;
            taken[size_t(bestItem)] = true;
            const QVector<QLineF>& piece = items[bestItem].segments;
            switch (bestCase) {
            case 0: pieces.push_front(OutlineReversed(piece)); break;
            case 1: pieces.push_front(piece); break;
            case 2: pieces.push_back(piece); break;
            default: pieces.push_back(OutlineReversed(piece)); break;
            }
        }
        SegmentGroup group{colour, {}};
        for (const QVector<QLineF>& piece : pieces)
            group.segments += piece;
        result.append(group);
    }
    return result;
}

void DielineOutline::OrientFeature(QVector<QVector2D>& feature)
{
    const int n = feature.size();
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const QVector2D& a = feature[i];
        const QVector2D& b = feature[(i + 1) % n];
        sum += (a.x() + b.x()) * (a.y() - b.y());
    }
    if (sum < 0.0f)
        std::reverse(feature.begin(), feature.end());
}

void DielineOutline::Normalise()
{
    for (QVector<QVector2D>* list : {&mainOutline, &secondLine}) {
        if (!list->isEmpty() && list->first().x() > list->last().x())
            std::reverse(list->begin(), list->end());
    }
    const QVector2D p0 = mainOutline.first();
    OutlineMove(mainOutline, -p0);
    OutlineMove(secondLine, -p0);
    if (!features.isEmpty())
        referencePoint -= p0;

    float m = 0.0f;
    for (const QVector2D& p : mainOutline) {
        if (std::abs(p.y()) > std::abs(m))
            m = p.y();
    }
    if (m < 0.0f) {
        for (QVector<QVector2D>* list : {&mainOutline, &secondLine}) {
            for (QVector2D& p : *list)
                p.setY(-p.y());
        }
        if (!features.isEmpty()) {
            for (QVector<QVector2D>& f : features) {
                for (QVector2D& p : f)
                    p.setY(-p.y());
                std::reverse(f.begin(), f.end());
            }
            referencePoint.setY(-referencePoint.y());
        }
    }
    maxX = maxY = 0.0f;
    for (const QVector2D& p : mainOutline) {
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
}

void DielineOutline::LowerSecondLine()
{
    if (secondLine.isEmpty())
        return;
    float dmin = std::numeric_limits<float>::infinity();
    for (const QVector2D& p : mainOutline) {
        const QVector2D up = p + QVector2D(0.0f, 100.0f);
        for (int i = 0; i + 1 < secondLine.size(); ++i) {
            QVector2D at;
            if (OutlineCross(p, up, secondLine[i], secondLine[i + 1], at))
                dmin = std::min(dmin, (at - p).length());
        }
    }
    float lowest = secondLine.first().y();
    for (const QVector2D& p : secondLine)
        lowest = std::min(lowest, p.y());
    float highest = mainOutline.first().y();
    for (const QVector2D& p : mainOutline)
        highest = std::max(highest, p.y());
    const float g = std::min(std::abs(lowest - highest), dmin);
    if (g > 0.0f) {
        for (QVector2D& p : secondLine)
            p.setY(p.y() - g);
    }
    baseOffset = g;
}

void DielineOutline::MeasureFeatureDepth()
{
    if (features.isEmpty() || mainOutline.size() < 2)
        return;
    const QVector2D r = referencePoint;
    float ymin = mainOutline.first().y();
    for (const QVector2D& p : mainOutline)
        ymin = std::min(ymin, p.y());
    const QVector2D down(r.x(), ymin - 10.0f);
    for (int i = 0; i + 1 < mainOutline.size(); ++i) {
        const QVector2D& a = mainOutline[i];
        const QVector2D& b = mainOutline[i + 1];
        if (!(a.x() <= r.x() && b.x() >= r.x()))
            continue;
        QVector2D at;
        if (OutlineCross(a, b, r, down, at)) {
            featureDepth = r.y() - at.y();
            return;
        }
    }
}

float DielineOutline::BaseOffset() const
{
    return baseOffset;
}

float DielineOutline::EndHeight(float width, int atEnd) const
{
    if (!Placeable())
        return 0.0f;
    const float s = width / maxX;
    const float y = atEnd == 0 ? mainOutline.first().y() : mainOutline.last().y();
    return s * maxY - s * y;
}

QVector<QVector2D> DielineOutline::PlaceOutline(const QVector<QVector2D>& list, float width, const QVector2D& anchor,
                                                int reverse, int flip, QVector2D* offset) const
{
    QVector<QVector2D> placed;
    if (list.isEmpty() || !Placeable())
        return placed;
    const float s = width / maxX;
    placed.reserve(list.size());
    for (const QVector2D& p : list)
        placed.append(p * s);
    if (reverse)
        std::reverse(placed.begin(), placed.end());
    if (flip) {
        for (QVector2D& p : placed)
            p.setY(-p.y());
    }
    const QVector2D by = anchor - placed.first();
    OutlineMove(placed, by);
    placed.first() = anchor; // exactly, whatever the rounding of the move
    if (offset)
        *offset = by;
    return placed;
}

QVector<QVector2D> DielineOutline::PlacedSecondLine(float width, float distance, const QVector2D& anchor, int reverse,
                                                    int flip) const
{
    if (secondLine.isEmpty())
        return OffsetOutline(mainOutline, width, distance, anchor, reverse, flip);
    if (!Placeable())
        return {};
    const float s = width / maxX;
    const QVector2D d = reverse ? -(secondLine.last() - mainOutline.last()) : secondLine.first() - mainOutline.first();
    QVector<QVector2D> placed = PlaceOutline(secondLine, width, anchor + s * d, reverse, flip);
    OutlineMove(placed, QVector2D(0.0f, flip ? -distance : distance));
    return placed;
}

QVector<QVector2D> DielineOutline::OffsetOutline(const QVector<QVector2D>& list, float width, float distance,
                                                 const QVector2D& anchor, int reverse, int flip) const
{
    const QVector<QVector2D> placed = PlaceOutline(list, width, anchor, reverse, flip);
    const int n = placed.size();
    QVector<QVector2D> result;
    result.reserve(n);
    for (int i = 0; i < n; ++i) {
        QVector2D normal(0.0f, 1.0f); // a single point has no direction: it moves straight up
        if (n >= 2 && i == 0) {
            const QVector2D a = (placed[1] - placed[0]).normalized();
            normal = QVector2D(-a.y(), a.x());
        } else if (n >= 2 && i == n - 1) {
            const QVector2D b = (placed[n - 2] - placed[n - 1]).normalized();
            normal = QVector2D(b.y(), -b.x());
        } else if (n >= 2) {
            const QVector2D u = (placed[i - 1] - placed[i]).normalized();
            const QVector2D w = (placed[i + 1] - placed[i]).normalized();
            const QVector2D left(u.y(), -u.x());
            const QVector2D sum = u + w;
            if (sum.length() == 0.0f) {
                normal = left;
            } else {
                normal = sum.normalized();
                if (QVector2D::dotProduct(normal, left) < 0.0f)
                    normal = -normal;
            }
        }
        result.append(placed[i] + distance * normal);
    }
    return result;
}

QVector<QLineF> DielineOutline::PlacedOutlineSegments(float width, const QPointF& anchor, int reverse, int flip) const
{
    return ToSegments(PlaceOutline(mainOutline, width, QVector2D(anchor), reverse, flip));
}

QVector<QLineF> DielineOutline::PlacedPoints(float width, float distance, const QPointF& anchor, int reverse,
                                             int flip) const
{
    return ToSegments(PlacedSecondLine(width, distance, QVector2D(anchor), reverse, flip));
}

QVector<QVector<QVector2D>> DielineOutline::PlacedFeatures(float width, float distance, const QPointF& anchor,
                                                           int reverse, int flip) const
{
    QVector<QVector<QVector2D>> result;
    if (features.isEmpty() || distance < baseOffset || !Placeable())
        return result;
    QVector2D o;
    const QVector<QVector2D> placed = PlaceOutline(mainOutline, width, QVector2D(anchor), reverse, flip, &o);
    const float s = width / maxX;
    QVector2D r = o + QVector2D(s * referencePoint.x(), flip ? -s * referencePoint.y() : s * referencePoint.y());
    const QVector2D far(r.x(), flip ? r.y() + 100000.0f : r.y() - 100000.0f);
    for (int i = 0; i + 1 < placed.size(); ++i) {
        const QVector2D& a = placed[i];
        const QVector2D& b = placed[i + 1];
        const bool spans = flip ? (a.x() >= r.x() && b.x() <= r.x()) : (a.x() <= r.x() && b.x() >= r.x());
        if (!spans)
            continue;
        QVector2D at;
        if (OutlineCross(a, b, r, far, at)) {
            r.setY(flip ? at.y() - featureDepth : at.y() + featureDepth);
            break;
        }
    }
    for (QVector<QVector2D> f : features) {
        OutlineMove(f, r);
        result.append(f);
    }
    return result;
}

QVector<QLineF> DielineOutline::ToSegments(const QVector<QVector2D>& points)
{
    QVector<QLineF> lines;
    for (int i = 0; i + 1 < points.size(); ++i)
        lines.append(QLineF(points[i].toPointF(), points[i + 1].toPointF()));
    return lines;
}

} // namespace ka

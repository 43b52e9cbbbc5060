#include "carton/editor/CartonTemplate.h"

#include "carton/editor/CartonEdgeItem.h"
#include "dialogs/prompt/Prompt.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

// Curved folds in the carton template: recognising selected lines as one curve, resampling a
// curve to eleven equal segments, and giving curves, curved faces and fold angles back after the
// clean-up has rebuilt the edges.

namespace ka {

namespace {

bool CurveNear(const QPointF& a, const QPointF& b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

bool CurveSameLine(const QLineF& a, const QLineF& b, double tolerance)
{
    return CurveNear(a.p1(), b.p1(), tolerance) && CurveNear(a.p2(), b.p2(), tolerance);
}

} // namespace

bool CartonTemplate::IsCurve(const QVector<CartonEdgeItem*>& edges, const QVector<int>& positions)
{
    if (edges.size() < 2 || edges.size() != positions.size())
        return false;
    QVector<QLineF> chain{QLineF(edges[0]->StartPoint(), edges[0]->EndPoint())};
    QVector<bool> used(edges.size(), false);
    used[0] = true;
    bool attached = true;
    while (attached) {
        attached = false;
        for (int i = 0; i < edges.size() && !attached; ++i) {
            if (used[i])
                continue;
            const QLineF c(edges[i]->StartPoint(), edges[i]->EndPoint());
            const QPointF start = chain.first().p1();
            const QPointF end = chain.last().p2();
            attached = true;
            if (CurveNear(c.p1(), end, 1.0))
                chain.append(c);
            else if (CurveNear(c.p2(), end, 1.0))
                chain.append(QLineF(c.p2(), c.p1()));
            else if (CurveNear(c.p2(), start, 1.0))
                chain.prepend(c);
            else if (CurveNear(c.p1(), start, 1.0))
                chain.prepend(QLineF(c.p2(), c.p1()));
            else
                attached = false;
            used[i] = attached;
        }
    }
    if (used.contains(false) || chain.size() < 3)
        return false;
    QVector<QPointF> points{chain.first().p1()};
    for (const QLineF& c : chain)
        points.append(c.p2());
    if (points.size() < 4)
        return false;
    QLineF d(points.first(), points.last());
    const double length = d.length();
    bool bulges = length > 0.0;
    if (bulges) {
        const QPointF u = (points.last() - points.first()) / length;
        const QPointF normal(-u.y(), u.x());
        auto distance = [&](const QPointF& p) {
            const QPointF v = p - points.first();
            return std::abs(v.x() * normal.x() + v.y() * normal.y());
        };
        // Rounding must not turn the equal heights of a symmetric bulge into a dip.
        const double slack = 1e-9 * length;
        const int h = points.size() / 2;
        double previous = 0.0;
        for (int i = 1; i <= h && bulges; ++i) {
            const double here = distance(points[i]);
            bulges = here > slack && here >= previous - slack;
            previous = here;
        }
        for (int i = h + 1; i < points.size() && bulges; ++i) {
            const double here = distance(points[i]);
            bulges = here <= previous + slack;
            previous = here;
        }
    }
    if (bulges)
        return true;
    return Prompt::Warning(this, tr("Curve Detection Undecided"),
                           tr("The Automatic Curve Detection return undecided: \n\nAre you specifying the selected "
                              "lines as a curve fold?"),
                           PromptButton::Yes | PromptButton::No) == PromptButton::Yes;
}

void CartonTemplate::ResampleToElevenSegments(CartonEdgeItem* edge)
{
    if (!edge || edge->edgeLines.isEmpty())
        return;
    QPainterPath path(edge->edgeLines.first().p1());
    for (const QLineF& l : edge->edgeLines)
        path.lineTo(l.p2());
    QVector<QPointF> points{edge->edgeLines.first().p1()};
    const float step = 1.0f / 11.0f;
    for (int i = 1; i <= 10; ++i)
        points.append(path.pointAtPercent(qreal(float(i) * step)));
    points.append(edge->edgeLines.last().p2());
    QVector<QLineF> lines;
    for (int i = 0; i + 1 < points.size(); ++i)
        lines.append(QLineF(points[i], points[i + 1]));
    edge->SetEdgeLines(lines);
}

void CartonTemplate::RebuildCurvedFolds(const QVector<QVector<QLineF>>& curves)
{
    for (const QVector<QLineF>& curve : curves) {
        QVector<CartonEdgeItem*> edges;
        QVector<int> positions;
        for (const QLineF& line : curve) {
            for (int i = 0; i < qgdata.size(); ++i) {
                CartonEdgeItem* e = qgdata[i];
                if (e->edgeLines.size() == 1 && CurveSameLine(e->edgeLines[0], line, 1e-12) && !edges.contains(e)) {
                    edges.append(e);
                    positions.append(i);
                }
            }
        }
        if (edges.size() != 11)
            continue;
        // The pieces carry the curve's angle and crush typing; the joined edge keeps both.
        const float angle = edges.first()->foldAngle;
        const int type = edges.first()->edgeType == CartonEdgeItem::EdgeCrushFold ? CartonEdgeItem::EdgeCurvedCrushFold
                                                                               : CartonEdgeItem::EdgeCurvedFold;
        if (!JoinEdges(edges, positions))
            continue;
        CartonEdgeItem* joined = qgdata.last();
        ResampleToElevenSegments(joined);
        joined->edgeType = type;
        joined->SetFoldAngle(angle);
        SetSegmentKind(joined->sourceLineID, type);
    }
}

void CartonTemplate::ReattachCurvedFaces()
{
    QVector<int> gone;
    for (int r = 0; r < curvedFaces.size(); ++r) {
        PCurveFaceData& face = curvedFaces[r];
        auto matching = [this](const QLineF& line) {
            for (int i = 0; i < qgdata.size(); ++i) {
                if (!qgdata[i]->edgeLines.isEmpty() && CurveSameLine(qgdata[i]->edgeLines.first(), line, 0.1))
                    return i;
            }
            return -1;
        };
        const int m = face.edgeLines.isEmpty() || face.edgeLines[0].isEmpty() ? -1 : matching(face.edgeLines[0][0]);
        if (m < 0) {
            gone.append(r);
            continue;
        }
        CartonEdgeItem* master = qgdata[m];
        face.masterEdgeIndex = m;
        if (face.edgeIndexes.isEmpty())
            face.edgeIndexes.resize(1);
        if (face.edgeIDs.isEmpty())
            face.edgeIDs.resize(1);
        if (face.edgeIndexes[0].isEmpty())
            face.edgeIndexes[0].append(m);
        else
            face.edgeIndexes[0][0] = m;
        if (face.edgeIDs[0].isEmpty())
            face.edgeIDs[0].append(master->iD);
        else
            face.edgeIDs[0][0] = master->iD;
        master->curveGroupEdge = true;
        master->curveGroupMaster = true;
        master->groupMasterID = master->iD;
        master->curveGroupPostion = 0;
        if (!face.angles.isEmpty())
            master->SetFoldAngle(face.angles[0]);
        for (int g = 1; g < face.edgeLines.size(); ++g) {
            for (int i = 0; i < face.edgeLines[g].size(); ++i) {
                const int p = matching(face.edgeLines[g][i]);
                if (p < 0)
                    continue;
                CartonEdgeItem* e = qgdata[p];
                e->curveGroupEdge = true;
                e->curveGroupMaster = false;
                e->groupMasterID = master->iD;
                e->curveGroupPostion = g;
                if (g < face.angles.size())
                    e->SetFoldAngle(face.angles[g]);
                if (g < face.edgeIndexes.size() && i < face.edgeIndexes[g].size())
                    face.edgeIndexes[g][i] = p;
                if (g < face.edgeIDs.size() && i < face.edgeIDs[g].size())
                    face.edgeIDs[g][i] = e->iD;
            }
        }
    }
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    for (int r : gone)
        curvedFaces.remove(r);
}

void CartonTemplate::RestoreFoldAngles(const QVector<QLineF>& lines, const QVector<float>& angles)
{
    for (int i = 0; i < lines.size() && i < angles.size(); ++i) {
        for (CartonEdgeItem* e : qgdata) {
            if (e->edgeType >= CartonEdgeItem::EdgeFold && e->edgeType <= CartonEdgeItem::EdgeCurvedCrushFold &&
                !e->edgeLines.isEmpty() && CurveSameLine(e->edgeLines.first(), lines[i], 1e-12))
                e->SetFoldAngle(angles[i]);
        }
    }
}

} // namespace ka

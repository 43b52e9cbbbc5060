/*
 * Keeps a chain of segments and the painter path drawn from it in step, and answers picking
 * questions from points sampled along that path. The setters that change edgeLines end in
 * RebuildPath, which replaces the path and then calls the PathRebuilt hook; code that writes the
 * public edgeLines directly has to call RebuildPath itself. Identities come from one counter
 * shared by the process, which new edges advance and Read can raise. Read and Write carry the
 * stored fields under matching names, and the path is made again after reading.
 */
#include "carton/records/CartonEdge.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// One counter for the whole run: every new edge takes the next value. Edges read back keep their
// stored identity, and the counter moves past it so that later edges never repeat one.
quint32 g_cartonEdgeCounter = 0;

// Picking and rubber-band sampling stop growing here so that an absurdly long edge cannot stall the view.
constexpr qint64 kMaxCartonEdgeSamples = 1000000;

} // namespace

CartonEdge::CartonEdge() : iD(++g_cartonEdgeCounter) {}

CartonEdge::CartonEdge(quint32 index) : iD(++g_cartonEdgeCounter), index(index) {}

// The copy keeps iD and leaves the counter alone, so both edges then share one identity. m_path is
// not in the list and starts empty: path() and the picking methods find nothing on a copy until
// RebuildPath has run.
CartonEdge::CartonEdge(const CartonEdge& other)
    : Serialise(other),
      sourceLineID(other.sourceLineID),
      startPointID(other.startPointID),
      endPointID(other.endPointID),
      iD(other.iD),
      index(other.index),
      pathType(other.pathType),
      edgeType(other.edgeType),
      pathPoints(other.pathPoints),
      edgeLines(other.edgeLines),
      foldAngle(other.foldAngle),
      showDebug(other.showDebug),
      linkFold(other.linkFold),
      linkEdges(other.linkEdges),
      dontUseInFace(other.dontUseInFace),
      isCutOutEdge(other.isCutOutEdge),
      isInsideEdge(other.isInsideEdge),
      isOutsideEdge(other.isOutsideEdge),
      colour(other.colour),
      curveGroupEdge(other.curveGroupEdge),
      curveGroupMaster(other.curveGroupMaster),
      groupMasterID(other.groupMasterID),
      curveGroupPostion(other.curveGroupPostion)
{
}

CartonEdge::~CartonEdge() = default;

quint32 CartonEdge::LastIssuedId()
{
    return g_cartonEdgeCounter;
}

QPointF CartonEdge::StartPoint() const
{
    return edgeLines.isEmpty() ? QPointF(0, 0) : edgeLines.first().p1();
}

QPointF CartonEdge::EndPoint() const
{
    return edgeLines.isEmpty() ? QPointF(0, 0) : edgeLines.last().p2();
}

void CartonEdge::SetStartPoint(const QPointF& p)
{
    if (!edgeLines.isEmpty())
        edgeLines.first().setP1(p);
    RebuildPath();
}

void CartonEdge::SetEndPoint(const QPointF& p)
{
    if (!edgeLines.isEmpty())
        edgeLines.last().setP2(p);
    RebuildPath();
}

void CartonEdge::SetLinePoint(const QPointF& p, int line, bool start)
{
    if (line >= 0 && line < edgeLines.size()) {
        if (start)
            edgeLines[line].setP1(p);
        else
            edgeLines[line].setP2(p);
    }
    // Only the first segment's p1 reaches the path, so moving an inner corner takes two calls: one
    // for p2 of segment k and one for p1 of segment k + 1.
    RebuildPath();
}

void CartonEdge::AppendLine(const QLineF& line)
{
    edgeLines.append(line);
    RebuildPath();
}

void CartonEdge::SetEdgeLines(const QVector<QLineF>& lines)
{
    edgeLines = lines; // implicitly shared: the edge's own copy appears at its first change
    RebuildPath();
}

void CartonEdge::RebuildPath()
{
    if (edgeLines.isEmpty())
        return;
    // The first segment's start, then the end of every segment.
    QPolygonF chain;
    chain.reserve(edgeLines.size() + 1);
    chain.append(edgeLines.first().p1());
    for (const QLineF& l : edgeLines)
        chain.append(l.p2());
    QPainterPath p;
    p.addPolygon(chain);
    m_path = p;
    // The hook runs last so that an override reading path() gets the new shape.
    PathRebuilt();
}

void CartonEdge::SetFoldAngle(float angle)
{
    // Angles outside the range are cut off, not wrapped: 270 becomes 180, not -90.
    foldAngle = std::clamp(angle, -180.0f, 180.0f);
}

QVector<QPointF> CartonEdge::PathSamples() const
{
    // Samples a fifth of a unit apart by length from the start of the drawn path, the end included
    // when the length is a whole number of steps.
    const QList<QPolygonF> polygons = path().toSubpathPolygons();
    QVector<QPointF> samples;
    if (polygons.isEmpty())
        return samples;
    const double length = path().length();
    // The negated test also catches a NaN length; a path without a usable length is represented by
    // its first point alone.
    if (!(length > 0.0) || !std::isfinite(length)) {
        samples.append(polygons.first().isEmpty() ? QPointF() : polygons.first().first());
        return samples;
    }
    qint64 count = qint64(std::floor(5.0 * length));
    double spacing = 0.2;
    // At length 400000 the count would be 2000000; it is cut to 1000000 and the spacing grows to
    // 0.4, so the samples still span the whole path.
    if (count > kMaxCartonEdgeSamples) {
        count = kMaxCartonEdgeSamples;
        spacing = length / double(count);
    }
    samples.reserve(int(count + 1));
    double travelled = 0.0; // length of the path before the current segment
    qint64 taken = 0;       // samples so far; the next lies at taken * spacing
    for (const QPolygonF& polygon : polygons) {
        for (int i = 1; i < polygon.size(); ++i) {
            const QPointF a = polygon[i - 1];
            const QPointF b = polygon[i];
            const double segment = QLineF(a, b).length();
            // Segments of 0.5 and 0.6 give count 5: the first takes the samples at 0, 0.2 and 0.4,
            // the second those at 0.6 (f = 0.1 / 0.6), 0.8 and 1.0. Positions come from taken *
            // spacing, so rounding does not add up from sample to sample.
            while (taken <= count && double(taken) * spacing <= travelled + segment) {
                const double f = segment > 0.0 ? (double(taken) * spacing - travelled) / segment : 0.0;
                samples.append(a + (b - a) * f);
                ++taken;
            }
            travelled += segment;
        }
    }
    if (samples.isEmpty() && !polygons.first().isEmpty())
        samples.append(polygons.first().first());
    return samples;
}

// Measures to the samples, not to the segments between them, so at the usual spacing the result
// can exceed the true distance by up to 0.2. The limit of 2 is strict, and minDistance is
// overwritten even when the answer is false.
bool CartonEdge::DistanceToPoint(const QPointF& scenePoint, float& minDistance) const
{
    const QPointF& q = scenePoint;
    minDistance = 100000.0f;
    bool result = false;
    for (const QPointF& s : PathSamples()) {
        const float d = float(QLineF(q, s).length());
        if (d < 2.0f) {
            result = true;
            if (d < minDistance)
                minDistance = d;
        }
    }
    return result;
}

bool CartonEdge::IntersectsRect(const QRectF& rect) const
{
    const QVector<QPointF> samples = PathSamples();
    // QRectF::contains rejects every point for a rect of zero width or height, so such a rect hits
    // nothing.
    return std::any_of(samples.begin(), samples.end(), [&rect](const QPointF& s) { return rect.contains(s); });
}

void CartonEdge::SetTypeFromColour(const QColor& cutColour, const QColor& foldColour)
{
    if (colour == cutColour)
        edgeType = EdgeCut;
    // Tested second, so the fold wins when both colours are equal. QColor's comparison includes
    // alpha and the colour spec, so an HSV colour does not match its RGB twin.
    if (colour == foldColour)
        edgeType = EdgeFold;
}

void CartonEdge::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("iD"), iD);
    reader.ReadValue(QStringLiteral("index"), index);
    qint32 type = 0;
    if (reader.ReadValue(QStringLiteral("pathType"), type))
        pathType = type;
    // The local is reused, and its value is taken over only when ReadValue reports success;
    // otherwise the edge keeps the type it had.
    if (reader.ReadValue(QStringLiteral("edgeType"), type))
        edgeType = type;
    reader.ReadValue(QStringLiteral("pathPoints"), pathPoints);
    reader.ReadValue(QStringLiteral("edgeLines"), edgeLines);
    reader.ReadValue(QStringLiteral("foldAngle"), foldAngle);
    reader.ReadValue(QStringLiteral("linkFold"), linkFold);
    reader.ReadValue(QStringLiteral("linkEdges"), linkEdges);
    reader.ReadValue(QStringLiteral("dontUseInFace"), dontUseInFace);
    reader.ReadValue(QStringLiteral("isCutOutEdge"), isCutOutEdge);
    reader.ReadValue(QStringLiteral("isInsideEdge"), isInsideEdge);
    reader.ReadValue(QStringLiteral("isOutsideEdge"), isOutsideEdge);
    reader.ReadValue(QStringLiteral("curveGroupEdge"), curveGroupEdge);
    reader.ReadValue(QStringLiteral("curveGroupMaster"), curveGroupMaster);
    reader.ReadValue(QStringLiteral("groupMasterID"), groupMasterID);
    reader.ReadValue(QStringLiteral("curveGroupPostion"), curveGroupPostion);
    RebuildPath();
    // With the counter at 12, reading iD 40 raises it to 40 and the next new edge gets 41; reading
    // iD 7 leaves it at 12.
    g_cartonEdgeCounter = std::max(g_cartonEdgeCounter, iD);
}

void CartonEdge::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("iD"), iD);
    writer.WriteValue(QStringLiteral("index"), index);
    writer.WriteValue(QStringLiteral("pathType"), pathType);
    writer.WriteValue(QStringLiteral("edgeType"), edgeType);
    writer.WriteValue(QStringLiteral("pathPoints"), pathPoints);
    writer.WriteValue(QStringLiteral("edgeLines"), edgeLines);
    writer.WriteValue(QStringLiteral("foldAngle"), foldAngle);
    writer.WriteValue(QStringLiteral("linkFold"), linkFold);
    writer.WriteValue(QStringLiteral("linkEdges"), linkEdges);
    writer.WriteValue(QStringLiteral("dontUseInFace"), dontUseInFace);
    writer.WriteValue(QStringLiteral("isCutOutEdge"), isCutOutEdge);
    writer.WriteValue(QStringLiteral("isInsideEdge"), isInsideEdge);
    writer.WriteValue(QStringLiteral("isOutsideEdge"), isOutsideEdge);
    writer.WriteValue(QStringLiteral("curveGroupEdge"), curveGroupEdge);
    writer.WriteValue(QStringLiteral("curveGroupMaster"), curveGroupMaster);
    writer.WriteValue(QStringLiteral("groupMasterID"), groupMasterID);
    writer.WriteValue(QStringLiteral("curveGroupPostion"), curveGroupPostion);
}

} // namespace ka

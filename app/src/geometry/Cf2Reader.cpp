#include "geometry/Cf2Reader.h"

#include "geometry/DxfImporter.h"

#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

QString Cf2Tr(const char* text)
{
    return QCoreApplication::translate("ka::Cf2Reader", text);
}

constexpr double kCf2Pi = 3.14159265358979323846;

bool Cf2Finite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

Cf2Reader::Cf2Reader(const QString& path) : m_path(path)
{
    Parse();
    m_lines.clear();
    m_subs.clear();
    m_bodies.clear();
}

Cf2Reader::~Cf2Reader() = default;

void Cf2Reader::GetLines(QVector<QLineF>& cutLines, QVector<QLineF>& creaseLines) const
{
    cutLines = m_drawing.cut;
    creaseLines = m_drawing.crease;
}

QList<QByteArray> Cf2Reader::Fields(int line) const
{
    return m_lines[line].split(',');
}

float Cf2Reader::Number(const QByteArray& field)
{
    return QString::fromLatin1(field).toFloat(); // text that is not a number reads as 0
}

void Cf2Reader::Parse()
{
    const QString name = QDir::toNativeSeparators(m_path);
    QFile file(m_path);
    QByteArray data;
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        // Lines are counted as the file is read, so that a file of millions is refused after its
        // first megabytes, not after all of them.
        qint64 lines = 0;
        for (;;) {
            const QByteArray chunk = file.read(1 << 20);
            if (chunk.isEmpty())
                break;
            lines += chunk.count('\n');
            if (lines > kMaxFileLines)
                throw Exception(Cf2Tr("%1 has more than %2 lines: more than a die-line this program opens.")
                                    .arg(name)
                                    .arg(kMaxFileLines),
                                1);
            data += chunk;
        }
    }
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw Exception(Cf2Tr("%1 could not be opened.").arg(name), 0);
    file.close();

    // Whole lines, however long, without their line-end characters.
    data.replace('\r', QByteArray());
    m_lines = data.split('\n');
    data.clear();
    int main = -1;
    int subBlocks = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        // Checked before the line is split into fields: one line of millions of commas would
        // otherwise become millions of fields.
        if (m_lines[i].size() > kMaxLineLength)
            throw Exception(Cf2Tr("%1 is corrupt: line %2 is longer than %3 characters.")
                                .arg(name)
                                .arg(i + 1)
                                .arg(kMaxLineLength),
                            1);
        const QList<QByteArray> fields = Fields(i);
        if (fields[0] == "SUB" && fields.size() >= 2 && !fields[1].isEmpty()) {
            if (++subBlocks > kMaxSubBlocks)
                throw Exception(Cf2Tr("%1 defines more than %2 sub-blocks.").arg(name).arg(kMaxSubBlocks), 1);
            m_subs[fields[1]].append(i);
        }
        else if (fields[0] == "MAIN" && main < 0)
            main = i;
    }
    if (main < 0)
        throw Exception(Cf2Tr("%1 is not a CF2 die-line: it has no MAIN section.").arg(name), 1);
    ReadMain(main + 1);
    FlipVertical(m_drawing.cut, m_drawing.crease);
}

void Cf2Reader::ReadMain(int from)
{
    Lines own;
    for (int i = from; i < m_lines.size(); ++i) {
        const QList<QByteArray> fields = Fields(i);
        const QByteArray& record = fields[0];
        if (record == "UM") {
            m_unitScale = 1.0f;
        } else if (record == "UI") {
            m_unitScale = 25.4f;
        } else if (record == "C") {
            // A placed sub-block goes straight to the result, before the section's own lines.
            Append(m_drawing, CallSub(fields, i + 1, 0));
        } else if (record == "END") {
            Append(m_drawing, own);
            return;
        } else {
            AddRecord(fields, own);
        }
    }
    throw Exception(Cf2Tr("%1 is truncated: its MAIN section has no END.").arg(QDir::toNativeSeparators(m_path)), 1);
}

Cf2Reader::Lines Cf2Reader::CallSub(const QList<QByteArray>& call, int searchFrom, int depth)
{
    if (call.size() < 5)
        return {}; // a call without its placement is skipped
    const float x = Number(call[2]) * m_unitScale;
    const float y = Number(call[3]) * m_unitScale;
    const float angle = Number(call[4]);
    float sx = call.size() > 5 ? Number(call[5]) : 1.0f;
    float sy = call.size() > 6 ? Number(call[6]) : 1.0f;
    if (sx == 0.0f || !std::isfinite(sx))
        sx = 1.0f; // an empty or unreadable factor keeps the size
    if (sy == 0.0f || !std::isfinite(sy))
        sy = 1.0f;
    if (!Cf2Finite({x, y, angle}))
        return {};

    // Only blocks after the call are found.
    const QVector<int> candidates = m_subs.value(call[1]);
    const auto found = std::lower_bound(candidates.begin(), candidates.end(), searchFrom);
    if (found == candidates.end())
        return {};
    if (depth >= kMaxNesting)
        throw Exception(
            Cf2Tr("%1 nests sub-blocks more than %2 deep.").arg(QDir::toNativeSeparators(m_path)).arg(kMaxNesting), 1);
    if (++m_placements > kMaxPlacements)
        throw Exception(
            Cf2Tr("%1 places sub-blocks more than %2 times.").arg(QDir::toNativeSeparators(m_path)).arg(kMaxPlacements),
            1);
    Lines lines = ReadSubBody(*found + 1, depth + 1);
    if (lines.Count() == 0)
        return lines;

    // Scaled (mirrored by a negative factor) in block coordinates, turned clockwise by the angle
    // about the middle of the block's lines, then moved to the placement point.
    const QTransform scale = QTransform::fromScale(sx, sy);
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    auto extend = [&](const QPointF& p) {
        const float px = float(p.x()), py = float(p.y());
        minX = first ? px : std::min(minX, px);
        maxX = first ? px : std::max(maxX, px);
        minY = first ? py : std::min(minY, py);
        maxY = first ? py : std::max(maxY, py);
        first = false;
    };
    for (QVector<QLineF>* list : {&lines.cut, &lines.crease}) {
        for (QLineF& l : *list) {
            l = scale.map(l);
            extend(l.p1());
            extend(l.p2());
        }
    }
    QTransform place;
    place.translate(x, y);
    if (angle != 0.0f) {
        const QPointF centre((minX + maxX) * 0.5f, (minY + maxY) * 0.5f);
        place.translate(centre.x(), centre.y());
        place.rotate(-angle);
        place.translate(-centre.x(), -centre.y());
    }
    for (QVector<QLineF>* list : {&lines.cut, &lines.crease}) {
        for (QLineF& l : *list)
            l = place.map(l);
    }
    return lines;
}

Cf2Reader::Lines Cf2Reader::ReadSubBody(int from, int depth)
{
    const QPair<int, float> key(from, m_unitScale);
    const auto cached = m_bodies.constFind(key);
    if (cached != m_bodies.constEnd())
        return *cached; // counted where it is placed
    Lines body;
    for (int i = from; i < m_lines.size(); ++i) {
        const QList<QByteArray> fields = Fields(i);
        const QByteArray& record = fields[0];
        if (record == "END") {
            m_bodies.insert(key, body);
            return body;
        }
        if (record == "C")
            Append(body, CallSub(fields, i + 1, depth));
        else
            AddRecord(fields, body); // unit records and everything else inside a block are ignored
    }
    throw Exception(Cf2Tr("%1 is truncated: a sub-block has no END.").arg(QDir::toNativeSeparators(m_path)), 1);
}

void Cf2Reader::Append(Lines& to, const Lines& from)
{
    // Each line and record counts once, where it lands: a body holds what its placements add, and
    // the drawing what its own placements add, so no list grows past the limits.
    const QString name = QDir::toNativeSeparators(m_path);
    if (qint64(to.Count()) + from.Count() > kMaxLines)
        throw Exception(Cf2Tr("%1 places more than %2 lines.").arg(name).arg(kMaxLines), 1);
    if (qint64(to.records) + from.records > DxfImporter::kMaxEntities)
        throw Exception(Cf2Tr("%1 places more than %2 lines and arcs.").arg(name).arg(DxfImporter::kMaxEntities), 1);
    to.cut += from.cut;
    to.crease += from.crease;
    to.records += from.records;
}

bool Cf2Reader::AddRecord(const QList<QByteArray>& fields, Lines& lines) const
{
    const QByteArray& record = fields[0];
    if (record == "L") {
        if (fields.size() < 8)
            return true;
        ++lines.records;
        const int type = QString::fromLatin1(fields[2]).toInt();
        const float x1 = Number(fields[4]) * m_unitScale, y1 = Number(fields[5]) * m_unitScale;
        const float x2 = Number(fields[6]) * m_unitScale, y2 = Number(fields[7]) * m_unitScale;
        if (Cf2Finite({x1, y1, x2, y2}))
            AddLine(QLineF(x1, y1, x2, y2), type, lines);
        return true;
    }
    if (record == "A") {
        if (fields.size() < 11)
            return true;
        ++lines.records;
        const int type = QString::fromLatin1(fields[2]).toInt();
        const float sx = Number(fields[4]) * m_unitScale, sy = Number(fields[5]) * m_unitScale;
        const float ex = Number(fields[6]) * m_unitScale, ey = Number(fields[7]) * m_unitScale;
        const float cx = Number(fields[8]) * m_unitScale, cy = Number(fields[9]) * m_unitScale;
        const int direction = QString::fromLatin1(fields[10]).toInt();
        if (Cf2Finite({sx, sy, ex, ey, cx, cy}))
            AddArc(QPointF(sx, sy), QPointF(ex, ey), QPointF(cx, cy), direction, type, lines);
        return true;
    }
    return false;
}

void Cf2Reader::AddLine(const QLineF& line, int type, Lines& lines)
{
    if (type == 2)
        lines.crease.append(line);
    else if (type <= 4)
        lines.cut.append(line);
}

void Cf2Reader::AddArc(const QPointF& start, const QPointF& end, const QPointF& centre, int direction, int type,
                       Lines& lines) const
{
    if (type > 4)
        return;
    const QVector<QPointF> points = ArcToPoints(start, end, centre, direction);
    for (int i = 0; i + 1 < points.size(); ++i)
        AddLine(QLineF(points[i], points[i + 1]), type, lines);
}

QVector<QPointF> Cf2Reader::ArcToPoints(const QPointF& start, const QPointF& end, const QPointF& centre, int direction)
{
    // Qt's angles turn clockwise in the file's y-up coordinates, so a counter-clockwise arc is
    // walked from its end back to its start.
    const float radius = float(QLineF(centre, end).length());
    const QPointF from = direction > 0 ? end : start;
    const QPointF to = direction > 0 ? start : end;
    const QLineF fromLine(centre, from);
    const double startAngle = fromLine.angle();
    double sweep = fromLine.angleTo(QLineF(centre, to));
    // An arc that ends where it starts is a whole circle (punch holes, round windows), not an arc
    // of no length.
    if (sweep == 0.0 && from == to && radius > 0.0f)
        sweep = 360.0;
    const double length = double(radius) * sweep * kCf2Pi / 180.0;
    const double n = std::min(length / 0.1, sweep * 0.25 / 0.9);
    const int segments = n >= 5.0 ? int(std::floor(std::min(n, 100.0) + 1e-9)) : 5;
    QVector<QPointF> points;
    points.reserve(segments + 1);
    points.append(from);
    for (int i = 1; i < segments; ++i) {
        const double a = (startAngle + sweep * double(i) / double(segments)) * kCf2Pi / 180.0;
        points.append(QPointF(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)));
    }
    points.append(to);
    return points;
}

void Cf2Reader::FlipVertical(QVector<QLineF>& cut, QVector<QLineF>& crease)
{
    float minY = 0.0f, maxY = 0.0f;
    bool first = true;
    for (const QVector<QLineF>* list : {&cut, &crease}) {
        for (const QLineF& l : *list) {
            for (const float y : {float(l.y1()), float(l.y2())}) {
                minY = first ? y : std::min(minY, y);
                maxY = first ? y : std::max(maxY, y);
                first = false;
            }
        }
    }
    const float sum = minY + maxY; // mirrored within its own extent, so the drawing stays where it was
    for (QVector<QLineF>* list : {&cut, &crease}) {
        for (QLineF& l : *list)
            l = QLineF(l.x1(), double(sum - float(l.y1())), l.x2(), double(sum - float(l.y2())));
    }
}

} // namespace ka

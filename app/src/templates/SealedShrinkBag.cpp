// The sealed shrink bag's description: the design record, the seam curve table and the flat
// outline the bag is set up from.

#include "templates/SealedShrinkTemplate.h"

#include "common/PlatformHelpers.h"
#include "formats/io/FileNameEscapes.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// The seals are indexed 0 top, 1 bottom, 2 left and 3 right, as seen before any turn; seamtypes,
// seamsizes, the outline's line tags and SeamOffsets share this order.
constexpr int kSeals = 4;
// How far each side seal reaches beyond the seals it meets, and the lead-in and lead-out of the
// top and bottom seal edges.
constexpr double kSealOverrun = 10.0;

// Looks the text up in the dialog's translation context, so these free functions find the same
// translations as its tr().
QString BagText(const char* text)
{
    return QCoreApplication::translate("SealedShrinkTemplate", text);
}

// The seam curves known to the program, shared by all dialogs. Built-in curves are keyed by their
// fixed ids, curves from files by the file's name.
struct SeamCurveTable
{
    QHash<QString, SealedShrinkTemplate::SeamCurve> entries;
    // The same keys in the order they are listed, which the hash does not keep.
    QStringList names;
    // Set once the folder of curve files has been read; it is not read again.
    bool scanned = false;
};

SeamCurveTable& Table()
{
    // Created at the first call, so it does not depend on the order in which other static objects
    // are set up.
    static SeamCurveTable table;
    return table;
}

// The outline is read right away and marked as loaded. The entry has no path, so FindSeamCurve
// must not try to load it later.
void AddBuiltIn(SeamCurveTable& table, const QString& id, const char* name, const QString& resource)
{
    SealedShrinkTemplate::SeamCurve curve;
    curve.loaded = true;
    curve.outline = DielineOutline(resource, DielineOutline::ReadBySuffix);
    curve.displayName = BagText(name);
    table.entries.insert(id, curve);
    table.names << id;
}

// Fills the built-in entries once, whatever is asked first.
SeamCurveTable& FilledTable()
{
    SeamCurveTable& table = Table();
    // Files are added only through SeamCurveNames, which comes here first, so an empty table means
    // the built-in entries are still to be made.
    if (table.entries.isEmpty()) {
        AddBuiltIn(table, SealedShrinkTemplate::StraightSeamId(), QT_TRANSLATE_NOOP("SealedShrinkTemplate", "Straight"),
                   QStringLiteral(":/resource/straight.crv"));
        AddBuiltIn(table, SealedShrinkTemplate::CurveSeamId(), QT_TRANSLATE_NOOP("SealedShrinkTemplate", "Curve"),
                   QStringLiteral(":/resource/curve0.crv"));
    }
    return table;
}

QLineF Translated(const QLineF& line, const QPointF& by)
{
    return line.translated(by);
}

// A quarter turn anticlockwise about c, with y pointing up: about (0, 0), the point (3, 1) goes to
// (-1, 3).
QPointF Turned(const QPointF& p, const QPointF& c)
{
    return QPointF(c.x() - (p.y() - c.y()), c.y() + (p.x() - c.x()));
}

} // namespace

// This id is what design records store, so it must not change or be translated. It also stands in
// for a seam type that is empty or unknown.
const QString& SealedShrinkTemplate::StraightSeamId()
{
    static const QString id = QStringLiteral("straight");
    return id;
}

const QString& SealedShrinkTemplate::CurveSeamId()
{
    static const QString id = QStringLiteral("curve");
    return id;
}

// A new design has four straight edges of seal size 0, which BuildBagOutline treats as unsealed.
SealedShrinkTemplate::ShrinkParams::ShrinkParams()
    : seamtypes(kSeals, StraightSeamId())
    , seamsizes(kSeals, 0.0f)
{
}

// The keys and value types must match those in Read. Seam types are written as ids, so a record
// does not depend on the language.
void SealedShrinkTemplate::ShrinkParams::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("orientation"), qint32(orientation));
    writer.WriteValue(QStringLiteral("width"), width);
    writer.WriteValue(QStringLiteral("height"), height);
    writer.WriteValue(QStringLiteral("centre"), centre);
    writer.WriteValue(QStringLiteral("voffset"), voffset);
    writer.WriteValue(QStringLiteral("seamtypes"), seamtypes);
    writer.WriteValue(QStringLiteral("seamsizes"), seamsizes);
    writer.WriteValue(QStringLiteral("pucker"), qint32(pucker));
}

// A value the record lacks keeps what the object already holds, so reading into a fresh object
// fills the gaps with defaults.
void SealedShrinkTemplate::ShrinkParams::Read(DocumentReader& reader)
{
    // Read through a qint32, the type that Write stores.
    qint32 value = orientation;
    if (reader.ReadValue(QStringLiteral("orientation"), value))
        orientation = value;
    reader.ReadValue(QStringLiteral("width"), width);
    reader.ReadValue(QStringLiteral("height"), height);
    reader.ReadValue(QStringLiteral("centre"), centre);
    reader.ReadValue(QStringLiteral("voffset"), voffset);
    QVector<QString> types = seamtypes;
    if (reader.ReadValue(QStringLiteral("seamtypes"), types)) {
        // Earlier files stored the names the lists showed, in the language of the moment.
        for (QString& type : types) {
            // Accepts the English name as well as the one in the present language. Other text is
            // kept as it is, since curves from files go by their names.
            if (type == QLatin1String("Straight") || type == BagText("Straight"))
                type = StraightSeamId();
            else if (type == QLatin1String("Curve") || type == BagText("Curve"))
                type = CurveSeamId();
        }
        // A shorter list replaces only its own places: with two entries, seals 2 and 3 keep their
        // types. Entries beyond the fourth are ignored.
        for (int i = 0; i < kSeals && i < types.size(); ++i)
            seamtypes[i] = types[i];
    }
    QVector<float> sizes = seamsizes;
    if (reader.ReadValue(QStringLiteral("seamsizes"), sizes)) {
        // Sizes that are negative, infinite or not a number become 0, which leaves that side
        // unsealed.
        for (int i = 0; i < kSeals && i < sizes.size(); ++i)
            seamsizes[i] = std::isfinite(sizes[i]) ? std::max(0.0f, sizes[i]) : 0.0f;
    }
    seamtypes.resize(kSeals);
    seamsizes.resize(kSeals);
    // An empty id would be looked up in vain, so it is made the straight seam here.
    for (QString& type : seamtypes) {
        if (type.isEmpty())
            type = StraightSeamId();
    }
    value = pucker;
    if (reader.ReadValue(QStringLiteral("pucker"), value))
        pucker = value;
}

// The first call reads the folder and adds its curves to the built-in ones; later calls return the
// same list, whatever folder they pass.
QStringList SealedShrinkTemplate::SeamCurveNames(const QString& folder)
{
    SeamCurveTable& table = FilledTable();
    if (!table.scanned) {
        table.scanned = true;
        for (const NamedFile& file : CollectFilesBySuffix(folder, {QStringLiteral("ssc")})) {
            SeamCurve curve;
            // Only the path is noted here. The outline is read when FindSeamCurve is first asked
            // for it, so listing many files stays cheap.
            curve.path = file.path;
            curve.displayName = file.name;
            // A file of the same name replaces the earlier entry and is listed again.
            table.entries.insert(file.name, curve);
            table.names.removeAll(file.name);
            table.names << file.name;
        }
    }
    return table.names;
}

// An unknown id is returned unchanged, so a list can still show something for it.
QString SealedShrinkTemplate::SeamCurveDisplayName(const QString& id)
{
    const SeamCurveTable& table = FilledTable();
    const auto it = table.entries.constFind(id);
    return it == table.entries.constEnd() ? id : it->displayName;
}

// Does not read the folder: curves from files are found only after SeamCurveNames has run.
bool SealedShrinkTemplate::HasSeamCurve(const QString& id)
{
    return FilledTable().entries.contains(id);
}

// Finds a curve, loading its outline on first use, and falls back to the straight seam for an
// unknown id. The reference points into the shared table, so do not keep it across the first
// SeamCurveNames call, which may replace entries.
const SealedShrinkTemplate::SeamCurve& SealedShrinkTemplate::FindSeamCurve(const QString& id)
{
    SeamCurveTable& table = FilledTable();
    auto it = table.entries.find(id);
    if (it == table.entries.end()) {
        MacLog("SealedShrinkTemplate: unknown seam type \"%s\", a straight seam is used", qUtf8Printable(id));
        it = table.entries.find(StraightSeamId());
    }
    if (!it->loaded) {
        it->outline = DielineOutline(it->path, DielineOutline::ReadBySuffix);
        it->loaded = true;
    }
    return *it;
}

float SealedShrinkTemplate::SeamBaseOffset(const ShrinkParams& params, int seal)
{
    // Only the top and bottom seals follow a curve; the sides are straight and have no offset.
    if (seal != 0 && seal != 1)
        return 0.0f;
    return FindSeamCurve(params.seamtypes.value(seal)).outline.BaseOffset();
}

// Walks the bag clockwise from its top right corner and returns a closed loop of lines, each
// tagged with its seal or with -1 where the side is unsealed. Seal lines and cut-outs are appended
// to the caller's lists. The bag is built upright and turned only at the end, so the steps between
// need not know the orientation.
QVector<SealedShrinkwrap::Line> SealedShrinkTemplate::BuildBagOutline(const ShrinkParams& params,
                                                                      QVector<QLineF>& sealLines,
                                                                      QVector<QVector<QVector2D>>& cutOuts)
{
    const bool turned = params.orientation == 1;
    // L is the length along the two curved edges and M the distance between them; at orientation 1
    // the height takes the place of L.
    const float L = turned ? params.height : params.width;
    const float M = turned ? params.width : params.height;
    const double hx = L / 2.0f, hy = M / 2.0f;
    // The offset is applied before the turn, so it always runs from the bottom seal towards the
    // top one. In a turned bag, an offset of 5 therefore moves the outline by -5 in x.
    const double cx = params.centre.x(), cy = double(params.centre.y()) + double(params.voffset);
    const float s0 = params.seamsizes.value(0), s1 = params.seamsizes.value(1), s2 = params.seamsizes.value(2),
                s3 = params.seamsizes.value(3);
    // Marks where this call's own entries begin, so that the turn at the end leaves alone what the
    // caller already had in the lists.
    const int sealStart = sealLines.size();
    const int cutStart = cutOuts.size();

    QVector<SealedShrinkwrap::Line> lines;
    // A side seal: parallel to its side, reaching beyond the seals at both ends.
    const auto sideSeal = [&sealLines](const QLineF& side, double startReach, double endReach, const QPointF& move) {
        QVector2D d(float(side.dx()), float(side.dy()));
        d.normalize();
        const QPointF dir(double(d.x()), double(d.y()));
        // Lengthens the side at both ends and then moves it outwards by the seal size. With a top
        // seal of 15 and no bottom seal, the right side's seal reaches 25 beyond its top end and
        // 10 beyond its bottom end.
        sealLines << Translated(QLineF(side.p1() - dir * startReach, side.p2() + dir * endReach), move);
    };

    // Right side, top to bottom.
    lines.append({QLineF(cx + hx, cy + hy, cx + hx, cy - hy), s3 > 0.0f ? 3 : -1});
    // Laid out from the full side, before the bottom curve moves the side's lower end.
    if (s3 > 0.0f)
        sideSeal(lines.last().line, s0 + kSealOverrun, s1 + kSealOverrun, QPointF(s3, 0.0));

    // Bottom edge, right to left, the curve mirrored below.
    {
        const DielineOutline& curve = FindSeamCurve(params.seamtypes.value(1)).outline;
        QLineF& right = lines.last().line;
        // The curve may start above the bag's bottom line, so the side is cut back to meet it.
        right.setP2(right.p2() + QPointF(0.0, curve.EndHeight(L, 1)));
        // Copied, because the appends below may move the vector's storage and leave the reference
        // right dangling.
        const QPointF origin = right.p2();
        // Without a seal there are no seal lines or cut-outs, but the edge still takes the curve's
        // shape below.
        if (s1 > 0.0f) {
            const QVector<QLineF> edge = curve.PlacedPoints(L, s1, origin, 1, 1);
            // first() and last() need at least one line.
            if (!edge.isEmpty()) {
                const QPointF first = edge.first().p1(), last = edge.last().p2();
                // This edge runs right to left, so the lead-in comes from the right and the
                // lead-out goes on to the left; the top edge has them the other way round.
                sealLines << QLineF(first + QPointF(kSealOverrun, 0.0), first) << edge
                          << QLineF(last, last - QPointF(kSealOverrun, 0.0));
            }
            cutOuts << curve.PlacedFeatures(L, s1, origin, 1, 1);
        }
        for (const QLineF& l : curve.PlacedOutlineSegments(L, origin, 1, 1))
            lines.append({l, s1 > 0.0f ? 1 : -1});
    }

    // Left side, bottom to top.
    lines.append({QLineF(lines.last().line.p2(), QPointF(cx - hx, cy + hy)), s2 > 0.0f ? 2 : -1});
    // The left side runs upwards, so the bottom seal's reach comes first, the reverse of the right
    // side.
    if (s2 > 0.0f)
        sideSeal(lines.last().line, s1 + kSealOverrun, s0 + kSealOverrun, QPointF(-s2, 0.0));

    // Top edge, left to right.
    {
        const DielineOutline& curve = FindSeamCurve(params.seamtypes.value(0)).outline;
        QLineF& left = lines.last().line;
        // The mirror of the bottom edge: here the side is shortened downwards to where the top
        // curve begins.
        left.setP2(left.p2() - QPointF(0.0, curve.EndHeight(L, 0)));
        const QPointF origin = left.p2();
        if (s0 > 0.0f) {
            const QVector<QLineF> edge = curve.PlacedPoints(L, s0, origin, 0, 0);
            if (!edge.isEmpty()) {
                const QPointF first = edge.first().p1(), last = edge.last().p2();
                sealLines << QLineF(first - QPointF(kSealOverrun, 0.0), first) << edge
                          << QLineF(last, last + QPointF(kSealOverrun, 0.0));
            }
            cutOuts << curve.PlacedFeatures(L, s0, origin, 0, 0);
        }
        for (const QLineF& l : curve.PlacedOutlineSegments(L, origin, 0, 0))
            lines.append({l, s0 > 0.0f ? 0 : -1});
    }

    // The right side was started at the plain corner; it now starts where the top edge really
    // ends, which closes the loop. This has to happen before the turn, while all points are still
    // in the same frame.
    lines.first().line.setP1(lines.last().line.p2());

    if (turned) {
        // The turn is about the centre without voffset, so the offset turns along with the bag.
        const QPointF c(params.centre.x(), params.centre.y());
        for (SealedShrinkwrap::Line& l : lines)
            l.line = QLineF(Turned(l.line.p1(), c), Turned(l.line.p2(), c));
        for (int i = sealStart; i < sealLines.size(); ++i)
            sealLines[i] = QLineF(Turned(sealLines[i].p1(), c), Turned(sealLines[i].p2(), c));
        for (int i = cutStart; i < cutOuts.size(); ++i) {
            for (QVector2D& p : cutOuts[i]) {
                const QPointF q = Turned(p.toPointF(), c);
                p = QVector2D(float(q.x()), float(q.y()));
            }
        }
    }
    return lines;
}

// The way each seal lies outwards from its side, as long as the seal is wide, in the order top,
// bottom, left, right.
QVector<QVector2D> SealedShrinkTemplate::SeamOffsets(const ShrinkParams& params)
{
    QVector<QVector2D> v = {QVector2D(0.0f, params.seamsizes.value(0)), QVector2D(0.0f, -params.seamsizes.value(1)),
                            QVector2D(-params.seamsizes.value(2), 0.0f), QVector2D(params.seamsizes.value(3), 0.0f)};
    if (params.orientation == 1) {
        for (QVector2D& s : v)
            s = QVector2D(-s.y(), s.x());
    }
    return v;
}

// The outline call fills the seal lines and holes that Setup needs, so it has to come first.
void SealedShrinkTemplate::SetupBag(SealedShrinkwrap& bag, const ShrinkParams& params)
{
    QVector<QLineF> sealLines;
    QVector<QVector<QVector2D>> holes;
    const QVector<SealedShrinkwrap::Line> lines = BuildBagOutline(params, sealLines, holes);
    bag.Setup(lines, SeamOffsets(params), params.pucker, params.orientation, params.centre, sealLines, holes);
}

namespace {

// The perimeter of the convex hull of the points (monotone chain).
double HullPerimeter(QVector<QPointF> points)
{
    // The chain needs the points by x and then by y; this also puts equal points side by side for
    // unique.
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // No points, or a single one, have no extent to go round.
    if (points.size() < 2)
        return 0.0;
    // Positive when the path from o over a to b turns left, zero when the three lie on one line.
    const auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    // Room for both chains, including the first point, which is stored again at the end.
    QVector<QPointF> hull(2 * points.size());
    int k = 0;
    for (int i = 0; i < points.size(); ++i) {
        // Drops points that make the path turn right or run straight on, so only true corners
        // stay.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0)
            --k;
        hull[k++] = points[i];
    }
    // The upper chain goes back from the last but one point. The limit lower keeps it from
    // removing points of the finished lower chain.
    for (int i = points.size() - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0)
            --k;
        hull[k++] = points[i];
    }
    double perimeter = 0.0;
    // The hull ends on its first point, so the closing edge is already in the sum. Points on one
    // line count there and back: two points 5 apart give 10.
    for (int i = 1; i < k; ++i)
        perimeter += std::hypot(hull[i].x() - hull[i - 1].x(), hull[i].y() - hull[i - 1].y());
    return perimeter;
}

} // namespace

// The smallest width and height that go round the points: the width from the section across (x and
// z), the height from the upright one (y and z). Without points both are 0.
QVector2D SealedShrinkTemplate::LeastBagSize(const QVector<QVector3D>& points)
{
    QVector<QPointF> across, upright;
    across.reserve(points.size());
    upright.reserve(points.size());
    for (const QVector3D& p : points) {
        across.append(QPointF(double(p.x()), double(p.z())));
        upright.append(QPointF(double(p.y()), double(p.z())));
    }
    // The film goes round both sheets of the bag: each design length is half the loop.
    const auto half = [](const QVector<QPointF>& section) {
        // Rounded up to hundredths so that the result is never below the need: a section of 100 by
        // 50 has a loop of 300 and gives 150, while 123.451 becomes 123.46.
        return float(std::ceil(HullPerimeter(section) / 2.0 * 100.0) / 100.0);
    };
    return QVector2D(half(across), half(upright));
}

SealedShrinkTemplate::ShrinkParams SealedShrinkTemplate::DefaultParams(const AABoundingBox& box)
{
    ShrinkParams p;
    // Without valid contents the plain defaults stand.
    if (!box.valid)
        return p;
    const QVector3D size = box.Size();
    // One and a quarter times the diagonal of the section across: contents 60 by 80 in x and z
    // have a diagonal of 100 and give a width of 125.
    p.width = 2.0f * 1.25f * QVector2D(size.x() / 2.0f, size.z() / 2.0f).length();
    // The same rule for the upright section, taking the smaller of x and z as its depth.
    p.height = 2.0f * 1.25f * QVector2D(std::min(size.x(), size.z()) / 2.0f, size.y() / 2.0f).length();
    p.centre = box.Centre();
    return p;
}

} // namespace ka

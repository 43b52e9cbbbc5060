#include "templates/ShapeImport.h"

#include "carton/records/CartonEdge.h"
#include "dialogs/ModelUnits.h"
#include "dialogs/prompt/Prompt.h"
#include "geometry/Cf2Reader.h"
#include "geometry/DxfImporter.h"
#include "geometry/PieceChain.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "templates/Shape.h"
#include "templates/ShapeIcon.h"
#include "templates/ShapeOutline.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVector3D>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// The messages of the import have always been translated in the application's context.
QString Tr(const char* text)
{
    return QCoreApplication::translate("QApplication", text);
}

// How near two ends must be to count as one point (both coordinates), when chaining and restarting.
constexpr float kJoinTolerance = 0.01f;

// Bounds that start from the first point added: a drawing far from the origin (a CAD sheet at a
// large offset) keeps its own box and centre.
struct Box
{
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool empty = true;
    void Add(const QPointF& p)
    {
        const float x = float(p.x());
        const float y = float(p.y());
        minX = empty ? x : std::min(minX, x);
        minY = empty ? y : std::min(minY, y);
        maxX = empty ? x : std::max(maxX, x);
        maxY = empty ? y : std::max(maxY, y);
        empty = false;
    }
    QRectF Rect() const { return QRectF(double(minX), double(minY), double(maxX - minX), double(maxY - minY)); }
};

bool Finite(const QLineF& line)
{
    return std::isfinite(line.x1()) && std::isfinite(line.y1()) && std::isfinite(line.x2()) && std::isfinite(line.y2());
}

double OutlineLength(const QVector<QLineF>& chain)
{
    double length = 0.0;
    for (const QLineF& s : chain)
        length += s.length();
    return length;
}

// The library name of a drawing, or empty (after saying why, unless the file name leaves no name
// at all) when it cannot name a file in the library.
QString ShapeNameOf(const QString& file)
{
    // A file name that starts with a dot leaves no name (and its rest would make a hidden file).
    const QFileInfo info(file);
    if (info.baseName().isEmpty())
        return {};
    const QString name = info.completeBaseName();
    if (!IsSafeShapeName(name)) {
        Prompt::Warning(nullptr, Tr("Shape Import Error"),
                        Tr("The name %1 cannot be used for a shape in the library.\n\nNo data was imported.").arg(name));
        return {};
    }
    return name;
}

// At least three different points spanning some width and some height: anything less gives the
// modeller's sampling nothing to resample.
bool UsableOutline(const QVector<QLineF>& lines)
{
    QVector<QPointF> points;
    for (const QLineF& line : lines) {
        for (const QPointF& p : {line.p1(), line.p2()}) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                return false;
            bool known = false;
            for (const QPointF& q : qAsConst(points))
                known = known || PointsWithin(p, q, kJoinTolerance);
            if (!known)
                points.append(p);
            if (points.size() > 64)
                break;
        }
    }
    // A line drawn there and back encloses nothing.
    double area = 0.0;
    for (const QLineF& line : lines)
        area += line.x1() * line.y2() - line.x2() * line.y1();
    const QRectF box = LinesBoundingRect(lines);
    return points.size() >= 3 && box.width() > 0.0 && box.height() > 0.0
           && std::fabs(area) / 2.0 > 1e-6 * box.width() * box.height();
}

// The steps every import shares once the drawing is a list of pieces in millimetres: one outline,
// centred, normalised, named after the file and saved into the library.
QString SaveImportedShape(const QVector<QVector<QLineF>>& pieces, const QString& name, const QString& shapesFolder,
                          bool* declined)
{
    QVector<QLineF> lines;
    for (const QVector<QLineF>& piece : pieces)
        lines += piece;
    // Chained before centring, so that the outline kept is the one centred when a drawing holds
    // several.
    QVector<QVector<QLineF>> outline{ChainOutline(lines)};
    const QRectF box = EdgeItemsBoundingRect(outline);
    const float cx = float(box.left()) + float(box.width()) * 0.5f;
    const float cy = float(box.top()) + float(box.height()) * 0.5f;
    TranslateEdgeItems(outline, -cx, -cy);

    Shape shape;
    shape.painterPath = NormaliseOutline(outline[0]);
    // The modeller lofts the points: the start of the first segment, then every end, in the
    // section's x-z plane.
    if (!shape.painterPath.isEmpty()) {
        QVector<QVector3D> points{QVector3D(float(shape.painterPath.first().x1()), 0.0f,
                                            float(shape.painterPath.first().y1()))};
        for (const QLineF& line : qAsConst(shape.painterPath))
            points.append(QVector3D(float(line.x2()), 0.0f, float(line.y2())));
        shape.path3D = points;
        shape.isPath3D = true;
    }
    if (!UsableOutline(shape.painterPath)) {
        Prompt::Warning(nullptr, Tr("Shape Import Error"),
                        Tr("The outline of %1 has fewer than three points or no extent.\n\nNo data was imported.")
                            .arg(name));
        return {};
    }
    const QString path = shapesFolder + QLatin1Char('/') + name + QLatin1String(".shp");
    if (QFileInfo::exists(path)
        && Prompt::Question(nullptr, Tr("Shape Overwrite Warning"),
                            Tr("A shape of the same name already exists.\n\nWould you like to overwrite?"),
                            PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes) {
        if (declined)
            *declined = true;
        return {};
    }
    shape.filename = path;
    shape.name = name;
    RenderShapeIcon(shape);
    try {
        SaveSingleObject(path, shape, {}, 4);
    } catch (const Exception&) {
        Prompt::Warning(nullptr, Tr("Shape Import Error"), Tr("Unable to write to %1").arg(path));
        return {};
    }
    return path;
}

QString ReadError(const QString& title, const QString& file, const QString& message)
{
    Prompt::Warning(nullptr, title,
                    Tr("The file %1 could not be read.  %2\n\nNo data was imported.").arg(QFileInfo(file).fileName(), message));
    return {};
}

} // namespace

QString SaveImportedOutline(const QVector<QVector<QLineF>>& pieces, const QString& name, const QString& shapesFolder,
                            bool* declined)
{
    if (declined)
        *declined = false;
    if (!IsSafeShapeName(name) || name.startsWith(QLatin1Char('.')))
        return {};
    return SaveImportedShape(pieces, name, shapesFolder, declined);
}

QString ImportDxfShape(const QString& file, const QString& shapesFolder)
{
    const QString title = Tr("DXF Import Error");
    const QString noData = Tr("The importer was unable to find any valid line, polyline or spline data in the dxf "
                              "file. \n\nNo data was imported.");
    // Checked first, so that a drawing that cannot be saved is neither read nor asked about.
    if (ShapeNameOf(file).isEmpty())
        return {};
    DxfImporter reader;
    try {
        reader.ReadFile(file, true, false, nullptr);
    } catch (const Exception& e) {
        // A drawing that cannot be read is reported as such before anything is asked about it.
        return ReadError(title, file, e.Message());
    }
    const QVector<QPointF> points = reader.Points();
    if (points.isEmpty()) {
        Prompt::Warning(nullptr, title, noData);
        return {};
    }
    AABoundingBox box;
    box.AddPoints(points, 0, -1);
    ModelUnits units(box, 1, nullptr);
    // Closed without a choice, the drawing is taken in millimetres.
    const float scale = Prompt::Exec(units) == QDialog::Accepted ? float(ModelUnits::ModelUnitFactor(units.BaseUnits()))
                                                                  : 1.0f;
    QVector<QVector<QLineF>> pieces;
    try {
        for (const std::unique_ptr<CartonEdge>& edge : reader.CreateEdges(scale))
            pieces.append(edge->edgeLines);
    } catch (const Exception& e) {
        // A drawing too large to sample at the chosen units.
        return ReadError(title, file, e.Message());
    }
    if (pieces.isEmpty()) {
        Prompt::Warning(nullptr, title, noData);
        return {};
    }
    return SaveImportedShape(pieces, ShapeNameOf(file), shapesFolder, nullptr);
}

QString ImportCf2Shape(const QString& file, const QString& shapesFolder)
{
    const QString title = Tr("CF2 Import Error");
    if (ShapeNameOf(file).isEmpty())
        return {};
    QVector<QLineF> cutLines;
    QVector<QLineF> creaseLines;
    try {
        Cf2Reader reader(file);
        reader.GetLines(cutLines, creaseLines);
    } catch (const Exception& e) {
        return ReadError(title, file, e.Message());
    }
    QVector<QVector<QLineF>> pieces;
    for (const QLineF& line : cutLines + creaseLines)
        pieces.append({line});
    if (pieces.isEmpty()) {
        Prompt::Warning(nullptr, title,
                        Tr("The importer was unable to find any valid line, polyline or spline data in the cf2 "
                           "file. \n\nNo data was imported."));
        return {};
    }
    return SaveImportedShape(pieces, ShapeNameOf(file), shapesFolder, nullptr);
}

QRectF EdgeItemsBoundingRect(const QVector<QVector<QLineF>>& pieces)
{
    Box box;
    for (const QVector<QLineF>& piece : pieces) {
        for (const QLineF& line : piece) {
            box.Add(line.p1());
            box.Add(line.p2());
        }
    }
    return box.Rect();
}

void TranslateEdgeItems(QVector<QVector<QLineF>>& pieces, float dx, float dy)
{
    for (QVector<QLineF>& piece : pieces) {
        for (QLineF& line : piece)
            line.translate(double(dx), double(dy));
    }
}

QVector<QLineF> ChainOutline(const QVector<QLineF>& segments, int* loops)
{
    QVector<QVector<QPointF>> pieces;
    for (const QLineF& s : segments) {
        if (Finite(s) && !s.isNull() && s.length() > 0.0)
            pieces.append({s.p1(), s.p2()});
    }
    const QVector<PieceChain> chains = ChainPieces(pieces, double(kJoinTolerance));
    QVector<QLineF> best;
    double bestLength = -1.0;
    for (const PieceChain& chain : chains) {
        // Each joined segment starts exactly where the chain ends, so the outline has no gaps.
        QVector<QLineF> outline;
        QPointF at = chain.links.first().reversed ? pieces[chain.links.first().piece].last()
                                                  : pieces[chain.links.first().piece].first();
        for (const ChainLink& link : chain.links) {
            const QPointF to = link.reversed ? pieces[link.piece].first() : pieces[link.piece].last();
            outline.append(QLineF(at, to));
            at = to;
        }
        const double length = OutlineLength(outline);
        if (length > bestLength) {
            bestLength = length;
            best = outline;
        }
    }
    if (loops)
        *loops = chains.size();
    return best;
}

QVector<QLineF> NormaliseOutline(const QVector<QLineF>& segments)
{
    if (segments.isEmpty())
        return {};
    // An open outline is closed before it is restarted: closed afterwards, the gap would stay where
    // the drawing was open and the closing segment would join the restart point to itself.
    QVector<QLineF> closed = segments;
    if (closed.last().p2() != closed.first().p1())
        closed.append(QLineF(closed.last().p2(), closed.first().p1()));
    const QRectF box = LinesBoundingRect(closed);
    const QPointF c(double(float(box.left()) + float(box.width()) * 0.5f),
                    double(float(box.top()) + float(box.height()) * 0.5f));
    // Past the outline's right edge, however far from the origin or wide the drawing is.
    const QLineF ray(c, QPointF(c.x() + box.width() + 1.0, c.y()));
    const int n = closed.size();
    int k = -1;
    QPointF h;
    for (int i = 0; i < n && k < 0; ++i) {
        if (ray.intersects(closed[i], &h) == QLineF::BoundedIntersection)
            k = i;
    }
    QVector<QLineF> result;
    result.reserve(n + 2);
    if (k < 0) {
        result = closed;
    } else if (k > 0 && PointsWithin(h, closed[k].p1(), kJoinTolerance)) {
        result << closed.mid(k) << closed.mid(0, k);
    } else if (PointsWithin(h, closed[k].p2(), kJoinTolerance)) {
        result << closed.mid(k + 1) << closed.mid(0, k + 1);
    } else {
        result << QLineF(h, closed[k].p2()) << closed.mid(k + 1) << closed.mid(0, k)
               << QLineF(closed[k].p1(), h);
    }
    if (result.first().y1() > result.first().y2())
        ReverseOutline(result);
    return result;
}

QRectF LinesBoundingRect(const QVector<QLineF>& segments)
{
    Box box;
    if (!segments.isEmpty())
        box.Add(segments.first().p1());
    for (const QLineF& s : segments)
        box.Add(s.p2());
    return box.Rect();
}

void ReverseOutline(QVector<QLineF>& segments)
{
    std::reverse(segments.begin(), segments.end());
    for (QLineF& s : segments)
        s = QLineF(s.p2(), s.p1());
}

bool IsSafeShapeName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String(".."));
}

} // namespace ka

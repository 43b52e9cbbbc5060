#include "templates/Shape.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <cmath>

namespace ka {

namespace {

bool ShapeCoordinatesMatch(double a, double b)
{
    return std::fabs(a - b) <= 1e-12;
}

bool ShapeSegmentsMatch(const QVector<QLineF>& a, const QVector<QLineF>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!ShapeCoordinatesMatch(a[i].x1(), b[i].x1()) || !ShapeCoordinatesMatch(a[i].y1(), b[i].y1())
            || !ShapeCoordinatesMatch(a[i].x2(), b[i].x2()) || !ShapeCoordinatesMatch(a[i].y2(), b[i].y2()))
            return false;
    }
    return true;
}

} // namespace

Shape::Shape()
    : name(QStringLiteral("New Shape"))
{
}

Shape::Shape(const QString& file)
    : filename(file)
{
}

Shape& Shape::operator=(const Shape& other)
{
    if (this == &other)
        return *this;
    filename = other.filename;
    name = other.name;
    icon = other.icon;
    type = other.type;
    painterPath = other.painterPath;
    path3D = other.path3D;
    centrePoint = other.centrePoint;
    centrePoint3D = other.centrePoint3D;
    isPath3D = other.isPath3D;
    editPath = other.editPath;
    resetPath = other.resetPath;
    return *this;
}

void Shape::Read(DocumentReader& reader)
{
    version = 1;
    reader.ReadValue(QStringLiteral("version"), version);
    reader.ReadValue(QStringLiteral("filename"), filename);
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("icon"), icon);
    reader.ReadValue(QStringLiteral("type"), type);
    reader.ReadValue(QStringLiteral("painterPath"), painterPath);
    reader.ReadValue(QStringLiteral("path3D"), path3D);
    reader.ReadValue(QStringLiteral("centrePoint"), centrePoint);
    reader.ReadValue(QStringLiteral("isPath3D"), isPath3D);
    reader.ReadValue(QStringLiteral("centrePoint3D"), centrePoint3D);
    reader.ReadValue(QStringLiteral("editPath"), editPath);
    reader.ReadValue(QStringLiteral("resetPath"), resetPath);

    if (version == 1) {
        path3D.clear();
        if (!painterPath.isEmpty()) {
            path3D.append(QVector3D(float(painterPath[0].x1()), 0.0f, float(painterPath[0].y1())));
            for (const QLineF& segment : qAsConst(painterPath))
                path3D.append(QVector3D(float(segment.x2()), 0.0f, float(segment.y2())));
        }
        centrePoint3D = QVector3D(float(centrePoint.x()), 0.0f, float(centrePoint.y()));
        isPath3D = true;
        version = 2;
    } else if (version >= 3) {
        isPath3D = true;
    }
}

void Shape::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("version"), version);
    writer.WriteValue(QStringLiteral("filename"), filename);
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("icon"), icon);
    writer.WriteValue(QStringLiteral("type"), type);
    writer.WriteValue(QStringLiteral("painterPath"), painterPath);
    writer.WriteValue(QStringLiteral("path3D"), path3D);
    writer.WriteValue(QStringLiteral("centrePoint"), centrePoint);
    writer.WriteValue(QStringLiteral("isPath3D"), isPath3D);
    writer.WriteValue(QStringLiteral("centrePoint3D"), centrePoint3D);
    writer.WriteValue(QStringLiteral("editPath"), editPath);
    writer.WriteValue(QStringLiteral("resetPath"), resetPath);
}

bool Shape::operator==(const Shape& other) const
{
    return name == other.name && type == other.type && ShapeSegmentsMatch(painterPath, other.painterPath)
        && path3D == other.path3D && ShapeCoordinatesMatch(centrePoint.x(), other.centrePoint.x())
        && ShapeCoordinatesMatch(centrePoint.y(), other.centrePoint.y()) && version == other.version
        && isPath3D == other.isPath3D && centrePoint3D == other.centrePoint3D && editPath == other.editPath
        && resetPath == other.resetPath;
}

QPainterPath Shape::ToPainterPath() const
{
    QPainterPath path;
    if (painterPath.isEmpty())
        return path;
    path.moveTo(painterPath[0].p1());
    for (const QLineF& segment : painterPath)
        path.lineTo(segment.p2());
    return path;
}

void Shape::SetPath3D(const QVector<QVector3D>& points)
{
    path3D = points;
    isPath3D = true;
    for (int i = 1; i < points.size(); ++i)
        painterPath.append(QLineF(points[i - 1].x(), points[i - 1].z(), points[i].x(), points[i].z()));
}

bool Shape::VariesInHeight() const
{
    if (path3D.size() < 2)
        return false;
    const float y0 = path3D[0].y();
    for (int i = 1; i < path3D.size(); ++i) {
        const float y = path3D[i].y();
        if (std::fabs(y - y0) * 100000.0f > std::min(std::fabs(y), std::fabs(y0)))
            return true;
    }
    return false;
}

} // namespace ka

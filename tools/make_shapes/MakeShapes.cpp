// Draws the built-in outlines of the shape library and the shaped bags: "vuraz.shp" (a rounded
// oblong, every shaped bag's default), "gusset.shp" (an oblong with a fold pushed in at each
// narrow side), "pillow.shp" (two flat arcs meeting in points) and "Circle50.shp" (a circle 50 across,
// the tube's cross-section). Each is closed, centred on the
// origin and starts where the horizontal through the centre meets it on the right, running towards
// increasing y, as imported outlines do. The same bytes come out on every run.
//
//     zuno_make_shapes <folder>

#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "templates/Shape.h"
#include "templates/ShapeIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;

/// Quarter-circle corners of radius r around a w x d oblong, 12 steps each.
QVector<QVector3D> RoundedOblong(double w, double d, double r)
{
    QVector<QVector3D> points;
    const double hx = w / 2 - r, hz = d / 2 - r;
    points << QVector3D(float(w / 2), 0, 0);
    const struct
    {
        double cx, cz, start;
    } corners[] = {{hx, hz, 0}, {-hx, hz, 90}, {-hx, -hz, 180}, {hx, -hz, 270}};
    for (const auto& c : corners)
        for (int i = 0; i <= 12; ++i) {
            const double a = (c.start + 90.0 * i / 12) * kPi / 180.0;
            points << QVector3D(float(c.cx + r * std::cos(a)), 0, float(c.cz + r * std::sin(a)));
        }
    points << points.first();
    return points;
}

/// A w x d oblong whose narrow sides fold inwards by fold at their middles.
QVector<QVector3D> Gusset(double w, double d, double fold)
{
    const float x = float(w / 2), z = float(d / 2), f = float(w / 2 - fold);
    return {{f, 0, 0}, {x, 0, z}, {-x, 0, z}, {-f, 0, 0}, {-x, 0, -z}, {x, 0, -z}, {f, 0, 0}};
}

/// Two circular arcs between (±w/2, 0), each standing bulge off the chord, 24 steps each.
QVector<QVector3D> Pillow(double w, double bulge)
{
    const double half = w / 2;
    const double radius = (half * half + bulge * bulge) / (2 * bulge);
    const double sweep = std::asin(half / radius);
    QVector<QVector3D> points;
    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? 1.0 : -1.0;
        for (int i = 0; i < 24; ++i) {
            const double a = -sweep + 2 * sweep * i / 24;
            points << QVector3D(float(sign * radius * std::sin(a)), 0,
                                float(sign * (radius * std::cos(a) - (radius - bulge))));
        }
    }
    // Start on the right point and run towards increasing y, as imported outlines are normalised.
    std::rotate(points.begin(), points.begin() + 24, points.end());
    for (QVector3D& p : points)
        p.setZ(-p.z());
    points << points.first();
    return points;
}

/// A circle of diameter d in steps segments, closed.
QVector<QVector3D> Circle(double d, int steps)
{
    QVector<QVector3D> points;
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * kPi * i / steps;
        points << QVector3D(float(d / 2 * std::cos(a)), 0, float(d / 2 * std::sin(a)));
    }
    points << points.first();
    return points;
}

bool Write(const QString& folder, const QString& name, const QVector<QVector3D>& outline)
{
    ka::Shape shape;
    shape.name = name;
    shape.SetPath3D(outline);
    ka::RenderShapeIcon(shape);
    try {
        ka::SaveSingleObject(folder + QLatin1Char('/') + name + QStringLiteral(".shp"), shape);
    } catch (const ka::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(e.Message()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuno_make_shapes <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const bool ok = Write(folder, QStringLiteral("vuraz"), RoundedOblong(100, 60, 15))
        && Write(folder, QStringLiteral("gusset"), Gusset(100, 50, 15))
        && Write(folder, QStringLiteral("pillow"), Pillow(100, 18))
        && Write(folder, QStringLiteral("Circle50"), Circle(50, 72));
    return ok ? 0 : 1;
}

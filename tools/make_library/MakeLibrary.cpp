// Builds the material and model libraries the program ships: a few materials for each kind of
// packaging surface (paper board, plastics, glass, metal foils, varnishes), each in the folder of
// its category, and a few simple models (a box, a can, a jar and a ball). Icons are drawn from
// geometry, so the same bytes come out on every run. The build runs it into the folder the
// program copies into the shared data folder at first run.
//
//     zuno_make_library <folder>      (writes <folder>/Materials/... and <folder>/Models/...)

#include "LibraryMaterials.h"

#include "document/PrimitiveBuilders.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

/// A silhouette of the model on a rounded tile, in the model library's icon size.
QIcon ModelIcon(const QPainterPath& outline)
{
    QImage image(128, 142, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 120, 120), 2));
    painter.setBrush(QColor(236, 236, 236));
    painter.drawRoundedRect(QRectF(1, 1, 126, 140), 20, 20);
    QLinearGradient shade(QPointF(24, 0), QPointF(104, 0));
    shade.setColorAt(0.0, QColor(110, 140, 190));
    shade.setColorAt(1.0, QColor(40, 60, 110));
    painter.setBrush(shade);
    painter.setPen(QPen(QColor(30, 40, 70), 1.5));
    painter.drawPath(outline);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

ka::Model MeshModel(const QString& name, ka::Mesh mesh, const ka::Material& material, const QPainterPath& outline)
{
    mesh.primitiveTypes = 4;
    mesh.materialIndex = 0;
    ka::Model model;
    model.meshes = {mesh};
    ka::Node root;
    root.name = name;
    root.parent = -1;
    root.children = {1};
    root.baseArtworkIndex = -1;
    ka::Node part;
    part.name = name;
    part.parent = 0;
    part.meshes = {0};
    part.baseArtworkIndex = -1;
    model.nodes = {root, part};
    model.rootNode = 0;
    model.materials = {material};
    model.metadata.name = name;
    model.metadata.category = QStringLiteral("Basic Shapes");
    model.metadata.icon = ModelIcon(outline);
    model.ComputeTangents(1, 0);
    return model;
}

QPainterPath Rect(double x, double y, double w, double h, double r = 0)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

bool WriteModels(const QString& folder)
{
    const ka::Material board = library::ShippedMaterial("White Board");
    const ka::Material foil = library::ShippedMaterial("Silver Foil");
    const ka::Material glass = library::ShippedMaterial("Clear Glass");
    const ka::Material plastic = library::ShippedMaterial("Gloss White Plastic");
    QVector<ka::Model> models;
    {
        ka::Mesh mesh;
        ka::BuildCubePrimitive(1, 1, 1, mesh, 100, 150, 50);
        models << MeshModel(QStringLiteral("Box"), mesh, board, Rect(34, 24, 60, 94));
    }
    {
        ka::Mesh mesh;
        ka::BuildCylinderPrimitive(48, 1, 1, mesh, 66, 115, 66);
        models << MeshModel(QStringLiteral("Can"), mesh, foil, Rect(36, 26, 56, 90, 6));
    }
    {
        ka::Mesh mesh;
        ka::BuildCylinderPrimitive(48, 1, 1, mesh, 80, 90, 80);
        QPainterPath outline = Rect(30, 50, 68, 68, 10);
        outline.addRect(QRectF(38, 34, 52, 16));
        models << MeshModel(QStringLiteral("Jar"), mesh, glass, outline.simplified());
    }
    {
        ka::Mesh mesh;
        ka::BuildSpherePrimitive(24, 48, 1, mesh, 80, 80, 80);
        QPainterPath outline;
        outline.addEllipse(QRectF(28, 35, 72, 72));
        models << MeshModel(QStringLiteral("Ball"), mesh, plastic, outline);
    }
    const QString target = folder + QStringLiteral("/Models/Basic Shapes");
    QDir().mkpath(target);
    for (const ka::Model& model : models) {
        try {
            ka::SaveSingleObject(target + QLatin1Char('/') + model.metadata.name + QStringLiteral(".mdl"), model);
        } catch (const ka::Exception& e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(model.metadata.name), qPrintable(e.Message()));
            return false;
        }
    }
    return true;
}

bool WriteMaterials(const QString& folder)
{
    for (const ka::Material& material : library::ShippedMaterials()) {
        const QString target = folder + QStringLiteral("/Materials/") + material.Category();
        QDir().mkpath(target);
        try {
            ka::SaveSingleObject(target + QLatin1Char('/') + material.Name() + QStringLiteral(".mat"), material);
        } catch (const ka::Exception& e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(material.Name()), qPrintable(e.Message()));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuno_make_library <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    return WriteMaterials(folder) && WriteModels(folder) ? 0 : 1;
}

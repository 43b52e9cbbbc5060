// Builds the material and model libraries the program ships: a few materials for each kind of
// packaging surface (paper board, plastics, glass, metal foils, varnishes), each in the folder of
// its category, and a few simple models (a box, a can, a jar and a ball). Icons are drawn from
// geometry, so the same bytes come out on every run. The build runs it into the folder the
// program copies into the shared data folder at first run.
//
//     zuno_make_library <folder>      (writes <folder>/Materials/... and <folder>/Models/...)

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

using Source = ka::Material::ColourSource;

struct MaterialEntry
{
    const char* category;
    const char* name;
    int kind;
    QColor diffuse;
    QColor specular;  ///< a glass's tint, a metal's colour; for plastics and varnishes the icon's highlight
    float shininess;  ///< specular exponent, 0 to ka::Material::kLargestShininessExponent
    float roughness;
    float opacity;    ///< 1 opaque
    float refraction; ///< index of refraction, 0 unset
    int metal;        ///< base metal of a foil, 0 none
};

/// A lit sphere in the material's colours on a transparent ground: shade from the diffuse colour,
/// a highlight as sharp as the surface is smooth, see-through where the material is.
QIcon MaterialIcon(const MaterialEntry& entry)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor base = entry.diffuse;
    base.setAlphaF(qBound(0.25, double(entry.opacity), 1.0));
    QRadialGradient shade(QPointF(24, 22), 40);
    shade.setColorAt(0.0, base.lighter(140));
    shade.setColorAt(1.0, base.darker(260));
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(4, 4, 56, 56));
    QColor light = entry.specular;
    const double spread = 6.0 + 18.0 * entry.roughness;
    QRadialGradient highlight(QPointF(23, 21), spread);
    light.setAlphaF(0.95);
    highlight.setColorAt(0.0, light);
    light.setAlphaF(0.0);
    highlight.setColorAt(1.0, light);
    painter.setBrush(highlight);
    painter.drawEllipse(QRectF(4, 4, 56, 56));
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

/// The specular colour of the material: a plastic's or a varnish's follows from its index and its
/// shininess. The view's sheen straight on is the specular colour times the shininess, and such a
/// surface reflects ((n - 1) / (n + 1))^2 there, 4 % at an index of 1.5; a white specular colour
/// made a gloss plastic a half mirror that washed its print out and a gloss varnish an opaque grey.
QColor SpecularColour(const MaterialEntry& entry, float gloss)
{
    if ((entry.kind != ka::Material::Plastic && entry.kind != ka::Material::Varnish) || entry.refraction <= 0.0f ||
        gloss <= 0.0f)
        return entry.specular;
    const float reflected = std::pow((entry.refraction - 1.0f) / (entry.refraction + 1.0f), 2.0f);
    const int grey = int(std::lround(255.0f * std::min(1.0f, reflected / gloss)));
    return QColor(grey, grey, grey);
}

ka::Material BuildMaterial(const MaterialEntry& entry)
{
    ka::Material material(entry.opacity < 1.0f, entry.opacity < 1.0f);
    material.SetName(QString::fromUtf8(entry.name));
    material.SetCategory(QString::fromUtf8(entry.category));
    material.SetTemplate(entry.kind);
    material.SetSource(ka::Material::Diffuse, Source(entry.diffuse));
    // The table gives the sheets' specular exponents; a material's shininess is the fraction of
    // their range. The exponent itself made the view's sheen many times the light and washed
    // every colour to white.
    const float gloss = std::clamp(entry.shininess / ka::Material::kLargestShininessExponent, 0.0f, 1.0f);
    material.SetSource(ka::Material::Specular, Source(SpecularColour(entry, gloss)));
    material.SetSource(ka::Material::Shininess, Source(gloss));
    material.SetSource(ka::Material::Roughness, Source(entry.roughness));
    if (entry.opacity < 1.0f)
        material.SetSource(ka::Material::Opacity, Source(entry.opacity));
    // The refraction channel holds the fraction t of the editor's range, the index being 1 + 3t:
    // an index of 1.49 stored as it is was read as 5.47 and made every plastic, glass and varnish
    // a half mirror in the ray tracer.
    if (entry.refraction > 0.0f)
        material.SetSource(ka::Material::Refraction, Source((entry.refraction - 1.0f) / 3.0f));
    if (entry.metal > 0)
        material.SetSource(ka::Material::BaseMetal, Source(float(entry.metal)));
    material.SetIcon(MaterialIcon(entry));
    return material;
}

const MaterialEntry kMaterials[] = {
    {"Paper Board", "White Board", ka::Material::Paper, QColor(244, 242, 236), QColor(40, 40, 40), 8, 0.9f, 1, 0, 0},
    {"Paper Board", "Kraft Board", ka::Material::Paper, QColor(176, 132, 86), QColor(30, 26, 20), 6, 0.95f, 1, 0, 0},
    {"Paper Board", "Grey Board", ka::Material::Paper, QColor(150, 148, 142), QColor(30, 30, 30), 6, 0.95f, 1, 0, 0},
    {"Plastics", "Gloss White Plastic", ka::Material::Plastic, QColor(236, 236, 236), QColor(255, 255, 255), 80, 0.1f, 1, 1.49f, 0},
    {"Plastics", "Matt Black Plastic", ka::Material::Plastic, QColor(24, 24, 26), QColor(90, 90, 90), 12, 0.6f, 1, 1.49f, 0},
    {"Plastics", "Clear PET", ka::Material::Glass, QColor(235, 245, 245), QColor(255, 255, 255), 120, 0.02f, 0.15f, 1.57f, 0},
    {"Glass", "Clear Glass", ka::Material::Glass, QColor(240, 250, 246), QColor(255, 255, 255), 128, 0.0f, 0.1f, 1.52f, 0},
    {"Glass", "Amber Glass", ka::Material::Glass, QColor(150, 78, 20), QColor(200, 130, 60), 128, 0.0f, 0.45f, 1.52f, 0},
    {"Glass", "Green Glass", ka::Material::Glass, QColor(40, 110, 50), QColor(120, 200, 130), 128, 0.0f, 0.4f, 1.52f, 0},
    {"Metal Foil", "Silver Foil", ka::Material::Metal, QColor(214, 216, 220), QColor(255, 255, 255), 100, 0.08f, 1, 0, 6},
    {"Metal Foil", "Gold Foil", ka::Material::Metal, QColor(222, 180, 80), QColor(255, 226, 150), 100, 0.08f, 1, 0, 1},
    {"Metal Foil", "Copper Foil", ka::Material::Metal, QColor(196, 112, 72), QColor(255, 170, 130), 90, 0.12f, 1, 0, 4},
    {"Varnish", "Gloss Varnish", ka::Material::Varnish, QColor(255, 255, 255), QColor(255, 255, 255), 110, 0.05f, 0.05f, 1.5f, 0},
    {"Varnish", "Matt Varnish", ka::Material::Varnish, QColor(255, 255, 255), QColor(120, 120, 120), 10, 0.7f, 0.05f, 1.5f, 0},
};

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
    const ka::Material board = BuildMaterial(kMaterials[0]);
    const ka::Material foil = BuildMaterial(kMaterials[9]);
    const ka::Material glass = BuildMaterial(kMaterials[6]);
    const ka::Material plastic = BuildMaterial(kMaterials[3]);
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
    for (const MaterialEntry& entry : kMaterials) {
        const QString target = folder + QStringLiteral("/Materials/") + QString::fromUtf8(entry.category);
        QDir().mkpath(target);
        try {
            ka::SaveSingleObject(target + QLatin1Char('/') + QString::fromUtf8(entry.name) + QStringLiteral(".mat"),
                                 BuildMaterial(entry));
        } catch (const ka::Exception& e) {
            std::fprintf(stderr, "%s: %s\n", entry.name, qPrintable(e.Message()));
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

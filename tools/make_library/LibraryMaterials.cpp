#include "LibraryMaterials.h"

#include "model/core/Exception.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

using Source = ka::Material::ColourSource;

struct MaterialEntry
{
    const char* category;
    const char* name;
    int kind;
    QColor diffuse;
    QColor specular;  ///< a glass's tint, a metal's colour; for plastics and varnishes the icon's highlight
    float shininess;  ///< specular exponent, 0 to ka::Material::kLargestShininessExponent; a glass's follows
                      ///< from its index and tint (Gloss)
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

/// The share of the light a surface of the index reflects straight on: 4 % at an index of 1.5.
float Reflected(float index)
{
    return std::pow((index - 1.0f) / (index + 1.0f), 2.0f);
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
    const int grey = int(std::lround(255.0f * std::min(1.0f, Reflected(entry.refraction) / gloss)));
    return QColor(grey, grey, grey);
}

/// The fraction of the shininess range the material's shininess channel holds. A glass keeps its
/// specular colour, which is the ray tracer's tint, so its shininess makes the view's sheen straight
/// on (the specular colour's luminance times the shininess) the share glass reflects there; the
/// view draws a surface at least as opaque as that sheen, and the full shininess the table's
/// exponent gave drew every glass a nearly opaque milky white.
float Gloss(const MaterialEntry& entry)
{
    if (entry.kind == ka::Material::Glass && entry.refraction > 0.0f) {
        const QColor& c = entry.specular;
        const float luminance = float(0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF());
        return luminance > 0.0f ? std::min(1.0f, Reflected(entry.refraction) / luminance) : 0.0f;
    }
    return std::clamp(entry.shininess / ka::Material::kLargestShininessExponent, 0.0f, 1.0f);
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
    const float gloss = Gloss(entry);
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
    {"Plastics", "Clear PET", ka::Material::Glass, QColor(235, 245, 245), QColor(255, 255, 255), 0, 0.02f, 0.15f, 1.57f, 0},
    {"Glass", "Clear Glass", ka::Material::Glass, QColor(240, 250, 246), QColor(255, 255, 255), 0, 0.0f, 0.1f, 1.52f, 0},
    {"Glass", "Amber Glass", ka::Material::Glass, QColor(150, 78, 20), QColor(200, 130, 60), 0, 0.0f, 0.45f, 1.52f, 0},
    {"Glass", "Green Glass", ka::Material::Glass, QColor(40, 110, 50), QColor(120, 200, 130), 0, 0.0f, 0.4f, 1.52f, 0},
    {"Metal Foil", "Silver Foil", ka::Material::Metal, QColor(214, 216, 220), QColor(255, 255, 255), 100, 0.08f, 1, 0, 6},
    {"Metal Foil", "Gold Foil", ka::Material::Metal, QColor(222, 180, 80), QColor(255, 226, 150), 100, 0.08f, 1, 0, 1},
    {"Metal Foil", "Copper Foil", ka::Material::Metal, QColor(196, 112, 72), QColor(255, 170, 130), 90, 0.12f, 1, 0, 4},
    {"Varnish", "Gloss Varnish", ka::Material::Varnish, QColor(255, 255, 255), QColor(255, 255, 255), 110, 0.05f, 0.05f, 1.5f, 0},
    {"Varnish", "Matt Varnish", ka::Material::Varnish, QColor(255, 255, 255), QColor(120, 120, 120), 10, 0.7f, 0.05f, 1.5f, 0},
};

} // namespace

namespace library {

QVector<ka::Material> ShippedMaterials()
{
    QVector<ka::Material> materials;
    for (const MaterialEntry& entry : kMaterials)
        materials.append(BuildMaterial(entry));
    return materials;
}

ka::Material ShippedMaterial(const char* name)
{
    for (const MaterialEntry& entry : kMaterials) {
        if (qstrcmp(entry.name, name) == 0)
            return BuildMaterial(entry);
    }
    KA_THROW(QStringLiteral("The library ships no material named %1").arg(QLatin1String(name)), 0);
}

} // namespace library

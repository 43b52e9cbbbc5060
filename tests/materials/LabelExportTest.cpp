/*
 * Exports a box carrying two labels to OBJ and checks the texture files written beside it. The
 * labels share a red left half and differ only in the right one, so a single pixel there tells
 * them apart. The test follows the chain a reader of the pack would: scene file, material library,
 * texture names, pixels. External programs parse the scene and decode the images, so a mistake
 * shared by the exporter and its own loader would not hide.
 */
#include "document/Document.h"
#include "materials/MaterialTextureBaker.h"
#include "model/Label.h"

#include "support/TestEnvironment.h"

#include "support/LayerRasters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>


namespace {

using ka::testing::CompressedArgb;

using ka::Label;
using ka::Material;

// A label whose artwork is red on its left half and blue on its right, on the box's first face.
Label PlacedLabel(const QString& name, const ka::Model& model, QRgb right)
{
    Label label(name, 0, 8.0f, 8.0f);
    QImage art(32, 32, QImage::Format_ARGB32);
    art.fill(qRgb(255, 0, 0));
    // The temporary painter is destroyed at the end of this statement, so the drawing is finished
    // before the image is compressed below.
    QPainter(&art).fillRect(16, 0, 16, 32, QColor::fromRgb(right));
    ka::LayerArtwork raster;
    raster.artwork = CompressedArgb(art);
    raster.numcolors = 4;
    raster.rasterWidth = 32;
    raster.rasterHeight = 32;
    // The bounds equal the label's 8 by 8 size, so the artwork covers it completely.
    raster.artBounds = QRectF(0, 0, 8, 8);
    label.layers[0].frontLayerArt = {raster};
    const ka::Node& node = model.nodes[1];
    const ka::Mesh& mesh = model.meshes[int(node.meshes[0])];
    label.origin = Label::Origin(uint(node.Id()), uint(mesh.Id()), 0, 1.0f / 3, 1.0f / 3, 1.0f / 3);
    label.up = QVector3D(0, 1, 0);
    label.SetValidNodes({uint(node.Id())});
    return label;
}

TEST(LabelExport, ObjTexturesHoldTheBake)
{
    // The skip returns from the test body, so it has to come before the setting is changed.
    for (const char* tool : {"assimp", "python3"})
        if (!ka::testing::HaveTool(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " is missing";
    // The probe points below depend on this size: in a 64-pixel texture, x = 16 is the middle of
    // the red half and x = 48 the middle of the other.
    QSettings().setValue(QStringLiteral("Preferences/textureSize"), 64);
    auto document = QSharedPointer<ka::Document>::create(false);
    document->AddPrimitive(-1, 0, 1, 1, 1, 10, 20, 30, QString());
    ka::Model& model = document->models.last();
    // PlacedLabel reads nodes[1], so a model with fewer nodes must stop here.
    ASSERT_GE(model.nodes.size(), 2);
    model.labels.append(PlacedLabel(QStringLiteral("Red and blue"), model, qRgb(0, 0, 255)));
    model.labels.append(PlacedLabel(QStringLiteral("Red and green"), model, qRgb(0, 255, 0)));

    const QString folder = ka::testing::MakeTempFolder();
    const QString path = folder + QStringLiteral("/pack.obj");
    ASSERT_EQ(document->ExportScene(path, 1, QIcon(), QSize(-1, -1)), ka::Document::ExportDone);
    ka::testing::KeepArtifact(path);
    QString info;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("assimp"), {QStringLiteral("info"), path}, &info), 0)
        << info.toStdString();

    // One diffuse texture file per label, as the material library names it.
    QFile mtl(folder + QStringLiteral("/pack.mtl"));
    ASSERT_TRUE(mtl.open(QIODevice::ReadOnly)) << QDir(folder).entryList().join(' ').toStdString();
    const QString library = QString::fromUtf8(mtl.readAll());
    QStringList maps;
    // Captures the rest of the line, so a file name with spaces stays whole: "map_Kd a b.png"
    // gives "a b.png".
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("map_Kd\\s+(\\S.*)")).globalMatch(library);
    while (it.hasNext())
        maps << it.next().captured(1).trimmed();
    ASSERT_GE(maps.size(), 2) << library.toStdString();
    EXPECT_EQ(library.count(QStringLiteral("Label Export")), 0);

    // Each file holds what the bake makes of its label, read back by an independent decoder.
    QStringList greens;
    for (const QString& map : maps) {
        const QString file = QDir(folder).absoluteFilePath(map);
        ka::testing::KeepArtifact(file);
        QString pixels;
        ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                          {ka::testing::SourceDir() + QStringLiteral("/tests/materials/png_pixels.py"),
                                           file, QStringLiteral("16,32"), QStringLiteral("48,32"),
                                           QStringLiteral("0,0")},
                                          &pixels),
                  0)
            << pixels.toStdString();
        const QStringList lines = pixels.trimmed().split(QLatin1Char('\n'));
        // One line for the size and one for each of the three probes; the indexing below relies on
        // it.
        ASSERT_EQ(lines.size(), 4) << pixels.toStdString();
        EXPECT_EQ(lines[0].trimmed(), QStringLiteral("64 64"));
        EXPECT_EQ(lines[1].trimmed(), QStringLiteral("255 0 0 255"));
        // Collected and compared after the loop, so the order of the labels in the library does
        // not matter.
        greens << lines[2].trimmed();
        // Only alpha, the last number, is tested; the border's colour is left open.
        EXPECT_TRUE(lines[3].trimmed().endsWith(QStringLiteral(" 0"))) << "the transparent border";
    }
    greens.sort();
    EXPECT_TRUE(greens.contains(QStringLiteral("0 0 255 255"))) << greens.join('|').toStdString();
    EXPECT_TRUE(greens.contains(QStringLiteral("0 255 0 255"))) << greens.join('|').toStdString();
    QSettings().remove(QStringLiteral("Preferences/textureSize"));
}

} // namespace

// The rigid packs' generated template models, read back as the program reads them, exported to
// STL by the program's exporter and checked by admesh as closed, consistently turned solids.

#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace {

QString RigidFolder()
{
    return ka::testing::BinaryDir() + QStringLiteral("/generated/Templates");
}

// The number after "label" in admesh's report.
int AdmeshNumber(const QString& report, const QString& label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s*:\\s*(\\d+)"));
    const QRegularExpressionMatch match = re.match(report);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

struct RigidFile
{
    const char* file;
    const char* kind;
    QVector3D size;
};

const RigidFile kFiles[] = {
    {"Groups/Display Tray.tpm", "Display Tray", {404.0f, 204.0f, 304.0f}},
    {"Print/Magazine.tpm", "Magazine", {210.0f, 300.0f, 7.0f}},
    {"Print/Media Case.tpm", "Media Case", {130.0f, 185.0f, 13.0f}},
    {"Groups/Pallet.tpm", "Pallet", {1219.0f, 150.0f, 1017.0f}},
    {"Groups/Shelf Visualiser.tpm", "Shelf Visualiser", {1005.0f, 35.0f, 402.0f}},
    {"Carton/Box (Shipper Vert).tpm", "Box (Shipper Vert)", {319.7f, 301.5f, 239.5f}},
    {"Carton/Box (Shipper Vert) 01.var", "Box (Shipper Vert)", {319.7f, 301.5f, 239.5f}},
    {"Carton/Box (Shipper Vert) 02.var", "Box (Shipper Vert)", {319.7f, 301.5f, 239.5f}},
    {"Carton/Box (Shipper Vert) 03.var", "Box (Shipper Vert)", {319.7f, 301.5f, 239.5f}},
    {"Carton/Box (Shipper Horiz).tpm", "Box (Shipper Horiz)", {346.1f, 279.4f, 212.7f}},
    {"Carton/Box (Shipper Horiz) 03.var", "Box (Shipper Horiz)", {346.1f, 279.4f, 212.7f}},
    {"Groups/Wrapper (D1).tpm", "Wrapper (D1)", {386.0f, 231.0f, 257.0f}},
};

TEST(RigidTemplateModelsTest, AreClosedSolidsAtTheirSizes)
{
    if (!ka::testing::HaveTool(QStringLiteral("admesh")))
        GTEST_SKIP() << "admesh is not installed";
    const QString out = ka::testing::MakeTempFolder(QStringLiteral("stl"));
    for (const RigidFile& entry : kFiles) {
        SCOPED_TRACE(entry.file);
        ka::Model model;
        ASSERT_NO_THROW(ka::LoadSingleObject(RigidFolder() + QLatin1Char('/') + QLatin1String(entry.file), model));
        EXPECT_EQ(model.metadata.name, QLatin1String(entry.kind));
        EXPECT_FALSE(model.metadata.icon.isNull());
        EXPECT_GE(model.nodes.size(), 2);
        ASSERT_FALSE(model.meshes.isEmpty());
        ASSERT_FALSE(model.meshes[0].textureCoords.isEmpty());
        ASSERT_FALSE(model.meshes[0].colors.isEmpty());
        EXPECT_EQ(model.meshes[0].textureCoords[0].size(), model.meshes[0].vertices.size());
        const QVector3D size = model.BoundingBox().Size();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(size[axis], entry.size[axis], 0.01f) << "axis " << axis;
        }

        const QSharedPointer<ka::Document> document = QSharedPointer<ka::Document>::create(false);
        document->models.append(model);
        const QString stl = out + QStringLiteral("/%1.stl").arg(QFileInfo(QLatin1String(entry.file)).completeBaseName());
        ASSERT_EQ(document->ExportStl(stl), 0);
        QString report;
        ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("admesh"), {stl}, &report), 0) << report.toStdString();
        EXPECT_GT(AdmeshNumber(report, QStringLiteral("Number of facets")), 0) << report.toStdString();
        EXPECT_EQ(AdmeshNumber(report, QStringLiteral("Edges fixed")), 0) << report.toStdString();
        EXPECT_EQ(AdmeshNumber(report, QStringLiteral("Facets reversed")), 0) << report.toStdString();
        EXPECT_EQ(AdmeshNumber(report, QStringLiteral("Backwards edges")), 0) << report.toStdString();
        EXPECT_EQ(AdmeshNumber(report, QStringLiteral("Degenerate facets")), 0) << report.toStdString();
    }
}

// Code colours the dialogs fit by, in any colour set of mesh 0.
QSet<QRgb> MeshColours(const ka::Model& model)
{
    QSet<QRgb> colours;
    for (const QVector<QColor>& set : model.meshes[0].colors)
        for (const QColor& c : set)
            colours.insert(c.rgb() & 0xFFFFFF);
    return colours;
}

// The bag kinds carry their library folder and picture as well.
TEST(RigidTemplateModelsTest, BagTemplatesNameTheirCategory)
{
    ka::ModelMetaData meta;
    ka::LoadMetaData(RigidFolder() + QStringLiteral("/Flexibles/Pillow.tpm"), meta);
    EXPECT_EQ(meta.name, QStringLiteral("Pillow"));
    EXPECT_EQ(meta.category, QStringLiteral("Flexibles"));
    EXPECT_FALSE(meta.icon.isNull());
}

TEST(RigidTemplateModelsTest, CarryTheirCodeColoursAndStructure)
{
    const auto load = [](const char* file) {
        ka::Model model;
        ka::LoadSingleObject(RigidFolder() + QLatin1Char('/') + QLatin1String(file), model);
        return model;
    };
    EXPECT_TRUE(MeshColours(load("Groups/Display Tray.tpm")).contains(0x00FF00));
    EXPECT_TRUE(MeshColours(load("Groups/Wrapper (D1).tpm")).contains(0x00FF00));
    const QSet<QRgb> vert = MeshColours(load("Carton/Box (Shipper Vert).tpm"));
    for (QRgb marker : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFF00FFu, 0x640000u, 0x006400u, 0x000064u, 0x640064u}) {
        EXPECT_TRUE(vert.contains(marker)) << std::hex << marker;
    }
    const ka::Model shelf = load("Groups/Shelf Visualiser.tpm");
    EXPECT_GE(shelf.nodes.size(), 5);
    EXPECT_GE(shelf.meshes.size(), 4);
    const ka::Model media = load("Print/Media Case.tpm");
    ASSERT_EQ(media.labels.size(), 1);
    EXPECT_FLOAT_EQ(media.labels[0].GetWidth(), 273.0f);
    // Every shelf style is a project whose shelves the shelf code finds by name.
    for (int style = 1; style <= 5; ++style) {
        SCOPED_TRACE(style);
        ka::Document project(false);
        ASSERT_NO_THROW(project.Load(RigidFolder() + QStringLiteral("/Groups/Shelf0%1.var").arg(style), true));
        ASSERT_FALSE(project.models.isEmpty());
        bool named = false;
        for (const ka::Model& model : project.models)
            for (const ka::Mesh& mesh : model.meshes)
                named = named || mesh.name == QLatin1String("Shelf");
        EXPECT_TRUE(named);
    }
    ka::Document chiller(false);
    chiller.Load(RigidFolder() + QStringLiteral("/Groups/Shelf03.var"), true);
    EXPECT_EQ(chiller.models.size(), 11) << "the cabinet and five shelves behind each door";
}

} // namespace

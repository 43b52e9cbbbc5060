// A split bottle's section labels as the guide's user makes them: the 2D Spinner's bottle with a
// rounded shoulder, split at the shoulder's ends, "Add Label for this section" ticked for the body
// and the shoulder, a PDF page placed on each label in the PDF editor; the artwork shows in its own
// colours on each section's wall in the main view and in the ray-traced picture.

#include "artwork/PDFEditor.h"
#include "common/SharedDataFolder.h"
#include "common/AppGlobals.h"
#include "docks/LabelledPackFixtures.h"
#include "docks/MaterialDockWidget.h"
#include "document/Document.h"
#include "model/EditorLabelPacket.h"
#include "model/ExportMaterial.h"
#include "model/Label.h"
#include "model/Model.h"
#include "raytrace/RendererPlugins.h"
#include "templates/turned/BottleTemplateFixtures.h"
#include "view/RenderView.h"
#include "ui_materialDW.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <algorithm>
#include <utility>
#include <memory>

namespace {

using ka::testing::ScriptedPrompts;

/// Runs a program of the machine and returns what it printed and its exit code.
std::pair<QString, int> ReadBack(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(300000))
        return {program + QStringLiteral(" did not finish"), -1};
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {QString::fromUtf8(process.readAll()), code};
}

/// Pixels of the hue (the channel given, 0 red, 1 green, 2 blue, above both others by margin) and
/// the mean of their rows.
struct Ink
{
    int count = 0;
    double meanRow = 0.0;
};

Ink Coloured(const QImage& picture, int channel, int margin)
{
    Ink ink;
    double rows = 0.0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            if (c[channel] - std::max(c[(channel + 1) % 3], c[(channel + 2) % 3]) > margin) {
                ++ink.count;
                rows += y;
            }
        }
    ink.meanRow = ink.count > 0 ? rows / ink.count : 0.0;
    return ink;
}

class BottleSectionLabels : public ka::testing::LabelledPackTest
{
protected:
    static constexpr double kPageWidth = 100.0;
    static constexpr double kPageHeight = 20.0;
};

// The guide's bottle: the 2D Spinner's own outline, its shoulder changed to an arc (a quarter
// circle of radius 18 from the body's radius 30 to the neck's 12) and the mesh split at both ends
// of it. Body and shoulder get a label each and a red and a blue page in the middle of it.
TEST_F(BottleSectionLabels, EachPageShowsInItsColoursOnItsSectionsWall)
{
    {
        ka::BottleTemplate dialog(document);
        const std::vector<ka::testing::ProfilePoint> points = {{-30, 50},
                                                               {-30, 160, 18.0f, ka::DrawType::Arc, true},
                                                               {-12, 178, 0.0f, ka::DrawType::Line, true},
                                                               {-12, 220},
                                                               {0, 220}};
        ka::testing::DrawProfile(*dialog.Scene(), points);
        ka::testing::BottleDialogTest::AnswerSections({0, 1});
        dialog.findChild<QPushButton*>(QStringLiteral("addModelButton"))->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_EQ(document->models.size(), 1);
    ka::Model& bottle = document->models[0];
    ASSERT_EQ(bottle.meshes.size(), 3);
    ASSERT_EQ(bottle.labels.size(), 2);
    const ka::Label& body = bottle.labels[0];
    const ka::Label& shoulder = bottle.labels[1];
    // The shoulder's page is as high as the surface it covers, the arc, not its chord (25.46).
    EXPECT_NEAR(shoulder.height, 9.0 * M_PI, 0.5);
    EXPECT_NEAR(shoulder.width, 2.0 * M_PI * 30.0, 0.01);
    // The body runs from the axis over the base and up the wall: its page goes round the wall,
    // as high as the base's radius and the wall together.
    EXPECT_NEAR(body.width, 2.0 * M_PI * 30.0, 0.01);
    EXPECT_NEAR(body.height, 30.0 + 110.0, 0.5);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());

    ka::EditorLabelPacket packet(5, 0);
    document->FillLabelDataSet(packet, false);
    {
        ka::PDFEditor editor(document, packet, nullptr);
        ASSERT_EQ(editor.findChild<QTabWidget*>(QStringLiteral("labelTabWidget"))->count(), 2);
        editor.show();
        ka::testing::SettleEvents();
        ka::testing::PlacePage(editor, 0, body, {"1 0 0", kPageWidth, kPageHeight});
        ka::testing::PlacePage(editor, 1, shoulder, {"0 0 1", kPageWidth, kPageHeight});
        editor.SendArtworkToDocument();
    }

    // The exports bake the same material: under the shoulder's page (in its upper blue third) the
    // glass's sheen gives way to the label's, beside the page the glass keeps its own.
    {
        const ka::Label& placed = document->models[0].labels[1];
        const ka::Material baked =
            ka::BakeExportMaterial(document->models[0].materials[0], placed, 1, false, 0, {}, QSize(-1, -1));
        const QImage diffuse = baked.Source(ka::Material::Diffuse).texturevector.value(0);
        const QImage specular = baked.Source(ka::Material::Specular).texturevector.value(0);
        ASSERT_FALSE(diffuse.isNull());
        ASSERT_FALSE(specular.isNull()) << "the sheen follows the ink";
        const double inkRow = ((placed.height - kPageHeight) / 2.0 + kPageHeight / 6.0) / placed.height;
        const QRgb ink = diffuse.pixel(diffuse.width() / 2, int(inkRow * diffuse.height()));
        EXPECT_GT(qBlue(ink), 200);
        EXPECT_LT(std::max(qRed(ink), qGreen(ink)), 60);
        const int y = int(inkRow * specular.height());
        EXPECT_LT(qGray(specular.pixel(specular.width() / 2, y)), 40) << "the label's sheen under the ink";
        EXPECT_GT(qGray(specular.pixel(specular.width() / 20, y)), 215) << "the glass's beside the page";
    }

    // Seen from the side the pages' middles face (u 0.5, towards -x), in the main view as it opens
    // and ray-traced from the same place.
    view = std::make_unique<ka::RenderView>(document, 0, nullptr);
    view->resize(400, 400);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    document->SetSelection({}, {});
    const QVector3D target = bottle.BoundingBox().Centre();
    constexpr float kDistance = 300.0f;
    document->SetCameraPivot(-target);
    document->SetCameraPosition(QVector3D(0.0f, 0.0f, kDistance));
    document->SetCameraYaw(90.0f);
    document->SetCameraPitch(0.0f);
    view->update();
    const QImage drawn = view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    ka::testing::KeepImage(drawn, QStringLiteral("split-bottle-view.png"));
    QMatrix4x4 look;
    look.lookAt(target + QVector3D(-kDistance, 0.0f, 0.0f), target, QVector3D(0, 1, 0));
    QVector<ka::Model> models = document->models;
    const QImage traced = ka::testing::RayTracedPicture(models.data(), 1, look.inverted(), QSize(300, 300), 8);
    ASSERT_FALSE(traced.isNull());
    ka::testing::KeepImage(traced, QStringLiteral("split-bottle-raytraced.png"));

    // Each colour where its section is: the shoulder's blue above the body's red. The ray tracer's
    // few samples leave grain, so its colours are told by a smaller margin.
    for (const auto& [picture, what, margin] :
         {std::tuple{drawn, "view", 120}, std::tuple{traced, "ray tracer", 60}}) {
        SCOPED_TRACE(what);
        const Ink red = Coloured(picture, 0, margin);
        const Ink blue = Coloured(picture, 2, margin);
        EXPECT_GT(red.count, picture.width() * picture.height() / 200) << "the red page on the body's wall";
        EXPECT_GT(blue.count, picture.width() * picture.height() / 400) << "the blue page on the shoulder";
        EXPECT_LT(blue.meanRow, red.meanRow - picture.height() / 10.0) << "the shoulder's page above the body's";
    }
}

// The dialog's own bottle split where the shoulder begins and ends, body and shoulder labelled
// with a red and a blue page covering each label, exported to OBJ, Collada and the 3D printer's
// VRML (labels as slabs and merged into the textures): an independent reader finds each section's
// faces on a texture of its own showing its own page, and the neck on the bare glass.
TEST_F(BottleSectionLabels, EachSectionsFilesCarryItsOwnPage)
{
    // The dialog's own bottle, body and shoulder labelled, a red and a blue page covering each.
    ASSERT_NO_FATAL_FAILURE(ka::testing::AddSplitDefaultBottle(document, {"1 0 0"}, {"0 0 1"}));
    const QColor glass = document->models[0].materials[0].Source(ka::Material::Diffuse).colour;

    const QString folder = ka::testing::MakeTempFolder();
    const QString obj = folder + QStringLiteral("/bottle.obj");
    const QString dae = folder + QStringLiteral("/bottle.dae");
    ASSERT_EQ(document->ExportScene(obj, 1, QIcon(), QSize(256, 256)), ka::Document::ExportDone);
    ASSERT_EQ(document->ExportScene(dae, 0, QIcon(), QSize(256, 256)), ka::Document::ExportDone);
    // Collada through assimp's own reader, written out again as OBJ beside its textures.
    const QString daeAsObj = folder + QStringLiteral("/bottle-dae.obj");
    ASSERT_EQ(ReadBack(QStringLiteral("assimp"), {QStringLiteral("export"), dae, daeAsObj}).second, 0);
    QStringList files = {obj, daeAsObj};
    // The printer's VRML with labels as slabs (the dialog's default) and merged into the
    // textures, and its OBJ.
    for (const auto& [style, name] :
         {std::pair{0, "bottle.wrl"}, std::pair{1, "bottle.wrl"}, std::pair{0, "bottle.obj"}}) {
        const QString path =
            folder + QStringLiteral("/printer%1-%2/").arg(style).arg(files.size()) + QLatin1String(name);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_EQ(document->Export3DPrint(path, QIcon(), -1, -1, -1, 0.5f, -1, style, false, false, false, false,
                                          false, false, true, false, 256, ka::DefaultProgress(), nullptr),
                  ka::Document::ExportDone);
        files.append(path);
    }
    const QString script = ka::testing::SourceDir() + QStringLiteral("/tests/shell/export_texels.py");
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ka::testing::KeepArtifact(file);
        const auto [output, code] = ReadBack(QStringLiteral("python3"), {script, QStringLiteral("--sections"), file});
        ASSERT_EQ(code, 0) << output.toStdString();
        struct Group
        {
            QString texture;
            QStringList colour;
            int samples, red, blue;
            bool uniform;
            double height;
        };
        QVector<Group> groups;
        for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            ASSERT_EQ(f.size(), 8) << line.toStdString();
            groups.append({f[1], f[2].split(QLatin1Char(' ')), f[3].toInt(), f[4].toInt(), f[5].toInt(),
                           f[6] == QLatin1String("1"), f[7].toDouble()});
        }
        ASSERT_EQ(groups.size(), 3) << "a material for each section: " << output.toStdString();
        std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.height < b.height; });
        const Group& bodyGroup = groups[0];
        const Group& shoulderGroup = groups[1];
        const Group& neckGroup = groups[2];
        EXPECT_GT(bodyGroup.red, bodyGroup.samples / 2) << "the body shows its red page: " << output.toStdString();
        EXPECT_EQ(bodyGroup.blue, 0);
        EXPECT_GT(shoulderGroup.blue, shoulderGroup.samples / 2) << "the shoulder its blue: " << output.toStdString();
        EXPECT_EQ(shoulderGroup.red, 0);
        EXPECT_NE(bodyGroup.texture, shoulderGroup.texture) << "each from a texture of its own";
        EXPECT_EQ(neckGroup.red + neckGroup.blue, 0) << "no page on the neck: " << output.toStdString();
        EXPECT_TRUE(neckGroup.uniform);
        if (file.endsWith(QLatin1String(".obj"))) {
            // The glass itself: its colour and no texture.
            EXPECT_EQ(neckGroup.texture, QStringLiteral("-"));
            ASSERT_EQ(neckGroup.colour.size(), 3);
            EXPECT_NEAR(neckGroup.colour[0].toInt(), glass.red(), 1);
            EXPECT_NEAR(neckGroup.colour[1].toInt(), glass.green(), 1);
            EXPECT_NEAR(neckGroup.colour[2].toInt(), glass.blue(), 1);
        }
    }
}
// Where the neck is drawn: on the middle column, a twentieth of the bottle's drawn height below
// its top.
QPoint NeckPoint(const QImage& picture)
{
    const QRgb background = picture.pixel(0, 0);
    const int x = picture.width() / 2;
    int top = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        if (picture.pixel(x, y) != background) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    return QPoint(x, top + (bottom - top) / 20);
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The red page's colour, lit: red well above both others.
bool RedInk(QRgb c)
{
    return qRed(c) - std::max(qGreen(c), qBlue(c)) > 120;
}

std::string Text(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).toStdString();
}

// "Gloss White Plastic" dragged from the Material Library onto the labelled body in the view,
// with the body selected and with nothing selected: the body takes the plastic under its label,
// and the view still draws the red page there, the neck keeps its glass; so does the project
// saved and opened again.
TEST_F(BottleSectionLabels, AMaterialDroppedOnALabelledSectionKeepsItsPageInTheView)
{
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), -1);
    const QString plastic = ka::SharedDataFolder() + QStringLiteral("/Materials/Plastics/Gloss White Plastic.mat");
    ASSERT_TRUE(QFileInfo(plastic).isFile());
    // The dialog's own bottle, body and shoulder labelled, a red and a blue page covering each.
    ASSERT_NO_FATAL_FAILURE(ka::testing::AddSplitDefaultBottle(document, {"1 0 0"}, {"0 0 1"}));
    ka::MaterialDockWidget dock(document, QStringLiteral("Material Library"));
    const QList<QListWidgetItem*> found =
        dock.Form().materialListWidget->findItems(QStringLiteral("Gloss White Plastic"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.first()->setSelected(true);

    view = std::make_unique<ka::RenderView>(document, 0, nullptr);
    view->resize(400, 400);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    document->SetSelection({}, {});
    const QImage before = ka::testing::SideView(*view, *document);
    const QPoint middle(before.width() / 2, before.height() / 2);
    const QPoint neck = NeckPoint(before);
    const QRgb page = before.pixel(middle);
    const QRgb glass = before.pixel(neck);
    ASSERT_TRUE(RedInk(page)) << "the red page on the body " << Text(page);
    ASSERT_GT(qGreen(glass), std::max(qRed(glass), qBlue(glass))) << "the green glass at the neck " << Text(glass);

    const uint bodyNode = uint(document->models[0].nodes[1].Id());
    ASSERT_EQ(document->models[0].nodes[1].meshes, QVector<quint32>{0});
    QUndoStack& undo = *ka::AppGlobals::UndoStack();
    undo.clear();
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "the body selected" : "nothing selected");
        document->SetSelection(selected ? QVector<uint>{bodyNode} : QVector<uint>{},
                               selected ? document->IdsBelow(bodyNode) : QVector<uint>{});
        ASSERT_NO_FATAL_FAILURE(ka::testing::DropLibraryMaterial(*view, plastic, middle));
        ASSERT_TRUE(QTest::qWaitFor([&] { return undo.count() == 1; }, 60000)) << "the drop's one step";
        const ka::Model& bottle = document->models[0];
        EXPECT_EQ(bottle.materials[int(bottle.meshes[0].materialIndex)].meta.name,
                  QStringLiteral("Gloss White Plastic"))
            << "the body takes the plastic";

        const QImage after = ka::testing::SideView(*view, *document);
        ka::testing::KeepImage(after, QStringLiteral("split-bottle-dropped-%1.png").arg(selected));
        EXPECT_TRUE(RedInk(after.pixel(middle))) << "the page under the plastic's sheen " << Text(after.pixel(middle));
        EXPECT_TRUE(Near(after.pixel(neck), glass, 8)) << Text(after.pixel(neck)) << " for " << Text(glass);
        if (!selected) {
            // Saved with the plastic and opened again.
            const QString path = ka::testing::MakeTempFolder() + QStringLiteral("/dropped.zun");
            document->Save(path, true, 4);
            view.reset();
            auto reopened = QSharedPointer<ka::Document>::create(false);
            reopened->Load(path, false);
            ASSERT_EQ(reopened->models.size(), 1);
            view = std::make_unique<ka::RenderView>(reopened, 0, nullptr);
            view->resize(400, 400);
            view->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
            const QImage opened = ka::testing::SideView(*view, *reopened);
            ka::testing::KeepImage(opened, QStringLiteral("split-bottle-dropped-reopened.png"));
            EXPECT_TRUE(RedInk(opened.pixel(middle))) << Text(opened.pixel(middle));
            EXPECT_TRUE(Near(opened.pixel(neck), glass, 8)) << Text(opened.pixel(neck)) << " for " << Text(glass);
            view.reset();
        } else {
            undo.undo();
            undo.clear();
            EXPECT_TRUE(Near(ka::testing::SideView(*view, *document).pixel(middle), page, 8)) << "undone";
        }
    }
}

} // namespace

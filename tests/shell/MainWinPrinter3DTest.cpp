// The main window's 3D printer export: the candidate lists and preselections handed to the options
// dialog, the file dialog, VRML and OBJ files read back by python3 and assimp, the verification
// model, and failures that keep an older file.

#include "shell/ExportWindowFixture.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "formats/exporter/PrepareModelsFor3DPrinter.h"
#include "formats/exporter/PrinterTestModels.h"
#include "document/DocumentTestUtil.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/Model.h"

#include "support/GoldenImage.h"
#include "support/FileSizeLimit.h"
#include "support/LayerRasters.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using ka::testing::ScriptedPrompts;

// Per VRML file: the Shape count, then the triangle count of all IndexedFaceSets, every corner
// checked against its Coordinate point list (comments dropped, the text split into words and
// brackets; texture coordinate lists skipped).
const char* kVrmlShapes = R"(
import re, sys
text = open(sys.argv[1], encoding='utf-8').read()
assert text.startswith('#VRML V2.0 utf8')
words = re.findall(r'[\[\]{}]|[^\s,\[\]{}]+', re.sub(r'#[^\n]*', '', text))
shapes = tris = 0
points = None
i = 0
while i < len(words):
    w = words[i]
    if w == 'Shape':
        shapes += 1
    if w in ('point', 'coordIndex') and words[i + 1] == '[':
        j = words.index(']', i)
        values = words[i + 2:j]
        if w == 'point' and words[i - 2] != 'Coordinate':
            pass
        elif w == 'point':
            assert len(values) % 3 == 0
            points = len(values) // 3
        else:
            corners = [int(v) for v in values]
            assert len(corners) % 4 == 0 and all(c == -1 for c in corners[3::4]), 'triangles only'
            assert points is not None and all(0 <= c < points for k, c in enumerate(corners) if k % 4 != 3)
            tris += len(corners) // 4
        i = j
    i += 1
print(shapes, tris)
)";

QString Checker(const QString& program, const QStringList& arguments)
{
    QString output;
    EXPECT_EQ(ka::testing::RunProgram(program, arguments, &output), 0) << output.toStdString();
    return output.trimmed();
}

// The meshes and triangles of the models the export prepares for the same choices: bottle model 1
// (mesh 0 its shell, mesh 1 the liquid), interior removed.
struct PreparedCount
{
    int meshes = 0;
    int triangles = 0;
};
PreparedCount PreparedTriangles(const QVector<ka::Model>& models, int labelStyle)
{
    QVector<ka::Model> prepared;
    ka::Progress silent;
    ka::PrepareModelsFor3DPrinter(prepared, models, 1, 0, 1, 1, labelStyle, true, true, false, false, false, 1024,
                                  silent, 0.5f);
    PreparedCount count;
    for (const ka::Model& model : prepared) {
        for (const ka::Mesh& mesh : model.meshes) {
            count.meshes += 1;
            count.triangles += ka::ExporterUtils::MeshTriangles(mesh).size() / 3;
        }
    }
    return count;
}

class MainWinPrinter3DTest : public ka::testing::ExportWindowTest
{
protected:
    MainWinPrinter3DTest()
        : ExportWindowTest({QStringLiteral("MainWin/last3DPrinterfolder"), QStringLiteral("Printer3DOptions")},
                           QStringLiteral("printer"))
    {
    }

    ka::Document& Doc() { return *window->CurrentDocument(); }
    void Add(const ka::Model& model)
    {
        int index = -1;
        Doc().AddModel(model, &index);
    }
    static ka::Model Film()
    {
        ka::Model film = ka::testing::SingleNodeModel({ka::testing::CylinderMesh(8, 1, 40.0f, 120.0f, false)});
        film.meshes[0].name.clear();
        film.metadata.name = QStringLiteral("Film");
        film.metadata.modelType = ka::ModelMetaData::ModelType(5);
        return film;
    }

    // A carton (a box), then a bottle whose mesh 0 is its shell with the inner wall and mesh 1 its
    // liquid, named "Fill".
    void AddScene()
    {
        ka::Model carton = ka::testing::BoxModel(QVector3D(60, 100, 40), QVector3D(100, 50, 0), Qt::red, Qt::white);
        carton.metadata.name = QStringLiteral("Carton");
        ka::Model bottle = ka::testing::printer::BottleModel();
        bottle.metadata.name = QStringLiteral("Bottle");
        bottle.meshes[1].name = QStringLiteral("Fill");
        bottle.meshes[1].isFillMesh = false;
        Add(carton);
        Add(bottle);
    }

    static void Choose(QDialog& d, const char* list, const QString& item)
    {
        auto* combo = d.findChild<QComboBox*>(QLatin1String(list));
        const int position = combo->findText(item);
        EXPECT_GT(position, 0) << item.toStdString();
        combo->setCurrentIndex(position);
    }

    // Answers the options dialog: group on, the bottle's shell and its fill, remove interior, the
    // label style's radio button and what else asks.
    static void AnswerOptions(const char* radio, const std::function<void(QDialog&)>& more = {})
    {
        ScriptedPrompts::Instance().AnswerDialog([=](QDialog& d) {
            d.findChild<QGroupBox*>(QStringLiteral("bottleLiquidGroup"))->setChecked(true);
            Choose(d, "interiorComboBox", QStringLiteral("(Model) Bottle - (Mesh) Bottle"));
            Choose(d, "fillComboBox", QStringLiteral("(Model) Bottle - (Mesh) Fill"));
            d.findChild<QCheckBox*>(QStringLiteral("removeInteriorCheckBox"))->setChecked(true);
            d.findChild<QRadioButton*>(QLatin1String(radio))->setChecked(true);
            if (more)
                more(d);
            d.findChild<QPushButton*>(QStringLiteral("exportButton"))->click();
            return d.result();
        });
    }

};

TEST_F(MainWinPrinter3DTest, EmptyProjectIsRefused)
{
    EXPECT_TRUE(window->Form().actionPrinter3D->isEnabled());
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    window->Form().actionPrinter3D->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("3D Printer Export"));
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Error: No models found to export."));
    EXPECT_EQ(prompts.Messages()[0].icon, ka::PromptIcon::Warning);
    EXPECT_TRUE(prompts.Dialogs().isEmpty());
}

// Unnamed models and meshes by their index, the last interior and the last fill preselected, one
// warning for two shrink films.
TEST_F(MainWinPrinter3DTest, CandidateListsAndPreselections)
{
    ka::Model plain = ka::testing::SingleNodeModel({ka::testing::CylinderMesh(8, 1, 5.0f, 5.0f, false),
                                                    ka::testing::CylinderMesh(8, 1, 5.0f, 5.0f, false),
                                                    ka::testing::CylinderMesh(8, 1, 5.0f, 5.0f, false)});
    for (ka::Mesh& mesh : plain.meshes)
        mesh.name.clear();
    plain.metadata.name.clear();
    ka::Model first = ka::testing::printer::BottleModel();
    first.metadata.name = QStringLiteral("First");
    first.meshes[1].name = QStringLiteral("Fill");
    first.meshes[1].isFillMesh = false;
    ka::Model second = ka::testing::printer::BottleModel();
    second.metadata.name = QStringLiteral("Second");
    second.meshes[1].name = QStringLiteral("Juice");
    for (const ka::Model& model : {plain, first, second, Film(), Film()})
        Add(model);

    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    QStringList items;
    int bottle = -1, liquid = -1;
    prompts.AnswerDialog([&](QDialog& d) {
        auto* list = d.findChild<QComboBox*>(QStringLiteral("interiorComboBox"));
        for (int i = 0; i < list->count(); ++i)
            items.append(list->itemText(i));
        bottle = list->currentIndex();
        liquid = d.findChild<QComboBox*>(QStringLiteral("fillComboBox"))->currentIndex();
        d.show();
        ka::testing::KeepScreenshot(d, QStringLiteral("options.png"));
        d.reject();
        return d.result();
    });
    window->Form().actionPrinter3D->trigger();
    EXPECT_EQ(prompts.Dialogs(), QStringList{QStringLiteral("VRML Export Options")});
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].text,
              QStringLiteral("Warning: One or more of the models selected to export is a shrink film. These models "
                             "are too thin to export to a 3D printer and will be ignored."));
    const QStringList expected = {
        QStringLiteral("Not Found"),
        QStringLiteral("(Model) 0 - (Mesh) 0"),
        QStringLiteral("(Model) 0 - (Mesh) 1"),
        QStringLiteral("(Model) 0 - (Mesh) 2"),
        QStringLiteral("(Model) First - (Mesh) Bottle"),
        QStringLiteral("(Model) First - (Mesh) Fill"),
        QStringLiteral("(Model) Second - (Mesh) Bottle"),
        QStringLiteral("(Model) Second - (Mesh) Juice"),
        QStringLiteral("(Model) Film - (Mesh) 0"),
        QStringLiteral("(Model) Film - (Mesh) 0"),
    };
    EXPECT_EQ(items, expected);
    EXPECT_EQ(bottle, 6) << "the second bottle's interior";
    EXPECT_EQ(liquid, 7) << "the later of a named fill and a flagged fill";
    EXPECT_TRUE(prompts.FileRequests().isEmpty()) << "cancelled: no file asked for";
}

// One mesh as bottle and liquid is refused inside the dialog, which stays open for another choice;
// the file dialog then starts in the home folder with the project's name.
TEST_F(MainWinPrinter3DTest, SameBottleAndLiquidKeepsTheDialogOpen)
{
    AddScene();
    window->setWindowFilePath(folder + QStringLiteral("/pack.final.zun"));
    auto& prompts = ScriptedPrompts::Instance();
    bool openAfterRefusal = false;
    prompts.AnswerDialog([&](QDialog& d) {
        d.show();
        d.findChild<QGroupBox*>(QStringLiteral("bottleLiquidGroup"))->setChecked(true);
        Choose(d, "interiorComboBox", QStringLiteral("(Model) Bottle - (Mesh) Bottle"));
        Choose(d, "fillComboBox", QStringLiteral("(Model) Bottle - (Mesh) Bottle"));
        d.findChild<QCheckBox*>(QStringLiteral("adjustFillCheckBox"))->setChecked(true);
        d.findChild<QPushButton*>(QStringLiteral("exportButton"))->click();
        openAfterRefusal = d.isVisible() && d.result() == QDialog::Rejected;
        Choose(d, "fillComboBox", QStringLiteral("(Model) Bottle - (Mesh) Fill"));
        d.findChild<QPushButton*>(QStringLiteral("exportButton"))->click();
        return d.result();
    });
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerFiles({});
    window->Form().actionPrinter3D->trigger();
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Bottle and Liquid Selection Error"));
    ASSERT_EQ(prompts.FileRequests().size(), 1);
    const ka::FileRequest& request = prompts.FileRequests()[0];
    EXPECT_EQ(request.caption, QStringLiteral("3D Printer Export"));
    EXPECT_EQ(request.filter, QStringLiteral("VRML File (*.wrl);;OBJ File (*.obj)"));
    EXPECT_EQ(request.directory, QDir::homePath() + QStringLiteral("/pack"));
    EXPECT_FALSE(ka::AppGlobals::Settings()->contains(QStringLiteral("MainWin/last3DPrinterfolder")));
}

// VRML read back by python3, OBJ by assimp: the triangles of the prepared models, the film gone.
TEST_F(MainWinPrinter3DTest, FilesHoldThePreparedModels)
{
    AddScene();
    Add(Film());
    const QVector<ka::Model> before = Doc().models;
    const PreparedCount expected = PreparedTriangles(before, 2);
    ASSERT_GT(expected.triangles, 0);
    auto& prompts = ScriptedPrompts::Instance();
    for (const char* name : {"scene.wrl", "scene.obj"}) {
        SCOPED_TRACE(name);
        prompts.Reset();
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        prompts.AnswerMessage(ka::PromptButton::Ok); // the shrink film warning
        AnswerOptions("removeLabelsRadio");
        prompts.AnswerFiles({path});
        prompts.AnswerMessage(ka::PromptButton::Ok);
        window->Form().actionPrinter3D->trigger();
        ASSERT_EQ(prompts.Messages().size(), 2);
        EXPECT_EQ(prompts.Messages()[1].text, QStringLiteral("3D Printer file exported successfully"));
        EXPECT_EQ(prompts.Messages()[1].icon, ka::PromptIcon::Information);
        ASSERT_TRUE(QFileInfo::exists(path));
        ka::testing::KeepArtifact(path);
        if (path.endsWith(QLatin1String(".wrl"))) {
            EXPECT_EQ(Checker(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(kVrmlShapes), path}),
                      QStringLiteral("%1 %2").arg(expected.meshes).arg(expected.triangles));
        } else {
            const QString info = Checker(QStringLiteral("assimp"), {QStringLiteral("info"), path});
            EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Faces:\\s*%1\\b").arg(expected.triangles))))
                << info.toStdString();
        }
        EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("MainWin/last3DPrinterfolder")).toString(), folder);
    }
    EXPECT_EQ(Doc().models.size(), before.size()) << "the project keeps its models";
}

TEST_F(MainWinPrinter3DTest, VerificationModelIsOneUndoStep)
{
    AddScene();
    const int models = Doc().models.size();
    auto& prompts = ScriptedPrompts::Instance();
    AnswerOptions("removeLabelsRadio", [](QDialog& d) {
        d.findChild<QCheckBox*>(QStringLiteral("createModelCheckBox"))->setChecked(true);
    });
    prompts.AnswerMessage(ka::PromptButton::Ok);
    window->Form().actionPrinter3D->trigger();
    EXPECT_TRUE(prompts.FileRequests().isEmpty());
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("3D Printer file exported successfully"));
    ASSERT_EQ(Doc().models.size(), 2 * models);
    int added = 0;
    for (int i = models; i < Doc().models.size(); ++i)
        for (const ka::Mesh& mesh : Doc().models[i].meshes)
            added += ka::ExporterUtils::MeshTriangles(mesh).size() / 3;
    EXPECT_EQ(added, PreparedTriangles(Doc().models.mid(0, models), 2).triangles);
    ka::AppGlobals::UndoStack()->undo();
    EXPECT_EQ(Doc().models.size(), models);
}

// Of a VRML file, by python alone: per Shape, the picture its ImageTexture names ("-" for none);
// then the file names of texture pictures byte-identical to an earlier one ("none" when there are
// none); then the extent of all points (x y z, millimetres).
const char* const kVrmlTextures = R"py(
import hashlib, os, re, sys
text = open(sys.argv[1], encoding='utf-8').read()
folder = os.path.dirname(sys.argv[1])
urls = []
for shape in text.split('Shape {')[1:]:
    m = re.search(r'ImageTexture\s*\{\s*url\s*"([^"]+)"', shape)
    urls.append(m.group(1) if m else '-')
    print(urls[-1])
seen, same = {}, []
for url in sorted(set(u for u in urls if u != '-')):
    digest = hashlib.sha256(open(os.path.join(folder, url), 'rb').read()).hexdigest()
    if digest in seen: same.append(url)
    seen.setdefault(digest, url)
print(' '.join(same) if same else 'none')
points = []
for block in re.findall(r'Coordinate\s*\{\s*point\s*\[(.*?)\]', text, re.S):
    points += [tuple(map(float, p.split())) for p in block.split(',') if len(p.split()) == 3]
print(' '.join('%.1f' % (max(p[k] for p in points) - min(p[k] for p in points)) for k in range(3)))
)py";

// A label artwork that tells its corners apart: red growing to the right, green growing upwards,
// blue in the top left quarter.
QImage LabelArtwork()
{
    QImage image(80, 60, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(40 + 200 * x / image.width(), 40 + 200 * (image.height() - 1 - y) / image.height(),
                                      x < image.width() / 2 && y < image.height() / 2 ? 220 : 30));
    return image;
}

// "Convert Labels to Meshes" into VRML: the label's slab shows the label's artwork (the baked
// picture, not one colour), a base artwork stays on the board it prints, each distinct picture is
// written once, and the models keep their size in millimetres.
TEST_F(MainWinPrinter3DTest, VrmlLabelSlabsCarryTheirArtwork)
{
    AddScene();
    const QImage artwork = LabelArtwork();
    ka::testing::printer::SlabCylinder cylinder;
    cylinder.model.metadata.name = QStringLiteral("Labelled");
    uint cartonLabel = 0;
    ka::Model carton = ka::testing::LabelledCurvedCarton(101, 102, &cartonLabel)->models[0];
    carton.metadata.name = QStringLiteral("Labelled carton");
    // The same carton with the artwork as the program keeps placed artwork: the raster of the
    // label's "Artwork" layer over the whole label.
    ka::Model placed = carton;
    placed.metadata.name = QStringLiteral("Placed artwork");
    ASSERT_FALSE(placed.labels[0].layers.isEmpty());
    placed.labels[0].layers[0].frontLayerArt = {ka::testing::ArgbArtwork(
        artwork, QRectF(0, 0, placed.labels[0].width, placed.labels[0].height), 2)};
    // And printed all over: that artwork is the board's base artwork, which makes no slab.
    ka::Model printed = placed;
    printed.metadata.name = QStringLiteral("Printed carton");
    printed.labels[0].flags |= ka::Label::BaseArtwork;
    for (ka::Node& node : printed.nodes)
        node.baseArtworkIndex = 0;
    const struct
    {
        const char* name;
        ka::Model model;
        // The extent of all the file's points (x y z, millimetres), as written before the label
        // artwork was kept.
        const char* extent;
    } cases[] = {{"cylinder", cylinder.model, "160.0 140.0 60.5"}, {"carton", carton, "223.5 125.0 60.0"}, {"placed", placed, "223.5 125.0 60.0"}, {"printed", printed, "223.5 125.0 60.0"}};
    auto& prompts = ScriptedPrompts::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.Reset();
        ka::Model labelled = c.model;
        ASSERT_FALSE(labelled.labels.isEmpty());
        if (labelled.labels[0].layers.isEmpty() || labelled.labels[0].layers[0].frontLayerArt.isEmpty())
            labelled.labels[0].labelFrontMaterial.SetSource(ka::Material::Diffuse,
                                                            ka::Material::ColourSource(artwork, 0));
        Add(labelled);
        const QString path = folder + QStringLiteral("/%1.wrl").arg(QLatin1String(c.name));
        AnswerOptions("convertLabelsToMeshesRadio");
        prompts.AnswerFiles({path});
        prompts.AnswerMessage(ka::PromptButton::Ok);
        window->Form().actionPrinter3D->trigger();
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("3D Printer file exported successfully"));
        ka::testing::KeepArtifact(path);
        const QStringList lines =
            Checker(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(kVrmlTextures), path})
                .split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[lines.size() - 2].toStdString(), "none") << "byte-identical texture files";
        EXPECT_EQ(lines.last().toStdString(), c.extent);
        double best = 1e9;
        QStringList textures;
        for (int i = 0; i < lines.size() - 2; ++i) {
            if (lines[i] == QStringLiteral("-"))
                continue;
            textures.append(lines[i]);
            const QImage picture(folder + QLatin1Char('/') + lines[i]);
            ASSERT_FALSE(picture.isNull()) << lines[i].toStdString();
            ka::testing::KeepArtifact(folder + QLatin1Char('/') + lines[i]);
            best = std::min(best, ka::testing::MeanChannelDifference(picture, artwork));
        }
        EXPECT_LE(best, 8.0) << "no shape shows the label's artwork among " << textures.join(' ').toStdString();
        Doc().RemoveModel(uint(Doc().models.size() - 1)); // the labelled model goes again
    }
}

// A folder that does not exist, and a full disk over an older file: the message says so, no success
// box, the older file keeps every byte.
TEST_F(MainWinPrinter3DTest, FailedWritesKeepTheOlderFile)
{
    AddScene();
    struct Case
    {
        const char* name;
        bool diskFull;
    };
    const QByteArray olderBytes("older print, kept byte for byte\n");
    for (const Case& c : {Case{"missing/scene.wrl", false}, Case{"missing/scene.obj", false},
                          Case{"older.wrl", true}, Case{"older.obj", true}}) {
        SCOPED_TRACE(c.name);
        auto& prompts = ScriptedPrompts::Instance();
        prompts.Reset();
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        if (c.diskFull) {
            QFile older(path);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write(olderBytes);
        }
        AnswerOptions("removeLabelsRadio");
        prompts.AnswerFiles({path});
        prompts.AnswerMessage(ka::PromptButton::Ok);
        {
            std::unique_ptr<ka::testing::FileSizeLimit> full;
            if (c.diskFull)
                full = std::make_unique<ka::testing::FileSizeLimit>(olderBytes.size());
            window->Form().actionPrinter3D->trigger();
        }
        ASSERT_EQ(prompts.Messages().size(), 1) << "no success box";
        EXPECT_EQ(prompts.Messages()[0].icon, ka::PromptIcon::Critical);
        EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Unable to write to file %1").arg(path));
        ExpectOlderKept(path, c.diskFull ? olderBytes : QByteArray());
    }
}

} // namespace

/*
 * Clicks the model library dock's two add buttons, then reads back from disk what was written,
 * comparing names, size, triangle counts and icon pixels. A click is checked as soon as it
 * returns, so its questions are answered from a script that has to be filled beforehand, in the
 * order the questions come. That script, the application settings and the shared data folder
 * outlive a single test, which is why setup clears them before it builds a new document and dock.
 * The last test needs no clicks and checks the icon decoration on its own.
 */
#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/SharedDataFolder.h"
#include "dialogs/ModelUnits.h"
#include "dialogs/SaveAs.h"
#include "docks/ModelLibraryDockWidget.h"
#include "document/Document.h"
#include "docks/ObjectDockFixtures.h"
#include "document/DocumentTestUtil.h"
#include "model/Model.h"
#include "model/ModelFile.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "ui_modelLibDW.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

using ka::testing::ScriptedPrompts;

// False when the file can't be opened or the write comes up short. Existing content is replaced,
// and the file is closed on return, before anything else reads it.
bool WriteText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened gives the same empty array as an empty file, so a comparison only
// means something when the expected content isn't empty.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A tetrahedron with unit edges along the axes, in no stated unit.
const char kTetrahedron[] = "solid tet\n"
                            " facet normal 0 0 -1\n  outer loop\n   vertex 0 0 0\n   vertex 0 1 0\n   vertex 1 0 0\n"
                            "  endloop\n endfacet\n"
                            " facet normal 0 -1 0\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 0 1\n"
                            "  endloop\n endfacet\n"
                            " facet normal -1 0 0\n  outer loop\n   vertex 0 0 0\n   vertex 0 0 1\n   vertex 0 1 0\n"
                            "  endloop\n endfacet\n"
                            " facet normal 1 1 1\n  outer loop\n   vertex 1 0 0\n   vertex 0 1 0\n   vertex 0 0 1\n"
                            "  endloop\n endfacet\n"
                            "endsolid tet\n";

// Sums over all meshes, so the result doesn't depend on whether an import keeps its parts apart or
// merges them into one mesh.
int TriangleCount(const ka::Model& model)
{
    int count = 0;
    for (const ka::Mesh& mesh : model.meshes)
        count += mesh.faces.FaceCount(3);
    return count;
}

// GoogleTest makes a new fixture object for each test, so the members start fresh; only what lives
// outside the object needs the clearing in SetUp.
class ModelLibraryAddTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shared = ka::SharedDataFolder();
        // A model left by an earlier test under the same name and category would bring up the
        // overwrite question, for which no answer is queued.
        QDir(shared + QStringLiteral("/Models")).removeRecursively();
        ka::AppSettings settings;
        // The target folder test sets the active and location keys below this one; left in place,
        // they could send later models to another folder than the one the tests look in.
        settings.remove(QStringLiteral("Preferences/AltModelPath"));
        settings.remove(QStringLiteral("ModelLibrary/lastCategory"));
        prompts().Reset();
        document = ka::testing::DocumentWith({ka::testing::BottleModel()});
        // Built after the folder and settings are cleared, so the dock can't pick up anything from
        // an earlier test.
        dock = std::make_unique<ka::ModelLibraryDockWidget>(document, QStringLiteral("Model Library"));
        // The double suffix is deliberate: the proposed name has to be "tet", which removing only
        // the last suffix would not give ("tet.model").
        tet = folder + QStringLiteral("/tet.model.stl");
        ASSERT_TRUE(WriteText(tet, kTetrahedron));
    }
    void TearDown() override { dock.reset(); }

    static ScriptedPrompts& prompts() { return ScriptedPrompts::Instance(); }
    // Holds message boxes only, in the order shown. Dialogs answered through AnswerDialog don't
    // appear, so an empty list means the add ran without any message.
    QStringList Titles() const
    {
        QStringList titles;
        for (const auto& message : prompts().Messages())
            titles.append(message.title);
        return titles;
    }
    // Answers the unit question with the combo row of that unit.
    static void AnswerUnits(int row)
    {
        // Runs later, when the dialog opens, so the row is captured by value. The widgets are
        // found by object name and used without a null check: renaming one in the form crashes the
        // test here.
        prompts().AnswerDialog([row](QDialog& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("unitComboBox"))->setCurrentIndex(row);
            dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            return dialog.result();
        });
    }
    // The optional proposed string receives the name the dialog offered. It is written during the
    // click, not during this call, so it must still be alive then.
    static void AnswerSaveAs(const QString& name, const QString& category, QString* proposed = nullptr)
    {
        prompts().AnswerDialog([name, category, proposed](QDialog& dialog) {
            auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"));
            // Read before setText below replaces the offered name.
            if (proposed)
                *proposed = nameEdit->text();
            nameEdit->setText(name);
            // Sets free text, so the category need not be in the list yet; this has an effect only
            // while the combo box is editable.
            dialog.findChild<QComboBox*>(QStringLiteral("categoryComboBox"))->setEditText(category);
            dialog.accept();
            return dialog.result();
        });
    }
    // Adds a file through the dock's button, answering the questions a 3D file without units asks.
    void AddFile(const QString& path, const QString& name, const QString& category, int unitRow = -1)
    {
        // The answers don't say which dialog they are for, so they are queued in the order of the
        // questions: file, unit, then name and category. A negative row leaves out the unit
        // answer, for sources that don't ask.
        prompts().AnswerFiles({path});
        if (unitRow >= 0)
            AnswerUnits(unitRow);
        AnswerSaveAs(name, category);
        dock->Form().addModelButton->click();
    }

    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("model-library-add"));
    QString shared;
    QString tet;
    QSharedPointer<ka::Document> document;
    // Declared after the document, so the dock would be destroyed first even without TearDown.
    std::unique_ptr<ka::ModelLibraryDockWidget> dock;
};

// A 3D file comes in at the chosen unit, under the name and category the user gave, with a drawn
// icon in the library's frame, and is listed.
TEST_F(ModelLibraryAddTest, AddFromFileScalesNamesAndDrawsTheIcon)
{
    QString proposed;
    prompts().AnswerFiles({tet});
    AnswerUnits(1); // Centimetres
    AnswerSaveAs(QStringLiteral("Tet"), QStringLiteral("Test"), &proposed);
    dock->Form().addModelButton->click();
    EXPECT_EQ(proposed, QStringLiteral("tet"));
    EXPECT_TRUE(Titles().isEmpty()) << Titles().join(QStringLiteral(", ")).toStdString();
    const QString written = shared + QStringLiteral("/Models/Test/Tet.mdl");
    ASSERT_TRUE(QFileInfo::exists(written));
    // The folder of the picked file is remembered for the next import.
    EXPECT_EQ(ka::AppSettings().value(QStringLiteral("MainWin/lastimportfolder")).toString(), folder);

    ka::Model model;
    ASSERT_TRUE(ka::LoadModel(written, model));
    EXPECT_EQ(model.metadata.name, QStringLiteral("Tet"));
    EXPECT_EQ(model.metadata.category, QStringLiteral("Test"));
    const ka::AABoundingBox box = model.BoundingBox();
    // Edges of 1 read as centimetres are stored ten times as long: 1 x 10 = 10 along each axis.
    EXPECT_NEAR(box.Size().x(), 10.0, 1e-3);
    EXPECT_NEAR(box.Size().y(), 10.0, 1e-3);
    EXPECT_NEAR(box.Size().z(), 10.0, 1e-3);
    EXPECT_EQ(TriangleCount(model), 4);
    // Entries are listed as name@category.
    EXPECT_TRUE(dock->Entries().contains(QStringLiteral("Tet@Test")));
    EXPECT_EQ(dock->Form().catCombo->currentText(), QStringLiteral("Test"));

    const QImage icon = model.metadata.icon.pixmap(128, 142).toImage().convertToFormat(QImage::Format_ARGB32);
    // QIcon::pixmap may return less than the size asked for, and the fixed pixel positions below
    // hold only at 128 by 142.
    ASSERT_EQ(icon.size(), QSize(128, 142));
    const QString iconFile = folder + QStringLiteral("/library-icon-tet.png");
    icon.save(iconFile);
    ka::testing::KeepArtifact(iconFile);
    EXPECT_EQ(qAlpha(icon.pixel(1, 1)), 0) << "outside the rounded corner";
    // Row 71 is half of the height of 142, well away from the rounded corners. Four pixels in is
    // already fill, while one pixel in, below, is still border.
    EXPECT_EQ(icon.pixel(4, 71), qRgb(188, 208, 223)) << "the frame's fill";
    const QRgb border = icon.pixel(1, 71);
    EXPECT_LT(qRed(border), 188);
    EXPECT_LT(qBlue(border), 223);
    // Counts pixels that differ from the fill in the inner 88 by 102 area. The margin of 20 pixels
    // on each side keeps the frame out, so what is counted was drawn by the model.
    int drawn = 0;
    for (int y = 20; y < 122; ++y)
        for (int x = 20; x < 108; ++x)
            drawn += icon.pixel(x, y) != qRgb(188, 208, 223);
    EXPECT_GT(drawn, 100) << "the model is drawn over the fill";

    // The same shape written by an independent exporter as OBJ gives the same triangles.
    const QString obj = folder + QStringLiteral("/tet.obj");
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("assimp"), {QStringLiteral("export"), tet, obj}), 0);
    // OBJ asks for a unit too. Only the triangles are compared afterwards, so the row chosen
    // doesn't affect the result.
    AddFile(obj, QStringLiteral("Tet OBJ"), QStringLiteral("Test"), 2);
    ka::Model fromObj;
    ASSERT_TRUE(ka::LoadModel(shared + QStringLiteral("/Models/Test/Tet OBJ.mdl"), fromObj));
    EXPECT_EQ(TriangleCount(fromObj), 4);

    // Answering No to the overwrite question writes nothing.
    const QByteArray before = FileBytes(written);
    // Drops the messages recorded so far, so that Titles() below shows those of this attempt
    // alone.
    prompts().Reset();
    prompts().AnswerMessage(ka::PromptButton::No);
    // The unit row differs from the first import's row 1, so a file written in spite of the No
    // would hold another size and not match the old bytes.
    AddFile(tet, QStringLiteral("Tet"), QStringLiteral("Test"), 0);
    EXPECT_EQ(Titles(), QStringList{"Import Model Error"});
    EXPECT_EQ(prompts().Messages().last().text,
              QStringLiteral("A model this name already exists.\n\nWould you like to overwrite?"));
    EXPECT_TRUE(FileBytes(written) == before);
}

// Projects, unreadable files and zipped Collada packages that point outside their folder.
TEST_F(ModelLibraryAddTest, SourcesGiveOneModelOrTheirErrors)
{
    ka::Document three(false);
    // Three models in one project have to arrive as a single library model.
    three.models = {ka::testing::BottleModel(), ka::testing::BottleModel(), ka::testing::BottleModel()};
    const QString project = folder + QStringLiteral("/Three Packs.zun");
    three.Save(project, true, 4);
    // A project that loads but holds no model gives one message, while a file that can't be read
    // gives two.
    ka::Document none(false);
    const QString empty = folder + QStringLiteral("/empty.zun");
    none.Save(empty, true, 4);
    const QString broken = folder + QStringLiteral("/broken.stl");
    ASSERT_TRUE(WriteText(broken, "solid part\nnothing useful here\n"));

    // Zipped Collada packages whose entry or manifest root leaves the unpacking folder; a file
    // beside the unpacking folders must survive.
    const QString sentinel = folder + QStringLiteral("/evil");
    ASSERT_TRUE(WriteText(sentinel, "keep"));
    const QString dae = folder + QStringLiteral("/tet.dae");
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("assimp"), {QStringLiteral("export"), tet, dae}), 0);
    // With -c, argv[1] is the Collada file and argv[2] and argv[3] are the packages to write. The
    // first has a good manifest and scene plus an entry that climbs out; the second has ordinary
    // entries but a root that climbs out. Each package thus tests one case alone.
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "dae = open(sys.argv[1], 'rb').read()\n"
        "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
        "    z.writestr('manifest.xml', '<?xml version=\"1.0\"?><dae_root>./scene.dae</dae_root>')\n"
        "    z.writestr('scene.dae', dae)\n"
        "    z.writestr('../evil', b'overwritten')\n"
        "with zipfile.ZipFile(sys.argv[3], 'w') as z:\n"
        "    z.writestr('manifest.xml', '<?xml version=\"1.0\"?><dae_root>../../x.dae</dae_root>')\n"
        "    z.writestr('scene.dae', dae)\n");
    const QString escapingEntry = folder + QStringLiteral("/entry.zae");
    const QString escapingRoot = folder + QStringLiteral("/root.zae");
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                {QStringLiteral("-c"), script, dae, escapingEntry, escapingRoot}),
              0);
    // The unpacking folders are made in a temporary folder of this test's own.
    const QString temp = ka::testing::MakeTempFolder(QStringLiteral("model-library-tmp"));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Qt looks up TMPDIR whenever it needs the temporary path on Unix, so this takes effect for
    // the imports below without a restart.
    qputenv("TMPDIR", temp.toLocal8Bit());

    struct Row
    {
        QString path;
        QStringList titles;
        QString written; // empty: nothing is added
    };
    const Row rows[] = {
        {project, {}, QStringLiteral("Three Packs")},
        {empty, {"Import Model Error"}, QString()},
        {broken, {"Unable to Open", "Import Model Error"}, QString()},
        {escapingEntry, {"Unable to Open", "Import Model Error"}, QString()},
        {escapingRoot, {"Unable to Open", "Import Model Error"}, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        prompts().Reset();
        prompts().AnswerFiles({row.path});
        // One Ok for each expected message, so the titles column also sets how many answers are
        // queued.
        for (int k = 0; k < row.titles.size(); ++k)
            prompts().AnswerMessage(ka::PromptButton::Ok);
        // The rows with errors stop before the name is asked for, so an answer queued for them
        // would be left over.
        if (!row.written.isEmpty())
            AnswerSaveAs(QStringLiteral("Added"), QStringLiteral("Sources"));
        dock->Form().addModelButton->click();
        EXPECT_EQ(Titles(), row.titles);
        // Two titles mark a file that couldn't be read: the first message may go on after the
        // path, the second has to match in full.
        if (row.titles.size() == 2) {
            EXPECT_TRUE(prompts().Messages()[0].text.startsWith(QStringLiteral("Unable to open file ") + row.path));
            EXPECT_EQ(prompts().Messages()[1].text, QStringLiteral("Failed to open the selected model: ") + row.path);
        }
        const QString added = shared + QStringLiteral("/Models/Sources/Added.mdl");
        if (row.written.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(added));
            continue;
        }
        ka::Model model;
        ASSERT_TRUE(ka::LoadModel(added, model));
        // Three bottles of three live triangles each (their deleted mesh is left out).
        EXPECT_EQ(TriangleCount(model), 9);
        EXPECT_EQ(model.metadata.name, QStringLiteral("Added"));
        // The later rows expect no file at this same path, so the first row's result must not
        // stay.
        QFile::remove(added);
    }
    EXPECT_EQ(FileBytes(sentinel), QByteArray("keep"));
    // Nothing may remain: neither an unpacking folder nor a file that an entry starting with ../
    // would have put beside it.
    EXPECT_TRUE(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
        << QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(QLatin1Char(' ')).toStdString();
    qputenv("TMPDIR", oldTemp);
}

// New models go to the alternative model folder while it is active and present, else to "/Models";
// the scene's selected model is added under its own name.
TEST_F(ModelLibraryAddTest, TargetsAndTheSelectedModel)
{
    const QString alternative = ka::testing::MakeTempFolder(QStringLiteral("alt-models"));
    struct Row
    {
        bool active;
        QString location;
        QString expected;
    };
    // The alternative folder is used only when it is both active and present; the second row
    // breaks the one condition, the third the other, and both fall back to the same path.
    const Row rows[] = {
        {true, alternative, alternative + QStringLiteral("/Cans/Tin.mdl")},
        {true, alternative + QStringLiteral("/missing"), shared + QStringLiteral("/Models/Cans/Tin.mdl")},
        {false, alternative, shared + QStringLiteral("/Models/Cans/Tin.mdl")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location.toStdString());
        ka::AppSettings settings;
        settings.setValue(QStringLiteral("Preferences/AltModelPath/active"), row.active);
        settings.setValue(QStringLiteral("Preferences/AltModelPath/location"), row.location);
        // The new dock is built before the old one is destroyed, so for a moment both are attached
        // to the document.
        dock = std::make_unique<ka::ModelLibraryDockWidget>(document, QStringLiteral("Model Library"));
        EXPECT_EQ(dock->TargetPath(QStringLiteral("Tin"), QStringLiteral("Cans")), row.expected);
        // From the second row on the model is still selected from the row before. Clearing first
        // makes selecting it a real change for the new dock.
        document->SetSelection({}, {});
        document->SetSelection({uint(document->models[0].Id())}, {});
        // Clicking a disabled button does nothing, so without this stop the checks below would
        // fail for a less obvious reason.
        ASSERT_TRUE(dock->Form().addSelectedModelButton->isEnabled());
        prompts().Reset();
        QString proposed;
        AnswerSaveAs(QStringLiteral("Tin"), QStringLiteral("Cans"), &proposed);
        dock->Form().addSelectedModelButton->click();
        // Here the offered name comes from the model itself, not from a file name.
        EXPECT_EQ(proposed, document->models[0].metadata.name);
        EXPECT_TRUE(Titles().isEmpty());
        ka::Model model;
        ASSERT_TRUE(ka::LoadModel(row.expected, model));
        EXPECT_EQ(TriangleCount(model), TriangleCount(document->models[0]));
        // The second and third rows write to the same path; a file left there would bring up the
        // overwrite question.
        QFile::remove(row.expected);
    }
}

// The icon's frame and the badge of flexible models.
TEST_F(ModelLibraryAddTest, DecoratedIcons)
{
    QImage picture(128, 142, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Fully transparent input also means that whatever shows
    // in the results comes from the decoration.
    picture.fill(Qt::transparent);
    const QImage plain = ka::ModelLibraryDockWidget::DecorateIcon(picture, false, false).convertToFormat(QImage::Format_ARGB32);
    const QImage flexible = ka::ModelLibraryDockWidget::DecorateIcon(picture, true, false).convertToFormat(QImage::Format_ARGB32);
    const QImage asTemplate = ka::ModelLibraryDockWidget::DecorateIcon(picture, true, true).convertToFormat(QImage::Format_ARGB32);
    const QString iconFile = folder + QStringLiteral("/library-icon-flexible.png");
    flexible.save(iconFile);
    ka::testing::KeepArtifact(iconFile);
    EXPECT_EQ(plain.pixel(64, 71), qRgb(188, 208, 223));
    // This point lies inside the area searched for the badge's letter below, so a badge drawn by
    // mistake would be noticed here.
    EXPECT_EQ(plain.pixel(104, 115), qRgb(188, 208, 223)) << "no badge";
    EXPECT_EQ(flexible.pixel(102, 124), qRgb(140, 187, 223)) << "the badge's fill";
    // Counts near-white pixels in the 16 by 16 badge area. The frame's fill has red 188 and the
    // badge's fill red 140, both far below 240, so neither is counted.
    int white = 0;
    for (int y = 113; y < 129; ++y)
        for (int x = 101; x < 117; ++x)
            white += qRed(flexible.pixel(x, y)) > 240 && qGreen(flexible.pixel(x, y)) > 240;
    EXPECT_GT(white, 8) << "the white F";
    // The template is decorated with the flexible flag set as well; the fill is missing all the
    // same.
    EXPECT_EQ(qAlpha(asTemplate.pixel(64, 71)), 0) << "templates have no fill";
}

} // namespace

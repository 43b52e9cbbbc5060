// The bottle's data files, read back by an independent Python reader, their failures, and the
// import of profiles from DXF drawings written by ezdxf and a hand-written CF2 file.

#include "templates/turned/BottleTemplateFixtures.h"

#include "common/AppGlobals.h"
#include "dialogs/MeshSplitOptions.h"
#include "templates/TemplateCmdStack.h"
#include "view/MatPreview.h"
#include "support/GoldenImage.h"
#include "support/HostileInput.h"
#include "support/StlChecks.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using ka::DrawType;
using ka::testing::BottleDialogTest;
using ka::testing::FormChild;
using ka::testing::ScriptedPrompts;

namespace {

struct Snapshot
{
    QPointF position;
    float radius;
    DrawType type;
    bool split;
    bool operator==(const Snapshot& o) const
    {
        return position == o.position && radius == o.radius && type == o.type && split == o.split;
    }
};

class BottleFilesTest : public BottleDialogTest
{
protected:
    QVector<Snapshot> Points()
    {
        QVector<Snapshot> out;
        for (const ka::DrawPoint* p : Scene().Points())
            out.append({p->Position(), p->Radius(), p->Type(), p->splitMeshPoint});
        return out;
    }
    void DrawWithArc()
    {
        Draw(ka::testing::PlainBottle(), {2});
        Scene().Points()[2]->SetType(DrawType::Arc);
        Scene().Points()[2]->SetRadius(45.5f);
    }
    QString Status() { return FormChild<QLabel>(*dialog, "statusLabel")->text(); }
    /// The folder of btd_writer.py's long outlines (empty, with the reason, when it fails).
    static QString LongOutlines(QString* failure)
    {
        return ka::testing::MakeScriptFixtures(
            ka::testing::SourceDir() + QStringLiteral("/tests/templates/turned/btd_writer.py"), QStringLiteral("btd-long"),
            failure);
    }
    /// Loads path through Load, saying yes to the question over the last file's profile; what it cost.
    ka::testing::Cost LoadThroughTheButton(const QString& path)
    {
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerFiles({path});
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        return ka::testing::Measure([&] { FormChild<QPushButton>(*dialog, "loadDataButton")->click(); });
    }
    static qint64 Triangles(const ka::Model& model)
    {
        qint64 triangles = 0;
        for (const ka::Mesh& mesh : model.meshes)
            for (int f = 0; f < mesh.faces.FaceCount(); ++f)
                triangles += mesh.faces.FaceVertexCount(f) - 2;
        return triangles;
    }
    QString Folder() { return ka::testing::MakeTempFolder(QStringLiteral("btd")); }
    /// One edit on the dialog's history, so that a test can see a load clear it.
    void OneStep()
    {
        dialog->OpenStep(QStringLiteral("Add Point"));
        Scene().AddPoint(-5.0f, 175.0f, 0.0f, DrawType::Line);
        dialog->CloseStep();
        ASSERT_EQ(dialog->CommandStack()->Stack()->count(), 1);
    }
};

TEST_F(BottleFilesTest, SavedProfilesComeBackExactlyAndReadIndependently)
{
    DrawWithArc();
    Scene().Points()[3]->addLabel = true;
    const QVector<Snapshot> saved = Points();
    const QString path = QDir(Folder()).filePath(QStringLiteral("bottle.btd"));
    // Through the buttons, as the user saves and loads.
    ScriptedPrompts::Instance().AnswerFiles({path});
    FormChild<QPushButton>(*dialog, "saveDataButton")->click();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(ScriptedPrompts::Instance().FileRequests().last().caption, QStringLiteral("Save Bottle Data"));
    EXPECT_EQ(ScriptedPrompts::Instance().FileRequests().last().filter,
              QStringLiteral("Bottle Template Data Files (*.btd)"));
    ka::testing::KeepArtifact(path);

    if (ka::testing::HaveTool(QStringLiteral("python3"))) {
        QString output;
        ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                          {ka::testing::SourceDir() + QStringLiteral("/tests/templates/turned/btd_reader.py"),
                                           path},
                                          &output),
                  0)
            << output.toStdString();
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.value(0), QStringLiteral("version=4"));
        EXPECT_EQ(lines.value(1), QStringLiteral("count=4")) << "the axis point is not stored";
        // x, y, radius, isArc, split, addLabel, bendLabel of each point after the axis point.
        EXPECT_EQ(lines.value(2), QStringLiteral("point=-30.0,50.0,0.0,0,0,0,0"));
        EXPECT_EQ(lines.value(3), QStringLiteral("point=-30.0,150.0,45.5,1,1,0,0"));
        EXPECT_EQ(lines.value(4), QStringLiteral("point=-10.0,170.0,0.0,0,0,1,0"));
        EXPECT_EQ(lines.value(5), QStringLiteral("point=0.0,170.0,0.0,0,0,0,0"));
    }

    // Over a drawn profile Load asks first; No keeps the drawing and its undo steps.
    Draw({{0, 0}, {12, 0}, {12, 40}});
    OneStep();
    const QVector<Snapshot> drawn = Points();
    const int steps = dialog->CommandStack()->Stack()->count();
    ASSERT_GT(steps, 0);
    ScriptedPrompts::Instance().AnswerFiles({path});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    FormChild<QPushButton>(*dialog, "loadDataButton")->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1) << "Load over a drawing asks";
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Data Overwrite Warning"));
    EXPECT_EQ(Points(), drawn);
    EXPECT_EQ(dialog->CommandStack()->Stack()->count(), steps);

    ScriptedPrompts::Instance().AnswerFiles({path});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    FormChild<QPushButton>(*dialog, "loadDataButton")->click();
    EXPECT_EQ(Points(), saved);
    EXPECT_EQ(dialog->CommandStack()->Stack()->count(), 0) << "a load clears the history";
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(Scene().Mode(), ka::BottleScene::ModeSelect);
    EXPECT_EQ(dialog->GeneratedModel()->meshes.size(), 2) << "the preview is rebuilt";
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 2) << "nothing but the two questions";
    EXPECT_EQ(ScriptedPrompts::Instance().Unexpected(), 0);
}

TEST_F(BottleFilesTest, BadFilesSayWhyAndLeaveTheProfile)
{
    DrawWithArc();
    const QString folder = Folder();
    const QString good = QDir(folder).filePath(QStringLiteral("good.btd"));
    ASSERT_TRUE(dialog->SaveData(good));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    auto write = [&folder](const char* name, const QByteArray& content) {
        const QString path = QDir(folder).filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    };
    QByteArray damaged = bytes;
    for (int i = 12; i < damaged.size(); i += 3)
        damaged[i] = char(damaged[i] ^ 0x5a);
    const QString files[] = {write("damaged.btd", damaged), write("truncated.btd", bytes.left(bytes.size() / 2)),
                             write("empty.btd", QByteArray()), QDir(folder).filePath(QStringLiteral("missing.btd"))};
    OneStep();
    const QVector<Snapshot> before = Points();
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        EXPECT_FALSE(dialog->LoadData(path));
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Load Bottle Data"));
        EXPECT_FALSE(ScriptedPrompts::Instance().Messages()[0].text.isEmpty());
        EXPECT_EQ(Points(), before);
        EXPECT_EQ(dialog->CommandStack()->Stack()->count(), 1);
        EXPECT_EQ(Status(), QString());
    }

    // A file of the axis point alone holds no points: it says so and loads nothing.
    auto other = std::make_unique<ka::BottleTemplate>(document);
    other->Scene()->Reset();
    const QString blank = QDir(folder).filePath(QStringLiteral("blank.btd"));
    ASSERT_TRUE(other->SaveData(blank));
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    EXPECT_FALSE(dialog->LoadData(blank));
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text,
              QStringLiteral("blank.btd holds no profile points: nothing was loaded."));
    EXPECT_EQ(Points(), before);
    EXPECT_EQ(Status(), QString()) << "no \"Loading file\" left behind";

    // A folder cannot be written as a file: the save says so.
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    EXPECT_FALSE(dialog->SaveData(folder));
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Save Bottle Data"));
}

TEST_F(BottleFilesTest, LongOutlinesLoadInLinearTimeAndTheLimitIsSaid)
{
    QString failure;
    const QString folder = LongOutlines(&failure);
    ASSERT_FALSE(folder.isEmpty()) << failure.toStdString();
    DrawWithArc();
    const QVector<Snapshot> drawn = Points();
    struct Case
    {
        const char* file;
        int points; // the scene's points after the load, the axis point included; 0: refused
        const char* message;
    };
    const Case cases[] = {
        {"points-2001.btd", 0, "The outline holds 2001 points; a bottle data file holds at most 2000."},
        {"points-1000.btd", 1001, ""},
        {"points-2000.btd", 2001, ""},
        {"arcs-2000.btd", 2001, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        bool loaded = false;
        const ka::testing::Cost cost =
            ka::testing::Measure([&] { loaded = dialog->LoadData(QDir(folder).filePath(QLatin1String(c.file))); });
        EXPECT_EQ(loaded, c.points > 0);
        ka::testing::ExpectHostileInputBounds(cost, QString::fromUtf8(c.file));
        if (c.points > 0) {
            EXPECT_EQ(Scene().Points().size(), c.points);
            EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
            EXPECT_TRUE(Scene().Points().last()->selected);
        } else {
            EXPECT_EQ(Points(), drawn);
            ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
            EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text, QLatin1String(c.message));
        }
    }
}

// The load as the user makes it: the dialog on the screen at its own number of divisions (100), the
// file chosen through Load, which repaints the dialog, restores the outline and
// builds and refreshes the preview; then the preview draws the new model.
TEST_F(BottleFilesTest, TheLongestOutlinesLoadWithTheirPreviewThroughTheShownDialog)
{
    QString failure;
    const QString folder = LongOutlines(&failure);
    ASSERT_FALSE(folder.isEmpty()) << failure.toStdString();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* preview = dialog->findChild<ka::MatPreview*>();
    ASSERT_NE(preview, nullptr);
    Divisions(100);
    const auto load = [&](const QString& path) { return LoadThroughTheButton(path); };
    // Every load draws the preview's frames, whose cost on the software GL driver does not depend
    // on the file: the dialog's own default bottle, saved and loaded the same way, gives it, and
    // what a long outline costs is held to the bound above that.
    const QString small = QDir(folder).filePath(QStringLiteral("default-bottle.btd"));
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerFiles({small});
    FormChild<QPushButton>(*dialog, "saveDataButton")->click();
    ASSERT_TRUE(QFileInfo(small).size() > 0);
    load(small);
    const ka::testing::Cost frames = load(small);
    // Every point a split (sections of two points), every sixth point on the axis, and both.
    for (const char* file :
         {"points-2000.btd", "arcs-2000.btd", "splits-2000.btd", "splits-axis-2000.btd", "axis-2000.btd"}) {
        SCOPED_TRACE(file);
        ka::testing::Cost cost = load(QDir(folder).filePath(QLatin1String(file)));
        cost.ms -= frames.ms;
        ka::testing::ExpectHostileInputBounds(cost, QLatin1String(file) + QStringLiteral(" through the dialog, beyond "
                                                                                        "the preview's frames"));
        EXPECT_EQ(Scene().Points().size(), 2001);
        for (const auto& message : ScriptedPrompts::Instance().Messages())
            EXPECT_EQ(message.title, QStringLiteral("Data Overwrite Warning")) << "no warning but the question";
        EXPECT_FALSE(Generated().meshes.isEmpty());
        EXPECT_LE(Triangles(Generated()), ka::BottleTemplate::kPreviewTriangles);
        EXPECT_FALSE(preview->grabFramebuffer().isNull());
        ka::testing::KeepScreenshot(*dialog, QLatin1String(file) + QStringLiteral(".png"));
    }

    // The model added is turned from every point of the last file, those on the axis too: between
    // two points off the axis a band of two triangles a division, between one off it and one on it
    // a cone of one.
    ScriptedPrompts::Instance().Reset();
    ASSERT_TRUE(dialog->GenerateModel(false));
    const ka::Model& added = Generated();
    ASSERT_EQ(added.meshes.size(), 1);
    qint64 turned = 0;
    for (int i = 1; i < Scene().Points().size(); ++i)
        turned += 100 * ((Scene().Points()[i - 1]->Position().x() != 0) + (Scene().Points()[i]->Position().x() != 0));
    EXPECT_EQ(Triangles(added), turned);
}

// A profile whose every point is a split, 1000 sections of two points, goes through Load and Add
// Model to Scene in the shown dialogs within the bounds of a hostile file: the section question's
// previews cost in step with the sections, not with their square.
TEST_F(BottleFilesTest, AThousandSectionsGoFromLoadToAddModelToSceneWithinTheBounds)
{
    QString failure;
    const QString folder = LongOutlines(&failure);
    ASSERT_FALSE(folder.isEmpty()) << failure.toStdString();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    Divisions(100);
    const auto load = [&](const QString& path) { return LoadThroughTheButton(path); };
    // Add Model to Scene, the section question shown and answered with its last section chosen.
    int listed = 0;
    QImage lastShown, lastPreview;
    const auto add = [&] {
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerDialog([&](QDialog& d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            auto* sections = FormChild<QComboBox>(d, "meshComboBox");
            listed = sections->count();
            sections->setCurrentIndex(listed - 1);
            lastShown = FormChild<QLabel>(d, "previewLabel")->pixmap(Qt::ReturnByValue).toImage();
            // A copy of its own: a preview shares the memory of all thousand, which the program
            // keeps no longer than the question.
            lastPreview = static_cast<ka::MeshSplitOptions&>(d).Previews().value(listed - 1).copy();
            ka::testing::KeepScreenshot(d, QStringLiteral("mesh-split-options-%1.png").arg(listed));
            d.accept();
            return int(QDialog::Accepted);
        });
        return ka::testing::Measure([&] { FormChild<QPushButton>(*dialog, "addModelButton")->click(); });
    };
    // The preview's frames and the dialogs' showing cost the same for any file: the dialog's own
    // bottle split at its shoulder, saved and loaded the same way, gives what they cost, and what
    // 1000 sections cost is held to the bound above that.
    Scene().Points()[2]->splitMeshPoint = true;
    const QString small = QDir(folder).filePath(QStringLiteral("default-bottle-split.btd"));
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerFiles({small});
    FormChild<QPushButton>(*dialog, "saveDataButton")->click();
    load(small);
    const ka::testing::Cost frames = load(small);
    add();
    const ka::testing::Cost shown = add();
    ASSERT_EQ(listed, 2);
    ASSERT_EQ(document->models.size(), 2);

    ka::testing::Cost loaded = load(QDir(folder).filePath(QStringLiteral("splits-1000.btd")));
    loaded.ms -= frames.ms;
    ka::testing::ExpectHostileInputBounds(loaded, QStringLiteral("splits-1000.btd through Load, beyond the preview's "
                                                                 "frames"));
    ASSERT_EQ(Scene().Points().size(), 1001);
    ka::testing::Cost added = add();
    added.ms -= shown.ms;
    ka::testing::ExpectHostileInputBounds(added, QStringLiteral("splits-1000.btd through Add Model to Scene, beyond "
                                                                "what two sections cost"));
    EXPECT_EQ(listed, 1000);
    ASSERT_FALSE(lastPreview.isNull());
    EXPECT_EQ(lastShown.convertToFormat(QImage::Format_ARGB32), lastPreview);
    ASSERT_EQ(document->models.size(), 3);
    EXPECT_EQ(document->models[2].meshes.size(), 1000);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

// The section question's previews of bottles of two sections, through Add Model to Scene: the
// template's own bottle split at its shoulder (a drawing shrunk to fit), a small bottle (a drawing
// enlarged to fit) and a flat one; each picture the chosen section in red, the other in black, as
// the stored pictures within 2 levels a channel.
TEST_F(BottleFilesTest, TwoSectionPreviewsShowTheChosenSectionRedAndTheOtherBlack)
{
    struct Case
    {
        const char* name;
        std::vector<QPointF> profile; // empty: the dialog's own bottle
        int split;
    };
    const Case cases[] = {
        {"own-bottle", {}, 2},
        {"small-bottle", {{0, 0}, {3, 0}, {3, 4}, {1.5, 5.5}, {0, 5.5}}, 2},
        {"flat-bottle", {{0, 0}, {40, 0}, {40, 2}, {0, 2.5}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.profile.empty())
            Draw(c.profile, {c.split});
        else
            Scene().Points()[c.split]->splitMeshPoint = true;
        QVector<QImage> previews;
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerDialog([&](QDialog& d) {
            previews = static_cast<ka::MeshSplitOptions&>(d).Previews();
            d.accept();
            return int(QDialog::Accepted);
        });
        FormChild<QPushButton>(*dialog, "addModelButton")->click();
        ASSERT_EQ(previews.size(), 2);
        for (int k = 0; k < previews.size(); ++k)
            EXPECT_TRUE(ka::testing::MatchesGolden(previews[k], QStringLiteral("templates/turned"),
                                                   QStringLiteral("split-preview-%1-%2").arg(QLatin1String(c.name)).arg(k)));
    }
}

class BottleImportTest : public BottleFilesTest
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = ka::testing::MakeScriptFixtures(
            ka::testing::SourceDir() + QStringLiteral("/tests/templates/turned/bottle_import_fixtures.py"),
            QStringLiteral("bottle-import"), &s_failure);
    }
    void SetUp() override
    {
        if (s_folder.isEmpty())
            GTEST_SKIP() << "python3 with ezdxf is needed: " << s_failure.toStdString();
        BottleFilesTest::SetUp();
    }
    static QString Path(const char* name) { return s_folder + QLatin1Char('/') + QLatin1String(name); }
    static void AnswerUnits(const char* unit)
    {
        ScriptedPrompts::Instance().AnswerDialog([unit](QDialog& d) {
            auto* units = d.findChild<QComboBox*>(QStringLiteral("unitComboBox"));
            units->setCurrentIndex(units->findText(QLatin1String(unit)));
            d.accept();
            return int(QDialog::Accepted);
        });
    }
    /// The imported outline is the plain bottle: axis point, base, body, a shoulder from radius
    /// 30 at 100 to radius 10 at 120 (sampled when it was an arc), the axis at 120; all left of
    /// the axis.
    void ExpectPlainBottle(bool arc)
    {
        const QVector<Snapshot> points = Points();
        ASSERT_GE(points.size(), 5);
        EXPECT_EQ(points[0].position, QPointF(0, 50));
        const float tolerance = 1e-3f;
        auto near = [tolerance](const QPointF& a, const QPointF& b) {
            return std::fabs(a.x() - b.x()) < tolerance && std::fabs(a.y() - b.y()) < tolerance;
        };
        EXPECT_TRUE(near(points[1].position, QPointF(-30, 50))) << points[1].position.x() << " " << points[1].position.y();
        EXPECT_TRUE(near(points.last().position, QPointF(0, 170)));
        EXPECT_TRUE(near(points[points.size() - 2].position, QPointF(-10, 170)));
        for (const Snapshot& p : points) {
            EXPECT_LE(p.position.x(), 1e-6) << "drawn right of the axis, mirrored to the left";
            EXPECT_EQ(p.type, DrawType::Line);
            if (arc && p.position.y() > 150.01 && p.position.y() < 169.99) {
                EXPECT_NEAR(std::hypot(p.position.x() + 10, p.position.y() - 150), 20.0, 0.05);
            }
        }
        if (!arc) {
            EXPECT_EQ(points.size(), 5);
        }
        else
            EXPECT_GT(points.size(), 6) << "the shoulder arc is sampled";
        EXPECT_EQ(dialog->CommandStack()->Stack()->count(), 0);
        EXPECT_EQ(Scene().Mode(), ka::BottleScene::ModeSelect);
        ASSERT_EQ(dialog->GeneratedModel()->meshes.size(), 1) << "the import turns into a model";
        EXPECT_GT(dialog->GeneratedModel()->meshes[0].vertices.size(), 0);
    }

    static QString s_folder;
    static QString s_failure;
};

QString BottleImportTest::s_folder;
QString BottleImportTest::s_failure;

TEST_F(BottleImportTest, DrawingsInMetresInchesAndCf2BecomeTheProfile)
{
    // Through the button on a new dialog (its default outline untouched): no overwrite question.
    ScriptedPrompts::Instance().AnswerFiles({Path("bottle_m.dxf")});
    AnswerUnits("Metres (m)");
    FormChild<QPushButton>(*dialog, "importButton")->click();
    EXPECT_EQ(ScriptedPrompts::Instance().FileRequests().last().filter, QStringLiteral("DXF Line Data (*.dxf *.cf2)"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    ExpectPlainBottle(true);

    // Over a profile the user is asked first.
    const struct
    {
        const char* file;
        const char* unit;
        bool arc;
    } cases[] = {{"bottle_in.dxf", "Inches (in)", true}, {"bottle.cf2", "Millimetres (mm)", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        AnswerUnits(c.unit);
        EXPECT_TRUE(dialog->ImportProfile(Path(c.file)));
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Data Overwrite Warning"));
        ExpectPlainBottle(c.arc);
    }

    // No keeps the profile.
    const QVector<Snapshot> kept = Points();
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    EXPECT_FALSE(dialog->ImportProfile(Path("bottle_m.dxf")));
    EXPECT_EQ(Points(), kept);
}

// One bottle drawn with its entities in any order and direction imports as the same closed,
// outward-facing bottle of the volume its outline turns (read back by admesh); a piece that does
// not join is named.
TEST_F(BottleImportTest, EntitiesInAnyOrderAndDirectionImportOneBottle)
{
    if (!ka::testing::HaveTool(QStringLiteral("admesh")))
        GTEST_SKIP() << "admesh is not installed (scripts/setup installs it)";
    const double expected = ka::testing::PappusVolume({{0, 0}, {30, 0}, {30, 100}, {10, 120}, {0, 120}});
    const QString out = ka::testing::MakeTempFolder(QStringLiteral("bottle-chains"));
    for (const char* name : {"chain.dxf", "shuffled.dxf", "mirrored.dxf", "two_reversed.dxf", "reversed_shuffled.dxf",
                             "all_reversed_shuffled.dxf"}) {
        SCOPED_TRACE(name);
        ScriptedPrompts::Instance().Reset();
        // Over the previous import the user is asked first.
        const bool overwrite = std::string(name) != "chain.dxf";
        if (overwrite)
            ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        AnswerUnits("Millimetres (mm)");
        ASSERT_TRUE(dialog->ImportProfile(Path(name)));
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), overwrite ? 1 : 0) << "no warning";
        Divisions(200);
        ASSERT_TRUE(dialog->GenerateModel(true));
        QVector<QVector3D> normals;
        const QVector<QVector3D> triangles = ka::testing::Triangles(Generated(), &normals);
        const QString path = QDir(out).filePath(QString::fromLatin1(name) + QStringLiteral(".stl"));
        ASSERT_TRUE(ka::testing::WriteStl(path, triangles, normals));
        const ka::testing::AdmeshReport report = ka::testing::RunAdmesh(path);
        EXPECT_NEAR(report.volume, expected, 1e-3 * expected) << report.output.toStdString();
        EXPECT_EQ(report.backwardsEdges, 0) << report.output.toStdString();
        EXPECT_EQ(report.facetsReversed, 0) << report.output.toStdString();
        EXPECT_EQ(report.disconnectedFacets, 0) << report.output.toStdString();
        EXPECT_GT(ka::testing::StlSignedVolume(path), 0.0) << "outward-facing triangles";
    }

    // The top line lifted off the shoulder: the rest imports and the top is named.
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    AnswerUnits("Millimetres (mm)");
    EXPECT_TRUE(dialog->ImportProfile(Path("gap.dxf")));
    const auto& messages = ScriptedPrompts::Instance().Messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].title, QStringLiteral("DXF Import Warning"));
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("entity 4 (LINE)"))) << messages[1].text.toStdString();
    EXPECT_FALSE(messages[1].text.contains(QStringLiteral("entity 3"))) << messages[1].text.toStdString();
}

TEST_F(BottleImportTest, UnreadableOrShortDrawingsLeaveTheOldProfile)
{
    DrawWithArc();
    OneStep();
    const QVector<Snapshot> before = Points();
    for (const char* name : {"two_points.dxf", "broken.dxf", "bottle.txt"}) {
        SCOPED_TRACE(name);
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        EXPECT_FALSE(dialog->ImportProfile(Path(name)));
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[1].title, QStringLiteral("DXF Import Error"));
        EXPECT_EQ(Points(), before);
        EXPECT_EQ(dialog->CommandStack()->Stack()->count(), 1) << "the history stays";
    }
}

TEST(BottleImportShaping, OrientationClosesTheChainToTheAxisAndMirroring)
{
    using ka::BottleTemplate;
    // A chain drawn downwards whose lower end lies left of its upper end: reversed, a new first
    // point below the upper end, moved to the origin.
    const QVector<QPointF> oriented = BottleTemplate::OrientImportedProfile({{50, 100}, {20, 60}, {10, 0}});
    EXPECT_EQ(oriented, (QVector<QPointF>{{0, 0}, {-40, 0}, {-30, 60}, {0, 100}}));
    // Ends at one x: nothing added.
    EXPECT_EQ(BottleTemplate::OrientImportedProfile({{5, 5}, {9, 7}, {5, 9}}), (QVector<QPointF>{{0, 0}, {4, 2}, {0, 4}}));
    EXPECT_TRUE(BottleTemplate::OrientImportedProfile({{0, 0}, {1, 1}}).isEmpty());
    // Mirrored when more than half the points lie right of the axis.
    EXPECT_EQ(BottleTemplate::MirrorImportedProfile({{0, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}),
              (QVector<QPointF>{{0, 0}, {-3, 1}, {-2, 2}, {-1, 3}, {0, 4}}));
    EXPECT_EQ(BottleTemplate::MirrorImportedProfile({{0, 0}, {3, 1}, {2, 2}, {0, 3}}),
              (QVector<QPointF>{{0, 0}, {3, 1}, {2, 2}, {0, 3}}));
    EXPECT_EQ(BottleTemplate::MirrorImportedProfile({{0, 0}, {-3, 1}, {0, 3}}), (QVector<QPointF>{{0, 0}, {-3, 1}, {0, 3}}));
}

} // namespace

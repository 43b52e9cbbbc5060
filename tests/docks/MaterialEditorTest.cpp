/*
 * Drives the material editor dialog through its widgets and slots, then checks the working
 * material, the .mat files it writes and the frames its preview paints. Edits travel from a widget
 * into WorkingMaterial(), a save carries them to a file under the library folder, and the tests
 * read that file back from disk. Dialogs, message boxes and file choosers take their answers from
 * the shared ScriptedPrompts, so an answer has to be queued before the slot that raises the prompt
 * is called. The fixture empties the library and the related settings before each test, because
 * both outlive a single test. Preview tests must show the editor and wait for its GL context
 * before they grab a frame.
 */
#include "common/AppSettings.h"
#include "common/SharedDataFolder.h"
#include "docks/MaterialDockWidget.h"
#include "docks/MaterialEditor.h"
#include "docks/ObjectDockFixtures.h"
#include "document/DocumentTestUtil.h"
#include "formats/CxfReader.h"
#include "materials/EditableMaterial.h"
#include "materials/MaterialEditorRunner.h"
#include "model/Material.h"
#include "model/SingleObjectFile.h"
#include "support/HostileInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "ui_materialDW.h"
#include "view/MatPreview.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using ka::Material;
using ka::MaterialEditor;
using ka::testing::ScriptedPrompts;
using Source = Material::ColourSource;

// Screenshots for a person to look at, kept beside the test's other temporary files.
void Screenshot(QWidget& widget, const QString& name)
{
    // The function-local static makes the folder on the first call, so the screenshots of one
    // process end up together.
    static const QString folder = ka::testing::MakeTempFolder(QStringLiteral("material-editor-shots"));
    widget.grab().save(folder + QLatin1Char('/') + name);
    // The folder's random part is known only here, so its path is published in the environment of
    // this process and of the programs it starts later.
    qputenv("ZUNO_MATERIAL_EDITOR_SHOTS", folder.toLocal8Bit());
    ka::testing::KeepScreenshot(widget, name);
}

// Pictures made by ImageMagick, once per process.
QString Picture(const QString& name, const QStringList& convertArguments)
{
    // Shared by the tests of one process; ImageMagick then runs once for a picture, however many
    // tests ask for it.
    static const QString folder = ka::testing::MakeTempFolder(QStringLiteral("material-editor-pictures"));
    const QString path = folder + QLatin1Char('/') + name;
    // The name alone decides whether a picture is already made. Asking for an existing name with
    // different arguments returns the old picture, so a new set of arguments needs a new name.
    if (!QFile::exists(path)) {
        QString output;
        // EXPECT is used because googletest's ASSERT macros need a function returning void. The
        // path is returned even when the conversion failed, and the test goes on with that failure
        // recorded. The output path comes last, as convert requires.
        EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("convert"), convertArguments + QStringList{QStringLiteral("-depth"), QStringLiteral("8"), path}, &output), 0)
            << output.toStdString();
    }
    return path;
}

// The 16x8 gradient is deliberately not square: the tests tell it from the 16x16 grey picture by
// its size alone, whatever format the extension selects.
QString ColourPicture(const QString& extension)
{
    return Picture(QStringLiteral("colour.") + extension,
                   {QStringLiteral("-size"), QStringLiteral("16x8"), QStringLiteral("gradient:red-blue")});
}

// TrueColor stores three colour channels although each pixel is grey, so greyness has to be found
// in the pixel values and cannot be read off the file's colour type.
QString GreyPicture()
{
    return Picture(QStringLiteral("grey.png"), {QStringLiteral("-size"), QStringLiteral("16x16"),
                                                QStringLiteral("gradient:black-white"), QStringLiteral("-type"),
                                                QStringLiteral("TrueColor")});
}

// Cuts a PNG after 40 bytes. The signature takes 8 and the IHDR chunk 25, so width and height can
// still be read, but only 7 bytes of the next chunk remain and there are no pixels to decode. Both
// files close when the function returns, which flushes the copy before a caller opens it.
QString TruncatedPicture()
{
    const QString path = QFileInfo(ColourPicture(QStringLiteral("png"))).path() + QStringLiteral("/truncated.png");
    QFile source(ColourPicture(QStringLiteral("png")));
    source.open(QIODevice::ReadOnly);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(source.read(40));
    return path;
}

// Polls for up to 100 x 20 ms, about two seconds, running the event loop meanwhile so that the
// widget can create its context. The editor must already be shown, since an unshown GL widget gets
// no context. When the time runs out the function still returns, and the caller's own checks have
// to notice.
void WaitForGL(ka::MatPreview* preview)
{
    for (int i = 0; i < 100 && !preview->isValid(); ++i)
        QTest::qWait(20);
    // The picture is thrown away; the grab is there to force a first complete paint.
    preview->grabFramebuffer();
}

class MaterialEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Materials folder below the shared data folder is what the tests hand to the editor
        // as its library.
        library = ka::SharedDataFolder() + QStringLiteral("/Materials");
        // Tests count the listed materials and assert that certain files do not exist, so a file
        // left by an earlier test would change their outcome.
        QDir(library).removeRecursively();
        QDir().mkpath(library);
        ka::AppSettings settings;
        // An active alternative path sends saves to another folder. Cleaning up before the test,
        // and not after it, also covers a previous test that stopped at an ASSERT.
        for (const char* group : {"MaterialEditor", "Material", "Preferences/AltMaterialPath"})
            settings.remove(QLatin1String(group));
        // One bottle model is enough for the live test, which edits material 0 of model 0.
        document = ka::testing::DocumentWith({ka::testing::BottleModel()});
    }

    // The editor receives the address of the material, so the callers declare the material before
    // the editor and it is destroyed after it. The argument after newMaterial is the one the live
    // test sets to true; editors built here work on the library.
    std::unique_ptr<MaterialEditor> Library(Material& material, bool newMaterial = false)
    {
        return std::make_unique<MaterialEditor>(document, &material, library, newMaterial, false, false, nullptr);
    }

    QString Write(const Material& material)
    {
        // Uses the layout library/category/name.mat, the same one the editor's saves are checked
        // against, so a later save of an unrenamed material overwrites this file.
        const QString path = library + QLatin1Char('/') + material.Category() + QLatin1Char('/') + material.Name()
                             + QStringLiteral(".mat");
        // The category folder may not exist yet in the emptied library.
        QDir().mkpath(QFileInfo(path).path());
        ka::SaveSingleObject(path, material);
        return path;
    }

    // Loads into a new object, so a comparison sees what reached the disk and not what an editor
    // still holds in memory.
    static Material Read(const QString& path)
    {
        Material material(false, false);
        ka::LoadSingleObject(path, material);
        return material;
    }

    static Material Named(const QString& name, const QString& category)
    {
        Material material(false, false);
        material.SetName(name);
        material.SetCategory(category);
        return material;
    }

    // A material of the effect tests: a mid colour the environment lights, so the preview shows a
    // shaded sphere that an effect can be seen to change (the default black shows nothing).
    static Material LitEffectFixture(const QString& name)
    {
        Material material = Named(name, QStringLiteral("Effects"));
        material.SetSource(Material::Diffuse, Source(QColor(170, 150, 120)));
        material.SetSource(Material::Shininess, Source(0.5f));
        return material;
    }

    // The preview of a material as an editor of it first paints it.
    QImage PreviewOf(Material& material)
    {
        // The editor lives only for this call. The returned QImage owns its pixels, so it stays
        // usable after the preview and its context are gone.
        auto editor = Library(material);
        editor->show();
        WaitForGL(editor->Preview());
        return editor->Preview()->grabFramebuffer();
    }

    // Save As answered with this name and category; the category list it was offered lands in offered.
    static void AnswerSaveAs(const QString& name, const QString& category, QStringList* offered = nullptr)
    {
        // The handler runs later, inside the slot that opens the dialog, when this function has
        // long returned; hence the capture by copy. For offered only the pointer is copied, so the
        // caller's list must still exist when the slot runs.
        ScriptedPrompts::Instance().AnswerDialog([=](QDialog& dialog) {
            auto* names = dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"));
            auto* categories = dialog.findChild<QComboBox*>(QStringLiteral("categoryComboBox"));
            // The categories are collected before setCurrentText touches the combo box, so the
            // list is the one the user would have been offered.
            if (offered)
                for (int i = 0; i < categories->count(); ++i)
                    offered->append(categories->itemText(i));
            names->setText(name);
            categories->setCurrentText(category);
            dialog.accept();
            return dialog.result();
        });
    }

    QString library;
    QSharedPointer<ka::Document> document;
};

// Checks both directions between the stored template number and the combo box, whose positions
// follow another order: number 3 sits at position 0, number 1 at position 1, number 4 at position
// 3.
TEST_F(MaterialEditorTest, TemplateMarksAndFramesFollowTheTemplate)
{
    // One stored template with what the editor must show for it: the combo position, the labels
    // whose text ends in an asterisk, and the frames that are enabled.
    struct Row
    {
        int value;
        bool baseMetal;
        int index;
        QStringList starred;
        QStringList frames;
    };
    // The two rows for template 1 differ only in the base metal: with one set, the mark moves from
    // diffuseLabel to specLabel. Templates 8 and 9 have no combo entry, so the expected position
    // is -1, and the number must still survive in the working material.
    const Row rows[] = {
        {3, false, 0, {"diffuseLabel", "refractionLabel", "roughLabel", "transLabel"}, {"thicknessFrame"}},
        {1, false, 1, {"roughLabel", "transLabel", "diffuseLabel"}, {"baseMetalFrame"}},
        {1, true, 1, {"roughLabel", "transLabel", "specLabel"}, {"baseMetalFrame"}},
        {2, false, 2, {"specLabel", "refractionLabel", "roughLabel"}, {}},
        {4, false, 3, {"diffuseLabel", "specLabel", "refractionLabel", "roughLabel", "transLabel"}, {}},
        {5, false, 4, {"refractionLabel"}, {"liquidColorFrame", "densityFrame", "thicknessFrame"}},
        {6, false, 5, {"refractionLabel", "transLabel"}, {}},
        {7, false, 6, {}, {}},
        {8, false, -1, {}, {}},
        {9, false, -1, {}, {}},
    };
    // These lists name the labels and frames that are looked at, so absence is tested too: a label
    // missing from a row must have no asterisk. shineLabel is included although no row marks it.
    const QStringList labels = {"specLabel", "diffuseLabel", "refractionLabel", "shineLabel", "roughLabel", "transLabel"};
    const QStringList frames = {"baseMetalFrame", "thicknessFrame", "liquidColorFrame", "densityFrame"};
    for (const Row& row : rows) {
        Material material = Named("T", "C");
        material.SetTemplate(row.value);
        // The base metal has to be set before the editor is built, because the marks are read
        // straight after construction.
        if (row.baseMetal)
            material.SetSource(Material::BaseMetal, Source(2.0f));
        auto editor = Library(material);
        SCOPED_TRACE(row.value);
        EXPECT_EQ(editor->templateCombo->currentIndex(), row.index);
        for (const QString& name : labels)
            EXPECT_EQ(editor->findChild<QLabel*>(name)->text().endsWith('*'), row.starred.contains(name)) << name.toStdString();
        for (const QString& name : frames)
            EXPECT_EQ(editor->findChild<QWidget*>(name)->isEnabled(), row.frames.contains(name)) << name.toStdString();
        EXPECT_EQ(editor->WorkingMaterial()->Template(), row.value) << "showing the material changes nothing";
    }
    Material material = Named("T", "C");
    auto editor = Library(material);
    // Indexed by combo position, the reverse of the table above: choosing position 0 must store 3,
    // position 6 must store 7.
    const int values[] = {3, 1, 2, 4, 5, 6, 7};
    // Counts down because a combo box reports only real changes. An untouched material has
    // template 3 and therefore opens at position 0; starting there would trigger nothing, while
    // starting at 6 makes each step a change and still ends on 0.
    for (int index = 6; index >= 0; --index) {
        editor->templateCombo->setCurrentIndex(index);
        EXPECT_EQ(editor->WorkingMaterial()->Template(), values[index]);
    }
}

// Guards against controls that round. Filling the widgets from a material must not write their
// coarser values back, so a save without edits has to return the stored values, apart from the
// thickness handled below.
TEST_F(MaterialEditorTest, OpeningAndSavingRewritesTheMaterialUnchanged)
{
    // A plain picture for the hologram fixture; its lambda captures a copy, so the fixture table
    // does not depend on this variable.
    QImage holo(8, 8, QImage::Format_RGB32);
    holo.fill(Qt::magenta);
    struct Fixture
    {
        const char* name;
        std::function<void(Material&)> set;
    };
    const Fixture fixtures[] = {
        {"Default", [](Material&) {}},
        {"Quantised", [](Material& m) {
             // These values fall between the positions of their controls. Shininess 0.33 is 6.6 on
             // a slider of twentieths, refraction 0.1234 is 1370.2 on one that shows 1000 x (1 + 3
             // x value), and opacity 0.613 is a transparency of 38.7. Writing a slider position
             // back would therefore alter them.
             m.SetSource(Material::Shininess, Source(0.33f));
             m.SetSource(Material::Density, Source(0.555f));
             m.SetSource(Material::Refraction, Source(0.1234f));
             m.SetSource(Material::Opacity, Source(0.613f));
             m.SetSource(Material::Roughness, Source(0.017f));
             m.SetTemplate(5);
         }},
        {"Thick", [](Material& m) { m.SetSource(Material::Thickness, Source(1.01f)); }},
        {"HoloOff", [holo](Material& m) {
             // Two pictures that are stored but switched off: the save must keep both the pictures
             // and the off state.
             Source source(QVector<QImage>{holo, holo}, 0);
             source.textureenabled = false;
             source.SetHeightmapScale(3.3f);
             m.SetSource(Material::Holographic, source);
             Source metal(3.0f);
             m.SetSource(Material::BaseMetal, metal);
             m.SetTemplate(1);
         }},
        {"Colours", [](Material& m) {
             m.SetSource(Material::Diffuse, Source(QColor(10, 20, 30)));
             m.SetSource(Material::Specular, Source(QColor(200, 100, 50)));
             // A bump channel that is valid without any picture. Its scale of -0.37 would be
             // position -18.5 on the bump slider, again between two steps.
             Source bump;
             bump.valid = true;
             bump.heightmapScale = -0.37f;
             m.SetSource(Material::Bump, bump);
             // Has no combo entry, so a save that took the template from the combo box would lose
             // it.
             m.SetTemplate(9);
         }},
    };
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        Material original = Named(fixture.name, "Fixtures");
        fixture.set(original);
        // The fixture goes through the file once before anything is compared, so changes made by
        // the first write itself are not counted against the editor.
        const QString path = Write(original);
        Material given = Read(path);
        // Read a second time so that the expected values are a separate object, out of reach of
        // whatever the editor does to the material it was given.
        original = Read(path);
        auto editor = Library(given);
        editor->showPreviewCheckBox->setChecked(false); // the old icon stays
        editor->on_saveButton_clicked();
        EXPECT_EQ(editor->result(), QDialog::Accepted);
        const Material saved = Read(path);
        for (int channel = 0; channel < Material::kChannelCount; ++channel) {
            Source expected = original.Source(channel);
            // A valid thickness is the exception to the rule of this test: the Thick fixture goes
            // in with 1.01 and is expected back as 0, still valid. A fixture without a thickness
            // must come back without one.
            if (channel == Material::Thickness && expected.valid)
                expected.SetValue(0.0f);
            EXPECT_TRUE(saved.Source(channel) == expected) << "channel " << channel;
        }
        EXPECT_EQ(saved.Template(), original.Template());
        EXPECT_EQ(saved.UseDiffuseMapAlpha(), original.UseDiffuseMapAlpha());
        EXPECT_EQ(saved.Name(), original.Name());
        EXPECT_EQ(saved.Category(), original.Category());
    }
}

// Follows three edits from the widgets to the disk: slider, picture and combo box. It then checks
// the icon, and finally reads the file with a program that shares no code with the editor.
TEST_F(MaterialEditorTest, LibrarySaveWritesTheEditsAndAFramedIcon)
{
    const QString path = Write(Named("Brass", "Metals"));
    Material given = Read(path);
    auto editor = Library(given);
    editor->show();
    // The save is to store an icon showing the sphere, so the preview needs its context and a
    // first frame beforehand.
    WaitForGL(editor->Preview());
    // The slider counts twentieths, so 14 must be stored as 0.7.
    editor->shininessSlider->setValue(14);
    ScriptedPrompts::Instance().AnswerFiles({ColourPicture(QStringLiteral("png"))});
    editor->diffuseGroup->setChecked(true);
    editor->on_diffuseOpenButton_clicked();
    // Stops here if no picture arrived, since the checks below call first() on the texture list,
    // which must not be empty.
    ASSERT_TRUE(editor->WorkingMaterial()->Source(Material::Diffuse).HasTexture())
        << ScriptedPrompts::Instance().FileRequests().size();
    editor->metalTypeComboBox->setCurrentIndex(1);
    Screenshot(*editor, QStringLiteral("library-properties.png"));
    editor->on_saveButton_clicked();
    ASSERT_EQ(editor->result(), QDialog::Accepted);

    const Material saved = Read(path);
    EXPECT_FLOAT_EQ(saved.Source(Material::Shininess).value, 0.7f);
    EXPECT_TRUE(saved.Source(Material::Diffuse).HasTexture());
    EXPECT_TRUE(saved.Source(Material::Diffuse).textureenabled);
    EXPECT_EQ(saved.Source(Material::Diffuse).texturevector.first().size(), QSize(16, 8));
    EXPECT_TRUE(saved.Source(Material::BaseMetal).valid);
    EXPECT_EQ(saved.Source(Material::BaseMetal).value, 1.0f);
    // Channels 0, 3 and 7 are left out: diffuse, shininess and base metal are the ones edited
    // above. The rest must equal the material as it was loaded.
    for (int channel : {1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13})
        EXPECT_TRUE(saved.Source(channel) == given.Source(channel)) << "channel " << channel;
    // ARGB32 gives direct access to alpha, which the frame checks depend on: the corners outside
    // the frame must be fully transparent.
    const QImage icon = saved.Icon().pixmap(128, 128).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(128, 128));
    for (const QPoint& corner : {QPoint(0, 0), QPoint(127, 0), QPoint(0, 127), QPoint(127, 127)})
        EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << corner.x() << "," << corner.y();
    // A point at mid-height, one pixel in from the left border, where the frame runs. The limits
    // are loose because a smoothed line covers its pixels only in part: alpha above 60, and a
    // colour sum below 150 out of 765.
    const QColor edge = icon.pixelColor(1, 64);
    EXPECT_GT(edge.alpha(), 60) << "the frame's black pen";
    EXPECT_LT(edge.red() + edge.green() + edge.blue(), 150);
    const QColor middle = icon.pixelColor(64, 64);
    EXPECT_EQ(middle.alpha(), 255) << "the sphere fills the middle";

    // The independent reader finds the container, the names and the values.
    QString output;
    // Saving and loading through the same code could agree on a wrong format; a separate Python
    // script reading the bytes cannot share such a mistake.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                      {ka::testing::SourceDir() + QStringLiteral("/tests/docks/mat_library_walk.py"), path},
                                      &output), 0) << output.toStdString();
    const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("name=Brass"))) << output.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("category=Metals")));
    EXPECT_TRUE(lines.contains(QStringLiteral("template=3")));
    // mid(7) drops the seven characters of "values=". If the line is missing, value(0) yields an
    // empty string, so the comparisons fail with a message instead of reading past the list.
    const QString values = lines.filter(QStringLiteral("values=")).value(0).mid(7);
    EXPECT_EQ(values.split(',').value(3), QStringLiteral("0.7000")) << output.toStdString();
    EXPECT_EQ(values.split(',').value(7), QStringLiteral("1.0000"));
    EXPECT_EQ(lines.filter(QStringLiteral("textures=")).value(0).section('=', 1).split(',').value(0), QStringLiteral("1"));
}

// Walks one library through a successful Save As, a declined overwrite, refused names and a failed
// write. After each unsuccessful attempt the editor must stay unaccepted.
TEST_F(MaterialEditorTest, SaveAsWritesIntoTheLibraryAndRefusesUnsafeTargets)
{
    // Foils exists at two depths and Inner lies between them: the offered list must include nested
    // folders and yet name Foils once.
    QDir().mkpath(library + QStringLiteral("/Foils/Inner/Foils"));
    QDir().mkpath(library + QStringLiteral("/Paper"));
    // Not written to disk first, so no Metals folder exists and the save has to create it.
    Material given = Named("Steel", "Metals");
    auto editor = Library(given, true);
    EXPECT_FALSE(editor->saveButton->isEnabled()) << "a new material is saved with Save As only";
    // Counts announcements of a changed library: one for the save that works, and still one after
    // the overwrite that is declined.
    QSignalSpy libraryChanged(document.data(), &ka::Document::updateMaterialLibrary);
    QStringList offered;
    AnswerSaveAs(QStringLiteral("Steel"), QStringLiteral("Metals"), &offered);
    editor->on_saveAsButton_clicked();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(library + QStringLiteral("/Metals/Steel.mat")));
    EXPECT_EQ(libraryChanged.count(), 1);
    offered.sort();
    EXPECT_EQ(offered.filter(QStringLiteral("Foils")).size(), 1) << offered.join(',').toStdString();
    for (const char* name : {"Inner", "Paper"})
        EXPECT_TRUE(offered.contains(QLatin1String(name))) << offered.join(',').toStdString();

    // An existing target asks first; No writes nothing, renames nothing and stays open.
    const QByteArray before = [&] { QFile f(library + "/Metals/Steel.mat"); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    Material other = Named("Other", "Metals");
    auto second = Library(other);
    // Makes this material differ from the Steel already on disk, so an overwrite would show in the
    // byte comparison.
    second->shininessSlider->setValue(3);
    // Two prompts appear in turn, first the Save As dialog and then the question about the
    // existing file, and each needs its own queued answer.
    AnswerSaveAs(QStringLiteral("Steel"), QStringLiteral("Metals"));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    second->on_saveAsButton_clicked();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Material Save Error"));
    EXPECT_EQ(second->result(), QDialog::Rejected);
    EXPECT_EQ(second->WorkingMaterial()->Name(), QStringLiteral("Other"));
    EXPECT_EQ(libraryChanged.count(), 1);
    QFile after(library + "/Metals/Steel.mat");
    after.open(QIODevice::ReadOnly);
    EXPECT_EQ(after.readAll(), before);

    // Names and categories that would leave the library are refused.
    AnswerSaveAs(QStringLiteral("../x"), QStringLiteral("Metals"));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    second->on_saveAsButton_clicked();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Material Save Error"));
    EXPECT_EQ(second->result(), QDialog::Rejected);
    // Covers a category that climbs out of the library, separators of both kinds in a name, an
    // absolute category, a name that is itself a parent folder, and an empty name.
    for (const auto& target : {std::pair<QString, QString>{"x", "../.."}, {"a/b", "Metals"}, {"x", "/tmp"},
                               {"x\\y", "Metals"}, {"..", "Metals"}, {"", "Metals"}}) {
        // Each refusal shows one message box, so one Ok is queued per round.
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        // Calls the save directly, without the Save As dialog, so the refusal has to come from
        // SaveMaterial itself and not from the dialog's input fields.
        EXPECT_EQ(second->SaveMaterial(target.first, target.second, true, false), MaterialEditor::SaveResult::Failed)
            << target.first.toStdString() << " in " << target.second.toStdString();
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Material Save Error"));
    }
    // A failed attempt must not leave the requested name behind in the working material.
    EXPECT_EQ(second->WorkingMaterial()->Name(), QStringLiteral("Other"));
    EXPECT_FALSE(QFile::exists(ka::SharedDataFolder() + QStringLiteral("/x.mat")));
    // Where "../x" in Metals would have landed: library/Metals/../x.mat resolves to library/x.mat.
    EXPECT_FALSE(QFile::exists(library + QStringLiteral("/x.mat")));

    // A write that fails is reported and keeps the dialog open.
    QDir().mkpath(library + QStringLiteral("/Metals/Blocked.mat"));
    AnswerSaveAs(QStringLiteral("Blocked"), QStringLiteral("Metals"));
    // A folder named Blocked.mat already exists, so the overwrite question comes first and is
    // answered Yes. Then the write fails, because a folder cannot be opened as a file whatever
    // rights the user has, and the report needs an Ok.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    second->on_saveAsButton_clicked();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Material Save Error"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().last().text.contains(QStringLiteral("Blocked.mat")))
        << ScriptedPrompts::Instance().Messages().last().text.toStdString();
    EXPECT_EQ(second->result(), QDialog::Rejected);
}

// The alternative folder applies only while it is active and exists; both Save and Save As must
// follow it, and the library passed to the constructor is the fallback.
TEST_F(MaterialEditorTest, AlternativeLibraryTakesBothSaves)
{
    const QString alt = ka::testing::MakeTempFolder(QStringLiteral("alt-materials"));
    ka::AppSettings settings;
    settings.setValue(QStringLiteral("Preferences/AltMaterialPath/active"), true);
    settings.setValue(QStringLiteral("Preferences/AltMaterialPath/location"), alt);
    Material given = Named("Gloss", "Varnish");
    auto editor = Library(given);
    editor->on_saveButton_clicked();
    EXPECT_TRUE(QFile::exists(alt + QStringLiteral("/Varnish/Gloss.mat")));
    // Checks that the file moved to the other folder and was not written to both.
    EXPECT_FALSE(QFile::exists(library + QStringLiteral("/Varnish/Gloss.mat")));
    // The first editor has finished with its save, so Save As gets an editor of its own on the
    // same material.
    auto second = Library(given);
    AnswerSaveAs(QStringLiteral("Matt"), QStringLiteral("Varnish"));
    second->on_saveAsButton_clicked();
    EXPECT_TRUE(QFile::exists(alt + QStringLiteral("/Varnish/Matt.mat")));

    // The setting stays active and only its location stops existing, so what is tested is the
    // fallback and not the switch.
    settings.setValue(QStringLiteral("Preferences/AltMaterialPath/location"), alt + QStringLiteral("/missing"));
    auto third = Library(given);
    third->on_saveButton_clicked();
    EXPECT_TRUE(QFile::exists(library + QStringLiteral("/Varnish/Gloss.mat"))) << "a missing location falls back";
}

// In live mode the project itself is the target: a slider step shows in the document at once,
// without any save.
TEST_F(MaterialEditorTest, LiveModeWritesEveryStepToTheProject)
{
    // Refers to model 0, material 0 of the document, the same material that is inspected below
    // through document->models.
    ka::EditableMaterial link(document, 0, 0);
    QSignalSpy changed(document.data(), &ka::Document::baseMaterialChanged);
    // Held by a plain pointer without a parent, because the test deletes the editor itself before
    // its last check.
    auto* editor = new MaterialEditor(document, &link, library, false, true, false, nullptr);
    EXPECT_EQ(changed.count(), 0) << "opening the editor changes nothing";
    // isHidden() reports an explicit hide even though the window has not been shown yet;
    // isVisible() would be false here for any widget.
    EXPECT_TRUE(editor->showPreviewCheckBox->isHidden());
    // Each step must give exactly one signal, so the count equals the step number. A value written
    // twice, or held back, would break that.
    for (int step = 1; step <= 4; ++step) {
        editor->shininessSlider->setValue(step);
        EXPECT_FLOAT_EQ(document->models[0].materials[0].Source(Material::Shininess).value, step / 20.0f);
        EXPECT_EQ(changed.count(), step);
    }
    EXPECT_EQ(changed.last().value(0).toInt(), 0);

    // Save As asks first; No does nothing.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor->on_saveAsButton_clicked();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Object Material Save As"));
    // The question comes before the Save As dialog, so after No that dialog must not have been
    // opened.
    EXPECT_TRUE(ScriptedPrompts::Instance().Dialogs().isEmpty());

    editor->show();
    Screenshot(*editor, QStringLiteral("live.png"));
    // The spies must exist before close(). QDialog turns a close into reject() only while it is
    // visible, which is why the editor was shown above.
    QSignalSpy rejected(editor, &QDialog::rejected);
    QSignalSpy accepted(editor, &QDialog::accepted);
    editor->close();
    EXPECT_EQ(rejected.count(), 1) << "closing the window is Cancel";
    EXPECT_EQ(accepted.count(), 0);
    delete editor;
    // The last step, 4 / 20 = 0.2, is still in the project after Cancel and after the editor is
    // destroyed: live edits are not rolled back.
    EXPECT_EQ(document->models[0].materials[0].Source(Material::Shininess).value, 0.2f) << "the link is not the caller's";
}

// Checks the arithmetic between controls and stored values at the ends of their ranges, then
// pictures, colours and the switches that affect each other.
TEST_F(MaterialEditorTest, ChannelControlsConvertAtTheirEdges)
{
    Material material = Named("Edges", "C");
    material.SetSource(Material::Opacity, Source(0.25f));
    material.SetSource(Material::Refraction, Source(0.5f));
    material.SetSource(Material::Diffuse, Source(QColor(0, 0, 255)));
    auto editor = Library(material);
    // A reference, so later checks see the editor's current state without fetching the material
    // again.
    const Material& working = *editor->WorkingMaterial();
    // The slider shows transparency while the channel stores opacity: 100 x (1 - 0.25) = 75, and a
    // position of 100 stores 0.
    EXPECT_EQ(editor->transparencySlider->value(), 75);
    editor->transparencySlider->setValue(100);
    EXPECT_EQ(working.Source(Material::Opacity).value, 0.0f);

    // The channel holds (index - 1) / 3, so 0.5 is an index of 2.5, and the slider counts
    // thousandths of the index. In the other direction 1.44 is stored as 0.44 / 3, about 0.1467.
    EXPECT_EQ(editor->refractionSlider->value(), 2500);
    EXPECT_DOUBLE_EQ(editor->refractionSpinBox->value(), 2.5);
    EXPECT_EQ(working.Source(Material::Refraction).value, 0.5f) << "shown, not rewritten";
    editor->refractionSpinBox->setValue(1.44);
    EXPECT_EQ(editor->refractionSlider->value(), 1440);
    EXPECT_NEAR(working.Source(Material::Refraction).value, 0.44f / 3.0f, 1e-6);
    editor->refractionSlider->setValue(1000);
    EXPECT_FALSE(working.Source(Material::Refraction).valid) << "the lowest index clears the channel";

    // The scale is position / 50, signed: 26 gives 0.52 and -50 gives -1.
    const struct { int position; float scale; } bumps[] = {{-25, -0.5f}, {25, 0.5f}, {26, 0.52f}, {-50, -1.0f}};
    for (const auto& bump : bumps) {
        editor->bumpSlider->setValue(bump.position);
        EXPECT_FLOAT_EQ(working.Source(Material::Bump).heightmapScale, bump.scale) << bump.position;
    }

    // The bump question suggests a height map for a grey picture; Escape stores a normal map.
    const struct { QString picture; int answer; int suggested; int type; } kinds[] = {
        {GreyPicture(), -1, 0, 1}, {GreyPicture(), 0, 0, 2}, {ColourPicture("png"), 0, 1, 2}};
    // An answer of -1 stands for Escape and 0 for the first button. The last row answers 0 against
    // a suggested 1, so the type must follow the answer and not the suggestion.
    for (const auto& kind : kinds) {
        ScriptedPrompts::Instance().AnswerFiles({kind.picture});
        ScriptedPrompts::Instance().AnswerMessage(kind.answer);
        editor->on_bumpOpenButton_clicked();
        const ka::MessageRequest& asked = ScriptedPrompts::Instance().Messages().last();
        EXPECT_EQ(asked.title, QStringLiteral("Bump Map Type"));
        EXPECT_EQ(asked.defaultCustomButton, kind.suggested);
        EXPECT_EQ(working.Source(Material::Bump).texturetype, kind.type);
    }

    // Every format of the filter loads; a truncated file (reported) and a cancelled choice change
    // nothing.
    for (const char* extension : {"png", "jpg", "tiff", "tga", "psd"}) {
        ScriptedPrompts::Instance().AnswerFiles({ColourPicture(QLatin1String(extension))});
        // The picture opened by the "spec" button belongs to the shininess channel, not to the
        // specular one; specScaleXSpinBox below writes there as well.
        editor->on_specOpenButton_clicked();
        EXPECT_EQ(working.Source(Material::Shininess).texturevector.value(0).size(), QSize(16, 8)) << extension;
    }
    // Copied on purpose, since working changes along with the editor and would be compared with
    // itself.
    const Source kept = working.Source(Material::Shininess);
    ScriptedPrompts::Instance().AnswerFiles({TruncatedPicture()});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    editor->on_specOpenButton_clicked();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().text, QStringLiteral("The image truncated.png could not be read."));
    // An empty list of files is how a cancelled file choice is scripted.
    ScriptedPrompts::Instance().AnswerFiles({});
    editor->on_specOpenButton_clicked();
    EXPECT_TRUE(working.Source(Material::Shininess) == kept);
    ScriptedPrompts::Instance().AnswerFiles({});
    editor->on_cxfDiffuseButton_clicked();
    EXPECT_EQ(working.Source(Material::Diffuse).colour, QColor(0, 0, 255)) << "a cancelled CxF choice changes nothing";

    // The colour dialog moves the material live; Cancel puts the start colour back.
    ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
        auto& colours = static_cast<QColorDialog&>(dialog);
        // A platform's native colour dialog could not be steered through setCurrentColor, so the
        // cast and the steps below rely on Qt's own dialog.
        EXPECT_TRUE(colours.testOption(QColorDialog::DontUseNativeDialog));
        for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::yellow)})
            colours.setCurrentColor(colour);
        // Checked while the dialog is still open: the material must already have followed the last
        // of the three colours.
        EXPECT_EQ(working.Source(Material::Diffuse).colour, QColor(Qt::yellow));
        return int(QDialog::Rejected);
    });
    editor->on_diffuseColorButton_clicked();
    EXPECT_EQ(working.Source(Material::Diffuse).colour, QColor(0, 0, 255));
    // The swatch beside the button has to return to the start colour too, not only the stored
    // value.
    EXPECT_EQ(editor->diffuseColorWidget->palette().color(editor->diffuseColorWidget->backgroundRole()), QColor(0, 0, 255));

    // The diffuse-alpha switch and the transparency map exclude each other.
    editor->useDiffuseMapAlphaCheckBox->setEnabled(true);
    // The group is switched on first so that ticking the check box has something to switch off.
    editor->transGroup->setChecked(true);
    editor->useDiffuseMapAlphaCheckBox->setChecked(true);
    EXPECT_FALSE(editor->transGroup->isChecked());
    EXPECT_TRUE(working.UseDiffuseMapAlpha());
    editor->transGroup->setChecked(true);
    EXPECT_FALSE(editor->useDiffuseMapAlphaCheckBox->isChecked());
    EXPECT_FALSE(working.UseDiffuseMapAlpha());

    // Y goes on and off again around X. With vwrap back at 0 and uwrap still 1, each box is seen
    // to write its own flag and leave the other alone.
    editor->bumpRepeatYCheckBox->setChecked(true);
    editor->bumpRepeatXCheckBox->setChecked(true);
    editor->bumpRepeatYCheckBox->setChecked(false);
    EXPECT_EQ(working.Source(Material::Bump).vwrap, 0);
    EXPECT_EQ(working.Source(Material::Bump).uwrap, 1);
    editor->specScaleXSpinBox->setValue(2.5);
    EXPECT_FLOAT_EQ(working.Source(Material::Shininess).uscale, 2.5f);
    // The spin box counts hundredths, so 40 is stored as 0.4.
    editor->thicknessSpinBox->setValue(40);
    EXPECT_FLOAT_EQ(working.Source(Material::Thickness).value, 0.4f);
}

TEST_F(MaterialEditorTest, CxfButtonsTakeTheFilesColour)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("cxf"));
    const QString grey = folder + QStringLiteral("/grey.cxf");
    QFile file(grey);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\"><cc:Resources><cc:ObjectCollection>"
               "<cc:Object ObjectType=\"Standard\" Name=\"Grey\" Id=\"1\"><cc:ColorValues>"
               "<cc:ColorCIELab ColorSpecification=\"D65_2\"><cc:L>50</cc:L><cc:A>0</cc:A><cc:B>0</cc:B></cc:ColorCIELab>"
               "</cc:ColorValues></cc:Object></cc:ObjectCollection></cc:Resources></cc:CxF>\n");
    file.close();
    QString output;
    // Confirms that the handwritten XML is well formed, so a wrong colour later cannot be blamed
    // on the sample.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), grey}, &output), 0)
        << output.toStdString();
    // Ends inside its first tag, so no XML parser can get a colour out of it.
    const QString broken = ka::testing::WriteTempFile(QStringLiteral("broken.cxf"), "<cc:CxF");

    Material material = Named("Cxf", "C");
    auto editor = Library(material);
    ScriptedPrompts::Instance().AnswerFiles({grey});
    editor->on_cxfSpecularButton_clicked();
    // L 50 with a and b at 0 is a neutral grey. Its luminance is (66 / 116)^3 = 0.184, which the
    // sRGB curve turns into 0.4663, or 118.9 of 255; the expected value drops the fraction.
    EXPECT_EQ(editor->WorkingMaterial()->Source(Material::Specular).colour, QColor(118, 118, 118));
    EXPECT_TRUE(editor->WorkingMaterial()->Source(Material::Specular).valid);
    EXPECT_EQ(editor->specularColorWidget->palette().color(editor->specularColorWidget->backgroundRole()),
              QColor(118, 118, 118));
    EXPECT_EQ(ka::AppSettings().value(QStringLiteral("Material/lastopencxffolder")).toString(), folder);

    // A file without CxF data is reported and gives opaque black.
    ScriptedPrompts::Instance().AnswerFiles({broken});
    // Reads the same broken file beforehand to learn how many warnings it gives, because each one
    // shown needs its own Ok in the queue.
    const ka::CxfReader probe(broken);
    ASSERT_FALSE(probe.Warnings().isEmpty());
    for (int i = 0; i < probe.Warnings().size(); ++i)
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    const int before = ScriptedPrompts::Instance().Messages().size();
    editor->on_cxfReflectiveButton_clicked();
    EXPECT_GT(ScriptedPrompts::Instance().Messages().size(), before) << "the reader's warning is shown";
    EXPECT_EQ(editor->WorkingMaterial()->Source(Material::Reflective).colour, QColor(0, 0, 0));
}

// The hologram list keeps the image in slot 0 and the mask in slot 1. A mask alone is stored
// behind a null image, an image alone makes a list of one, and removing the last picture empties
// the list.
TEST_F(MaterialEditorTest, HolographicAndLenticularChannels)
{
    Material material = LitEffectFixture("Holo");
    auto editor = Library(material);
    const Material& working = *editor->WorkingMaterial();
    // Fetches the list again on each call, so every check sees the state after the latest button.
    auto holo = [&] { return working.Source(Material::Holographic).texturevector; };

    ScriptedPrompts::Instance().AnswerFiles({ColourPicture("png")});
    editor->on_holoMaskOpenButton_clicked();
    ASSERT_EQ(holo().size(), 2);
    EXPECT_TRUE(holo()[0].isNull());
    EXPECT_FALSE(holo()[1].isNull());
    editor->on_holoMaskDelButton_clicked();
    EXPECT_TRUE(holo().isEmpty()) << "[null, mask] less its mask is empty";

    ScriptedPrompts::Instance().AnswerFiles({ColourPicture("png")});
    editor->on_holoImageOpenButton_clicked();
    ScriptedPrompts::Instance().AnswerFiles({GreyPicture()});
    editor->on_holoMaskOpenButton_clicked();
    // Removing the image while a mask exists must leave a null in slot 0, or the mask would move
    // up and be taken for the image. The 16x16 size confirms that the grey mask is the one that
    // stayed.
    editor->on_holoImageDelButton_clicked();
    ASSERT_EQ(holo().size(), 2);
    EXPECT_TRUE(holo()[0].isNull());
    EXPECT_EQ(holo()[1].size(), QSize(16, 16));
    editor->on_holoMaskDelButton_clicked();
    ScriptedPrompts::Instance().AnswerFiles({ColourPicture("png")});
    editor->on_holoImageOpenButton_clicked();
    EXPECT_EQ(holo().size(), 1);
    editor->on_holoImageDelButton_clicked();
    EXPECT_TRUE(holo().isEmpty());

    // A slider reports only changes. Going to 20 first means that 10 is reached by a real move
    // wherever the slider stood.
    editor->gratingSlider->setValue(20);
    editor->gratingSlider->setValue(10);
    EXPECT_FLOAT_EQ(working.Source(Material::Holographic).heightmapScale, 4.0f);
    EXPECT_EQ(editor->holoImageScaleXSpinBox->minimum(), 0.01) << "a zero scale would tile infinitely";

    Material shown = LitEffectFixture("Shown");
    Source stored(QVector<QImage>{QImage(4, 4, QImage::Format_RGB32)}, 0);
    // Pictures that are present but switched off: the group must open ticked because there are
    // pictures, and yet showing it must not switch the texture on.
    stored.textureenabled = false;
    stored.heightmapScale = 4.0f;
    shown.SetSource(Material::Holographic, stored);
    auto second = Library(shown);
    // The reverse of the step above, where position 10 stored a scale of 4.
    EXPECT_EQ(second->gratingSlider->value(), 10);
    EXPECT_TRUE(second->holoImageGroup->isChecked());
    EXPECT_FALSE(second->WorkingMaterial()->Source(Material::Holographic).textureenabled) << "stored off stays off";
    second->tabWidget->setCurrentWidget(second->holographicTab);
    Screenshot(*second, QStringLiteral("library-holographic.png"));

    // A missing file is skipped; one that does not decode is skipped with a warning.
    editor->useLenticularGroupBox->setChecked(true);
    // Four files of which two are usable. The remaining frames must keep their order, and one Ok
    // is enough because the missing file is passed over silently.
    ScriptedPrompts::Instance().AnswerFiles({ColourPicture("png"), QStringLiteral("/nonexistent/a.png"),
                                             TruncatedPicture(), GreyPicture()});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    editor->on_lenticOpenButton_clicked();
    const QVector<QImage> lenticular = working.Source(Material::Lenticular).texturevector;
    ASSERT_EQ(lenticular.size(), 2);
    EXPECT_EQ(lenticular[0].size(), QSize(16, 8));
    EXPECT_EQ(lenticular[1].size(), QSize(16, 16));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().last().text.contains(QStringLiteral("truncated.png")));
    EXPECT_EQ(editor->lenticListWidget->item(0)->text(), QStringLiteral("colour.png"));
    // Deletion works on the selected list entries, so a selection has to be made before the button
    // does anything.
    editor->lenticListWidget->item(0)->setSelected(true);
    editor->on_lenticDelButton_clicked();
    EXPECT_EQ(working.Source(Material::Lenticular).texturevector.size(), 1);
    editor->useLenticularGroupBox->setChecked(false);
    EXPECT_FALSE(editor->lenticListWidget->isEnabled());
    EXPECT_EQ(working.Source(Material::Lenticular).texturevector.size(), 1) << "off keeps the images";
    editor->useLenticularGroupBox->setChecked(true);
    editor->show();
    editor->tabWidget->setCurrentWidget(editor->lenticularTab);
    Screenshot(*editor, QStringLiteral("library-lenticular.png"));
}

// The lenticular frames keep Qt's own reader, behind the program's picture checks.
TEST_F(MaterialEditorTest, LenticularFramesTakeTheImageChecks)
{
    Material material = LitEffectFixture("Frames");
    auto editor = Library(material);
    editor->useLenticularGroupBox->setChecked(true);
    const Material& working = *editor->WorkingMaterial();
    // The callback gets a path and whether it must be refused, and returns the picture the editor
    // took. A null image means that nothing was taken.
    ka::testing::ExpectPictureRoad(QStringLiteral("lenticular"), [&](const QString& path, bool refused) {
        // Empties the list so that a frame from the previous path is not counted; exactly one
        // frame is then the sign of success.
        editor->lenticListWidget->clear();
        ScriptedPrompts::Instance().AnswerFiles({path});
        if (refused)
            ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        editor->on_lenticOpenButton_clicked();
        const QVector<QImage> frames = working.Source(Material::Lenticular).texturevector;
        if (refused)
            EXPECT_TRUE(ScriptedPrompts::Instance().Messages().last().text.contains(QFileInfo(path).fileName()));
        return frames.size() == 1 ? frames[0] : QImage();
    }, QSize(640, 480), QStringLiteral("Images(*.png *.jpg *.jpeg)"));
}

// Open Texture (the colour, shininess, bump, transparency and hologram pictures) reads only the kinds
// of picture its dialog offers, each as its name says, behind the picture loader's checks; a picture
// it does not take is reported and leaves the channel as it was.
TEST_F(MaterialEditorTest, TexturesTakeTheDialogsFilterAndTheImageChecks)
{
    Material material = LitEffectFixture("Textures");
    auto editor = Library(material);
    editor->diffuseGroup->setChecked(true);
    const Material& working = *editor->WorkingMaterial();
    auto& prompts = ScriptedPrompts::Instance();
    ka::testing::ExpectPictureRoad(
        QStringLiteral("texture"),
        [&](const QString& path, bool refused) {
            // Removes the picture of the previous round, which would otherwise be returned as if
            // the current file had been accepted.
            editor->on_diffuseDelButton_clicked();
            prompts.AnswerFiles({path});
            if (refused)
                prompts.AnswerMessage(ka::PromptButton::Ok);
            // The difference in the message count is checked in both directions: one message for a
            // refused picture, none for an accepted one.
            const int before = prompts.Messages().size();
            editor->on_diffuseOpenButton_clicked();
            EXPECT_EQ(prompts.Messages().size(), before + (refused ? 1 : 0)) << path.toStdString();
            if (prompts.Messages().size() > before)
                EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Open Texture"));
            const QVector<QImage> textures = working.Source(Material::Diffuse).texturevector;
            return textures.isEmpty() ? QImage() : textures.first();
        },
        QSize(640, 480), QStringLiteral("Images(*.png *.jpg *.jpeg *.psd *.tiff *.tga)"));
}

// Each effect against the same lit material without it: the sphere changes where the effect acts
// (the holographic grating over its whole image, under a mask only where the mask is white; the
// lenticular images instead of the colour).
TEST_F(MaterialEditorTest, HolographicAndLenticularEffectsChangeThePreview)
{
    const QImage colour(ColourPicture(QStringLiteral("png")));
    const QImage grey(GreyPicture());
    // Black on the left half and white on the right, so the masked effect can act on only part of
    // the sphere.
    QImage mask(16, 16, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    ASSERT_FALSE(colour.isNull());
    ASSERT_FALSE(grey.isNull());
    Material plain = LitEffectFixture(QStringLiteral("Plain"));
    // The reference frame for the comparisons below. They work pixel by pixel, so the frames must
    // have the same size.
    const QImage without = PreviewOf(plain);
    const QColor centre = without.pixelColor(without.width() / 2, without.height() / 2);
    // Requires an average of more than 60 per colour channel in the middle; on a black sphere an
    // effect could go unnoticed.
    EXPECT_GT(centre.red() + centre.green() + centre.blue(), 3 * 60) << "the fixture is lit: " << centre.name().toStdString();

    // Builds a setter for a list of pictures. The inner lambda keeps its own copy, since the
    // parameter is gone by the time the setter runs.
    auto holographic = [](const QVector<QImage>& images) {
        return [images](Material& m) {
            Source source(images, 0);
            source.SetHeightmapScale(4.0f);
            m.SetSource(Material::Holographic, source);
        };
    };
    struct Effect
    {
        const char* name;
        std::function<void(Material&)> set;
    };
    const Effect effects[] = {
        {"holographic", holographic({grey})},
        {"holographic-masked", holographic({grey, mask})},
        {"lenticular", [&](Material& m) { m.SetSource(Material::Lenticular, Source(QVector<QImage>{colour, grey}, 0)); }},
    };
    // A pixel near the corner lies outside the sphere. Pixels of the reference with this colour
    // are skipped below, so only the sphere is counted.
    const QRgb background = without.pixel(1, 1);
    for (const Effect& effect : effects) {
        SCOPED_TRACE(effect.name);
        Material with = plain;
        effect.set(with);
        const QImage image = PreviewOf(with);
        ka::testing::KeepImage(image, QStringLiteral("%1.png").arg(QLatin1String(effect.name)));
        ASSERT_EQ(image.size(), without.size());
        int sphere = 0, changed = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = without.pixel(x, y), b = image.pixel(x, y);
                if (a == background)
                    continue;
                ++sphere;
                // Takes the largest difference of the three channels and ignores anything up to 12
                // of 255, so slight rendering noise does not count as an effect.
                if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 12)
                    ++changed;
            }
        // Without this check a frame holding hardly any sphere would make the next limit
        // meaningless. A 200 x 200 preview, for instance, needs more than 5000 sphere pixels.
        ASSERT_GT(sphere, image.width() * image.height() / 8) << "the sphere fills the preview";
        // A fifth of the sphere is low enough for the masked case, where the effect acts on one
        // side only.
        EXPECT_GT(changed, sphere / 5) << changed << " of " << sphere << " sphere pixels changed";
    }

    // Images opened in the editor reach its preview too.
    auto editor = Library(plain);
    // PreviewOf sets the effect before the editor exists; here the preview is already painted and
    // has to pick up an edit.
    editor->show();
    WaitForGL(editor->Preview());
    editor->useLenticularGroupBox->setChecked(true);
    ScriptedPrompts::Instance().AnswerFiles({ColourPicture(QStringLiteral("png")), GreyPicture()});
    editor->on_lenticOpenButton_clicked();
    // Lets pending updates run before the frame is grabbed.
    QTest::qWait(50);
    const QImage edited = editor->Preview()->grabFramebuffer();
    int differing = 0;
    for (int y = 0; y < edited.height(); ++y)
        for (int x = 0; x < edited.width(); ++x)
            if (std::abs(qRed(edited.pixel(x, y)) - qRed(without.pixel(x, y))) > 12)
                ++differing;
    EXPECT_GT(differing, edited.width() * edited.height() / 20);
}

TEST_F(MaterialEditorTest, StoredPositionBeyondTheScreenIsReplaced)
{
    // Has to be stored before the editor is built, so that the editor finds it.
    ka::AppSettings().setValue(QStringLiteral("MaterialEditor/winpos"), QPoint(5000, 5000));
    Material material = Named("Placed", "C");
    auto editor = Library(material);
    editor->show();
    QTest::qWait(20);
    // Reads the setting again while the editor is still open: the far-off position must already
    // have been replaced in the settings, not only corrected on screen.
    const QPoint stored = ka::AppSettings().value(QStringLiteral("MaterialEditor/winpos")).toPoint();
    EXPECT_LT(stored.x(), 5000);
    EXPECT_LT(stored.y(), 5000);
    editor->reject();
    EXPECT_EQ(ka::AppSettings().value(QStringLiteral("MaterialEditor/activePreview")).toInt(), 0);
}

// Both editors are open and both previews have painted before either is examined, so state leaking
// from one GL context into the other would show as a wrong colour.
TEST_F(MaterialEditorTest, TwoEditorsPreviewTheirOwnMaterials)
{
    Material red = Named("Red", "C");
    red.SetSource(Material::Diffuse, Source(QColor(220, 20, 20)));
    Material blue = Named("Blue", "C");
    blue.SetSource(Material::Diffuse, Source(QColor(20, 20, 220)));
    auto first = Library(red);
    auto second = Library(blue);
    first->show();
    second->show();
    WaitForGL(first->Preview());
    WaitForGL(second->Preview());
    auto centre = [](ka::MatPreview* preview) {
        const QImage frame = preview->grabFramebuffer();
        return frame.pixelColor(frame.width() / 2, frame.height() / 2);
    };
    const QColor a = centre(first->Preview());
    const QColor b = centre(second->Preview());
    // Compares two channels with a margin of 40 instead of expecting an exact colour, because
    // lighting shades the sphere.
    EXPECT_GT(a.red(), a.blue() + 40) << a.name().toStdString();
    EXPECT_GT(b.blue(), b.red() + 40) << b.name().toStdString();
}

// Reaches the editor the way a user does, through the dock's buttons. The click runs the dialog,
// so each handler does its editing and saving before click() returns.
TEST_F(MaterialEditorTest, MaterialDockAddAndEditOpenTheEditor)
{
    Material stored = Named("Foil", "Foils");
    stored.SetSource(Material::Diffuse, Source(QColor(200, 160, 40)));
    stored.SetSource(Material::Shininess, Source(0.5f));
    // The file must be in the library before RefreshList reads it, or the list would be empty.
    const QString path = Write(stored);
    ka::MaterialDockWidget dock(document, QStringLiteral("Materials"), nullptr);
    dock.RefreshList(true, true);
    Ui_materialDWClass& form = dock.Form();
    EXPECT_TRUE(form.addMatButton->isEnabled());
    ASSERT_EQ(form.materialListWidget->count(), 1);
    form.materialListWidget->item(0)->setSelected(true);
    EXPECT_TRUE(form.editMatButton->isEnabled());

    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        auto* editor = qobject_cast<MaterialEditor*>(&dialog);
        EXPECT_NE(editor, nullptr);
        // The expectation above does not stop the handler, so a wrong dialog type has to leave
        // here before the pointer is used.
        if (!editor)
            return int(QDialog::Rejected);
        EXPECT_EQ(editor->nameLabel->text(), QStringLiteral("Foil"));
        // 0.5 in twentieths is 10; the edit to 18 must reach the same file as 0.9.
        EXPECT_EQ(editor->shininessSlider->value(), 10);
        editor->show();
        WaitForGL(editor->Preview());
        Screenshot(*editor, QStringLiteral("dock-edit.png"));
        editor->shininessSlider->setValue(18);
        editor->on_saveButton_clicked();
        return editor->result();
    });
    form.editMatButton->click();
    EXPECT_FLOAT_EQ(Read(path).Source(Material::Shininess).value, 0.9f);

    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        auto* editor = qobject_cast<MaterialEditor*>(&dialog);
        EXPECT_FALSE(editor->saveButton->isEnabled());
        EXPECT_EQ(editor->shininessSlider->value(), 6);
        editor->show();
        WaitForGL(editor->Preview());
        // A new material starts white: its sphere shows the environment's light, not a black disc.
        const QImage frame = editor->Preview()->grabFramebuffer();
        const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
        EXPECT_GT(std::min({centre.red(), centre.green(), centre.blue()}), 100) << centre.name().toStdString();
        Screenshot(*editor, QStringLiteral("dock-add.png"));
        // Queued inside the running handler, because the Save As dialog opens on top of the editor
        // that is being answered.
        AnswerSaveAs(QStringLiteral("Fresh"), QStringLiteral("Foils"));
        editor->on_saveAsButton_clicked();
        return editor->result();
    });
    form.addMatButton->click();
    const Material fresh = Read(library + QStringLiteral("/Foils/Fresh.mat"));
    // The new material's slider stood at 6, and 6 / 20 = 0.3 is stored although nobody moved it.
    EXPECT_FLOAT_EQ(fresh.Source(Material::Shininess).value, 0.3f);
    for (const int channel : {int(Material::Diffuse), int(Material::Specular)}) {
        EXPECT_TRUE(fresh.Source(channel).valid) << channel;
        EXPECT_EQ(fresh.Source(channel).colour, QColor(255, 255, 255)) << channel;
    }
    EXPECT_EQ(form.materialListWidget->count(), 2) << "the dock lists the new material";
}

// The runner is a process-wide hook through which other code opens the editor without naming its
// class. The test expects it unset at the start, installs it, and removes it again at the end.
TEST_F(MaterialEditorTest, TheInstalledRunnerOpensASaveLockedEditor)
{
    EXPECT_FALSE(ka::HasMaterialEditor());
    MaterialEditor::InstallAsRunner();
    ASSERT_TRUE(ka::HasMaterialEditor());
    Material lens = Named("Lens", "Fresnel");
    lens.SetSource(Material::Refraction, Source(0.145f));
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        auto* editor = qobject_cast<MaterialEditor*>(&dialog);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return int(QDialog::Rejected);
        EXPECT_FALSE(editor->saveButton->isEnabled()) << "the designers' material is saved with Save As only";
        AnswerSaveAs(QStringLiteral("Lens 1"), QStringLiteral("Fresnel"));
        editor->on_saveAsButton_clicked();
        return editor->result();
    });
    // Blocks until the scripted handler is done and passes on the dialog's result, here the
    // accepted Save As.
    EXPECT_EQ(ka::RunMaterialEditor(document, &lens, library, nullptr), int(QDialog::Accepted));
    EXPECT_FLOAT_EQ(Read(library + QStringLiteral("/Fresnel/Lens 1.mat")).Source(Material::Refraction).value, 0.145f);
    // Clears the hook so that a later test in the same process finds no editor installed.
    ka::SetMaterialEditorRunner({});
}

} // namespace

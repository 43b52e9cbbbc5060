/*
 * Exercises the background dock through its public controls and checks the commands it pushes, the
 * document, the library files and the stored settings. The fixture starts a test with empty
 * libraries and builds the dock on first use, so files and document state can be prepared before
 * the dock reads them. Controls are clicked or given values, the pushed command texts are
 * compared, and undo is run to see document and widgets return together. Prompts and dialogs are
 * answered from a script that must be filled before the click that opens them.
 */
#include "docks/BackgroundDockWidget.h"
#include "lighting/editors/DynamicBackgroundApply.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/ColorSet.h"
#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "scene/DynamicBackground.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QSettings>
#include <QUndoStack>

#include <functional>

namespace {

using ka::testing::ScriptedPrompts;

// The stack belongs to the application, so commands from any dock or document in the test land on
// the same one.
QUndoStack& Stack()
{
    return *ka::AppGlobals::UndoStack();
}

// The texts of the commands pushed since start; a macro as "text[child,child...]".
QStringList PushedSince(int start)
{
    QStringList texts;
    // Runs to count() and not index(), so commands that were undone but can still be redone are
    // listed too.
    for (int i = start; i < Stack().count(); ++i) {
        const QUndoCommand* command = Stack().command(i);
        QString text = command->text();
        if (command->childCount() > 0) {
            QStringList children;
            // Goes one level deep: a macro inside a macro would show as its text alone.
            for (int c = 0; c < command->childCount(); ++c)
                children << command->child(c)->text();
            text += QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        texts << text;
    }
    return texts;
}

// A single-colour image, for tests that care about the size or the presence of a picture.
QImage Picture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Keeps one document and at most one dock. The two are separate, so a test can swap the document
// and have the next Dock() call bind to the new one.
class BackgroundDockTest : public ::testing::Test
{
protected:
    // Both library folders are deleted with their contents, so SharedDataFolder() has to point to
    // a place that the tests own.
    void SetUp() override
    {
        Stack().clear();
        // Each case starts with empty libraries and no stored defaults.
        for (const char* folder : {"/Backgrounds", "/Maps"}) {
            QDir(ka::SharedDataFolder() + QLatin1String(folder)).removeRecursively();
            QDir().mkpath(ka::SharedDataFolder() + QLatin1String(folder));
        }
        // Removing a key also removes what is stored below it, so this clears the whole Background
        // group.
        ka::AppGlobals::Settings()->remove(QStringLiteral("Background"));
        ka::AppGlobals::Settings()->remove(QStringLiteral("Lighting/DefaultMapName"));
        document = QSharedPointer<ka::Document>::create(false);
    }
    // The dock goes before the commands do, so it is no longer there when the stack is cleared.
    void TearDown() override
    {
        dock.reset();
        Stack().clear();
    }

    // Builds the dock at the first call and returns the same one until dock.reset(). Whatever the
    // constructor should find in the folders or the document must therefore be in place before
    // that first call.
    ka::BackgroundDockWidget& Dock()
    {
        if (!dock)
            dock = std::make_unique<ka::BackgroundDockWidget>(document, QStringLiteral("Background"), nullptr);
        return *dock;
    }
    QString Folder() const { return ka::SharedDataFolder() + QStringLiteral("/Backgrounds"); }
    // Stores a colour set under the .bcs extension. An open dock does not have it in its list
    // until FillColorSets() runs.
    void WriteSet(const QString& name, QColor top, QColor bottom)
    {
        ka::ColorSet set;
        set.topColor = top;
        set.bottomColor = bottom;
        ka::SaveSingleObject(Folder() + QLatin1Char('/') + name + QStringLiteral(".bcs"), set);
    }
    void WritePackage(const QString& name, const ka::DynamicBackground& package)
    {
        ka::SaveSingleObject(Folder() + QLatin1Char('/') + name + QStringLiteral(".bkg"), package);
    }
    // The picture is filled in even when hasBackground is false, so such a package tests that the
    // flag decides and not the image.
    static ka::DynamicBackground Package(bool hasBackground, bool hasEnvironment)
    {
        ka::DynamicBackground package;
        package.backgroundImage = Picture(40, 20, Qt::red);
        package.hasBackground = hasBackground;
        package.imageAlignment = 3;
        package.hasEnvironment = hasEnvironment;
        package.environment = ka::Environment::PlainEnvironment();
        package.hasCameraFOV = true;
        package.cameraFOV = 35.0f;
        return package;
    }
    // Picks an entry by its exact text. Choosing the row that is already current gives no index
    // change and so no action, which is why some tests go through "None" first. A failed ASSERT
    // leaves just this helper.
    void Choose(QComboBox* combo, const QString& text)
    {
        const int row = combo->findText(text);
        ASSERT_GE(row, 0) << text.toStdString();
        combo->setCurrentIndex(row);
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::BackgroundDockWidget> dock;
};

// A table of user actions. Each row gets a new document and dock, and the commands, the resulting
// state and the state after undo are checked in turn.
TEST_F(BackgroundDockTest, ActionsPushTheirCommandsAndUndoRestoresTheControls)
{
    using Dk = ka::BackgroundDockWidget;
    using Doc = ka::Document;
    struct Case {
        const char* name;
        // Runs before the dock exists, so the dock meets this state when it binds.
        std::function<void(Doc&)> before;
        std::function<void(Dk&)> act;
        // Texts expected from the action alone; commands pushed while binding are left out.
        QStringList pushed;
        std::function<void(Dk&, Doc&)> check;
        // May be null for an action that pushes nothing and so has nothing to undo.
        std::function<void(Dk&, Doc&)> undone;
    };
    // The top colour that a new document is expected to have, and so the one that undo must
    // restore.
    const QColor grey(128, 128, 128);
    const QList<Case> cases = {
        {"Color", [](Doc& d) { d.background.SetImage(Picture(8, 8, Qt::blue)); d.background.backgroundStyle = 2; },
         [](Dk& k) { k.colorRadioButton->click(); },
         {"Set Background Image", "Set Foreground Image", "Set Use Environment"},
         [](Dk& k, Doc& d) {
             // Switching to a plain colour drops the picture, and undoing the three commands
             // brings it back.
             EXPECT_TRUE(d.background.image.isNull());
             EXPECT_TRUE(k.colourGroup->isEnabled());
             EXPECT_FALSE(k.dynamicGroup->isEnabled());
         },
         [](Dk&, Doc& d) { EXPECT_FALSE(d.background.image.isNull()); }},
        {"Dynamic (Image)", [](Doc& d) { d.useEnvironmentAsBackground = true; },
         [](Dk& k) { k.dynamicRadioButton->click(); }, {"Set Use Environment"},
         [](Dk& k, Doc& d) {
             // The document starts with the environment as its background, so choosing the dynamic
             // style has something to switch off.
             EXPECT_FALSE(d.useEnvironmentAsBackground);
             EXPECT_TRUE(k.dynamicGroup->isEnabled());
             EXPECT_FALSE(k.colourGroup->isEnabled());
         },
         [](Dk&, Doc& d) { EXPECT_TRUE(d.useEnvironmentAsBackground); }},
        {"Environment", [](Doc&) {}, [](Dk& k) { k.environmentRadioButton->click(); }, {"Set Use Environment"},
         [](Dk& k, Doc& d) {
             EXPECT_TRUE(d.useEnvironmentAsBackground);
             EXPECT_FALSE(k.colourGroup->isEnabled());
         },
         [](Dk&, Doc& d) { EXPECT_FALSE(d.useEnvironmentAsBackground); }},
        {"swatch change", [](Doc&) {},
         [](Dk& k) {
             // SetColor() changes the swatch alone. The signal is what the dock acts on, so it is
             // emitted by hand in place of a user's choice.
             k.TopColorWidget->SetColor(QColor(10, 20, 30));
             Q_EMIT k.TopColorWidget->colorChanged();
         },
         {"Change Background Col"},
         [](Dk& k, Doc& d) {
             // The new colour matches no set in the empty library, so the list has to show
             // "Custom".
             EXPECT_EQ(d.background.topcolour, QColor(10, 20, 30));
             EXPECT_EQ(k.colorSetCombo->currentText(), QStringLiteral("Custom"));
         },
         [grey](Dk& k, Doc& d) {
             EXPECT_EQ(d.background.topcolour, grey);
             // The swatch must follow the document on undo; checking the document alone would miss
             // a stale widget.
             EXPECT_EQ(k.TopColorWidget->Color(), grey);
         }},
        {"cancelled swatch dialog", [](Doc&) {}, [](Dk& k) { Q_EMIT k.BottomColorWidget->colorChanged(); }, {},
         [](Dk& k, Doc&) { EXPECT_EQ(k.colorSetCombo->currentText(), QStringLiteral("Custom")); }, nullptr},
        {"alignment", [](Doc&) {}, [](Dk& k) { k.alignmentComboBox->setCurrentIndex(2); }, {"Set Background Alignment"},
         [](Dk&, Doc& d) { EXPECT_EQ(d.background.alignment, 2); },
         [](Dk& k, Doc& d) {
             // Undo moves the list back as well. That must not count as a new choice by the user,
             // or it would push another command.
             EXPECT_EQ(d.background.alignment, 0);
             EXPECT_EQ(k.alignmentComboBox->currentIndex(), 0);
         }},
        {"fit off with lock on",
         [](Doc& d) {
             // Both flags are set beforehand, because the lock depends on the fit and this row
             // shows them going off together.
             d.background.imageFitToScreen = true;
             d.background.imageLocked = true;
         },
         [](Dk& k) { k.fitImageCheckBox->setChecked(false); }, {"Set Background Alignment"},
         [](Dk& k, Doc& d) {
             EXPECT_FALSE(d.background.imageFitToScreen);
             // Turning the fit off also releases the lock and disables its box. A single command
             // holds both changes.
             EXPECT_FALSE(d.background.imageLocked);
             EXPECT_FALSE(k.lockCheckBox->isChecked());
             EXPECT_FALSE(k.lockCheckBox->isEnabled());
         },
         [](Dk& k, Doc& d) {
             EXPECT_TRUE(d.background.imageFitToScreen);
             EXPECT_TRUE(k.fitImageCheckBox->isChecked());
             // The one undo step has to tick both boxes again.
             EXPECT_TRUE(k.lockCheckBox->isChecked());
         }},
        {"lock", [](Doc& d) { d.background.imageFitToScreen = true; }, [](Dk& k) { k.lockCheckBox->setChecked(true); },
         {"Set Background Alignment"}, [](Dk&, Doc& d) { EXPECT_TRUE(d.background.imageLocked); },
         [](Dk& k, Doc& d) {
             // The fit was on before the action and so the lock box was usable; undo takes back
             // just the lock.
             EXPECT_FALSE(d.background.imageLocked);
             EXPECT_FALSE(k.lockCheckBox->isChecked());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old dock must go before the stack and the document are replaced, since it is bound
        // to them.
        dock.reset();
        Stack().clear();
        document = QSharedPointer<ka::Document>::create(false);
        document->background.backgroundStyle = 0;
        c.before(*document);
        // Builds the dock before the start mark is taken, so commands from binding do not count as
        // the action's.
        Dock();
        const int start = Stack().count();
        c.act(Dock());
        // Recorded before check and undo run, while the stack holds just what the action pushed.
        const QStringList pushed = PushedSince(start);
        EXPECT_EQ(pushed, c.pushed);
        c.check(Dock(), *document);
        if (c.undone) {
            // Undoes back to the mark and no further. The loop tests index(), which falls with
            // every undo, whereas count() would stay the same and the loop would not end.
            while (Stack().index() > start)
                Stack().undo();
            c.undone(Dock(), *document);
        }
    }
}

// Follows a package through its life: applied, cleared, reapplied and deleted. The document's own
// environment has to come back once the package is gone.
TEST_F(BackgroundDockTest, DynamicBackgroundsApplyAndClear)
{
    // The environment the project had before the package replaced it, as a library map.
    ka::Environment studio = ka::Environment::PlainEnvironment();
    // The map is saved under the same name that the document uses, so the environment can be found
    // again in the library when the package is cleared.
    ka::SaveSingleObject(ka::SharedDataFolder() + QStringLiteral("/Maps/studio.env"), studio);
    document->SetEnvironment(QStringLiteral("studio"), studio);
    document->background.backgroundStyle = 0;
    // The packages are written before the first Dock() call, so the dock finds them when it fills
    // its list.
    WritePackage(QStringLiteral("street"), Package(true, true));
    WritePackage(QStringLiteral("bare"), Package(false, true));
    WritePackage(QStringLiteral("odd.v2"), Package(true, true));

    Dock().dynamicRadioButton->click();
    int start = Stack().count();
    Choose(Dock().dynamicBackComboBox, QStringLiteral("street"));
    // Applying a package is one macro with seven parts, so the user takes it back in one step.
    EXPECT_EQ(PushedSince(start),
              QStringList{"Apply Dynamic Background[Set Background Image,Set Background Alignment,Set Foreground "
                          "Image,Set Background Field of View,Set Background Pitch,Set Background Yaw,Change "
                          "Environment]"});
    // The environment gets a name made of "Dynamic-" and the package's name, which tells it apart
    // from a library map.
    EXPECT_EQ(document->environmentName, QStringLiteral("Dynamic-street"));
    // The value 3 and the 40 by 20 picture come from Package(), so they show that the package's
    // own settings arrived.
    EXPECT_EQ(document->background.alignment, 3);
    EXPECT_TRUE(document->background.imageFitToScreen);
    EXPECT_EQ(document->background.image.size(), QSize(40, 20));
    EXPECT_TRUE(Dock().dbDelButton->isEnabled());

    // A package without a picture, and one listed by the part of its name before the first dot,
    // change nothing (the list passes through "None" on the way, which clears the first).
    for (const QString& name : {QStringLiteral("bare"), QStringLiteral("odd")}) {
        // Clearing first gives both names the same starting point, and the mark after it leaves
        // out the commands of the clearing.
        Choose(Dock().dynamicBackComboBox, QStringLiteral("None"));
        start = Stack().count();
        // "bare" is refused for its missing background. "odd" stands for odd.v2.bkg, and there is
        // no file odd.bkg to load.
        Choose(Dock().dynamicBackComboBox, name);
        EXPECT_TRUE(PushedSince(start).isEmpty()) << name.toStdString();
    }

    Choose(Dock().dynamicBackComboBox, QStringLiteral("street"));
    start = Stack().count();
    Choose(Dock().dynamicBackComboBox, QStringLiteral("None"));
    // Clearing pushes three separate commands and no macro, so it takes three undo steps.
    EXPECT_EQ(PushedSince(start), (QStringList{"Set Background Image", "Set Foreground Image", "Change Environment"}));
    EXPECT_EQ(document->environmentName, QStringLiteral("studio"));
    EXPECT_TRUE(document->background.image.isNull());

    // New opens the background editor; cancelled, nothing changes.
    start = Stack().count();
    // The script closes the editor as if the user had cancelled it; without an answer in place the
    // click would have no one to respond to the dialog.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog&) { return int(QDialog::Rejected); });
    Dock().dbNewButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Dialogs().size(), 1);
    EXPECT_EQ(Stack().count(), start);

    // Delete asks first: No keeps the package, Yes removes it and the list passes through "None".
    const QString street = Folder() + QStringLiteral("/street.bkg");
    // Selects the package again, because the delete button works on the current row.
    Choose(Dock().dynamicBackComboBox, QStringLiteral("street"));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    Dock().dbDelButton->click();
    // The prompt must offer No as its default, so that a careless Enter does not delete the file.
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().defaultButton, ka::PromptButton::No);
    EXPECT_TRUE(QFileInfo::exists(street));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    Dock().dbDelButton->click();
    // With the file gone the package must not stay applied: the list shows "None", the picture is
    // cleared and there is nothing left to delete.
    EXPECT_FALSE(QFileInfo::exists(street));
    EXPECT_EQ(Dock().dynamicBackComboBox->currentText(), QStringLiteral("None"));
    EXPECT_TRUE(document->background.image.isNull());
    EXPECT_FALSE(Dock().dbDelButton->isEnabled());
}

// Binding a document has to set the controls from it without turning that into edits.
TEST_F(BackgroundDockTest, BindingFollowsTheDocumentsStyle)
{
    WritePackage(QStringLiteral("a"), Package(true, false));
    WritePackage(QStringLiteral("b"), Package(true, false));
    WritePackage(QStringLiteral("c"), Package(true, false));

    document->useEnvironmentAsBackground = true;
    document->background.backgroundStyle = 0;
    Dock();
    // The environment flag wins over the stored style: 0 becomes 1 on binding, and no command is
    // pushed for it.
    EXPECT_EQ(document->background.backgroundStyle, 1);
    EXPECT_TRUE(Dock().environmentRadioButton->isChecked());
    EXPECT_EQ(Stack().count(), 0);

    // A style-2 project selects its package's row and applies it once.
    const QStringList order = QDir(Folder()).entryList({"*.bkg"}, QDir::Files, QDir::Unsorted);
    auto other = QSharedPointer<ka::Document>::create(false);
    other->background.backgroundStyle = 2;
    // Takes the third file of an unsorted listing, because the expected row below depends on the
    // order in which the directory returns its files.
    other->background.dynamicBackgroundName = QFileInfo(order[2]).baseName();
    Dock().SetDocument(other);
    EXPECT_TRUE(Dock().dynamicRadioButton->isChecked());
    // Two fixed entries, "None" and "Custom", come before the files, so the third file is at index
    // 2 + 2 = 4.
    EXPECT_EQ(Dock().dynamicBackComboBox->currentIndex(), 4);
    // One entry on the stack means that selecting the row during binding did not apply the package
    // a second time.
    EXPECT_EQ(PushedSince(0).size(), 1);
    EXPECT_EQ(other->background.image.size(), QSize(40, 20));
}

// Checks the round trip: the dock writes the settings, and a document created with true picks them
// up.
TEST_F(BackgroundDockTest, SetAsDefaultWritesTheKeysNewProjectsRead)
{
    WriteSet(QStringLiteral("dusk"), QColor(200, 100, 50), QColor(5, 6, 7));
    WritePackage(QStringLiteral("street"), Package(true, false));
    // In the environment case this is the name that must be stored, as the dock has no list of its
    // own for maps.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Lighting/DefaultMapName"), QStringLiteral("studio"));
    document->background.backgroundStyle = 0;
    // One way of setting the dock up, with the type and name to be stored and the style that a new
    // document must then have.
    struct Case {
        const char* name;
        std::function<void(ka::BackgroundDockWidget&)> act;
        int type;
        QString storedName;
        int style;
    };
    // The rows build on each other, because the dock is kept between them: "dusk" from the first
    // row is still the colour set later on, and the dynamic style from the second is what the
    // third one uses.
    const QList<Case> cases = {
        {"colour set", [this](ka::BackgroundDockWidget& k) { Choose(k.colorSetCombo, QStringLiteral("dusk")); }, 0,
         QStringLiteral("dusk"), 0},
        {"dynamic showing Custom",
         [this](ka::BackgroundDockWidget& k) {
             k.dynamicRadioButton->click();
             // "Custom" names no package, so there is nothing dynamic to store and the defaults
             // fall back to the colour set, type 0.
             Choose(k.dynamicBackComboBox, QStringLiteral("Custom"));
         },
         0, QStringLiteral("dusk"), 0},
        {"dynamic", [this](ka::BackgroundDockWidget& k) { Choose(k.dynamicBackComboBox, QStringLiteral("street")); }, 2,
         QStringLiteral("street"), 2},
        {"environment", [](ka::BackgroundDockWidget& k) { k.environmentRadioButton->click(); }, 1,
         QStringLiteral("studio"), 1},
    };
    QSettings* settings = ka::AppGlobals::Settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(Dock());
        // The button confirms with a message, so its answer has to be queued for every row.
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        Dock().setBackDefaultButton->click();
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Background Defaults"));
        EXPECT_EQ(settings->value(QStringLiteral("Background/DefaultBackgroundType")).toInt(), c.type);
        EXPECT_EQ(settings->value(QStringLiteral("Background/DefaultBackgroundName")).toString(), c.storedName);
        // The colours are stored whatever the type is, so the values of "dusk" are expected in all
        // rows.
        EXPECT_EQ(settings->value(QStringLiteral("Background/DefaultTopColorR")).toInt(), 200);
        EXPECT_EQ(settings->value(QStringLiteral("Background/DefaultBottomColorB")).toInt(), 7);
        // A new document built from the settings proves that the keys and their meaning agree
        // between writer and reader.
        ka::Document fresh(true);
        EXPECT_EQ(fresh.background.topcolour, QColor(200, 100, 50));
        EXPECT_EQ(fresh.background.bottomcolour, QColor(5, 6, 7));
        EXPECT_EQ(fresh.background.backgroundStyle, c.style);
    }
}

// Takes one colour set through saving, matching, overwriting and deleting, checking the file on
// disk as well as the list.
TEST_F(BackgroundDockTest, ColourSetsSaveMatchOverwriteAndDelete)
{
    // The alpha of 77 is there to catch a writer or reader that drops transparency.
    const QColor top(10, 200, 30, 77);
    const QColor bottom(250, 1, 2, 255);
    document->background.SetColours(top, bottom);
    document->background.backgroundStyle = 0;
    // Queues an answer for the name dialog that types the name and accepts. The name is captured
    // by value, because the inner lambda runs later, when the dialog opens.
    auto typeName = [](const QString& name) {
        ScriptedPrompts::Instance().AnswerDialog([name](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(name);
            dialog.accept();
            return int(QDialog::Accepted);
        });
    };
    Dock();
    // Has to come before the click, which does not return until the dialog is closed.
    typeName(QStringLiteral("first"));
    Dock().saveColorSetButton->click();
    const QString path = Folder() + QStringLiteral("/first.bcs");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(Dock().colorSetCombo->currentText(), QStringLiteral("first"));
    // Saving selects the new set, and selecting applies it: one macro with a command for each of
    // the two colours.
    EXPECT_EQ(PushedSince(0), QStringList{"Change Color Set[Change Background Col,Change Background Col]"});

    // Read back by an independent reader, alpha included.
    QString output;
    // Needs python3 and the script in the source tree. The exit code is compared first, and the
    // program's output is shown if it fails.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                      {ka::testing::SourceDir() + QStringLiteral("/tests/scene/record_fields.py"), path,
                                       "topColor:colour", "bottomColor:colour"},
                                      &output),
              0)
        << output.toStdString();
    EXPECT_EQ(output.toStdString(), "topColor=10,200,30,77\nbottomColor=250,1,2,255\n");

    // Two sets of the same colours: binding selects the earlier one in directory order.
    QFile::copy(path, Folder() + QStringLiteral("/second.bcs"));
    // The copy was made behind the dock's back, so the list is read again before the document is
    // bound once more.
    Dock().FillColorSets(QString());
    Dock().SetDocument(document);
    // The expected name comes from an unsorted listing too, since the order of equal sets depends
    // on the file system.
    const QStringList order = QDir(Folder()).entryList({"*.bcs"}, QDir::Files, QDir::Unsorted);
    EXPECT_EQ(Dock().colorSetCombo->currentText(), QFileInfo(order.first()).baseName());

    // Saving over an existing set asks; No leaves file and list, Yes overwrites.
    const QByteArray before = [&] {
        // The file's bytes are kept so that a refused overwrite can be shown to have changed
        // nothing.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The colour now differs from the saved one, so an overwrite that went ahead despite No would
    // show in the bytes.
    Dock().TopColorWidget->SetColor(Qt::black);
    const int rows = Dock().colorSetCombo->count();
    // Two prompts follow the click, first the name and then the overwrite question, so both
    // answers are queued.
    typeName(QStringLiteral("first"));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    Dock().saveColorSetButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Overwrite Warning"));
    QFile unchanged(path);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), before);
    // The same number of rows shows that the refused save added no second "first" to the list.
    EXPECT_EQ(Dock().colorSetCombo->count(), rows);
    typeName(QStringLiteral("first"));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    Dock().saveColorSetButton->click();
    // Read from disk into a new object, so the check does not rest on what the dock still holds.
    ka::ColorSet reread;
    ka::LoadSingleObject(path, reread);
    EXPECT_EQ(reread.topColor, QColor(Qt::black));
    EXPECT_EQ(Dock().colorSetCombo->currentText(), QStringLiteral("first"));

    // Delete asks first; No keeps the file, Yes removes it and shows "Custom".
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    Dock().delColorSetButton->click();
    // Here too No must be the default answer.
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().defaultButton, ka::PromptButton::No);
    EXPECT_TRUE(QFileInfo::exists(path));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    Dock().delColorSetButton->click();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(Dock().colorSetCombo->currentText(), QStringLiteral("Custom"));

    // A further dot: listed by the part before it, and applying finds no file.
    WriteSet(QStringLiteral("studio.v2"), Qt::white, Qt::white);
    // The file written is studio.v2.bcs. The list shows it as "studio", for which no studio.bcs
    // exists, so choosing it must leave the stack alone.
    Dock().FillColorSets(QString());
    const int start = Stack().count();
    Choose(Dock().colorSetCombo, QStringLiteral("studio"));
    EXPECT_EQ(Stack().count(), start);
}

// Bad input has to end in a message and an unchanged project, whether it is a damaged file or a
// name that leads out of the library folder.
TEST_F(BackgroundDockTest, DamagedFilesAndUnsafeNamesAreRefused)
{
    // Truncated library files of each kind.
    ka::DynamicBackground package = Package(true, true);
    WritePackage(QStringLiteral("street"), package);
    WriteSet(QStringLiteral("dusk"), Qt::red, Qt::blue);
    ka::SaveSingleObject(ka::SharedDataFolder() + QStringLiteral("/Maps/studio.env"), ka::Environment::PlainEnvironment());
    // Cuts each file to half its length: the start is still intact, and reading fails further on.
    for (const QString& file : {QStringLiteral("/Backgrounds/street.bkg"), QStringLiteral("/Backgrounds/dusk.bcs"),
                                QStringLiteral("/Maps/studio.env")}) {
        QFile f(ka::SharedDataFolder() + file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(f.size() / 2);
    }
    // These are the colours of the damaged set, so they would match it if it could be read.
    document->background.SetColours(Qt::red, Qt::blue);
    document->environmentName = QStringLiteral("studio");
    document->background.backgroundStyle = 0;
    // Matching the bound colours reads the damaged set: one message, "Custom" shown.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    Dock();
    EXPECT_EQ(Dock().colorSetCombo->currentText(), QStringLiteral("Custom"));
    const int start = Stack().count();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    Choose(Dock().colorSetCombo, QStringLiteral("dusk"));
    Dock().dynamicRadioButton->click();
    // Taken after the radio button, which pushes a command of its own, so that the package's
    // refusal can be told apart from it.
    const int afterRadio = Stack().count();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    Choose(Dock().dynamicBackComboBox, QStringLiteral("street"));
    EXPECT_EQ(Stack().count(), afterRadio);
    // The difference of one is the radio button; choosing the damaged set before it pushed
    // nothing.
    EXPECT_EQ(afterRadio, start + 1);
    // One message for binding, one for the colour set and one for the package.
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 3);

    // A project naming a dynamic environment with a remembered map name outside the folder.
    document->environmentName = QStringLiteral("Dynamic-x");
    // From the Maps folder this name leads one level up, to the studio.env saved on the next line.
    // That file is whole, so a refusal can come from the name and not from a failed read.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Lighting/DefaultMapName"), QStringLiteral("../studio"));
    ka::SaveSingleObject(ka::SharedDataFolder() + QStringLiteral("/studio.env"), ka::Environment::PlainEnvironment());
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    // A second dock on the same document, which binds with the changed names and setting.
    ka::BackgroundDockWidget fresh(document, QString());
    // Counted after the constructor, so that just the clearing is measured.
    const int count = Stack().count();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    fresh.ClearDynamicBackground();
    EXPECT_EQ(Stack().count(), count);
    // With no map to go back to, the document keeps the environment that it has.
    EXPECT_EQ(document->environmentName, QStringLiteral("Dynamic-x"));

    // Unsafe colour-set names are refused before anything is written.
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".hidden")}) {
        SCOPED_TRACE(name.toStdString());
        ScriptedPrompts::Instance().AnswerDialog([name](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(name);
            dialog.accept();
            return int(QDialog::Accepted);
        });
        // After the message the name dialog opens again, so a second dialog answer is queued to
        // cancel it.
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        ScriptedPrompts::Instance().AnswerDialog([](QDialog&) { return int(QDialog::Rejected); });
        const int messages = ScriptedPrompts::Instance().Messages().size();
        fresh.saveColorSetButton->click();
        // One more message per name shows that the refusal came once and that no overwrite
        // question followed.
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), messages + 1);
    }
    // Where "../x" would have ended up: next to the Backgrounds folder, not inside it.
    EXPECT_FALSE(QFileInfo::exists(ka::SharedDataFolder() + QStringLiteral("/x.bcs")));
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("/a/b.bcs")));
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("/.hidden.bcs")));
    EXPECT_EQ(Stack().count(), count);
}

// Places the dock in a real main window, to check its title and size and to keep a picture of each
// style.
TEST_F(BackgroundDockTest, DockInTheMainWindowInEachStyle)
{
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(900, 600);
    // The window is the parent and deletes the dock, so this one is not held by the fixture's
    // pointer.
    auto* inWindow = new ka::BackgroundDockWidget(document, QStringLiteral("Background"), &window);
    window.addDockWidget(Qt::RightDockWidgetArea, inWindow);
    window.show();
    // The title is "Backgrounds" although the constructor was given "Background", so the dock sets
    // it itself.
    EXPECT_EQ(inWindow->windowTitle(), QStringLiteral("Backgrounds"));
    // The reported width is one less than the width of the central widget.
    EXPECT_EQ(inWindow->CentralViewSize().width(), window.centralWidget()->width() - 1);
    for (QRadioButton* style : {inWindow->colorRadioButton, inWindow->dynamicRadioButton, inWindow->environmentRadioButton}) {
        style->click();
        // Named after the radio button, so the three pictures do not overwrite each other.
        ka::testing::KeepScreenshot(window, style->objectName() + QStringLiteral(".png"));
    }
    // The environment button was clicked last, so both sides have to be false here.
    EXPECT_TRUE(inWindow->dynamicGroup->isEnabled() == inWindow->dynamicRadioButton->isChecked());
}

// The dock changes the project only through the stack: undoing its edits brings back the very
// bytes the project saved before them.
TEST_F(BackgroundDockTest, UndoneEditsSaveTheOriginalProjectBytes)
{
    WriteSet(QStringLiteral("dusk"), QColor(200, 100, 50), QColor(5, 6, 7));
    document->background.backgroundStyle = 0;
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("zun"));
    // Saves the document under a given name and returns the file's bytes. It uses EXPECT because
    // ASSERT needs a function that returns nothing. The save arguments are the same for each call,
    // or the bytes could not be compared.
    auto saved = [&](const QString& name) {
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".zun");
        document->Save(path, true, 4);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    Dock();
    // Saved after the dock is bound, so whatever binding changes in the document is part of the
    // starting point.
    const QByteArray before = saved(QStringLiteral("before"));
    ASSERT_FALSE(before.isEmpty());
    Choose(Dock().colorSetCombo, QStringLiteral("dusk"));
    Dock().BottomColorWidget->SetColor(QColor(1, 2, 3));
    Q_EMIT Dock().BottomColorWidget->colorChanged();
    Dock().alignmentComboBox->setCurrentIndex(4);
    Dock().environmentRadioButton->click();
    // One command for each edit: the colour set, the bottom colour, the alignment and the
    // environment.
    EXPECT_EQ(Stack().count(), 4);
    const QByteArray edited = saved(QStringLiteral("edited"));
    // Without a difference here, the comparison after the undo would prove nothing.
    EXPECT_NE(edited, before);
    while (Stack().canUndo())
        Stack().undo();
    // Equal bytes also require that saving writes nothing that varies from one save to the next,
    // such as a time.
    EXPECT_EQ(saved(QStringLiteral("undone")), before);
    while (Stack().canRedo())
        Stack().redo();
    // Redo is held to the same standard: the four edits come back byte for byte.
    EXPECT_EQ(saved(QStringLiteral("redone")), edited);
}

// The factor has to stay above zero even for an empty or invalid size, where a plain division
// would give zero or fail.
TEST(BackgroundDockZoom, FactorStaysPositive)
{
    struct Case {
        QSize picture, view;
        float factor;
    };
    // The values fit the picture's aspect ratio divided by the view's, limited to 1. A 100 by 300
    // picture in a 400 by 200 view gives (1/3) / 2 = 1/6, and 200 by 100 in 400 by 300 gives 1.5,
    // which becomes 1. A height of 0 or a size of -1 by -1 gives 1.
    for (const Case& c : {Case{{200, 100}, {400, 300}, 1.0f}, Case{{400, 300}, {800, 600}, 1.0f},
                          Case{{100, 300}, {400, 200}, 0.5f / 3.0f}, Case{{100, 100}, {400, 0}, 1.0f},
                          Case{{100, 0}, {400, 200}, 1.0f}, Case{{100, 300}, {-1, -1}, 1.0f}}) {
        const float f = ka::DynamicBackgroundZoomFactor(c.picture, c.view);
        EXPECT_FLOAT_EQ(f, c.factor) << c.picture.width() << "x" << c.picture.height() << " in " << c.view.width()
                                     << "x" << c.view.height();
        EXPECT_GT(f, 0.0f);
    }
}

} // namespace

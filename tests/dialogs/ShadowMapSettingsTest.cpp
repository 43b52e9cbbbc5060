/*
 * Drives the shadow map editor through its widgets and compares three separate sets of lights: the
 * working list returned by dialog->Lights(), the map that Save and Save As fill through a pointer,
 * and the document's map, where edits are previewed. Open builds the dialog around the fixture's
 * map and document and looks up its widgets, so a test arranges those two first and calls Open
 * before the helpers. The recording document counts the replacements it receives, which separates
 * one preview from an echoed second one. Names for Save As come from a scripted request.
 */
#include "dialogs/ShadowMapSettings.h"

#include "common/SharedDataFolder.h"
#include "model/core/Exception.h"
#include "scene/SceneTestUtil.h"
#include "scene/ShadowMapFile.h"
#include "scene/ShadowMapOwner.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace {

// The document's side of the editor: its current map, and how often the editor replaced it.
class RecordingShadowDocument : public ka::ShadowMapOwner
{
public:
    // Taking the starting map this way leaves changes at 0, so the counter covers just what
    // arrives through SetShadowMap.
    explicit RecordingShadowDocument(const ka::ShadowMap& start) : current(start) {}
    ka::ShadowMap ShadowMap() const override { return current; }
    void SetShadowMap(const ka::ShadowMap& map) override
    {
        current = map;
        // Counts the call even when the new map equals the old one; comparing contents alone would
        // miss a redundant update.
        ++changes;
    }

    ka::ShadowMap current;
    int changes = 0;
};

// Each call builds a fresh map, so tests compare against StudioMap() as the untouched original.
// Within a light the five numbers differ, and so does each field from light to light, which makes
// a mixed-up control or row show as a wrong value.
ka::ShadowMap StudioMap()
{
    ka::ShadowMap map(QStringLiteral("Studio"), {ka::ShadowLight(QStringLiteral("Key"), 30, -90, 80, 20, 10),
                                                 ka::ShadowLight(QStringLiteral("Fill"), 60, 45, 40, 70, 30),
                                                 ka::ShadowLight(QStringLiteral("Rim"), 80, 170, 25, 90, 75)});
    map.valid = true;
    return map;
}

// Covers the name, the valid flag and the lights in order; a map whose lights match but whose name
// was changed counts as different.
bool SameShadowMap(const ka::ShadowMap& a, const ka::ShadowMap& b)
{
    return a.name == b.name && a.valid == b.valid && a.lights == b.lights;
}

// One slider and spin box pair of the form and the light field it edits.
struct ShadowField
{
    // Stem of the widgets' object names, and the label in failure messages: "fade" leads to
    // "fadeSlider" and "fadeSpinBox".
    const char* key;
    // Pointer to member, so one loop can read any of the five values of a light as light.*f.field.
    qint32 ka::ShadowLight::*field;
    int minimum, maximum, initial;
    // Compared exactly with the spin box's suffix, so the space before "deg" counts.
    const char* suffix;
};

// The loops over this table check both controls of a row, so a renamed widget or a changed range
// in the form has to be changed here too.
const ShadowField kShadowFields[] = {
    {"vertPos", &ka::ShadowLight::vertPos, 5, 85, 45, " deg"},
    {"horizPos", &ka::ShadowLight::horizPos, -180, 180, 0, " deg"},
    {"opacity", &ka::ShadowLight::opacity, 0, 100, 50, "%"},
    {"softness", &ka::ShadowLight::softness, 0, 100, 50, "%"},
    {"fade", &ka::ShadowLight::fade, 0, 100, 50, "%"},
};

// The editor with its document and map, and the form's widgets by name.
class ShadowMapSettingsTest : public ::testing::Test
{
protected:
    // Can be called again within a test to start over on the current map and document. Leaving
    // askName empty opens the editor without a way to ask for a name, which turns Save As off.
    void Open(bool readOnly, ka::ShadowMapSettings::NameRequest askName = {})
    {
        // The dialog gets the address of the fixture's map, so a save shows up in map directly. On
        // a second call the new dialog is built before the assignment destroys the old one.
        dialog = std::make_unique<ka::ShadowMapSettings>(document, &map, readOnly, nullptr, std::move(askName));
        // These pointers belong to the dialog's widget tree and would dangle after a second Open
        // if they were not looked up again.
        list = Widget<QListWidget>("lightListWidget");
        group = Widget<QGroupBox>("lightSettingsGroup");
        nameEdit = Widget<QLineEdit>("lightNameLineEdit");
        save = Widget<QPushButton>("saveButton");
        saveAs = Widget<QPushButton>("saveAsButton");
    }

    // Finds a child by both object name and type; findChild gives null if either does not match,
    // and the expectation then prints the name that was looked for.
    template <typename T>
    T* Widget(const QString& name) const
    {
        T* widget = dialog->findChild<T*>(name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }
    QSlider* Slider(const ShadowField& f) const { return Widget<QSlider>(QLatin1String(f.key) + "Slider"); }
    QSpinBox* SpinBox(const ShadowField& f) const { return Widget<QSpinBox>(QLatin1String(f.key) + "SpinBox"); }
    // QPushButton::click() does nothing on a disabled button, so tests that want to reach a slot
    // behind one call it by name through invokeMethod.
    void Click(const char* button) const { Widget<QPushButton>(QLatin1String(button))->click(); }

    // The controls show light: its name and each field on both of its controls.
    void ExpectShown(const ka::ShadowLight& light) const
    {
        // The group is enabled while a light is selected, so this fails first if the selection was
        // lost.
        EXPECT_TRUE(group->isEnabled());
        EXPECT_EQ(nameEdit->text(), light.name);
        for (const ShadowField& f : kShadowFields) {
            EXPECT_EQ(Slider(f)->value(), light.*f.field) << f.key;
            EXPECT_EQ(SpinBox(f)->value(), light.*f.field) << f.key;
        }
    }

    // Reads the texts from the list widget itself, not from dialog->Lights(), so a list that lags
    // behind the working lights is noticed.
    QStringList ListedNames() const
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }

    ka::ShadowMap map = StudioMap();
    // Starts from its own copy of the Studio map, apart from map, so a preview and a save cannot
    // be mistaken for each other.
    QSharedPointer<RecordingShadowDocument> document = QSharedPointer<RecordingShadowDocument>::create(StudioMap());
    // Declared after map and document and therefore destroyed before them, as the dialog holds a
    // pointer to map.
    std::unique_ptr<ka::ShadowMapSettings> dialog;
    QListWidget* list = nullptr;
    QGroupBox* group = nullptr;
    QLineEdit* nameEdit = nullptr;
    QPushButton* save = nullptr;
    QPushButton* saveAs = nullptr;
};

// A name request that answers from a list and records what it was offered; past the list it cancels.
struct ScriptedNames
{
    // Used up from the front, one per request. Left empty, the first request is already cancelled.
    QStringList answers;
    QStringList proposed;
    ka::ShadowMapSettings::NameRequest Request()
    {
        // The function captures this, so the ScriptedNames object must stay in place for as long
        // as the dialog may ask.
        return [this](QWidget*, const QString& offer, QString* name) {
            // Recorded before the check for an answer, so a cancelled request still appears in
            // proposed.
            proposed << offer;
            if (answers.isEmpty())
                return false;
            *name = answers.takeFirst();
            return true;
        };
    }
};

TEST_F(ShadowMapSettingsTest, OpensWithEveryLightListedAndTheFirstShown)
{
    ScriptedNames names;
    Open(false, names.Request());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Shadow Map Editor"));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(dialog->windowIcon().isNull());
    EXPECT_EQ(group->title(), QStringLiteral("Light Settings"));
    for (const ShadowField& f : kShadowFields) {
        EXPECT_EQ(Slider(f)->minimum(), f.minimum) << f.key;
        EXPECT_EQ(Slider(f)->maximum(), f.maximum) << f.key;
        EXPECT_EQ(Slider(f)->pageStep(), 5) << f.key;
        EXPECT_EQ(SpinBox(f)->minimum(), f.minimum) << f.key;
        EXPECT_EQ(SpinBox(f)->maximum(), f.maximum) << f.key;
        EXPECT_EQ(SpinBox(f)->suffix(), QLatin1String(f.suffix)) << f.key;
    }

    EXPECT_EQ(ListedNames(), (QStringList{"Key", "Fill", "Rim"}));
    EXPECT_EQ(list->iconSize(), QSize(20, 20));
    for (int i = 0; i < list->count(); ++i)
        EXPECT_FALSE(list->item(i)->icon().pixmap(20, 20).isNull()) << "the light picture is compiled in";
    // Stops the test here if nothing is selected, because first() on the next line needs a
    // non-empty list.
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->row(list->selectedItems().first()), 0);
    ExpectShown(map.lights[0]);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(saveAs->isEnabled());

    // Choosing another light shows it; showing is no edit, so the document hears nothing.
    list->setCurrentRow(2);
    // Filling the controls changes their values from Key's to Rim's; the counter of 0 below shows
    // that these changes are not taken for edits.
    ExpectShown(map.lights[2]);
    EXPECT_EQ(dialog->Lights(), map.lights);
    EXPECT_EQ(document->changes, 0);

    // Clearing the selection leaves the current row at 2, so this checks that the group follows
    // the selection and not the current row.
    list->clearSelection();
    EXPECT_FALSE(group->isEnabled());
}

TEST_F(ShadowMapSettingsTest, EachControlEditsTheSelectedLightSetsItsTwinAndPreviewsOnce)
{
    Open(false);
    list->setCurrentRow(1);
    // The value grows by 3 before each use: vertPos gets 10 by slider and 13 by spin box, horizPos
    // 16 and 19, up to fade with 34 and 37. All lie within their field's range, and each differs
    // from what the control holds, since setting an equal value would emit no signal.
    int value = 7;
    for (const ShadowField& f : kShadowFields) {
        for (bool throughSlider : {true, false}) {
            value += 3;
            // Taken anew for each step, so a second update from the twin would show as before + 2.
            const int before = document->changes;
            if (throughSlider)
                Slider(f)->setValue(value);
            else
                SpinBox(f)->setValue(value);
            EXPECT_EQ(Slider(f)->value(), value) << f.key;
            EXPECT_EQ(SpinBox(f)->value(), value) << f.key;
            EXPECT_EQ(dialog->Lights()[1].*f.field, value) << f.key;
            EXPECT_EQ(document->changes, before + 1) << f.key << " previews once, the twin's echo not at all";
            EXPECT_EQ(document->current.lights[1].*f.field, value) << f.key;
        }
    }
    // Only the selected light changed, in the editor and in the document.
    EXPECT_EQ(dialog->Lights()[0], map.lights[0]);
    EXPECT_EQ(dialog->Lights()[2], map.lights[2]);
    EXPECT_EQ(document->current.lights[0], map.lights[0]);
    EXPECT_EQ(document->current.lights[2], map.lights[2]);
    EXPECT_TRUE(SameShadowMap(map, StudioMap())) << "the map waits for Save";

    // Moving the vertical slider to 60 sets its spin box without a second document update.
    const int before = document->changes;
    // The loop left this slider at 13, so 60 is a real change and has to produce one update.
    Widget<QSlider>("vertPosSlider")->setValue(60);
    EXPECT_EQ(Widget<QSpinBox>("vertPosSpinBox")->value(), 60);
    EXPECT_EQ(document->changes, before + 1);

    // Save writes the edited lights into the map.
    Click("saveButton");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(map.lights, dialog->Lights());
    EXPECT_EQ(map.lights[1].vertPos, 60);
    EXPECT_EQ(map.name, QStringLiteral("Studio"));
}

TEST_F(ShadowMapSettingsTest, AddLightAppendsADefaultLightAndSelectsIt)
{
    ScriptedNames names;
    Open(false, names.Request());
    Click("addLightButton");
    EXPECT_EQ(ListedNames(), (QStringList{"Key", "Fill", "Rim", "New Light"}));
    ASSERT_EQ(dialog->Lights().size(), 4);
    EXPECT_EQ(dialog->Lights()[3], ka::ShadowLight());
    // value(0) gives null for an empty selection where first() would not be allowed, so a missing
    // selection fails the comparison with row 3.
    EXPECT_EQ(list->row(list->selectedItems().value(0)), 3);
    ExpectShown(ka::ShadowLight());
    EXPECT_EQ(document->current.lights, dialog->Lights()) << "the document shows the new light at once";
    // A preview replaces the document's whole map, so the name has to travel along with the
    // lights.
    EXPECT_EQ(document->current.name, QStringLiteral("Studio"));
    // The new light is in the working list and the document, while the map keeps its three lights
    // until Save.
    EXPECT_EQ(map.lights.size(), 3);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(saveAs->isEnabled());

    Click("saveButton");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(map.lights, dialog->Lights());
    EXPECT_EQ(document->current.lights.size(), 4) << "an accepted edit stays in the document";
}

TEST_F(ShadowMapSettingsTest, ReadOnlyLeavesTheMapAndTheDocumentUntouchedAndSaveDisabled)
{
    ScriptedNames names;
    Open(true, names.Request());
    // Shown so that the isVisible checks below can tell a dialog that stayed open from one that
    // was closed.
    dialog->show();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(saveAs->isEnabled()) << "a read-only map can still be saved under a new name";

    // The working list can still be edited...
    Click("addLightButton");
    // Adding a light selected the new one in row 3; without going back to row 0 the next edits
    // would land there.
    list->setCurrentRow(0);
    Widget<QSlider>("opacitySlider")->setValue(5);
    nameEdit->setText(QStringLiteral("Renamed"));
    // setText does not emit editingFinished, which normally comes from Return or a loss of focus,
    // so it is emitted by hand.
    Q_EMIT nameEdit->editingFinished();
    EXPECT_EQ(dialog->Lights().size(), 4);
    EXPECT_EQ(dialog->Lights()[0].opacity, 5);
    EXPECT_EQ(ListedNames().first(), QStringLiteral("Renamed"));
    // ...but nothing reaches the document, and Save stays off, even when its slot is called.
    EXPECT_EQ(document->changes, 0);
    EXPECT_FALSE(save->isEnabled());
    Click("saveButton");
    // Goes around the disabled button, whose click has no effect, and so tests the check inside
    // the slot.
    QMetaObject::invokeMethod(dialog.get(), "on_saveButton_clicked");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(SameShadowMap(map, StudioMap()));

    Click("cancelButton");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(SameShadowMap(map, StudioMap()));
    EXPECT_EQ(document->changes, 0);
    EXPECT_TRUE(SameShadowMap(document->current, StudioMap()));
}

TEST_F(ShadowMapSettingsTest, DeletingEveryLightLeavesNothingToEditOrSave)
{
    ScriptedNames names;
    Open(false, names.Request());
    list->setCurrentRow(1);
    Click("deleteLightButton");
    EXPECT_EQ(ListedNames(), (QStringList{"Key", "Rim"}));
    EXPECT_EQ(document->current.lights, dialog->Lights());
    // After Fill is removed from row 1 the selection moves to Key. The two clicks below rely on
    // such a move each time, as they select nothing themselves.
    ExpectShown(map.lights[0]);

    Click("deleteLightButton");
    Click("deleteLightButton");
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(dialog->Lights().isEmpty());
    EXPECT_TRUE(document->current.lights.isEmpty());
    EXPECT_FALSE(group->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(saveAs->isEnabled());

    // With nothing selected, delete, rename and value changes do nothing.
    const int before = document->changes;
    QMetaObject::invokeMethod(dialog.get(), "on_deleteLightButton_clicked");
    Q_EMIT nameEdit->editingFinished();
    // Setting a value from code still emits the change signal in a disabled group, so the handler
    // runs here without a selected light.
    Widget<QSpinBox>("fadeSpinBox")->setValue(99);
    EXPECT_EQ(document->changes, before);
    EXPECT_TRUE(SameShadowMap(map, StudioMap()));
}

TEST_F(ShadowMapSettingsTest, RenamingChangesTheListAtOnceButNotTheDocument)
{
    Open(false);
    list->setCurrentRow(1);
    nameEdit->setText(QStringLiteral("Back"));
    Q_EMIT nameEdit->editingFinished();
    EXPECT_EQ(ListedNames(), (QStringList{"Key", "Back", "Rim"}));
    EXPECT_EQ(dialog->Lights()[1].name, QStringLiteral("Back"));
    // Unlike a value change or an added light, a rename sends no preview; the new name reaches the
    // map through Save.
    EXPECT_EQ(document->changes, 0);
    EXPECT_EQ(document->current.lights[1].name, QStringLiteral("Fill"));

    Click("saveButton");
    EXPECT_EQ(map.lights[1].name, QStringLiteral("Back"));
}

TEST_F(ShadowMapSettingsTest, SaveAsProposesANameAndTakesTheOneEntered)
{
    struct Case
    {
        const char* mapName;
        const char* proposed;
    };
    // "Default Map" is swapped for a fresh proposal, while other names are offered as they are.
    // The third case shows that the comparison respects case.
    for (const Case& c : {Case{"Default Map", "New Shadow Map"}, Case{"Studio", "Studio"},
                          Case{"default map", "default map"}}) {
        // The round before left the map named "Bench" with four lights; without this reset the
        // next round would end with five.
        map = StudioMap();
        map.name = QLatin1String(c.mapName);
        ScriptedNames names;
        names.answers = QStringList{"Bench"};
        Open(false, names.Request());
        Click("addLightButton");
        Click("saveAsButton");
        EXPECT_EQ(names.proposed, QStringList{c.proposed}) << c.mapName;
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.mapName;
        EXPECT_EQ(map.name, QStringLiteral("Bench"));
        EXPECT_EQ(map.lights, dialog->Lights());
        EXPECT_EQ(map.lights.size(), 4);
    }
}

TEST_F(ShadowMapSettingsTest, SaveAsCancelledOrWithoutANameDialogChangesNothing)
{
    ScriptedNames names; // cancels
    Open(false, names.Request());
    dialog->show();
    Click("addLightButton");
    Click("saveAsButton");
    // The request was made once and cancelled, so the dialog stays open and the added light stays
    // out of the map.
    EXPECT_EQ(names.proposed.size(), 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(SameShadowMap(map, StudioMap()));

    Open(false);
    EXPECT_FALSE(saveAs->isEnabled());
    // The button is off, so the slot is called by name. It must not invoke the empty request, as
    // calling an empty std::function throws.
    QMetaObject::invokeMethod(dialog.get(), "on_saveAsButton_clicked");
    EXPECT_TRUE(SameShadowMap(map, StudioMap()));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

TEST_F(ShadowMapSettingsTest, SaveAsRefusesNamesThatAreNoPlainFileName)
{
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    ScriptedNames names;
    names.answers = QStringList{"../../outside", "sub/dir", "Bench"};
    // One answer for each of the two refused names, queued beforehand because the whole exchange
    // runs inside the click on Save As.
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    // Opened read-only, which also shows that the accepted name reaches the map in that mode.
    Open(true, names.Request());
    Click("saveAsButton");
    // Each refused name is offered again to be corrected.
    EXPECT_EQ(names.proposed, (QStringList{"Studio", "../../outside", "sub/dir"}));
    ASSERT_EQ(prompts.Messages().size(), 2);
    for (const ka::MessageRequest& m : prompts.Messages()) {
        EXPECT_EQ(m.icon, ka::PromptIcon::Critical);
        EXPECT_EQ(m.title, QStringLiteral("Shape Name Error"));
        EXPECT_EQ(m.text, QStringLiteral("Please specify a valid name for the file."));
    }
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(map.name, QStringLiteral("Bench"));
}

TEST_F(ShadowMapSettingsTest, CancellingGivesTheDocumentBackItsMap)
{
    // Three ways to leave without saving; each must end in Rejected and restore the document.
    const std::pair<const char*, std::function<void(ka::ShadowMapSettings&)>> ways[] = {
        {"Cancel", [](ka::ShadowMapSettings& d) { d.findChild<QPushButton*>("cancelButton")->click(); }},
        {"Escape", [](ka::ShadowMapSettings& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"window closed", [](ka::ShadowMapSettings& d) { d.close(); }},
    };
    for (const auto& way : ways) {
        document = QSharedPointer<RecordingShadowDocument>::create(StudioMap());
        // Differs from the name in map, so handing back the editor's own map instead of the one
        // the document had before would fail.
        document->current.name = QStringLiteral("Shown");
        const ka::ShadowMap shownBefore = document->current;
        // Opened after the document was replaced, so the dialog previews on this round's copy.
        Open(false);
        dialog->show();
        Widget<QSlider>("softnessSlider")->setValue(3);
        Click("addLightButton");
        // Proves that the preview reached the document; otherwise the comparison after leaving
        // would pass with nothing restored.
        EXPECT_EQ(document->current.lights.size(), 4) << way.first;
        way.second(*dialog);
        EXPECT_FALSE(dialog->isVisible()) << way.first;
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << way.first;
        EXPECT_TRUE(SameShadowMap(document->current, shownBefore)) << way.first;
        EXPECT_TRUE(SameShadowMap(map, StudioMap())) << way.first;
    }

    // A dialog that changed nothing does not disturb the document on cancel.
    document = QSharedPointer<RecordingShadowDocument>::create(StudioMap());
    Open(false);
    // With no edit made there is nothing to restore, so not even an equal map may be sent.
    dialog->reject();
    EXPECT_EQ(document->changes, 0);
}

TEST_F(ShadowMapSettingsTest, SavedMapGoesThroughItsIsmFileAndOpensAgain)
{
    Open(false);
    list->setCurrentRow(2);
    Widget<QSpinBox>("opacitySpinBox")->setValue(33);
    nameEdit->setText(QStringLiteral("Top"));
    Q_EMIT nameEdit->editingFinished();
    Click("addLightButton");
    Click("saveButton");
    // Everything below reads what Save put into map, so the test stops here if that failed.
    ASSERT_EQ(dialog->result(), QDialog::Accepted);

    const QString path = ka::SaveShadowMapFile(map);
    const QString folder = ka::SharedDataFolder() + QStringLiteral("/ShadowMaps");
    EXPECT_EQ(path, folder + QStringLiteral("/Studio.ism"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Studio.ism"}) << "no temporary file is left";
    // Reads the file by another route than LoadShadowMapFile, so an error shared by saving and
    // loading would not go unnoticed. Skipped where python3 is missing.
    if (ka::testing::HaveTool(QStringLiteral("python3"))) {
        // Each field is requested as name:type, and a list is reported by its length, hence
        // "lights=4" for the three lights plus the added one.
        EXPECT_EQ(ka::testing::DecodedFields(path, {"name:str", "lights:list", "valid:bool"}),
                  (QStringList{"name=Studio", "lights=4", "valid=true"}));
    }

    const ka::ShadowMap loaded = ka::LoadShadowMapFile(path);
    EXPECT_EQ(loaded.name, map.name);
    EXPECT_EQ(loaded.valid, map.valid);
    EXPECT_EQ(loaded.lights, map.lights);

    // A second save replaces the file; the editor opens on what was read.
    map = loaded;
    Open(false);
    EXPECT_EQ(ListedNames(), (QStringList{"Key", "Fill", "Top", "New Light"}));
    list->setCurrentRow(2);
    EXPECT_EQ(Widget<QSlider>("opacitySlider")->value(), 33);
    // Removes "Top", so the second save has three lights and the reload below would differ if the
    // old file with four were still there.
    Click("deleteLightButton");
    Click("saveButton");
    ka::SaveShadowMapFile(map);
    EXPECT_EQ(ka::LoadShadowMapFile(path).lights, map.lights);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Studio.ism"});
    // Leaves no map behind in the shared folder for later tests.
    QFile::remove(path);
}

TEST_F(ShadowMapSettingsTest, MapWithoutLightsOpensWithNothingToSave)
{
    // Emptied before Open, since the dialog takes its list from the map when it is built.
    map.lights.clear();
    ScriptedNames names;
    Open(false, names.Request());
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(group->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(saveAs->isEnabled());
    Click("addLightButton");
    EXPECT_EQ(list->count(), 1);
    ExpectShown(ka::ShadowLight());
    // The first added light is enough to turn Save on again.
    EXPECT_TRUE(save->isEnabled());
}

} // namespace

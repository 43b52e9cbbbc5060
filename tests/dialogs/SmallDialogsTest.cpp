#include "dialogs/DuplicateModelOptions.h"
#include "dialogs/EditPresets.h"
#include "dialogs/ModelUnits.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/SaveOptions.h"

#include "ui_DuplicateModelOptions.h"
#include "ui_EditPresets.h"
#include "ui_ModelUnits.h"
#include "ui_SaveAsNoCat.h"
#include "ui_SaveOptions.h"

#include "common/AppGlobals.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

using ka::testing::ScriptedPrompts;

template <class Form>
Form* FormOf(QDialog& dialog, const char* name)
{
    return dialog.findChild<Form*>(QLatin1String(name));
}

class SmallDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        for (const char* group : {"duplicatemodel", "Preferences"})
            ka::AppGlobals::Settings()->remove(QLatin1String(group));
    }
};

TEST_F(SmallDialogsTest, SaveAsNoCatRefusesBlankAndControlCharacters)
{
    ka::SaveAsNoCat dialog(QStringLiteral("New Selection Set"), nullptr);
    dialog.show();
    auto* name = FormOf<QLineEdit>(dialog, "nameLineEdit");
    EXPECT_EQ(name->selectedText(), QStringLiteral("New Selection Set"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save As"));
    const QString refused[] = {QString(), QStringLiteral("   "), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                               QStringLiteral("tab\there"), QStringLiteral("line\nbreak")};
    for (const QString& typed : refused) {
        ScriptedPrompts::Instance().Reset();
        name->setText(typed);
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        FormOf<QPushButton>(dialog, "saveButton")->click();
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1) << typed.toStdString();
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Shape Name Error"));
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text, QStringLiteral("Please specify a valid name for the file."));
        EXPECT_TRUE(dialog.isVisible()) << typed.toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.Name(), QStringLiteral("New Selection Set")) << "a refused name is not taken";
    }
    // Callers escape the name into a file name: separators and dots are a user's names too.
    name->setText(QStringLiteral(" Blue/Red set "));
    FormOf<QPushButton>(dialog, "saveButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), QStringLiteral(" Blue/Red set "));
}

TEST_F(SmallDialogsTest, SaveOptionsGiveCompatibilityAndArtwork)
{
    struct Case
    {
        int comboIndex;
        bool embed;
        bool accept;
        int compatibility;
        bool embedded;
    };
    const Case cases[] = {{0, true, true, 0, true}, {1, false, true, 1, false}, {1, false, false, 0, true}};
    for (const Case& c : cases) {
        ka::SaveOptions dialog(nullptr);
        dialog.show();
        if (c.comboIndex == 0 && c.embed && c.accept)
            ka::testing::KeepScreenshot(dialog, QStringLiteral("save-options.png"));
        EXPECT_EQ(FormOf<QComboBox>(dialog, "compatibilityCombo")->itemText(1), QStringLiteral("ZUNO 3.0.x Compatible"));
        FormOf<QComboBox>(dialog, "compatibilityCombo")->setCurrentIndex(c.comboIndex);
        FormOf<QCheckBox>(dialog, "embedArtCheckBox")->setChecked(c.embed);
        FormOf<QPushButton>(dialog, c.accept ? "saveButton" : "cancelButton")->click();
        EXPECT_EQ(dialog.result(), c.accept ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.Compatibility(), c.compatibility);
        EXPECT_EQ(dialog.EmbedArtwork(), c.embedded);
    }
}

TEST_F(SmallDialogsTest, ModelUnitsProposeAndShowSizes)
{
    const auto box = [](float x, float y, float z) {
        ka::AABoundingBox b;
        b.valid = true;
        b.minima = QVector3D(0, 0, 0);
        b.maxima = QVector3D(x, y, z);
        return b;
    };
    struct Case
    {
        const char* what;
        ka::AABoundingBox box;
        int kind;
        int inches;
        const char* unit;
        const char* width;
        const char* height;
        const char* depth;
        const char* sizeUnit;
        bool depthShown;
    };
    const Case cases[] = {
        {"small model in metres", box(0.2f, 0.1f, 0.1f), 0, 0, "Metres (m)", "200", "100", "100", "mm", true},
        {"drawing in centimetres", box(30, 20, 0), 1, 0, "Centimetres (cm)", "300", "200", "0", "mm", false},
        {"diagonal 50 is millimetres", box(30, 40, 0), 0, 0, "Millimetres (mm)", "30", "40", "0", "mm", true},
        {"diagonal 0.5 is centimetres", box(0.3f, 0.4f, 0), 0, 0, "Centimetres (cm)", "3", "4", "0", "mm", true},
        {"empty box", ka::AABoundingBox(), 0, 0, "Metres (m)", "0", "0", "0", "mm", true},
        {"inches shown", box(254, 100, 100), 0, 1, "Millimetres (mm)", "10", "3.93701", "3.93701", "in", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), c.inches);
        ka::ModelUnits dialog(c.box, c.kind, nullptr);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), c.kind == 1 ? QStringLiteral("DXF Base Units") : QStringLiteral("Model Base Units"));
        EXPECT_EQ(FormOf<QComboBox>(dialog, "unitComboBox")->currentText(), QLatin1String(c.unit));
        EXPECT_EQ(FormOf<QLabel>(dialog, "widthLabel")->text(), QLatin1String(c.width));
        EXPECT_EQ(FormOf<QLabel>(dialog, "heightLabel")->text(), QLatin1String(c.height));
        if (c.depthShown) {
            EXPECT_EQ(FormOf<QLabel>(dialog, "depthLabel")->text(), QLatin1String(c.depth));
        }
        EXPECT_EQ(FormOf<QLabel>(dialog, "depthLabel")->isVisible(), c.depthShown);
        EXPECT_EQ(FormOf<QLabel>(dialog, "widthMMLabel")->text(), QLatin1String(c.sizeUnit));
        if (c.kind == 0 && c.inches == 0 && c.width == std::string("200"))
            ka::testing::KeepScreenshot(dialog, QStringLiteral("model-units.png"));
        // Closed without Continue: the code stays 0, the model as read.
        dialog.reject();
        EXPECT_EQ(dialog.BaseUnits(), 0);
    }

    ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 0);
    const struct
    {
        int position;
        int code;
        double factor;
    } answers[] = {{5, 3, 25.4}, {0, 2, 1000}, {3, 5, 914.4}, {4, 4, 304.8}, {1, 1, 10}, {2, 0, 1}};
    for (const auto& a : answers) {
        ka::ModelUnits dialog(box(1, 1, 1), 0, nullptr);
        FormOf<QComboBox>(dialog, "unitComboBox")->setCurrentIndex(a.position);
        EXPECT_EQ(FormOf<QLabel>(dialog, "widthLabel")->text(), QString::number(a.factor, 'g', 6));
        FormOf<QPushButton>(dialog, "okButton")->click();
        EXPECT_EQ(dialog.BaseUnits(), a.code);
        EXPECT_NEAR(ka::ModelUnits::ModelUnitFactor(dialog.BaseUnits()), a.factor, 1e-4);
    }
}

TEST_F(SmallDialogsTest, DuplicateOptionsRememberTheSwitchesOnly)
{
    {
        ka::DuplicateModelOptions dialog;
        dialog.show();
        ka::testing::KeepScreenshot(dialog, QStringLiteral("duplicate-model.png"));
        EXPECT_TRUE(FormOf<QCheckBox>(dialog, "centreCheckBox")->isChecked());
        EXPECT_FALSE(FormOf<QCheckBox>(dialog, "useBarefootFrontCheckBox")->isChecked());
        EXPECT_FALSE(FormOf<QCheckBox>(dialog, "useBarefootBackCheckBox")->isChecked());
        for (const char* spin : {"wideSpinBox", "deepSpinBox", "highSpinBox"}) {
            auto* box = FormOf<QSpinBox>(dialog, spin);
            EXPECT_EQ(box->value(), 1);
            EXPECT_EQ(box->minimum(), 1);
            EXPECT_EQ(box->maximum(), 100);
        }
        FormOf<QCheckBox>(dialog, "centreCheckBox")->setChecked(false);
        FormOf<QPushButton>(dialog, "pushButton_2")->click(); // Cancel
        EXPECT_FALSE(ka::AppGlobals::Settings()->contains(QStringLiteral("duplicatemodel/centred")));
    }
    {
        ka::DuplicateModelOptions dialog;
        FormOf<QSpinBox>(dialog, "wideSpinBox")->setValue(3);
        FormOf<QSpinBox>(dialog, "highSpinBox")->setValue(250);
        FormOf<QCheckBox>(dialog, "centreCheckBox")->setChecked(false);
        FormOf<QCheckBox>(dialog, "useBarefootBackCheckBox")->setChecked(true);
        FormOf<QPushButton>(dialog, "pushButton")->click(); // Apply
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.wide, 3);
        EXPECT_EQ(dialog.deep, 1);
        EXPECT_EQ(dialog.high, 100);
        EXPECT_FALSE(dialog.centred);
        EXPECT_TRUE(dialog.barefootBack);
        EXPECT_FALSE(dialog.barefootFront);
    }
    ka::DuplicateModelOptions again;
    EXPECT_FALSE(FormOf<QCheckBox>(again, "centreCheckBox")->isChecked());
    EXPECT_TRUE(FormOf<QCheckBox>(again, "useBarefootBackCheckBox")->isChecked());
    EXPECT_EQ(FormOf<QSpinBox>(again, "wideSpinBox")->value(), 1);
}

TEST_F(SmallDialogsTest, EditPresetsDeletesTheChosenFiles)
{
    const QString folder = ka::EditPresets::PresetFolder();
    QDir(folder).removeRecursively();
    const QStringList names{QStringLiteral("Front"), QStringLiteral("a/b"), QStringLiteral("Gone")};
    for (const QString& name : {names[0], names[1]}) {
        QDir().mkpath(folder);
        QFile file(ka::EditPresets::PresetPath(folder, name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(ka::EditPresets::PresetPath(folder, names[1]).endsWith(QStringLiteral("/a%2Fb.icp")));
    QDir(folder).removeRecursively();
    {
        ka::EditPresets empty({}, nullptr);
        EXPECT_TRUE(QDir(folder).exists()); // made when missing
        EXPECT_EQ(FormOf<QListWidget>(empty, "presetListWidget")->count(), 0);
    }
    for (const QString& name : {names[0], names[1]}) {
        QFile file(ka::EditPresets::PresetPath(folder, name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ka::EditPresets dialog(names, nullptr);
    dialog.show();
    auto* list = FormOf<QListWidget>(dialog, "presetListWidget");
    auto* remove = FormOf<QPushButton>(dialog, "deleteButton");
    EXPECT_FALSE(remove->isEnabled());
    list->item(1)->setSelected(true);
    EXPECT_TRUE(remove->isEnabled());
    list->clearSelection();
    EXPECT_FALSE(remove->isEnabled());

    list->item(1)->setSelected(true);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    remove->click();
    EXPECT_EQ(list->count(), 3);
    EXPECT_TRUE(QFile::exists(ka::EditPresets::PresetPath(folder, names[1])));

    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    remove->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Camera Preset Deletion Warning"));
    EXPECT_EQ(list->count(), 2);
    EXPECT_FALSE(QFile::exists(ka::EditPresets::PresetPath(folder, names[1])));
    EXPECT_TRUE(QFile::exists(ka::EditPresets::PresetPath(folder, names[0])));

    // A listed preset whose file is already missing goes from the list without a message.
    list->item(1)->setSelected(true);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    remove->click();
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Front"));
}

} // namespace

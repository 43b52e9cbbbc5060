/*
 * Tests four small option dialogs by setting their form widgets, accepting or cancelling, and then
 * reading the dialogs' public members and the application's settings. The settings are state
 * shared between tests, so the fixture removes the groups involved before and after each one. A
 * dialog loads its stored choices when it is built, which is why values are stored first and a new
 * dialog is created to see them. Messages are answered by scripted prompts that must be queued
 * before the click that raises them.
 */
#include "dialogs/AlignOptions.h"
#include "dialogs/AssignColors.h"
#include "dialogs/BaseArtwork.h"
#include "dialogs/CreatePhysics.h"

#include "ui_AlignOptions.h"
#include "ui_AssignColors.h"
#include "ui_BaseArtwork.h"
#include "ui_CreatePhysics.h"

#include "common/AppGlobals.h"
#include "support/ScriptedPrompts.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

namespace {

// Hides the widget again without accepting or rejecting it, so the caller can go on using the same
// dialog.
void ShowAndKeepScreenshot(QWidget& widget, const QString& name)
{
    widget.show();
    ka::testing::KeepScreenshot(widget, name);
    widget.hide();
}

class ShellDialogsTest : public ::testing::Test
{
protected:
    // Clearing at the start removes leftovers that would replace the defaults; clearing at the end
    // keeps this test's choices from later ones.
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        // Removing a group drops all keys below it. A test that writes to another group has to add
        // it here, or its values outlive the test.
        for (const char* group : {"PointEditing", "AssignColors", "CreatePhysics", "Preferences"})
            settings()->remove(QLatin1String(group));
    }
    static QSettings* settings() { return ka::AppGlobals::Settings(); }
};

TEST_F(ShellDialogsTest, AlignOptionsStoreOnlyWhenAccepted)
{
    {
        // The inner scope destroys this dialog before the next is built, so later ones can know
        // its choices from the settings alone.
        ka::AlignOptions first(nullptr);
        ShowAndKeepScreenshot(first, QStringLiteral("align-options.png"));
        EXPECT_FALSE(first.Form().alignXCheckBox->isChecked() || first.Form().alignYCheckBox->isChecked()
                     || first.Form().alignZCheckBox->isChecked() || first.Form().alignToFirstCheckBox->isChecked());
        first.accept();
        EXPECT_EQ(first.result(), QDialog::Accepted);
    }
    for (const char* key : {"AlignX", "AlignY", "AlignZ", "AlignToFirst"}) {
        // A missing key would also read as false, so contains is what proves that accepting stored
        // the unchecked boxes too.
        EXPECT_TRUE(settings()->contains(QStringLiteral("PointEditing/") + key)) << key;
        EXPECT_FALSE(settings()->value(QStringLiteral("PointEditing/") + key).toBool()) << key;
    }
    {
        ka::AlignOptions dialog(nullptr);
        dialog.Form().alignYCheckBox->setChecked(true);
        dialog.Form().alignToFirstCheckBox->setChecked(true);
        dialog.accept();
        EXPECT_TRUE(dialog.alignY && dialog.alignToFirst && !dialog.alignX && !dialog.alignZ);
    }
    ka::AlignOptions again(nullptr);
    EXPECT_TRUE(again.alignY && again.Form().alignYCheckBox->isChecked() && again.Form().alignToFirstCheckBox->isChecked());
    // X is checked and then cancelled, so the stored false from the accepted dialog before must
    // survive.
    again.Form().alignXCheckBox->setChecked(true);
    again.Form().cancelButton->click();
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_FALSE(settings()->value(QStringLiteral("PointEditing/AlignX")).toBool()) << "Cancel stores nothing";
}

TEST_F(ShellDialogsTest, AssignColorsPreselectsAndRefusesOneColourForBoth)
{
    struct Case
    {
        const char* name;
        QVector<QColor> colours;
        // Expected row in each combo box; -1 means that nothing is selected.
        int cut;
        int fold;
    };
    // Nothing is stored at this point, so red for cut and blue for fold are the defaults being
    // looked up. If they are absent, the first two rows are taken, and with a single colour fold
    // has no row left.
    const Case cases[] = {
        {"saved red and blue found", {Qt::black, Qt::red, Qt::blue}, 1, 2},
        {"saved colours absent", {Qt::black, Qt::green}, 0, 1},
        {"one colour", {Qt::black}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ka::AssignColors dialog(c.colours, nullptr);
        EXPECT_EQ(dialog.Form().cutComboBox->currentIndex(), c.cut);
        EXPECT_EQ(dialog.Form().foldComboBox->currentIndex(), c.fold);
        ASSERT_EQ(dialog.Form().cutComboBox->count(), c.colours.size());
        EXPECT_EQ(dialog.Form().cutComboBox->itemText(0), QStringLiteral("Color 1"));
        // The item data holds the row's own index: with three colours the last row carries 2.
        EXPECT_EQ(dialog.Form().foldComboBox->itemData(c.colours.size() - 1, Qt::UserRole + 1).toInt(),
                  c.colours.size() - 1);
        const QImage swatch = dialog.Form().cutComboBox->itemIcon(0).pixmap(48, 24).toImage();
        EXPECT_EQ(swatch.size(), QSize(48, 24));
        EXPECT_EQ(QColor(swatch.pixel(10, 10)), c.colours[0]);
    }

    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    {
        ka::AssignColors single({Qt::black}, nullptr);
        single.show();
        // Queued before the click, because the message is raised and answered inside it.
        prompts.AnswerMessage(ka::PromptButton::Ok);
        single.Form().pushButton->click();
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages().back().title, QStringLiteral("Color Assignment Error"));
        EXPECT_TRUE(single.isVisible()) << "stays open";
        single.Form().pushButton_2->click();
        EXPECT_EQ(single.result(), QDialog::Rejected);
    }
    // Neither building the dialogs above nor the refused and cancelled attempt may store a colour.
    EXPECT_FALSE(settings()->contains(QStringLiteral("AssignColors/CutColorR")));

    ka::AssignColors dialog({Qt::black, Qt::green, Qt::yellow}, nullptr);
    ShowAndKeepScreenshot(dialog, QStringLiteral("assign-colors.png"));
    dialog.show();
    // Cut was preselected as row 0, black, so this gives both the same colour and has to be
    // refused.
    dialog.Form().foldComboBox->setCurrentIndex(0);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    dialog.Form().pushButton->click();
    // The count includes the message from the single-colour dialog, so this is one more.
    EXPECT_EQ(prompts.Messages().size(), 2);
    EXPECT_TRUE(dialog.isVisible());
    dialog.Form().foldComboBox->setCurrentIndex(2);
    dialog.Form().pushButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.cutColor, QColor(Qt::black));
    EXPECT_EQ(dialog.foldColor, QColor(Qt::yellow));
    // Colours are stored as separate components; yellow is 255, 255, 0.
    EXPECT_EQ(settings()->value(QStringLiteral("AssignColors/FoldColorR")).toInt(), 255);
    EXPECT_EQ(settings()->value(QStringLiteral("AssignColors/FoldColorG")).toInt(), 255);
    EXPECT_EQ(settings()->value(QStringLiteral("AssignColors/FoldColorB")).toInt(), 0);
    EXPECT_EQ(settings()->value(QStringLiteral("AssignColors/CutColorR")).toInt(), 0);
}

TEST_F(ShellDialogsTest, BaseArtworkUnitsAndMapping)
{
    {
        ka::BaseArtwork dialog({}, 5.0f, 80.0f, false, 1, false, nullptr);
        ShowAndKeepScreenshot(dialog, QStringLiteral("base-artwork.png"));
        EXPECT_FALSE(dialog.Form().noneRadio->isEnabled());
        EXPECT_TRUE(dialog.Form().cylinderRadio->isChecked());
        // The width passed in is 5, which the spin box raises to its minimum of 10; dialog.width
        // follows the box, while the height of 80 is kept.
        EXPECT_DOUBLE_EQ(dialog.Form().artworkWidthSpinBox->value(), 10.0) << "the form's minimum in metric";
        EXPECT_FLOAT_EQ(dialog.width, 10.0f);
        EXPECT_FLOAT_EQ(dialog.height, 80.0f);
        EXPECT_FALSE(dialog.Form().gapSpinBox->isEnabled());
        // The gap belongs to the double planar mapping, so its box and label become usable with
        // this choice.
        dialog.Form().doublePlanarRadio->setChecked(true);
        EXPECT_TRUE(dialog.Form().gapSpinBox->isEnabled() && dialog.Form().gapLabel->isEnabled());
        dialog.Form().cylinderRadio->setChecked(true);
        dialog.accept();
        EXPECT_EQ(dialog.mappingType, ka::BaseArtwork::Cylindrical);
        EXPECT_FALSE(dialog.doubleSided);
    }
    // Switches the display to inches and has to be stored before the dialog is built.
    settings()->setValue(QStringLiteral("Preferences/systemUnits"), 1);
    ka::BaseArtwork dialog({}, 254.0f, 25.4f, true, 1, false, nullptr);
    EXPECT_TRUE(dialog.Form().noneRadio->isChecked());
    // The members stay in millimetres while the form shows inches: 254 / 25.4 = 10.00.
    EXPECT_EQ(dialog.Form().artworkWidthSpinBox->text(), QStringLiteral("10.00 in"));
    dialog.Form().artworkWidthSpinBox->setValue(5.0);
    // 5 in times 25.4 gives 127 mm. The tolerance absorbs rounding in the conversion, and the
    // untouched height must not drift.
    EXPECT_NEAR(dialog.width, 127.0f, 1e-3f);
    EXPECT_NEAR(dialog.height, 25.4f, 1e-3f);
    dialog.Form().doublePlanarRadio->setChecked(true);
    dialog.Form().gapSpinBox->setValue(0.5);
    dialog.Form().doubleSidedCheckBox->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.mappingType, ka::BaseArtwork::FrontBackPlanar);
    // 0.5 in becomes 12.7 mm.
    EXPECT_NEAR(dialog.gap, 12.7f, 1e-3f);
    EXPECT_TRUE(dialog.doubleSided);
}

TEST_F(ShellDialogsTest, CreatePhysicsRemembersTheConstraintChoice)
{
    struct Case
    {
        // An invalid QVariant stands for a setting that was never stored.
        QVariant stored;
        const char* checked;
        int member;
    };
    // An unknown number such as 7 checks bothRadio but stays in the member as read, while the text
    // "x" does not convert and gives 0.
    for (const Case& c : {Case{QVariant(), "bothRadio", 0}, Case{1, "autoOnlyRadio", 1},
                          Case{2, "userOnlyRadio", 2}, Case{7, "bothRadio", 7}, Case{"x", "bothRadio", 0}}) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // The else branch is needed because the setting would otherwise keep the value of an
        // earlier round.
        if (c.stored.isValid())
            settings()->setValue(QStringLiteral("CreatePhysics/ConstraintGenType"), c.stored);
        else
            settings()->remove(QStringLiteral("CreatePhysics/ConstraintGenType"));
        ka::CreatePhysics dialog(nullptr);
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QLatin1String(c.checked))->isChecked());
        EXPECT_EQ(dialog.constraintGenType, c.member);
    }
    // Starting from a stored 2 makes the final 0 meaningful: it can only be there if accept wrote
    // the new choice.
    settings()->setValue(QStringLiteral("CreatePhysics/ConstraintGenType"), 2);
    ka::CreatePhysics dialog(nullptr);
    ShowAndKeepScreenshot(dialog, QStringLiteral("create-physics.png"));
    dialog.Form().bothRadio->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.constraintGenType, 0);
    EXPECT_EQ(settings()->value(QStringLiteral("CreatePhysics/ConstraintGenType")).toInt(), 0);
}

} // namespace

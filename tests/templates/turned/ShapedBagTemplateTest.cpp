// The shaped bag dialog driven through its widgets: the checks between its lengths, the flap and
// seal choices, the reset, the outline picking through the shape library (answered by script), the
// bag data files read back by an independent reader, Add to Scene as one undo step, and the 3-D
// preview under Xvfb.

#include "common/AppGlobals.h"
#include "dialogs/DoubleSpinBox.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/BagTemplateInfo.h"
#include "templates/Shape.h"
#include "templates/ShapeIcon.h"
#include "templates/ShapeSelector.h"
#include "templates/FirstPaintChecks.h"
#include "templates/TemplateFixtures.h"
#include "templates/turned/ShapedBagTemplate.h"
#include "ui_shapedBagTemplateClass.h"
#include "view/MatPreview.h"

#include "support/GoldenImage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <cmath>

namespace {

using ka::ShapedBagTemplate;
using ka::testing::ScriptedPrompts;

// Sets the box in millimetres whatever unit it shows, then emits editingFinished by hand. Qt sends
// that signal when the user presses Enter or leaves the box, not when code changes the value, so
// without the emit the dialog would not see a finished edit.
void EnterBagLength(ka::DoubleSpinBox* box, double mm)
{
    box->SetMetricValue(mm);
    Q_EMIT box->editingFinished();
}

/// An ellipse outline of that width and depth, run like the built-in shapes from +x towards +z.
ka::Shape BagEllipse(float width, float depth)
{
    // The ring has 73 points, 5 degrees apart, in the plane y = 0. For width 40 and depth 20,
    // point 0 is (20, 0, 0) and point 18, a quarter turn on, is (0, 0, 10) up to rounding.
    QVector<QVector3D> points;
    for (int i = 0; i <= 72; ++i) {
        const double a = 2.0 * M_PI * i / 72.0;
        points.append(QVector3D(float(0.5 * width * std::cos(a)), 0.0f, float(0.5 * depth * std::sin(a))));
    }
    // The last point lies at a full turn, where sin(2 * pi) is not exactly zero in floating point.
    // Copying the first point closes the outline exactly.
    points.last() = points.first();
    ka::Shape shape;
    shape.name = QStringLiteral("ellipse");
    shape.SetPath3D(points);
    ka::RenderShapeIcon(shape);
    return shape;
}

// Loads an outline compiled into the program's resources, named without folder or suffix:
// "Circle50" becomes ":/resource/Circle50.shp". The tests use the result both as a source for
// files on disk and as the reference for what the dialog should have loaded.
ka::Shape BagBuiltIn(const char* name)
{
    ka::Shape shape;
    ka::LoadSingleObject(QStringLiteral(":/resource/%1.shp").arg(QLatin1String(name)), shape);
    return shape;
}

/// Writes shape into folder/file and returns the path.
QString WriteBagShape(const QString& folder, const QString& file, const ka::Shape& shape)
{
    const QString path = folder + QLatin1Char('/') + file;
    ka::SaveSingleObject(path, shape);
    return path;
}

/// The next shape library dialog is accepted with path picked.
void PickBagShape(const QString& path)
{
    // This queues the answer and returns, so it has to be called before the click that opens the
    // library. The lambda runs later, when the dialog appears, and therefore holds path by value;
    // a reference to the caller's string could be dangling by then.
    ScriptedPrompts::Instance().AnswerDialog([path](QDialog& dialog) {
        auto* selector = qobject_cast<ka::ShapeSelector*>(&dialog);
        // A dialog of another type is rejected, so a click that opens the wrong one shows up as an
        // outline that did not change.
        if (!selector)
            return int(QDialog::Rejected);
        selector->SelectedShapePath = path;
        // completeBaseName drops just the last suffix and keeps blanks, so "flat ellipse.shp" is
        // picked under the name "flat ellipse".
        selector->SelectedShapeName = QFileInfo(path).completeBaseName();
        return int(QDialog::Accepted);
    });
}

// Titles of the recorded message boxes, in the order they appeared. Comparing the whole list
// catches a missing prompt, an extra one and a wrong order alike. Tests that want to see one
// action alone call Reset or ForgetLast first.
QStringList BagPromptTitles()
{
    QStringList out;
    for (const ka::MessageRequest& m : ScriptedPrompts::Instance().Messages())
        out << m.title;
    return out;
}

/// Every control that carries a parameter, by name and shown value.
QStringList BagShownValues(ShapedBagTemplate& bag)
{
    // The result is a snapshot for comparing with ==, within one dialog before and after an action
    // or between two dialogs. This works because findChildren walks the same form in the same
    // order each time. The boxes give their text as shown, with suffix and rounding, so both
    // snapshots must be taken under the same unit setting.
    QStringList out;
    for (QDoubleSpinBox* box : bag.findChildren<QDoubleSpinBox*>())
        out << box->objectName() + QLatin1Char('=') + box->text();
    for (QSpinBox* box : bag.findChildren<QSpinBox*>())
        out << box->objectName() + QLatin1Char('=') + box->text();
    for (QComboBox* box : bag.findChildren<QComboBox*>())
        out << box->objectName() + QLatin1Char('=') + QString::number(box->currentIndex());
    // Group boxes that cannot be checked are titles and frames with no state of their own, so they
    // are left out.
    for (QGroupBox* box : bag.findChildren<QGroupBox*>())
        if (box->isCheckable())
            out << box->objectName() + QLatin1Char('=') + QString::number(box->isChecked());
    // The check box falls under none of the types searched above and has to be added by itself.
    out << QStringLiteral("same=%1").arg(bag.Form().useSameForAllCheckBox->isChecked());
    return out;
}

// Gives each test a fresh document and folder, and puts the process-wide state (unit setting,
// scripted prompts, undo stack) back to a known start. A new test that touches other global state
// has to restore that itself.
class ShapedBagTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 0 selects millimetres and 1 inches. The setting has to be in place before a dialog is
        // constructed, and the expected lengths in the tests rely on it.
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 0);
        ScriptedPrompts::Instance().Reset();
        document = QSharedPointer<ka::Document>::create(false);
        folder = ka::testing::MakeTempFolder(QStringLiteral("shapedbag"));
    }
    void TearDown() override
    {
        // One test switches to inches, and the settings object is shared, so the value is put back
        // here as well.
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 0);
        // The undo stack outlives the test while the document is a member of the fixture. Clearing
        // it here drops the commands before the document member is destroyed.
        ka::AppGlobals::UndoStack()->clear();
        // Fails the test if a dialog or message came up that no answer had been queued for.
        EXPECT_EQ(ScriptedPrompts::Instance().Unexpected(), 0);
    }
    QSharedPointer<ka::Document> document;
    QString folder;
};

// The form as set-up leaves it, before the dialog fills it in.
TEST_F(ShapedBagTemplateTest, TheFormStartsAsDesigned)
{
    // The generated form is set up on a bare QDialog, so nothing the ShapedBagTemplate constructor
    // does can hide a wrong value. The two differ: the top seal style is index 0 here, but 1 in a
    // freshly opened dialog, as the flap test checks.
    QDialog form;
    Ui_shapedBagTemplateClass ui;
    ui.setupUi(&form);
    EXPECT_EQ(form.objectName(), QStringLiteral("shapedBagTemplateClass"));
    EXPECT_EQ(form.size(), QSize(1295, 970));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zuno Template"));
    EXPECT_EQ(ui.tabWidget->currentIndex(), 0);
    const QStringList tabs{"Style", "Options", "Seals", "Notches and Holes"};
    // An assertion rather than an expectation, because the loop below indexes the tabs.
    ASSERT_EQ(ui.tabWidget->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ui.tabWidget->tabText(i), tabs[i]);
    EXPECT_TRUE(ui.useSameForAllCheckBox->isChecked());
    EXPECT_FALSE(ui.midFrame->isEnabled());
    EXPECT_FALSE(ui.baseFrame->isEnabled());
    EXPECT_TRUE(ui.bothNotchRadio->isChecked());
    for (QGroupBox* group : {ui.tearGroup, ui.pegGroup, ui.cranulationsGroup}) {
        EXPECT_TRUE(group->isCheckable());
        EXPECT_FALSE(group->isChecked());
    }
    // The texts are compared exactly, including the trailing blanks in "Std Fin Seal - ET Right "
    // and "Left ". Their order matters more than their wording, as the dialog and the tests
    // address the entries by index.
    const struct
    {
        QComboBox* combo;
        QStringList items;
    } combos[] = {{ui.topFlapStyleCombo, {"Pillow", "Gusseted", "Glued"}},
                  {ui.topSealStyleCombo, {"None", "Vertical", "Horizontal", "Diagonal Left", "Diagonal Right"}},
                  {ui.rearSealStyleCombo,
                   {"Std Fin Seal - ET Left", "Std Fin Seal - ET Right ", "Offset Fin Seal - ET Left",
                    "Offset Fin Seal - ET Right", "Lap Seal - ET Left", "Lap Seal - ET Right"}},
                  {ui.sealPosCombo, {"Centre", "Left ", "Right"}},
                  {ui.tearNotchShapeCombo, {"V", "U"}},
                  {ui.pegStyleCombo, {"Round", "Sombrero", "Butterfly", "Delta"}}};
    for (const auto& c : combos) {
        EXPECT_EQ(c.combo->currentIndex(), 0) << qPrintable(c.combo->objectName());
        QStringList items;
        for (int i = 0; i < c.combo->count(); ++i)
            items << c.combo->itemText(i);
        EXPECT_EQ(items, c.items);
    }
    // Ranges: typing beyond them leaves the limits.
    ui.widthSpinBox->setValue(0.0);
    // Zero is below the minimum, so the box goes to 0.01 and the width can never be zero.
    EXPECT_DOUBLE_EQ(ui.widthSpinBox->value(), 0.01);
    ui.contentsOffsetSpinBox->setValue(-5000.0);
    // The contents offset takes large negative values: -5000 is kept as entered, where the width
    // box above was pulled to its limit.
    EXPECT_DOUBLE_EQ(ui.contentsOffsetSpinBox->value(), -5000.0);
    EXPECT_EQ(ui.topFlapAngleSpinBox->minimum(), -180);
    EXPECT_EQ(ui.topFlapAngleSpinBox->maximum(), 180);
    // The middle outline's position is a whole percentage from 5 to 95, which keeps it away from
    // both ends.
    EXPECT_EQ(ui.midShapePosSpinBox->decimals(), 0);
    EXPECT_DOUBLE_EQ(ui.midShapePosSpinBox->minimum(), 5.0);
    EXPECT_DOUBLE_EQ(ui.midShapePosSpinBox->maximum(), 95.0);
    EXPECT_EQ(ui.topShapeXSpinBox->suffix(), QStringLiteral("%"));
    EXPECT_EQ(ui.topShapeXSpinBox->decimals(), 1);
    // With keyboard tracking off, valueChanged waits until the entry is finished. Typing 120 then
    // does not pass through 1 and 12 as widths.
    EXPECT_FALSE(ui.widthSpinBox->keyboardTracking());
    // The swatches carry their colour in every group.
    EXPECT_EQ(ui.diffuseColorWidget->palette().color(QPalette::Disabled, QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(ui.diffuseColorWidget_3->palette().color(QPalette::Active, QPalette::Dark), QColor(0, 127, 0));
    EXPECT_EQ(ui.rearSeamColorWidget->palette().color(QPalette::Inactive, QPalette::Mid), QColor(0, 0, 170));
    EXPECT_EQ(ui.diffuseColorWidget->size(), QSize(22, 20));
    // The focus chain, past each box's own line edit.
    const auto next = [](QWidget* from) {
        // A spin box owns an inner line edit that also sits in the focus chain. Skipping
        // everything inside the starting widget gives the next control the user would reach with
        // Tab. The chain is a ring, so the loop ends at the first widget outside.
        QWidget* w = from->nextInFocusChain();
        while (from->isAncestorOf(w))
            w = w->nextInFocusChain();
        return w->objectName();
    };
    EXPECT_EQ(next(ui.heightSpinBox), QStringLiteral("depthSpinBox"));
    EXPECT_EQ(next(ui.pegHeight), QStringLiteral("resetButton"));
}

// The checks between the lengths, driven as the user edits them.
TEST_F(ShapedBagTemplateTest, LengthChecksRefuseWhatDoesNotFit)
{
    // One edit on a bag with default values: the box to change by object name, the value typed,
    // whether it is refused and under which title, and the six lengths expected afterwards. A
    // refused case has to list the defaults again.
    struct Case
    {
        const char* name;
        const char* box;
        double value;
        bool refused;
        const char* title;
        // What the bag holds afterwards.
        float H, L, T, B, C, D;
    };
    // Defaults: H 160, C 120, T 10, B 10, D 15, L 165.
    const float L165 = 165.0f;
    // The artwork length follows L = C + T + B + 2 * sqrt((D/2)^2 + ((H - C - T - B)/2)^2). The
    // defaults give 140 + 2 * sqrt(56.25 + 100) = 165. The limits come from the same lengths: a
    // seal may grow to 160 - 120 - 10 = 30, the height may shrink to 140, and the contents may
    // grow to 140. Entering L solves for H instead: 155 leaves nothing beyond D under the root, so
    // H becomes 140.
    const Case cases[] = {
        {"top seal beyond H - C", "topSealSpinBox", 31, true, "Error: Value too large", 160, L165, 10, 10, 120, 15},
        {"top seal exactly H - C", "topSealSpinBox", 30, false, "", 160, L165, 30, 10, 120, 15},
        {"bottom seal beyond", "bottomSealSpinBox", 30.5, true, "Error: Value too large", 160, L165, 10, 10, 120, 15},
        {"height below C + T + B", "heightSpinBox", 139, true, "Error: Value too small", 160, L165, 10, 10, 120, 15},
        {"height recomputes L", "heightSpinBox", 200, false, "", 200, 140.0f + 2.0f * std::sqrt(56.25f + 900.0f),
         10, 10, 120, 15},
        {"contents beyond H - T - B", "contentsHeightSpinBox", 141, true, "Error: Value too large", 160, L165, 10, 10,
         120, 15},
        {"contents recomputes L", "contentsHeightSpinBox", 100, false, "", 160,
         120.0f + 2.0f * std::sqrt(56.25f + 400.0f), 10, 10, 100, 15},
        {"depth recomputes L", "depthSpinBox", 40, false, "", 160, 140.0f + 2.0f * std::sqrt(400.0f + 100.0f), 10,
         10, 120, 40},
        {"artwork below C + T + B + D", "artHeightSpinBox", 154.9, true, "Error: Value too small", 160, L165, 10, 10,
         120, 15},
        {"artwork exactly C + T + B + D", "artHeightSpinBox", 155, false, "", 140, 155, 10, 10, 120, 15},
    };
    ShapedBagTemplate bag(document, QString());
    // All cases share one dialog, and the reset at the top of each pass makes them independent of
    // their order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts::Instance().Reset();
        // The reset asks for confirmation. Its Yes has to be queued before the click, and its
        // title is then forgotten so that the list checked below holds just the prompts of the
        // edit.
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        bag.Form().resetButton->click();
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        auto* box = bag.findChild<ka::DoubleSpinBox*>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        // Taken after the reset, since a refused edit has to bring the box back to exactly this
        // value.
        const double before = box->MetricValue();
        if (c.refused)
            ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        EnterBagLength(box, c.value);
        // An accepted edit must leave the list empty, so a needless warning fails the case even if
        // all lengths are right.
        EXPECT_EQ(BagPromptTitles(), c.refused ? QStringList{QLatin1String(c.title)} : QStringList());
        EXPECT_NEAR(box->MetricValue(), c.refused ? before : c.value, 1e-4);
        const ka::ShapedBagParameters p = bag.Parameters();
        EXPECT_NEAR(p.height, c.H, 1e-3f);
        // The boxes get a wider tolerance than the parameters. 0.005 is half a step of the second
        // decimal, so a length of 201.8466 still matches when it is held as 201.85.
        EXPECT_NEAR(bag.Form().heightSpinBox->MetricValue(), c.H, 5e-3);
        EXPECT_NEAR(bag.Form().artHeightSpinBox->MetricValue(), c.L, 5e-3);
        EXPECT_NEAR(p.topSealHeight, c.T, 1e-4f);
        EXPECT_NEAR(p.bottomSealHeight, c.B, 1e-4f);
        EXPECT_NEAR(p.contentsHeight, c.C, 1e-4f);
        EXPECT_NEAR(p.sideDepth, c.D, 1e-4f);
    }
    // A seal change leaves the artwork length as it was.
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    bag.Form().resetButton->click();
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    // By the formula above, a top seal of 20 would give 150 + 2 * sqrt(56.25 + 25), about 168.03.
    // The length has to stay at 165, so seal edits must not go through the recalculation that
    // height, contents and depth edits trigger.
    EnterBagLength(bag.Form().topSealSpinBox, 20.0);
    EXPECT_NEAR(bag.Form().artHeightSpinBox->MetricValue(), 165.0, 1e-4);
    // Asks the geometry rather than the dialog, which shows that the edit got as far as the built
    // bag.
    EXPECT_NEAR(bag.Geometry().Parameters().topSealHeight, 20.0f, 1e-4f) << "rebuilt with the new seal";

    // The tear notch position stays within the width less the notch.
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    bag.Form().resetButton->click();
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    // The notch width comes first because the limit depends on it: a bag 30 wide with a notch of 4
    // allows positions up to 26, so 100 becomes 26. No editingFinished is sent here, so the limit
    // has to act on the value change itself.
    bag.Form().tearNotchWidthSpinBox->SetMetricValue(4.0);
    bag.Form().tearNotchPosSpinBox->SetMetricValue(100.0);
    EXPECT_NEAR(bag.Form().tearNotchPosSpinBox->MetricValue(), 26.0, 1e-4);
    bag.Form().tearNotchPosSpinBox->SetMetricValue(12.0);
    EXPECT_NEAR(bag.Form().tearNotchPosSpinBox->MetricValue(), 12.0, 1e-4);
}

// Flap styles, the rear seal position and the peg hole presets.
TEST_F(ShapedBagTemplateTest, FlapStylesSealPositionAndPegPresets)
{
    ShapedBagTemplate bag(document, QString());
    Ui_shapedBagTemplateClass& ui = bag.Form();
    EXPECT_EQ(ui.topSealStyleCombo->currentIndex(), 1);
    // Index 2 is the glued style. It switches off the tear, peg and crimp groups and sets both
    // seal styles to None.
    ui.topFlapStyleCombo->setCurrentIndex(2);
    EXPECT_FALSE(ui.tearGroup->isEnabled());
    EXPECT_FALSE(ui.pegGroup->isEnabled());
    EXPECT_FALSE(ui.cranulationsGroup->isEnabled());
    EXPECT_EQ(ui.topSealStyleCombo->currentIndex(), 0);
    EXPECT_EQ(ui.bottomSealStyleCombo->currentIndex(), 0);
    EXPECT_EQ(bag.TemplateModel()->meshes.size(), 3) << "glued flaps add the two seal meshes";
    // The gusseted style gives back the peg and crimp groups but not the tear notches, and the
    // bottom flap follows the choice made for the top.
    ui.topFlapStyleCombo->setCurrentIndex(1);
    EXPECT_FALSE(ui.tearGroup->isEnabled());
    EXPECT_TRUE(ui.pegGroup->isEnabled());
    EXPECT_TRUE(ui.cranulationsGroup->isEnabled());
    EXPECT_EQ(bag.Parameters().bottomFlapStyle, 1);

    // The stored rear seal type is the combo index plus one. Moving the seal to the left replaces
    // the offset fin seal chosen here with type 6, the lap seal at index 5, and locks the combo so
    // that the pair cannot be broken up.
    ui.rearSealStyleCombo->setCurrentIndex(2);
    ui.sealPosCombo->setCurrentIndex(1);
    EXPECT_EQ(bag.Parameters().rearSealType, 6);
    EXPECT_EQ(ui.rearSealStyleCombo->currentIndex(), 5);
    EXPECT_FALSE(ui.rearSealStyleCombo->isEnabled());
    // Half of the width left beside the seal, as a fraction of the way around the bag: (30 - 10) /
    // 2 = 10, over 2 * (30 + 15) = 90, gives about 0.111. The right position gives a negative
    // fraction and the centre exactly zero.
    EXPECT_NEAR(bag.RearSealOffsetFraction(), (30.0f - 10.0f) * 0.5f / 90.0f, 1e-6f);
    // From the second guide on, the steps are 15, 30 and 15: side depth, width and side depth.
    EXPECT_EQ(bag.Layout().verticalGuides, (QVector<float>{10, 30, 45, 75, 90}));
    ui.sealPosCombo->setCurrentIndex(2);
    EXPECT_EQ(bag.Parameters().rearSealType, 5);
    EXPECT_LT(bag.RearSealOffsetFraction(), 0.0f);
    // Going back to the centre unlocks the combo but does not bring back the offset fin seal that
    // was selected before the seal was moved.
    ui.sealPosCombo->setCurrentIndex(0);
    EXPECT_TRUE(ui.rearSealStyleCombo->isEnabled());
    EXPECT_EQ(bag.Parameters().rearSealType, 5) << "centre keeps the style";
    EXPECT_EQ(bag.RearSealOffsetFraction(), 0.0f);

    // A position of 3 is too close for the preset chosen next, which has to raise it to 5. The
    // second preset starts from 12 and must leave that alone, so a preset may push the position up
    // but not pull it down.
    ui.pegPosSpinBox->SetMetricValue(3.0);
    ui.pegStyleCombo->setCurrentIndex(1);
    EXPECT_NEAR(ui.pegWidth->MetricValue(), 25.4, 1e-4);
    EXPECT_NEAR(ui.pegHeight->MetricValue(), 9.5, 1e-4);
    EXPECT_NEAR(ui.pegPosSpinBox->MetricValue(), 5.0, 1e-4);
    ui.pegPosSpinBox->SetMetricValue(12.0);
    ui.pegStyleCombo->setCurrentIndex(2);
    EXPECT_NEAR(ui.pegHeight->MetricValue(), 6.35, 1e-4);
    EXPECT_NEAR(ui.pegPosSpinBox->MetricValue(), 12.0, 1e-4) << "a preset lower than the position keeps it";
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

// Reset keeps the outlines and restores the rest; inches show three decimals and keep millimetres.
TEST_F(ShapedBagTemplateTest, ResetKeepsOutlinesAndInchesKeepMillimetres)
{
    // The file stays on disk for the whole test, because a reset reads the outline files again.
    const QString ellipse = WriteBagShape(folder, QStringLiteral("ellipse.shp"), BagEllipse(40.0f, 20.0f));
    {
        ShapedBagTemplate bag(document, QString());
        Ui_shapedBagTemplateClass& ui = bag.Form();
        PickBagShape(ellipse);
        // "Use Top Shape For All" is on in a new dialog, so this single pick sets all three
        // outlines.
        ui.addTopShapeButton->click();
        EnterBagLength(ui.widthSpinBox, 44.0);
        EnterBagLength(ui.depthSpinBox, 22.0);
        // The boxes show percentages and the parameters hold fractions: 150 stands for a scale of
        // 1.5, and after the reset 100 and 50 are read back as 1.0 and 0.5.
        ui.midShapeXSpinBox->setValue(150.0);
        ui.midShapePosSpinBox->setValue(30.0);
        ui.tearGroup->setChecked(true);
        ui.topSealStyleCombo->setCurrentIndex(3);
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        ui.resetButton->click();
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bag.ShapePath(i), ellipse);
        const ka::ShapedBagParameters p = bag.Parameters();
        EXPECT_EQ(p.width, 30.0f);
        EXPECT_EQ(p.sideDepth, 15.0f);
        EXPECT_EQ(p.midXScale, 1.0f);
        EXPECT_EQ(p.midPosPercent, 0.5f);
        EXPECT_EQ(p.topSealHeight, 10.0f);
        EXPECT_EQ(ui.topSealStyleCombo->currentIndex(), 1);
        EXPECT_DOUBLE_EQ(ui.midShapeXSpinBox->value(), 100.0);
        EXPECT_DOUBLE_EQ(ui.midShapePosSpinBox->value(), 50.0);
        EXPECT_NEAR(ui.artHeightSpinBox->MetricValue(), 165.0, 1e-4);
        EXPECT_TRUE(ui.tearGroup->isChecked()) << "features stay";
        EXPECT_EQ(bag.LoadedShape(1).path3D, BagEllipse(40.0f, 20.0f).path3D);
    }
    // The first dialog is closed by now. The one created next reads the new unit and opens in
    // inches.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 1);
    ShapedBagTemplate bag(document, QString());
    Ui_shapedBagTemplateClass& ui = bag.Form();
    for (ka::DoubleSpinBox* box : {ui.widthSpinBox, ui.heightSpinBox, ui.depthSpinBox, ui.contentsHeightSpinBox,
                                   ui.topSealSpinBox, ui.bottomSealSpinBox, ui.rearSealSpinBox})
        EXPECT_EQ(box->decimals(), 3) << qPrintable(box->objectName());
    EXPECT_EQ(ui.artHeightSpinBox->decimals(), 2);
    // 160 / 25.4 is 6.2992, shown with three decimals. The edit below enters 203.2 mm, which is
    // exactly 8 inches.
    EXPECT_EQ(ui.heightSpinBox->cleanText(), QStringLiteral("6.299"));
    EnterBagLength(ui.heightSpinBox, 203.2);
    EXPECT_EQ(ui.heightSpinBox->cleanText(), QStringLiteral("8.000"));
    EXPECT_NEAR(bag.Parameters().height, 203.2f, 1e-3f) << "stored in millimetres";
}

// Outlines picked from the library: icons, rebuilds, the top for all, and files that fail.
TEST_F(ShapedBagTemplateTest, OutlinePickingThroughTheShapeLibrary)
{
    const QString circle = WriteBagShape(folder, QStringLiteral("circle.shp"), BagBuiltIn("Circle50"));
    // A stored name that is not the file's: the file the library read is what is loaded.
    ka::Shape named = BagEllipse(50.0f, 20.0f);
    named.name = QStringLiteral("../elsewhere");
    const QString ellipse = WriteBagShape(folder, QStringLiteral("flat ellipse.shp"), named);
    ShapedBagTemplate bag(document, QString());
    Ui_shapedBagTemplateClass& ui = bag.Form();
    // The icon of the default outline, kept as an image to show later that the label really
    // changed. The assertion comes first because a null image would differ from every real icon
    // and make that check pass for nothing.
    const QImage vurazIcon = ui.topShapeLabel->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(vurazIcon.isNull());
    const ka::Model* before = bag.TemplateModel();

    // With "Use Top Shape For All" all three follow the top.
    PickBagShape(circle);
    ui.addTopShapeButton->click();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bag.ShapePath(i), circle);
        EXPECT_EQ(bag.LoadedShape(i).path3D, BagBuiltIn("Circle50").path3D);
    }
    EXPECT_NE(bag.TemplateModel(), before) << "rebuilt";
    // Read from the middle label although the top button was clicked: the icons have to follow the
    // shared outline just as the paths do.
    const QImage circleIcon = ui.midShapeLabel->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_NE(circleIcon, vurazIcon);
    EXPECT_EQ(ui.topShapeLabel->pixmap(Qt::ReturnByValue).toImage(), circleIcon);

    // Unchecked: each outline of its own.
    ui.useSameForAllCheckBox->setChecked(false);
    // From here a pick reaches its own outline alone. The ellipse goes to the middle, and the
    // circle has to remain at the top and the base.
    EXPECT_TRUE(ui.midFrame->isEnabled());
    EXPECT_FALSE(bag.UseSameShapesForAll());
    PickBagShape(ellipse);
    ui.addMidShapeButton->click();
    EXPECT_EQ(bag.ShapePath(1), ellipse);
    EXPECT_EQ(bag.ShapePath(0), circle);
    EXPECT_EQ(bag.ShapePath(2), circle);
    EXPECT_NE(ui.midShapeLabel->pixmap(Qt::ReturnByValue).toImage(), circleIcon);
    // Measured with the ellipse in place, and compared after the failed loads to show that the
    // built bag was not touched either.
    const float midWidth = bag.Geometry().Rings()[bag.Geometry().MidPointIndex()]->width;

    // A file that is gone, and one that is cut short: a warning, nothing changes.
    const QString gone = folder + QStringLiteral("/gone.shp");
    const QString cut = folder + QStringLiteral("/cut.shp");
    {
        // The inner scope closes both files, so the half copy is written out before the dialog
        // tries to read it.
        QFile whole(circle);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile part(cut);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(whole.read(whole.size() / 2));
    }
    const QStringList shown = BagShownValues(bag);
    const ka::Model* model = bag.TemplateModel();
    for (const QString& path : {gone, cut}) {
        // Clearing the prompts in each pass keeps the two failures apart. It also means that the
        // message examined after the loop belongs to the last path, the shortened file.
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        PickBagShape(path);
        ui.addBaseShapeButton->click();
        EXPECT_EQ(BagPromptTitles(), QStringList{QStringLiteral("Shape Load Error")});
        EXPECT_EQ(bag.ShapePath(2), circle);
        // The same model pointer means that no rebuild took place. Equal values alone would not
        // show that.
        EXPECT_EQ(bag.TemplateModel(), model);
        EXPECT_EQ(BagShownValues(bag), shown);
    }
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages()[0].text.contains(QStringLiteral("cut.shp")));
    EXPECT_EQ(bag.Geometry().Rings()[bag.Geometry().MidPointIndex()]->width, midWidth);

    // A cancelled library changes nothing.
    ScriptedPrompts::Instance().Reset();
    // The answer returns Rejected without setting a path, as when the user closes the library.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog&) { return int(QDialog::Rejected); });
    ui.addTopShapeButton->click();
    EXPECT_EQ(bag.ShapePath(0), circle);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

// A design saved, its outline files deleted and loaded into a fresh dialog; the file as an
// independent reader sees it and as the other bag dialogs read it; failed and cancelled loads.
TEST_F(ShapedBagTemplateTest, DataFilesKeepTheWholeDesign)
{
    ScriptedPrompts& prompts = ScriptedPrompts::Instance();
    QSettings* settings = ka::AppGlobals::Settings();
    // Removes folders remembered by earlier tests, so the ones read below were written by this
    // test.
    settings->remove(QStringLiteral("BagTemplate"));
    // Three different outlines, so that two of them swapped while saving or loading would be
    // noticed.
    const QString top = WriteBagShape(folder, QStringLiteral("top.shp"), BagBuiltIn("Circle50"));
    const QString mid = WriteBagShape(folder, QStringLiteral("mid.shp"), BagEllipse(60.0f, 25.0f));
    const QString base = WriteBagShape(folder, QStringLiteral("base.shp"), BagBuiltIn("vuraz"));
    const QString path = folder + QStringLiteral("/design.sbd");

    QStringList shown;
    QVector<float> rings;
    {
        ShapedBagTemplate bag(document, QString());
        Ui_shapedBagTemplateClass& ui = bag.Form();
        // This has to come before the picks, as otherwise the top outline would overwrite the
        // other two.
        ui.useSameForAllCheckBox->setChecked(false);
        PickBagShape(top);
        ui.addTopShapeButton->click();
        PickBagShape(mid);
        ui.addMidShapeButton->click();
        PickBagShape(base);
        ui.addBaseShapeButton->click();
        ui.topFlapStyleCombo->setCurrentIndex(2);
        EnterBagLength(ui.widthSpinBox, 36.0);
        EnterBagLength(ui.heightSpinBox, 180.0);
        ui.midShapeYSpinBox->setValue(140.0);
        ui.topFlapAngleSpinBox->setValue(12);
        ui.sealPosCombo->setCurrentIndex(1);
        shown = BagShownValues(bag);
        for (const ka::Spinner3DObject* r : bag.Geometry().Rings())
            rings.append(r->verticalPosition);
        // The tear group is disabled with glued flaps. The test therefore goes to the pillow
        // style, sets the notches and returns. The file then has to keep notch settings that the
        // current flap style does not use.
        ui.topFlapStyleCombo->setCurrentIndex(0);
        ui.tearGroup->setChecked(true);
        ui.tearNotchPosSpinBox->SetMetricValue(7.0);
        ui.topFlapStyleCombo->setCurrentIndex(2);
        // Taken after the last change, because choosing glued flaps also changes the seal styles.
        // A loaded dialog has to show exactly this list.
        shown = BagShownValues(bag);

        prompts.AnswerFiles({path});
        ui.saveButton->click();
        ASSERT_TRUE(QFileInfo::exists(path));
        ASSERT_EQ(prompts.FileRequests().size(), 1);
        EXPECT_EQ(prompts.FileRequests()[0].caption, QStringLiteral("Save Shaped Bag Data"));
        EXPECT_EQ(prompts.FileRequests()[0].filter, QStringLiteral("Shaped Bag Data Files (*.sbd)"));
        EXPECT_EQ(settings->value(QStringLiteral("BagTemplate/lastsavefolder")).toString(), folder);
    }
    // The outline files are gone: the file keeps the outlines.
    for (const QString& f : {top, mid, base})
        ASSERT_TRUE(QFile::remove(f));

    // An independent reader: "single" then "data" with the keys in the record's order.
    if (ka::testing::HaveTool(QStringLiteral("python3"))) {
        // The sequence matters here, not just the presence of the keys: the names found in the
        // file are compared with this list in order.
        const QStringList ordered = {
            "m_templateFile", "m_width", "m_height", "m_topSealHeight", "m_sideDepth", "m_bottomSealHeight",
            "m_rearSealWidth", "m_topSealStyle", "m_bottomSealStyle", "m_rearSealType", "m_tearNotchesActive",
            "m_tearNotchPosition", "m_templateType", "m_topFlapStyle", "m_bottomFlapStyle", "m_topFlapAngle",
            "m_topShapePath", "m_midShapePath", "m_baseShapePath", "m_contentsHeight", "m_artHeight", "m_topShape",
            "m_midShape", "m_baseShape", "m_backupTopShape", "m_backupMidShape", "m_backupBaseShape"};
        QString keys;
        // Every name is passed with the same type because this run looks at names alone. The
        // second run below asks for a few values with their proper types.
        QStringList args{ka::testing::SourceDir() + QStringLiteral("/tests/scene/record_fields.py"), path,
                         QStringLiteral("data:keys")};
        for (const QString& k : ordered)
            args << k + QStringLiteral(":f64");
        ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"), args, &keys), 0) << keys.toStdString();
        QStringList found;
        // Takes the text after the first '=' and splits it at the commas. Names not in the list
        // are skipped, so additional keys do no harm, while a missing, repeated or misplaced one
        // makes the lists differ.
        for (const QString& name : keys.trimmed().section(QLatin1Char('='), 1).split(QLatin1Char(','))) {
            if (ordered.contains(name))
                found << name;
        }
        EXPECT_EQ(found, ordered) << keys.toStdString();
        QString fields;
        ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                          {ka::testing::SourceDir() + QStringLiteral("/tests/scene/record_fields.py"),
                                           path, QStringLiteral("data:fields"), "m_width:f64", "m_templateType:i32",
                                           "m_topFlapStyle:i32", "m_midShapePath:str", "m_tearNotchesActive:bool",
                                           "m_rearSealType:i32"},
                                          &fields),
                  0)
            << fields.toStdString();
        // The output is split into lines and each is compared whole, so "data.m_width=36" would
        // not be satisfied by a width of 360. Rear seal type 6 comes from the left seal position,
        // and the notches are active in spite of the glued flaps.
        for (const QString& expected :
             {QStringLiteral("data.m_width=36"), QStringLiteral("data.m_templateType=7"),
              QStringLiteral("data.m_topFlapStyle=2"), QStringLiteral("data.m_midShapePath=") + mid,
              QStringLiteral("data.m_tearNotchesActive=true"), QStringLiteral("data.m_rearSealType=6")})
            EXPECT_TRUE(fields.split(QLatin1Char('\n')).contains(expected)) << qPrintable(expected) << "\n"
                                                                             << fields.toStdString();
    } else {
        // A missing interpreter fails the test instead of skipping it, so the file format cannot
        // go unchecked unnoticed.
        ADD_FAILURE() << "python3 is needed to read the bag data file";
    }
    // The generic bag record reader of the other bag dialogs takes the same file.
    {
        // Adds no behaviour: the using lines take over the constructors and make inherited members
        // readable for the checks below.
        struct Reader : ka::testing::TestTemplate
        {
            using TestTemplate::TestTemplate;
            using TemplateBase::m_backupMidShape;
            using TemplateBase::m_templateType;
        };
        Reader reader(document);
        ASSERT_TRUE(reader.LoadBagInfoFile(path));
        EXPECT_EQ(reader.m_templateType, 7);
        EXPECT_EQ(reader.m_width, 36.0f);
        EXPECT_EQ(reader.m_backupMidShape.path3D, BagEllipse(60.0f, 25.0f).path3D);
    }

    ShapedBagTemplate bag(document, QString());
    prompts.Reset();
    prompts.AnswerFiles({path});
    bag.Form().loadButton->click();
    EXPECT_TRUE(prompts.Messages().isEmpty()) << qPrintable(BagPromptTitles().join(QLatin1Char(',')));
    // The loaded dialog started with default values, so a control that the file does not restore
    // shows up as a difference here.
    EXPECT_EQ(BagShownValues(bag), shown);
    EXPECT_EQ(bag.ShapePath(1), mid);
    // With the files deleted, these outlines can only come from the copies stored in the design.
    // The path is still reported as it was saved.
    EXPECT_EQ(bag.LoadedShape(0).path3D, BagBuiltIn("Circle50").path3D);
    EXPECT_EQ(bag.LoadedShape(1).path3D, BagEllipse(60.0f, 25.0f).path3D);
    EXPECT_EQ(bag.LoadedShape(2).path3D, BagBuiltIn("vuraz").path3D);
    EXPECT_EQ(bag.TemplateModel()->meshes.size(), 3);
    EXPECT_EQ(settings->value(QStringLiteral("BagTemplate/lastopenfolder")).toString(), folder);
    // Reset reads the outline files again: they are gone, so the stored outlines stay.
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    bag.Form().resetButton->click();
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    EXPECT_TRUE(prompts.Messages().isEmpty());
    EXPECT_EQ(bag.LoadedShape(1).path3D, BagEllipse(60.0f, 25.0f).path3D);

    // A damaged file leaves the design; so do cancelled dialogs, and the folders stay.
    bag.Form().loadButton->click();
    prompts.Reset();
    // The reset above changed the lengths, so the design is loaded once more. The snapshot taken
    // next is the state that the failed and cancelled dialogs must leave alone.
    prompts.AnswerFiles({path});
    bag.Form().loadButton->click();
    const QStringList design = BagShownValues(bag);
    const QString damaged = folder + QStringLiteral("/sub/damaged.sbd");
    // The damaged file lies in a folder of its own, apart from the one remembered as last opened.
    QDir().mkpath(folder + QStringLiteral("/sub"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a bag at all");
    }
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerFiles({damaged});
    bag.Form().loadButton->click();
    EXPECT_EQ(BagPromptTitles(), QStringList{QStringLiteral("Load Bag Data Failed")});
    EXPECT_EQ(BagShownValues(bag), design);
    EXPECT_EQ(bag.LoadedShape(1).path3D, BagEllipse(60.0f, 25.0f).path3D);
    // Puts the remembered folder back to a known value, whatever the failed load left there, so
    // that the last checks speak for the cancelled dialogs alone.
    settings->setValue(QStringLiteral("BagTemplate/lastopenfolder"), folder);
    // An empty list of files stands for a file dialog that the user cancelled.
    prompts.AnswerFiles({});
    bag.Form().loadButton->click();
    prompts.AnswerFiles({});
    bag.Form().saveButton->click();
    EXPECT_EQ(BagShownValues(bag), design);
    EXPECT_EQ(settings->value(QStringLiteral("BagTemplate/lastopenfolder")).toString(), folder);
    EXPECT_EQ(settings->value(QStringLiteral("BagTemplate/lastsavefolder")).toString(), folder);
}

// A design without a stored outline whose file is gone falls back to the default outline with a
// warning; a stored artwork length too short for the depth keeps the stored height; an outline
// file that turns unreadable warns at reset and keeps what was loaded.
TEST_F(ShapedBagTemplateTest, DamagedDesignsFallBackWithoutLosingTheDesign)
{
    // Opens inherited members to the test so that it can save a design the dialog's own length
    // checks would refuse.
    struct OpenBag : ShapedBagTemplate
    {
        using ShapedBagTemplate::ShapedBagTemplate;
        using TemplateBase::m_artHeight;
        using TemplateBase::m_backupTopShape;
        using TemplateBase::m_height;
        using TemplateBase::m_topShapePath;
    };
    ScriptedPrompts& prompts = ScriptedPrompts::Instance();
    const QString path = folder + QStringLiteral("/thin.sbd");
    {
        OpenBag bag(document, QString());
        // Both sources of the top outline are taken away, the stored copy and the file. With
        // either of them left, the fallback to the default would not be reached.
        bag.m_backupTopShape = ka::Shape();
        bag.m_topShapePath = folder + QStringLiteral("/never there.shp");
        // The members are written directly, so no check or recalculation runs. With C 120, T 10, B
        // 10 and D 15 the artwork needs at least 155. A length of 150 fits no height, and the two
        // stored values contradict each other.
        bag.m_height = 170.0f;
        bag.m_artHeight = 150.0f;
        prompts.AnswerFiles({path});
        bag.Form().saveButton->click();
        ASSERT_TRUE(QFileInfo::exists(path));
    }
    OpenBag bag(document, QString());
    prompts.Reset();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerFiles({path});
    bag.Form().loadButton->click();
    EXPECT_EQ(BagPromptTitles(), QStringList{QStringLiteral("Shape Load Error")});
    // The path changes along with the outline, so a later reset or save refers to the default and
    // not to the file that was never there.
    EXPECT_EQ(bag.ShapePath(0), QLatin1String(ShapedBagTemplate::kDefaultShape));
    EXPECT_EQ(bag.LoadedShape(0).path3D, BagBuiltIn("vuraz").path3D);
    EXPECT_FLOAT_EQ(bag.m_height, 170.0f) << "L 150 is shorter than C + T + B + D";
    // Both boxes show the stored numbers although they do not agree with each other. Loading must
    // not replace one with a value worked out from the other.
    EXPECT_NEAR(bag.Form().heightSpinBox->MetricValue(), 170.0, 1e-4);
    EXPECT_NEAR(bag.Form().artHeightSpinBox->MetricValue(), 150.0, 1e-4);
    ASSERT_NE(bag.TemplateModel(), nullptr);

    // The top outline's file, picked and then cut short: reset warns and keeps the outline.
    const QString circle = WriteBagShape(folder, QStringLiteral("circle.shp"), BagBuiltIn("Circle50"));
    PickBagShape(circle);
    bag.Form().addTopShapeButton->click();
    {
        // Shortened after it was picked, so the dialog already holds the good outline when the
        // reset comes to read the file again.
        QFile file(circle);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() / 3));
    }
    prompts.Reset();
    // Two answers are queued in the order the messages appear: the confirmation first, then the
    // load error. Neither is forgotten here, so both titles are expected below. All three outlines
    // share the one file, yet a single warning has to do.
    prompts.AnswerMessage(ka::PromptButton::Yes); // "Reset To Defaults"
    prompts.AnswerMessage(ka::PromptButton::Ok);
    bag.Form().resetButton->click();
    EXPECT_EQ(BagPromptTitles(), (QStringList{QStringLiteral("Reset To Defaults"), QStringLiteral("Shape Load Error")}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bag.ShapePath(i), circle);
        EXPECT_EQ(bag.LoadedShape(i).path3D, BagBuiltIn("Circle50").path3D);
    }
    // The dialog has to take input again once the warning has been closed.
    EXPECT_TRUE(bag.isEnabled());
}

// Add to Scene: one macro, one undo; glued flaps add the base and top artwork.
TEST_F(ShapedBagTemplateTest, AddToSceneIsOneUndoStep)
{
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    // Pillow flaps give one artwork and glued flaps three. Both passes use the same document, so
    // each has to leave it empty for the next.
    for (const int flaps : {0, 2}) {
        SCOPED_TRACE(flaps);
        stack->clear();
        ShapedBagTemplate bag(document, QString());
        bag.Form().topFlapStyleCombo->setCurrentIndex(flaps);
        // The peg hole is switched on for pillow flaps alone, as glued flaps disable its group.
        // This choice decides whether a cut-out mask is expected further down.
        bag.Form().pegGroup->setChecked(flaps == 0);
        bag.Form().addModelButton->click();
        ASSERT_EQ(document->models.size(), 1);
        ASSERT_EQ(stack->count(), 1);
        EXPECT_EQ(stack->text(0), QStringLiteral("Add Template"));
        const ka::Model& model = document->models[0];
        const QStringList names = flaps == 2 ? QStringList{"Main Artwork", "Base Artwork", "Top Artwork"}
                                             : QStringList{"Main Artwork"};
        ASSERT_EQ(model.labels.size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(model.labels[i].name, names[i]);
        // Once around the bag, 2 * (30 + 15) = 90, plus 10 at each end gives 110. The height is
        // the artwork length of 165 for pillow flaps, and for glued flaps the geometry's own
        // figure cut to whole millimetres.
        EXPECT_FLOAT_EQ(model.labels[0].width, 110.0f);
        EXPECT_FLOAT_EQ(model.labels[0].height, flaps == 2 ? std::trunc(bag.Geometry().GluedArtworkHeight()) : 165.0f);
        // The main artwork belongs to the body's node alone, matched by its id and not by its
        // index.
        EXPECT_EQ(model.labels[0].validNodes, QVector<quint32>{quint32(model.nodes[1].Id())});
        if (flaps == 0) {
            EXPECT_EQ(model.labels[0].horizGuides.size(), 4);
        }
        // The relief on the body's node; the peg hole's cut-out beside it.
        QVector<int> types;
        for (const ka::NodeModifier& m : model.nodes[1].modifiers)
            types.append(m.type);
        EXPECT_TRUE(types.contains(1)) << "base artwork";
        EXPECT_EQ(types.contains(2), flaps == 0) << "cut-out mask";
        // One undo has to remove the model together with its labels, and the redo has to bring all
        // of them back. The second undo empties the document for the next pass.
        stack->undo();
        EXPECT_TRUE(document->models.isEmpty());
        stack->redo();
        ASSERT_EQ(document->models.size(), 1);
        EXPECT_EQ(document->models[0].labels.size(), names.size());
        stack->undo();
    }
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

// The preview under Xvfb shows the bag; the default bag at a fixed view matches its picture.
TEST_F(ShapedBagTemplateTest, PreviewShowsTheBag)
{
    ShapedBagTemplate bag(document, QString());
    bag.resize(1295, 970);
    bag.show();
    // The window has to be on screen before the framebuffer is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bag));
    ka::MatPreview* preview = bag.Preview();
    ASSERT_NE(preview, nullptr);
    // A fixed size makes the picture independent of the dialog's layout, which the stored picture
    // needs. The events are then processed so that the resize takes effect before drawing.
    preview->setFixedSize(400, 500);
    QCoreApplication::processEvents();
    preview->SetViewAngles(0.0f, 0.0f);
    preview->Refresh(false);
    QCoreApplication::processEvents();
    // Converted to one pixel format, so that alpha plays no part in the comparisons.
    const QImage shot = preview->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(400, 500));
    const QString file = folder + QStringLiteral("/preview.png");
    shot.save(file);
    // Kept before the checks run, so the picture is there to look at when one of them fails.
    ka::testing::KeepArtifact(file);
    const QColor clear(200, 200, 200);
    int differ = 0;
    // Counts the pixels that differ from the grey background in the middle of the picture, 250
    // rows by 133 columns or 33250 pixels. The threshold, 200000 / 24 = 8333, is about a quarter
    // of them, so an empty or nearly empty preview fails even without the stored picture.
    for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y)
        for (int x = shot.width() / 3; x < shot.width() * 2 / 3; ++x)
            differ += QColor(shot.pixel(x, y)) != clear;
    EXPECT_GT(differ, shot.width() * shot.height() / 24) << "the bag covers the middle of the preview";
    EXPECT_TRUE(ka::testing::MatchesGolden(shot, QStringLiteral("templates/turned"), QStringLiteral("shaped-bag"), 6, 40));
}

// The dialog shows at once; the bag fills the preview in after the first paint.
TEST_F(ShapedBagTemplateTest, OpensBeforeTheBagIsDrawn)
{
    ShapedBagTemplate bag(document, QString());
    // The dialog is handed over before it has been shown, as the check is about its first paint.
    ka::testing::CheckOpensBeforeThePackIsDrawn(bag, bag.Preview());
}

// The four tabs with the default bag, and glued flaps with three different outlines.
TEST_F(ShapedBagTemplateTest, Screenshots)
{
    ShapedBagTemplate bag(document, QString());
    Ui_shapedBagTemplateClass& ui = bag.Form();
    bag.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bag));
    // In the order of the tabs, since the loop uses one index for both.
    const char* names[] = {"style", "options", "seals", "notches"};
    for (int i = 0; i < 4; ++i) {
        ui.tabWidget->setCurrentIndex(i);
        QCoreApplication::processEvents();
        ka::testing::KeepScreenshot(bag, QStringLiteral("shaped-bag-%1.png").arg(QLatin1String(names[i])));
    }
    // Without this the first pick would also replace the base outline, which has to remain the
    // default as checked at the end.
    ui.useSameForAllCheckBox->setChecked(false);
    PickBagShape(WriteBagShape(folder, QStringLiteral("circle.shp"), BagBuiltIn("Circle50")));
    ui.addTopShapeButton->click();
    PickBagShape(WriteBagShape(folder, QStringLiteral("ellipse.shp"), BagEllipse(60.0f, 30.0f)));
    ui.addMidShapeButton->click();
    ui.topFlapStyleCombo->setCurrentIndex(2);
    ui.tabWidget->setCurrentIndex(0);
    // The angles are set before the refresh and the events processed after it, so that the
    // screenshot shows the turned bag with its new outlines.
    bag.Preview()->SetViewAngles(20.0f, -30.0f);
    bag.Preview()->Refresh(false);
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(bag, QStringLiteral("shaped-bag-glued.png"));
    EXPECT_EQ(bag.ShapePath(2), QLatin1String(ShapedBagTemplate::kDefaultShape));
    EXPECT_EQ(bag.TemplateModel()->meshes.size(), 3);
}

} // namespace

/*
 * Builds the pillow template form on a bare dialog and pins what setupUi alone produces, with no
 * template logic behind it. The first test walks the object tree and the fixed geometry, the
 * second compares ranges, defaults, lists, texts and colours against tables, and the third
 * operates the controls to prove the connections the form brings along. Each test creates its own
 * dialog, so no state passes between them. Widgets are reached either through the form's members
 * or by object name, so a renamed widget shows up as a failed lookup or a compile error.
 */
#include "dialogs/DoubleSpinBox.h"

#include "ui_pillowTemplateClass.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>

namespace {

/// The form on a bare dialog, as the template dialogs build it.
class FormDialog : public QDialog, public Ui_pillowTemplateClass
{
public:
    // The name has to be set before setupUi, because the generated code gives the dialog its
    // default object name just when it has none yet. Set afterwards, the name would replace the
    // default and the test could not tell the two cases apart.
    explicit FormDialog(const QString& name = QString())
    {
        if (!name.isEmpty())
            setObjectName(name);
        setupUi(this);
    }
};

// Searches the whole tree below the dialog for a matching type and name, so a widget of the right
// name but another class also yields null. A value-returning function cannot use ASSERT, so the
// failure is recorded here and the caller has to check the pointer before using it.
template <typename T> T* Child(QObject& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Counts recursively through nested layouts but stops at widgets: the item of a widget has no
// layout() of its own. Spacers inside a child widget's layout therefore have to be counted by
// starting again from that widget.
int CountSpacers(QLayout* layout)
{
    int spacers = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->spacerItem())
            ++spacers;
        else if (item->layout())
            spacers += CountSpacers(item->layout());
    }
    return spacers;
}

// Compares totals rather than each object, so adding, dropping or unnaming one item in the form
// changes a number here and the expected count has to follow.
TEST(PillowTemplateForm, ObjectTreeAndNaming)
{
    FormDialog unnamed;
    EXPECT_EQ(unnamed.objectName(), QStringLiteral("pillowTemplateClass"));
    // With a preset name the form keeps "gusset"; the dialog above, built with an empty name,
    // falls back to the form's own.
    EXPECT_EQ(FormDialog(QStringLiteral("gusset")).objectName(), QStringLiteral("gusset"));
    EXPECT_EQ(unnamed.size(), QSize(1255, 929));
    EXPECT_EQ(unnamed.windowTitle(), QStringLiteral("Zuno Template"));

    int named = 0, grids = 0, rows = 0, columns = 0, spacers = 0;
    // findChildren descends through all levels and returns layouts as well as widgets, since both
    // are QObjects; that is why one loop can count the three layout classes.
    for (QObject* o : unnamed.findChildren<QObject*>()) {
        // Qt's own parts of the widgets (the tab bar's scroll buttons, viewports) are not the form's.
        if (o->objectName().isEmpty() || o->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<QTabBar*>(o->parent()))
            continue;
        ++named;
        // Each comparison adds 1 or 0. The three layout classes do not derive from one another, so
        // an object raises at most one of these counters.
        grids += qobject_cast<QGridLayout*>(o) != nullptr;
        rows += qobject_cast<QHBoxLayout*>(o) != nullptr;
        columns += qobject_cast<QVBoxLayout*>(o) != nullptr;
    }
    // Spacer items are not QObjects, so findChildren cannot see them and the layouts have to be
    // walked. The dialog's own layout comes first, then that of each child widget, which the
    // recursion did not enter; no spacer is counted twice.
    spacers = CountSpacers(unnamed.layout());
    for (QWidget* w : unnamed.findChildren<QWidget*>())
        if (w->layout() && w != &unnamed)
            spacers += CountSpacers(w->layout());
    EXPECT_EQ(named, 154);
    EXPECT_EQ(grids, 24);
    EXPECT_EQ(rows, 23);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(spacers, 30);
    EXPECT_EQ(unnamed.findChildren<QLabel*>().size(), 35);
    EXPECT_EQ(unnamed.findChildren<ka::DoubleSpinBox*>().size(), 20);
    EXPECT_EQ(unnamed.findChildren<QComboBox*>().size(), 11);
    EXPECT_EQ(unnamed.findChildren<QGroupBox*>().size(), 8);
    int frames = 0;
    // QLabel and QGraphicsView derive from QFrame too, so a plain type search would count them.
    // Comparing the meta object for identity keeps just the objects whose class is exactly QFrame.
    for (QFrame* f : unnamed.findChildren<QFrame*>())
        frames += !f->objectName().startsWith(QLatin1String("qt_")) && f->metaObject() == &QFrame::staticMetaObject;
    EXPECT_EQ(frames, 11);

    const QStringList pages{"style", "seals", "notches", "locks"};
    const QStringList titles{"Style", "Seals", "Notches and Holes", "Locking Mechanisms"};
    // Fatal on purpose: with fewer pages, widget(i) in the loop would return null and be
    // dereferenced.
    ASSERT_EQ(unnamed.tabWidget->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(unnamed.tabWidget->widget(i)->objectName(), pages[i]);
        EXPECT_EQ(unnamed.tabWidget->tabText(i), titles[i]);
    }
    EXPECT_EQ(unnamed.tabWidget->currentIndex(), 0);
    // Equal minimum and maximum fix the frame at 600 wide; the graphics view is pinned to 330 by
    // 210 in the same way.
    EXPECT_EQ(unnamed.frame->minimumWidth(), 600);
    EXPECT_EQ(unnamed.frame->maximumWidth(), 600);
    EXPECT_EQ(unnamed.layoutGraphicsView->minimumSize(), QSize(330, 210));
    EXPECT_EQ(unnamed.layoutGraphicsView->maximumSize(), QSize(330, 210));
    // The form supplies neither a scene nor anything in the preview layout; both start empty and
    // are left for the dialog that uses the form to fill.
    EXPECT_EQ(unnamed.layoutGraphicsView->scene(), nullptr);
    EXPECT_EQ(unnamed.previewGroup->minimumSize(), QSize(200, 253));
    EXPECT_EQ(unnamed.previewGroup->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(unnamed.previewGroup->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
    EXPECT_EQ(unnamed.previewLayout->count(), 0);
    EXPECT_EQ(unnamed.matPreviewLayout->spacing(), 0);
    EXPECT_EQ(unnamed.depthFrame->layout()->contentsMargins(), QMargins());
    EXPECT_EQ(unnamed.topSealFrame->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(unnamed.topSealFrame->frameShadow(), QFrame::Raised);
}

// Looks widgets up by name from tables, so a failure message can carry the name of the field,
// combo or label that differs.
TEST(PillowTemplateForm, FieldsCombosAndTexts)
{
    FormDialog form;
    struct Field
    {
        const char* name;
        double minimum, maximum, value;
        bool tracking;
    };
    // The table has a row for each of the 20 spin boxes counted in the tree test. Tracking false
    // means valueChanged waits until typing is finished instead of firing on each keystroke. The
    // three bag sizes start at 0.01, which keeps a zero dimension out.
    const Field fields[] = {
        {"widthSpinBox", 0.01, 5000, 100, false},        {"heightSpinBox", 0.01, 5000, 140, false},
        {"depthSpinBox", 0.01, 5000, 100, false},        {"gussetSpinBox", 0, 10000, 0, false},
        {"additionalOptionSpinBox", 0, 10000, 0, false}, {"topSealSpinBox", 0, 5000, 14, false},
        {"bottomSealSpinBox", 0, 5000, 14, true},        {"leftSealSpinBox", 0, 5000, 14, true},
        {"rightSealSpinBox", 0, 5000, 14, true},         {"rearSealSpinBox", 0, 5000, 10, true},
        {"tearNotchPosSpinBox", 0, 10000, 0, true},      {"tearNotchWidthSpinBox", 0, 10000, 0, true},
        {"tearNotchHeightSpinBox", 0, 10000, 0, true},   {"pegPosSpinBox", 0, 10000, 0, true},
        {"pegWidth", 0, 10000, 0, true},                 {"pegHeight", 0, 10000, 0, true},
        {"cranulationWidthSpinBox", 0, 10000, 10, true}, {"cranulationHeightSpinBox", 0, 10000, 10, true},
        {"lockPosSpinBox", 0, 10000, 0, true},           {"lockHeightSpinBox", 0, 10000, 0, true},
    };
    for (const Field& f : fields) {
        auto* box = Child<ka::DoubleSpinBox>(form, f.name);
        ASSERT_NE(box, nullptr);
        EXPECT_DOUBLE_EQ(box->minimum(), f.minimum) << f.name;
        EXPECT_DOUBLE_EQ(box->maximum(), f.maximum) << f.name;
        EXPECT_DOUBLE_EQ(box->value(), f.value) << f.name;
        EXPECT_EQ(box->decimals(), 2) << f.name;
        EXPECT_DOUBLE_EQ(box->singleStep(), 1.0) << f.name;
        EXPECT_EQ(box->keyboardTracking(), f.tracking) << f.name;
        // Probes the clamping past both ends, after the default value has been read because these
        // calls overwrite it. For widthSpinBox, 5001 becomes 5000 and -1 becomes 0.01.
        box->setValue(f.maximum + 1);
        EXPECT_DOUBLE_EQ(box->value(), f.maximum) << f.name;
        box->setValue(-1);
        EXPECT_DOUBLE_EQ(box->value(), f.minimum) << f.name;
    }
    for (auto* box : {form.widthSpinBox, form.heightSpinBox, form.depthSpinBox, form.topSealSpinBox,
                      form.rearSealSpinBox})
        EXPECT_EQ(box->minimumWidth(), 75) << box->objectName().toStdString();

    const QStringList sealStyles{"None", "Vertical", "Horizontal", "Diagonal Left", "Diagonal Right"};
    // Order matters as much as wording, since dialog code addresses entries by index. The
    // comparison is exact, so the trailing blanks in "Light " and "Std Fin Seal - ET Right "
    // belong to the expected text.
    const std::pair<const char*, QStringList> combos[] = {
        {"option1Combo", {"Vertical", "Turned Under"}},
        {"option2Combo", {"Light ", "Heavy"}},
        {"layoutCombo", {"Top to Bottom", "Left to Right"}},
        {"topSealStyleCombo", sealStyles},
        {"bottomSealStyleCombo", sealStyles},
        {"leftSealStyleCombo", sealStyles},
        {"rightSealStyleCombo", sealStyles},
        {"rearSealStyleCombo",
         {"Std Fin Seal - ET Left", "Std Fin Seal - ET Right ", "Offset Fin Seal - ET Left",
          "Offset Fin Seal - ET Right", "Lap Seal - ET Left", "Lap Seal - ET Right"}},
        {"tearNotchShapeCombo", {"V", "U"}},
        {"pegStyleCombo", {"Round", "Sombrero", "Butterfly", "Delta"}},
        {"lockStyleComboBox", {"Innolock", "Zipper"}},
    };
    for (const auto& [name, items] : combos) {
        auto* combo = Child<QComboBox>(form, name);
        ASSERT_NE(combo, nullptr);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        EXPECT_EQ(shown, items) << name;
        EXPECT_EQ(combo->currentIndex(), 0) << name;
    }

    const std::pair<const char*, const char*> texts[] = {
        {"label", "Template Type:"}, {"templateNameLabel", "Pillow Template"}, {"label_4", "Width"},
        {"label_6", "Height"}, {"label_15", "Depth"}, {"option1Label", "Base Flap"}, {"option2Label", "Fill Type"},
        {"label_16", "Layout Direction"}, {"label_36", "Gusset Size"},
        {"additionalOptionLabel", "Top and Bottom Flap Size"}, {"label_5", "Fill Amount"}, {"specularLabel", "0"},
        {"label_7", "Top Seal Height"}, {"label_8", "Bottom Seal Height"}, {"label_9", "Left Seal Height"},
        {"label_10", "Right Seal Height"}, {"rearSeamLabel", "Rear Seal Width"}, {"topSeamStyleLabel", "Style"},
        {"label_18", "Add to:"}, {"label_19", "Shape"}, {"tearNotchPosLabel", "V Position"}, {"label_3", "Width"},
        {"label_20", "Height"}, {"label_27", "Hole Punch"}, {"label_28", "V Position"}, {"label_30", "Width"},
        {"label_29", "Height"}, {"label_11", "Width"}, {"label_24", "Height"}, {"label_21", "Style"},
        {"label_22", "V Position"}, {"label_23", "Height"},
    };
    for (const auto& [name, text] : texts) {
        // Child has already recorded a missing label, so the loop skips it and still checks the
        // remaining ones.
        if (auto* label = Child<QLabel>(form, name)) {
            EXPECT_EQ(label->text(), QString::fromLatin1(text)) << name;
        }
    }
    EXPECT_EQ(form.resetButton->text(), QStringLiteral("  Reset To Defaults  "));
    EXPECT_EQ(form.addModelButton->text(), QStringLiteral("  Add Model to Scene  "));
    EXPECT_EQ(form.TemplateAdjustGroup->title(), QStringLiteral("Template Layout"));
    EXPECT_EQ(form.tearGroup->title(), QStringLiteral("Add Tear Notches"));
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Return pressed in a
    // number field would then click one of them.
    for (auto* button : form.findChildren<QPushButton*>())
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();

    const std::pair<QWidget*, QColor> swatches[] = {
        {form.diffuseColorWidget, QColor(255, 0, 0)},   {form.diffuseColorWidget_3, QColor(0, 255, 0)},
        {form.diffuseColorWidget_4, QColor(0, 255, 255)}, {form.diffuseColorWidget_5, QColor(255, 0, 255)},
        {form.rearSeamColorWidget, QColor(0, 0, 255)},
    };
    for (const auto& [swatch, colour] : swatches) {
        EXPECT_EQ(swatch->size(), QSize(22, 20));
        EXPECT_TRUE(swatch->autoFillBackground());
        // A palette holds separate colours per state. Checking all three makes sure a swatch keeps
        // its colour when the window loses focus or the widget is disabled.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(swatch->palette().color(group, QPalette::Window), colour);
            EXPECT_EQ(swatch->palette().color(group, QPalette::Button), colour);
        }
    }
}

// FormDialog connects nothing itself, so whatever reacts here was wired by setupUi or is standard
// Qt behaviour.
TEST(PillowTemplateForm, FixedConnectionsAndControls)
{
    FormDialog form;
    form.show();
    form.fillSlider->setValue(37);
    EXPECT_EQ(form.specularLabel->text(), QStringLiteral("37"));

    EXPECT_TRUE(form.bothNotchRadio->isChecked());
    form.leftNotchRadio->setChecked(true);
    // Nothing unchecks the old button explicitly; checking one radio button has to clear the one
    // before it.
    EXPECT_FALSE(form.bothNotchRadio->isChecked());
    form.rightNotchRadio->setChecked(true);
    EXPECT_FALSE(form.leftNotchRadio->isChecked());

    for (QGroupBox* group : {form.tearGroup, form.pegGroup, form.cranulationsGroup, form.lockGroup}) {
        EXPECT_TRUE(group->isCheckable());
        EXPECT_FALSE(group->isChecked());
    }
    // An unchecked checkable group box disables its children. setValue still works on a disabled
    // box, and the 4 has to survive the moment the group is switched on.
    EXPECT_FALSE(form.pegWidth->isEnabled());
    form.pegWidth->setValue(4);
    form.pegGroup->setChecked(true);
    EXPECT_TRUE(form.pegWidth->isEnabled());
    EXPECT_DOUBLE_EQ(form.pegWidth->value(), 4.0);
    ka::testing::KeepScreenshot(form, QStringLiteral("pillowTemplateForm.png"));

    // The spy has to exist before the click, as it records just the emissions that follow its
    // creation.
    QSignalSpy accepted(&form, &QDialog::accepted);
    form.addModelButton->click();
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Accepting has hidden the dialog, so it is shown again; otherwise the last check would hold
    // even if the cancel button did nothing.
    form.show();
    form.cancelButton->click();
    EXPECT_FALSE(form.isVisible());
}

} // namespace

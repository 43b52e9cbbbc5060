/*
 * Drives the mirror dialog through its real modal loop and compares what it leaves in the settings
 * with what the user did. The fixture empties the PointEditing group around each test, because the
 * dialog reads its starting state from there. Run posts the clicks before exec() blocks, and
 * Stored then gives the saved state as one list of texts. The tests go from an empty group,
 * through an applied choice that a second dialog loads, to two ways of leaving without applying.
 */
#include "dialogs/MirrorOptions.h"

#include "common/AppGlobals.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Stored() follows this order, so the literal lists in the tests read X, Y, Z, make copy, pivot.
// Reordering the keys changes what those lists mean.
const char* const kMirrorTestKeys[] = {"PointEditing/MirrorX", "PointEditing/MirrorY", "PointEditing/MirrorZ",
                                       "PointEditing/MirrorMakeCopy", "PointEditing/MirrorUsePivotAsCentre"};

class MirrorOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override { ka::AppGlobals::Settings()->remove(QStringLiteral("PointEditing")); }
    void TearDown() override { ka::AppGlobals::Settings()->remove(QStringLiteral("PointEditing")); }

    // A missing widget is recorded as a failure under its name, but null is still returned:
    // gtest's ASSERT macros need a function that returns void.
    template <typename T>
    static T* Child(ka::MirrorOptions& dialog, const char* name)
    {
        T* child = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(child) << name;
        return child;
    }

    // The five stored values in the order of kMirrorTestKeys; absent keys read as "absent".
    static QStringList Stored()
    {
        QStringList values;
        for (const char* key : kMirrorTestKeys) {
            // An absent key gives an invalid QVariant, whose text is empty. The separate word
            // keeps "never written" apart from any stored text, including "false".
            const QVariant v = ka::AppGlobals::Settings()->value(QLatin1String(key));
            values << (v.isValid() ? v.toString() : QStringLiteral("absent"));
        }
        return values;
    }

    // Returns what exec() returned. The user action has to be queued first, since exec() does not
    // come back until the dialog is finished; the zero timer fires once its loop is running.
    static int Run(ka::MirrorOptions& dialog, const std::function<void()>& user)
    {
        QTimer::singleShot(0, &dialog, user);
        // Keeps a click that fails to close the dialog from hanging the run. The value -1 is
        // neither Rejected (0) nor Accepted (1), so the caller's comparison then fails. The dialog
        // is the timer's context object, so destroying it drops a timer still pending.
        QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(-1); });
        return dialog.exec();
    }
};

TEST_F(MirrorOptionsTest, NothingStoredShowsNothingChosen)
{
    ka::MirrorOptions dialog;
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mirror Options"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(dialog.windowIcon().isNull());
    for (const char* box : {"mirrorXCheckBox", "mirrorYCheckBox", "mirrorZCheckBox", "makeACopyCheckBox"})
        EXPECT_FALSE(Child<QCheckBox>(dialog, box)->isChecked()) << box;
    // Neither radio button is preselected, yet Apply below stores "false" for the pivot key: a
    // choice not made is saved as not using the pivot.
    EXPECT_FALSE(Child<QRadioButton>(dialog, "pivotRadioButton")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "selectionCentreRadioButton")->isChecked());

    QPushButton* apply = Child<QPushButton>(dialog, "applyButton");
    EXPECT_EQ(Run(dialog, [apply] { QTest::mouseClick(apply, Qt::LeftButton); }), QDialog::Accepted);
    // No entry reads "absent", so Apply writes all five keys even when nothing was touched.
    EXPECT_EQ(Stored(), (QStringList{"false", "false", "false", "false", "false"}));
}

TEST_F(MirrorOptionsTest, AppliedChoicePersistsAcrossInstances)
{
    {
        // This dialog is destroyed before the next one is built, so the second can take its state
        // only from the settings.
        ka::MirrorOptions dialog;
        QPushButton* apply = Child<QPushButton>(dialog, "applyButton");
        QCheckBox* y = Child<QCheckBox>(dialog, "mirrorYCheckBox");
        QRadioButton* pivot = Child<QRadioButton>(dialog, "pivotRadioButton");
        const int result = Run(dialog, [=] {
            // click() toggles, so Y ends up ticked because the fixture left it unticked.
            y->click();
            pivot->click();
            QTest::mouseClick(apply, Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.mirrorX);
        EXPECT_TRUE(dialog.mirrorY);
        EXPECT_FALSE(dialog.mirrorZ);
        EXPECT_FALSE(dialog.makeCopy);
        EXPECT_TRUE(dialog.usePivotAsCentre);
    }
    EXPECT_EQ(Stored(), (QStringList{"false", "true", "false", "false", "true"}));

    // exec() is not run here: the constructor alone must fill both the public members and the
    // widgets.
    ka::MirrorOptions again;
    EXPECT_FALSE(again.mirrorX);
    EXPECT_TRUE(again.mirrorY);
    EXPECT_FALSE(again.mirrorZ);
    EXPECT_FALSE(again.makeCopy);
    EXPECT_TRUE(again.usePivotAsCentre);
    EXPECT_FALSE(Child<QCheckBox>(again, "mirrorXCheckBox")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(again, "mirrorYCheckBox")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(again, "mirrorZCheckBox")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(again, "makeACopyCheckBox")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(again, "pivotRadioButton")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(again, "selectionCentreRadioButton")->isChecked());
}

TEST_F(MirrorOptionsTest, CancelledChoiceIsNotStored)
{
    ka::AppGlobals::Settings()->setValue(QStringLiteral("PointEditing/MirrorZ"), true);
    ka::AppGlobals::Settings()->setValue(QStringLiteral("PointEditing/MirrorMakeCopy"), true);
    // This is {absent, absent, true, true, absent}. Comparing with it later also shows that
    // leaving does not write the missing keys as "false".
    const QStringList before = Stored();
    struct Case
    {
        const char* what;
        std::function<void(ka::MirrorOptions&)> leave;
    };
    const Case cases[] = {
        {"Cancel", [](ka::MirrorOptions& d) { QTest::mouseClick(Child<QPushButton>(d, "cancelButton"), Qt::LeftButton); }},
        {"window closed", [](ka::MirrorOptions& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        ka::MirrorOptions dialog;
        // The second case finds the same start only if the first one left the settings alone.
        EXPECT_TRUE(dialog.mirrorZ && dialog.makeCopy) << c.what;
        const int result = Run(dialog, [&] {
            Child<QCheckBox>(dialog, "mirrorXCheckBox")->click();
            // Make copy starts ticked, so this click clears it, while the clicks around it turn X
            // and the pivot on. All three widgets now differ from the loaded values.
            Child<QCheckBox>(dialog, "makeACopyCheckBox")->click();
            Child<QRadioButton>(dialog, "pivotRadioButton")->click();
            c.leave(dialog);
        });
        EXPECT_EQ(result, QDialog::Rejected) << c.what;
        EXPECT_EQ(Stored(), before) << c.what;
        // The members still hold what was loaded at construction, although the widgets were
        // changed.
        EXPECT_FALSE(dialog.mirrorX) << c.what;
        EXPECT_TRUE(dialog.makeCopy) << c.what;
        EXPECT_FALSE(dialog.usePivotAsCentre) << c.what;
    }
}

} // namespace

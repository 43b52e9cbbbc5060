#include "dialogs/Measure.h"

#include "common/AppGlobals.h"
#include "dialogs/DoubleSpinBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class MeasureTest : public ::testing::Test
{
protected:
    void TearDown() override { ka::AppGlobals::Settings()->remove(QStringLiteral("Preferences/systemUnits")); }

    static void SetUnits(int units) { ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), units); }

    // Runs the dialog modally and lets user act on it once it is shown; a dialog still open after
    // a few seconds is closed with the code -1.
    static int Run(ka::Measure& dialog, const std::function<void(ka::DoubleSpinBox*)>& user)
    {
        ka::DoubleSpinBox* field = dialog.findChild<ka::DoubleSpinBox*>(QStringLiteral("measureSpinBox"));
        EXPECT_TRUE(field);
        QTimer::singleShot(0, &dialog, [&dialog, field, user] {
            QApplication::setActiveWindow(&dialog);
            field->setFocus();
            user(field);
        });
        QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(-1); });
        return dialog.exec();
    }

    static void Type(ka::DoubleSpinBox* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

TEST_F(MeasureTest, EnterSavesTheLengthInMillimetres)
{
    struct Case
    {
        const char* what;
        int units;
        const char* typed;
        float millimetres;
        const char* suffix;
        int decimals;
    };
    const Case cases[] = {
        {"inches", 1, "4", 101.6f, " in", 3},
        {"inches, fraction", 1, "2.5", 63.5f, " in", 3},
        {"millimetres", 0, "250", 250.0f, " mm", 2},
        {"other units are millimetres", 2, "40", 40.0f, " mm", 2},
    };
    for (const Case& c : cases) {
        SetUnits(c.units);
        ka::Measure dialog;
        auto* field = dialog.findChild<ka::DoubleSpinBox*>(QStringLiteral("measureSpinBox"));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->suffix(), QLatin1String(c.suffix)) << c.what;
        EXPECT_EQ(field->decimals(), c.decimals) << c.what;
        EXPECT_EQ(field->minimum(), 1.0) << c.what;
        EXPECT_EQ(field->maximum(), 10000.0) << c.what;
        EXPECT_EQ(field->value(), 100.0) << c.what;

        const int result = Run(dialog, [&c](ka::DoubleSpinBox* f) {
            Type(f, QLatin1String(c.typed));
            QTest::keyClick(f, Qt::Key_Return);
        });
        EXPECT_EQ(result, QDialog::Accepted) << c.what;
        EXPECT_NEAR(dialog.length, c.millimetres, 1e-4f) << c.what;
    }
}

TEST_F(MeasureTest, SaveButtonSaves)
{
    SetUnits(1);
    ka::Measure dialog;
    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("saveButton"));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_FALSE(save->autoDefault());
    const int result = Run(dialog, [save](ka::DoubleSpinBox* f) {
        Type(f, QStringLiteral("4"));
        QTest::mouseClick(save, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_NEAR(dialog.length, 101.6f, 1e-4f);
}

// Leaving without saving: the field loses its focus as the window goes, which must not save.
TEST_F(MeasureTest, ClosingWithoutSavingLeavesNoLength)
{
    struct Case
    {
        const char* what;
        std::function<void(ka::Measure&, ka::DoubleSpinBox*)> leave;
    };
    const Case cases[] = {
        {"window closed", [](ka::Measure& d, ka::DoubleSpinBox*) { d.close(); }},
        {"escape", [](ka::Measure&, ka::DoubleSpinBox* f) { QTest::keyClick(f, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        ka::Measure dialog;
        const int result = Run(dialog, [&](ka::DoubleSpinBox* f) {
            Type(f, QStringLiteral("7"));
            c.leave(dialog, f);
        });
        QCoreApplication::processEvents();
        EXPECT_EQ(result, QDialog::Rejected) << c.what;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.what;
        EXPECT_EQ(dialog.length, 0.0f) << c.what;
    }
}

TEST_F(MeasureTest, WindowFrame)
{
    ka::Measure dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Specify Length"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_EQ(dialog.length, 0.0f);
}

} // namespace

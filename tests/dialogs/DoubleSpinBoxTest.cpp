#include "dialogs/DoubleSpinBox.h"

#include "common/AppGlobals.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

TEST(DoubleSpinBoxTest, MetricValueFollowsTheUnitsOfTheMoment)
{
    QSettings* settings = ka::AppGlobals::Settings();
    struct Case
    {
        const char* what;
        QVariant units;
        double shown;
        double millimetres;
    };
    const Case cases[] = {
        {"absent", QVariant(), 12.5, 12.5},
        {"millimetres", 0, 12.5, 12.5},
        {"points count as millimetres", 2, 12.5, 12.5},
        {"inches", 1, 1.0, double(1.0f / 0.03937008f)},
        {"inches, rounded shown value", 1, 3.94, double(3.94f / 0.03937008f)},
    };
    ka::DoubleSpinBox box;
    for (const Case& c : cases) {
        if (c.units.isValid())
            settings->setValue(QStringLiteral("Preferences/systemUnits"), c.units);
        else
            settings->remove(QStringLiteral("Preferences/systemUnits"));
        box.setValue(c.shown);
        EXPECT_EQ(box.MetricValue(), c.millimetres) << c.what;
    }
    EXPECT_EQ(box.suffix(), QString()) << "the field sets no suffix of its own";
    settings->remove(QStringLiteral("Preferences/systemUnits"));
}

TEST(DoubleSpinBoxTest, SetMetricValueShowsTheLengthInTheUnitsOfTheMoment)
{
    QSettings* settings = ka::AppGlobals::Settings();
    ka::DoubleSpinBox box;
    box.setRange(-1000, 10000);
    box.setDecimals(4);
    settings->remove(QStringLiteral("Preferences/systemUnits"));
    box.SetMetricValue(25.4);
    EXPECT_DOUBLE_EQ(box.value(), 25.4);
    settings->setValue(QStringLiteral("Preferences/systemUnits"), 1);
    box.SetMetricValue(25.4);
    EXPECT_NEAR(box.value(), 1.0, 1e-4) << "shown in inches";
    EXPECT_NEAR(box.MetricValue(), 25.4, 1e-3) << "and read back in millimetres";
    settings->remove(QStringLiteral("Preferences/systemUnits"));
}

} // namespace

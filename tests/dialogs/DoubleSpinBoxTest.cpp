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

} // namespace

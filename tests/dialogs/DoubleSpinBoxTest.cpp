#include "dialogs/DoubleSpinBox.h"

#include "common/AppGlobals.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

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

void SetUnits(const QVariant& units)
{
    QSettings* settings = ka::AppGlobals::Settings();
    if (units.isValid())
        settings->setValue(QStringLiteral("Preferences/systemUnits"), units);
    else
        settings->remove(QStringLiteral("Preferences/systemUnits"));
}

TEST(DoubleSpinBoxTest, ShowsLengthsInTheUnitsOfThePreferences)
{
    struct Case
    {
        const char* what;
        QVariant units;
        int decimals;
        double mm;
        double shown;
        const char* suffix;
        double step;
        double fineStep;
        double returned;
    };
    const Case cases[] = {
        {"absent", QVariant(), 2, 12.5, 12.5, " mm", 1.0, 0.1, 12.5},
        {"millimetres", 0, 2, 12.5, 12.5, " mm", 1.0, 0.1, 12.5},
        {"points show millimetres", 2, 2, 12.5, 12.5, " mm", 1.0, 0.1, 12.5},
        {"inches, two decimals", 1, 2, 100.0, 3.94, " in", 0.1, 0.01, 100.07600402832031},
        {"inches, three decimals", 1, 3, 100.0, 3.937, " in", 0.1, 0.01, 99.99980163574219},
        {"one inch", 1, 2, 25.4, 1.0, " in", 0.1, 0.01, 25.399999618530273},
    };
    for (const Case& c : cases) {
        SetUnits(c.units);
        ka::DoubleSpinBox box;
        box.setDecimals(c.decimals);
        box.setRange(0.0, 10000.0);
        box.SetMetricValue(c.mm);
        EXPECT_DOUBLE_EQ(box.value(), c.shown) << c.what;
        EXPECT_EQ(box.suffix(), QLatin1String(c.suffix)) << c.what;
        EXPECT_DOUBLE_EQ(box.singleStep(), c.step) << c.what;
        EXPECT_EQ(box.MetricValue(), c.returned) << c.what;
        box.SetFineSteps(true);
        EXPECT_DOUBLE_EQ(box.singleStep(), c.fineStep) << c.what;
        box.SetMetricValue(c.mm);
        EXPECT_DOUBLE_EQ(box.singleStep(), c.fineStep) << c.what << ": fine steps stay";
        box.SetFineSteps(false);
        EXPECT_DOUBLE_EQ(box.singleStep(), c.step) << c.what;
    }
    SetUnits(QVariant());
}

TEST(DoubleSpinBoxTest, AnnouncesAChangedValueOnceWithItsUnits)
{
    SetUnits(1);
    ka::DoubleSpinBox box;
    box.setRange(0.0, 10000.0);
    box.SetMetricValue(254.0);
    QSignalSpy spy(&box, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    box.SetMetricValue(254.0);
    EXPECT_EQ(spy.count(), 0) << "the value shown already";
    SetUnits(0);
    QString suffixSeen;
    double stepSeen = 0.0;
    QObject::connect(&box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), [&] {
        suffixSeen = box.suffix();
        stepSeen = box.singleStep();
    });
    box.SetMetricValue(254.0);
    ASSERT_EQ(spy.count(), 1) << "10 in become 254 mm";
    EXPECT_DOUBLE_EQ(spy.at(0).at(0).toDouble(), 254.0);
    EXPECT_EQ(suffixSeen, QStringLiteral(" mm"));
    EXPECT_DOUBLE_EQ(stepSeen, 1.0);
    SetUnits(QVariant());
}

TEST(DoubleSpinBoxTest, TheFormsRangeIsInMillimetres)
{
    // A form range of 1 to 1000 mm: an imperial user may type half an inch, and no more than
    // 1000 mm shows.
    SetUnits(1);
    ka::DoubleSpinBox box;
    box.setDecimals(2);
    box.setRange(1.0, 1000.0);
    box.SetMetricValue(30000.0);
    EXPECT_DOUBLE_EQ(box.value(), 39.37);
    EXPECT_DOUBLE_EQ(box.maximum(), 39.37);
    box.setValue(0.5);
    EXPECT_DOUBLE_EQ(box.value(), 0.5);
    EXPECT_NEAR(box.MetricValue(), 12.7, 1e-4);
    box.SetMetricValue(12.7);
    EXPECT_DOUBLE_EQ(box.value(), 0.5) << "the range stays converted from the form's millimetres";
    box.SetMetricMinimum(25.4);
    EXPECT_DOUBLE_EQ(box.minimum(), 1.0) << "a caller's minimum in millimetres";
    EXPECT_DOUBLE_EQ(box.value(), 1.0);
    box.SetMetricMinimum(1.0);

    ka::DoubleSpinBox fine;
    fine.setDecimals(3);
    fine.setRange(1.0, 1000.0);
    fine.SetMetricValue(0.0);
    EXPECT_DOUBLE_EQ(fine.minimum(), 0.039) << "1 mm";
    EXPECT_DOUBLE_EQ(fine.value(), 0.039);

    SetUnits(0);
    box.SetMetricValue(0.5);
    EXPECT_DOUBLE_EQ(box.minimum(), 1.0) << "millimetres again";
    EXPECT_DOUBLE_EQ(box.value(), 1.0);
    box.SetMetricValue(30000.0);
    EXPECT_DOUBLE_EQ(box.value(), 1000.0);
    SetUnits(QVariant());
}

} // namespace

#include "common/AppGlobals.h"
#include "common/Units.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cstring>

namespace {

quint32 Bits(float f)
{
    quint32 b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

class UnitsTest : public ::testing::Test
{
protected:
    void SetUp() override { ka::AppGlobals::Settings()->remove(QStringLiteral("Preferences/systemUnits")); }
    void TearDown() override { SetUp(); }
    void SetUnits(const QVariant& v) { ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), v); }
    QVariant Stored() { return ka::AppGlobals::Settings()->value(QStringLiteral("Preferences/systemUnits")); }
};

TEST_F(UnitsTest, FormatLengthAndSystemUnits)
{
    struct Case
    {
        QVariant stored; // invalid: key missing
        float mm;
        const char* text;
        int units;
    };
    const Case cases[] = {
        {QVariant(), 12.345f, "12.35 mm", 0},
        {QVariant(1), 25.4f, "1.00 in", 1},
        {QVariant(1), 0.0f, "0.00 in", 1},
        {QVariant(2), 10.0f, "10.00 mm", 2},
        {QVariant(QStringLiteral("abc")), 3.0f, "3.00 mm", 0},
    };
    for (const Case& c : cases) {
        if (c.stored.isValid())
            SetUnits(c.stored);
        else
            SetUp();
        EXPECT_EQ(ka::FormatLength(c.mm), QString::fromLatin1(c.text));
        EXPECT_EQ(ka::SystemUnits(), c.units);
        if (!c.stored.isValid()) {
            EXPECT_FALSE(Stored().isValid()) << "nothing is written";
        }
    }
}

TEST_F(UnitsTest, MinusOneIsRepairedByFormatLengthOnly)
{
    SetUnits(-1);
    EXPECT_EQ(ka::SystemUnits(), -1);
    EXPECT_EQ(Stored().toInt(), -1);
    EXPECT_EQ(ka::FormatLength(5.0f), QStringLiteral("5.00 mm"));
    EXPECT_EQ(Stored().toInt(), 0);
}

TEST(ConvertUnitsTest, SinglePrecisionResults)
{
    struct Case
    {
        int from, to;
        float dpi;
        float value;
        float expected;
    };
    const Case cases[] = {
        {1, 0, 72, 1.0f, 25.4f},
        {0, 1, 72, 25.4f, 1.0f},
        {0, 2, 72, 25.4f, 72.0f},
        {2, 1, 72, 144.0f, 2.0f},
        {3, 0, 72, 5.0f, 5.0f},
        {0, 3, 72, 5.0f, 5.0f},
        {-1, 1, 72, 7.0f, 7.0f},
        {0, 0, 72, 3.5f, 3.5f},
        {1, 2, 300, 2.0f, 600.0f},
        {2, 0, 72, 72.0f, 25.4f},
        // A fractional resolution is used as it is, not truncated to 72.
        {1, 2, 72.5f, 2.0f, 145.0f},
        {2, 1, 72.5f, 145.0f, 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(ka::ConvertUnits(c.from, c.to, c.dpi, c.value)), Bits(c.expected))
            << c.from << "->" << c.to << " " << c.value;
    // The single-precision constants the conversions use.
    EXPECT_EQ(Bits(ka::kMillimetresPerInch), 0x41CB3333u);
    EXPECT_EQ(Bits(ka::kInchesPerMillimetre), 0x3D214285u);
}

} // namespace
